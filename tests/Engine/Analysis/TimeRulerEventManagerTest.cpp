/*
 * Drives the event manager of a session window tick by tick and checks which listeners and update
 * threads each tick reaches. A test changes the time models, which raises a pending update level,
 * then calls updateViews and looks at what the spies recorded. Most spies write to one shared log,
 * so the order between different listener lists is checked as well. The spectrogram thread is set
 * to work synchronously and its passes can be checked right after a tick, while the spectrum
 * thread runs on its own and is waited for. On the spectrogram's model, level 7 means that nothing
 * is pending.
 */
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/AnalysisWaitTestSupport.h"
#include "Analysis/EggContactQuotient.h"
#include "Analysis/RangeModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Options/AnalyzerData.h"
#include "Options/QuillonOptions.h"
#include "Analysis/FreqViewModelInput.h"
#include <QMutexLocker>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double rulerRate = 44100.0;
constexpr int32_t rulerTotalFrames = 441000;
constexpr int32_t rulerHop = 441;
constexpr int32_t window = 1024;

using AnalysisWaitTestSupport::waitFor;

// Every notification of every spy, in call order.
using CallLog = std::vector<std::string>;

// Writes a notification as text, such as "cursorMoved(100,44100)", or "soundGrew()" without
// arguments. Doubles go through the stream's default format: 1.0 becomes "1", and values that
// agree in six significant digits look equal.
template <typename... Args>
std::string call(const char* name, const Args&... args)
{
    std::ostringstream text;
    text << name << "(";
    // With an empty argument pack the fold below expands to nothing and the separator is not read,
    // hence the attribute.
    [[maybe_unused]] const char* separator = "";
    ((text << separator << args, separator = ","), ...);
    text << ")";
    return text.str();
}

struct RangedSpy : RangedViewBase
{
    explicit RangedSpy(CallLog& log) : RangedViewBase(nullptr), log(log) {}
    void beginSelectionDrag(const QPoint&, int32_t) override {}
    void onSoundGrew() override { log.push_back(call("soundGrew")); }
    CallLog& log;
};

// Counts instead of logging, so registering it does not change the call sequences other checks
// expect.
struct PlaybackSpy : PlaybackCursorListener
{
    void onPlaybackCursorMoved() override { ++moves; }
    int moves = 0;
};

// The name goes in front of each entry, so several of these spies can share a log and still be
// told apart. Only the pointer is kept; the text must outlive the spy.
struct FreqRangeSpy : FreqViewRangeListener
{
    explicit FreqRangeSpy(CallLog& log, const char* name = "freq") : log(log), name(name) {}
    void onRangeShown(const FrameRange& f, const TimeRange& s) override
    {
        log.push_back(std::string(name) + "." + call("rangeShown", f.start, f.end, s.start, s.end));
    }
    void onRangeChanged() override { log.push_back(std::string(name) + "." + call("rangeChanged")); }
    void onCursorMoved(int32_t pixel, int32_t frame) override
    {
        log.push_back(std::string(name) + "." + call("cursorMoved", pixel, frame));
    }
    void onRangeRefresh() override { log.push_back(std::string(name) + "." + call("rangeRefresh")); }
    CallLog& log;
    const char* name;
};

struct WaveRangeSpy : WaveViewRangeListener
{
    explicit WaveRangeSpy(CallLog& log) : log(log) {}
    void onTimeRangeShown(const TimeRange&) override { log.push_back("wave.timeRangeShown"); }
    void onWaveRangeChanged() override { log.push_back("wave.waveRangeChanged"); }
    void onCursorTime(double seconds) override { log.push_back(call("wave.cursorTime", seconds)); }
    CallLog& log;
};

struct RulerSpy : TimeRulerListener
{
    explicit RulerSpy(CallLog& log) : log(log) {}
    void onFullUpdate() override { log.push_back("ruler.fullUpdate"); }
    void onPartialUpdate() override { log.push_back("ruler.partialUpdate"); }
    void onCursorMoved(int32_t pixel, int32_t frame) override { log.push_back(call("ruler.cursorMoved", pixel, frame)); }
    CallLog& log;
};

