/*
 * Checks how a session on a sound file sets up its analysers, pitch filters, view inputs,
 * frequency models, ruler threads and EGG models. Each test writes a synthetic WAV file, opens it
 * as a session and compares what the view models hold with what the session's implementation hands
 * out. The options in the shared services steer all this, so a test changes them before the call
 * that picks them up: initializeAnalyzer for transforms, pitch and the average, setViewSize for
 * layout and visible panes. Updating the views has an effect only after a layout with a real size.
 * Several tests then reconfigure or close sessions while their threads may still be at work.
 */
#include "Analysis/EggHistoryAnalyzer.h"
#include "Analysis/LTASManager.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Support/AudioTestSupport.h"
#include "Audio/FileManagerTestSupport.h"
#include "Devices/DeviceOptionsManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/LtasSelectionFollower.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/SessionTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using AudioTestSupport::writeSoundFile;
using FileManagerTestSupport::LogCapture;

using SessionTestSupport::Services;

// In Hz. One second is 8000 frames, so the longest file here, 60 s, has 480000 frames, and the 440
// Hz tone lies well below the 4000 Hz limit of this rate.
constexpr int analysisSetupRate = 8000;

// Holds what has to outlive the sessions: these are locals of the test bodies, so they are
// destroyed before the services they were built on.
class SessionAnalysisSetupTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running. The initial time range is pinned so
    // that the visible span does not depend on the default option.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cLocale.isValid());
        services.options.initialTimeRangeSeconds = 10;
    }

    // silentSeconds of silence, then toneSeconds of a 440 Hz sine at half
    // scale.
    QString writeWav(const QString& name, double silentSeconds, double toneSeconds)
    {
        // Seconds become whole frames by truncation: 0.5 s gives 4000. With toneSeconds at 0 the
        // fill loop below does not run and the file is pure silence.
        const int32_t silent = static_cast<int32_t>(silentSeconds * analysisSetupRate);
        const int32_t frames = silent + static_cast<int32_t>(toneSeconds * analysisSetupRate);
        std::vector<float> samples(static_cast<size_t>(frames), 0.0f);
        // The phase counts from frame 0 of the file, not from the start of the tone. After 5 s of
        // silence that is 2200 whole cycles, so the tone still starts at zero.
        for (int32_t i = silent; i < frames; ++i)
            samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * i / analysisSetupRate));
        const QString file = dir.path() + QStringLiteral("/") + name;
        // EXPECT instead of ASSERT because gtest's fatal checks need a function that returns void.
        // After a failed write the path is still returned and the test goes on to fail at opening.
        EXPECT_TRUE(writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, analysisSetupRate, samples));
        return file;
    }
    // The null second argument makes a session that stands alone. Tests that need a second window
    // on the same file construct it themselves and pass the first session there.
    std::unique_ptr<FileSession> openSession(const QString& file)
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        EXPECT_TRUE(session->openFile(file, nullptr));
        return session;
    }
    static FileSessionViewData& viewOf(FileSession& session) { return *session.getViewData(); }

    // Declared first because the services take their path from it. Members are destroyed in
    // reverse order, so the directory is removed only after the services are gone.
    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    LogCapture log;
    Services services{dir.path() + QStringLiteral("/tmp")};
};

