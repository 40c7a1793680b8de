/*
 * Builds a complete EGG session for tests: a generated stereo sound is written to a temporary
 * folder, opened through a real engine, and shown by a document view that places five child views.
 * The scene's constructor runs these steps in order, and its destructor takes them down from the
 * view back to the engine. History data can also be fed by hand: stop the update thread, fill the
 * writer batch, then publish it.
 */
#include "Views/Egg/EggViewTestSupport.h"
#include "Support/AudioTestSupport.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Audio/DataSources.h"
#include "Devices/DeviceOptionsManager.h"
#include "Egg/EggHistoryView.h"
#include "Egg/ShortTermWaveView.h"
#include "Egg/StatusBarViews.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <sndfile.h>

namespace EggScene
{

// Two half cosines that meet at 1 when the phase is 0.1 and reach 0 at 0.45, so the curve has no
// jumps; phases 0.05 and 0.275 both give 0.5. Expects t of zero or more, since fmod keeps the sign
// of a negative time.
double eggPulse(double t, double hz)
{
    const double phase = std::fmod(t * hz, 1.0);
    if (phase < 0.1)
        return (1.0 - std::cos(M_PI * phase / 0.1)) / 2.0;
    if (phase < 0.45)
        return (1.0 + std::cos(M_PI * (phase - 0.1) / 0.35)) / 2.0;
    return 0.0;
}

bool writeAudioAndEggWav(const QString& path, double seconds)
{
    // One second gives 48000 frames, thus 96000 interleaved floats; at 150 Hz a period is 320
    // frames: 32 rising, 112 falling and 176 closed.
    const auto frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[2 * i] = static_cast<float>(0.4 * std::sin(2.0 * M_PI * pulseHz * t));
        // Maps the pulse's 0..1 to -0.4..0.4, the same peaks as the sine on the left.
        samples[2 * i + 1] = static_cast<float>(0.8 * eggPulse(t, pulseHz) - 0.4);
    }
    return AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, samples);
}

// ---------------------------------------------------------------- document view

DocumentView::DocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow)
    : session(session), glWindow(glWindow)
{
    session->setMainView(this);
}

DocumentView::~DocumentView()
{
    // The session must still exist here, and it lets go of this view before the window is
    // destroyed.
    session->setMainView(nullptr);
    window.reset();
}

void DocumentView::layOut(const QRect& area)
{
    // Only the first call creates the window and its views; later calls just move them, so the
    // view pointers stay the same.
    if (!window) {
        window = std::make_unique<MultiOpenGLWindow>(glWindow, this, session);
        history = new EggHistoryView(session, window.get(), 20);
        audio = new ShortTermAudioView(session, window.get(), 21);
        audioStrip = new AudioStatusBarView(session, window.get(), 22);
        egg = new ShortTermEggView(session, window.get(), 23);
        eggStrip = new EggStatusBarView(session, window.get(), 24);
    }
    window->setGeometry(area);
    const int w = area.width();
    const int h = area.height();
    const int half = h / 2;
    // No frequency views: the session still wants their sizes, and makes
    // its EGG models here.
    session->setViewSize(true, w, half, true, 0, half);
    history->setGeometry(QRect(area.x(), area.y(), w, half));
    // Odd sizes lose no pixel, as the remainder goes to the lower and right parts: a height of 400
    // splits into 200, 180 and 20, a width of 801 into 400 and 401.
    const int shortHeight = h - half - stripHeight;
    audio->setGeometry(QRect(area.x(), area.y() + half, w / 2, shortHeight));
    audioStrip->setGeometry(QRect(area.x(), area.y() + h - stripHeight, w / 2, stripHeight));
    egg->setGeometry(QRect(area.x() + w / 2, area.y() + half, w - w / 2, shortHeight));
    eggStrip->setGeometry(QRect(area.x() + w / 2, area.y() + h - stripHeight, w - w / 2, stripHeight));
    window->markChildrenChanged();
}

// Ignores its arguments and lays everything out afresh from the session's window geometry.
bool DocumentView::updateLayout(bool, bool, bool, int32_t)
{
    layOut(session->getWindowGeometry());
    return true;
}

// ---------------------------------------------------------------- scene