// The thread notifications, counted (they come from the update threads).
struct ThreadSpy : FreqViewRangeThreadListener, SpectrumUpdateListener, EggHistoryListener
{
    void onColumnsReady(const FrameRange& f) override
    {
        // Guards both vectors, since the columns and the EGG history are reported by different
        // threads.
        QMutexLocker lock(&mutex);
        columns.push_back(f);
    }
    void onSpectrumUpdated() override { ++spectra; }
    void onEggHistoryUpdated(const FrameRange& f) override
    {
        QMutexLocker lock(&mutex);
        egg.push_back(f);
    }
    QMutex mutex;
    std::vector<FrameRange> columns;
    std::vector<FrameRange> egg;
    std::atomic<int> spectra{0};
};

// Stands in for the spectrogram computation and only records the update level of each state it is
// given, so the length of levels is the number of passes.
class CountingColumnModel : public SpectrogramUpdateTarget
{
public:
    QMutex* getAnalyzerMutex() override { return &analyzerMutex; }
    void update(const FreqViewModelInput& state) override
    {
        QMutexLocker lock(&mutex);
        levels.push_back(state.updateLevel);
    }
    bool publish() override { return false; }
    int passes()
    {
        QMutexLocker lock(&mutex);
        return static_cast<int>(levels.size());
    }

    // Handed out to the caller, which may hold it during update. The list needs a mutex of its
    // own, because a QMutex cannot be locked twice by the same thread unless it is recursive.
    QMutex analyzerMutex;
    QMutex mutex;
    std::vector<int32_t> levels;
};

struct SpectrumCall
{
    int32_t frame;
    int32_t totalFrames;
    bool averaged;
};

class RecordingSpectrum : public SpectrumUpdateTarget
{
public:
    int32_t getPixelExtent() override { return 300; }
    void computeSpectrum(int32_t frame, int32_t total, bool averaged) override
    {
        QMutexLocker lock(&mutex);
        calls.push_back({frame, total, averaged});
    }
    void publish() override {}
    void takeFront() override { ++fronts; }
    // Returns a copy taken under the lock, so a test can look at it while the spectrum thread adds
    // further calls.
    std::vector<SpectrumCall> taken()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }

    QMutex mutex;
    std::vector<SpectrumCall> calls;
    std::atomic<int> fronts{0};
};

// Two channels, the second one the EGG.
class StereoSource : public WaveViewModelDataSource
{
public:
    int32_t getNumFrames() override { return rulerTotalFrames; }
    int32_t getNumChannels() override { return 2; }
    int32_t getChannelSelection() override { return 0; }
    void readFloatFrames(float* out, int32_t, int32_t count, bool singleChannel, bool) override
    {
        // The product is taken in 64 bits, as count times 2 could overflow an int32_t.
        std::fill(out, out + int64_t(count) * (singleChannel ? 1 : 2), 0.0f);
    }
    int32_t getSampleRate() override { return static_cast<int32_t>(rulerRate); }
};

// A session window's time models at 44.1 kHz: 200 spectrogram columns of hop
// 441 over a 10 s sound, the main waveform and the time ruler on 400 pixels.
class TimeRulerEventManagerTest : public testing::Test
{
protected:
    TimeRulerEventManagerTest()
        : ruler(&freq, nullptr), wave(&freq, &ruler), options(false), manager(makeModels())
    {
        // These calls leave updates pending on the models; the first updateViews takes them up.
        // Tests that care only about later changes run settleViews first.
        wave.setSampleRate(rulerRate);
        ruler.setSampleRate(rulerRate);
        freq.setWindow(window, window / 2);
        freq.setTotalFrames(rulerTotalFrames);
        freq.setDisplayMode(2, 0);
        freq.setWidth(200);
        freq.setHopSize(rulerHop);
        freq.requestColumnRange(FrameRange(0, 200));
        wave.setPixelWidth(400);
        ruler.setPixelWidth(400);
        // A pass then runs inside updateViews, so its result is there as soon as the call returns.
        manager.getSpectrogramThread().setSynchronous(true);
        manager.setEnabled(true);
        manager.setSpectrogramEnabled(true);
        manager.addRangedView(&ranged);
        manager.addFreqViewRangeListener(&freqSpy);
        manager.addWaveViewRangeListener(&waveSpy);
        manager.addTimeRulerListener(&rulerSpy);
        manager.addFreqViewRangeThreadListener(&threadSpy);
        manager.addEggHistoryListener(&threadSpy);
    }

