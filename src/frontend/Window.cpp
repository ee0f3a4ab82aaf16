/*
 * Opens an SDL window with an OpenGL 3.3 core context, keeps its size within what the driver can
 * draw, and saves pictures of it. open() goes from the video driver through the window and context
 * to the driver's limits, and each step needs the one before. The limits it stores in max_w_ and
 * max_h_ then bound width(), height() and fit_to_limits(). For a screenshot, read_pixels()
 * supplies the rows in the order write_png() expects, and it has to run before swap().
 */
#include "frontend/Window.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frontend/QuietStderr.h"
#include "platform/Log.h"

namespace frontend {

std::unique_ptr<Window> Window::open(const WindowOptions& o, Failure& failure, std::string& error) {
    failure = Failure::None;
    bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!video) {
        QuietStderr quiet;
        video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!video) {
        failure = Failure::NoDisplay;
        error =
            std::string("no display available (") + SDL_GetError() +
            "); run with --headless, or set SDL_VIDEODRIVER=offscreen to render without a screen";
        return nullptr;
    }
    // Without a display SDL falls back to its off-screen driver by itself: a player would get
    // an invisible game. Off screen is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // The name is compared without regard to case. Asking for one off-screen driver and getting
    // the other is refused as well.
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        failure = Failure::NoDisplay;
        error =
            "no display available (no window system answered); run with --headless, or set "
            "SDL_VIDEODRIVER=offscreen to render without a screen";
        return nullptr;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: the game runs without pads
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // Owned from here on, so each early return below destroys whatever was already created.
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->fullscreen_ = o.fullscreen;
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_) {
        failure = Failure::NoWindow;
        error = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        failure = Failure::OldOpenGL;
        error = std::string("OpenGL 3.3 core is needed and the driver offers none (") +
                SDL_GetError() + ")";
        return nullptr;
    }
    // The version functions need a current context, which SDL_GL_CreateContext has just provided.
    // The version is ten times the major number plus the minor: 21 is reported as 2.1.
    int version = epoxy_gl_version();
    if (version < 33 || epoxy_is_desktop_gl() == 0) {
        failure = Failure::OldOpenGL;
        error = "OpenGL 3.3 core is needed; the driver offers " + std::to_string(version / 10) +
                "." + std::to_string(version % 10);
        return nullptr;
    }
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    w->gl_version_ = str(GL_VERSION);
    w->gl_renderer_ = str(GL_RENDERER);
    // vsync_ records whether the driver accepted the swap interval, not merely that it was wanted.
    w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // A limit that is still 0 after its query is ignored; otherwise it would force the size down
    // to nothing.
    auto least = [](int a, GLint limit) { return limit > 0 ? std::min<int>(a, limit) : a; };
    // A texture limit of 16384 and a renderbuffer limit of 8192 give 8192 for both directions,
    // which the viewport limits may lower further for each one.
    const int both = least(least(1 << 30, texture), renderbuffer);
    w->max_w_ = least(both, viewport[0]);
    w->max_h_ = least(both, viewport[1]);
    // The requested size, or a fullscreen desktop, may already exceed the limits, so this runs
    // before the first frame is drawn.
    w->fit_to_limits();
    return w;
}

Window::~Window() {
    // Either handle is null when open() stopped halfway. The context goes first, while its window
    // still exists.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::drawable_size(int& w, int& h) const {
    w = h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

int Window::width() const {
    int w, h;
    drawable_size(w, h);
    // At least 1, so that a drawable reported as 0 wide does not lead to a division by zero or an
    // empty picture.
    return std::clamp(w, 1, max_w_);
}
int Window::height() const {
    int w, h;
    drawable_size(w, h);
    return std::clamp(h, 1, max_h_);
}

void Window::limit_window_size(int& max_w, int& max_h) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    drawable_size(dw, dh);
    // The limits are drawable pixels; a high-density screen has more of them than window units.
    const double sx = ww > 0 && dw > ww ? static_cast<double>(dw) / ww : 1;
    const double sy = wh > 0 && dh > wh ? static_cast<double>(dh) / wh : 1;
    // With a limit of 16384 and a 1280 unit window that has 2560 drawable pixels, sx is 2 and the
    // maximum is 8192 units. The cast rounds down, which keeps the result within the limit.
    max_w = std::max(1, static_cast<int>(max_w_ / sx));
    max_h = std::max(1, static_cast<int>(max_h_ / sy));
    int now_w = 0, now_h = 0;
    SDL_GetWindowMaximumSize(window_, &now_w, &now_h);
    // This runs on each fit_to_limits() call, so SDL is told only about a changed maximum.
    if (now_w != max_w || now_h != max_h) SDL_SetWindowMaximumSize(window_, max_w, max_h);
}

bool Window::fit_to_limits() {
    // The driver reads the window's size at its first draw after a swap: a resize that has
    // reached the window system must be seen here first, so its events are fetched now.
    SDL_PumpEvents();
    int dw, dh;
    drawable_size(dw, dh);
    int mw = 0, mh = 0;
    // Updated even when the size is fine, because the ratio of pixels to units can change while
    // the window is open.
    limit_window_size(mw, mh);
    if (dw <= max_w_ && dh <= max_h_) return false;
    // Fullscreen on a screen larger than the limits: a window within them instead.
    if (fullscreen_) toggle_fullscreen();
    // Read again after leaving fullscreen, since the window may have another size by then. The
    // warning below still reports the drawable size that was too large.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_SetWindowSize(window_, std::min(ww, mw), std::min(wh, mh));
    Log::warning("The window is larger than the graphics driver can draw (" + std::to_string(dw) +
                 " x " + std::to_string(dh) + " pixels, at most " + std::to_string(max_w_) + " x " +
                 std::to_string(max_h_) + "); it is made smaller.");
    return true;
}

void Window::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::read_pixels(std::vector<uint8_t>& rgba, int& w, int& h) const {
    w = width();
    h = height();
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer's content is undefined after a swap, so the frame must be drawn and not yet
    // swapped.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    // Turns the rows over: with h = 3, output row 0 is copied from raw row 2.
    for (int y = 0; y < h; ++y)  // GL rows start at the bottom
        std::copy_n(raw.data() + (h - 1 - y) * row, row, rgba.data() + y * row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the picture is opaque
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    // Encoded in memory first, so that every write to the file (and its close, where a full
    // disk shows) can be checked.
    std::vector<uint8_t> png;
    // The encoder may deliver the file in several pieces, so each one is added to the end of the
    // vector passed as ctx.
    auto append = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4) || png.empty()) {
        Log::error("Cannot encode the picture " + path);
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Log::error("Cannot write the picture " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The call stands before "&& ok" here and at fclose, so the flush and the close happen even
    // after a failed write.
    ok = std::fflush(f) == 0 && ok;
    // Saved now because fclose may overwrite errno; the close's own error is used when this one is
    // 0.
    int err = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        if (!err) err = errno;
        Log::error("Cannot write the picture " + path + " in full: " + std::strerror(err));
        std::error_code ec;
        // Removes the incomplete picture, but not a path that names something else, such as a
        // device. The error_code forms keep a failure here from throwing.
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        return false;
    }
    return true;
}

}  // namespace frontend
