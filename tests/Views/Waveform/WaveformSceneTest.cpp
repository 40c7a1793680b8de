// The waveform and the time ruler in the GL window beside the spectrogram
// of a real session (a 1 kHz tone), read back and saved as a screenshot:
// the waveform draws the tone's bars, the ruler its overview with the box
// of the frequency views' range and the time cursor. Needs a display and a
// 3.3 core context.
#include "Analysis/FreqViewModelInput.h"
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include "Waveform/TimeRulerView.h"
#include "Waveform/WaveView.h"
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

namespace {

using FrequencyScene::Scene;
using FrequencyScene::SceneOptions;

QColor tableColor(int index)
{
    const uint32_t c = ColorTable::getColor(index);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Pixels of rect in image that have colour.
int count(const QImage& image, const QRect& rect, const QColor& color)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

// A 2 s tone at 16 kHz in a 640 x 400 window: the spectrogram on top, the
// waveform and the ruler below it.
class WaveformSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneOptions options;
        options.displayType = 2;
        options.windowSize = QSize(640, 400);
        options.wavPath = dir.path() + QStringLiteral("/tone.wav");
        ASSERT_TRUE(FrequencyScene::writeSineWav(options.wavPath, 16000, 2.0, 1000.0));
        if (!probeGl33Core(false))
            LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");
        scene = std::make_unique<Scene>(options);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        if (!scene->show())
            LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
        // The session window owns its children; they go with it.
        MultiOpenGLWindow* window = scene->getView().getMultiOpenGLWindow();
        auto* wave = new WaveView(scene->getSession(), window, 40);
        auto* ruler = new TimeRulerView(scene->getSession(), window, 41);
        wave->setGeometry(waveRect);
        ruler->setGeometry(rulerRect);
    }

    AppEngine& engine() const { return scene->getEngine(); }
    // Pixels of the ruler's overview (its min/max and RMS colours).
    int overviewPixels(const QImage& frame) const
    {
        const QRect inside = rulerRect.adjusted(0, 0, 0, -1);
        return count(frame, inside, tableColor(22)) + count(frame, inside, tableColor(23));
    }

    const QRect waveRect{0, 240, 640, 90};
    const QRect rulerRect{0, 330, 640, 70};
    QTemporaryDir dir;
    std::unique_ptr<Scene> scene;
};

TEST_F(WaveformSceneTest, TheWaveformAndTheRulerDrawTheSessionBesideTheSpectrogram)
{
    engine().setTimeCursor(8000, true, false);
    ASSERT_TRUE(scene->waitForAnalysis());
    engine().updateViewsIfIdle();
    const QImage frame = scene->captureFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(scene->getWindow()->errorAfterCapture, 0u);
    SceneTest::saveShot(frame, QStringLiteral("Waveform-scene"));

    // The tone fills columns of the waveform in its min/max and RMS colours.
    const QRect waveInside = waveRect.adjusted(0, 0, 0, -1);
    EXPECT_GT(count(frame, waveInside, tableColor(22)) + count(frame, waveInside, tableColor(23)), 640);
    // The ruler's box and its overview.
    EXPECT_GT(count(frame, rulerRect.adjusted(0, 0, 0, -1), tableColor(68)), 100);
    EXPECT_GT(overviewPixels(frame), 640);
}

// After a cut the ruler draws the shorter sound's overview at once: an edit
// recomputes the overview, it must not leave it blank until the file is
// opened again.
TEST_F(WaveformSceneTest, TheRulerDrawsTheOverviewAgainAfterACut)
{
    // As in the running program: the edit's marker notice reaches the ruler.
    engine().enableInputMonitoring();
    ASSERT_TRUE(scene->waitForAnalysis());
    engine().updateViewsIfIdle();
    const QImage before = scene->captureFrame();
    ASSERT_FALSE(before.isNull());
    ASSERT_GT(overviewPixels(before), 640);

    // A quarter of the tone cut from its middle.
    engine().setSelection(FrameRange(12000, 20000), 0, 0, true);
    engine().cutSelection();
    ASSERT_EQ(scene->getSession()->getFileManager()->getNumFrames(), 24000);
    ASSERT_TRUE(scene->waitForAnalysis());
    engine().updateViewsIfIdle();
    const QImage after = scene->captureFrame();
    ASSERT_FALSE(after.isNull());
    SceneTest::saveShot(after, QStringLiteral("Waveform-ruler-after-cut"));
    EXPECT_GT(overviewPixels(after), 640);
}

} // namespace