TEST_F(SessionAnalysisSetupTest, ResetViewRangeShowsTheInitialSpanInTheFrequencyViewsAndTheWholeFileInTheWaveView)
{
    struct Case
    {
        double fileSeconds;
        int initialSeconds;
        double freqEndSeconds;
    };
    // The frequency views end at the shorter of file and initial range: 60 s with 10 gives 10, 3 s
    // with 10 gives 3. The last case has both equal.
    const Case cases[] = {{60.0, 10, 10.0}, {3.0, 10, 3.0}, {60.0, 25, 25.0}, {10.0, 10, 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSeconds);
        services.options.initialTimeRangeSeconds = c.initialSeconds;
        // Each round writes the same file name again. That works because the session is local to
        // the loop body and is gone before the next write.
        auto session = openSession(writeWav(QStringLiteral("f.wav"), c.fileSeconds, 0.0));
        session->setViewSize(false, 500, 200, false, 300, 100);
        // A later reset starts over from the file's start.
        session->getWaveViewModelInput()->setCursorFrame(12345);
        session->resetViewRange();
        const FreqViewModelInput& freq = *session->getFreqViewModelInput();
        EXPECT_NEAR(freq.getVisibleStartTime(), 0.0, 1e-9);
        EXPECT_NEAR(freq.getVisibleEndTime(), c.freqEndSeconds, 1e-9);
        // The wave view ignores the initial range: for the 60 s file it spans frames 0..480000
        // although the frequency views stop at 10 or 25 s.
        EXPECT_EQ(session->getWaveViewModelInput()->visibleFrames,
                  FrameRange(0, static_cast<int32_t>(c.fileSeconds * analysisSetupRate)));
        EXPECT_EQ(session->getWaveViewModelInput()->getCursorFrame(), 0);
    }
}

TEST_F(SessionAnalysisSetupTest, TheAnalysersFollowTheFileRateAndTheTransformOptions)
{
    struct Case
    {
        int32_t points;
        int32_t hdPoints;
        int32_t secondaryPoints;   // the secondary analyser's transform
    };
    // The secondary transform is the larger of the two sizes: 8192 and 32768 give 32768, but 8192
    // and 2048 give 8192, so a small HD setting does not take it below the primary one.
    const Case cases[] = {{8192, 32768, 32768}, {4096, 4096, 4096}, {8192, 2048, 8192}};
    const QString file = writeWav(QStringLiteral("a.wav"), 1.0, 1.0);
    Options::AnalyzerData& analyzerOptions = services.options.analyzerData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        analyzerOptions.numPointsPerTransform = c.points;
        analyzerOptions.numPointsPerHDTransform = c.hdPoints;
        analyzerOptions.colorMapTop = -15.0;
        analyzerOptions.colorMapRange = 80.0;
        auto session = openSession(file);
        session->initializeAnalyzer();
        FileSessionImplementation& impl = *session->getImplementation();
        // The window size depends on the file's rate as well as on the options, so the expected
        // value is computed for this rate rather than written as a number.
        const int32_t window = analyzerOptions.getEffectiveWindowSize(analysisSetupRate);
        FrequencyAnalyzer& primary = impl.getFrequencyAnalyzer();
        FrequencyAnalyzer& secondary = impl.getSecondaryFrequencyAnalyzer();
        EXPECT_EQ(primary.getRate(), analysisSetupRate);
        EXPECT_EQ(primary.getFftPoints(), c.points);
        // A window cannot be longer than its transform, so each analyser caps it at its own number
        // of points. The view input checked below keeps the uncapped size.
        EXPECT_EQ(primary.getWindowLength(), std::min(c.points, window));
        EXPECT_EQ(secondary.getRate(), analysisSetupRate);
        EXPECT_EQ(secondary.getFftPoints(), c.secondaryPoints);
        EXPECT_EQ(secondary.getWindowLength(), std::min(c.secondaryPoints, window));
        const FreqViewModelInput& freq = *session->getFreqViewModelInput();
        EXPECT_EQ(freq.windowSize, window);
        // Half the transform's points: 8192 points give 4096 bins. The count comes from the
        // primary analyser's size, not from the secondary's.
        EXPECT_EQ(freq.binCount, c.points / 2);
        EXPECT_DOUBLE_EQ(freq.intensityTop, -15.0);
        EXPECT_DOUBLE_EQ(freq.intensityRange, 80.0);
        EXPECT_DOUBLE_EQ(session->getSecondsPerFrame(), 1.0 / analysisSetupRate);
        // The spectrum model averages with the secondary analyser.
        EXPECT_EQ(viewOf(*session).getSpectrumModel().getAnalyzer(), &secondary);
        // Comparing addresses shows that the model uses the implementation's own analyser, so
        // later changes to that object reach the model.
        EXPECT_EQ(viewOf(*session).getSpectrogram().getAnalyzer(), &primary);
    }
}

