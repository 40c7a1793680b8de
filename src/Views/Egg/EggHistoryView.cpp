/*
 * Draws a pane of EGG analysis curves over the selection band and the time cursor, and turns
 * clicks into cursor placement. New columns arrive through a listener call that only emits a
 * signal; its slot asks for a repaint, and paintGL then copies the waiting batch and draws it. The
 * marker and curve batches get their GL setup in the first paint, so nothing may draw with them
 * earlier. Mouse input reaches the states registered in the constructor through the controller,
 * which is installed as an event filter. The session may be null, and the methods that use it
 * check for that or are called after such a check.
 */
#include "Egg/EggHistoryView.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Egg/EggHistoryStates.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Text/StringTable.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include <QContextMenuEvent>
#include <QMatrix4x4>
#include <algorithm>
#include <cmath>

namespace {

// OR-ed onto a table colour, this replaces whatever alpha it had: 0x80112233 becomes 0xFF112233.
constexpr uint32_t historyOpaqueAlpha = 0xFF000000u;

// Indexes into the shared ColorTable, so a changed number makes the pane read another element's
// colour or width.
enum EggHistoryColourEntry : int {
    CursorEntry = 3,
    SelectionLineEntry = 5,
    SelectionBackgroundEntry = 64,
    BackgroundEntry = 92,
    CqEntry = 93,
    DeggMinEntry = 94,
    DeggMaxEntry = 95
};

} // namespace

EggHistoryView::EggHistoryView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : OpenGLChildWindow(parent, id), RangedViewBase(session), controller(false)
{
    // Without a session there is no ruler to register with; the destructor makes the same test, so
    // the two stay paired.
    if (TimeRulerEventManager* ruler = session ? session->getTimeRulerEventManager() : nullptr) {
        ruler->setEggHistoryEnabled(true);
        ruler->addEggHistoryListener(this);
    }
    // Emitted on the update thread, so the slot runs queued on ours.
    connect(this, &EggHistoryView::updatedEggHistoryTexture, this, &EggHistoryView::onUpdateEggHistoryTexture,
            Qt::AutoConnection);
    using namespace EggHistoryViewStates;
    // The states are registered before setState selects one of them, and the event filter goes in
    // last, when the controller can already handle what it receives.
    controller.addState(WaitIndex, new EggHistoryViewWaitState(&controller, this));
    controller.addState(EnterDragSelectIndex, new EnterDragSelect(&controller, this));
    controller.addState(DragSelectIndex, new DragSelect(&controller, this));
    controller.addState(ModifyDragSelectIndex, new ModifyDragSelect(&controller, this));
    controller.addState(MoveCursorIndex, new MoveCursor(&controller, this));
    controller.setState(WaitIndex);
    installEventFilter(&controller);
}

EggHistoryView::~EggHistoryView()
{
    // The thread goes first, so that it calls no listener being removed.
    if (TimeRulerEventManager* ruler = session ? session->getTimeRulerEventManager() : nullptr) {
        ruler->setEggHistoryEnabled(false);
        ruler->removeEggHistoryListener(this);
    }
}

QString EggHistoryView::channelHintText()
{
    return StringTable::textOf(
        channelHintTextId,
        QStringLiteral(
            "Please change the channel display to \"L:Audio R:EGG\" or \"L:EGG R:Audio\" to view EGG content."));
}

bool EggHistoryView::getBackgroundColor(uint32_t& rgba)
{
    // This is the stored copy, which keeps the table's own alpha and stays 0 until
    // onCustomUIChanged has run.
    rgba = backgroundColor;
    return true;
}

void EggHistoryView::onCustomUIChanged()
{
    // The background is taken as the table holds it, while the other colours are forced opaque. No
    // repaint is requested here, so new values show with the next frame.
    backgroundColor = ColorTable::getColor(BackgroundEntry);
    cqColor = ColorTable::getColor(CqEntry) | historyOpaqueAlpha;
    cqWidth = ColorTable::getWidth(CqEntry);
    deggMinColor = ColorTable::getColor(DeggMinEntry) | historyOpaqueAlpha;
    deggMaxColor = ColorTable::getColor(DeggMaxEntry) | historyOpaqueAlpha;
    deggMinWidth = ColorTable::getWidth(DeggMinEntry);
    deggMaxWidth = ColorTable::getWidth(DeggMaxEntry);
    cursorColor = ColorTable::getColor(CursorEntry) | historyOpaqueAlpha;
    cursorWidth = ColorTable::getWidth(CursorEntry);
    selectionBackground = ColorTable::getColor(SelectionBackgroundEntry) | historyOpaqueAlpha;
    selectionLine = ColorTable::getColor(SelectionLineEntry) | historyOpaqueAlpha;
}

