#pragma once
// The panel that ends an endless run when its fuel countdown reaches zero.
#include "play/RunEndingPanel.h"

class FuelOver_Panel : public RunEndingPanel {
    DECLARE_OPERATIONS(FuelOver_Panel)

  public:
    static constexpr float kRefuelSeconds = 20.0f;

    void FuelOver();
    // A video paid out: 20 s of fuel, the bus starts from where it stopped.
    void RefuelGame();

  protected:
    bool resumes_time() const override { return true; }
};