TEST_F(SessionAnalysisSetupTest, PitchFiltersAreHandedOnOnlyWhileThePitchIsShown)
{
    const QString file = writeWav(QStringLiteral("a.wav"), 0.5, 1.0);
    // Two different non-zero values must both turn tracking on; only 0 turns it off.
    for (int32_t displayPitch : {3, 1, 0}) {
        SCOPED_TRACE(displayPitch);
        services.options.getDisplayType().displayPitch = displayPitch;
        auto session = openSession(file);
        session->initializeAnalyzer();
        FileSessionImplementation& impl = *session->getImplementation();
        FileSessionViewData& view = viewOf(*session);
        if (displayPitch != 0) {
            // Fatal, so that the filters are not fetched when there is no tracking.
            ASSERT_TRUE(impl.isPitchTracking());
            const int32_t n = impl.getPitchFilter(0).getWindowSize();
            EXPECT_GT(n, 0);
            // There are two filters with equal windows, one for each user: the spectrogram takes
            // filter 0 and the spectrum's primary takes filter 1, as the pointer checks below
            // show.
            EXPECT_EQ(impl.getPitchFilter(1).getWindowSize(), n);
            EXPECT_EQ(session->getFreqViewModelInput()->pitchWindowFrames, n);
            EXPECT_EQ(view.getSpectrogram().getPitchFilter(), &impl.getPitchFilter(0));
            EXPECT_EQ(view.getSpectrumModel().getPrimary().getPitchFilter(), &impl.getPitchFilter(1));
        } else {
            EXPECT_FALSE(impl.isPitchTracking());
            // Without pitch the window must be 0 and both links null, so that no model keeps a
            // filter that is not in use.
            EXPECT_EQ(session->getFreqViewModelInput()->pitchWindowFrames, 0);
            EXPECT_EQ(view.getSpectrogram().getPitchFilter(), nullptr);
            EXPECT_EQ(view.getSpectrumModel().getPrimary().getPitchFilter(), nullptr);
        }
    }
}

TEST_F(SessionAnalysisSetupTest, ViewSizeHandsEachPaneItsLayoutAndEnablesTheViewUpdates)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 1.0, 1.0));
    FileSessionViewData& view = viewOf(*session);
    EXPECT_FALSE(view.getTimeRuler().isEnabled());
    // A width of 0 does not count as a layout even though the other sizes are valid, so the ruler
    // has to stay disabled.
    session->setViewSize(false, 0, 120, false, 250, 90);
    EXPECT_FALSE(view.getTimeRuler().isEnabled());

    struct Case
    {
        bool flag1;
        int32_t width, height;
        bool flag2;
        int32_t width2, height2;
    };
    // The second case swaps the flags and changes all sizes on the same session, so values left
    // over from the first layout or taken from the other pane would show up.
    const Case cases[] = {{true, 300, 120, false, 250, 90}, {false, 640, 200, true, 100, 300}};
    FileSessionImplementation& impl = *session->getImplementation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        session->setViewSize(c.flag1, c.width, c.height, c.flag2, c.width2, c.height2);
        const FrequencyViewSettings columns = view.getSpectrogram().getBuffer().getSettings();
        EXPECT_EQ(columns.mode, c.flag1 ? 1 : 0);
        EXPECT_EQ(columns.columnCapacity, c.width);
        EXPECT_EQ(columns.pixelCount, c.height);
        // The panes differ in their source of bins: the spectrogram follows the primary analyser,
        // the spectrum further down the secondary one.
        EXPECT_EQ(columns.binCount, impl.getFrequencyAnalyzer().getBinCount());
        EXPECT_EQ(columns.rate, analysisSetupRate);
        // The frequency axis runs over the pane's height whichever way the flag is set; in the
        // first case that is 120 pixels.
        EXPECT_EQ(columns.axis.pixelExtent, c.height);
        EXPECT_EQ(columns.axis.vertical, c.flag1);

        const FrequencyViewSettings& spectrum = view.getSpectrumModel().getAxisSettings();
        EXPECT_EQ(spectrum.mode, c.flag2 ? 1 : 0);
        EXPECT_EQ(spectrum.columnCapacity, c.width2);
        EXPECT_EQ(spectrum.pixelCount, c.height2);
        EXPECT_EQ(spectrum.binCount, impl.getSecondaryFrequencyAnalyzer().getBinCount());
        EXPECT_EQ(spectrum.rate, analysisSetupRate);
        EXPECT_EQ(spectrum.axis.pixelExtent, c.height2);

        // The shared frequency input takes the width of the first pane, 300 and then 640, not that
        // of the spectrum pane.
        EXPECT_EQ(session->getFreqViewModelInput()->width, c.width);
        // One second of silence and one of tone at 8000 Hz make 16000 frames.
        EXPECT_EQ(session->getFreqViewModelInput()->totalFrames, 2 * analysisSetupRate);
        EXPECT_TRUE(view.getTimeRuler().isEnabled());
    }
}

