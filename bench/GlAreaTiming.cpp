// Frame time of the GL window area under its per-frame load against the
// same scene without it, measured in one run: 1600x1000, two sessions side
// by side, each with six bitmap children uploaded again every frame and 24
// overlay texts, against the scene without uploads or texts. Frames run
// back to back (continuous rendering without the frame-interval cap, no
// update idle time), each finished with glFinish, so the figures are GL
// work and not buffer-swap pacing. 60 frames warm up each configuration,
// 600 are timed. Prints the figures with their target; exits 0 whatever
// they are. Needs a display (Xvfb with a 1920x1200 screen).
#include "Views/Window/FakeSceneTestSupport.h"
#include "GL/GlContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int warmUpFrames = 60;
constexpr int timedFrames = 600;

// Milliseconds per frame over timedFrames after the warm-up; negative when
// the frames did not come.
double millisecondsPerFrame(FakeScene::Scene& scene)
{
    FakeScene::SceneGlWindow& window = scene.getWindow();
    window.setContinuousRendering(true);
    const int start = window.swapCount;
    if (!FakeScene::waitFor([&] { return window.swapCount >= start + warmUpFrames; }, 60000))
        return -1.0;
    QElapsedTimer clock;
    const int timedStart = window.swapCount;
    clock.start();
    if (!FakeScene::waitFor([&] { return window.swapCount >= timedStart + timedFrames; }, 600000))
        return -1.0;
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const int frames = window.swapCount - timedStart;
    window.setContinuousRendering(false);
    scene.settle();
    return elapsed / frames;
}

int realSamples(FakeScene::SceneGlWindow& window)
{
    window.makeCurrent();
    GLint samples = -1;
    window.context()->functions()->glGetIntegerv(GL_SAMPLES, &samples);
    window.doneCurrent();
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt otherwise waits 5 ms before it delivers an update request.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(Views);
    if (!probeGl33Core(false)) {
        std::printf("no 3.3 core GL context\n");
        return 1;
    }

    FakeScene::SceneOptions options;
    options.windowSize = QSize(1600, 1000);
    options.tilingMode = 2;
    options.sessionCount = 2;
    options.bitmapChildren = 6;
    options.overlayTexts = 24;
    FakeScene::Scene scene(options);
    FakeScene::SceneGlWindow& window = scene.getWindow();
    window.setMinimumFrameInterval(0);
    window.finishEachFrame = true;
    if (!scene.show()) {
        std::printf("the GL window could not be shown\n");
        return 1;
    }

    scene.setLoad(0, false);
    const double baseline = millisecondsPerFrame(scene);
    scene.setLoad(24, true);
    const double loaded = millisecondsPerFrame(scene);
    if (baseline <= 0.0 || loaded <= 0.0) {
        std::printf("the frames did not come\n");
        return 1;
    }

    const double ratio = loaded / baseline;
    const char* threads = std::getenv("LP_NUM_THREADS");
    window.makeCurrent();
    const auto* renderer = reinterpret_cast<const char*>(window.context()->functions()->glGetString(GL_RENDERER));
    window.doneCurrent();
    std::printf("GL window area 1600x1000, 2 sessions side by side, %d warm-up and %d timed frames\n", warmUpFrames,
                timedFrames);
    std::printf("%-58s %8.3f ms/frame\n", "baseline: no uploads, no overlay texts", baseline);
    std::printf("%-58s %8.3f ms/frame\n", "6 bitmap uploads and 24 overlay texts per session", loaded);
    std::printf("%-58s %8.2f (target <= 1.5) %s\n", "ratio", ratio, ratio <= 1.5 ? "ok" : "OVER TARGET");
    std::printf("GL_SAMPLES %d, LP_NUM_THREADS %s, cores %d, renderer %s\n", realSamples(window),
                threads ? threads : "unset", QThread::idealThreadCount(), renderer ? renderer : "unknown");
    return 0;
}
