#include "Analysis/LTASManager.h"
#include "Audio/DataSources.h"
#include "Markers/FileMarker.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int32_t ltasRate = 8000;
constexpr int32_t totalFrames = 40000;
constexpr int32_t block = 512;
constexpr int32_t splitFrame = 20000;   // the tone changes here
constexpr double lowTone = 500.0;
constexpr double highTone = 2000.0;

// A mono sound whose tone changes half way, read the way the stores are
// read. It counts the blocks read and can hold one read until the test lets
// it go, so that a test can act while a pass is under way.
class GatedSource : public WaveViewModelDataSource
{
public:
    int32_t getNumFrames() override { return totalFrames; }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return ltasRate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            reads.push_back({start, start + count});
            if (gateArmed) {
                gateArmed = false;
                gateReached = true;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
            }
        }
        for (int32_t i = 0; i < count; ++i) {
            const int32_t frame = start + i;
            const double f = frame < splitFrame ? lowTone : highTone;
            out[i] = frame < 0 || frame >= totalFrames
                         ? 0.0f
                         : static_cast<float>(0.5 * std::sin(2.0 * M_PI * f * frame / ltasRate));
        }
    }

    // The next read waits in the source until release.
    void armGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateArmed = true;
        gateReached = false;
        released = false;
    }
    void waitForGate()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return gateReached; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::vector<FrameRange> takeReads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<FrameRange> out;
        out.swap(reads);
        return out;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool gateArmed = false;
    bool gateReached = false;
    bool released = false;
    std::vector<FrameRange> reads;
};

// Counts the completion calls, which come on the worker thread.
struct CountingClient : LTASManager::Client
{
    void onLTASReady(int32_t passCount) override
    {
        calls.fetch_add(1);
        lastPass.store(passCount);
        onWorker.store(QThread::currentThread() != mainThread);
    }
    QThread* mainThread = QThread::currentThread();
    std::atomic<int> calls{0};
    std::atomic<int> lastPass{0};
    std::atomic<bool> onWorker{false};
};

Options::AnalyzerData smallSettings()
{
    Options::AnalyzerData settings;
    settings.numPointsPerHDTransform = 1024;
    settings.windowFunction2 = FrequencyAnalyzer::Hann;
    return settings;
}

// Releases the gate once the manager has been asked to stop, so that a
// stop-and-wait issued while a read is held can return.
std::thread releaseWhenStopRequested(LTASManager& manager, GatedSource& source)
{
    return std::thread([&manager, &source] {
        while (!manager.isStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source.release();
    });
}

class LTASManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.setClient(&client); }

    void addSelection(WaveViewModelDataSource* source, int64_t fileKey, int32_t ownerId, const FrameRange& range,
                      const Options::AnalyzerData& settings = smallSettings(), int32_t blockLength = block)
    {
        manager.addOrUpdateJob(fileKey, 0, ownerId, 0x336699, source, ltasRate, settings, blockLength, range);
    }
    void addMarker(WaveViewModelDataSource* source, int64_t fileKey, int64_t markerKey, const FrameRange& range,
                   uint32_t colour = 0x336699)
    {
        manager.addOrUpdateJob(fileKey, markerKey, -1, colour, source, ltasRate, smallSettings(), block, range);
    }
    // Runs the queued work to its end and collects it.
    void runPass()
    {
        manager.startThread();
        ASSERT_TRUE(manager.wait(20000));
        manager.collectResults();
    }
    static double peakFrequency(const LtasJobInfo& info)
    {
        const SpectrumSlot& slot = info.result->model.readerSlot();
        int best = 0;
        for (size_t i = 1; i < slot.values.size(); ++i)
            if (slot.values[i] > slot.values[static_cast<size_t>(best)])
                best = static_cast<int>(i);
        return info.result->analyzer.getBinFrequency(best);
    }
    // The curve of one range computed by a manager of its own, start to end.
    static std::vector<float> freshCurve(const FrameRange& range)
    {
        GatedSource source;
        LTASManager fresh;
        fresh.addOrUpdateJob(1, 0, 1, 0, &source, ltasRate, smallSettings(), block, range);
        fresh.startThread();
        EXPECT_TRUE(fresh.wait(20000));
        fresh.collectResults();
        EXPECT_EQ(fresh.getCollectedResults().size(), 1u);
        if (fresh.getCollectedResults().empty())
            return {};
        return fresh.getCollectedResults().front().result->model.readerSlot().values;
    }

    // The manager goes first: its worker may read the source.
    CountingClient client;
    GatedSource source;
    LTASManager manager;
};

