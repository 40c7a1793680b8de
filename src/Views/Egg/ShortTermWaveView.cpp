/*
 * Draws a window of signal around one central period, as an audio pane and an EGG pane that share
 * a base class and the session's model. Each paint brings the model up to date and then calls the
 * pane's own drawContents, which strokes curves through one sink and collects markers in the
 * other. The wheel changes the number of periods shown, and mouse tools installed as an event
 * filter edit delay, measurement and criterion level. These edits mark the model dirty where it
 * must recompute, and the next paint picks them up. The EGG pane also records where it drew the
 * criterion line, and the hit test reads that position later.
 */
#include "Egg/ShortTermWaveView.h"
#include "Analysis/EggContactQuotient.h"
#include "Analysis/WaveViewModelInput.h"
#include "Egg/EggHistoryView.h"
#include "Egg/ShortTermWaveStates.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMatrix4x4>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t shortTermOpaqueAlpha = 0xFF000000u;
constexpr int eggDisplayFontSlot = 9;

// Indexes into the shared ColorTable; the period boundaries borrow the time cursor's entry instead
// of having their own.
enum ShortTermColourEntry : int {
    TimeCursorEntry = 4,
    ShortTermBackgroundEntry = 84,
    SignalEntry = 85,
    DerivativeEntry = 86,
    DEggMinEntry = 87,
    DEggMaxEntry = 88,
    MeasurementEntry = 89,
    CriterionEntry = 90
};

} // namespace

ShortTermWaveView::ShortTermWaveView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : OpenGLChildWindow(parent, id), session(session), controller(false)
{
    using namespace ShortTermWaveViewStates;
    // All tools are registered before the waiting one is selected, because a press switches
    // between them by index.
    controller.addState(WaitIndex, new ShortTermWaveViewWaitState(&controller, this));
    controller.addState(MoveDelayIndex, new ShortTermWaveViewMoveDelayState(&controller, this));
    controller.addState(MakeMeasurementIndex, new ShortTermWaveViewMakeMeasurement(&controller, this));
    controller.addState(MoveMeasurementEdgeIndex, new ShortTermWaveViewMoveMeasurementEdge(&controller, this));
    controller.addState(MoveCriterionLevelIndex, new ShortTermWaveViewMoveCriterionLevel(&controller, this));
    controller.setState(WaitIndex);
    installEventFilter(&controller);
}

ShortTermWaveView::~ShortTermWaveView() = default;

ShortTermWaveViewModelBase* ShortTermWaveView::getModel() const
{
    // The pointer is looked up at each use and not stored, since the session may drop its model;
    // callers have to expect null.
    return session ? session->getShortTermWaveViewModel() : nullptr;
}

bool ShortTermWaveView::getBackgroundColor(uint32_t& rgba)
{
    rgba = backgroundColor;
    return true;
}

void ShortTermWaveView::onCustomUIChanged()
{
    // The base constructor does not call this; both panes do so in theirs, so the colours are set
    // before the first paint. The background alone keeps the table's alpha.
    backgroundColor = ColorTable::getColor(ShortTermBackgroundEntry);
    signalColor = ColorTable::getColor(SignalEntry) | shortTermOpaqueAlpha;
    derivativeColor = ColorTable::getColor(DerivativeEntry) | shortTermOpaqueAlpha;
    dEggMinColor = ColorTable::getColor(DEggMinEntry) | shortTermOpaqueAlpha;
    dEggMaxColor = ColorTable::getColor(DEggMaxEntry) | shortTermOpaqueAlpha;
    measurementColor = ColorTable::getColor(MeasurementEntry) | shortTermOpaqueAlpha;
    criterionColor = ColorTable::getColor(CriterionEntry) | shortTermOpaqueAlpha;
    periodColor = ColorTable::getColor(TimeCursorEntry) | shortTermOpaqueAlpha;
    signalWidth = ColorTable::getWidth(SignalEntry);
    dEggMinWidth = ColorTable::getWidth(DEggMinEntry);
    dEggMaxWidth = ColorTable::getWidth(DEggMaxEntry);
    derivativeWidth = ColorTable::getWidth(DerivativeEntry);
    measurementWidth = ColorTable::getWidth(MeasurementEntry);
    criterionWidth = ColorTable::getWidth(CriterionEntry);
    periodWidth = ColorTable::getWidth(TimeCursorEntry);
}

void ShortTermWaveView::contextMenuEvent(QContextMenuEvent* event)
{
    AppEngine* engine = AppEngine::getCurrent();
    if (MainApp* app = engine ? engine->getMainApp() : nullptr)
        app->popupMenuAtWindow(contextMenuId, mapToGlobal(event->pos()), false);
}

