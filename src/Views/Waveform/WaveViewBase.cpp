/*
 * Turns a waveform output model into a frame for the renderer and answers the mouse and option
 * events around it. Options and size changes set the amplitude converter and the decibel mapping;
 * buildFrame then derives the inset, the time mapping and the overlay pixels in that order and
 * hands everything to the renderer. Hover code reads the mapping of the last frame built, so it
 * follows what is on screen. Cursor and selection come from the session's main input, while
 * changes to them go through the engine, which the views share.
 */
#include "Waveform/WaveViewBase.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/RangeModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Ui/MainApp.h"
#include "Ui/StatusbarHost.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include "Window/MultiOpenGLWindow.h"
#include <QContextMenuEvent>
#include <QEvent>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace {

// The status bar's time text: 2 decimals, with the unit mark.
constexpr int hoverTimeTextCapacity = 256;
constexpr int hoverTimeDecimals = 2;
// The waveform's context menu.
constexpr int waveformMenu = 9;
// The hover looks this many columns either way for the loudest one.
constexpr int peakSnapColumns = 5;
constexpr int autoScrollMs = 25;

AppEngine* waveViewEngine()
{
    return AppEngine::getCurrent();
}

} // namespace

WaveViewBase::WaveViewBase(FileSession* session, WaveViewModelInput* input, WaveViewModelOutput* output,
                           const ColorIndexes& colors, MultiOpenGLWindow* parent, int id)
    : OpenGLChildWindow(parent, id),
      RangedViewBase(session),
      colorIndexes(colors),
      input(input),
      output(output)
{
    // Kept as a member so that the destructor unregisters from the same object; without a session
    // there is nothing to listen to.
    amplitudeOptions = session ? session->getOptions() : nullptr;
    // The options' list keeps each listener once.
    if (amplitudeOptions)
        amplitudeOptions->addAmplitudeChangeListener(this);
    // The scale is linear in both units: a decibel range is already logarithmic, so equal steps in
    // dB take equal pixels.
    amplitudeConverter.setScaleMode(LinLogConverter::Linear, false);
}

WaveViewBase::~WaveViewBase()
{
    if (amplitudeOptions)
        amplitudeOptions->removeAmplitudeChangeListener(this);
    autoScrollTimer.stop();
}

const Options::QuillonOptions& WaveViewBase::options() const
{
    return *session->getOptions();
}

bool WaveViewBase::getBackgroundColor(uint32_t&)
{
    // No fill from the window: the renderer paints every pixel of the view,
    // the inset and the opaque background included, in the columns' pass.
    return false;
}

// ---------------------------------------------------------------- options

void WaveViewBase::onCustomUIChanged()
{
    if (input)
        input->invalidate(WaveViewModelInputBase::Full);
    if (session) {
        const Options::WindowLayout& layout = options().windowLayout;
        symmetricLayout = layout.symmetricWaveform;
        decibelAmplitude = layout.waveformUseDB;
    }
    // Before the first paint the renderer is not initialised; paintGL sets the colours then.
    if (renderer.isInitialized())
        renderer.setColors(WaveColors::fromColorTable(colorIndexes.rms, colorIndexes.minMax, colorIndexes.background));
    // The amplitude mapping depends on the layout just read: a switch
    // between the layouts or the units must not wait for the next change of
    // the amplitude options.
    onAmplitudeChanged();
}

void WaveViewBase::onAmplitudeChanged()
{
    if (input)
        input->invalidate(WaveViewModelInputBase::Full);
    if (!session)
        return;
    const Options::QuillonOptions& o = options();
    double low;
    double high;
    if (!decibelAmplitude) {
        // With a maximum of 0.5 the factor is 2, and the range is -0.5 to 0.5 when symmetric or 0
        // to 0.5 as a skyline.
        const double m = o.maxAmplitude;
        amplitudeFactor = static_cast<float>(1.0 / m);
        low = symmetricLayout ? -m : 0.0;
        high = m;
    } else {
        // A floor of -35 and a range of 30 span -35 to -5 dB. The linear factor keeps its last
        // value meanwhile.
        dbFloor = o.dbFloor;
        dbRange = o.dbRange;
        low = dbFloor;
        high = dbFloor + dbRange;
        dbMapping = DbAmplitudeMapping::make(dbFloor, dbRange, symmetricLayout);
    }
    // A bound that is infinite or not a number, as a bad option could yield, becomes 0 before it
    // reaches the converter.
    amplitudeConverter.setRange(std::isfinite(low) ? low : 0.0, std::isfinite(high) ? high : 0.0, false);
}

