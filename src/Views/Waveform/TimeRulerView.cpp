/*
 * Shows a whole file's waveform as an overview strip with a draggable box for the range the
 * frequency views show. prepareFrame turns the box's frame range into pixels; hitTest and the
 * cursor shape read those pixels, and the tool states registered in the constructor act on the
 * hits. The event manager and the engine call back into the view, which fills the columns and asks
 * for a repaint, or has the overview updated when markers change. The marker font decides the top
 * margin, and a changed margin runs the geometry again.
 */
#include "Waveform/TimeRulerView.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/RangeModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Options/AuxWindowLayout.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/FontTable.h"
#include "Tones/SliderData.h"
#include "Util/Rounding.h"
#include "Waveform/TimeRulerViewStates.h"
#include "Window/MultiOpenGLWindow.h"
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The time ruler's colour-table entries: "TimeRulerRMS", "TimeRulerMinMax",
// "ScaleCenterLine", "OszillogramLine", "TimeRulerBackground".
const WaveViewBase::ColorIndexes rulerColors{21, 20, 67, 19, 24};

// The font slot of the marker strip.
constexpr int markerFontSlot = 4;
// The ruler's waveform keeps this inset on the left and this margin on the
// right (unscaled pixels).
constexpr int leftMarginPx = 12;
constexpr int rightMarginPx = 2;

// Cursor types of CursorManager::setCursor.
enum Cursor : int { Arrow = 0, SizeHorizontal = 2, SizeAll = 3, SplitHorizontal = 5, OpenHand = 6 };

int scaledConstant(double pixels)
{
    return roundToInt32(DpiScale::instance()->scaleX(pixels));
}

} // namespace

TimeRulerView::TimeRulerView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : WaveViewBase(session, session->getWaveViewModelInput(), session->getWaveViewModelOutput(), rulerColors, parent,
                   id),
      eventManager(session->getTimeRulerEventManager()),
      hitTolerance(scaledConstant(4)),
      minimumBoxWidth(scaledConstant(12)),
      minimumBoxHalfWidth(scaledConstant(6)),
      markerEngine(AppEngine::getCurrent())
{
    drawRangeBox = true;
    peakSnapping = false;
    showHoverAmplitude = false;
    // The scale margins of every waveform drawn with an inset: the ruler's.
    scaleMarginWidths() = {DpiScale::instance()->scaleXInt(leftMarginPx),
                           DpiScale::instance()->scaleXInt(rightMarginPx)};
    using namespace TimeRulerViewStates;
    // States go in under their ToolIndex values, the numbers the states themselves pass to
    // setState, so a new tool needs an entry in both places.
    controller.addState(WaitIndex, new TRWaitState(&controller, this));
    controller.addState(MoveIndex, new TRMoveState(&controller, this));
    controller.addState(ResizeLeftIndex, new ResizeLeftState(&controller, this));
    controller.addState(ResizeRightIndex, new ResizeRightState(&controller, this));
    controller.addState(ResizeCenterIndex, new ResizeCenterState(&controller, this));
    controller.addState(EnterDragSelectIndex, new EnterDragSelect(&controller, this));
    controller.addState(DragSelectIndex, new DragSelect(&controller, this));
    controller.addState(ModifyDragSelectIndex, new ModifyDragSelect(&controller, this));
    controller.addState(MoveCursorIndex, new MoveCursor(&controller, this));
    controller.setState(WaitIndex);
    installEventFilter(&controller);
    onCustomUIChanged();
    eventManager->addTimeRulerListener(this);
    // The engine current at construction is kept in markerEngine, so the destructor unregisters
    // from that same one even if another is current by then.
    if (markerEngine)
        markerEngine->addFileMarkerListener(this);
}

TimeRulerView::~TimeRulerView()
{
    removeEventFilter(&controller);
    eventManager->removeTimeRulerListener(this);
    // The engine may have gone before the view, so the stored pointer is checked before it is
    // used.
    if (AppEngine::isAlive(markerEngine))
        markerEngine->removeFileMarkerListener(this);
}

void TimeRulerView::onCustomUIChanged()
{
    // Font and height are set before the base class runs, so whatever it recomputes already sees
    // the new values.
    markerFont = FontTable::getFont(markerFontSlot).toQFont();
    markerFontHeight = getFontHeight(markerFont);
    WaveViewBase::onCustomUIChanged();
}

TimeRulerMarker* TimeRulerView::getBox() const
{
    return input->getFreqViewMarker();
}

bool TimeRulerView::hasTimeAxis() const
{
    const FreqViewModelInput* freq = session->getFreqViewModelInput();
    // A model without a display mode counts as having a time axis.
    return !freq->displayMode || freq->displayMode->showsTimeColumns();
}

// ---------------------------------------------------------------- geometry

void TimeRulerView::updateGeometry()
{
    WaveViewBase::updateGeometry();
    input->setUsableWidth(input->pixelWidth, true, true);
    const int third = roundToInt32(height / 3.0);
    // A height of 100 gives a third of 33 and an extent from 33 to 66.
    if (TimeRulerMarker* box = getBox())
        box->setVerticalExtent(third, 2 * third);
}

