/*
 * Turns mouse drags in the short-term views into changes of the audio delay, the measurement edges
 * and the criterion level. The waiting state picks a tool by hit tests at the press, the tool
 * follows the moves, and the release goes back to waiting. Delay and level are written both to the
 * session's options and to the model, whereas the measurement is set on the model alone. Tools
 * fetch model and session afresh for each event, because either may be missing.
 */
#include "Egg/ShortTermWaveStates.h"
#include "Analysis/EggContactQuotient.h"
#include "Analysis/WaveViewModelInput.h"
#include "Egg/ShortTermWaveView.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include <QWheelEvent>
#include <cstdlib>

namespace ShortTermWaveViewStates {

namespace {

constexpr int sizeVerticalCursor = 1;
constexpr int sizeHorizontalCursor = 2;

} // namespace

bool ShortTermWaveViewState::onLeftRelease(int, QPoint)
{
    controller->setState(WaitIndex);
    return true;
}

void ShortTermWaveViewState::refreshViews()
{
    // The wave view's input is marked as partly outdated before the engine is asked to update, and
    // this view repaints whether or not there is an engine.
    if (FileSession* session = view->getSession())
        session->getWaveViewModelInput()->invalidate(WaveViewModelInputBase::Partial);
    if (AppEngine* engine = AppEngine::getCurrent())
        engine->updateViewsIfIdle();
    view->update();
}

// ---------------------------------------------------------------- waiting

bool ShortTermWaveViewWaitState::onLeftPress(int modifiers, QPoint point)
{
    // The press still counts as handled, but no tool starts.
    if (!view->getModel())
        return true;
    // The order decides overlaps: where the criterion line crosses a measurement edge the line
    // wins, and Ctrl on an edge moves that edge instead of starting a measurement. Which edge was
    // hit is not passed on; the edge tool finds it again on entering.
    bool first = true;
    unsigned next = MoveDelayIndex;
    if (view->hitsCriterionLevel(point.y()))
        next = MoveCriterionLevelIndex;
    else if (view->hitsMeasurementEdge(point.x(), first))
        next = MoveMeasurementEdgeIndex;
    else if ((modifiers & Qt::ControlModifier) != 0 && ShortTermWaveView::engineIdle())
        next = MakeMeasurementIndex;
    controller->setState(next);
    return true;
}

bool ShortTermWaveViewWaitState::onMouseMove(int, QPoint point)
{
    // The tests run in the same order as in onLeftPress, so the cursor shape announces the tool a
    // press would start. Elsewhere the move is reported as unhandled.
    bool first = true;
    if (view->hitsCriterionLevel(point.y())) {
        CursorManager::setCursor(sizeVerticalCursor);
        return true;
    }
    if (view->hitsMeasurementEdge(point.x(), first)) {
        CursorManager::setCursor(sizeHorizontalCursor);
        return true;
    }
    return false;
}

bool ShortTermWaveViewWaitState::onWheel(int, int, QPoint)
{
    // The view needs the original event for its angle delta, so it is fetched from the controller;
    // an event of another type is ignored.
    if (auto* wheel = dynamic_cast<QWheelEvent*>(controller->getCurrentEvent()))
        view->onWheel(wheel);
    return true;
}

// ---------------------------------------------------------------- delay

void ShortTermWaveViewMoveDelayState::enter()
{
    FileSession* session = view->getSession();
    // The delay at the press is the base for the whole drag. Adding each move to the current value
    // instead would pile up the effect of clamping.
    delayAtEnter = session ? session->getOptions()->windowLayout.eggAudioDelay : 0.0;
}

bool ShortTermWaveViewMoveDelayState::onMouseMove(int, QPoint point)
{
    ShortTermWaveViewModelBase* model = view->getModel();
    FileSession* session = view->getSession();
    if (!model || !session)
        return true;
    // The distance is measured from the press: from 1 ms, a drag from x = 200 to 150 at 0.05 ms a
    // pixel gives 1 + 50 * 0.05 = 3.5 ms. When msPerPixel returns 0, the delay stays at its
    // starting value, clamped.
    const double delay = ShortTermWaveView::clampDelay(
        delayAtEnter + (controller->getAnchorPoint().x() - point.x()) * view->msPerPixel());
    session->getOptions()->windowLayout.eggAudioDelay = delay;
    model->setDelayMs(delay);
    // The model is marked before the repaint is requested, since paintGL calls its update before
    // drawing.
    model->markDirty();
    refreshViews();
    return true;
}

// ---------------------------------------------------------------- measurement

void ShortTermWaveViewMakeMeasurement::enter()
{
    if (ShortTermWaveViewModelBase* model = view->getModel())
        model->setMeasurementX1(controller->getAnchorPoint().x());
}

bool ShortTermWaveViewMakeMeasurement::onMouseMove(int, QPoint point)
{
    if (ShortTermWaveViewModelBase* model = view->getModel()) {
        model->setMeasurementX2(point.x());
        refreshViews();
    }
    return true;
}

void ShortTermWaveViewMakeMeasurement::leave(int)
{
    // Just the start and end points are compared, so a drag that returns to where it began also
    // clears the measurement.
    ShortTermWaveViewModelBase* model = view->getModel();
    if (!model)
        return;
    // A click without a drag (a Ctrl-click) clears the measurement.
    if (std::abs(controller->getLastPoint().x() - controller->getAnchorPoint().x())
        <= FileMarkerData::getHitTolerance())
        model->clearMeasurement();
    refreshViews();
}

void ShortTermWaveViewMoveMeasurementEdge::enter()
{
    // The hit test leaves the flag alone when it misses, so the preset makes the first edge the
    // default.
    first = true;
    view->hitsMeasurementEdge(controller->getAnchorPoint().x(), first);
}

bool ShortTermWaveViewMoveMeasurementEdge::onMouseMove(int, QPoint point)
{
    ShortTermWaveViewModelBase* model = view->getModel();
    if (!model)
        return true;
    // The edges may be dragged past each other; the interval readout takes the absolute distance,
    // so their order does not matter.
    if (first)
        model->setMeasurementX1(point.x());
    else
        model->setMeasurementX2(point.x());
    refreshViews();
    return true;
}

// ---------------------------------------------------------------- criterion level

bool ShortTermWaveViewMoveCriterionLevel::onMouseMove(int, QPoint point)
{
    FileSession* session = view->getSession();
    if (!session)
        return true;
    const double level = ShortTermWaveView::criterionLevelAt(point.y(), view->getRect().height());
    // The options are written even when there is no model, so the dragged level is not lost.
    session->getOptions()->analyzerData.eggOptions.criterionLevel = level;
    // The model measures with its own copy of the level, read when it was
    // set up: it takes the new one at once, so that the quotient shown
    // belongs to the line drawn.
    if (ShortTermWaveViewModelBase* model = view->getModel()) {
        model->setCriterionLevel(static_cast<float>(level));
        model->markDirty();
    }
    if (AppEngine* engine = AppEngine::getCurrent())
        engine->requestUpdate(2);
    view->update();
    return true;
}

} // namespace ShortTermWaveViewStates
