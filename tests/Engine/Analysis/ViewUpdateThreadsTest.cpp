/*
 * Checks how the worker threads behind a frequency view fold, retry, stop and restart their
 * computations. A request hands a thread a state or a frame; the thread computes through a target
 * object, publishes, and notifies an owner. Fakes play target and owner here and record each call
 * under a mutex, because the worker writes while the test reads. Semaphores can hold the first
 * pass, so a test can send requests at a known moment. Tests then wait for a minimum count,
 * settle, and compare exactly, which catches surplus passes. The last test runs a real spectrogram
 * model on a generated tone instead.
 */
#include "Analysis/ViewUpdateThreads.h"
#include "Analysis/AnalysisWaitTestSupport.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/SpectrogramModel.h"
#include "Audio/DataSources.h"
#include "Analysis/FreqViewModelInput.h"
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using AnalysisWaitTestSupport::waitFor;

// Long enough for a wrongly started extra pass to show.
void settle()
{
    // A fixed sleep can only prove that no extra pass came within 40 ms, so it must stay long
    // compared with one fake pass.
    QThread::msleep(40);
}

// A spectrogram view of 100 columns at hop 441, nothing pending.
FreqViewModelInput makeState()
{
    FreqViewModelInput state;
    state.setSecondsPerFrame(1.0 / 44100.0);
    state.setWindow(1024, 512);
    state.setTotalFrames(441000);
    state.setDisplayMode(2, 0);
    state.setWidth(100);
    state.setHopSize(441);
    // Columns 10 to 110 at hop 441 stand for frames 4410 to 48510, which the synchronous test
    // compares against.
    state.requestColumnRange(FrameRange(10, 110));
    state.commitRequestedRange();
    // Has to come after the setters, so that a test's own later change is the only thing pending
    // in the state it hands over.
    state.clearPendingChanges();
    return state;
}

// What one pass saw.
struct Pass
{
    int32_t width;
    // Lower means more work. The tests expect 0 for a full computation, 1 after a width change, 5
    // after a cursor move and 7 when nothing is pending.
    int32_t updateLevel;
    int32_t cursorFrame;
    bool analyzerMutexHeld;
    // Compared by address: with the thread object for worker passes, with the test's own thread
    // for synchronous ones.
    QThread* thread;
};

// A column model that records its passes; the first pass can be held at a
// gate, and publish can report every batch as not taken.
class FakeColumnModel : public SpectrogramUpdateTarget
{
public:
    QMutex* getAnalyzerMutex() override { return &analyzerMutex; }

    void update(const FreqViewModelInput& state) override
    {
        // A non-recursive mutex held by this thread cannot be taken again.
        const bool held = !analyzerMutex.tryLock();
        // A successful tryLock took the mutex, so it must be given back, or the probe itself would
        // make the next pass look as if the mutex were held.
        if (!held)
            analyzerMutex.unlock();
        int count = 0;
        {
            // The lock ends with this block, before the gate below. Otherwise passCount() would
            // block the test for as long as the pass is held.
            QMutexLocker lock(&recordMutex);
            passes.push_back({state.width, state.updateLevel, state.cursorFrame, held, QThread::currentThread()});
            count = static_cast<int>(passes.size());
        }
        if (holdFirstPass && count == 1) {
            // Tells the test that the pass is under way, then blocks the worker until the test
            // releases one permit. The pass is already recorded at this point, so passCount()
            // returns 1 meanwhile.
            entered.release();
            gate.acquire();
        }
    }

    bool publish() override
    {
        ++publishes;
        // True says the view has not taken the batch, which makes the worker sleep and run another
        // pass.
        return leftOver.load();
    }

    int passCount()
    {
        QMutexLocker lock(&recordMutex);
        return static_cast<int>(passes.size());
    }
    Pass pass(int i)
    {
        QMutexLocker lock(&recordMutex);
        // Returns a copy, since a later push_back may move the vector's elements. An index past
        // the end throws.
        return passes.at(static_cast<size_t>(i));
    }

