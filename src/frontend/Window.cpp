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
        error = std::string("no display available (") + SDL_GetError() +
                "); run with --headless, or set SDL_VIDEODRIVER=offscreen to render without a screen";
        return nullptr;
    }
    // Without a display SDL falls back to its off-screen driver by itself: a player would get
    // an invisible game. Off screen is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        failure = Failure::NoDisplay;
        error = "no display available (no window system answered); run with --headless, or set "
                "SDL_VIDEODRIVER=offscreen to render without a screen";
        return nullptr;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: the game runs without pads
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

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
    w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w > 0 ? w : 1;
}
int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h > 0 ? h : 1;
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
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)  // GL rows start at the bottom
        std::copy_n(raw.data() + (h - 1 - y) * row, row, rgba.data() + y * row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the picture is opaque
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    // Encoded in memory first, so that every write to the file (and its close, where a full
    // disk shows) can be checked.
    std::vector<uint8_t> png;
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
    ok = std::fflush(f) == 0 && ok;
    int err = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        if (!err) err = errno;
        Log::error("Cannot write the picture " + path + " in full: " + std::strerror(err));
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        return false;
    }
    return true;
}

}  // namespace frontend