void EggHistoryView::onEggHistoryUpdated(const FrameRange& frames)
{
    // A queued delivery carries a copy of the range, so FrameRange has to be a type that Qt's
    // meta-object system can copy.
    emit updatedEggHistoryTexture(frames);
}

void EggHistoryView::onUpdateEggHistoryTexture(FrameRange)
{
    // Qt merges repaint requests that are still pending, so several batches may lead to a single
    // paint; drawHistory asks for another frame when one is left over.
    update();
}

void EggHistoryView::resized(int width, int height)
{
    if (session)
        session->setEggHistoryViewSize(width, height);
}

void EggHistoryView::contextMenuEvent(QContextMenuEvent* event)
{
    AppEngine* engine = AppEngine::getCurrent();
    if (MainApp* app = engine ? engine->getMainApp() : nullptr)
        app->popupMenuAtWindow(contextMenuId, mapToGlobal(event->pos()), false);
}

LinearMapping EggHistoryView::getTimeMapping() const
{
    // Without a linked wave view the result is a default-constructed mapping, so callers need no
    // null check of their own.
    const WaveViewModelInput* linked = session ? session->getLinkedWaveViewModelInput() : nullptr;
    return linked ? linked->frameMapping : LinearMapping();
}

void EggHistoryView::placeTimeCursor(int modifiers, int x, bool animate)
{
    // The engine hears of the click even when animate is false, because notifyViewClick is the
    // left operand of the && below. Swapping the operands would silence that notice for plain
    // clicks.
    AppEngine* engine = AppEngine::getCurrent();
    const WaveViewModelInput* linked = session ? session->getLinkedWaveViewModelInput() : nullptr;
    FreqViewModelInput* freq = session ? session->getFreqViewModelInput() : nullptr;
    if (!engine || !linked || !freq)
        return;
    // The engine's state may refuse an animation.
    animate = engine->notifyViewClick(modifiers, x, animate ? 1 : 0) && animate;
    // Clicks past the end land on totalFrames, and those before the start on 0.
    int32_t frame = std::min(linked->pixelToFrame(x), freq->totalFrames);
    if (frame < 1)
        frame = 0;
    const bool clear = !session->getOptions()->lockSelection2 || (modifiers & Qt::ControlModifier) != 0;
    const int64_t hop = freq->hop();
    const FrameRange& requested = freq->requestedColumns;
    // The requested range counts columns, so it is multiplied by the hop, in 64 bits, to compare
    // with frames. With columns 10 to 20 and a hop of 256, frames 2560 to 5119 count as inside and
    // 5120 does not.
    if (frame < requested.start * hop || frame >= requested.end * hop) {
        // The animation receives the frame and the clear flag, and this path returns without
        // setting the cursor itself.
        if (animate) {
            engine->animateViewToRange(-1, -1, frame, clear);
            return;
        }
        // Without an animation the follow position moves first, and the cursor is then set below
        // just as for a frame inside the range.
        freq->setReticuleFrame(frame);
        freq->centredState = 0;
    }
    engine->setTimeCursor(frame, clear, true);
    engine->onSelectionChanged(true);
}

void EggHistoryView::paintGL()
{
    // GL objects need a current context, which paintGL has and the constructor need not have. The
    // colours are loaded here too, so the first frame does not use the zero defaults.
    if (!initialised) {
        markerBatch.initialize();
        curveBatch.initialize();
        onCustomUIChanged();
        initialised = true;
    }
    if (!session)
        return;
    // Both channels shown as audio: there is no EGG to show.
    RecordingDestination* store = session->getFileManager();
    if (store && store->getChannelSelection() == 1) {
        queueOverlayText(2, QPoint(0, 0), channelHintText(), true);
        return;
    }
    // The two batches work in different sizes: markers are placed in the pane's own pixels, curves
    // are drawn against the device rectangle.
    markerBatch.setViewportSize(rect.width(), rect.height());
    curveBatch.setViewportSize(deviceRect.width(), deviceRect.height());
    // Markers come first so that the curves lie over the selection band.
    drawMarkers();
    drawHistory();
}