TEST_F(LTASManagerTest, ADragThatOutrunsAPassRerunsWithTheNewestRange)
{
    source.armGate();
    addSelection(&source, 7, 3, {1000, 16000});
    manager.startThread();
    source.waitForGate();

    // The selection moves on while the first range is being averaged; the
    // last move is the one that counts.
    addSelection(&source, 7, 3, {20000, 30000});
    addSelection(&source, 7, 3, {24000, 36000});
    EXPECT_EQ(manager.startThread(), 0);   // already running: nothing more starts
    source.release();
    ASSERT_TRUE(manager.wait(20000));

    EXPECT_EQ(client.calls.load(), 1);
    EXPECT_EQ(client.lastPass.load(), 1);
    EXPECT_TRUE(client.onWorker.load());
    ASSERT_EQ(manager.collectResults(), 1);
    const LtasJobInfo& info = manager.getCollectedResults().front();
    EXPECT_EQ(info.range, FrameRange(24000, 36000));
    EXPECT_FALSE(info.dirty);
    EXPECT_NEAR(peakFrequency(info), highTone, 10.0);
    EXPECT_EQ(info.result->model.readerSlot().values, freshCurve({24000, 36000}));

    // The rerun read the blocks of the newest range.
    bool readNewest = false;
    for (const FrameRange& r : source.takeReads())
        readNewest = readNewest || (r.start >= 24000 - block && r.end <= 36000);
    EXPECT_TRUE(readNewest);
}

TEST_F(LTASManagerTest, APointMarkerAveragesOneBlockCentredOnIt)
{
    struct Case
    {
        int32_t point;
        double tone;
    };
    const Case cases[] = {{5000, lowTone}, {30001, highTone}, {splitFrame, 0.0}};
    int64_t markerKey = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        addMarker(&source, 7, markerKey, {c.point, c.point});
        source.takeReads();
        runPass();

        const auto info = manager.findJob(7, markerKey, -1);
        ASSERT_TRUE(info.has_value());
        const FrameRange centred(c.point - block / 2, c.point + block / 2);
        EXPECT_EQ(info->range, centred);
        EXPECT_EQ(source.takeReads(), std::vector<FrameRange>{centred});

        // The curve is the spectrum of that one block.
        ASSERT_TRUE(info->result);
        std::vector<float> samples(block);
        source.readFloatFrames(samples.data(), centred.start, block, true, false);
        FrequencyAnalyzer& analyzer = info->result->analyzer;
        std::vector<float> expected(static_cast<size_t>(analyzer.getBinCount()));
        analyzer.computeSpectrumDb(samples.data(), expected.data());
        const std::vector<float>& values = info->result->model.readerSlot().values;
        ASSERT_EQ(values.size(), expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(values[i], expected[i], 1e-3) << "bin " << i;
        if (c.tone > 0.0) {
            EXPECT_NEAR(peakFrequency(*info), c.tone, 10.0);
        }
        ++markerKey;
    }
}

TEST_F(LTASManagerTest, AfterSavingANewFileJobsOnTemporaryIdsTakeTheFinalIds)
{
    addMarker(&source, -5, -2, {1000, 3000});
    addMarker(&source, -5, -9, {4000, 6000});        // not in the map: stays temporary
    addSelection(&source, -5, 3, {7000, 9000});
    addMarker(&source, -6, -2, {1000, 3000});        // another new file with the same temporary marker id
    addMarker(&source, 17, 12, {9000, 12000});       // already stored
    runPass();
    ASSERT_EQ(manager.getCollectedResults().size(), 5u);

    manager.remapJobKeys(MarkerIdMap{{-2, 40}, {-9999, 41}}, -5, 17);

    struct Expect
    {
        int64_t fileKey;
        int64_t markerKey;
        int32_t ownerId;
        FrameRange range;
    };
    const Expect expected[] = {{17, 40, -1, {1000, 3000}},
                               {17, -9, -1, {4000, 6000}},
                               {17, 0, 3, {7000, 9000}},
                               {-6, -2, -1, {1000, 3000}},
                               {17, 12, -1, {9000, 12000}}};
    ASSERT_EQ(manager.jobCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LtasJobInfo job = manager.jobAt(i);
        const LtasJobInfo& collected = manager.getCollectedResults()[static_cast<size_t>(i)];
        for (const LtasJobInfo* info : {&job, &collected}) {
            EXPECT_EQ(info->fileKey, expected[i].fileKey);
            EXPECT_EQ(info->markerKey, expected[i].markerKey);
            EXPECT_EQ(info->ownerId, expected[i].ownerId);
            EXPECT_EQ(info->range, expected[i].range);
        }
    }
    EXPECT_FALSE(manager.findJob(-5, -2, -1).has_value());

    // Later requests under the final ids reach the same jobs, and a range
    // change keeps their analysers.
    addMarker(&source, 17, 40, {1500, 3500});
    addSelection(&source, 17, 3, {7000, 9500});
    EXPECT_EQ(manager.jobCount(), 5);
    EXPECT_FALSE(manager.findJob(17, 40, -1)->needsInit);
    EXPECT_FALSE(manager.findJob(17, 0, 3)->needsInit);
}