    QMutex analyzerMutex;
    // A plain bool that the worker reads, so it must be set before the first request.
    bool holdFirstPass = false;
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<bool> leftOver{false};
    std::atomic<int> publishes{0};

private:
    QMutex recordMutex;
    std::vector<Pass> passes;
};

// One object receives the callbacks of all three thread kinds, with a separate record for each, so
// a test can also see that a notification did not go to the wrong one.
class FakeThreadOwner : public FreqViewSpectrogramUpdateThread::Owner, public FreqViewSpectrumUpdateThread::Owner
{
public:
    void onSpectrogramColumnsReady(const FrameRange& frames) override
    {
        QMutexLocker lock(&mutex);
        spectrogramRanges.push_back(frames);
    }
    void onEggHistoryReady(const FrameRange& frames) override
    {
        QMutexLocker lock(&mutex);
        eggRanges.push_back(frames);
    }
    void onSpectrumReady() override { ++spectra; }

    std::vector<FrameRange> spectrogram()
    {
        // The caller gets a copy made under the lock and can compare it while the worker goes on
        // appending.
        QMutexLocker lock(&mutex);
        return spectrogramRanges;
    }
    std::vector<FrameRange> egg()
    {
        QMutexLocker lock(&mutex);
        return eggRanges;
    }

    std::atomic<int> spectra{0};

private:
    QMutex mutex;
    std::vector<FrameRange> spectrogramRanges;
    std::vector<FrameRange> eggRanges;
};

// The three arguments of one computeSpectrum() call, kept together so a test can tell that they
// come from the same request.
struct SpectrumRequest
{
    int32_t frame;
    int32_t totalFrames;
    bool averaged;
};

// The spectrum counterpart of the column model: it records requests in the order computed and can
// hold the first one at the same kind of gate.
class FakeSpectrum : public SpectrumUpdateTarget
{
public:
    int32_t getPixelExtent() override { return extent.load(); }
    void computeSpectrum(int32_t frame, int32_t totalFrames, bool averaged) override
    {
        int count = 0;
        {
            QMutexLocker lock(&mutex);
            computed.push_back({frame, totalFrames, averaged});
            count = static_cast<int>(computed.size());
        }
        if (holdFirstPass && count == 1) {
            entered.release();
            gate.acquire();
        }
    }
    void publish() override { ++publishes; }
    void takeFront() override { ++fronts; }

    int count()
    {
        QMutexLocker lock(&mutex);
        return static_cast<int>(computed.size());
    }
    SpectrumRequest at(int i)
    {
        QMutexLocker lock(&mutex);
        return computed.at(static_cast<size_t>(i));
    }

    // The extent the thread sees as the size of its pane. With 0 the thread ends without
    // computing.
    std::atomic<int32_t> extent{300};
    bool holdFirstPass = false;
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<int> publishes{0};
    std::atomic<int> fronts{0};

private:
    QMutex mutex;
    std::vector<SpectrumRequest> computed;
};

}  // namespace

// --- spectrogram and EGG history threads ---------------------------------------------

