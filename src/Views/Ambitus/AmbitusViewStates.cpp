/*
 * Moves the pitch-range view between waiting and sounding the tone of a pressed bar. A press on a
 * bar enters the play state, whose enter looks the bar up again at the controller's last point and
 * starts the tone; leave stops it. playingFrequency holds the tone that must be stopped, and 0
 * means none.
 */
#include "Ambitus/AmbitusViewStates.h"
#include "Ambitus/AmbitusView.h"
#include "Input/CursorManager.h"
#include <QDebug>
#include <cmath>

namespace AmbitusViewStates
{

bool AmbitusViewState::onLeftRelease(int, QPoint)
{
    controller->setState(WaitIndex);
    return true;
}

bool AVWaitState::onMouseMove(int, QPoint point)
{
    view->showToolbar();
    view->startTrackTimer();
    view->setViewCursor(view->hitTest(point, nullptr));
    view->showReadout();
    return true;
}

bool AVWaitState::onLeftPress(int, QPoint point)
{
    const int cursor = view->hitTest(point, nullptr);
    view->setViewCursor(cursor);
    if (cursor == AmbitusView::HandCursor)
        controller->setState(PlayIndex);
    return true;
}

void AVPlayActiveRangeTone::enter()
{
    view->hideToolbar();
    const AmbitusBar* bar = nullptr;
    // No bar under the point means nothing to play, so this goes straight back to waiting with
    // playingFrequency still 0, and leave then stops nothing.
    if (view->hitTest(controller->getLastPoint(), &bar) != AmbitusView::HandCursor || !bar) {
        controller->setState(WaitIndex);
        return;
    }
    playingFrequency = bar->frequency;
    barRect = bar->rect;
    view->setViewCursor(AmbitusView::HandCursor);
    view->startTone(playingFrequency);
}

void AVPlayActiveRangeTone::leave(int)
{
    if (playingFrequency > 0.0)
        view->stopTone(playingFrequency);
    playingFrequency = 0.0;
}

bool AVPlayActiveRangeTone::onMouseMove(int, QPoint point)
{
    const AmbitusBar* bar = nullptr;
    if (view->hitTest(point, &bar) != AmbitusView::HandCursor || !bar) {
        // Off the bars the tone keeps sounding.
        view->setViewCursor(AmbitusView::ArrowCursor);
        return true;
    }
    // Moving within one bar keeps its tone running without a restart. On a change the old tone is
    // stopped before playingFrequency is overwritten, as stopTone needs the old value.
    if (std::fabs(bar->frequency - playingFrequency) > 0.0001) {
        qInfo().noquote() << QStringLiteral("pitch-range tone moves by %1 Hz").arg(bar->frequency - playingFrequency);
        view->stopTone(playingFrequency);
        playingFrequency = bar->frequency;
        barRect = bar->rect;
        view->startTone(playingFrequency);
    }
    view->setViewCursor(AmbitusView::HandCursor);
    return true;
}

} // namespace AmbitusViewStates
