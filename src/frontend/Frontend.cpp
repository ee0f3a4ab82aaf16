/*
 * Runs the window's frame in two halves that share one UI batch object. render() draws the 3D
 * scene, then the canvases, the focus frame and the driving controls; end_of_frame() draws a
 * second batch over them, then captures, swaps and times the frame. rendered_ links the halves:
 * the first sets it, the second reads and clears it. init() has to succeed before either.
 */
#include "frontend/Frontend.h"

#include <epoxy/gl.h>

#include <cstdio>

#include "frontend/AdOverlay.h"
#include "frontend/ButtonFocus.h"
#include "frontend/DrivingControlsView.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace frontend {

Frontend::Frontend(Window& window) : window_(window) {}
Frontend::~Frontend() = default;

bool Frontend::init(std::string& error) {
    if (!scene_.init(error)) return false;
    if (!batch_.init(error)) return false;
    // Every program is built by now: the driver may drop its shader compiler (about 4 MB on
    // the software renderer) and make it again should anything compile later.
    // (OpenGL 4.1 has the call; an older context may have it as an extension.)
    if (epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility"))
        glReleaseShaderCompiler();
    return true;
}

void Frontend::poll_input() {
    if (Input::key_down(Key::F3)) stats_overlay = !stats_overlay;
    if (Input::key_down(Key::F11)) window_.toggle_fullscreen();
}

// Particle state in the scene is keyed by component address, which a later component could reuse.
void Frontend::component_destroyed(Component& c) { scene_.forget(&c); }

void Frontend::render() {
    window_.fit_to_limits();  // a drawable past the driver's limits would crash it
    int w = window_.width(), h = window_.height();
    Screen::set_size(w, h);
    scene_.draw(w, h, Time::delta_time());
    batch_.begin(w, h);
    layout_.build(w, h);
    // The canvases, the focus frame and the control zones read the one layout built for this size,
    // so their positions agree.
    painter_.canvases(layout_);
    painter_.focus_frame(layout_, ButtonFocus::focused());
    painter_.driving_controls(DrivingControlsView::zones(w, h, layout_));
    batch_.end();
    rendered_ = true;
}

void Frontend::end_of_frame() {
    window_.fit_to_limits();
    int w = window_.width(), h = window_.height();
    // The time step of 0 neither moves nor ages a particle.
    if (!rendered_) scene_.draw(w, h, 0);  // a frame without a render step still shows the sky
    rendered_ = false;
    AdOverlay::tick(Time::unscaled_delta_time());
    batch_.begin(w, h);
    painter_.gui_commands(w, h);
    painter_.ad_overlay(w, h);
    if (stats_overlay) {
        char l1[96], l2[128], l3[128];
        double med = stats_.median() * 1000, p99 = stats_.p99() * 1000;
        // A median of 16 ms reads as 62.5 fps; with no samples the median is 0 and the division is
        // skipped.
        std::snprintf(l1, sizeof l1, "%.1f fps", med > 0 ? 1000 / med : 0.0);
        std::snprintf(l2, sizeof l2, "frame median %.2f ms  p99 %.2f ms  (%zu frames)", med, p99,
                      stats_.count());
        std::snprintf(l3, sizeof l3, "shapes %d  culled %d  particles %d", scene_.stats().instances,
                      scene_.stats().culled, scene_.stats().particles);
        painter_.stats_overlay({l1, l2, l3, window_.gl_renderer()}, w, h);
    }
    batch_.end();
    batch_.end_frame();
    // Read before the swap, after which the back buffer's contents are undefined. Clearing the
    // path makes one request save one frame.
    if (!screenshot_path_.empty()) {
        std::vector<uint8_t> px;
        int pw = 0, ph = 0;
        window_.read_pixels(px, pw, ph);
        screenshot_ok_ = write_png(screenshot_path_, px, pw, ph);
        screenshot_path_.clear();
    }
    window_.swap();
    if (finish_frames) glFinish();
    if (report_first_present && !presented_) {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first_present unix_s=%.6f\n",
                    std::chrono::duration<double>(since_epoch).count());
        std::fflush(stdout);
    }
    presented_ = true;
    auto now = std::chrono::steady_clock::now();
    // A zero last_present_ means no frame came before, so the first present only starts the clock.
    if (last_present_.time_since_epoch().count() != 0)
        stats_.add(std::chrono::duration<double>(now - last_present_).count());
    last_present_ = now;
}

}  // namespace frontend
