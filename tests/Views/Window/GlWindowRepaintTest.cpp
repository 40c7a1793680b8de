// Repaint requests of the GL window: continuous rendering ticks the engine
// once per presented frame, spaced by the minimum frame interval; a request
// from a worker thread repaints once, on the GUI thread.
#include "Views/Window/SceneTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

using namespace FakeScene;

namespace {

// Frames presented while continuous rendering was on.
struct ContinuousFrames
{
    explicit ContinuousFrames(SceneGlWindow& window) : window(window)
    {
        connection = QObject::connect(&window, &QOpenGLWindow::frameSwapped, [this] {
            if (this->window.isContinuousRendering())
                ++count;
        });
    }
    ~ContinuousFrames() { QObject::disconnect(connection); }

    SceneGlWindow& window;
    QMetaObject::Connection connection;
    int count = 0;
};

} // namespace

TEST(GlWindowRepaintTest, ContinuousRenderingTicksTheEngineOncePerPresentedFrame)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    SceneGlWindow& window = scene.getWindow();
    scene.settle();
    window.setMinimumFrameInterval(0);
    ContinuousFrames frames(window);
    const int ticksBefore = window.tickCount;
    window.setContinuousRendering(true);
    EXPECT_TRUE(waitFor([&] { return frames.count >= 30; }, 10000));
    window.setContinuousRendering(false);
    const int presented = frames.count;
    scene.settle();
    EXPECT_EQ(window.tickCount - ticksBefore, presented);
    EXPECT_EQ(frames.count, presented);
    // Off again: frames come only on request.
    const int painted = window.paintCount;
    waitFor([] { return false; }, 100);
    EXPECT_EQ(window.paintCount, painted);
}

// Buffer swaps that do not wait for the display (Xvfb) would otherwise run
// hundreds of frames and engine ticks a second.
TEST(GlWindowRepaintTest, ContinuousFramesAreSpacedByTheMinimumInterval)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    SceneGlWindow& window = scene.getWindow();
    scene.settle();
    ASSERT_EQ(window.getMinimumFrameInterval(), 16);
    ContinuousFrames frames(window);
    QElapsedTimer clock;
    window.setContinuousRendering(true);
    ASSERT_TRUE(waitFor([&] { return frames.count >= 1; }, 5000));
    clock.start();
    ASSERT_TRUE(waitFor([&] { return frames.count >= 11; }, 10000));
    const qint64 elapsed = clock.elapsed();
    window.setContinuousRendering(false);
    EXPECT_GE(elapsed, 10 * 16 - 8) << "10 frames in " << elapsed << " ms";
}

TEST(GlWindowRepaintTest, ARequestFromAnotherThreadRepaintsOnceOnTheGuiThread)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    SceneGlWindow& window = scene.getWindow();
    scene.settle();
    window.paintThread = nullptr;
    const int painted = window.paintCount;
    std::atomic<int> emitted{0};
    QObject::connect(&window, &MultiOpenGLMdiParentWindow::requestUpdateFromThreadSignal, &window,
                     [&] { ++emitted; }, Qt::DirectConnection);
    QThread* worker = QThread::create([&window] { window.requestUpdateFromThread(); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    scene.settle();
    EXPECT_EQ(emitted.load(), 1);
    EXPECT_EQ(window.paintCount, painted + 1);
    EXPECT_EQ(window.paintThread, QCoreApplication::instance()->thread());

    // While frames come anyway, a request is dropped.
    window.setContinuousRendering(true);
    worker = QThread::create([&window] { window.requestUpdateFromThread(); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    window.setContinuousRendering(false);
    EXPECT_EQ(emitted.load(), 1);
}