TEST(ViewUpdateThreadsTest, RequestsDuringAPassFoldIntoExactlyOneMorePassWithTheLatestState)
{
    // Target and owner are declared before the thread here and in the other tests. Locals are
    // destroyed in reverse order, so the thread is stopped while both still exist.
    FakeColumnModel model;
    model.holdFirstPass = true;
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);

    FreqViewModelInput state = makeState();
    state.setCursorFrame(100);
    thread.requestUpdate(state);
    state.clearPendingChanges();   // as the tick does after handing over
    // Once this succeeds the first pass is held at the gate, so whatever is requested next arrives
    // during a pass. The 20 second limit turns a hang into a failure.
    ASSERT_TRUE(model.entered.tryAcquire(1, 20000));

    // The pass is inside the analyser's mutex; requests must still get
    // through, since the thread's own mutex is not held meanwhile.
    state.setWidth(120);   // level 1
    thread.requestUpdate(state);
    state.clearPendingChanges();
    // With the width request that makes 21 requests during one pass. They must fold into a single
    // pass that takes the newest values but keeps the lowest level, 1 out of 1 and 5.
    for (int32_t frame = 1001; frame <= 1020; ++frame) {
        state.setCursorFrame(frame);   // level 5
        thread.requestUpdate(state);
        state.clearPendingChanges();
    }
    model.gate.release();

    // Waiting for at least 2 and checking for exactly 2 after the pause lets a third pass show up
    // as a failure.
    ASSERT_TRUE(waitFor([&] { return model.passCount() >= 2; }));
    settle();
    ASSERT_EQ(model.passCount(), 2);
    const Pass second = model.pass(1);
    EXPECT_EQ(second.width, 120);
    EXPECT_EQ(second.cursorFrame, 1020);
    // The width change handed over in between is not lost to the later
    // cursor-only requests.
    EXPECT_EQ(second.updateLevel, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(model.pass(i).analyzerMutexHeld) << "pass " << i;
        EXPECT_EQ(model.pass(i).thread, &thread) << "pass " << i;
    }
    // A pass is counted while update() still runs, so these two totals also depend on the pause
    // above for the second pass to complete.
    EXPECT_EQ(model.publishes.load(), 2);
    EXPECT_EQ(owner.spectrogram().size(), 2u);
}

TEST(ViewUpdateThreadsTest, StopOnANeverStartedThreadReturnsAtOnce)
{
    FakeColumnModel model;
    FakeSpectrum spectrum;
    FakeThreadOwner owner;
    {
        // The inner scope makes the destructors run before the pass counts are checked.
        FreqViewSpectrogramUpdateThread spectrogram(&owner, &model);
        EggHistoryUpdateThread egg(&owner, &model);
        FreqViewSpectrumUpdateThread spectrumThread(&owner, &spectrum);
        // The result of stop() tells whether the worker has ended, which holds trivially for one
        // that never ran.
        EXPECT_TRUE(spectrogram.stop());
        EXPECT_TRUE(egg.stop());
        EXPECT_TRUE(spectrumThread.stop());
        EXPECT_FALSE(spectrogram.isRunning());
        EXPECT_FALSE(spectrumThread.isRunning());
        // A second stop and the destructors have nothing to wait for either.
        EXPECT_TRUE(spectrogram.stop());
    }
    EXPECT_EQ(model.passCount(), 0);
    EXPECT_EQ(spectrum.count(), 0);
}

TEST(ViewUpdateThreadsTest, ABatchTheViewNeverTakesIsOfferedAtMost101TimesThenTheThreadWaits)
{
    FakeColumnModel model;
    model.leftOver = true;   // the view never takes a batch
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);
    const FreqViewModelInput state = makeState();

    // The first pass and one more after each of the 101 sleeps.
    const int round = 1 + FreqViewSpectrogramUpdateThread::maxRetrySleeps;
    // With 101 sleeps a round is 102 passes, and the second request below brings the total to 204.
    thread.requestUpdate(state);
    ASSERT_TRUE(waitFor([&] { return model.passCount() >= round; }));
    settle();
    // More passes would mean the retries have no limit. The worker must now sit idle although the
    // batch is still not taken.
    EXPECT_EQ(model.passCount(), round);
    EXPECT_TRUE(thread.isRunning());   // waiting for a request, not ended

    // The next request starts a new round of retries.
    thread.requestUpdate(state);
    ASSERT_TRUE(waitFor([&] { return model.passCount() >= 2 * round; }));
    settle();
    EXPECT_EQ(model.passCount(), 2 * round);
}

