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
    int width() const;   // drawable pixels
    int height() const;
    bool vsync() const { return vsync_; }
    const std::string& gl_version() const { return gl_version_; }
    const std::string& gl_renderer() const { return gl_renderer_; }
    void toggle_fullscreen();
    void swap();
    // Reads the back buffer (what the next swap shows) as RGBA rows from the top.
    void read_pixels(std::vector<uint8_t>& rgba, int& w, int& h) const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool vsync_ = false;
    bool fullscreen_ = false;
    std::string gl_version_, gl_renderer_;
};

// Writes RGBA rows (top first) as a PNG file; false with a logged error when it cannot.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);

}  // namespace frontend
