// How many periods the short-term EGG and audio views show: the model's
// setting, and the window layout's value reaching a session window's model.
#include "Analysis/EggContactQuotient.h"
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/AnalyzerData.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Support/AudioTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int displayRate = 44100;
// 44100 / 300 is exactly 147 Hz, and a period of a whole number of samples lets the tests compare
// period and display lengths for equality.
constexpr int displayPeriod = 300;   // 147 Hz

// A pulse-shaped EGG (contact over the first half of each period, without
// its mean) on the left channel and a sine as audio on the right.
class PulseSource : public WaveViewModelDataSource
{
public:
    explicit PulseSource(int frames) : frames(frames) {}
    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return 2; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return displayRate; }
    // Frames are interleaved: with singleChannel set only the EGG is written, at out[i]; otherwise
    // the EGG goes to out[2 * i] and the audio to out[2 * i + 1]. The buffer must hold count or 2
    // * count floats accordingly. The last flag has no effect here.
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool) override
    {
        const int channels = singleChannel ? 1 : 2;
        for (int32_t i = 0; i < count; ++i) {
            // Adding in 64 bits keeps a start near the int32_t limit from overflowing. A frame
            // below 0 gives a negative remainder and phase, but the values computed from it are
            // dropped, as frames outside the source are written as zeros.
            const int64_t frame = int64_t(start) + i;
            const bool inside = frame >= 0 && frame < frames;
            const double phase = static_cast<double>(frame % displayPeriod) / displayPeriod;
            // The half sine averages 2/pi over its half of the period and so 1/pi, about 0.318,
            // over the whole. Both branches subtract that, which leaves no offset.
            const float egg = phase < 0.5 ? static_cast<float>(std::sin(M_PI * phase / 0.5)) - 0.318f : -0.318f;
            const float audio = static_cast<float>(0.5 * std::sin(2.0 * M_PI * phase));
            out[int64_t(i) * channels] = inside ? egg : 0.0f;
            if (channels == 2)
                out[int64_t(i) * channels + 1] = inside ? audio : 0.0f;
        }
    }

private:
    int32_t frames;
};

Options::AnalyzerData eggSettings()
{
    Options::AnalyzerData data;
    data.lowestFrequency = 50.0;
    data.useHighPassFilterBeforePitch = false;
    return data;
}

} // namespace

TEST(EggDisplayPeriodsTest, TheDisplayShowsTheSetPeriodsWithinOneToNine)
{
    struct Case
    {
        double periods;
        double kept;   // what the model keeps
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ordered values, infinity included, are clamped to 1 to 9, so 0.5 is kept as 1 and 25 as 9.
    // NaN cannot be clamped by comparison and is expected to leave the default of 3.
    const Case cases[] = {
        {1.1, 1.1}, {2.0, 2.0}, {3.0, 3.0}, {1.0, 1.0}, {0.5, 1.0}, {-4.0, 1.0}, {9.0, 9.0}, {25.0, 9.0},
        {std::numeric_limits<double>::infinity(), 9.0}, {nan, 3.0},
    };
    PulseSource source(displayRate);
    // Each case gets a fresh model, so it starts from the default and not from the periods the
    // case before it set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periods);
        ShortTermWaveViewModelBase model(&source);
        model.init(displayRate, eggSettings());
        // The middle of the 44100 frames leaves signal on both sides even for the widest display,
        // 9 * 300 = 2700 samples.
        model.setCentreFrame(22050);
        model.update();
        ASSERT_EQ(model.getPeriod(), displayPeriod);
        EXPECT_EQ(model.getDisplayLength(), 3 * displayPeriod);   // the default

        // The update() above has already left the model clean, so isDirty() afterwards reflects
        // this call alone: 2.0 must set it, while 3.0 and NaN both end at the current 3.0 and must
        // not.
        model.setDisplayPeriods(c.periods);
        EXPECT_DOUBLE_EQ(model.getDisplayPeriods(), c.kept);
        // Only a change makes the display be built again.
        EXPECT_EQ(model.isDirty(), c.kept != 3.0);
        model.update();
        ASSERT_EQ(model.getPeriod(), displayPeriod);
        // With 1.1 periods this is 330 samples. Rounding rather than truncating matters because
        // 300 * 1.1 need not come out as an exact whole number in floating point.
        const int32_t length = static_cast<int32_t>(std::lround(displayPeriod * c.kept));
        EXPECT_EQ(model.getDisplayLength(), c.kept > 1.0 ? length : displayPeriod);
        // The stretch shown lies in what was read, the sample after it too.
        EXPECT_GE(model.getCycleStart(), 0);
        EXPECT_LE(model.getCycleStart() + model.getDisplayLength() + 1, model.getBlockSize());
        // The analysed cycle sits in the middle of the periods shown.
        EXPECT_NEAR(model.getCycleOffset() - model.getCycleStart(), (model.getDisplayLength() - displayPeriod) / 2.0,
                    0.5);
    }
}

TEST(EggDisplayPeriodsTest, ASessionWindowsModelTakesThePeriodsOfTheWindowLayout)
{
    // Declared before the engine, the folder is destroyed after it, so it still exists while the
    // engine shuts down.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppEngine handle;
    handle.createImplementation(false);
    AppEngineImplementation* engine = handle.getImplementation();
    handle.getDeviceOptionsManager().recordingTempFolder = dir.path() + QStringLiteral("/TnTemp/");
    Options::QuillonOptions& options = handle.getOptions();
    options.fadeInOutTimeMs2 = 0;
    options.windowLayout.windowVisibility |= WindowVisibility::ShortTermEgg;
    // 2.5 lies within 1 to 9 and differs from the default of 3, so reading it back proves that the
    // layout's value arrived. It is also exact in binary. The options are filled in before the
    // session is created.
    options.windowLayout.numPeriodsToDisplay = 2.5;

    const QString path = dir.filePath(QStringLiteral("egg.wav"));
    // One second of mono silence is enough, since the test reads back a setting and needs no
    // detected pitch.
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, displayRate,
                                                 std::vector<float>(static_cast<size_t>(displayRate), 0.0f)));
    FileSession* session = engine->createFileSession(true, nullptr);
    ASSERT_TRUE(session->openFile(path, nullptr));
    session->setViewSize(false, 400, 200, false, 300, 200);
    const ShortTermWaveViewModelBase* model = session->getViewData()->getShortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    EXPECT_DOUBLE_EQ(model->getDisplayPeriods(), 2.5);
    engine->closeFileSession(session);
}