bool TimeRulerView::updateTopMargin()
{
    Options::QuillonOptions* o = session->getOptions();
    markersShown = (o->windowLayout.windowVisibility & WindowVisibility::MarkersOnTimeline) != 0;
    const auto* main = dynamic_cast<const MainWaveViewModelOutput*>(output);
    const bool several = main && main->hasSeveralMarkers;
    // One line of marker text, one scaled pixel and two plain ones: a font height of 13 at a scale
    // of 1 gives 16. If one of the conditions fails, the strip takes no room.
    const int margin = markersShown && several && o->getSearchHistory().hasVisibleMarkerTypes()
                           ? markerFontHeight + DpiScale::instance()->scaleYInt(1) + 2
                           : 0;
    // The early return spares the geometry pass when nothing changed, and tells the caller so.
    if (margin == topMargin)
        return false;
    topMargin = margin;
    updateGeometry();
    return true;
}

void TimeRulerView::prepareFrame()
{
    WaveViewBase::prepareFrame();
    TimeRulerMarker* box = getBox();
    if (!box)
        return;
    const int c = cursorPixel;
    const FrameRange range = box->getRange();
    const int32_t s = range.start;
    const int32_t e = range.end;
    const LinearMapping& mapping = input->frameMapping;
    const FreqViewModelInput* freq = session->getFreqViewModelInput();
    int left;
    int right;
    // Without a time axis the range has no place on the strip, so the box is a fixed width about
    // the cursor: with a half width of 6 and the cursor at 300 it spans 294 to 306.
    if (!hasTimeAxis()) {
        left = c - minimumBoxHalfWidth;
        right = c + minimumBoxHalfWidth;
    } else if (e <= s) {
        // An empty pair makes hitTest answer NoHit, so the stale pixels still in the box cannot be
        // grabbed.
        rangeBoxPixels = {-1, -1};
        return;
    } else {
        left = roundToInt32(std::floor(mapping.map(s)));
        // The width comes from the length, not from two rounded ends, which could differ by a
        // pixel from frame to frame while the box scrolls. A steady width matters below, where a
        // change of it counts as a zoom.
        const int w = roundToInt32((static_cast<double>(e) - s) * mapping.forwardFactor);
        right = left + w;
        if (w < minimumBoxWidth) {
            // Too narrow to grab: a box of the minimum width about the
            // range's middle frame (or the cursor when the view is centred).
            int centre = roundToInt32(mapping.map(s + (static_cast<double>(e) - s) / 2.0));
            if (freq->centredState != 0)
                centre = c;
            left = centre - minimumBoxHalfWidth;
            right = centre + minimumBoxHalfWidth;
        } else if (FrameRange(s, e).length() != lastBoxRange.length() || w != boxWidthPixels) {
            // A new length or width means the box was zoomed, and the remembered offset belongs to
            // the old box. Dropping it lets this frame use the mapped position.
            cursorOffset = 0;
        } else if (freq->centredState == 1) {
            // Holds the box at a constant distance from the cursor, free of rounding jitter. The
            // first frame has no offset and takes the mapped left edge: with the cursor at 300 and
            // the edge at 250 the offset becomes 50. When the cursor is at 310 next, the edge goes
            // to 260 whatever the mapping rounds to.
            if (cursorOffset > 0) {
                left = c - cursorOffset;
                right = left + w;
            }
            cursorOffset = c - left;
        } else {
            cursorOffset = 0;
            // In this state the box ends exactly at the cursor, and no offset is carried over.
            if (freq->centredState == 2) {
                left = c - w;
                right = c;
            }
        }
        // Stored only after the comparison above, which needs the width of the frame before.
        boxWidthPixels = w;
    }
    lastBoxRange = range;
    // Only this pair is clipped to the drawn area. The box keeps its unclipped edges, which
    // hitTest and the move tool's grab offset rely on when part of the box lies outside the view.
    rangeBoxPixels = {std::max(left, leftInset), std::min(right, width)};
    box->left = left;
    box->top = 0;
    box->right = right;
    box->bottom = height - bottomMargin - 2;
}

TimeRulerView::BoxHit TimeRulerView::hitTest(QPoint point) const
{
    const TimeRulerMarker* box = getBox();
    if (!box || rangeBoxPixels.first >= rangeBoxPixels.second)
        return NoHit;
    const int x = point.x();
    const int y = point.y();
    if (y < box->top || y > box->bottom)
        return NoHit;
    // Edges are tested before the inside, and left before right, so on a narrow box the left edge
    // wins where the two zones overlap. The comparison is strict: a tolerance of 4 reaches 3
    // pixels to either side.
    if (std::abs(x - box->left) < hitTolerance)
        return LeftEdge;
    if (std::abs(x - box->right) < hitTolerance)
        return RightEdge;
    if (x <= box->left || x >= box->right)
        return NoHit;
    // Only a band about the middle height grabs the box. For a box from 0 to 90 and a tolerance of
    // 4 that is y 33 to 57; above and below it the point counts as a miss, so a selection can be
    // started within the box.
    if (std::abs(y - (box->top + box->bottom) / 2) > 3 * hitTolerance)
        return NoHit;
    return Inside;
}

