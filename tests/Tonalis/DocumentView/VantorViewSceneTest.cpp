// The document view laid out by the GL area's own pane layout and drawn by
// the real views, read back from the screen. Needs a display and a 3.3
// core context (skipped without, failed under CI=true).
#include "Analysis/LinLogConverter.h"
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "Window/OpenGLChildWindow.h"
#include <QDir>
#include <QOpenGLContext>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using VantorViewTest::Scene;

bool sceneGlRequired()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

#define LEAVE_WITHOUT_GL(reason)      \
    do {                              \
        if (sceneGlRequired())             \
            FAIL() << (reason);       \
        else                          \
            GTEST_SKIP() << (reason); \
    } while (false)

QRect deviceRectOf(const OpenGLChildWindow* child)
{
    return child ? child->getDeviceRect() : QRect();
}

TEST(VantorViewSceneTest, DefaultLayoutIsDrawnByTheRealViews)
{
    if (!probeGl33Core(false))
        LEAVE_WITHOUT_GL("no 3.3 core GL context");
    Scene scene;
    Options::QuillonOptions& options = scene.engine->getOptions();
    options.analyzerDisplayMode = 2;
    options.windowLayout.windowVisibility =
        WindowVisibility::defaultWord | WindowVisibility::WaveView | WindowVisibility::WaveViewScale;
    scene.engine->getLinLogConverter().setScaleMode(LinLogConverter::Logarithmic, false);

    auto view = std::make_unique<VantorView>(nullptr, nullptr);
    FileSession* session = view->getSession();
    ASSERT_TRUE(scene.openTone(session, 3.0));
    if (!scene.showAsOnlyWindow(session))
        LEAVE_WITHOUT_GL("the GL area was not shown and painted");

    // The GL area places the session's window; that lays the view out.
    ASSERT_TRUE(VantorViewTest::waitFor([&] { return view->getChildView(PaneLayout::PaneMainAnalyzer) != nullptr; },
                                        10000));
    // Time for the spectrogram's columns, the wave's peaks and the scales.
    VantorViewTest::waitFor(
        [&] {
            scene.engine->updateViewsIfIdle();
            scene.area->update();
            return false;
        },
        3000);
    const QImage frame = FakeScene::captureWindowFrame(*scene.area, 10000);
    ASSERT_FALSE(frame.isNull());
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(frame.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/VantorViewDefaultLayout.png")));

    const struct
    {
        const char* name;
        int32_t pane;
        double least;   // the smallest share of pixels off the view's background
    } views[] = {
        {"spectrogram", PaneLayout::PaneMainAnalyzer, 0.02},
        {"frequency scale", PaneLayout::PaneFrequencyScale, 0.02},
        {"piano strip", PaneLayout::PaneKeyboard, 0.2},
        {"staff", PaneLayout::PaneStaff, 0.02},
        {"frequency-view time scale", PaneLayout::PaneFrequencyViewTimeScale, 0.02},
        {"wave view", PaneLayout::PaneWaveView, 0.05},
        {"time ruler", PaneLayout::PaneTimeRuler, 0.05},
        {"time-ruler time scale", PaneLayout::PaneTimeRulerTimeScale, 0.02},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        const OpenGLChildWindow* child = view->getChildView(v.pane);
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->getRect().isEmpty());
        EXPECT_GT(VantorViewTest::shareOfContent(frame, deviceRectOf(child)), v.least);
    }

    // The piano strips go while the area's context is current.
    bool stripDeletedInContext = false;
    bool stripDeleted = false;
    QObject::connect(view->getChildView(PaneLayout::PaneKeyboard), &QObject::destroyed, [&] {
        stripDeleted = true;
        stripDeletedInContext = QOpenGLContext::currentContext() == scene.area->context();
    });
    scene.area->doneCurrent();
    view.reset();
    EXPECT_TRUE(stripDeleted);
    EXPECT_TRUE(stripDeletedInContext);
    scene.engine->closeFileSession(session);
}

} // namespace

#undef LEAVE_WITHOUT_GL