TEST_F(LTASManagerTest, ClosingASessionMidPassWaitsForTheWorkerAndRestartsForTheOthers)
{
    auto closing = std::make_unique<GatedSource>();
    LTASManagerJobControl control(manager);
    addSelection(closing.get(), 1, 1, {0, 30000});
    addSelection(&source, 2, 2, {21000, 39000});
    closing->armGate();
    manager.startThread();
    closing->waitForGate();

    std::thread releaser = releaseWhenStopRequested(manager, *closing);
    control.stopThreadAndWait();
    releaser.join();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(client.calls.load(), 0);
    // The stop ended the block loop at the next block: nothing was read
    // after the held read.
    EXPECT_EQ(closing->takeReads().size(), 1u);

    // The store goes; a pass that still read it would fail under the
    // address sanitizer.
    control.markFileJobsDeleted(1);
    closing.reset();
    EXPECT_TRUE(control.hasPendingJobs());
    control.restartThread();
    ASSERT_TRUE(manager.wait(20000));
    EXPECT_EQ(client.calls.load(), 1);
    ASSERT_EQ(manager.collectResults(), 1);
    EXPECT_EQ(manager.getCollectedResults().front().fileKey, 2);
    EXPECT_EQ(manager.jobCount(), 1);
    EXPECT_FALSE(control.hasPendingJobs());
    EXPECT_NEAR(peakFrequency(manager.getCollectedResults().front()), highTone, 10.0);
}

TEST_F(LTASManagerTest, AJobCutShortByAStopIsComputedAfreshByTheNextStart)
{
    addSelection(&source, 1, 1, {0, 39000});
    source.armGate();
    manager.startThread();
    source.waitForGate();
    std::thread releaser = releaseWhenStopRequested(manager, source);
    manager.stopThreadAndWait();
    releaser.join();
    EXPECT_TRUE(manager.jobAt(0).dirty);

    runPass();
    ASSERT_EQ(manager.getCollectedResults().size(), 1u);
    EXPECT_EQ(manager.getCollectedResults().front().result->model.readerSlot().values, freshCurve({0, 39000}));
}

// After the last stop (the engine's, before the stores go) nothing starts
// the worker again, though jobs are left and windows closing ask for it.
TEST_F(LTASManagerTest, AfterTheLastStopTheWorkerNeverStartsAgain)
{
    addSelection(&source, 1, 1, {0, 39000});
    source.armGate();
    manager.startThread();
    source.waitForGate();
    std::thread releaser = releaseWhenStopRequested(manager, source);
    manager.shutDown();
    releaser.join();
    ASSERT_TRUE(manager.hasPendingJobs());
    manager.startThread();
    addSelection(&source, 1, 2, {0, 20000});
    EXPECT_FALSE(manager.isRunning());
    EXPECT_TRUE(manager.jobAt(0).dirty);
}

TEST_F(LTASManagerTest, StoppingAManagerThatNeverRanReturnsAtOnce)
{
    LTASManager idle;
    idle.stopThreadAndWait();
    EXPECT_FALSE(idle.isRunning());
    EXPECT_FALSE(idle.hasPendingJobs());
    EXPECT_EQ(idle.collectResults(), 0);
}

TEST(LTASManagerLifetimeTest, DestroyingTheManagerMidPassWaitsForTheWorker)
{
    GatedSource source;
    auto manager = std::make_unique<LTASManager>();
    manager->addOrUpdateJob(1, 0, 1, 0, &source, ltasRate, smallSettings(), block, {0, 30000});
    source.armGate();
    manager->startThread();
    source.waitForGate();
    std::thread releaser = releaseWhenStopRequested(*manager, source);
    manager.reset();
    releaser.join();
    SUCCEED();
}