void ShortTermWaveView::paintGL()
{
    // The sinks are set up in the first paint, where a GL context is current.
    if (!glInitialized) {
        markerSink.initialize();
        curveSink.initialize();
        glInitialized = true;
    }
    markerSink.setViewportSize(rect.width(), rect.height());
    curveSink.setViewportSize(deviceRect.width(), deviceRect.height());
    // Cleared in each frame so that a pane which draws no criterion line this time, for lack of a
    // model or an EGG channel for instance, cannot be hit at an old position.
    criterionLineY = -1;
    // The session may have dropped its model since the last frame.
    ShortTermWaveViewModelBase* model = getModel();
    if (!model)
        return;
    // Tools and wheel only mark the model dirty; the recalculation has to happen here, before
    // drawContents reads its values.
    model->update();
    drawContents(*model);
}

bool ShortTermWaveView::engineIdle()
{
    const AppEngine* engine = AppEngine::getCurrent();
    // With no engine nothing can be running, so that counts as idle.
    return !engine || engine->isIdle();
}

bool ShortTermWaveView::measurementShown(const ShortTermWaveViewModelBase& model)
{
    // Negative positions mean an unset edge, while 0 is a valid pixel. One set edge is enough.
    return engineIdle() && (model.getMeasurementX1() >= 0 || model.getMeasurementX2() >= 0);
}

double ShortTermWaveView::periodsAfterWheel(double periods, int angleDeltaY)
{
    // Just the sign of the delta matters, so each event is one step whatever its size. If the
    // factor were 2, 4 periods would become 8 for a negative delta and 2 for a positive one,
    // within the limits; a delta of 0 changes nothing.
    if (angleDeltaY < 0)
        return std::min(periods * wheelFactor, ShortTermWaveViewModelBase::maxDisplayPeriods);
    if (angleDeltaY > 0)
        return std::max(periods / wheelFactor, ShortTermWaveViewModelBase::minDisplayPeriods);
    return periods;
}

double ShortTermWaveView::clampDelay(double ms)
{
    return std::max(minDelayMs, std::min(maxDelayMs, ms));
}

double ShortTermWaveView::criterionLevelAt(int y, int height)
{
    if (height <= 0)
        return 0.0;
    // y counts down from the top, hence the subtraction: at height 200, y = 50 gives 150 / 200 =
    // 0.75. A drag that leaves the pane is held at 0 or 1.
    return std::max(0.0, std::min(1.0, static_cast<double>(height - y) / height));
}

void ShortTermWaveView::onWheel(QWheelEvent* event)
{
    ShortTermWaveViewModelBase* model = getModel();
    if (!model || !event || !session)
        return;
    const double periods = periodsAfterWheel(model->getDisplayPeriods(), event->angleDelta().y());
    // The options keep the number for the session, and the model gets its own copy for the next
    // update.
    session->getOptions()->windowLayout.numPeriodsToDisplay = periods;
    model->setDisplayPeriods(periods);
    model->markDirty();
    update();
}

double ShortTermWaveView::msPerPixel() const
{
    const ShortTermWaveViewModelBase* model = getModel();
    const WaveViewModelInput* input = session ? session->getWaveViewModelInput() : nullptr;
    if (!model || !input || rect.width() <= 0)
        return 0.0;
    // The samples shown times their duration give the time across the pane: 882 samples of 1/44100
    // s are 20 ms, which over 800 pixels makes 0.025 ms a pixel. The 0 returned above makes a
    // delay drag have no effect.
    return model->getDisplayLength() * input->secondsPerFrame * 1000.0 / rect.width();
}

bool ShortTermWaveView::hitsMeasurementEdge(int x, bool& first) const
{
    const ShortTermWaveViewModelBase* model = getModel();
    // Edges can be grabbed only while the engine is idle, which is also when measurementShown lets
    // them be drawn.
    if (!model || !engineIdle())
        return false;
    const double tolerance = FileMarkerData::getHitTolerance();
    const int x1 = model->getMeasurementX1();
    const int x2 = model->getMeasurementX2();
    // The first edge is tested first and wins where both lie within the tolerance. On a miss the
    // caller's flag is left unchanged.
    if (x1 >= 0 && std::abs(x - x1) <= tolerance) {
        first = true;
        return true;
    }
    if (x2 >= 0 && std::abs(x - x2) <= tolerance) {
        first = false;
        return true;
    }
    return false;
}

bool ShortTermWaveView::hitsCriterionLevel(int y) const
{
    if (!hasCriterionLevel() || !session || session->getOptions()->analyzerData.eggOptions.cqMethod == 1)
        return false;
    // The comparison uses the row recorded by the last paint; before one has drawn the line the
    // value is negative and nothing is hit.
    return criterionLineY >= 0 && std::abs(y - criterionLineY) <= FileMarkerData::getHitTolerance();
}

