#pragma once
// The game window and its OpenGL 3.3 core context (SDL2 + libepoxy). Resizable, 1280 x 720 by
// default, F11 toggles desktop fullscreen, vsync paces the frames when the driver offers it.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace frontend {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Bus Stunt";
};

class Window {
  public:
    enum class Failure { None, NoDisplay, NoWindow, OldOpenGL };
    // Opens the window; on failure returns null with `failure` set and a one-line `error`.
    static std::unique_ptr<Window> open(const WindowOptions& options, Failure& failure,
                                        std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    // Drawable pixels, at most the driver's limits (max_width() x max_height()).
    int width() const;
    int height() const;
    // The largest picture the driver renders: the least of its texture, renderbuffer and
    // viewport limits. The window's maximum size is set to them, scaled to the window's own
    // units on a high-density screen.
    int max_width() const { return max_w_; }
    int max_height() const { return max_h_; }
    // Shrinks the window to the limits when it has grown past them (a window manager or
    // another program may resize it beyond its maximum size): a larger drawable crashes the
    // driver at the next draw. Call before drawing a frame; true when the window was shrunk.
    bool fit_to_limits();
    bool vsync() const { return vsync_; }
    const std::string& gl_version() const { return gl_version_; }
    const std::string& gl_renderer() const { return gl_renderer_; }
    void toggle_fullscreen();
    void swap();
    // Reads the back buffer (what the next swap shows) as RGBA rows from the top.
    void read_pixels(std::vector<uint8_t>& rgba, int& w, int& h) const;

  private:
    Window() = default;
    void drawable_size(int& w, int& h) const;
    // Sets the window's maximum size to the limits; returns it in the window's units.
    void limit_window_size(int& max_w, int& max_h);
    int max_w_ = 1 << 30, max_h_ = 1 << 30;  // until the driver is asked
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool vsync_ = false;
    bool fullscreen_ = false;
    std::string gl_version_, gl_renderer_;
};

// Writes RGBA rows (top first) as a PNG file; false with a logged error when it cannot.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);

}  // namespace frontend
