// The frequency views drawn in the GL window from a real session's
// analysis: a tone shows on its pixel of the session's frequency axis in
// the spectrogram (also after a resize, which drops the painter's textures
// until the model delivers its columns anew) and in a spectrum whose
// frequency axis runs along x. Needs a display and a 3.3 core context.
#include "Analysis/FreqViewModelInput.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Sessions/FileSession.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using FrequencyScene::Scene;
using FrequencyScene::SceneOptions;
using FrequencyScene::ToneCheck;

constexpr int rate = 16000;
constexpr double paintedToneHz = 1000.0;

#define LUMO_SHOWN_FREQUENCY_SCENE_OR_SKIP(var, options)                      \
    if (!probeGl33Core(false))                                                \
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");                      \
    Scene var{options};                                                       \
    ASSERT_TRUE(var.isOpen()) << var.getError().toStdString();                \
    if (!var.show())                                                          \
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted")

class FrequencyViewPaintTest : public ::testing::Test
{
protected:
    QString writeTone()
    {
        const QString wav = dir.path() + QStringLiteral("/tone.wav");
        EXPECT_TRUE(FrequencyScene::writeSineWav(wav, rate, 2.0, paintedToneHz));
        return wav;
    }

    QTemporaryDir dir;
};

TEST_F(FrequencyViewPaintTest, TheSpectrogramShowsAToneOnItsRowAndAgainAfterAResize)
{
    SceneOptions options;
    options.displayType = 2;
    options.windowSize = QSize(640, 360);
    // The pitch track would cover the tone's row.
    options.showPitch = false;
    options.wavPath = writeTone();
    LUMO_SHOWN_FREQUENCY_SCENE_OR_SKIP(scene, options);

    for (QSize size : {QSize(640, 360), QSize(520, 300)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        if (size != scene.getWindow()->size()) {
            scene.getWindow()->resize(size);
            ASSERT_TRUE(FakeScene::waitFor(
                [&] {
                    scene.getWindow()->update();
                    return scene.getView().getSpectrogram()->getWidth() == size.width();
                },
                5000));
        }
        ASSERT_TRUE(scene.waitForAnalysis());
        const QImage frame = scene.captureFrame();
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(scene.getWindow()->errorAfterCapture, 0u);
        SceneTest::saveShot(frame, QStringLiteral("FrequencyView-spectrogram-%1x%2").arg(size.width()).arg(size.height()));
        const ToneCheck check = FrequencyScene::checkSpectrogramTone(frame, scene, paintedToneHz);
        ASSERT_TRUE(check.found);
        // All but the columns whose window reaches past either end.
        EXPECT_GT(check.columns(), size.width() * 3 / 4);
        EXPECT_EQ(check.misses, 0) << "expected row " << check.expected << ", brightest rows " << check.minMeasured
                                   << ".." << check.maxMeasured;
    }
}

TEST_F(FrequencyViewPaintTest, ASpectrumAlongXPeaksAtTheTonesColumn)
{
    SceneOptions options;
    options.displayType = 1;
    options.verticalSpectrum = false;
    options.windowSize = QSize(600, 300);
    options.wavPath = writeTone();
    LUMO_SHOWN_FREQUENCY_SCENE_OR_SKIP(scene, options);

    FileSession* session = scene.getSession();
    scene.getEngine().setTimeCursor(static_cast<int32_t>(std::lround(1.0 / session->getSecondsPerFrame())), true,
                                    false);
    session->getFreqViewModelInput()->invalidate(3);
    ASSERT_TRUE(scene.waitForAnalysis());
    ToneCheck check;
    QImage frame;
    // The spectrum of the cursor's time may arrive a frame later.
    FakeScene::waitFor(
        [&] {
            scene.getEngine().updateViewsIfIdle();
            frame = scene.captureFrame();
            check = FrequencyScene::checkSpectrumPeak(frame, scene, paintedToneHz);
            return check.found && std::abs(check.measured - check.expected) <= 1;
        },
        5000);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(scene.getWindow()->errorAfterCapture, 0u);
    SceneTest::saveShot(frame, QStringLiteral("FrequencyView-spectrumAlongX"));
    ASSERT_TRUE(check.found);
    EXPECT_NEAR(check.measured, check.expected, 1);
}

} // namespace

#undef LUMO_SHOWN_FREQUENCY_SCENE_OR_SKIP
