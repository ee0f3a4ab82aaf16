#include "common/MyExtension.h"

#include "platform/Format.h"
#include "platform/Math.h"

namespace {
// The panel's scene object, or null when the panel (or its object) has been destroyed.
SceneObject* live_panel_object(const Behaviour* panel) {
    if (!panel || panel->is_destroyed() || panel->object().is_destroyed()) return nullptr;
    return &panel->object();
}
constexpr const char* kClosingWait = "WaitTimeAnimation";
}  // namespace

void MyExtension::Open(Behaviour* panel) {
    SceneObject* obj = live_panel_object(panel);
    if (!obj) return;
    // An earlier Close would otherwise still deactivate the panel when its wait ends.
    panel->stop_sequence(kClosingWait);
    obj->set_active(true);
    if (auto* anim = obj->get_component<Animation>()) anim->play("Open");
}

void MyExtension::Close(Behaviour* panel) {
    SceneObject* obj = live_panel_object(panel);
    // An inactive panel is already closed: no clip is asked for and nothing is scheduled.
    if (!obj || !obj->active_in_hierarchy()) return;
    auto* anim = obj->get_component<Animation>();
    if (!anim) {
        // Nothing to play and nothing to wait for.
        obj->set_active(false);
        return;
    }
    anim->play("Close");
    panel->start_sequence(kClosingWait, WaitTimeAnimation(anim));
}

bool MyExtension::IsOpen(const Behaviour* panel) {
    const SceneObject* obj = live_panel_object(panel);
    return obj && obj->active_in_hierarchy() && panel->running_sequences(kClosingWait) == 0;
}

Sequence MyExtension::WaitTimeAnimation(Animation* anim) {
    // Held weakly: the animation component may be removed on its own while the wait runs.
    Handle<SceneObject> target = anim->object().handle();
    co_await wait_seconds(anim->default_clip_length());
    if (SceneObject* obj = target.get()) obj->set_active(false);
}

std::string MyExtension::ToPascalCase(const std::string& str) {
    std::string result;
    result.reserve(str.size() + 1);
    size_t start = 0;
    for (;;) {
        size_t end = str.find(' ', start);
        std::string_view word(str.data() + start,
                              (end == std::string::npos ? str.size() : end) - start);
        if (!word.empty()) {
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            result.append(word.substr(1));
        }
        result += ' ';
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

std::string MyExtension::ConvertToCommaSeparatedValue(double amount) {
    return Format::number(amount, "#,##0");
}

float MyExtension::RoundToTen(float value) {
    double quotient = static_cast<double>(value) / 10.0;
    return static_cast<float>(mathf::round_half_even(quotient)) * 10.0f;
}

bool MyExtension::equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
