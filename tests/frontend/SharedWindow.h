#pragma once
// The front-end tests' GL window, off screen (SDL's offscreen driver gives Mesa's GL context
// without a display).
#include <cstdlib>
#include <string>

#include "frontend/Window.h"

namespace fe_test {

// One window for the whole test program, never closed: closing a GL context makes Mesa's
// driver drop memory that LeakSanitizer then reports as leaked.
inline frontend::Window* shared_window(std::string& error) {
    static frontend::Window* window = [&error] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        frontend::Window::Failure failure;
        return frontend::Window::open({}, failure, error).release();
    }();
    return window;
}

}  // namespace fe_test