    // Runs before the members are destroyed, so that no update thread is still working on the
    // models.
    ~TimeRulerEventManagerTest() override { manager.stopThreads(); }

    // Called from the initialiser list. It may take the addresses of the other members because the
    // manager is declared after them.
    TimeRulerModels makeModels()
    {
        TimeRulerModels m;
        m.waveInput = &wave;
        m.waveOutput = &waveOutput;
        m.freqInput = &freq;
        m.rulerInput = &ruler;
        m.rulerOutput = &rulerOutput;
        m.analysisFlagA = &flagA;
        m.analysisFlagB = &flagB;
        m.options = &options;
        m.spectrogramTarget = &columns;
        m.spectrumTarget = &spectrum;
        return m;
    }

    // One tick that takes up the set-up; afterwards nothing is pending.
    void settleViews()
    {
        // Without this tick the pending set-up would mix with the change under test. The log and
        // the recorded passes are then emptied, so later checks see only what the test caused.
        manager.updateViews(false);
        log.clear();
        columns.levels.clear();
    }

    // The order matters: ruler takes a pointer to freq, and wave takes pointers to both.
    FreqViewModelInput freq;
    WaveViewModelInput ruler;
    WaveViewModelInput wave;
    MainWaveViewModelOutput waveOutput;
    WaveViewModelOutput rulerOutput;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    Options::QuillonOptions options;
    CountingColumnModel columns;
    RecordingSpectrum spectrum;
    // Must come before the spies, which keep a reference to it.
    CallLog log;
    RangedSpy ranged{log};
    FreqRangeSpy freqSpy{log};
    WaveRangeSpy waveSpy{log};
    RulerSpy rulerSpy{log};
    ThreadSpy threadSpy;
    // Last, so that it is built after all it points to and destroyed before it.
    TimeRulerEventManager manager;
};

}  // namespace

// The set-up counts as a change of everything: one pass covers 200 columns of 441 frames, frames 0
// to 88200, and the ruler takes over the same range. The waveform hears of it before the ruler's
// listeners, and both models end with nothing pending.
TEST_F(TimeRulerEventManagerTest, TheFirstTickComputesTheSpectrogramAndShowsTheTimeRuler)
{
    manager.updateViews(false);
    EXPECT_EQ(columns.passes(), 1);
    ASSERT_EQ(threadSpy.columns.size(), 1u);
    EXPECT_EQ(threadSpy.columns[0], FrameRange(0, 200 * rulerHop));
    // The time ruler shows the spectrogram's frames.
    EXPECT_EQ(ruler.visibleFrames, FrameRange(0, 200 * rulerHop));
    EXPECT_EQ(ruler.updateLevel, WaveViewModelInputBase::Nothing);
    EXPECT_EQ(freq.updateLevel, 7);
    const CallLog expected{"wave.timeRangeShown", "ruler.fullUpdate"};
    EXPECT_EQ(log, expected);
}

