#include "HelperMain.h"
#include "LoadTnThread.h"
#include "Shell/ShownSignal.h"
#include "SplashScreen.h"
#include "TestSupport.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

SplashScreen* findSplash()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<SplashScreen*>(widget))
            return splash;
    return nullptr;
}

// What one run of the splash's event loop showed.
struct SplashRun
{
    int result = -1;
    qint64 elapsedMs = 0;
    bool sawFadeOut = false;
    bool sawSplash = false;
};

// Runs the "startup" job in this process, with before() called once its
// event loop runs. A run that the splash does not end within guardMs ends
// with 99.
SplashRun runSplash(const std::function<void()>& before, int guardMs = 10000)
{
    SplashRun run;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&run] {
        if (SplashScreen* splash = findSplash()) {
            run.sawSplash = true;
            run.sawFadeOut = run.sawFadeOut || splash->isFadingOut();
        }
    });
    watch.start();
    QTimer::singleShot(0, before);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(guardMs);
    QElapsedTimer clock;
    clock.start();
    run.result = runSplashScreen();
    run.elapsedMs = clock.elapsed();
    return run;
}

// A runtime folder of the test's own: the main window's signal of this
// process and the splash's watcher meet there, and no one else's.
class SplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        closeMainWindowShownSignal();
    }
    void TearDown() override
    {
        closeMainWindowShownSignal();
        LoadTnThread::setTimeLimitForTesting(0);
    }

    QTemporaryDir runtime;
    EnvironmentVariableScope runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()};
};

} // namespace

TEST_F(SplashScreenTest, HalfThePictureScaledAndCentred)
{
    const QPixmap picture = loadSplashPicture();
    ASSERT_EQ(picture.size(), QSize(994, 628));
    const std::pair<int, QSize> cases[] = {
        {96, {497, 314}}, {108, {559, 353}}, {144, {746, 471}}, {168, {870, 550}}, {192, {994, 628}}};
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& [dpi, size] : cases) {
        SCOPED_TRACE(dpi);
        ScopedDpi scale(dpi);
        SplashScreen window(picture);
        EXPECT_EQ(window.size(), size);
        // Centred: equal margins, give or take the odd pixel.
        EXPECT_LE(std::abs((window.geometry().left() - available.left())
                           - (available.right() - window.geometry().right())), 1);
        EXPECT_LE(std::abs((window.geometry().top() - available.top())
                           - (available.bottom() - window.geometry().bottom())), 1);
    }
}

// The opacity is the window's property that the animations drive: 0 at
// first, 1 after the fade-in, and the fade-out starts where the fade-in got
// to instead of fighting it.
TEST_F(SplashScreenTest, FadesByTheWindowOpacityProperty)
{
    const QPixmap picture = loadSplashPicture();
    SplashScreen window(picture);
    EXPECT_EQ(window.property("windowOpacity").toDouble(), 0.0);
    window.show();
    window.fadeIn();
    // Partway: the fade-in has begun and has most of its second still to run.
    (void)QTest::qWaitFor([&] { return window.windowOpacity() > 0.0; }, 10000);
    const double partway = window.windowOpacity();
    EXPECT_GT(partway, 0.0);
    EXPECT_LT(partway, 1.0);
    window.fadeOut();
    // The opacity moves on from there, downwards only.
    (void)QTest::qWaitFor([&] { return window.windowOpacity() != partway; }, 10000);
    EXPECT_LE(window.windowOpacity(), partway);
    EXPECT_TRUE(window.isFadingOut());
    (void)QTest::qWaitFor([&] { return !window.isFadingOut(); }, 15000);
    EXPECT_FALSE(window.isFadingOut());
    EXPECT_EQ(window.windowOpacity(), 0.0);
    // The end of the fade asks the application to quit. Outside exec() that
    // request stays and makes every later event loop of the process end at
    // once (signal waits in the tests after this one returned at once): one
    // short exec() takes it and clears it.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(SplashScreenTest, ShownMainWindowFadesTheSplashOutAndEnds)
{
    const SplashRun run = runSplash([] {
        QTimer::singleShot(1100, [] {
            if (SplashScreen* splash = findSplash()) {
                QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
                splash->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/Splash.png"));
                EXPECT_EQ(splash->windowOpacity(), 1.0);
            }
            signalMainWindowShown();
        });
    });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.sawSplash);
    EXPECT_TRUE(run.sawFadeOut);
    // 1.1 s shown, 1 s fading out.
    EXPECT_LT(run.elapsedMs, 1100 + 3000);
}

// The main program keeps its signal up from the first show on: a splash
// started later goes at once, instead of standing in front of the window.
TEST_F(SplashScreenTest, SplashStartedAfterTheShowGoesAtOnce)
{
    signalMainWindowShown();
    ASSERT_TRUE(isMainWindowShownSignalled());
    const SplashRun run = runSplash([] {});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.sawFadeOut);
    EXPECT_LT(run.elapsedMs, 3000);
}

// Without a signal the splash ends after the time limit (shortened here),
// without fading out.
TEST_F(SplashScreenTest, UnsignalledSplashEndsAfterTheLimitWithoutFading)
{
    LoadTnThread::setTimeLimitForTesting(600);
    const SplashRun run = runSplash([] {});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.sawSplash);
    EXPECT_FALSE(run.sawFadeOut);
    EXPECT_GE(run.elapsedMs, 600);
}

// A user without a runtime folder can never be told that the main window is
// up: the splash ends at once instead of standing there for the time limit.
TEST_F(SplashScreenTest, NoRuntimeFolderEndsAtOnce)
{
    // A runtime "folder" that is a file: Qt names no runtime folder then.
    const QString notAFolder = runtime.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Qt falls back to a folder in the temporary folder: make that a file too.
    EnvironmentVariableScope missing("XDG_RUNTIME_DIR", QFile::encodeName(notAFolder));
    EnvironmentVariableScope noFallback("TMPDIR", QFile::encodeName(notAFolder));
    ASSERT_TRUE(mainWindowShownServerName().isEmpty());
    const SplashRun run = runSplash([] {});
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.sawFadeOut);
    EXPECT_LT(run.elapsedMs, 3000);
}
