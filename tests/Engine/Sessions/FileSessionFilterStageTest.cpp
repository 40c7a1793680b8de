#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/StreamFilterCache.h"
#include "Analysis/WaveViewModelInput.h"
#include "Support/AudioTestSupport.h"
#include "Audio/FileManagerTestSupport.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Sessions/SessionTestSupport.h"
#include "TestSupport.h"
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int filterStageRate = 8000;

class FileSessionFilterStageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::vector<float> samples(static_cast<size_t>(3 * filterStageRate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / filterStageRate));
        const QString file = dir.path() + QStringLiteral("/tone.wav");
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, filterStageRate, samples));
        services.options.fadeInOutTimeMs2 = 100;
        session = std::make_unique<FileSession>(services, nullptr);
        ASSERT_TRUE(session->openFile(file, nullptr));
        impl = session->getImplementation();
        view = session->getViewData();
    }
    void setBands(bool active, std::vector<FrequencyFilter> bands)
    {
        impl->sliderData.frequencyFilter.active = active;
        impl->sliderData.frequencyFilter.bands = std::move(bands);
    }
    int stops() const { return static_cast<int>(std::count(services.calls.begin(), services.calls.end(), "stop")); }

    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    FileManagerTestSupport::LogCapture log;
    SessionTestSupport::Services services{dir.path() + QStringLiteral("/tmp")};
    std::unique_ptr<FileSession> session;
    FileSessionImplementation* impl = nullptr;
    FileSessionViewData* view = nullptr;
};

}  // namespace

TEST_F(FileSessionFilterStageTest, TheStageIsMadeUpdatedAndTakenDown)
{
    PlaybackDataSource* store = impl->fileManager;
    // Switched on without bands: nothing to filter, the store stays.
    setBands(true, {});
    impl->updatePlaybackFilter(*view);
    EXPECT_EQ(impl->filteredStream, nullptr);
    EXPECT_EQ(impl->getPlaybackSource(), store);
    EXPECT_EQ(stops(), 0);

    setBands(true, {FrequencyFilter(300.0f, 600.0f)});
    view->getWaveViewModelInput().setSelection(FrameRange(1000, 9000), 0, 0);
    impl->storeSynced = true;
    impl->updatePlaybackFilter(*view);
    StreamFilterCache* cache = impl->filteredStream;
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(impl->getPlaybackSource(), cache);
    EXPECT_EQ(view->getSpectrogram().getDataSource(), cache);
    EXPECT_EQ(view->getSpectrumModel().getPrimary().getSource(), cache);
    EXPECT_EQ(cache->getFilterRange(), FrameRange(1000, 9000));
    EXPECT_EQ(cache->getCacheFrames(), 60 * filterStageRate);
    EXPECT_EQ(cache->getFadeLength(), 800);  // 100 ms
    EXPECT_EQ(stops(), 1);                   // the transport held still around the change
    EXPECT_FALSE(impl->storeSynced);

    // New bands and a new selection: the same stage, told again.
    setBands(true, {FrequencyFilter(300.0f, 600.0f), FrequencyFilter(1000.0f, 1200.0f)});
    view->getWaveViewModelInput().setSelection(FrameRange(2000, 4000), 0, 0);
    impl->updatePlaybackFilter(*view);
    EXPECT_EQ(impl->filteredStream, cache);
    EXPECT_EQ(cache->getFilterRange(), FrameRange(2000, 4000));
    EXPECT_EQ(stops(), 1);

    // Switched off: the views read the store again.
    setBands(false, {FrequencyFilter(300.0f, 600.0f)});
    impl->updatePlaybackFilter(*view);
    EXPECT_EQ(impl->filteredStream, nullptr);
    EXPECT_EQ(impl->getPlaybackSource(), store);
    EXPECT_EQ(view->getSpectrogram().getDataSource(), store);
    EXPECT_EQ(view->getSpectrumModel().getPrimary().getSource(), store);
    EXPECT_EQ(stops(), 2);
}

TEST_F(FileSessionFilterStageTest, TheCacheReadsFilteredFramesOfTheStore)
{
    // A stop band over the tone removes it inside the selection only.
    setBands(true, {FrequencyFilter(300.0f, 600.0f, 0.0f)});
    impl->sliderData.frequencyFilter.inclusive = false;
    view->getWaveViewModelInput().setSelection(FrameRange(8000, 16000), 0, 0);
    impl->updatePlaybackFilter(*view);
    ASSERT_NE(impl->filteredStream, nullptr);
    std::vector<float> out(static_cast<size_t>(3 * filterStageRate));
    impl->filteredStream->readFloatFrames(out.data(), 0, 3 * filterStageRate, true, false);
    auto peak = [&](int32_t from, int32_t to) {
        float p = 0.0f;
        for (int32_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(out[static_cast<size_t>(i)]));
        return p;
    };
    EXPECT_GT(peak(1000, 7000), 0.45f);
    EXPECT_LT(peak(10000, 14000), 0.01f);
    EXPECT_GT(peak(17000, 23000), 0.45f);
}