TEST_F(TimeRulerEventManagerTest, ATickAtLevel7WithAnUnchangedTimeRulerOnlyClearsPendingChanges)
{
    settleViews();
    // Set directly rather than through invalidate, so the level stays at 7 and the tick has flags
    // to clear but no work to do.
    freq.settingsChanged = true;
    freq.columnsInvalid = true;
    ASSERT_EQ(freq.updateLevel, 7);

    EXPECT_FALSE(manager.updateViews(false));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(columns.passes(), 0);
    EXPECT_FALSE(manager.getSpectrumThread().isRunning());
    EXPECT_FALSE(freq.settingsChanged);
    EXPECT_FALSE(freq.columnsInvalid);
    EXPECT_EQ(freq.updateLevel, 7);
    EXPECT_EQ(ruler.updateLevel, WaveViewModelInputBase::Nothing);
}

// The cursor frame 44100 falls on column 44100 / 441 = 100 and at 1.0 s. The ruler's listeners get
// that spectrogram column too, although the ruler is 400 pixels wide and 100 is not its own pixel
// for this frame. The EGG model is centred on the same frame.
TEST_F(TimeRulerEventManagerTest, ACursorMoveNotifiesTheThreePositionListsAndNotTheSpectrogram)
{
    StereoSource source;
    ShortTermWaveViewModelBase egg(&source);
    manager.setShortTermWaveViewModel(&egg);
    settleViews();

    freq.setCursorFrame(44100);   // pixel 100 of the 200 columns
    ASSERT_EQ(freq.updateLevel, 5);
    manager.updateViews(false);

    const CallLog expected{call("freq.cursorMoved", 100, 44100), call("wave.cursorTime", 1.0),
                           call("ruler.cursorMoved", 100, 44100)};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(columns.passes(), 0);
    EXPECT_EQ(egg.getCentreFrame(), 44100);
    EXPECT_EQ(freq.updateLevel, 7);
}

// Level 4 tells the ranged views, level 6 asks the range listeners to refresh, and levels 2 and 3
// compute columns. With the spectrogram off, level 2 computes nothing, yet the level still returns
// to 7 and does not wait for it to be turned on.
TEST_F(TimeRulerEventManagerTest, EachLevelReachesItsOwnListeners)
{
    struct Case
    {
        int32_t level;
        bool spectrogramEnabled;
        CallLog views;
        int spectrogramPasses;
    };
    const Case cases[] = {
        {4, true, {"soundGrew()"}, 0},
        {6, true, {"freq.rangeRefresh()"}, 0},
        {3, true, {}, 1},
        {2, true, {}, 1},
        {2, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " spectrogram " << c.spectrogramEnabled);
        manager.setSpectrogramEnabled(c.spectrogramEnabled);
        settleViews();
        freq.invalidate(c.level);
        manager.updateViews(false);
        CallLog views;
        for (const std::string& entry : log) {
            // rfind with position 0 tests for a prefix. Ruler and waveform entries are left out
            // because only the other listeners are compared here.
            if (entry.rfind("ruler.", 0) != 0 && entry.rfind("wave.", 0) != 0)
                views.push_back(entry);
        }
        EXPECT_EQ(views, c.views);
        EXPECT_EQ(columns.passes(), c.spectrogramPasses);
        EXPECT_EQ(freq.updateLevel, 7);
    }
}