TEST(ViewUpdateThreadsTest, ABatchTakenAtOnceGivesOnePassPerRequest)
{
    FakeColumnModel model;
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);
    FreqViewModelInput state = makeState();
    for (int expected = 1; expected <= 3; ++expected) {
        state.setCursorFrame(expected);
        thread.requestUpdate(state);
        state.clearPendingChanges();
        // Each request has to be computed before the next is sent, or two could fold into one pass
        // and the count would fall short.
        ASSERT_TRUE(waitFor([&] { return model.passCount() >= expected; }));
        settle();
        EXPECT_EQ(model.passCount(), expected);
        EXPECT_EQ(model.pass(expected - 1).cursorFrame, expected);
    }
}

TEST(ViewUpdateThreadsTest, AStoppedThreadStartsAgainOnTheNextRequest)
{
    FakeColumnModel model;
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);
    const FreqViewModelInput state = makeState();

    thread.requestUpdate(state);
    ASSERT_TRUE(waitFor([&] { return model.passCount() >= 1; }));
    // The count rises during the pass, so this stop may arrive before the pass is over and has to
    // wait for it.
    EXPECT_TRUE(thread.stop());
    EXPECT_FALSE(thread.isRunning());

    thread.requestUpdate(state);
    ASSERT_TRUE(waitFor([&] { return model.passCount() >= 2; }));
    EXPECT_TRUE(thread.stop());
    // No pause is needed before this check, as the worker has ended and cannot add a pass.
    EXPECT_EQ(model.passCount(), 2);
}

TEST(ViewUpdateThreadsTest, StoppingWithoutWaitingLetsThePassFinishAndLosesNoLaterRequest)
{
    FakeColumnModel model;
    model.holdFirstPass = true;
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);
    FreqViewModelInput state = makeState();

    thread.requestUpdate(state);
    state.clearPendingChanges();
    ASSERT_TRUE(model.entered.tryAcquire(1, 20000));
    // The pass is held: a waiting stop would block here.
    EXPECT_FALSE(thread.stop(false));
    EXPECT_TRUE(thread.isRunning());

    // A request while the asked-to-stop worker still computes must not go
    // to that worker (it leaves without taking it): a new worker computes
    // it once the old one is gone. The request waits for the old worker,
    // so the pass is let go from elsewhere.
    std::unique_ptr<QThread> releaser(QThread::create([&model] {
        // The delay gives requestUpdate() below time to start waiting for the old worker before
        // the gate opens.
        QThread::msleep(30);
        model.gate.release();
    }));
    // Must start before the request. That call blocks until the held pass is over, so a release
    // placed after it in this thread would never be reached.
    releaser->start();
    state.setWidth(130);
    thread.requestUpdate(state);
    state.clearPendingChanges();
    ASSERT_TRUE(waitFor([&] { return model.passCount() >= 2; }));
    releaser->wait();
    settle();
    EXPECT_EQ(model.passCount(), 2);
    EXPECT_EQ(model.pass(1).width, 130);

    // Asked to stop without waiting, an idle worker ends on its own.
    EXPECT_FALSE(thread.stop(false));
    // stop(false) returned false because the worker had not ended yet. Once it has, the same call
    // returns true.
    EXPECT_TRUE(waitFor([&] { return !thread.isRunning(); }));
    EXPECT_TRUE(thread.stop(false));
}