// ---------------------------------------------------------------- geometry

void WaveViewBase::updateGeometry()
{
    width = localRect.width();
    height = localRect.height();
    if (input)
        input->setPixelWidth(width);
    // Only the rows between the margins carry amplitude, so a subclass that changes a margin has
    // to come through here again.
    amplitudeConverter.setPixelExtent(height - bottomMargin - topMargin);
    onAmplitudeChanged();
}

void WaveViewBase::resized(int w, int h)
{
    updateGeometry();
    renderer.setViewportSize(w, h);
}

int WaveViewBase::insetForOutput() const
{
    return output && output->marginsMode ? scaleMarginWidths()[0] : 0;
}

void WaveViewBase::prepareFrame()
{
    const WaveViewModelInput* main = session ? session->getWaveViewModelInput() : nullptr;
    cursorPixel = -1;
    const int32_t cursor = main ? main->getCursorFrame() : -1;
    // The frame comes from the main input but is mapped by this view's own output, so one cursor
    // lands correctly at either view's scale. Rounding down picks the column that holds the frame.
    if (cursor >= 0 && output)
        cursorPixel = roundToInt32(std::floor(output->frameMapping.map(cursor)));
    if (!showsSelection() || !main || !output) {
        selectionPixels = {-1, -1};
        return;
    }
    const FrameRange& selection = main->getSelection();
    const double framesPerColumn = output->framesPerColumn;
    // Written as a negation so that a value that is not a number is caught too; the division below
    // needs a positive one.
    if (!(framesPerColumn > 0.0)) {
        selectionPixels = {leftInset, leftInset};
        return;
    }
    if (selection.start >= selection.end) {
        // Passed on as it is: no selection lines.
        selectionPixels = {selection.start, selection.end};
        return;
    }
    // Rounds to a whole column before the scroll position is taken off, so an edge does not jitter
    // against the columns while scrolling. Frame 1000 at 256 frames per column is column 4; with
    // the range starting at 2 and an inset of 12 it lands on pixel 14.
    const auto column = [&](int32_t frame) {
        return roundToInt32(frame / framesPerColumn) - output->range.start + leftInset;
    };
    selectionPixels = {column(selection.start), column(selection.end)};
}

WaveFrame WaveViewBase::buildFrame()
{
    // Comes first: the time mapping and the pixels of prepareFrame both build on the inset.
    leftInset = insetForOutput();
    const int columns = output ? output->columnCount : 0;
    timeMapping.set(visibleStartTime, visibleEndTime, leftInset, leftInset + std::max(columns, 1));
    // An empty time range, such as 0 to 0 before one has been shown, would leave a mapping without
    // extent, so it is widened to one second.
    if (visibleEndTime == visibleStartTime)
        timeMapping.set(visibleStartTime, visibleStartTime + 1.0, leftInset, leftInset + std::max(columns, 1));
    prepareFrame();

    WaveFrame frame;
    frame.width = width;
    frame.height = height;
    frame.leftInset = leftInset;
    frame.symmetric = symmetricLayout;
    frame.decibel = decibelAmplitude;
    frame.amplitudeFactor = amplitudeFactor;
    frame.db = dbMapping;
    frame.hoverX = hoverX;
    frame.hoverY = hoverY;
    frame.showsSelection = showsSelection();
    frame.selectionPixels = selectionPixels;
    frame.cursorPixel = cursorPixel;
    frame.drawRangeBox = drawRangeBox;
    frame.rangeBoxPixels = rangeBoxPixels;
    // Without a model the frame still carries the size, the layout and the hover.
    if (!output)
        return frame;
    // Zoomed in closely, the samples themselves are drawn. At 0.25 frames per column, columns 400
    // to 800 cover frames 100 to 200. The frame points into the model and copies nothing, so the
    // model has to outlive it.
    if (!output->aggregate) {
        frame.rawSamples = true;
        frame.samples = &output->samples;
        frame.firstFrame = roundToInt32(output->range.start * output->framesPerColumn);
        frame.lastFrame = roundToInt32(output->range.end * output->framesPerColumn);
        frame.sampleColumns = columns;
        return frame;
    }
    frame.ring = &output->columns;
    frame.ringStart = output->ringOffset;
    // The columns that hold data: the file's (or the growing recording's)
    // part of the visible range.
    const int validColumns = std::max(0, std::min(output->valid.end, output->range.end) - output->range.start);
    // The tightest limit wins: a width of 812 with an inset of 12 leaves 800 pixels, but if the
    // range starts at column 100 and valid data ends at 500, only 400 columns are drawn.
    frame.columnCount = std::min({width - leftInset, static_cast<int>(output->columns.size()), columns, validColumns});
    return frame;
}

