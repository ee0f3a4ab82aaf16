/*
 * Closing hides the panel by deactivating its object, without destroying it.
 */
#include "common/UtilityMessagePanel.h"

void UtilityMessagePanel::OnCloseButtonTap() { object().set_active(false); }
