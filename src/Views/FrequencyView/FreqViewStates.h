#pragma once
#include "Input/GuiController.h"

class FrequencyView;

// The mouse tools of the frequency views, one class per tool.
namespace FreqViewStates {

// Index 0 of a frequency view's tool table, the tool the view rests in.
// Until the hover, click, key and wheel handling of the resting tool
// exists, it handles nothing: every event goes on to the view.
class FreqViewWaitState : public GuiState
{
public:
    FreqViewWaitState(GuiControllerQt* controller, FrequencyView* view) : GuiState(controller), view(view) {}

    void enter() override {}
    void leave(int) override {}

    FrequencyView* getView() const { return view; }

private:
    FrequencyView* view;
};

} // namespace FreqViewStates