void WaveViewBase::paintGL()
{
    if (!renderer.isInitialized()) {
        renderer.initialize();
        renderer.setColors(WaveColors::fromColorTable(colorIndexes.rms, colorIndexes.minMax, colorIndexes.background));
        renderer.setViewportSize(width, height);
    }
    renderer.draw(buildFrame());
}

// ---------------------------------------------------------------- hover

double WaveViewBase::amplitudeAtRow(int y) const
{
    // Rows count downwards, the converter's pixels upwards.
    const double extent = std::max(height - topMargin - bottomMargin, 1);
    // The caller has already taken off the top margin, so y = 0 gives the full extent, the upper
    // end of the range.
    return amplitudeConverter.positionToFrequency(extent - y);
}

LinearMapping WaveViewBase::getTimeMapping() const
{
    return input ? input->frameMapping : LinearMapping();
}

int WaveViewBase::computeHover(int x, bool show, int y, bool snap)
{
    // Taken before any snapping, so the time read out stays that of the pointer even when the line
    // jumps to a louder column.
    hoverTime = timeMapping.unmap(x);
    bool snapped = false;
    // Raw samples have no column levels to compare, so snapping needs the aggregated form.
    if (x >= 0 && x < width && snap && peakSnapping && output && !output->columns.empty() && output->aggregate) {
        const int ringSize = static_cast<int>(output->columns.size());
        int best = -1;
        float bestLevel = -100000.0f;
        // The upper end is exclusive: x = 100 looks at 95 to 104, and x = 2 at 0 to 6.
        for (int c = std::max(x - peakSnapColumns, 0); c < std::min(x + peakSnapColumns, width); ++c) {
            const int column = c - leftInset;
            // Pixels in the inset or past the last column have no entry in the ring.
            if (column < 0 || column >= output->columnCount)
                continue;
            // The columns form a ring: with an offset of 1000 in a ring of 1024, column 30 is
            // entry 6.
            const WaveColumn& e = output->columns[static_cast<size_t>((column + output->ringOffset) % ringSize)];
            // The strict comparison keeps the leftmost of equally loud columns.
            if (e.levelDb > bestLevel) {
                bestLevel = e.levelDb;
                best = c;
            }
        }
        if (best >= 0) {
            hoverAmplitude = bestLevel;
            y = amplitudeConverter.frequencyToPixelFlipped(bestLevel) + topMargin;
            x = best;
            snapped = true;
        }
    }
    if (!snapped)
        hoverAmplitude = amplitudeAtRow(y - topMargin);
    // Hiding affects only the lines; hover time and amplitude are already updated for the status
    // bar.
    hoverX = show ? x : -1;
    hoverY = show ? y : -1;
    return x;
}

void WaveViewBase::trackMouse(QPoint point, bool showHover)
{
    computeHover(point.x(), showHover, point.y(), true);
    const FreqViewModelInput* freq = session ? session->getFreqViewModelInput() : nullptr;
    if (freq && freq->useHoverCursor)
        if (StatusbarHost* host = StatusbarHost::instance())
            host->showReadout(this);
    update();
}

void WaveViewBase::setHoverCursor(int x)
{
    FreqViewModelInput* freq = session ? session->getFreqViewModelInput() : nullptr;
    if (!freq || !input)
        return;
    freq->setCursorFrame(x < 0 ? -1 : truncToInt32(frameAtPixel(x)));
    if (freq->useHoverCursor)
        if (AppEngine* e = waveViewEngine())
            e->updateViewsIfIdle();
}

StatusbarInfo& WaveViewBase::getStatusbarInfo()
{
    return session->getStatusbarInfo();
}

void WaveViewBase::fillStatusbar(StatusbarInfo& info)
{
    info.time = hoverTime;
    if (hoverTime >= 0.0)
        session->getTimeFormatter().format(info.timeText, hoverTimeTextCapacity, hoverTimeDecimals, hoverTime, true);
    // A level is shown in decibels only; a linear amplitude has no unit the
    // intensity field could name.
    if (showHoverAmplitude && decibelAmplitude && hoverAmplitude < 0.0)
        info.setIntensityText(hoverAmplitude);
    else
        info.intensityText.clear();
}

// ---------------------------------------------------------------- time

