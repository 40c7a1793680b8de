#pragma once
#include "Input/GuiController.h"
#include <QRect>

class AmbitusView;

// The pitch-range view's two mouse states: waiting (tool bar, cursor and
// readout follow the pointer) and playing the tone of the pressed bar while
// the button is held. A left release returns to waiting from either.
namespace AmbitusViewStates
{
enum : unsigned { WaitIndex = 0, PlayIndex = 1 };

class AmbitusViewState : public GuiState
{
public:
    AmbitusViewState(GuiControllerQt* controller, AmbitusView* view) : GuiState(controller), view(view) {}
    void enter() override {}
    void leave(int) override {}
    bool onLeftRelease(int modifiers, QPoint point) override;

protected:
    AmbitusView* const view;
};

class AVWaitState : public AmbitusViewState
{
public:
    using AmbitusViewState::AmbitusViewState;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onLeftPress(int modifiers, QPoint point) override;
};

class AVPlayActiveRangeTone : public AmbitusViewState
{
public:
    using AmbitusViewState::AmbitusViewState;
    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

    double getPlayingFrequency() const { return playingFrequency; }
    const QRect& getBarRect() const { return barRect; }

private:
    double playingFrequency = 0.0;
    QRect barRect;
};
}