// A new transform size reaches the laid-out panes' models with the
// analysers, before any layout pass: columns of the new size stored at the
// old stride drew diagonal stripes.
TEST_F(SessionAnalysisSetupTest, ANewTransformSizeReachesTheLaidOutModelsWithTheAnalysers)
{
    Options::AnalyzerData& analyzerOptions = services.options.analyzerData;
    analyzerOptions.numPointsPerTransform = 8192;
    analyzerOptions.numPointsPerHDTransform = 32768;
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 1.0, 1.0));
    session->setViewSize(true, 300, 120, false, 250, 90);
    FileSessionViewData& view = viewOf(*session);
    FileSessionImplementation& impl = *session->getImplementation();
    // Starting from 8192 and 32768 points, the first round shrinks both transforms and the second
    // enlarges both, so the buffers are resized in both directions.
    const struct
    {
        int32_t points;
        int32_t hdPoints;
    } sizes[] = {{2048, 2048}, {16384, 65536}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.points);
        analyzerOptions.numPointsPerTransform = size.points;
        analyzerOptions.numPointsPerHDTransform = size.hdPoints;
        // Read anew in each round, because the generation has to rise with every change of size
        // and not just once.
        const int32_t generation = view.getSpectrogram().getBuffer().getGeneration();
        // No setViewSize follows in this loop: the new bin counts have to arrive through this call
        // alone.
        session->initializeAnalyzer();
        const FrequencyViewSettings columns = view.getSpectrogram().getBuffer().getSettings();
        EXPECT_EQ(columns.binCount, impl.getFrequencyAnalyzer().getBinCount());
        EXPECT_GT(view.getSpectrogram().getBuffer().getGeneration(), generation);
        EXPECT_EQ(columns.columnCapacity, 300) << "the pane's layout is kept";
        EXPECT_EQ(columns.pixelCount, 120);
        EXPECT_EQ(view.getSpectrumModel().getAxisSettings().binCount,
                  impl.getSecondaryFrequencyAnalyzer().getBinCount());
        EXPECT_EQ(view.getSpectrumModel().getAxisSettings().pixelCount, 90);
    }
}

TEST_F(SessionAnalysisSetupTest, AScaleChangeReachesTheSpectrogramAndTheSpectrumOnTheirOwnPixels)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 1.0, 1.0));
    session->setViewSize(true, 300, 120, false, 250, 90);
    FileSessionViewData& view = viewOf(*session);
    // Taken after the layout, which may itself renew the buffer, so that the rise checked below
    // comes from the scale change.
    const int32_t generation = view.getSpectrogram().getBuffer().getGeneration();
    LinLogConverter scale;
    scale.setRange(100.0, 4000.0, false);
    // The operation gets the address of the local scale, which is declared before it and so
    // outlives it.
    FileSessionOperations::CommitScaleChange op(&scale);
    op.apply(*session);

    const FrequencyViewSettings columns = view.getSpectrogram().getBuffer().getSettings();
    EXPECT_GT(view.getSpectrogram().getBuffer().getGeneration(), generation);
    EXPECT_DOUBLE_EQ(columns.axis.requiredMin, 100.0);
    EXPECT_DOUBLE_EQ(columns.axis.requiredMax, 4000.0);
    // Both panes share the new frequency range but keep their own extents: 120 pixels here and 90
    // for the spectrum.
    EXPECT_EQ(columns.axis.pixelExtent, 120.0);
    const FrequencyViewSettings& spectrum = view.getSpectrumModel().getAxisSettings();
    EXPECT_DOUBLE_EQ(spectrum.axis.requiredMax, 4000.0);
    EXPECT_EQ(spectrum.axis.pixelExtent, 90.0);
}

