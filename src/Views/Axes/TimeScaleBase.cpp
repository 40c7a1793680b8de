/*
 * Turns pixels on a time axis into seconds and frames, and turns drags, auto-scroll and the wheel
 * into range changes of the frequency views. Dragging and auto-scrolling both shift the requested
 * frame range and hand it to showFrames, which asks the model for it and copies the result into
 * the axis range. showFrames and the selection band scale by secondsPerFrame, which stays 0 until
 * readSelection has run, so beginDrag and paintBackground read it first.
 */
#include "Axes/TimeScaleBase.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Axes/ScaleWindowStates.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace {

// Title row of the time axes before the first drawing; the painter's time
// passes replace it by the formatter's form.
constexpr int timeTitle = 1;
// Auto-scroll steps in this band scroll by clampedStep pixels.
constexpr int clampFrom = 16;
constexpr int clampTo = 99;
constexpr int clampedStep = 15;
// The status bar's time text: capacity and decimals.
constexpr int readoutCapacity = 256;
constexpr int readoutDecimals = 2;

// The frames the frequency views show once their pending request is
// committed: the visible ones when nothing is pending. Requests change this
// at once, the visible columns only at the next view update.
FrameRange requestedFrames(const FreqViewModelInput& model)
{
    // The 64-bit hop keeps the products from overflowing before they are clamped to 32 bits.
    // Columns 100 to 300 at a hop of 256 give frames 25600 to 76800.
    const int64_t hop = model.hop();
    return FrameRange(clampInt64ToInt32(model.requestedColumns.start * hop),
                      clampInt64ToInt32(model.requestedColumns.end * hop));
}

} // namespace

TimeScaleBase::TimeScaleBase(FileSession* session, LinLogConverter* converter, RangedViewBase* view,
                             MultiOpenGLWindow* parent, int id)
    : ScaleWindow(session, converter, &session->getTimeFormatter(), ScaleWindowStates::TimeScaleWaitIndex, parent,
                  id)
{
    topDown = true;
    painter.titleIndex = timeTitle;
    labelsBelow = true;
    controller.addState(ScaleWindowStates::TimeScaleWaitIndex,
                        new ScaleWindowStates::FreqViewTimeScaleWaitState(&controller, this, view));
    // The state has to be registered under this index before it can be entered.
    controller.setState(ScaleWindowStates::TimeScaleWaitIndex);
    refreshOptionsAndPens();
}

TimeScaleBase::~TimeScaleBase() = default;

void TimeScaleBase::readSelection()
{
    const WaveViewModelInput* wave = session->getWaveViewModelInput();
    selection = wave->getSelection();
    secondsPerFrame = wave->secondsPerFrame;
}

// Works from valueAtPointer and ignores the point, so updateValueAtPointer must have run for this
// position. The cursor frame is set either way; the hover flag only decides whether the views are
// updated.
void TimeScaleBase::trackPointer(QPoint)
{
    FreqViewModelInput* model = session->getFreqViewModelInput();
    const bool hover = model->useHoverCursor;
    model->setCursorFrame(secondsToFrame(valueAtPointer, model->secondsPerFrame));
    if (hover)
        if (AppEngine* handle = engine())
            handle->updateViewsIfIdle();
}

void TimeScaleBase::clearPointerTracking()
{
    if (AppEngine* handle = engine())
        handle->resetFrequencyViewCursor();
}

void TimeScaleBase::updateValueAtPointer(QPoint point)
{
    valueAtPointer = valueAt(horizontal ? point.x() : point.y());
}

void TimeScaleBase::beginDrag()
{
    readSelection();
}

void TimeScaleBase::showFrames(const FrameRange& frames)
{
    FreqViewModelInput* model = session->getFreqViewModelInput();
    model->zoomToFrameRange(frames);
    // Read back rather than taken from the argument: the model holds whole columns, so the cursor
    // and the axis get bounds that are multiples of the hop.
    const FrameRange shown = requestedFrames(*model);
    if (AppEngine* handle = engine())
        handle->setCursorPosition(shown.start, false);
    rangeFrom = shown.start * secondsPerFrame;
    rangeTo = shown.end * secondsPerFrame;
    update();
}

void TimeScaleBase::dragTo(int, double startFrame, int pos)
{
    const FreqViewModelInput* model = session->getFreqViewModelInput();
    // With frame 5000 grabbed and frame 4800 now under the pointer, the range moves 200 frames
    // later, which brings 5000 back under it.
    const int32_t f = roundToInt32(startFrame - secondsToFrame(valueAt(pos), model->secondsPerFrame));
    FrameRange range = requestedFrames(*model);
    range.shift(f);
    showFrames(range);
    // The mapping follows the new range at once, so that the next move
    // measures from the time now under the pointer.
    renderBitmap();
    if (AppEngine* handle = engine())
        handle->updateViewsIfIdle();
}