double WaveViewBase::frameAtPixel(double x) const
{
    return input ? input->frameMapping.unmap(x) : 0.0;
}

double WaveViewBase::framesPerPixel() const
{
    return input ? input->frameMapping.inverseFactor : 1.0;
}

int32_t WaveViewBase::activeCursorFrame() const
{
    AppEngine* e = waveViewEngine();
    FileSession* active = e ? e->getActiveFileSession() : nullptr;
    // The active session's cursor is preferred, since it may belong to another session than this
    // view's.
    FileSession* source = active ? active : session;
    return source->getWaveViewModelInput()->getCursorFrame();
}

void WaveViewBase::placeTimeCursor(int modifiers, int x, bool animate)
{
    AppEngine* e = waveViewEngine();
    FreqViewModelInput* freq = session->getFreqViewModelInput();
    if (!e || !freq || !input)
        return;
    // The engine hears of the click only when animation is asked for, and its answer can still
    // turn the animation off.
    animate = animate && e->notifyViewClick(modifiers, x, animate ? 1 : 0);
    // Keeps the frame between 0 and the file's total, for clicks beside the waveform.
    int32_t frame = std::min(input->pixelToFrame(x), freq->totalFrames);
    if (frame < 1)
        frame = 0;
    // A locked selection survives a plain click; Ctrl clears it all the same.
    const bool clearSelection = !options().lockSelection2 || (modifiers & Qt::ControlModifier) != 0;
    // The requested range counts analysis columns. With a hop of 512, columns 100 to 300 cover
    // frames 51200 up to, but not including, 153600. The 64-bit hop keeps the products from
    // overflowing in long files.
    const int64_t hop = freq->hop();
    const FrameRange& requested = freq->requestedColumns;
    if (frame < requested.start * hop || frame >= requested.end * hop) {
        if (animate) {
            // The animation receives the frame and the clearing flag itself, so the direct
            // placement below is skipped.
            e->animateViewToRange(-1, -1, frame, clearSelection);
            return;
        }
        freq->setReticuleFrame(frame);
        freq->centredState = 0;
    }
    e->setTimeCursor(frame, clearSelection, true);
    e->onSelectionChanged(true);
}

bool WaveViewBase::onWheel(int modifiers, int angleDeltaY, QPoint point)
{
    const int x = point.x();
    // QRect::right() is the last pixel inside, hence the added 1 for an exclusive edge.
    if (x < leftInset || x >= localRect.right() + 1)
        return false;
    if (AppEngine* e = waveViewEngine())
        e->zoomTimeByWheel(angleDeltaY, x - leftInset, timeMapping.unmap(x), (modifiers & Qt::ControlModifier) != 0);
    return true;
}

void WaveViewBase::startAutoScrollTimer()
{
    // QBasicTimer drops a running timer before starting anew, so repeated calls leave a single
    // one, delivering to this view's timerEvent.
    autoScrollTimer.start(autoScrollMs, this);
}

void WaveViewBase::stopAutoScrollTimer()
{
    autoScrollTimer.stop();
}

void WaveViewBase::contextMenuEvent(QContextMenuEvent* event)
{
    AppEngine* e = waveViewEngine();
    if (!e)
        return;
    // Set before the menu opens, so the anchor is in place for a command chosen from it.
    e->setZoomAnchorFrame(truncToInt32(frameAtPixel(event->pos().x())));
    if (MainApp* app = e->getMainApp())
        app->popupMenuAtWindow(waveformMenu, mapToGlobal(event->pos()), false);
}

void WaveViewBase::startSelectionDrag(const QPoint& point, int32_t mode, int enterIndex, int modifyIndex)
{
    if (MultiOpenGLWindow* window = getParentWindow())
        if (MultiOpenGLWindow::MultiOpenGLParentView* parentView = window->getParentView())
            parentView->setDeferTarget(this);
    // The press happened in another view, so the drag's origin is set here, before a tool is
    // entered.
    controller.resetMousePoints(point);
    if (mode == 0) {
        controller.setState(enterIndex);
        return;
    }
    if (mode == 1) {
        // Another tool is still at work, and replacing the selection would disturb it.
        if (controller.getCurrentIndex() != 0)
            return;
        // The selection has to exist before the modifying tool is entered below, which then moves
        // one of its edges.
        if (AppEngine* engine = AppEngine::getCurrent())
            engine->setSelection(FrameRange(activeCursorFrame(), input->pixelToFrame(point.x())), 0, 0, true);
    }
    controller.setState(modifyIndex);
}