TEST_F(SessionAnalysisSetupTest, TheWindowsSpectrogramReadsTheFileThroughTheFilesAnalyser)
{
    // 5 s of silence, then 5 s of a tone: the initial 10 s span shows both.
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 5.0, 5.0));
    FileSessionViewData& view = viewOf(*session);
    TimeRulerEventManager& ruler = view.getTimeRuler();
    // Lets the columns be read right after updateViews, with no wait for a thread. It has to be
    // set before the first update.
    ruler.getSpectrogramThread().setSynchronous(true);
    ruler.setSpectrogramEnabled(true);
    // 100 columns over 10 s make 0.1 s, or 800 frames, per column, so the tone starts at column
    // 50.
    const int32_t width = 100;
    session->setViewSize(false, width, 80, false, 200, 80);
    view.updateViews(false);

    ColumnBatch& batch = view.getSpectrogram().getBuffer().front();
    ASSERT_TRUE(batch.holdsData());
    // The visible columns are a half-open range: second is one past the last column, so the
    // difference is their number. It need not start at 0, hence the offsets from first below.
    const int32_t first = batch.visibleColumns.first;
    const int32_t end = batch.visibleColumns.second;
    ASSERT_EQ(end - first, width);
    const int32_t height = batch.columnHeight();
    ASSERT_GT(height, 0);
    // The column values are on the display's intensity scale: a silent
    // column is flat at the floor, a tone column rises above it.
    auto columnSpread = [&](int32_t column, float& low, float& high) {
        // A failed ASSERT inside the lambda leaves only the lambda. low and high then keep the 0
        // they were given, and for a tone column the spread check below fails as well.
        const float* values = batch.columnPointer(column);
        ASSERT_NE(values, nullptr) << column;
        low = *std::min_element(values, values + height);
        high = *std::max_element(values, values + height);
    };
    // The offsets give silent columns at 0.5, 2.5 and 4.5 s and tone columns at 5.5, 7.5 and 9.5
    // s. They stay half a second away from the change at 5 s, where a transform window could take
    // in both silence and tone.
    for (int32_t offset : {5, 25, 45}) {
        float silentLow = 0, silentHigh = 0, toneLow = 0, toneHigh = 0;
        columnSpread(first + offset, silentLow, silentHigh);
        columnSpread(first + width / 2 + offset, toneLow, toneHigh);
        // Only flatness is compared, not a fixed floor value, so the check holds for whatever
        // intensity scale the options give.
        EXPECT_FLOAT_EQ(silentLow, silentHigh) << offset;
        EXPECT_GT(toneHigh - toneLow, 1.0f) << offset;
        EXPECT_GT(toneHigh, silentHigh + 1.0f) << offset;
    }
    // The pending changes went to the thread.
    EXPECT_EQ(session->getFreqViewModelInput()->updateLevel, 7);
}