void EggHistoryView::drawMarkers()
{
    const WaveViewModelOutput* linked = session->getLinkedWaveViewModelOutput();
    const WaveViewModelInput* wave = session->getWaveViewModelInput();
    if (!linked || !wave)
        return;
    const int32_t cursor = wave->getCursorFrame();
    // A cursor to the left of the pane maps to a negative pixel and is then treated like no cursor
    // at all.
    const int cursorPixel = cursor < 0 ? -1 : roundToInt32(std::floor(linked->frameMapping.map(cursor)));
    const FrameRange& selection = wave->getSelection();
    // The test of framesPerColumn also guards the divisions below against zero.
    const bool showSelection = !selection.isEmpty() && linked->framesPerColumn > 0.0;
    if (cursorPixel < 0 && !showSelection)
        return;

    markerBatch.bindForDrawing(true);
    LineSinkBinding binding(&markerBatch);
    if (showSelection) {
        // Frames become absolute columns, then columns relative to the pane's first one. With 256
        // frames a column and a range starting at column 5, frame 5120 gives 20 - 5 = 15.
        const int a = roundToInt32(selection.start / linked->framesPerColumn) - linked->range.start;
        const int b = roundToInt32(selection.end / linked->framesPerColumn) - linked->range.start;
        LineSinkBandWriter(&markerBatch).addBand(a, b, selectionBackground);
        LineSinkColumnWriter edges(&markerBatch, selectionLine);
        edges.addColumn(a);
        edges.addColumn(b);
    }
    if (cursorPixel >= 0)
        LineSinkColumnWriter(&markerBatch, cursorColor).addColumns(cursorPixel, cursorWidth);
    markerBatch.uploadVertices();
    markerBatch.draw(markerBatch.uploadIndices());
}

void EggHistoryView::drawHistory()
{
    FreqViewModelSpectrogram* model = session->getEggHistorySpectrogram();
    if (!model)
        return;
    ColumnTripleBuffer& buffer = model->getBuffer();
    // A refused batch only raises the counter: the curves are still drawn from what the ring
    // holds, and the slot is still consumed below.
    if (!columns.take(buffer.front()))
        ++refusedBatches;
    columns.buildWindow();
    const Options::WindowLayout& layout = session->getOptions()->windowLayout;
    if (layout.eggHistoryShowMinMax) {
        drawCurve(columns.getDeggMinValues(), deggMinColor, deggMinWidth);
        drawCurve(columns.getDeggMaxValues(), deggMaxColor, deggMaxWidth);
    }
    if (layout.eggHistoryShowCQ)
        drawCurve(columns.getCqValues(), cqColor, cqWidth);
    // A further batch arrived meanwhile: it shows in the next frame.
    if (buffer.consumeFront())
        update();
}

void EggHistoryView::drawCurve(const SignalProcessing::AlignedVector<float>& values, uint32_t color, float width)
{
    // Each polyline is drawn as a separate stroke. The width test also protects the division that
    // turns pixels into clip units: a 2 pixel line in an 800 pixel pane is 2 * 2 / 800 = 0.005
    // wide.
    const int count = static_cast<int>(values.size());
    const std::vector<std::vector<QPointF>> lines = eggHistoryPolylines(values.data(), count);
    if (lines.empty() || rect.width() <= 0)
        return;
    curveBatch.bindForDrawing(true);
    // The line width in pixels, as clip units along x.
    LineNormalSinkWriter writer(&curveBatch, color, width * 2.0f / static_cast<float>(rect.width()));
    // Two vertices a point; 16-bit indices reach no further.
    int points = 0;
    constexpr int maxPoints = LineNormalSink::maxVertices / 2;
    // A line that would pass the limit is left out whole, together with those after it. If the
    // limit were 100 points, lines of 60, 50 and 10 would leave just the first.
    for (const std::vector<QPointF>& line : lines) {
        if (points + static_cast<int>(line.size()) > maxPoints)
            break;
        // Starting each line with moveTo keeps it from being joined to the one before. front()
        // needs a point, so the polylines must not be empty.
        writer.moveTo(static_cast<float>(line.front().x()), static_cast<float>(line.front().y()));
        for (size_t i = 1; i < line.size(); ++i)
            writer.lineTo(static_cast<float>(line[i].x()), static_cast<float>(line[i].y()));
        points += static_cast<int>(line.size());
    }
    // Values 0..1 run from the bottom edge up to 0.98 in clip units.
    QMatrix4x4 matrix;
    // QMatrix4x4 multiplies on the right, so the scale acts on a point before the shift: 0.5
    // becomes 0.99 - 1 = -0.01, and 1 becomes 0.98. The x values pass through unchanged.
    matrix.translate(0.0f, -1.0f, 0.0f);
    matrix.scale(1.0f, 1.98f, 1.0f);
    curveBatch.setMvpMatrix(matrix);
    curveBatch.draw(writer.upload());
    curveBatch.releaseAfterDrawing();
}