TEST(ViewUpdateThreadsTest, SynchronousRequestsComputeOnTheCallerAndNotifyTheirOwnCallback)
{
    struct Case
    {
        bool egg;
        const char* name;
    };
    const Case cases[] = {{false, "spectrogram"}, {true, "EGG history"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeColumnModel model;
        FakeThreadOwner owner;
        std::unique_ptr<FreqViewSpectrogramUpdateThread> thread;
        // Both kinds are driven through the base class pointer, so the same steps run for each and
        // only the owner callback differs.
        if (c.egg)
            thread = std::make_unique<EggHistoryUpdateThread>(&owner, &model);
        else
            thread = std::make_unique<FreqViewSpectrogramUpdateThread>(&owner, &model);
        // From here requestUpdate() computes before it returns, which is why the checks below do
        // not wait.
        thread->setSynchronous(true);

        // A new thread's first pass computes everything.
        FreqViewModelInput state = makeState();
        // The state has nothing pending, yet level 0 is expected: a thread that has computed
        // nothing cannot rely on earlier columns.
        thread->requestUpdate(state);
        ASSERT_EQ(model.passCount(), 1);
        EXPECT_EQ(model.pass(0).thread, QThread::currentThread());
        EXPECT_TRUE(model.pass(0).analyzerMutexHeld);
        EXPECT_EQ(model.pass(0).updateLevel, 0);
        EXPECT_FALSE(thread->isRunning());

        // Columns {10, 110} of hop 441.
        const std::vector<FrameRange> expected{FrameRange(4410, 48510)};
        // The callback carries frames, not columns: 10 * 441 = 4410 and 110 * 441 = 48510.
        EXPECT_EQ(c.egg ? owner.egg() : owner.spectrogram(), expected);
        EXPECT_TRUE((c.egg ? owner.spectrogram() : owner.egg()).empty());

        // Later passes see what changed since, and what was handed over is
        // not handed over twice.
        state.setWidth(90);
        thread->requestUpdate(state);
        state.clearPendingChanges();
        // Nothing is pending now, but the request still gives a pass. Its level of 7 shows that
        // the width change was used up by the pass before.
        thread->requestUpdate(state);
        ASSERT_EQ(model.passCount(), 3);
        EXPECT_EQ(model.pass(1).updateLevel, 1);
        EXPECT_EQ(model.pass(1).width, 90);
        EXPECT_EQ(model.pass(2).updateLevel, 7);
        EXPECT_EQ(owner.spectrogram().size() + owner.egg().size(), 3u);
    }
}

TEST(ViewUpdateThreadsTest, ComputeNowClearsTheStateAndReportsALeftOverBatch)
{
    FakeColumnModel model;
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);
    for (bool leftOver : {false, true}) {
        model.leftOver = leftOver;
        FreqViewModelInput state = makeState();
        // Leaves a change pending, so that the checks below can see computeNow() clear it in the
        // caller's own state.
        state.setWidth(50);
        EXPECT_EQ(thread.computeNow(state), leftOver);
        EXPECT_EQ(state.updateLevel, 7);
        EXPECT_FALSE(state.settingsChanged);
    }
    // The owner is told about the columns in both rounds, also when the batch was left over.
    EXPECT_EQ(owner.spectrogram().size(), 2u);
}

TEST(ViewUpdateThreadsTest, AThreadWithoutAModelComputesNothing)
{
    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, static_cast<SpectrogramUpdateTarget*>(nullptr));
    FreqViewModelInput state = makeState();
    state.setWidth(50);
    // False means no batch is left over. The pending change is still cleared, so the caller does
    // not carry it into later calls.
    EXPECT_FALSE(thread.computeNow(state));
    EXPECT_EQ(state.updateLevel, 7);
    EXPECT_TRUE(owner.spectrogram().empty());
}

// --- spectrum thread ------------------------------------------------------------------

TEST(ViewUpdateThreadsTest, SpectrumRequestsDuringAPassGiveOneMorePassWithTheLatestValues)
{
    // Three requests give two passes: frame 100 is being computed when 200 and 300 arrive, and 300
    // replaces 200 before the worker looks again.
    FakeSpectrum spectrum;
    spectrum.holdFirstPass = true;
    FakeThreadOwner owner;
    FreqViewSpectrumUpdateThread thread(&owner, &spectrum);

    thread.requestSpectrum(100, 1000, false);
    ASSERT_TRUE(spectrum.entered.tryAcquire(1, 20000));
    thread.requestSpectrum(200, 1000, false);
    thread.requestSpectrum(300, 2000, true);
    spectrum.gate.release();

    ASSERT_TRUE(waitFor([&] { return spectrum.count() >= 2; }));
    settle();
    ASSERT_EQ(spectrum.count(), 2);
    EXPECT_EQ(spectrum.at(0).frame, 100);
    EXPECT_EQ(spectrum.at(1).frame, 300);
    // Frame, total and averaging flag must all come from the last request, not be mixed with those
    // of the one it replaced.
    EXPECT_EQ(spectrum.at(1).totalFrames, 2000);
    EXPECT_TRUE(spectrum.at(1).averaged);
    EXPECT_EQ(spectrum.publishes.load(), 2);
    EXPECT_EQ(owner.spectra.load(), 2);
}