TEST_F(SessionAnalysisSetupTest, CommittingChangesNeedsALaidOutWindowAndStoppingEndsItsThreads)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 1.0, 2.0));
    FileSessionViewData& view = viewOf(*session);
    FileSessionOperations::CommitChangesAndUpdateViews commit;
    FileSessionOperations::StopAllThreads stop;

    // Not laid out yet: the update does nothing.
    commit.apply(*session);
    // The update level is how the test sees whether the commit had an effect: it stays below 7
    // here and reaches 7 once the window has a layout.
    EXPECT_LT(session->getFreqViewModelInput()->updateLevel, 7);

    session->setViewSize(false, 200, 100, false, 200, 100);
    view.getTimeRuler().setSpectrogramEnabled(true);
    commit.apply(*session);
    EXPECT_EQ(session->getFreqViewModelInput()->updateLevel, 7);
    stop.apply(*session);
    // Checked with no wait in between, so the stop operation has to return only after the threads
    // have ended.
    EXPECT_FALSE(view.getTimeRuler().getSpectrogramThread().isRunning());
    EXPECT_FALSE(view.getTimeRuler().getSpectrumThread().isRunning());
}

TEST_F(SessionAnalysisSetupTest, AWindowIsReconfiguredAndClosedSafelyWhileItsThreadsWork)
{
    const QString file = writeWav(QStringLiteral("a.wav"), 1.0, 3.0);
    // Thread timing differs from run to run, so the sequence is repeated. No results are compared:
    // the test passes when every round ends without a crash or a deadlock.
    for (int round = 0; round < 3; ++round) {
        auto session = openSession(file);
        // Declared after the first session and therefore destroyed before it, so the session it
        // was built on is still there while its threads are being stopped.
        FileSession second(services, session.get());
        for (FileSession* window : {session.get(), &second}) {
            window->setViewSize(false, 300, 100, false, 200, 100);
            viewOf(*window).getTimeRuler().setSpectrogramEnabled(true);
            viewOf(*window).getTimeRuler().setLiveSpectrumEnabled(true);
            viewOf(*window).updateViews(false);
        }
        // The file's analysers change while the other window computes.
        session->initializeAnalyzer();
        // Marks the input as changed so that the following update has work to hand to the threads
        // again.
        session->getFreqViewModelInput()->invalidate(0);
        viewOf(*session).updateViews(false);
        second.setViewSize(false, 150, 60, false, 100, 60);
        viewOf(second).updateViews(false);
        // Closing goes on at once, mid-pass or not.
    }
}

TEST_F(SessionAnalysisSetupTest, TheEggModelsFollowTheVisibilityWord)
{
    struct Case
    {
        int32_t bits;
        bool shortTerm;
        bool history;
    };
    // The history brings the short-term model with it, so its bit alone switches on both. The
    // final 0 repeats the first case on the same session, now with models that have to be removed
    // again.
    const Case cases[] = {{0, false, false},
                          {WindowVisibility::ShortTermAudio, true, false},
                          {WindowVisibility::ShortTermEgg, true, false},
                          {WindowVisibility::EggHistory, true, true},
                          {WindowVisibility::ShortTermViews | WindowVisibility::EggHistory, true, true},
                          {0, false, false}};
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 0.5, 1.0));
    FileSessionViewData& view = viewOf(*session);
    FileSessionImplementation& impl = *session->getImplementation();
    TimeRulerEventManager& ruler = view.getTimeRuler();
    services.options.windowLayout.eggAudioDelay = 2.5;
    // The default word with the tested bits cleared, so that each case switches on only the panes
    // it names.
    const int32_t otherBits = WindowVisibility::defaultWord &
                              ~(WindowVisibility::ShortTermViews | WindowVisibility::EggHistory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        services.options.windowLayout.windowVisibility = otherBits | c.bits;
        // The changed visibility word takes effect in this call, which creates or drops the
        // models.
        session->setViewSize(false, 300, 100, false, 200, 100);
        EXPECT_EQ(view.hasShortTermWaveViewModel(), c.shortTerm);
        // Compared in every case, also when the model is absent: the ruler's link must become null
        // together with it, or it would point to a deleted model.
        EXPECT_EQ(ruler.getShortTermWaveViewModel(), view.getShortTermWaveViewModel());
        if (c.shortTerm) {
            EXPECT_GT(view.getShortTermWaveViewModel()->getBlockLength(), 0);
            EXPECT_DOUBLE_EQ(view.getShortTermWaveViewModel()->getDelayMs(), 2.5);
        }
        EXPECT_EQ(view.getEggHistoryViewModelInput() != nullptr, c.history);
        EXPECT_EQ(view.getEggHistorySpectrogram() != nullptr, c.history);
        EXPECT_EQ(ruler.getEggHistoryInput(), view.getEggHistoryViewModelInput());
        if (c.history) {
            // Fatal because the analyser is dereferenced on the next line.
            ASSERT_NE(impl.getEggHistoryAnalyzer(), nullptr);
            const int32_t block = impl.getEggHistoryAnalyzer()->getBlockLength();
            EXPECT_GT(block, 0);
            const FreqViewModelInput& input = *view.getEggHistoryViewModelInput();
            // The history's input takes its window from the EGG analyser's block, not from the
            // spectrogram's transform, and has half as many bins as the block has frames.
            EXPECT_EQ(input.windowSize, block);
            EXPECT_EQ(input.binCount, block / 2);
            EXPECT_DOUBLE_EQ(input.getSecondsPerFrame(), 1.0 / analysisSetupRate);
            EXPECT_EQ(view.getEggHistorySpectrogram()->getDataSource(), impl.getEggSource());
            EXPECT_EQ(view.getEggHistorySpectrogram()->getAnalyzer(), impl.getEggHistoryAnalyzer());
        }
    }
}

