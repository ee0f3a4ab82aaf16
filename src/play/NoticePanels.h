#pragma once
// The in-play notices: no internet for a video, no video ready yet, and the congratulation when
// a crashed run goes on after a video. Each only closes; the panel beneath stays as it was. A
// panel that ends the run closes them (InPlay::CloseNotices), and no key pauses under them.
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

// Closes the notice; the base of the three.
class NoticePanel : public Behaviour {
    DECLARE_OPERATIONS(NoticePanel)

  public:
    void BackButton();
};

class NoInternet_Panel : public NoticePanel {
    DECLARE_OPERATIONS(NoInternet_Panel)
};

class TryAgain_Panel : public NoticePanel {
    DECLARE_OPERATIONS(TryAgain_Panel)
};

class Congrats : public NoticePanel {
    DECLARE_OPERATIONS(Congrats)

  public:
    Ref<Text> moneyEarn;  // a label of the notice; its text is the scene's
};