TEST(ViewUpdateThreadsTest, ASpectrumWithoutPixelExtentEndsTheThreadUntilTheNextRequest)
{
    FakeSpectrum spectrum;
    spectrum.extent = 0;
    FakeThreadOwner owner;
    FreqViewSpectrumUpdateThread thread(&owner, &spectrum);

    thread.requestSpectrum(50, 1000, false);
    // Unlike an idle worker, which waits for work, this one ends, so the test can wait for
    // isRunning() to turn false.
    ASSERT_TRUE(waitFor([&] { return !thread.isRunning(); }));
    EXPECT_EQ(spectrum.count(), 0);
    EXPECT_EQ(owner.spectra.load(), 0);

    // The next request starts it again, now with a pane to fill.
    spectrum.extent = 300;
    thread.requestSpectrum(60, 1000, true);
    ASSERT_TRUE(waitFor([&] { return spectrum.count() >= 1; }));
    EXPECT_EQ(spectrum.at(0).frame, 60);
    EXPECT_TRUE(spectrum.at(0).averaged);
    EXPECT_TRUE(thread.isRunning());
}

TEST(ViewUpdateThreadsTest, StoppingTheSpectrumThreadForgetsTheRequestedFrame)
{
    FakeSpectrum spectrum;
    FakeThreadOwner owner;
    FreqViewSpectrumUpdateThread thread(&owner, &spectrum);
    // -1 stands for no requested frame, both before the first request and after a stop.
    EXPECT_EQ(thread.getRequestedFrame(), -1);
    thread.requestSpectrum(777, 1000, false);
    EXPECT_EQ(thread.getRequestedFrame(), 777);
    ASSERT_TRUE(waitFor([&] { return spectrum.count() >= 1; }));
    // Resetting the frame must not keep the thread from being used again, which the request for
    // 888 checks.
    EXPECT_TRUE(thread.stop());
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getRequestedFrame(), -1);

    thread.requestSpectrum(888, 1000, false);
    ASSERT_TRUE(waitFor([&] { return spectrum.count() >= 2; }));
    EXPECT_EQ(spectrum.at(1).frame, 888);
}

TEST(ViewUpdateThreadsTest, DestroyingRunningThreadsStopsThemFirst)
{
    FakeColumnModel model;
    model.leftOver = true;   // keeps the spectrogram thread busy retrying
    FakeSpectrum spectrum;
    FakeThreadOwner owner;
    {
        EggHistoryUpdateThread egg(&owner, &model);
        FreqViewSpectrumUpdateThread spectrumThread(&owner, &spectrum);
        // The state is a temporary that is gone after this statement, so the worker has to compute
        // from its own copy.
        egg.requestUpdate(makeState());
        spectrumThread.requestSpectrum(10, 100, false);
        // Makes sure both workers are really running when the scope ends and their destructors
        // have to stop them.
        ASSERT_TRUE(waitFor([&] { return model.passCount() >= 1 && spectrum.count() >= 1; }));
    }
    // Every notification went to the EGG callback, none after destruction.
    const int passes = model.passCount();
    settle();
    EXPECT_EQ(model.passCount(), passes);
    EXPECT_TRUE(owner.spectrogram().empty());
    // Equal counts mean that a pass interrupted by the destructor still finished and sent its
    // notification before the thread was gone.
    EXPECT_EQ(owner.egg().size(), static_cast<size_t>(passes));
}

