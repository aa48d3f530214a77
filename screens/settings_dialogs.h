#pragma once
// The quit confirmation ("QuitGame", opened by the back key on the home screen) and the
// reset-progress confirmation ("ResetProgressConfirmation", opened from the settings screen).
// The message popup is in common_popup.h.
#include "engine/core/engine.h"

class QuitGame : public eng::ComponentT<QuitGame> {
public:
    // Hides the dialog at once; the game ends half a second later.
    void OnYesButtonPressed();
    void OnNoButtonPressed();
    void OnCloseButtonPressed();
};

class ResetProgressConfirm : public eng::ComponentT<ResetProgressConfirm> {
public:
    // Forgets the current language's progress and the tutorial flag; the home screen below shows
    // level 1 at once.
    void OnYesButtonPressed();
    void OnNoButtonPressed();
    void OnCloseButtonPressed();
};