TEST_F(LTASManagerTest, DeletedJobsLeaveTheResultsAtOnceAndTheListInTheNextPass)
{
    addMarker(&source, 4, 10, {1000, 5000});
    addMarker(&source, 4, 11, {6000, 9000});
    addSelection(&source, 5, 2, {1000, 5000});
    runPass();
    ASSERT_EQ(manager.getCollectedResults().size(), 3u);
    // What a painter took from the first collection.
    std::shared_ptr<LtasComputation> painterCopy = manager.getCollectedResults()[0].result;
    const std::vector<float> curve = painterCopy->model.readerSlot().values;
    std::weak_ptr<LtasComputation> deletedResult = painterCopy;

    manager.markJobDeleted(4, 10, -1);
    manager.markJobDeleted(4, 99, -1);   // unknown: nothing
    EXPECT_EQ(manager.getCollectedResults().size(), 2u);
    EXPECT_EQ(manager.jobCount(), 3);
    EXPECT_TRUE(manager.jobAt(0).deleted);

    const int before = client.calls.load();
    runPass();   // only deleted work: the pass still reports its end
    EXPECT_EQ(client.calls.load(), before + 1);
    EXPECT_EQ(manager.jobCount(), 2);
    EXPECT_FALSE(manager.findJob(4, 10, -1).has_value());
    // The job is gone, but the painter's copy is whole until it drops it.
    EXPECT_EQ(painterCopy->model.readerSlot().values, curve);
    painterCopy.reset();
    EXPECT_TRUE(deletedResult.expired());

    manager.markFileJobsDeleted(4);
    ASSERT_EQ(manager.getCollectedResults().size(), 1u);
    EXPECT_EQ(manager.getCollectedResults().front().fileKey, 5);
    EXPECT_FALSE(manager.hasPendingJobs());
    runPass();
    EXPECT_EQ(manager.jobCount(), 1);

    // A deleted job that is asked for again comes back.
    addMarker(&source, 5, 30, {100, 900});
    manager.markJobDeleted(5, 30, -1);
    addMarker(&source, 5, 30, {100, 900});
    EXPECT_FALSE(manager.findJob(5, 30, -1)->deleted);
    runPass();
    EXPECT_EQ(manager.jobCount(), 2);
}

TEST_F(LTASManagerTest, OnlyTransformChangesReinitialiseTheAnalyser)
{
    GatedSource other;
    // Each case changes one argument of the marker's request.
    struct Case
    {
        const char* change;
        bool reinit;
        uint32_t colour = 0x336699;
        FrameRange range{2000, 8000};
        int32_t windowFunction = FrequencyAnalyzer::Hann;
        int32_t transformSize = 1024;
        double updatesPerSecond = Options::AnalyzerData().updatesPerSecond;
        int32_t blockLength = block;
        int32_t jobRate = ltasRate;
        bool otherSource = false;
    };
    auto changed = [](const char* change, bool reinit) {
        Case c;
        c.change = change;
        c.reinit = reinit;
        return c;
    };
    std::vector<Case> cases;
    cases.push_back(changed("colour", false));
    cases.back().colour = 0x00ff00;
    cases.push_back(changed("range", false));
    cases.back().range = {2500, 9000};
    cases.push_back(changed("window function", true));
    cases.back().windowFunction = FrequencyAnalyzer::Blackman;
    cases.push_back(changed("transform size", true));
    cases.back().transformSize = 2048;
    cases.push_back(changed("updates per second", true));
    cases.back().updatesPerSecond = 30.0;
    cases.push_back(changed("block length", true));
    cases.back().blockLength = 256;
    cases.push_back(changed("rate", true));
    cases.back().jobRate = 16000;
    cases.push_back(changed("source", true));
    cases.back().otherSource = true;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        addMarker(&source, 3, 8, {2000, 8000});
        runPass();
        const std::shared_ptr<LtasComputation> before = manager.findJob(3, 8, -1)->result;
        ASSERT_TRUE(before);

        Options::AnalyzerData settings = smallSettings();
        settings.windowFunction2 = c.windowFunction;
        settings.numPointsPerHDTransform = c.transformSize;
        settings.updatesPerSecond = c.updatesPerSecond;
        manager.addOrUpdateJob(3, 8, -1, c.colour, c.otherSource ? &other : &source, c.jobRate, settings,
                               c.blockLength, c.range);
        const LtasJobInfo changed = *manager.findJob(3, 8, -1);
        EXPECT_TRUE(changed.dirty);
        EXPECT_EQ(changed.needsInit, c.reinit);
        runPass();
        const LtasJobInfo after = *manager.findJob(3, 8, -1);
        EXPECT_FALSE(after.dirty);
        EXPECT_FALSE(after.needsInit);
        EXPECT_EQ(after.result == before, !c.reinit);
        EXPECT_EQ(manager.jobCount(), 1);
    }
    // The colour is lightened before it is kept.
    addMarker(&source, 3, 8, {2000, 8000}, 0x204080);
    EXPECT_EQ(manager.findJob(3, 8, -1)->colour, FileMarker::shadeColor(0x204080, true, 1.1, 1.1));
}

