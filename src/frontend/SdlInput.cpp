#include "frontend/SdlInput.h"

#include <algorithm>
#include <cmath>

namespace frontend {

SdlInput::SdlInput() {
    // Touches come as finger events; SDL's mouse events made from them would double them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

SdlInput::~SdlInput() {
    for (auto* p : pads_) SDL_GameControllerClose(p);
}

bool SdlInput::map_key(SDL_Scancode sc, Key& out) {
    switch (sc) {
        case SDL_SCANCODE_W:
            out = Key::W;
            return true;
        case SDL_SCANCODE_A:
            out = Key::A;
            return true;
        case SDL_SCANCODE_S:
            out = Key::S;
            return true;
        case SDL_SCANCODE_D:
            out = Key::D;
            return true;
        case SDL_SCANCODE_R:
            out = Key::R;
            return true;
        case SDL_SCANCODE_P:
            out = Key::P;
            return true;
        case SDL_SCANCODE_C:
            out = Key::C;
            return true;
        case SDL_SCANCODE_UP:
            out = Key::Up;
            return true;
        case SDL_SCANCODE_DOWN:
            out = Key::Down;
            return true;
        case SDL_SCANCODE_LEFT:
            out = Key::Left;
            return true;
        case SDL_SCANCODE_RIGHT:
            out = Key::Right;
            return true;
        case SDL_SCANCODE_SPACE:
            out = Key::Space;
            return true;
        case SDL_SCANCODE_ESCAPE:
            out = Key::Escape;
            return true;
        case SDL_SCANCODE_AC_BACK:
            out = Key::Escape;
            return true;
        case SDL_SCANCODE_RETURN:
            out = Key::Return;
            return true;
        case SDL_SCANCODE_KP_ENTER:
            out = Key::Return;
            return true;
        case SDL_SCANCODE_LSHIFT:
            out = Key::LeftShift;
            return true;
        case SDL_SCANCODE_F3:
            out = Key::F3;
            return true;
        case SDL_SCANCODE_F11:
            out = Key::F11;
            return true;
        case SDL_SCANCODE_TAB:
            out = Key::Tab;
            return true;
        default:
            return false;
    }
}

void SdlInput::key_event(Key k, bool down) {
    int i = static_cast<int>(k);
    if (down && !held_[i]) down_[i] = true;
    if (!down && held_[i]) up_[i] = true;
    held_[i] = down;
}

SdlInput::Finger* SdlInput::finger(int id) {
    for (auto& f : fingers_)
        if (f.id == id && !f.ended) return &f;
    return nullptr;
}

void SdlInput::finger_down(int id, Vec2 p) {
    if (Finger* f = finger(id)) f->ended = true;  // a lost release: end the old touch
    Finger f;
    f.id = id;
    f.position = f.last_reported = p;
    fingers_.push_back(f);
}
void SdlInput::finger_move(int id, Vec2 p) {
    if (Finger* f = finger(id)) f->position = p;
}
void SdlInput::finger_up(int id, Vec2 p) {
    if (Finger* f = finger(id)) {
        f->position = p;
        f->ended = true;
    }
}

void SdlInput::handle_event(const SDL_Event& e, int w, int h) {
    auto mouse_p = [h](int x, int y) {
        return Vec2{static_cast<float>(x), static_cast<float>(h - y)};
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            Key k;
            if (map_key(e.key.keysym.scancode, k)) key_event(k, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse_pos_ = mouse_p(e.motion.x, e.motion.y);
            if (mouse_[0]) finger_move(0, mouse_pos_);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            if (b < 0) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            mouse_pos_ = mouse_p(e.button.x, e.button.y);
            if (down && !mouse_[b]) mouse_down_[b] = true;
            if (!down && mouse_[b]) mouse_up_[b] = true;
            mouse_[b] = down;
            if (b == 0) {
                if (down)
                    finger_down(0, mouse_pos_);
                else
                    finger_up(0, mouse_pos_);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Vec2 p{e.tfinger.x * w, h - e.tfinger.y * h};
            if (e.type == SDL_FINGERDOWN) {
                int id = next_finger_++;
                finger_ids_[e.tfinger.fingerId] = id;
                finger_down(id, p);
            } else if (auto it = finger_ids_.find(e.tfinger.fingerId); it != finger_ids_.end()) {
                if (e.type == SDL_FINGERMOTION) {
                    finger_move(it->second, p);
                } else {
                    finger_up(it->second, p);
                    finger_ids_.erase(it);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_START:
                    key_event(Key::P, down);
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                    key_event(Key::Escape, down);
                    break;
                case SDL_CONTROLLER_BUTTON_A:
                    key_event(Key::Return, down);
                    break;
                case SDL_CONTROLLER_BUTTON_X:
                    key_event(Key::R, down);
                    break;
                case SDL_CONTROLLER_BUTTON_Y:
                    key_event(Key::C, down);
                    break;
                // The D-pad moves between menu buttons as the arrow keys do.
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    key_event(Key::Up, down);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    key_event(Key::Down, down);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    key_event(Key::Left, down);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    key_event(Key::Right, down);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

void SdlInput::poll(InputState& out) {
    out = InputState{};
    for (int i = 0; i < kKeys; ++i) {
        out.key[i] = held_[i];
        out.key_down[i] = down_[i];
        out.key_up[i] = up_[i];
        down_[i] = up_[i] = false;
    }
    for (int b = 0; b < 3; ++b) {
        out.mouse[b] = mouse_[b];
        out.mouse_down[b] = mouse_down_[b];
        out.mouse_up[b] = mouse_up_[b];
        mouse_down_[b] = mouse_up_[b] = false;
    }
    out.mouse_position = mouse_pos_;
    out.mouse_delta = mouse_pos_ - last_mouse_pos_;
    last_mouse_pos_ = mouse_pos_;

    for (auto& f : fingers_) {
        Touch t;
        t.finger_id = f.id;
        t.position = f.position;
        if (!f.began_reported) {
            // A tap shorter than a frame still reports its beginning first, its end next frame.
            t.phase = TouchPhase::Began;
            f.began_reported = true;
            f.last_reported = f.position;
        } else {
            t.delta_position = f.position - f.last_reported;
            f.last_reported = f.position;
            if (f.ended)
                t.phase = TouchPhase::Ended;
            else
                t.phase = (t.delta_position.x != 0 || t.delta_position.y != 0)
                              ? TouchPhase::Moved
                              : TouchPhase::Stationary;
        }
        out.touches.push_back(t);
    }
    std::erase_if(fingers_, [&](const Finger& f) {
        return f.ended && std::any_of(out.touches.begin(), out.touches.end(), [&](const Touch& t) {
                   return t.finger_id == f.id && t.phase == TouchPhase::Ended;
               });
    });

    // Game controllers: triggers are the pedals, the left stick steers.
    for (SDL_GameController* pad : pads_) {
        auto axis = [pad](SDL_GameControllerAxis a) {
            return SDL_GameControllerGetAxis(pad, a) / 32767.0f;
        };
        float gas = std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f, 1.0f);
        float brake = std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f, 1.0f);
        float steer = std::clamp(axis(SDL_CONTROLLER_AXIS_LEFTX), -1.0f, 1.0f);
        constexpr float kDead = 0.15f;
        steer = std::fabs(steer) < kDead ? 0 : (steer - std::copysign(kDead, steer)) / (1 - kDead);
        if (gas < 0.02f) gas = 0;
        if (brake < 0.02f) brake = 0;
        if (gas > 0 || brake > 0 || steer != 0) {
            out.has_analog = true;
            out.gas = std::max(out.gas, gas);
            out.brake = std::max(out.brake, brake);
            if (std::fabs(steer) > std::fabs(out.steer)) out.steer = steer;
        }
    }
}

void MergedInput::poll(InputState& out) {
    InputState b;
    a_.poll(out);
    b_.poll(b);
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        out.key[i] |= b.key[i];
        out.key_down[i] |= b.key_down[i];
        out.key_up[i] |= b.key_up[i];
    }
    for (int i = 0; i < 3; ++i) {
        out.mouse[i] |= b.mouse[i];
        out.mouse_down[i] |= b.mouse_down[i];
        out.mouse_up[i] |= b.mouse_up[i];
    }
    for (Touch t : b.touches) {
        t.finger_id += 1000;  // keep the script's fingers apart from the window's
        out.touches.push_back(t);
    }
    if (b.has_analog && !out.has_analog) {
        out.has_analog = true;
        out.gas = b.gas;
        out.brake = b.brake;
        out.steer = b.steer;
    }
    if (b.mouse[0] || b.mouse_down[0] || b.mouse_up[0]) {
        out.mouse_position = b.mouse_position;
        out.mouse_delta = b.mouse_delta;
    }
}

}  // namespace frontend