// The analysed frame is the play position 1000 or, after a cursor move, the cursor at 22050. Half
// a window, 512 frames, is added, giving 1512 and 22562, except when the spectrum is set to be at
// the cursor, where 1000 is used as it is. A hover cursor or a cursor move gives a single block
// instead of an average.
TEST_F(TimeRulerEventManagerTest, SpectraAreAskedForWhereTheLevelSays)
{
    struct Case
    {
        const char* name;
        int32_t level;
        bool atCursor;
        bool hover;
        SpectrumCall expected;
    };
    // Play position 1000; cursor at frame 22050 (inside the visible frames).
    const Case cases[] = {
        {"sound grew, averaged", 4, false, false, {1000 + window / 2, rulerTotalFrames, true}},
        {"sound grew, hover cursor", 4, false, true, {1000 + window / 2, rulerTotalFrames, false}},
        {"cursor move, one block", 5, false, false, {22050 + window / 2, rulerTotalFrames, false}},
        {"range, half a window on", 2, false, false, {1000 + window / 2, rulerTotalFrames, true}},
        {"range, at the cursor", 2, true, false, {1000, rulerTotalFrames, true}},
    };
    manager.setLiveSpectrumEnabled(true);
    wave.setCursorFrame(1000);
    settleViews();
    // The settling tick may itself have started a pass. Stopping the thread first keeps that call
    // out of the count taken next.
    manager.getSpectrumThread().stop();
    size_t seen = spectrum.taken().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setSpectrumAtCursor(c.atCursor);
        freq.setUseHoverCursor(c.hover);
        // setCursorFrame raises level 5 by itself and also supplies the position, so this case
        // does not go through invalidate.
        if (c.level == 5)
            freq.setCursorFrame(22050);
        else
            freq.invalidate(c.level);
        manager.updateViews(false);
        ASSERT_TRUE(waitFor([&] { return spectrum.taken().size() > seen; }));
        const SpectrumCall got = spectrum.taken().back();
        EXPECT_EQ(got.frame, c.expected.frame);
        EXPECT_EQ(got.totalFrames, c.expected.totalFrames);
        EXPECT_EQ(got.averaged, c.expected.averaged);
        // Let the pass end before the next case.
        manager.getSpectrumThread().stop();
        seen = spectrum.taken().size();
    }
}

// A spectrum is computed only if the request is not 0 and someone needs it: the live view or a
// snap mode other than 0. The manager holds a pointer to the options, so a new snapMode applies
// from the next tick.
TEST_F(TimeRulerEventManagerTest, NoSpectrumIsAskedForWithoutASpectrumViewOrPeakSnapping)
{
    struct Case
    {
        bool live;
        int32_t snapMode;
        int32_t request;
        bool expected;
    };
    const Case cases[] = {
        {false, 0, 1, false},
        {false, 2, 1, true},
        {true, 0, 1, true},
        {true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "live " << c.live << " snap " << c.snapMode << " request " << c.request);
        manager.setLiveSpectrumEnabled(c.live);
        options.snapMode = c.snapMode;
        freq.setSpectrumRequest(c.request);
        settleViews();
        manager.getSpectrumThread().stop();
        const size_t before = spectrum.taken().size();
        freq.invalidate(2);
        manager.updateViews(false);
        if (c.expected)
            ASSERT_TRUE(waitFor([&] { return spectrum.taken().size() > before; }));
        else
            QThread::msleep(40);   // room for a wrongly asked-for pass
        EXPECT_EQ(spectrum.taken().size() > before, c.expected);
    }
}

// With no listener nobody would fetch the finished spectrum, so the manager takes it out itself.
// Once a listener is registered, it is told and the result is left for it, which is why the count
// of fronts stays at 1.
TEST_F(TimeRulerEventManagerTest, SpectrumResultsAreTakenOutWhenNoSpectrumViewIsRegistered)
{
    manager.onSpectrumReady();
    EXPECT_EQ(spectrum.fronts.load(), 1);
    EXPECT_EQ(threadSpy.spectra.load(), 0);

    manager.addSpectrumUpdateListener(&threadSpy);
    manager.onSpectrumReady();
    EXPECT_EQ(spectrum.fronts.load(), 1);
    EXPECT_EQ(threadSpy.spectra.load(), 1);
}

TEST_F(TimeRulerEventManagerTest, OwnerCallbacksReachTheirOwnListeners)
{
    manager.onSpectrogramColumnsReady(FrameRange(10, 20));
    manager.onEggHistoryReady(FrameRange(30, 40));
    EXPECT_EQ(threadSpy.columns, std::vector<FrameRange>{FrameRange(10, 20)});
    EXPECT_EQ(threadSpy.egg, std::vector<FrameRange>{FrameRange(30, 40)});
}