TEST_F(LTASManagerTest, SettingsReachEveryJobThatDiffers)
{
    addMarker(&source, 3, 8, {2000, 8000});
    addSelection(&source, 3, 1, {3000, 9000});
    runPass();
    const int32_t passes = manager.getPassCount();
    ASSERT_EQ(passes, 1);

    // The same settings change nothing and start nothing.
    EXPECT_EQ(manager.updateSettings(false, smallSettings()), 0);
    EXPECT_FALSE(manager.jobAt(0).dirty);
    EXPECT_FALSE(manager.jobAt(1).dirty);
    // Settings the transform does not use change nothing either.
    Options::AnalyzerData display = smallSettings();
    display.colorMapTop = -30.0;
    EXPECT_EQ(manager.updateSettings(false, display), 0);

    struct Case
    {
        const char* change;
        bool normalize;
        int32_t windowFunction;
    };
    const Case cases[] = {{"normalisation", true, FrequencyAnalyzer::Hann},
                          {"window function", true, FrequencyAnalyzer::Nuttall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Options::AnalyzerData s = smallSettings();
        s.windowFunction2 = c.windowFunction;
        manager.updateSettings(c.normalize, s);
        EXPECT_TRUE(manager.jobAt(0).needsInit);
        EXPECT_TRUE(manager.jobAt(1).needsInit);
        ASSERT_TRUE(manager.wait(20000));
        manager.collectResults();
        EXPECT_FALSE(manager.jobAt(0).dirty);
        EXPECT_EQ(manager.jobAt(0).result->analyzer.getWindowType(), c.windowFunction);
    }
    EXPECT_TRUE(manager.getNormalize());
    // Normalised curves peak at 0 dB.
    for (const LtasJobInfo& info : manager.getCollectedResults())
        EXPECT_NEAR(info.result->model.readerSlot().maximum, 0.0f, 1e-4);
    // New jobs take the current normalisation.
    addMarker(&source, 3, 9, {100, 4000});
    runPass();
    EXPECT_NEAR(manager.findJob(3, 9, -1)->result->model.readerSlot().maximum, 0.0f, 1e-4);
}

// Tells the test when a pass has ended and lingers in the worker's last
// call, so that the test acts while the worker is on its way out.
struct LingeringClient : LTASManager::Client
{
    void onLTASReady(int32_t) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++calls;
            changed.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // False when the calls did not come (a generous limit against a hang,
    // not a speed check).
    bool waitForCalls(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
};

TEST_F(LTASManagerTest, AChangeMadeWhileAPassEndsIsNeverLeftUncomputed)
{
    LingeringClient lingering;
    manager.setClient(&lingering);
    addSelection(&source, 1, 1, {1000, 5000});
    manager.startThread();
    ASSERT_TRUE(lingering.waitForCalls(1));

    // The worker has finished its pass but not yet returned: this start
    // must not be swallowed.
    addSelection(&source, 1, 1, {6000, 9000});
    manager.startThread();
    EXPECT_TRUE(lingering.waitForCalls(2));
    ASSERT_TRUE(manager.wait(20000));
    const LtasJobInfo info = manager.jobAt(0);
    EXPECT_FALSE(info.dirty);
    EXPECT_EQ(info.range, FrameRange(6000, 9000));
    EXPECT_EQ(manager.getPassCount(), 2);
    manager.stopThreadAndWait();
    manager.setClient(nullptr);
}

}  // namespace
