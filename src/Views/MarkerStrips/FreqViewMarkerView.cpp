/*
 * Paints the session's file markers into a bitmap and answers hit tests for the mouse states.
 * Drawing and picking both go through the virtual getTimeMapping and getVisibleFrameRange, so a
 * marker is picked where it was painted, and TimeRulerMarkerView moves both to the waveform's axis
 * by replacing these. The engine and custom UI callbacks ask for an update; the image itself is
 * made in renderBitmap, which does nothing while drawn is set.
 */
#include "MarkerStrips/FreqViewMarkerView.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "MarkerStrips/FreqViewMarkerViewStates.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include <QPainter>

FreqViewMarkerView::FreqViewMarkerView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id), session(session), markerEngine(engine()), controller(false)
{
    using namespace FreqViewMarkerViewStates;
    // The states switch tools by StateIndex, so each index must be paired with its own tool here,
    // and the wait state must be added before it is made current.
    controller.addState(WaitStateIndex, new WaitState(&controller, this));
    controller.addState(MoveStateIndex, new FVMoveFileMarker(&controller, this));
    controller.addState(ResizeLeftStateIndex, new FVResizeFileMarkerLeft(&controller, this));
    controller.addState(ResizeRightStateIndex, new FVResizeFileMarkerRight(&controller, this));
    controller.addState(ResizePointStateIndex, new FVResizeFileMarkerPoint(&controller, this));
    controller.setState(WaitStateIndex);
    installEventFilter(&controller);
    // The strip also works without an engine; the handle is kept so that the destructor
    // unregisters from the same one.
    if (markerEngine)
        markerEngine->addFileMarkerListener(this);
}

FreqViewMarkerView::~FreqViewMarkerView()
{
    // The engine may end before the strip, so the kept handle is checked before it is used.
    if (AppEngine::isAlive(markerEngine))
        markerEngine->removeFileMarkerListener(this);
    removeEventFilter(&controller);
}

AppEngine* FreqViewMarkerView::engine()
{
    AppEngine* handle = AppEngine::getCurrent();
    // A handle without an implementation counts as no engine, so callers need only test for null.
    return handle && handle->hasImplementation() ? handle : nullptr;
}

bool FreqViewMarkerView::renderBitmap()
{
    if (drawn || image.isNull())
        return false;
    image.fill(ColorTable::getQColor(ColorTable::ScaleBackground));
    // The painter appends to these lists, so positions of the previous repaint must go first.
    for (std::vector<int>& list : hitLists)
        list.clear();
    QPainter p(&image);
    QFont font = getFont();
    MarkerStripPainter strip;
    strip.painter = &p;
    strip.height = localRect.height();
    // A baseline of 0 tells the painter to record positions but draw no shapes.
    strip.baseline = showsLabels() ? getHeight() + MarkerStripPainter::topMargin : 0;
    strip.hitLists = &hitLists;
    // Without a session the strip is plain background and still counts as drawn.
    if (session)
        strip.drawMarkers(&font, session->getFileMarkerData(), getTimeMapping(), getVisibleFrameRange());
    p.end();
    drawn = true;
    return true;
}

void FreqViewMarkerView::resized(int, int)
{
    drawn = false;
}

bool FreqViewMarkerView::showsLabels() const
{
    return true;
}

const LinearMapping& FreqViewMarkerView::getTimeMapping() const
{
    // Needs a session: renderBitmap and hitTestAt test for one before they ask for the mapping.
    return session->getFreqViewModelInput()->frameToPixel;
}

FrameRange FreqViewMarkerView::getVisibleFrameRange() const
{
    return session->getFreqViewModelInput()->getVisibleFrames();
}

void FreqViewMarkerView::invalidateModel()
{
    session->getFreqViewModelInput()->invalidate(4);
}

void FreqViewMarkerView::onCustomUIChanged()
{
    update();
}

void FreqViewMarkerView::onMarkersChanged()
{
    update();
}

void FreqViewMarkerView::onMarkerEdited(const FileMarker&)
{
    update();
}

void FreqViewMarkerView::onCurrentMarkerChanged(int64_t, bool)
{
    // currentMarkerId is left alone: it names the marker the mouse tools work on, while the
    // painter takes the current one from the marker list.
    update();
}

int32_t FreqViewMarkerView::hitTestAt(int& x, FileMarker*& hit) const
{
    // Cleared first, so that a caller without a session gets no marker along with MarkerHitNone.
    hit = nullptr;
    if (!session)
        return MarkerHitNone;
    return session->getFileMarkerData().hitTest(getVisibleFrameRange(), getTimeMapping(), x, hit);
}

FileMarker* FreqViewMarkerView::getCurrentMarker() const
{
    // Id 0 means that no marker has been picked, so it is not looked up.
    if (!session || currentMarkerId == 0)
        return nullptr;
    return session->getFileMarkerData().findMarkerById(currentMarkerId);
}

// ---------------------------------------------------------------- the time ruler's strip

TimeRulerMarkerView::TimeRulerMarkerView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : FreqViewMarkerView(session, parent, id)
{
}

bool TimeRulerMarkerView::showsLabels() const
{
    const Options::QuillonOptions* options = session ? session->getOptions() : nullptr;
    // The session's own options come first; the global ones serve when it has none.
    const Options::QuillonOptions& used = options ? *options : Options::QuillonOptions::getCurrent();
    return (used.windowLayout.windowVisibility & WindowVisibility::MarkersOnTimeline) != 0;
}

const LinearMapping& TimeRulerMarkerView::getTimeMapping() const
{
    return session->getWaveViewModelInput()->frameMapping;
}

FrameRange TimeRulerMarkerView::getVisibleFrameRange() const
{
    return session->getWaveViewModelInput()->visibleFrames;
}

void TimeRulerMarkerView::invalidateModel()
{
    session->getWaveViewModelInput()->invalidate(WaveViewModelInputBase::Range);
}