void ShortTermWaveView::drawSignal(const ShortTermWaveViewModelBase& model, const float* values, int available,
                                   uint32_t color, float widthPx, float scale)
{
    const int n = model.getDisplayLength();
    // n segments need n + 1 samples. With n = 100, 101 samples give 100 segments that reach the
    // right edge, while 100 samples give 99 and stop one step short.
    int segments = n < available ? n : available - 1;
    // Two vertices a point; 16-bit indices reach no further.
    segments = std::min(segments, LineNormalSink::maxVertices / 2 - 1);
    if (!values || n <= 0 || segments <= 0 || rect.width() <= 0)
        return;
    curveSink.bindForDrawing(true);
    LineNormalSinkWriter writer(&curveSink, color, widthPx * (2.0f / static_cast<float>(rect.width())));
    // Clip space is 2 wide, so sample k lies at -1 + 2k / n.
    const float step = 2.0f / static_cast<float>(n);
    writer.moveTo(-1.0f, values[0]);
    for (int k = 1; k <= segments; ++k)
        writer.lineTo(-1.0f + static_cast<float>(k) * step, values[k]);
    QMatrix4x4 matrix;
    // The display fraction shifts the curve by part of a sample step: 0.5 moves it by 1 / n.
    // Vertically the scale acts first, then the shift, so values 0 and 1 end at -scale / 2 and
    // +scale / 2, centred on the pane.
    matrix.translate(static_cast<float>(model.getDisplayFraction() * 2.0 / n), -scale / 2.0f, 0.0f);
    matrix.scale(1.0f, scale, 1.0f);
    curveSink.setMvpMatrix(matrix);
    const int count = writer.upload();
    // The sink is released below even when there was nothing to draw, to match bindForDrawing
    // above.
    if (count > 0)
        curveSink.draw(count);
    curveSink.releaseAfterDrawing();
}

void ShortTermWaveView::drawMarkers(const ShortTermWaveViewModelBase& model)
{
    LineSinkColumnWriter writer(&markerSink, periodColor);
    // The width of one period and the left boundary of the centre one.
    const float a = 2.0f / static_cast<float>(model.getDisplayPeriods());
    // This comes to -a / 2, which centres the period. With 4 periods shown, a is 0.5 and b is 0.75
    // - 1 = -0.25, so the boundaries stand at -0.25 and 0.25.
    const float b = (2.0f - a) / 2.0f - 1.0f;
    writer.addClipColumn(b, periodWidth);
    writer.addClipColumn(b + a, periodWidth);
    if (model.getDisplayLength() <= 0)
        return;
    // The phases are fractions of the central period: with a = 0.5 and b = -0.25, a closing phase
    // of 0.4 is drawn at -0.25 + 0.2 = -0.05.
    writer.setColor(dEggMaxColor);
    writer.addClipColumn(b + a * model.getClosingPhase(), dEggMaxWidth);
    writer.setColor(dEggMinColor);
    writer.addClipColumn(b + a * model.getOpeningPhase(), dEggMinWidth);
    if (!measurementShown(model))
        return;
    // Measurement edges are stored in pixels, so they go through addColumn and not addClipColumn
    // as the others do.
    writer.setColor(measurementColor);
    for (int x : {model.getMeasurementX1(), model.getMeasurementX2()})
        if (x >= 0)
            writer.addColumn(x);
}

void ShortTermWaveView::drawMarkerSink()
{
    // The caller has already called bindForDrawing and added its markers; whatever is added after
    // this upload misses the draw. The index upload supplies the count to draw.
    LineSinkBinding binding(&markerSink);
    markerSink.uploadVertices();
    markerSink.draw(markerSink.uploadIndices());
}

// ---------------------------------------------------------------- audio

ShortTermAudioView::ShortTermAudioView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : ShortTermWaveView(session, parent, id)
{
    // The call is qualified because virtual dispatch in a constructor goes no further than the
    // class being built.
    ShortTermAudioView::onCustomUIChanged();
}

void ShortTermAudioView::onCustomUIChanged()
{
    ShortTermWaveView::onCustomUIChanged();
    const QFontMetrics metrics(FontTable::getFont(eggDisplayFontSlot).toQFont());
    // The width comes from a sample text with four digits and not from the current value, so the
    // readout does not shift sideways as the number changes.
    reciprocalTextWidth = metrics.horizontalAdvance(tr("Reciprocal 9999 Hz"));
}