Scene::Scene(const Options& options) : options(options)
{
    engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    engine->getDeviceOptionsManager().recordingTempFolder = folder.path() + QStringLiteral("/TnTemp/");
    int32_t& visibility = engine->getOptions().windowLayout.windowVisibility;
    // Both flags are set before the session is created and laid out, because the layout decides by
    // them whether the EGG models exist.
    WindowVisibility::setEggHistory(visibility, true);
    WindowVisibility::setShortTermViews(visibility, true);
    session = engine->createFileSession(true, nullptr);
    const QString wav = folder.path() + QStringLiteral("/egg.wav");
    // A failure does not stop the construction: the views are still built, open stays false, and
    // callers check isOpen before going on.
    if (!writeAudioAndEggWav(wav, 1.0))
        error = QStringLiteral("the sound file was not written");
    else
        open = session->openFile(wav, nullptr, &error);
    if (open)
        session->getFileManager()->setChannelSelection(options.channelSelection);

    PaneStackLayout& layout = engine->getPaneLayout();
    if (options.withWindow) {
        window = std::make_unique<FakeScene::SceneGlWindow>(&layout);
        window->setFormat(FakeScene::windowFormat());
        window->resize(options.windowSize);
        // The window is also the connection's context object, so the captured pointer is never
        // used after the window is gone.
        QObject::connect(window.get(), &QOpenGLWindow::frameSwapped, window.get(),
                         [w = window.get()] { ++w->swapCount; });
    }
    view = std::make_unique<DocumentView>(session, window.get());
    layout.addWindow(session->getId());
    layout.setTilingMode(0);
    view->layOut(QRect(QPoint(0, 0), options.windowSize));
    engine->updateViewsIfIdle();
}

Scene::~Scene()
{
    // The order matters: the view's destructor calls the session and its window was given the GL
    // window, which in turn holds the engine's pane layout.
    view.reset();
    window.reset();
    engine.reset();
}

bool Scene::show(int timeoutMs)
{
    return window && FakeScene::showWindow(*window, timeoutMs);
}

QImage Scene::captureFrame(int timeoutMs)
{
    return window ? FakeScene::captureWindowFrame(*window, timeoutMs) : QImage();
}

void Scene::moveCursorTo(int32_t frame)
{
    engine->setTimeCursor(frame, true, false);
    engine->updateViewsIfIdle();
}

void Scene::stopHistoryThread()
{
    session->getTimeRulerEventManager()->setEggHistoryEnabled(false);
}

ColumnBatch& Scene::historyWriterBatch()
{
    return session->getEggHistorySpectrogram()->getBuffer().writerBatch();
}

// Passes on the buffer's own result, which is no success flag: the paint test for wrapped batches
// expects false and still finds its batch drawn.
bool Scene::publishHistory()
{
    return session->getEggHistorySpectrogram()->getBuffer().publish();
}

// Values stay in time order and only the offset describes the wrap: with a ring of 800 at offset
// 700, columns 0..99 belong to rows 700..799 and the rest to 0..699. The caller must supply height
// x columns floats, 3200 for 800 columns of four.
void fillHistoryBatch(ColumnBatch& batch, int columns, int ringSize, int ringOffset, const std::vector<float>& values,
                      int height)
{
    batch.clear();
    batch.visibleColumns = {0, columns};
    batch.ringSize = ringSize;
    batch.ringOffset = ringOffset;
    batch.columnCapacity = ringSize;
    batch.hasData = 1;
    batch.fullUpdate = 1;
    // Existing blocks are kept for reuse; blockCount, not the vector's size, tells how many count.
    if (batch.blocks.empty())
        batch.blocks.resize(1);
    ColumnBlock& block = batch.blocks[0];
    block.first = 0;
    block.end = columns;
    block.skip = 0;
    block.capacity = columns;
    block.height = height;
    block.values.assign(values.begin(), values.end());
    batch.blockCount = 1;
}

std::vector<QPoint> pixelsOfColour(const QImage& frame, const QRect& rect, uint32_t packed)
{
    // For example 0x0040C0FF unpacks to red 255, green 192 and blue 64.
    const int r = static_cast<int>(packed & 0xff);
    const int g = static_cast<int>((packed >> 8) & 0xff);
    const int b = static_cast<int>((packed >> 16) & 0xff);
    std::vector<QPoint> found;
    const QRect inside = rect.intersected(frame.rect());
    // QRect's right and bottom are the last pixels inside, hence <=; a null frame or a rect
    // outside it leaves nothing to scan.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // Exact match only, so blended edge pixels are not found; the points are in frame
            // coordinates, not relative to rect.
            if (c.red() == r && c.green() == g && c.blue() == b)
                found.emplace_back(x, y);
        }
    return found;
}
}
