#pragma once
// Reading back the drawn screen. The window front end installs a reader; without one (headless)
// the screen reads as black pixels of the screen's size.
#include <functional>
#include <memory>

#include "platform/Ui.h"

namespace ScreenCapture {
using Reader = std::function<std::shared_ptr<Texture>()>;
void set_reader(Reader reader);
// The screen's pixels, RGBA, Screen::width() x Screen::height(), first row at the top.
std::shared_ptr<Texture> read_screen();
}  // namespace ScreenCapture