QStringList ShortTermAudioView::intervalReadout(int x1, int x2, int width, int displayCount, double secondsPerFrame)
{
    // The share of the pane between the edges is turned into time: 200 of 800 pixels over 882
    // samples of 1/44100 s is 0.25 * 20 ms = 5 ms, hence 200 Hz.
    const double seconds =
        width > 0 ? std::abs(x2 - x1) / static_cast<double>(width) * displayCount * secondsPerFrame : 0.0;
    // Coinciding edges give 0 Hz instead of a division by zero.
    const auto reciprocal = static_cast<unsigned>(roundHalfUp(seconds > 0.0 ? 1.0 / seconds : 0.0));
    return {tr("Interval %1 ms").arg(QString::number(seconds * 1000.0, 'f', 2)),
            tr("Reciprocal %1 Hz").arg(reciprocal, 0, 10)};
}

void ShortTermAudioView::drawContents(ShortTermWaveViewModelBase& model)
{
    // Here the curves are drawn first and the markers over them; the EGG pane does it the other
    // way round.
    const Options::WindowLayout& layout = session->getOptions()->windowLayout;
    if (layout.displayShortTermAudio)
        drawSignal(model, model.getAudio() + model.getAudioDisplayStart(), model.getAudioDisplayLength(),
                   signalColor, signalWidth, signalScale);
    if (layout.displayShortTermDAudio)
        drawSignal(model, model.getAudioDerivative(), model.getAudioDerivativeLength(), derivativeColor,
                   derivativeWidth, derivativeScale);
    if (model.getDisplayLength() <= 0)
        return;
    markerSink.bindForDrawing(true);
    drawMarkers(model);
    drawMarkerSink();

    const int x1 = model.getMeasurementX1();
    const int x2 = model.getMeasurementX2();
    // The text needs both edges, although a single one is already drawn as a marker.
    if (!measurementShown(model) || x1 < 0 || x2 < 0)
        return;
    const WaveViewModelInput* input = session->getWaveViewModelInput();
    const QStringList lines =
        intervalReadout(x1, x2, rect.width(), model.getDisplayLength(), input ? input->secondsPerFrame : 0.0);
    const MultiOpenGLMdiParentWindow* window = glWindow();
    const int h = window ? window->getOverlayLineSpacing(2)
                         : QFontMetrics(FontTable::getFont(eggDisplayFontSlot).toQFont()).lineSpacing();
    // The block ends one line height short of the right edge: with a width of 800, a text width of
    // 130 and h = 16, x is 654, and the lines sit at y = 16 and 32.
    const int x = rect.width() - reciprocalTextWidth - h;
    queueOverlayText(2, QPoint(x, h), lines.at(0), false);
    queueOverlayText(2, QPoint(x, 2 * h), lines.at(1), false);
}

// ---------------------------------------------------------------- EGG

ShortTermEggView::ShortTermEggView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : ShortTermWaveView(session, parent, id)
{
    ShortTermWaveView::onCustomUIChanged();
}

float ShortTermEggView::criterionClipY(double level)
{
    // Level 0 maps to -0.99, 0.5 to 0 and 1 to 0.99, which keeps the line just inside the pane at
    // both ends.
    return static_cast<float>(level * 1.98f - 0.99f);
}

void ShortTermEggView::drawContents(ShortTermWaveViewModelBase& model)
{
    // The hint replaces all other content, and criterionLineY keeps the -1 that paintGL gave it.
    if (!model.hasEggChannel()) {
        queueOverlayText(2, QPoint(0, 0), EggHistoryView::channelHintText(), true);
        return;
    }
    const Options::QuillonOptions& options = *session->getOptions();
    // Period markers and the criterion row are gathered in the same sink and drawn together by
    // drawMarkerSink below.
    markerSink.bindForDrawing(true);
    drawMarkers(model);
    if (options.analyzerData.eggOptions.cqMethod != 1) {
        const float y = criterionClipY(options.analyzerData.eggOptions.criterionLevel);
        LineSinkWriter(&markerSink, criterionColor).addClipRow(y);
        const double h = rect.height();
        // Clip space points up and pixels count down, so the row is flipped: at height 200, level
        // 1 gives 200 - 1.99 * 100 = 1 and level 0 gives 199.
        criterionLineY = roundToInt32(h - (y + 1.0) * h * 0.5);
    }
    drawMarkerSink();

    if (model.getDisplayLength() <= 0)
        return;
    // Curves come after the marker draw and so lie over it. The cycle is passed with one sample
    // more than the window, which lets drawSignal reach the right edge.
    const Options::WindowLayout& layout = options.windowLayout;
    // The EGG holds the sample after the window too.
    if (layout.displayShortTermEgg)
        drawSignal(model, model.getCycle(), model.getDisplayLength() + 1, signalColor, signalWidth, signalScale);
    if (layout.displayShortTermDEgg)
        drawSignal(model, model.getEggDerivative(), model.getEggDerivativeLength(), derivativeColor,
                   derivativeWidth, derivativeScale);
}
