#pragma once
// The on-screen line that tells the player that this run's progress will not be saved (the
// store could not be opened for writing), drawn over every scene along the bottom edge of the
// window until the program ends.
#include <string>

#include "platform/Behaviour.h"

namespace app {

class StoreNotice : public Behaviour {
  public:
    static constexpr const char* kObjectName = "StoreNotice";
    std::string text;
    void on_gui() override;
};

// "Progress will not be saved: <reason>" on a root object kept across scene loads.
void show_store_notice(const std::string& reason);

}  // namespace app