int TimeScaleBase::clampScrollStep(int step)
{
    // Steps up to 15 and from 100 on pass unchanged, so the pace jumps from 15 to 100 at the upper
    // bound; -40 becomes -15.
    if (std::abs(step) >= clampFrom && std::abs(step) <= clampTo)
        return step < 0 ? -clampedStep : clampedStep;
    return step;
}

void TimeScaleBase::autoScroll(int step)
{
    const int s = clampScrollStep(step);
    const FreqViewModelInput* model = session->getFreqViewModelInput();
    const double spf = model->secondsPerFrame;
    // The factor turns pixels into seconds. At 0.01 s per pixel and 0.001 s per frame, 15 pixels
    // are 150 frames, and the range moves by 75.
    const int32_t frames = spf > 0.0 ? roundToInt32(s * mapping.inverseFactor / spf) : 0;
    FrameRange range = requestedFrames(*model);
    // No scrolling on past the end of the file.
    if (range.end >= model->totalFrames && frames / 2 >= 1)
        return;
    range.shift(frames / 2);
    showFrames(range);
    if (AppEngine* handle = engine())
        handle->updateViewsIfIdle();
}

void TimeScaleBase::zoomByWheel(int modifiers, int delta, int pos)
{
    // The pixel is passed relative to the axis start, while valueAt takes the window coordinate.
    if (AppEngine* handle = engine())
        handle->zoomTimeByWheel(delta, horizontal ? pos - axisStart : pos, valueAt(pos),
                                (modifiers & Qt::ControlModifier) != 0);
}

double TimeScaleBase::getDragStartValue()
{
    const QPoint anchor = controller.getAnchorPoint();
    // Same conversion as in dragTo, so a drag that has not left the press point shifts nothing.
    return secondsToFrame(valueAt(horizontal ? anchor.x() : anchor.y()),
                          session->getFreqViewModelInput()->secondsPerFrame);
}

bool TimeScaleBase::paintBackground(QPainter& p)
{
    readSelection();
    p.fillRect(paintRect, ColorTable::getQColor(ColorTable::ScaleBackground));
    if (secondsPerFrame == 0.0 || selection.isEmpty())
        return true;
    const int p0 = pixelOf(selection.start * secondsPerFrame);
    const int p1 = pixelOf(selection.end * secondsPerFrame);
    // No pointer line on a selection edge: the edge line is there.
    const bool pointerLine = pointerPos != p0 && pointerPos != p1;
    const QPen previous = p.pen();
    p.setPen(selectionPen);
    const QColor band = ColorTable::getQColor(ColorTable::SelectedScaleBackground);
    if (horizontal) {
        // A selection that begins before the visible range is shaded from the axis start, not
        // across the inset: p0 = -40 with axisStart 30 gives 30.5. The half pixel puts the edge
        // line on the pixel's centre.
        const double x0 = std::max(p0, axisStart) + 0.5;
        const double x1 = p1 + 0.5;
        const double height = localRect.height();
        if (x1 > x0)
            p.fillRect(QRectF(x0, 0.0, x1 - x0, height), band);
        p.drawLine(QPointF(x0, 0.0), QPointF(x0, height));
        p.drawLine(QPointF(x1, 0.0), QPointF(x1, height));
    } else {
        const int y0 = p0;
        const int y1 = std::min(p1, axisEndPixel());
        const int width = localRect.width();
        if (y1 > y0)
            p.fillRect(QRect(0, y0, width, y1 - y0), band);
        p.drawLine(0, y0, width, y0);
        p.drawLine(0, y1, width, y1);
    }
    p.setPen(previous);
    return pointerLine;
}

void TimeScaleBase::placePointer(int pixel)
{
    // Negative pixels stay unshifted, otherwise -1 with an axisStart of 30 would show a line at
    // 29.
    pointerPos = pixel + (horizontal && pixel >= 0 ? axisStart : 0);
}

void TimeScaleBase::setPointerPixel(int pixel)
{
    placePointer(pixel);
    update();
}

void TimeScaleBase::fillStatusbar(StatusbarInfo& out)
{
    out.time = valueAtPointer;
    // A negative time, as before the first pointer move, leaves timeText untouched.
    if (valueAtPointer >= 0.0)
        session->getTimeFormatter().format(out.timeText, readoutCapacity, readoutDecimals, valueAtPointer, true);
}