// --- over the session's spectrogram model ------------------------------------------------

namespace {

constexpr int32_t sineRate = 44100;

// A mono 440 Hz tone at half amplitude. Samples are computed from the absolute frame number, so
// blocks read at different starts join without a phase jump.
class SineSource : public WaveViewModelDataSource
{
public:
    explicit SineSource(int32_t frames) : frames(frames) {}
    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return sineRate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        for (int32_t i = 0; i < count; ++i) {
            // Widened before adding, so a start near the int32_t limit cannot overflow. Frames
            // before 0 or past the end read as silence, as a window at the edge of the file may
            // reach there.
            const int64_t f = int64_t(start) + i;
            out[i] = f >= 0 && f < frames ? static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * f / sineRate))
                                          : 0.0f;
        }
    }
    int32_t frames;
};

}  // namespace

TEST(ViewUpdateThreadsTest, TheWorkerHandsTheSessionsSpectrogramColumnsToTheView)
{
    constexpr int32_t columns = 40;
    constexpr int32_t hop = 1102;
    SineSource source(sineRate * 2);
    FrequencyAnalyzer analyzer;
    analyzer.init(sineRate, 2048, 2048, FrequencyAnalyzer::Hann, -60.0);
    FreqViewModelSpectrogram model(&source, &analyzer);
    // A linear axis of 4000 Hz over 256 pixels is 15.625 Hz per pixel, which puts the 440 Hz tone
    // near pixel 28.
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 4000.0, false);
    axis.setPixelExtent(256);
    // Column count and bin count must agree with the state filled in below, since the model is set
    // up from one and asked to compute from the other.
    FrequencyViewSettings settings;
    settings.columnCapacity = columns;
    settings.pixelCount = 256;
    settings.binCount = 1024;
    settings.rate = sineRate;
    settings.axis = axis;
    model.setSettings(settings, true);

    FreqViewModelInput state;
    // The fields are written directly rather than through the setters, so the test relies on a new
    // thread's first pass computing everything.
    state.width = columns;
    state.columnCount = columns;
    state.windowSize = 2048;
    state.binCount = 1024;
    state.hopSize = hop;
    state.totalFrames = source.frames;
    // Two seconds are 88200 frames, and 88200 / 1102 gives 80 whole columns. The 40 requested ones
    // are the first half, clear of the end of the file.
    state.fileColumns = FrameRange(0, source.frames / hop);
    state.requestedColumns = FrameRange(0, columns);
    state.visibleColumns = state.requestedColumns;
    state.intensityRange = 100.0;

    FakeThreadOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &model);
    thread.requestUpdate(state);
    ASSERT_TRUE(waitFor([&] { return !owner.spectrogram().empty(); }));
    // The worker must have ended before the buffer is read below, as it would otherwise be free to
    // write there.
    EXPECT_TRUE(thread.stop());
    // 40 columns of 1102 frames make the range 0 to 44080.
    EXPECT_EQ(owner.spectrogram().front(), FrameRange(0, columns * hop));

    ColumnBatch& batch = model.getBuffer().front();
    ASSERT_TRUE(batch.holdsData());
    const double tonePixel = axis.frequencyToPosition(440.0);
    const std::vector<float>& positions = batch.resampler.getPositions();
    for (int32_t column = 0; column < columns; ++column) {
        const float* values = batch.columnPointer(column);
        // Stops the test here, because the search below would read through a null pointer.
        ASSERT_NE(values, nullptr) << "column " << column;
        const float* peak = std::max_element(values, values + batch.columnHeight());
        // The index of the largest value is turned into a pixel position before comparing, since
        // values need not lie one per pixel. One pixel, about 16 Hz, is allowed because the tone
        // falls between two analysis bins.
        ASSERT_NEAR(positions[static_cast<size_t>(peak - values)], tonePixel, 1.0) << "column " << column;
    }
}