// Opened into a laid-out window, a file plays as its slider set's filter
// says: with a filter stage while the filter is on, without one when it is
// off (a stage of the file before goes).
TEST_F(FileSessionFilterStageTest, OpeningAFileBringsFilteredPlaybackInLineWithItsFilter)
{
    session->setViewSize(false, 400, 200, false, 300, 200);
    const QString file = dir.path() + QStringLiteral("/tone.wav");
    for (bool active : {true, false}) {
        // The file carries no slider set of its own: it gets the default.
        services.defaultSliders.frequencyFilter.active = active;
        services.defaultSliders.frequencyFilter.bands = {FrequencyFilter(300.0f, 600.0f)};
        ASSERT_TRUE(session->openFile(file, nullptr));
        EXPECT_EQ(impl->filteredStream != nullptr, active) << active;
        EXPECT_EQ(impl->getPlaybackSource() == impl->fileManager, !active) << active;
        EXPECT_TRUE(session->isUnchanged()) << active;
        if (active) {
            // New bands through the session: the same stage, told again.
            StreamFilterCache* stream = impl->filteredStream;
            impl->sliderData.frequencyFilter.bands.push_back(FrequencyFilter(1000.0f, 1200.0f));
            session->updatePlaybackFilter();
            EXPECT_EQ(impl->filteredStream, stream);
        }
    }
}

// A band added through the session lies around the frequency asked for;
// 0 Hz stands for 200 Hz.
TEST_F(FileSessionFilterStageTest, AddedFilterBandsLieAroundTheirFrequency)
{
    session->setViewSize(false, 400, 200, false, 300, 200);
    const struct
    {
        double asked;
        double inside;
    } cases[] = {{0.0, 200.0}, {1000.0, 1000.0}};
    for (const auto& c : cases) {
        setBands(true, {});
        session->addFilterBand(c.asked);
        const std::vector<FrequencyFilter>& bands = impl->sliderData.frequencyFilter.bands;
        ASSERT_EQ(bands.size(), 1u) << c.asked;
        EXPECT_LT(bands[0].lowerFrequency, c.inside) << c.asked;
        EXPECT_GT(bands[0].upperFrequency, c.inside) << c.asked;
    }
}

// The stage belongs to the file: a second window reads what the first reads,
// and switching the filter off in either one leaves no window on the stage.
TEST_F(FileSessionFilterStageTest, EveryWindowOfTheFileReadsTheStage)
{
    FileSession second(services, session.get());
    FileSessionViewData* other = second.getViewData();
    ASSERT_EQ(second.getImplementation(), impl);
    PlaybackDataSource* store = impl->fileManager;

    setBands(true, {FrequencyFilter(300.0f, 600.0f)});
    session->updatePlaybackFilter();
    StreamFilterCache* cache = impl->filteredStream;
    ASSERT_NE(cache, nullptr);
    for (FileSessionViewData* window : {view, other}) {
        EXPECT_EQ(window->getSpectrogram().getDataSource(), cache);
        EXPECT_EQ(window->getSpectrumModel().getPrimary().getSource(), cache);
    }

    setBands(false, {FrequencyFilter(300.0f, 600.0f)});
    second.updatePlaybackFilter();
    EXPECT_EQ(impl->filteredStream, nullptr);
    for (FileSessionViewData* window : {view, other}) {
        EXPECT_EQ(window->getSpectrogram().getDataSource(), store);
        EXPECT_EQ(window->getSpectrumModel().getPrimary().getSource(), store);
    }
}

// New analysis settings while filtered playback is on: the views go on
// showing what is heard.
TEST_F(FileSessionFilterStageTest, NewAnalysisSettingsKeepTheViewsOnTheStage)
{
    session->setViewSize(false, 400, 200, false, 300, 200);
    setBands(true, {FrequencyFilter(300.0f, 600.0f)});
    session->updatePlaybackFilter();
    StreamFilterCache* cache = impl->filteredStream;
    ASSERT_NE(cache, nullptr);
    session->initializeAnalyzer();
    EXPECT_EQ(view->getSpectrogram().getDataSource(), cache);
    EXPECT_EQ(view->getSpectrumModel().getPrimary().getSource(), cache);
}