TEST_F(SessionAnalysisSetupTest, AnEggHistoryWindowWithItsThreadClosesAndDropsItsModelsSafely)
{
    services.options.windowLayout.windowVisibility |= WindowVisibility::EggHistory;
    const QString file = writeWav(QStringLiteral("a.wav"), 0.5, 2.0);
    auto session = openSession(file);
    FileSession second(services, session.get());
    for (FileSession* window : {session.get(), &second}) {
        // The layout comes first because it creates the history models; only then can the history
        // pane be given its size and its thread be switched on.
        window->setViewSize(false, 300, 100, false, 200, 100);
        viewOf(*window).setEggHistoryViewSize(300, 80);
        viewOf(*window).getTimeRuler().setEggHistoryEnabled(true);
        ASSERT_NE(viewOf(*window).getTimeRuler().getEggHistoryThread(), nullptr);
        viewOf(*window).updateViews(false);
    }
    // Both windows share the file's one EGG history analyser.
    EXPECT_EQ(viewOf(second).getEggHistorySpectrogram()->getAnalyzer(),
              viewOf(*session).getEggHistorySpectrogram()->getAnalyzer());
    // A new rate or setting re-initialises the models in place.
    session->initializeAnalyzer();
    // Switched off while the thread may work: the links and the thread go.
    services.options.windowLayout.windowVisibility &= ~WindowVisibility::EggHistory;
    // Only the second window is laid out again, so only its models are checked as gone. The first
    // one still has its history and is closed with that thread possibly at work.
    second.setViewSize(false, 300, 100, false, 200, 100);
    EXPECT_EQ(viewOf(second).getTimeRuler().getEggHistoryThread(), nullptr);
    EXPECT_EQ(viewOf(second).getEggHistoryViewModelInput(), nullptr);
}