void TimeRulerView::updateCursorShape(QPoint point)
{
    switch (hitTest(point)) {
    case NoHit:
        CursorManager::setCursor(isNearSelectionEdge(point) ? SplitHorizontal : Arrow);
        break;
    case Inside:
        CursorManager::setCursor(OpenHand);
        break;
    case LeftEdge:
    case RightEdge:
        // Without a time axis the wait state starts no resize on an edge, so the cursor does not
        // offer one.
        CursorManager::setCursor(hasTimeAxis() ? SizeHorizontal : Arrow);
        break;
    case CentreZoom:
        CursorManager::setCursor(hasTimeAxis() ? SizeAll : Arrow);
        break;
    }
}

void TimeRulerView::beginSelectionDrag(const QPoint& point, int32_t mode)
{
    startSelectionDrag(point, mode, EnterDragSelectIndex, ModifyDragSelectIndex);
}

// ---------------------------------------------------------------- listeners

void TimeRulerView::readVisibleTimes()
{
    const double framesPerColumn = output->framesPerColumn;
    const double secondsPerFrame = input->secondsPerFrame;
    // The range counts columns. It is converted to whole frames first, so the times fall on frame
    // boundaries: column 100 at 882 frames per column is frame 88200, which at 44100 frames per
    // second is 2.0 seconds.
    visibleStartTime = roundToInt32(output->range.start * framesPerColumn) * secondsPerFrame;
    visibleEndTime = roundToInt32(output->range.end * framesPerColumn) * secondsPerFrame;
    output->computeColumns();
}

void TimeRulerView::onFullUpdate()
{
    readVisibleTimes();
    update();
}

void TimeRulerView::onPartialUpdate()
{
    // The columns a recording added (the dirty ones) are filled now: the
    // session settles the output after telling its listeners.
    output->computeColumns();
    update();
}

void TimeRulerView::onCursorMoved(int32_t, int32_t cursorFrame)
{
    // A negative frame stands for no cursor and switches the hover off.
    if (cursorFrame < 0) {
        computeHover(0, false, 0, true);
    } else {
        // The sender's pixel is ignored. The frame goes through seconds to this view's own time
        // mapping, because the ruler shows the file at a different scale.
        const double seconds = cursorFrame * session->getFreqViewModelInput()->getSecondsPerFrame();
        computeHover(truncToInt32(timeMapping.map(seconds)), true, 0, true);
    }
    update();
}

void TimeRulerView::recomputeOverview()
{
    // Not from scratch: that empties the columns, and with the range
    // unchanged nothing marks them for the refill, so the strip would stay
    // blank after every edit, marker or recording (every open file's ruler
    // hears of those) until the file is opened again. An edit has refilled
    // the columns already; a marker changes none of them.
    eventManager->updateWaveViewRange(false);
}

void TimeRulerView::onMarkersChanged()
{
    recomputeOverview();
}

void TimeRulerView::onMarkerEdited(const FileMarker&)
{
    recomputeOverview();
}

void TimeRulerView::onCurrentMarkerChanged(int64_t, bool)
{
    recomputeOverview();
}

// ---------------------------------------------------------------- temporal sliders

TimeRulerSliderPainter::TimeRulerSliderPainter(QPainter& painter, const LinLogConverter& axis, int topMargin,
                                               int bandHeight)
    : painter(painter), axis(axis), topMargin(topMargin), bandHeight(bandHeight)
{
}

void TimeRulerSliderPainter::setColours(const Colour& first, const Colour& second)
{
    painter.setPen(QColor(first.red, first.green, first.blue, first.alpha));
    painter.setBrush(QColor(second.red, second.green, second.blue, second.alpha));
}

void TimeRulerSliderPainter::fillRect(double x1, double y1, double x2, double y2)
{
    // Normalizing accepts the corners in either order, which matters because a higher frequency
    // has the smaller y.
    painter.drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
}

double TimeRulerSliderPainter::frequencyToPixel(double frequency) const
{
    // Screen y grows downwards, so the position is subtracted from the band's lower end: with a
    // top margin of 16 and a band of 100, position 0 lies at 116 and position 100 at 16.
    return topMargin + bandHeight - axis.frequencyToPosition(frequency);
}

void TimeRulerView::paintOverlay(QPainter* painter)
{
    SliderData& sliders = session->getSliderData();
    if (!painter || !sliders.temporal)
        return;
    // At least one pixel, so a strip squeezed to nothing does not give the axis a zero or negative
    // extent.
    const int band = std::max(height - bottomMargin - topMargin, 1);
    // A local copy: the extent set next is for this strip alone. The bar painter refers to it, so
    // it has to live until the drawing is done.
    LinLogConverter axis = session->getLinLogConverter(0);
    axis.setPixelExtent(band);
    TimeRulerSliderPainter bars(*painter, axis, topMargin, band);
    sliders.drawOnTimeRuler(bars, timeMapping);
}
