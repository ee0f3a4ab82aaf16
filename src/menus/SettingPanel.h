#pragma once
// The steering choice (stored under "Controller" and handed to the vehicle package) and the row
// of sound-level images.
#include <memory>
#include <vector>

#include "common/Singleton.h"
#include "platform/Ui.h"

class SettingPanel : public Singleton<SettingPanel> {
    DECLARE_OPERATIONS(SettingPanel)
  public:
    static constexpr const char* kTypeName = "SettingPanel";
    std::vector<Ref<RawImage>> Sound;
    std::vector<std::shared_ptr<Texture>> Sound_Tex;  // 0: below the chosen level, 1: the others
    Ref<Button> arrowButton;
    Ref<Button> steerButton;
    Ref<Button> tiltButton;

    void on_begin() override;  // applies the stored choice
    void ArrowClick();
    void SteerClick();
    void TiltClick();
    void onClickVolume(int i);
    void CloseSettingClick();

  private:
    // Shows choice 0, 1 or 2 on the buttons and hands it to the vehicle package.
    void apply(int choice);
};