TEST_F(SessionAnalysisSetupTest, TheSessionHandsOutTheEggModelsOfItsWindowAndSizesTheHistory)
{
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 0.5, 1.0));
    FileSessionViewData& view = viewOf(*session);
    const int32_t otherBits = WindowVisibility::defaultWord &
                              ~(WindowVisibility::ShortTermViews | WindowVisibility::EggHistory);

    // Without the EGG panes: no models, and a size changes nothing.
    services.options.windowLayout.windowVisibility = otherBits;
    session->setViewSize(false, 300, 100, false, 200, 100);
    EXPECT_EQ(session->getShortTermWaveViewModel(), nullptr);
    EXPECT_FALSE(session->hasShortTermWaveViewModel());
    EXPECT_EQ(session->getEggHistoryViewModelInput(), nullptr);
    EXPECT_EQ(session->getEggHistorySpectrogram(), nullptr);
    // Remembered so that the call with 321 pixels can be shown to leave the linked wave view alone
    // while there is no history pane.
    const int32_t linkedWidth = session->getLinkedWaveViewModelInput()->pixelWidth;
    session->setEggHistoryViewSize(321, 77);
    EXPECT_EQ(session->getLinkedWaveViewModelInput()->pixelWidth, linkedWidth);

    services.options.windowLayout.windowVisibility = otherBits | WindowVisibility::EggHistory;
    session->setViewSize(false, 300, 100, false, 200, 100);
    EXPECT_TRUE(session->hasShortTermWaveViewModel());
    EXPECT_EQ(session->getShortTermWaveViewModel(), view.getShortTermWaveViewModel());
    // Fatal, as is the spectrogram check below, because the loop dereferences both pointers.
    ASSERT_NE(session->getEggHistoryViewModelInput(), nullptr);
    EXPECT_EQ(session->getEggHistoryViewModelInput(), view.getEggHistoryViewModelInput());
    ASSERT_NE(session->getEggHistorySpectrogram(), nullptr);
    EXPECT_EQ(session->getEggHistorySpectrogram(), view.getEggHistorySpectrogram());

    struct Size
    {
        int32_t width;
        int32_t height;
    };
    // Two sizes in a row show that a later size replaces the earlier one instead of being set only
    // once.
    for (const Size size : {Size{321, 77}, Size{640, 120}}) {
        SCOPED_TRACE(size.width);
        session->setEggHistoryViewSize(size.width, size.height);
        EXPECT_EQ(session->getEggHistoryViewModelInput()->width, size.width);
        // The linked wave view takes the history's width, so both have the same number of pixels
        // across.
        EXPECT_EQ(session->getLinkedWaveViewModelInput()->pixelWidth, size.width);
        const FrequencyViewSettings layout = session->getEggHistorySpectrogram()->getBuffer().getSettings();
        EXPECT_EQ(layout.columnCapacity, size.width);
        EXPECT_EQ(layout.pixelCount, size.height);
        // The fixed count is a constant of the analyser and must stay the same at both heights, 77
        // and 120.
        EXPECT_EQ(layout.fixedCount, EggHistoryAnalyzer::valueCount);
    }
}

TEST_F(SessionAnalysisSetupTest, TheSelectionAverageIsFollowedOnlyWhileItIsShown)
{
    // Declared before the session so that it is destroyed after it; the session reaches the
    // manager through the services.
    LTASManager manager;
    services.ltasManager = &manager;
    auto session = openSession(writeWav(QStringLiteral("a.wav"), 0.5, 1.0));
    FileSessionViewData& view = viewOf(*session);
    LtasSelectionFollower* follower = view.getLtasSelectionFollower();
    ASSERT_NE(follower, nullptr);
    Options::AnalyzerDisplayType& display = services.options.getDisplayType();

    display.displayAverageSpectrum = true;
    session->setViewSize(false, 300, 100, false, 200, 100);
    EXPECT_EQ(view.getTimeRuler().getLtasSelectionFollower(), follower);
    // The selection lies inside the file, which has 12000 frames (1.5 s at 8000 Hz).
    follower->update(FrameRange(100, 4000), session->getImplementation()->getNumFrames());
    // The job is looked up by file and by session, so it belongs to this window's selection.
    EXPECT_TRUE(manager.findJob(session->getDatabaseFileId(), 0, session->getId()).has_value());

    // Hidden: the ruler no longer feeds it and its job is dropped.
    display.displayAverageSpectrum = false;
    session->initializeAnalyzer();
    // Only the ruler's link is cleared. The follower itself lives on in the view data, which is
    // why it can still be asked for a pending selection.
    EXPECT_EQ(view.getTimeRuler().getLtasSelectionFollower(), nullptr);
    EXPECT_FALSE(follower->hasPendingSelection());
    // The worker is stopped before the session goes, so no job can still be running while the
    // session is destroyed.
    manager.stopThreadAndWait();
    session.reset();
}

}  // namespace