// Adding a listener twice neither calls it twice nor moves it to the end, and removing one that is
// not listed does nothing.
TEST_F(TimeRulerEventManagerTest, ListenersAreListedOnceInOrderAndRemovedKeepingTheOrder)
{
    CallLog ordered;
    FreqRangeSpy a(ordered, "a"), b(ordered, "b"), c(ordered, "c");
    manager.removeFreqViewRangeListener(&freqSpy);
    manager.addFreqViewRangeListener(&a);
    manager.addFreqViewRangeListener(&b);
    manager.addFreqViewRangeListener(&a);   // already listed
    manager.addFreqViewRangeListener(&c);
    manager.notifyFreqViewRangeListeners();
    EXPECT_EQ(ordered, (CallLog{"a.rangeChanged()", "b.rangeChanged()", "c.rangeChanged()"}));

    ordered.clear();
    manager.removeFreqViewRangeListener(&b);
    manager.removeFreqViewRangeListener(&b);   // no longer listed
    manager.notifyFreqViewRangeListeners();
    EXPECT_EQ(ordered, (CallLog{"a.rangeChanged()", "c.rangeChanged()"}));
}

// Times are frames divided by the sample rate: 44100 and 88200 become 1 s and 2 s.
TEST_F(TimeRulerEventManagerTest, ASpectrogramRangeIsShownWithItsTime)
{
    manager.notifySpectrogramRange(FrameRange(44100, 88200));
    EXPECT_EQ(log, CallLog{"freq." + call("rangeShown", 44100, 88200, 1.0, 2.0)});
}

// Told once per tick on which the play position moved, and never otherwise.
TEST_F(TimeRulerEventManagerTest, PlaybackCursorListenersHearOfEachMoveOfThePlayPosition)
{
    // Moves are found by comparing the position between ticks, so a second tick without a change
    // stays silent.
    PlaybackSpy first, second;
    manager.addPlaybackCursorListener(&first);
    manager.addPlaybackCursorListener(&second);
    manager.addPlaybackCursorListener(&first);   // already listed
    settleViews();
    EXPECT_EQ(first.moves, 0) << "no play position yet";

    wave.setCursorFrame(1000);
    manager.updateViews(false);
    EXPECT_EQ(first.moves, 1);
    EXPECT_EQ(second.moves, 1);
    manager.updateViews(false);
    EXPECT_EQ(first.moves, 1) << "the position did not move";

    manager.removePlaybackCursorListener(&second);
    wave.setCursorFrame(2000);
    manager.updateViews(false);
    EXPECT_EQ(first.moves, 2);
    EXPECT_EQ(second.moves, 1) << "removed";

    manager.setEnabled(false);
    wave.setCursorFrame(3000);
    manager.updateViews(false);
    EXPECT_EQ(first.moves, 2) << "not enabled";
}

