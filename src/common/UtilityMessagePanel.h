#pragma once
// A generic message panel: a title, a close button, yes/no buttons and an OK button, laid out
// and wired in the scene. Its close button deactivates the panel's own object.
#include "platform/Behaviour.h"
#include "platform/Ui.h"

class UtilityMessagePanel : public Behaviour {
  public:
    Text* txtTitle = nullptr;
    Button* btnClose = nullptr;
    Button* btnAffirmativeAction = nullptr;
    Button* btnNegativeAction = nullptr;
    Button* btnOK = nullptr;
    Text* txtAffirmativeButton = nullptr;
    Text* txtNegativeButton = nullptr;
    Text* txtOKButton = nullptr;

    void OnCloseButtonTap();
};
