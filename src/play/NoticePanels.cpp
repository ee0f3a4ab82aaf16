/*
 * Gives the three notices one shared close handler: each subclass only inherits the "BackButton"
 * operation, which plays the click and closes the very notice it was called on.
 */
#include "play/NoticePanels.h"

#include "common/MyExtension.h"
#include "play/InPlayPanels.h"

void NoticePanel::declare_operations(OperationsOf<NoticePanel>& ops) {
    ops.operation("BackButton", &NoticePanel::BackButton);
}
void NoInternet_Panel::declare_operations(OperationsOf<NoInternet_Panel>& ops) {
    ops.inherit<NoticePanel>();
}
void TryAgain_Panel::declare_operations(OperationsOf<TryAgain_Panel>& ops) {
    ops.inherit<NoticePanel>();
}
void Congrats::declare_operations(OperationsOf<Congrats>& ops) { ops.inherit<NoticePanel>(); }

void NoticePanel::BackButton() {
    InPlay::ClickSound();
    MyExtension::Close(this);
}