// The level left by the set-up is 0. The cursor move would ask for level 5 but does not replace
// the lower one, and the tick leaves it pending because the manager is not enabled.
TEST_F(TimeRulerEventManagerTest, NothingHappensWhileNotEnabled)
{
    manager.setEnabled(false);
    freq.setCursorFrame(100);
    manager.updateViews(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(columns.passes(), 0);
    EXPECT_EQ(freq.updateLevel, 0);
}

TEST_F(TimeRulerEventManagerTest, UpdatingTheWaveRangeTellsTheTimeRulerListeners)
{
    settleViews();
    manager.updateWaveViewRange(true);
    EXPECT_EQ(log, CallLog{"ruler.fullUpdate"});
    EXPECT_EQ(wave.updateLevel, WaveViewModelInputBase::Nothing);
}

// Enabling and setting the models may come in either order; the thread appears when both are there
// and goes when either is withdrawn. A pointer from getEggHistoryThread must therefore be fetched
// again after such a change.
TEST_F(TimeRulerEventManagerTest, TheEggHistoryThreadExistsOnlyWhileEnabledWithModels)
{
    CountingColumnModel eggColumns;
    FreqViewModelInput eggInput;

    manager.setEggHistoryEnabled(true);
    EXPECT_EQ(manager.getEggHistoryThread(), nullptr);   // no models yet

    manager.setEggHistoryModels(&eggInput, &eggColumns);
    EggHistoryUpdateThread* thread = manager.getEggHistoryThread();
    ASSERT_NE(thread, nullptr);
    manager.setEggHistoryEnabled(true);
    EXPECT_EQ(manager.getEggHistoryThread(), thread);   // enabling twice makes one thread

    manager.setEggHistoryEnabled(false);
    EXPECT_EQ(manager.getEggHistoryThread(), nullptr);
    manager.setEggHistoryEnabled(true);
    EXPECT_NE(manager.getEggHistoryThread(), nullptr);
    // The cast gives the second argument a pointer type, which a bare nullptr would leave open.
    manager.setEggHistoryModels(nullptr, static_cast<SpectrogramUpdateTarget*>(nullptr));
    EXPECT_EQ(manager.getEggHistoryThread(), nullptr);
}

TEST_F(TimeRulerEventManagerTest, ARangeChangeFeedsTheEggHistoryWhenTheEggModelHasAChannel)
{
    StereoSource source;
    ShortTermWaveViewModelBase egg(&source);
    egg.init(static_cast<int32_t>(rulerRate), Options::AnalyzerData());
    CountingColumnModel eggColumns;
    FreqViewModelInput eggInput;
    eggInput.setSecondsPerFrame(1.0 / rulerRate);
    // The history's window is the EGG model's block length, known only after init above.
    eggInput.setWindow(egg.getBlockLength(), egg.getBlockLength() / 2);
    eggInput.setDisplayMode(2, 0);
    eggInput.setWidth(200);
    manager.setShortTermWaveViewModel(&egg);
    manager.setEggHistoryModels(&eggInput, &eggColumns);
    manager.setEggHistoryEnabled(true);
    // Possible only now, since the thread does not exist before the models are set and the history
    // is enabled.
    manager.getEggHistoryThread()->setSynchronous(true);

    manager.updateViews(false);
    EXPECT_EQ(eggColumns.passes(), 1);
    EXPECT_EQ(eggInput.totalFrames, rulerTotalFrames);
    // Handed over: nothing stays pending on the EGG history's model.
    EXPECT_EQ(eggInput.updateLevel, 7);
    ASSERT_EQ(threadSpy.egg.size(), 1u);
    EXPECT_EQ(threadSpy.egg[0], eggInput.getVisibleFrames());
    EXPECT_FALSE(eggInput.getVisibleFrames().isEmpty());

    // A cursor move leaves it alone.
    freq.setCursorFrame(500);
    manager.updateViews(false);
    EXPECT_EQ(eggColumns.passes(), 1);
}

TEST_F(TimeRulerEventManagerTest, StopThreadsStopsEveryRunningThread)
{
    CountingColumnModel eggColumns;
    FreqViewModelInput eggInput;
    manager.setEggHistoryModels(&eggInput, &eggColumns);
    manager.setEggHistoryEnabled(true);
    manager.getSpectrogramThread().setSynchronous(false);
    manager.setLiveSpectrumEnabled(true);

    // No short-term wave model is set in this test, so the EGG thread is asked directly instead of
    // through a tick.
    manager.getEggHistoryThread()->requestUpdate(eggInput);
    manager.updateViews(false);
    ASSERT_TRUE(waitFor([&] { return columns.passes() >= 1 && eggColumns.passes() >= 1; }));
    // The EGG models are locals and go before the fixture's destructor runs, so the threads have
    // to stop inside the test. The EGG thread object stays and can still be asked whether it is
    // running.
    EXPECT_TRUE(manager.stopThreads());
    EXPECT_FALSE(manager.getSpectrogramThread().isRunning());
    EXPECT_FALSE(manager.getSpectrumThread().isRunning());
    EXPECT_FALSE(manager.getEggHistoryThread()->isRunning());
}
