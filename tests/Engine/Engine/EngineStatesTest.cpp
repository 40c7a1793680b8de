/*
 * Drives the engine through its waiting, playback and recording states without sound hardware and
 * checks what each change does to the devices, the documents and the listeners. The fixture builds
 * an engine over a temporary folder, gives it a player and a recorder that count their calls, and
 * enters the waiting state. The tests play the audio side themselves: they push blocks into the
 * current state or pull frames from the player's source, then tick the state or process events as
 * the GUI thread would. The engine owns the counting devices while the fixture keeps plain
 * pointers to them, so counters are read as differences where earlier steps may have moved them.
 */
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include "Audio/DataSources.h"
#include "Devices/Recorders.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Engine/EngineListeners.h"
#include "Audio/Command.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Tones/ToneDispatcher.h"
#include "Ui/MainApp.h"
#include "Analysis/StreamFilterCache.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "../Devices/MessageCollectorTestSupport.h"
#include "Platform/FileUtils.h"
#include "TestSupport.h"
#include <QDir>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
// A file player that plays nothing but counts what it is asked.
class CountingFilePlayer : public PlayerBase
{
public:
    // The source is kept as a plain pointer and is not pulled from here. A test pulls from it to
    // act as the audio callback, so playback moves on exactly as far as the test asks.
    void setSource(PlayerSource* newSource) override { source = newSource; }
    void setListener(PlayerListener*) override {}
    bool start() override
    {
        // Counted before the result is given, so a refused start counts as well. A test that
        // expects no start at all can therefore rely on the counter staying at 0.
        ++starts;
        return startResult;
    }
    // Each call raises one of the two counters: a stop with abort set shows in aborts alone, a
    // plain one in stops alone. The channel-mode test needs the two apart.
    void stop(bool abort) override { abort ? ++aborts : ++stops; }
    // Ignores its argument and does not follow start or stop: the player counts as run out until a
    // test sets the flag by hand.
    bool isActive(bool) override { return active; }
    bool hasMoreData() const override { return moreData; }
    void setHasMoreData(bool more) override { moreData = more; }
    void waitUntilFinished() override { ++waits; }

    PlayerSource* source = nullptr;
    int starts = 0;
    int stops = 0;
    int aborts = 0;
    int waits = 0;
    bool startResult = true;
    // True at first, so a tick finds playback still under way. Because setHasMoreData can
    // overwrite it, a test that wants the end of the data clears it after playback has started.
    bool moreData = true;
    bool active = false;
};

// A recorder without a device: it remembers the client it is given, and the tests deliver the
// input themselves by calling onAudioInput on that client or on the state.
class CountingRecorder : public RecorderBase
{
public:
    // The parameter hides the member in the initializer, so the member on the left takes the
    // parameter's value. Every start of one object gives this same answer unless a test changes
    // the member.
    explicit CountingRecorder(bool startResult) : startResult(startResult) {}
    bool start() override
    {
        ++starts;
        return startResult;
    }
    void stop(bool) override
    {
        // The counter goes up before the hook runs, so the hook already sees this stop counted.
        // The hook runs inside the engine's stop sequence, on the thread that called it.
        ++stops;
        if (onStop)
            onStop();
    }
    void setClient(RecorderClient* newClient) override { client = newClient; }

    RecorderClient* client = nullptr;
    // Run by each stop, as a recorder's last buffers come while it stops.
    std::function<void()> onStop;
    bool startResult;
    int starts = 0;
    int stops = 0;
};

// Notes the thread of every level report. The list has no lock: the test that feeds input from a
// second thread joins that thread before it reads the list, so even a report on the wrong thread
// would be seen without a race.
struct ThreadProbe : InputLevelListener
{
    std::vector<Qt::HANDLE> threads;
    float lastPeak = 0.0f;
    void onInputLevel(float, float peak) override
    {
        threads.push_back(QThread::currentThreadId());
        lastPeak = peak;
    }
};

// Common ground of the state tests: one engine per test, in the waiting state, with devices that
// count. Tests that need the engine's own devices either replace these or do without the fixture.
class EngineStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes GoogleTest skip the test body, so the tests may use handle,
        // engine, player and recorder without checking them.
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        auto newPlayer = std::make_unique<CountingFilePlayer>();
        // The pointer is taken before the move empties newPlayer. From then on the engine owns the
        // object; a test that sets another player or recorder must no longer use the fixture's
        // pointer to the old one.
        player = newPlayer.get();
        engine->setFilePlayer(std::move(newPlayer));
        auto newRecorder = std::make_unique<CountingRecorder>(true);
        recorder = newRecorder.get();
        engine->setRecorder(std::move(newRecorder));
        // Comes last, so that the waiting state is entered with the counting devices already in
        // place and no real device takes part.
        ASSERT_TRUE(engine->switchToState(AppEngineState::WaitingType));
    }

    // Ends the engine while the temporary folder it was given still exists. The plain pointers
    // engine, player and recorder dangle from here on.
    void TearDown() override { handle.reset(); }

    FileSession* openActiveSession(int32_t frames)
    {
        return EngineTestSupport::openActiveSession(*engine, dir, frames);
    }

    // Gives -1 when there is no current state, so a comparison fails with a readable number where
    // a null pointer would end the whole test program.
    int stateType() const { return engine->getCurrentState() ? engine->getCurrentState()->getType() : -1; }

    // Asks for a recording: the state it entered, recording into a session,
    // or null (with a failure) when none began.
    AppEngineStates::Recording* startRecordingState()
    {
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one. The test goes on after a failure here, so callers must check the
        // result for null before they use it.
        engine->startRecording();
        auto* recording = dynamic_cast<AppEngineStates::Recording*>(engine->getCurrentState());
        EXPECT_NE(recording, nullptr) << "no recording state";
        EXPECT_TRUE(recording && recording->getSession()) << "no session records";
        return recording && recording->getSession() ? recording : nullptr;
    }

    // Bytes of one frame the recorder hands to the store.
    static int32_t recordedFrameBytes(RecordingDestination* store)
    {
        // Asks how many frames fit in 4 bytes and divides back: 16-bit mono gives 2 frames, so 4 /
        // 2 = 2 bytes; 16-bit stereo or float mono gives 1 frame, so 4 bytes. The test for more
        // than 0 avoids a division by zero, and the outer max keeps the result at 1 or more. Exact
        // for frames of 1, 2 or 4 bytes.
        return std::max(1, store->bytesToFrames(4) > 0 ? 4 / store->bytesToFrames(4) : 2);
    }

    // Declared before the engine's handle: members are destroyed in reverse order, so the folder
    // is removed after the engine even where TearDown has not released it.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    CountingFilePlayer* player = nullptr;
    CountingRecorder* recorder = nullptr;
};
}

// The rows fit four times velocity times volume, rounded and capped at 127: 127 at 0.1 is 50.8, so
// 51; 64 at 0.25 stays 64; 127 at 1.0 would be 508 and is held at 127. A volume of a quarter thus
// already gives the full velocity.
TEST(EngineTransportValuesTest, MidiDefaultVelocityFollowsVolumeAndStaysInRange)
{
    struct Case
    {
        int32_t midiVelocity;
        float volume;
        int32_t expected;
    } cases[] = {
        {127, 0.25f, 127}, {127, 0.1f, 51}, {127, 1.0f, 127}, {0, 1.0f, 0}, {64, 0.25f, 64}, {127, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppEngineImplementation::midiDefaultVelocity(c.midiVelocity, c.volume), c.expected)
            << c.midiVelocity << " " << c.volume;
}

// The limit is minutes times 60 divided by the seconds per frame: half a minute at 48000 Hz is 30
// * 48000 = 1440000 frames. Zero or negative minutes, a frame length of zero and a result too
// large for 32 bits (1e9 minutes would be about 2.6e15 frames) all give 0.
TEST(EngineTransportValuesTest, ClearLimitIsTheClearTimeInFrames)
{
    struct Case
    {
        double minutes;
        double secondsPerFrame;
        int32_t expected;
    } cases[] = {
        {1.0, 1.0 / 44100, 2646000}, {0.5, 1.0 / 48000, 1440000}, {0.0, 1.0 / 44100, 0},
        {-1.0, 1.0 / 44100, 0},      {1.0, 0.0, 0},               {1e9, 1.0 / 44100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppEngineStates::Recording::clearLimitFrames(c.minutes, c.secondsPerFrame), c.expected)
            << c.minutes;
}

TEST(PlaybackFrameEstimatorTest, FitsALineFromTheThirdPointAndGivesZeroWhenDegenerate)
{
    PlaybackFrameEstimator estimator;
    // The points lie exactly on y = 44100 x + 1000, as for a 44100 Hz stream that started 1000
    // frames in. The fit must therefore give back both numbers, with room for rounding alone.
    estimator.addPoint(1.0, 44100.0 + 1000.0);
    estimator.addPoint(2.0, 88200.0 + 1000.0);
    EXPECT_EQ(estimator.getSlope(), 0.0);  // not before the third point
    estimator.addPoint(3.0, 132300.0 + 1000.0);
    EXPECT_NEAR(estimator.getSlope(), 44100.0, 1e-6);
    EXPECT_NEAR(estimator.getIntercept(), 1000.0, 1e-6);

    PlaybackFrameEstimator same;
    // All points share x = 5 while y runs from 0 to 300. No line y = a x + b passes through them,
    // and a least-squares fit would divide by zero; the estimator has to answer exactly 0 for both
    // values instead.
    for (int i = 0; i < 4; ++i)
        same.addPoint(5.0, 100.0 * i);
    EXPECT_EQ(same.getSlope(), 0.0);
    EXPECT_EQ(same.getIntercept(), 0.0);
}

TEST_F(EngineStatesTest, PlayWithinTheGuardAfterAStopIsIgnored)
{
    openActiveSession(4410);
    // Puts the last stop at this moment, so the toggle that follows falls inside the guard time
    // and must be dropped without reaching the player.
    engine->getLastStopClock().restart();
    engine->getCurrentState()->togglePlayback(true);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(player->starts, 0);

    // Waits out the guard with 20 ms to spare, so that the same toggle now counts as a new
    // request.
    QThread::msleep(AppEngineStates::Waiting::replayGuardMs + 20);
    engine->getCurrentState()->togglePlayback(true);
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType);
    EXPECT_EQ(player->starts, 1);
    // Compares addresses: the player must read from the fade controller inside the engine's own
    // playback state, not from a copy, or later changes to that controller would not be heard.
    EXPECT_EQ(player->source, &dynamic_cast<AppEngineStates::PlaybackFile*>(
                                  engine->getState(AppEngineState::PlaybackFileType))
                                  ->getFadeController());

    // Toggling again stops; leaving playback restarts the guard.
    engine->getCurrentState()->togglePlayback(true);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    // Comes right after the stop and so falls inside the guard again. The start counter staying at
    // 1 shows that the toggle was dropped, not started and stopped once more.
    engine->getCurrentState()->togglePlayback(true);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(player->starts, 1);
}

TEST_F(EngineStatesTest, PlaybackNeedsFramesAStartingPlayerAndModeOneWaits)
{
    // No session, then an empty one: nothing starts.
    engine->startPlayback(0);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    // This session is active but holds no frames, which is a different case from having no session
    // at all.
    FileSession* empty = engine->createFileSession(true, nullptr);
    engine->setActiveFileSession(empty, false);
    engine->startPlayback(0);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(player->starts, 0);

    openActiveSession(4410);
    // Now there are frames to play, so the player's refusal is the one reason left for staying in
    // the waiting state.
    player->startResult = false;
    engine->startPlayback(0);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType) << "a player that does not start keeps Waiting";

    player->startResult = true;
    // With argument 1 the engine waits for the player to finish. The count of exactly 1 also shows
    // that none of the earlier attempts, which did not get into playback, waited.
    engine->startPlayback(1);
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType);
    EXPECT_EQ(player->waits, 1);
    // The same request again does nothing, not even the stop.
    const int stops = recorder->stops;
    engine->requestState(engine->getCurrentState());
    EXPECT_EQ(recorder->stops, stops);
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType);
}

TEST_F(EngineStatesTest, PlaybackEndingWithoutMoreDataReturnsToWaitingThroughTheGuiThread)
{
    openActiveSession(4410);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    player->moreData = false;
    // The tick answers false but leaves the state as it is, so the playback state is not left from
    // within its own tick. The switch happens once the event queue is processed, which a test has
    // to do by hand.
    EXPECT_FALSE(engine->getCurrentState()->tick());
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType) << "the end is handed to the GUI thread's queue";
    QCoreApplication::processEvents();
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
}

TEST_F(EngineStatesTest, StopSequenceRunsAPendingRescanAndLowersTheBusyCounterEvenOnAnException)
{
    int rescans = 0;
    int busyDuringRescan = -1;
    // The function holds references to locals of this test. It is replaced further down by one
    // that captures nothing, so the engine keeps no reference into the body when the fixture takes
    // it down later.
    engine->setDeviceRescan([&]() {
        ++rescans;
        busyDuringRescan = engine->getBusyCounter();
    });
    // With no rescan pending, the stop sequence must not scan for devices.
    engine->stopPlaybackAndRecording(false, true);
    EXPECT_EQ(rescans, 0);
    engine->getCurrentState()->onDevicesChanged();  // Waiting rescans at once
    EXPECT_EQ(rescans, 1);
    // The starting value of -1 would show that the rescan never ran; 1 shows that it ran while the
    // engine counted itself as busy.
    EXPECT_EQ(busyDuringRescan, 1);
    EXPECT_FALSE(engine->isDeviceRescanPending());

    engine->setDeviceRescan([]() { throw std::runtime_error("device scan failed"); });
    engine->setDeviceRescanPending(true);
    // The exception has to reach the caller, yet the counter must be back at 0 afterwards. A
    // counter left raised would make the engine look busy for good.
    EXPECT_THROW(engine->stopPlaybackAndRecording(false, true), std::runtime_error);
    EXPECT_EQ(engine->getBusyCounter(), 0);
}

TEST_F(EngineStatesTest, AFailingRecorderLeavesTheEngineWaiting)
{
    auto failing = std::make_unique<CountingRecorder>(false);
    CountingRecorder* failingRecorder = failing.get();
    engine->setRecorder(std::move(failing));
    engine->startRecording();
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    // After the failed start the recorder must report to the waiting state again, not to the
    // recording state that was given up. The cast is needed because the state and its
    // RecorderClient base can have different addresses.
    EXPECT_EQ(failingRecorder->client, dynamic_cast<RecorderClient*>(engine->getCurrentState()));
}

TEST_F(EngineStatesTest, RecordingKeepsWhatArrivedAfterTheLastTick)
{
    AppEngineStates::Recording* recording = startRecordingState();
    ASSERT_NE(recording, nullptr);
    FileSession* session = recording->getSession();
    RecordingDestination* store = session->getFileManager();
    const int32_t frameBytes = recordedFrameBytes(store);

    std::vector<char> block(static_cast<size_t>(frameBytes) * 441, 0);
    // The block arrives on another thread, as from a recorder. Joining before the tick makes sure
    // it is queued whole, so the frame count below does not depend on timing.
    std::thread audio([&]() { recording->onAudioInput(block.data(), static_cast<int32_t>(block.size())); });
    audio.join();
    EXPECT_TRUE(recording->tick());
    EXPECT_EQ(store->getNumFrames(), 441);

    // Delivered after the last tick, before the stop.
    recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
    // No tick has taken up the second block, so the stop itself must append what is still queued:
    // 441 + 441 = 882 frames. Without that, the end of every take would be lost.
    engine->stopPlaybackAndRecording(false, true);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(store->getNumFrames(), 882);
}

TEST_F(EngineStatesTest, LevelListenersRunOnTheGuiThreadOnly)
{
    ThreadProbe probe;
    engine->addLevelMeterListener(&probe);
    engine->getOptions().enableLevelMeter = true;
    engine->getDeviceOptionsManager().inputBitDepthType = 3;
    auto* waiting = dynamic_cast<AppEngineStates::Waiting*>(engine->getCurrentState());
    ASSERT_NE(waiting, nullptr);
    waiting->getInputFormat();  // as the recorder does when it starts
    engine->setLevelMonitoring(true);

    // The largest magnitude belongs to a negative sample, so the expected peak of 0.5 also checks
    // that the sign is dropped; a plain maximum would give 0.25.
    const float block[4] = {0.25f, -0.5f, 0.1f, 0.0f};
    std::thread audio([&]() { waiting->onAudioInput(block, sizeof(block)); });
    audio.join();
    EXPECT_TRUE(probe.threads.empty()) << "nothing is told on the recorder's thread";

    QElapsedTimer limit;
    limit.start();
    // Events are processed until a report comes, for 2 seconds at most, so a missing report fails
    // the test instead of hanging it.
    while (probe.threads.empty() && limit.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(probe.threads.empty());
    for (Qt::HANDLE thread : probe.threads)
        EXPECT_EQ(thread, QThread::currentThreadId());
    EXPECT_FLOAT_EQ(probe.lastPeak, 0.5f);
    engine->setLevelMonitoring(false);
    // The probe lives in this function, the engine until TearDown. It has to be taken off the list
    // before it goes, or the engine would keep a dangling pointer.
    engine->removeLevelMeterListener(&probe);
}

TEST(EngineDevicesTest, TheEngineStartsWithTheSoundCardPlayerAndTheInputBackEndsRecorders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Builds the engine without the fixture, since the fixture would replace the very devices that
    // are looked at here.
    auto handle = std::make_unique<AppEngine>();
    handle->createImplementation(false);
    AppEngineImplementation* engine = handle->getImplementation();
    engine->getDeviceOptionsManager().recordingTempFolder = dir.path() + QStringLiteral("/TnTemp/");
    engine->getOptions().fadeInOutTimeMs2 = 0;

    auto* player = dynamic_cast<PortAudioPlayer*>(&engine->getFilePlayer());
    ASSERT_NE(player, nullptr) << "the file plays through the output device";
    EXPECT_EQ(player->getKind(), 0);
    EXPECT_FALSE(player->hasStream()) << "nothing is opened before playback";

    // The recorder kind follows the chosen input.
    engine->getDeviceOptionsManager().setToneGeneratorInput(false);
    // The recorder is made anew after each change of the input, and the cast then shows which
    // class was picked: the PortAudio one for a system input, the tone generator's own otherwise.
    engine->recreateRecorder();
    EXPECT_NE(dynamic_cast<PortAudioRecorder*>(engine->getRecorder()), nullptr);
    engine->getDeviceOptionsManager().setToneGeneratorInput(true);
    engine->recreateRecorder();
    EXPECT_NE(dynamic_cast<ToneGeneratorRecorder*>(engine->getRecorder()), nullptr);

    // Shutting down puts a player that plays nothing in place of the device, so getFilePlayer
    // still returns a usable reference. The pointer taken above must not be used after this.
    handle->shutdownEngine();
    EXPECT_NE(dynamic_cast<NullFilePlayer*>(&engine->getFilePlayer()), nullptr) << "nothing plays after shut-down";
}

TEST_F(EngineStatesTest, WaitingIsTickedWhileTheActiveSessionsAnimationRuns)
{
    auto* waiting = dynamic_cast<AppEngineStates::Waiting*>(engine->getCurrentState());
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->tick()) << "no session: nothing to animate";

    FileSession* session = openActiveSession(44100);
    EXPECT_FALSE(waiting->tick()) << "no animation runs";
    // Starts the animation as well as the engine's timer. The two checks before it show that
    // neither a missing session nor a resting one keeps the tick answering true.
    engine->animateViewToRange(0, 4410, 0, false);
    Animation* animation = engine->getAnimation(session);
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(animation->isRunning());
    EXPECT_TRUE(waiting->tick());
    // The engine's timer ticks the state until the animation has ended.
    EXPECT_TRUE(engine->getTimer().isActive());
    QElapsedTimer guard;
    guard.start();
    // The timer calls the state's tick by itself while events are processed. The limit of 5
    // seconds turns an animation that never ends into a failure instead of a hang.
    while (engine->getTimer().isActive() && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(engine->getTimer().isActive()) << "the timer stops when the tick answers false";
    EXPECT_FALSE(animation->isRunning());
    EXPECT_FALSE(waiting->tick());
}

TEST_F(EngineStatesTest, RecordingWithoutATempFileLeavesTheEngineWaiting)
{
    // The temporary folder cannot be made below a file.
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    {
        // The inner block closes the file before its path is used as a parent folder. A plain file
        // in that place makes creating the folder fail for every user, root included, which a
        // read-only folder would not.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    engine->getDeviceOptionsManager().recordingTempFolder = blocker + QStringLiteral("/TnTemp/");
    engine->startRecording();
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(recorder->starts, 0) << "the recorder does not start without a file to record into";
    EXPECT_EQ(recorder->client, dynamic_cast<RecorderClient*>(engine->getCurrentState()));
}

// The no-recording-device box is the answer to Record alone: the level
// meter's restarts (after a stop, a device check, a settings change) try the
// device quietly. So also when the tone generator is left chosen because the
// system's devices went (the list falls back to its only entry) while the
// recorder is still the system's.
TEST_F(EngineStatesTest, WithoutARecordingDeviceOnlyRecordShowsTheNoDeviceBox)
{
    // Texts come out as the prefix and their number, so the box is recognised below as text59,
    // whatever language the program uses.
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("text");
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    // A listener, the option and the monitoring flag are all needed for the level meter to want
    // the input. Without them the quiet restarts below would not try the device, and the test
    // would prove nothing.
    ThreadProbe probe;
    engine->addLevelMeterListener(&probe);
    engine->getOptions().enableLevelMeter = true;
    handle->enableInputMonitoring();
    struct Case
    {
        const char* what;
        int32_t inputIndex;
    } cases[] = {{"no entry chosen", -1}, {"the tone generator chosen for want of another", 0}};
    for (const Case& c : cases) {
        // Made anew in each pass, so the second case starts with an empty list of messages.
        DeviceTestSupport::MessageCollector messages;
        devices.inputDevices = {AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0}};
        devices.inputDeviceIndex = c.inputIndex;
        engine->setRecorder(std::make_unique<PortAudioRecorder>(devices));
        // Both stops and the explicit start of the level meter run into the missing device. The
        // list is checked before Record is asked for, so a box from one of them cannot be mistaken
        // for Record's own.
        engine->stopPlaybackAndRecording(true, true);
        engine->setRecorder(std::make_unique<PortAudioRecorder>(devices));  // a settings change makes a new one
        engine->stopPlaybackAndRecording(true, true);
        handle->startLevelMeter();
        EXPECT_TRUE(messages.shown.isEmpty()) << c.what << ": " << messages.shown.join("\n").toStdString();
        engine->startRecording();
        EXPECT_EQ(stateType(), AppEngineState::WaitingType) << c.what;
        EXPECT_EQ(messages.shown, QStringList{QStringLiteral("text59")}) << c.what;
    }
    engine->removeLevelMeterListener(&probe);
}

// The program starts its engine through the facade, never through the
// implementation's own start-up: a take ended after that is an edit of its
// document like any other, one undo step that leaves it modified.
TEST_F(EngineStatesTest, AfterTheProgramsStartATakeIsAnUndoableEditOfAModifiedDocument)
{
    // The flag is static and shared by all tests of the program, so its old value is kept and put
    // back. Clearing it first makes sure that the start through the facade has to set it.
    const bool wasStarted = AppEngineImplementation::isEngineStarted();
    AppEngineImplementation::setEngineStarted(false);
    handle->initializeEngine();
    // No silence is added and no clear time is set, so the take holds exactly the 4410 frames
    // delivered.
    engine->getOptions().insertSilenceAfterTake = 0.0;
    engine->getOptions().clearRecordingTimeM = 0;
    AppEngineStates::Recording* recording = startRecordingState();
    ASSERT_NE(recording, nullptr);
    FileSession* session = recording->getSession();
    RecordingDestination* store = session->getFileManager();
    std::vector<char> block(static_cast<size_t>(recordedFrameBytes(store)) * 4410, 1);
    recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
    recording->tick();
    engine->stopPlaybackAndRecording(false, true);
    // Put back before the checks that can end the test, so a failure there does not carry the
    // changed flag into the next test.
    AppEngineImplementation::setEngineStarted(wasStarted);

    ASSERT_EQ(store->getNumFrames(), 4410);
    EXPECT_FALSE(session->isUnchanged()) << "the take left its document unmodified: Save stays disabled";
    CommandHistory* history = session->getCommandHistory();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->canUndo()) << "the take is no undo step";
    // One undo must take away the whole take, silence and all, and leave the document with no
    // frames.
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(store->getNumFrames(), 0);
}

TEST_F(EngineStatesTest, ARecordingThatReachesItsClearTimeKeepsOnlyTheNewInterval)
{
    const bool wasStarted = AppEngineImplementation::isEngineStarted();
    AppEngineImplementation::setEngineStarted(true);
    engine->getOptions().insertSilenceAfterTake = 0.0;
    // 0.01 minutes are 0.6 seconds, and 0.6 * 44100 = 26460.
    engine->getOptions().clearRecordingTimeM = 0.01;  // 26460 frames at 44100 Hz
    engine->startRecording();
    ASSERT_EQ(stateType(), AppEngineState::RecordingType);
    auto* recording = dynamic_cast<AppEngineStates::Recording*>(engine->getCurrentState());
    FileSession* session = recording->getSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(recording->getClearLimit(), 26460);
    RecordingDestination* store = session->getFileManager();
    const int32_t frameBytes = std::max(1, store->bytesToFrames(4) > 0 ? 4 / store->bytesToFrames(4) : 2);

    std::vector<char> block(static_cast<size_t>(frameBytes) * 10000, 0);
    // Two blocks of 10000 frames stay below the limit of 26460. The third brings the file to
    // 30000, and the tick that writes it must clear.
    for (int i = 0; i < 2; ++i) {
        recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
        EXPECT_TRUE(recording->tick());
    }
    EXPECT_EQ(store->getNumFrames(), 20000) << "below the limit nothing is cleared";
    const int startsBefore = recorder->starts;
    recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
    recording->tick();

    // The take went to the history, was deleted as a whole, and recording
    // goes on from an empty file.
    EXPECT_EQ(stateType(), AppEngineState::RecordingType);
    // One more start shows that the recorder was stopped and started again for the new interval,
    // although the state seen from outside is still recording.
    EXPECT_EQ(recorder->starts, startsBefore + 1);
    EXPECT_EQ(store->getNumFrames(), 0);
    EXPECT_EQ(recording->getSession(), session);
    EXPECT_EQ(recording->getStartFrame(), 0);
    CommandHistory* history = session->getCommandHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->getCount(), 2) << "the take and its deletion";
    // The history is held to 5 steps. As each cleared interval adds two, a recording that runs for
    // long would otherwise pile up every interval it has dropped.
    EXPECT_EQ(history->getMaxSteps(), 5);
    ASSERT_TRUE(session->undo());
    // The undo takes back the deletion. All 30000 frames return, not 26460: the block that crosses
    // the limit is written whole before the interval is cleared.
    EXPECT_EQ(store->getNumFrames(), 30000) << "the cleared interval can be brought back";

    engine->stopPlaybackAndRecording(false, true);
    AppEngineImplementation::setEngineStarted(wasStarted);
}

namespace
{
// The size of the store's recording file: the largest file of its folder
// (nothing else there holds sound).
qint64 recordingFileSize(const QString& folder)
{
    // Gives -1 for a folder without files, which the caller's check for more than 0 catches.
    // Hidden files are listed too, because a temporary file whose name starts with a dot would
    // otherwise be missed.
    qint64 largest = -1;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        largest = std::max(largest, file.size());
    return largest;
}
}

TEST_F(EngineStatesTest, AFailedWriteStopsTheRecordingOnceKeepsTheTakeAndTellsTheFolderAndTheReason)
{
    const bool wasStarted = AppEngineImplementation::isEngineStarted();
    AppEngineImplementation::setEngineStarted(true);
    engine->getOptions().insertSilenceAfterTake = 0.0;
    // The level meter is to have the input again once the take has ended.
    ThreadProbe meter;
    engine->addLevelMeterListener(&meter);
    engine->getOptions().enableLevelMeter = true;
    engine->setInputMonitoringEnabled(true);
    // The meter needs an input to record from: with nothing but an unchosen tone generator in the
    // list it would not restart, and the start counted below would be missing.
    engine->getDeviceOptionsManager().inputDevices.push_back(AudioDeviceEntry{QStringLiteral("input"), 8, 0});
    DeviceTestSupport::MessageCollector messages;

    // The write fails in a tick while recording, or in the last append of a
    // stop by the user; either way the take up to there is kept.
    const struct
    {
        const char* name;
        bool failsInTheStop;
    } cases[] = {{"a tick finds it", false}, {"the stop finds it", true}};
    // Both counters run on across the two cases, since the second take goes into the same
    // document: 441 frames and 1 step after the first, 882 frames and 2 steps after the second.
    int32_t kept = 0;
    int takes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        AppEngineStates::Recording* recording = startRecordingState();
        ASSERT_NE(recording, nullptr);
        FileSession* session = recording->getSession();
        RecordingDestination* store = session->getFileManager();
        std::vector<char> block(static_cast<size_t>(recordedFrameBytes(store)) * 441);
        // A running byte pattern (3, 10, 17 and so on, wrapping at 256) instead of silence, so
        // that the frames read back later can be told from blank ones.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7 + 3);
        recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
        ASSERT_TRUE(recording->tick());
        kept += 441;
        ASSERT_EQ(store->getNumFrames(), kept);
        const QString folder = store->getTempFolderPath();
        const qint64 size = recordingFileSize(folder);
        ASSERT_GT(size, 0);
        // Taken after the recording has started its recorder, so the one further start expected
        // below belongs to the level meter.
        const int startsBefore = recorder->starts;
        {
            // Not a byte more: the next block finds the file full.
            std::optional<FileSizeLimit> full(std::in_place, static_cast<rlim_t>(size));
            ASSERT_TRUE(full->isValid());
            recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
            if (c.failsInTheStop) {
                engine->stopPlaybackAndRecording(true, true);
            } else {
                // What the recorder still delivers as it stops is not
                // written, even where there would be room again.
                recorder->onStop = [&] {
                    full.reset();
                    recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
                };
                EXPECT_TRUE(recording->tick());
                // The hook refers to locals of this pass, so it must go before they do; the
                // recorder is stopped again in later passes.
                recorder->onStop = nullptr;
                EXPECT_EQ(stateType(), AppEngineState::WaitingType) << "the first failed write ends the take";
            }
            // Blocks that still come go nowhere.
            recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
            // Called on a state that is no longer the current one. The object still exists after
            // the switch, and a late block or tick must neither add frames nor raise a second
            // message.
            recording->tick();
        }
        EXPECT_EQ(stateType(), AppEngineState::WaitingType);
        EXPECT_EQ(store->getNumFrames(), kept) << "what was written before stays";
        // The buffer needs one float per frame and channel. The count of frames alone would not
        // show whether the kept part can still be read, so its content is looked at too.
        std::vector<float> samples(static_cast<size_t>(kept) * std::max(1, store->getNumChannels()));
        store->readFloatFrames(samples.data(), 0, kept, false, false);
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }));
        // The take is a step of the document, as after any stop.
        ++takes;
        ASSERT_NE(session->getCommandHistory(), nullptr);
        EXPECT_EQ(session->getCommandHistory()->getCount(), takes);
        EXPECT_EQ(recorder->starts, startsBefore + 1) << "the level meter's input starts again";
        ASSERT_NE(engine->getAudioFormat(), nullptr);
        EXPECT_EQ(engine->getAudioFormat()->sampleRate, 44100) << "the input restarts in the take's format";

        EXPECT_TRUE(messages.shown.isEmpty()) << "no box opens inside the tick or the stop";
        QElapsedTimer limit;
        limit.start();
        while (messages.shown.isEmpty() && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Goes on for at least 300 ms from the start of the wait, even if the message came at
        // once, so that a second box for the same failure would also be caught.
        while (limit.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join('\n').toStdString();
        const QString text = messages.shown.front();
        EXPECT_TRUE(text.contains(withoutTrailingBackslash(folder))) << text.toStdString();
        // The expected text is built from the same error number the limit causes, so the check
        // holds in any system language.
        EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
    }
    engine->removeLevelMeterListener(&meter);
    AppEngineImplementation::setEngineStarted(wasStarted);
}

TEST_F(EngineStatesTest, AStopDuringPlaybackHandsThePlayerAnAudibleFadeOutTail)
{
    engine->getOptions().fadeInOutTimeMs2 = 10;  // 441 frames at 44100 Hz
    openActiveSession(44100);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    PlayerSource* playing = player->source;
    ASSERT_NE(playing, nullptr);
    // Past the fade-in, so the tail starts at full level.
    std::vector<float> block(2048);
    // Pulls 4 * 2048 = 8192 frames, far more than the 441 of the fade-in.
    for (int i = 0; i < 4; ++i)
        playing->pull(block.data(), static_cast<int32_t>(block.size()), static_cast<int32_t>(block.size()));

    engine->stopPlaybackAndRecording(false, true);
    PlayerSource* tail = player->source;
    ASSERT_NE(tail, nullptr);
    ASSERT_NE(tail, playing) << "the player gets the rendered tail, not the controller";
    std::vector<float> out(4096, 0.0f);
    tail->pull(out.data(), static_cast<int32_t>(out.size()), static_cast<int32_t>(out.size()));
    float early = 0.0f;
    float late = 0.0f;
    for (int i = 0; i < 100; ++i)
        early = std::max(early, std::fabs(out[i]));
    // The last 41 of the 441 fade frames are compared with the first 100. In a straight-line fade
    // the gain at frame 400 would be 41 / 441, about 0.09, so a tenth of the early level is a
    // fitting upper bound.
    for (int i = 400; i < 441; ++i)
        late = std::max(late, std::fabs(out[i]));
    EXPECT_GT(early, 0.01f) << "the tail carries the sound that was playing";
    EXPECT_LT(late, early * 0.1f) << "and fades it out";
}

namespace
{
// Switches filtered playback on with one band; the session's filtered stream.
StreamFilterCache* filterStageOf(FileSession* session)
{
    FileSessionImplementation* impl = session->getImplementation();
    // The switch and the band go in first, so that the update finds them. The returned stream
    // belongs to the session's implementation and may be null, so callers check it.
    impl->sliderData.frequencyFilter.active = true;
    impl->sliderData.frequencyFilter.bands = {FrequencyFilter(300.0f, 600.0f)};
    impl->updatePlaybackFilter(*session->getViewData());
    return impl->filteredStream;
}
}  // namespace

TEST_F(EngineStatesTest, FilteredPlaybackReadsTheFilteredStreamAtItsFullLength)
{
    StreamFilterCache* cache = filterStageOf(openActiveSession(44100));
    ASSERT_NE(cache, nullptr);
    ASSERT_LT(cache->getNumFrames(), 44100) << "at rest the unsettled end is trimmed";

    engine->startPlayback(0);
    // This check also makes the static_cast after it valid: the cast itself does not test the
    // type.
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    auto* playback = static_cast<AppEngineStates::PlaybackFile*>(engine->getCurrentState());
    EXPECT_EQ(playback->getFadeController().getSource(), cache);
    EXPECT_EQ(cache->getNumFrames(), 44100) << "playback reads to the end of the file";

    engine->stopPlaybackAndRecording(false, true);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    // The stream is short again after the stop, so its full length lasts for the playback alone
    // and has to be switched back on leaving it.
    EXPECT_LT(cache->getNumFrames(), 44100);
}

TEST_F(EngineStatesTest, TheFilteredStreamFollowsTheSelection)
{
    StreamFilterCache* cache = filterStageOf(openActiveSession(44100));
    ASSERT_NE(cache, nullptr);
    for (const bool notify : {false, true}) {
        // The two passes use different starts, 1000 and 2000. With the same range, the second
        // would pass on what the first had left behind, even if the stream ignored the notifying
        // call.
        const FrameRange range(notify ? 2000 : 1000, 20000);
        engine->setSelection(range, 0, 0, notify);
        EXPECT_EQ(cache->getFilterRange(), range) << "notify " << notify;
    }
    engine->clearSelection(false);
    EXPECT_TRUE(cache->getFilterRange().isEmpty());
}

// A channel-mode change stops what plays (aborted, no fade), changes the
// window's mode and plays on; nothing happens without a window.
TEST_F(EngineStatesTest, AChannelModeChangePlaysOnInTheNewMode)
{
    EXPECT_FALSE(engine->setChannelMode(1)) << "no window";
    FileSession* session = EngineTestSupport::openActiveSession(*engine, dir, 44100, 2);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    const int starts = player->starts;
    const int aborts = player->aborts;
    // Picks a mode that surely differs from the present one: 3 if it is 2, otherwise 2. Asking for
    // the mode already set would change nothing.
    const int32_t mode = session->getFileManager()->getChannelSelection() == 2 ? 3 : 2;
    EXPECT_TRUE(engine->setChannelMode(mode));
    EXPECT_EQ(session->getFileManager()->getChannelSelection(), mode);
    // Exactly one abort and one start: the player is cut off once and started once with the new
    // channels, and the state seen from outside is playback again.
    EXPECT_EQ(player->aborts, aborts + 1);
    EXPECT_EQ(player->starts, starts + 1);
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType);

    engine->stopPlaybackAndRecording(false, true);
    EXPECT_FALSE(engine->setChannelMode(mode)) << "the mode it has";
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
}

// After the options dialog applied device settings, the engine goes back to
// what ran before: a recording or playback starts again; the waiting state,
// the current state and none change nothing.
TEST_F(EngineStatesTest, ReturningToAStateStartsOnlyARecordingOrPlaybackThatIsNotRunning)
{
    openActiveSession(44100);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    // The pointer stays usable after playback has been left, which returnToState depends on: it is
    // given the earlier state object itself, not its type.
    AppEngineState* playing = engine->getCurrentState();
    const int starts = player->starts;
    handle->returnToState(playing);
    EXPECT_EQ(player->starts, starts) << "the current state goes on as it is";

    engine->stopPlaybackAndRecording(false, true);
    AppEngineState* waiting = engine->getCurrentState();
    ASSERT_EQ(stateType(), AppEngineState::WaitingType);
    handle->returnToState(nullptr);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    handle->returnToState(playing);
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType);
    // One start more than before, counted over both calls: the null pointer started nothing, the
    // playback state started once.
    EXPECT_EQ(player->starts, starts + 1);

    handle->returnToState(waiting);
    EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType) << "waiting is never returned to";

    engine->stopPlaybackAndRecording(false, true);
    AppEngineStates::Recording* recording = startRecordingState();
    ASSERT_NE(recording, nullptr);
    engine->stopPlaybackAndRecording(false, true);
    ASSERT_EQ(stateType(), AppEngineState::WaitingType);
    handle->returnToState(recording);
    EXPECT_EQ(stateType(), AppEngineState::RecordingType);
    engine->stopPlaybackAndRecording(false, true);
}

// Closing the MIDI devices (before new device settings apply) stops what
// plays, leaves the tone groups without players and then tells the device
// listeners; restarting gives the groups their players again.
TEST_F(EngineStatesTest, ClosingTheMidiDevicesStopsAndTellsTheListenersRestartingReopens)
{
    struct Probe : DeviceChangeListener
    {
        std::vector<std::pair<bool, int>> calls;
        // Holds the engine's state at the moment of the call. It shows the order of events, which
        // checks made after closeMidiDevices returns could not.
        int stateAtCall = -1;
        std::function<int()> state;
        void onDeviceChange(bool initial, int reason) override
        {
            calls.emplace_back(initial, reason);
            stateAtCall = state();
        }
    } probe;
    probe.state = [this] { return stateType(); };
    handle->addDeviceChangeListener(&probe);
    // Gives the tone groups their players first. Otherwise the null found after closing might
    // simply mean that there had never been one.
    handle->restartMidiDevices();
    ToneDispatcher& tones = engine->getToneDispatcher();
    EXPECT_NE(tones.getTonePlayer(ToneGroups::overtone), nullptr);
    openActiveSession(44100);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);

    handle->closeMidiDevices();
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(probe.calls, (std::vector<std::pair<bool, int>>{{true, 0}}));
    EXPECT_EQ(probe.stateAtCall, AppEngineState::WaitingType) << "told after the stop";
    EXPECT_EQ(tones.getTonePlayer(ToneGroups::overtone), nullptr);
    EXPECT_EQ(handle->getImplementation()->getMidiOutDevice(), nullptr);

    handle->restartMidiDevices();
    EXPECT_NE(tones.getTonePlayer(ToneGroups::overtone), nullptr);
    // Still the one call from closing: the restart reopens the players without telling the
    // listeners again.
    EXPECT_EQ(probe.calls.size(), 1u);
    handle->removeDeviceChangeListener(&probe);
}

// The options dialog's recording format: a new rate or channel count is first
// fitted to what the input takes (the tone generator records at its own
// rate); a new bit depth alone is taken as it is.
TEST_F(EngineStatesTest, AnEditedRecordingFormatIsFittedToTheInputFirst)
{
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.waveGeneratorSamplingRate2 = 48000;
    devices.inputSamplingRate2 = 44100;
    devices.inputBitDepthType = 0;
    engine->setRecorder(std::make_unique<ToneGeneratorRecorder>(devices, engine->getOptions()));

    // A copy, as the dialog would edit it, while devices refers to the engine's live settings. The
    // live settings change in applyRecordingFormat alone.
    DeviceOptionsManager edited = devices;
    edited.inputSamplingRate2 = 22050;
    engine->applyRecordingFormat(edited);
    // 22050 was asked for, but the tone generator runs at 48000, so 48000 is what gets stored.
    EXPECT_EQ(devices.inputSamplingRate2, 48000);

    // Copied again after the first change, so the rate in the copy is already the fitted 48000 and
    // the bit depth is the single difference.
    edited = devices;
    edited.inputBitDepthType = 3;
    engine->applyRecordingFormat(edited);
    EXPECT_EQ(devices.inputBitDepthType, 3);
    EXPECT_EQ(devices.inputSamplingRate2, 48000);
}

// The level meter reads the input in the format the recorder was started
// with: a 16-bit file is active while the device options say float.
TEST_F(EngineStatesTest, TheLevelMeterReadsTheInputInTheRecordersFormat)
{
    engine->getOptions().enableLevelMeter = true;
    engine->getDeviceOptionsManager().inputBitDepthType = 3;
    auto* client = dynamic_cast<RecorderClient*>(engine->getCurrentState());
    ASSERT_NE(client, nullptr);
    // Without a file the recorder would take the device options' float.
    ASSERT_EQ(client->getInputFormat()->bitDepthType, 3);
    openActiveSession(4410);
    // The format is asked for again after the file has been opened, as a recorder does when it
    // starts. The answer is now the file's 16 bits, although the options still say float.
    SampleFormatInfo* format = client->getInputFormat();
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->bitDepthType, 0);

    // 16384 / 32768 = 0.5. Read as floats, the same bytes would give a quite different peak.
    const std::vector<int16_t> block(256, 16384);  // 0.5 in 16 bits
    client->onAudioInput(block.data(), static_cast<int32_t>(block.size() * sizeof(int16_t)));
    LevelMeter& meter = engine->getLevelMeter();
    ASSERT_EQ(meter.processPendingBlocks(), 1);
    EXPECT_NEAR(meter.getPeak(), 0.5f, 1e-3f);
}

// 24-bit input is captured as floats, and the tone generator's recorder
// hands over floats whatever the format: the meter reads them so.
TEST_F(EngineStatesTest, TheLevelMeterReadsFloatsFrom24BitAndToneGeneratorInput)
{
    engine->getOptions().enableLevelMeter = true;
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    // The tone-generator cases need its entry in the list; without it findToneGeneratorInput stays
    // negative and could not be chosen below.
    if (devices.findToneGeneratorInput() < 0)
        devices.inputDevices.push_back(AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0});
    const struct
    {
        int32_t bitDepthType;
        bool toneGenerator;
    } cases[] = {{1, false}, {0, true}, {2, true}};
    for (const auto& c : cases) {
        devices.inputBitDepthType = c.bitDepthType;
        // An index of -1 means that no input is chosen, which also counts as not being the tone
        // generator. The check after it makes sure that the case is set up as meant.
        devices.inputDeviceIndex = c.toneGenerator ? devices.findToneGeneratorInput() : -1;
        ASSERT_EQ(devices.isToneGeneratorInput(), c.toneGenerator);
        auto* client = dynamic_cast<RecorderClient*>(engine->getCurrentState());
        ASSERT_NE(client, nullptr);
        // More than a null check: the state settles the format of the coming blocks when it is
        // asked, so this must be called in each pass before input is delivered.
        ASSERT_NE(client->getInputFormat(), nullptr);
        const std::vector<float> block(256, 0.25f);
        client->onAudioInput(block.data(), static_cast<int32_t>(block.size() * sizeof(float)));
        LevelMeter& meter = engine->getLevelMeter();
        ASSERT_EQ(meter.processPendingBlocks(), 1) << c.bitDepthType;
        EXPECT_NEAR(meter.getPeak(), 0.25f, 1e-6f) << c.bitDepthType << c.toneGenerator;
    }
}

// Played from the end of the file, playback starts again at the beginning,
// or at the selection's start while the selection is locked.
TEST_F(EngineStatesTest, PlaybackFromTheEndStartsAtTheStartOrTheLockedSelection)
{
    FileSession* session = openActiveSession(4410);
    WaveViewModelInput& wave = *session->getWaveViewModelInput();
    for (bool locked : {false, true}) {
        engine->getOptions().lockSelection2 = locked;
        wave.setSelection(FrameRange(1000, 2000), 0, 0);
        // 4410 is the number of frames in the file, so the cursor stands just behind the last one
        // and there is nothing left to play from there.
        wave.setCursorFrame(4410);
        engine->startPlayback(0);
        ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
        // Both passes have the same selection. Unlocked, it is passed over and playback starts at
        // 0; locked, it starts at the selection's first frame, 1000.
        EXPECT_EQ(wave.getCursorFrame(), locked ? 1000 : 0) << locked;
        engine->stopPlaybackAndRecording(false, true);
    }
}

// A selection made while playing becomes the played (looped) range.
TEST_F(EngineStatesTest, ASelectionMadeWhilePlayingBecomesThePlayedRange)
{
    FileSession* session = openActiveSession(44100);
    engine->getOptions().loopSelection = true;
    session->getWaveViewModelInput()->setSelection(FrameRange(1000, 2000), 0, 0);
    engine->startPlayback(0);
    auto* playback = dynamic_cast<AppEngineStates::PlaybackFile*>(engine->getCurrentState());
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->getFadeController().getRange(), FrameRange(1000, 2000));
    engine->setSelection(FrameRange(5000, 9000), 0, 0, true);
    // The same controller object is looked at before and after, so the range changed under the
    // running playback without a stop.
    EXPECT_EQ(playback->getFadeController().getRange(), FrameRange(5000, 9000));
    engine->clearSelection(true);
    // An empty range means that nothing limits the playback any more; the old selection must not
    // go on looping.
    EXPECT_TRUE(playback->getFadeController().getRange().isEmpty());
    engine->stopPlaybackAndRecording(false, true);
}

namespace
{
// Acts as the player's callback for the given number of frames and drops the sound. The buffer
// holds two floats per frame, enough for a mono or stereo source.
void pullFrames(PlayerSource* source, int32_t frames)
{
    std::vector<float> block(static_cast<size_t>(frames) * 2);
    source->pull(block.data(), frames, frames);
}
}  // namespace

// The play position reaches the cursor a spectrogram column at a time; a
// seek moves it back at once, even by less than a column.
TEST_F(EngineStatesTest, PlaybackMovesTheCursorByWholeColumnsAndASeekAtOnce)
{
    FileSession* session = openActiveSession(44100);
    WaveViewModelInput& wave = *session->getWaveViewModelInput();
    const int32_t hop = session->getFreqViewModelInput()->hop();
    // A quarter of a column must be at least 2 frames, or the pulls of hop / 4 below would move
    // nothing and the checks would pass for no reason.
    ASSERT_GE(hop, 8);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    auto* playback = dynamic_cast<AppEngineStates::PlaybackFile*>(engine->getCurrentState());
    ASSERT_NE(playback, nullptr);
    ASSERT_EQ(wave.getCursorFrame(), 0);

    pullFrames(player->source, hop / 4);
    EXPECT_TRUE(playback->tick());
    EXPECT_EQ(wave.getCursorFrame(), 0) << "a quarter column on: nothing to draw";

    pullFrames(player->source, hop);
    EXPECT_TRUE(playback->tick());
    // The cursor takes the exact position, not a multiple of the column: with a hop of 256 it
    // stays at 0 after 64 frames and goes to 64 + 256 = 320 here.
    EXPECT_EQ(wave.getCursorFrame(), hop / 4 + hop);

    // A seek back to 100. With a hop of 256 the next tick must show 100 + 64 = 164, although
    // playback has moved just a quarter column since the seek.
    engine->setTimeCursor(100, false, false);
    pullFrames(player->source, hop / 4);
    EXPECT_TRUE(playback->tick());
    EXPECT_EQ(wave.getCursorFrame(), 100 + hop / 4) << "after a seek the position is shown at once";
    engine->stopPlaybackAndRecording(false, true);
}

// What the player's callback tells the playback state (a position reset,
// the end of a fade) waits for the GUI thread's next tick; the callback
// itself leaves the transport clock and the estimate alone.
TEST_F(EngineStatesTest, ThePlayersCallbackLeavesItsNewsForTheNextTick)
{
    FileSession* session = openActiveSession(44100);
    const int32_t hop = session->getFreqViewModelInput()->hop();
    engine->startPlayback(0);
    auto* playback = dynamic_cast<AppEngineStates::PlaybackFile*>(engine->getCurrentState());
    ASSERT_NE(playback, nullptr);
    pullFrames(player->source, 4 * hop);
    EXPECT_TRUE(playback->tick());

    // The clock is set to 0 and then left to run for 30 ms. A restart by the callback would bring
    // it back near 0, which the check after the join would notice.
    engine->getTransportClock().restart();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 30)
        QThread::msleep(5);
    std::thread callback([&] {
        playback->onStopFadeStarted();
        playback->onFadeOutFinished();
        playback->onPositionReset();
    });
    callback.join();
    EXPECT_GE(engine->getTransportClock().elapsed(), 30) << "the callback restarted the GUI's clock";

    EXPECT_TRUE(playback->tick());
    // The restart belongs to the tick. The clock had passed 30 ms just before, so a smaller value
    // can come from nothing but that restart.
    EXPECT_LT(engine->getTransportClock().elapsed(), 30) << "the tick did not take up the reset";
    engine->stopPlaybackAndRecording(false, true);
}

// A selection change that finds the player run out plays the new selection;
// while the player runs it only restarts the position estimate.
TEST_F(EngineStatesTest, ASelectionChangeAfterThePlayerRanOutPlaysAgain)
{
    openActiveSession(44100);
    for (bool running : {false, true}) {
        engine->startPlayback(0);
        ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
        const int startsBefore = player->starts;
        // Set after the start, since the counting player does not raise the flag by itself. False
        // stands for a player that has run out while the engine is still in the playback state.
        player->active = running;
        handle->onSelectionChanged(false);
        EXPECT_EQ(stateType(), AppEngineState::PlaybackFileType) << running;
        EXPECT_EQ(player->starts, startsBefore + (running ? 0 : 1)) << running;
        player->active = false;
        engine->stopPlaybackAndRecording(false, true);
    }
}

// Between two buffers the recording cursor runs on at the clock's pace in
// the display modes that draw a spectrogram, and stays in the others.
TEST_F(EngineStatesTest, BetweenBuffersTheRecordingCursorRunsOnWhereASpectrogramIsDrawn)
{
    for (int32_t mode = 0; mode < 4; ++mode) {
        engine->startRecording();
        ASSERT_EQ(stateType(), AppEngineState::RecordingType);
        auto* recording = dynamic_cast<AppEngineStates::Recording*>(engine->getCurrentState());
        FileSession* session = recording->getSession();
        ASSERT_NE(session, nullptr);
        FreqViewModelInput& freq = *session->getFreqViewModelInput();
        freq.setDisplayMode(mode, 0);
        freq.setHopSize(256);  // as a laid-out window shows it
        WaveViewModelInput& wave = *session->getWaveViewModelInput();
        RecordingDestination* store = session->getFileManager();
        const int32_t frameBytes = std::max(1, store->bytesToFrames(4) > 0 ? 4 / store->bytesToFrames(4) : 2);
        std::vector<char> block(static_cast<size_t>(frameBytes) * 441, 0);
        recording->onAudioInput(block.data(), static_cast<int32_t>(block.size()));
        ASSERT_TRUE(recording->tick());
        // Read back instead of taken as 441, because a later pass may record into a file that
        // already holds frames.
        const int32_t recorded = store->getNumFrames();
        const int32_t cursor = wave.getCursorFrame();

        // No input comes during this time, so any movement of the cursor is worked out from the
        // clock: 0.06 * 44100 = 2646 frames.
        QThread::msleep(60);  // at least 2646 frames at 44100 Hz
        EXPECT_TRUE(recording->tick());
        if (freq.displayMode->updatesSpectrogram(nullptr)) {
            EXPECT_GE(wave.getCursorFrame(), recorded + 2646) << mode;
            // The upper bound leaves almost a second for a slow machine, yet still catches a
            // cursor that runs far ahead of the recording.
            EXPECT_LT(wave.getCursorFrame(), recorded + 44100) << mode;
        } else {
            EXPECT_EQ(wave.getCursorFrame(), cursor) << mode;
        }
        EXPECT_EQ(store->getNumFrames(), recorded) << "nothing is written between buffers";
        engine->stopPlaybackAndRecording(false, true);
        ASSERT_EQ(stateType(), AppEngineState::WaitingType);
    }
}

// Started from the end, playback rewinds while it is entered; the rewind is
// the playing state's own seek, so the first tick shows the position even
// less than a column on.
TEST_F(EngineStatesTest, TheRewindOfAPlaybackStartedFromTheEndIsItsOwnSeek)
{
    FileSession* session = openActiveSession(44100);
    WaveViewModelInput& wave = *session->getWaveViewModelInput();
    const int32_t hop = session->getFreqViewModelInput()->hop();
    wave.setCursorFrame(44100);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    ASSERT_EQ(wave.getCursorFrame(), 0);
    // A quarter column is too little to move the cursor in running playback. That it shows here
    // proves that the rewind counted as a seek of this playback and not as a plain cursor change
    // before it.
    pullFrames(player->source, hop / 4);
    EXPECT_TRUE(engine->getCurrentState()->tick());
    EXPECT_EQ(wave.getCursorFrame(), hop / 4);
    engine->stopPlaybackAndRecording(false, true);
}

namespace
{
// The application's side of continuous rendering: what it was told, in order.
class RenderingMainApp : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    // Every call is kept, repeats included, so the comparisons below also fail if one change of
    // state switches the rendering twice.
    void setContinuousRendering(bool on) override { calls.push_back(on); }

    std::vector<bool> calls;
};
}

TEST_F(EngineStatesTest, PlaybackAndRecordingSwitchTheApplicationsContinuousRendering)
{
    RenderingMainApp app;
    engine->setMainApp(&app);
    openActiveSession(4410);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    EXPECT_EQ(app.calls, std::vector<bool>({true}));
    engine->stopPlaybackAndRecording(false, true);
    EXPECT_EQ(app.calls, std::vector<bool>({true, false}));

    engine->startRecording();
    ASSERT_EQ(stateType(), AppEngineState::RecordingType);
    engine->stopPlaybackAndRecording(false, true);
    EXPECT_EQ(app.calls, std::vector<bool>({true, false, true, false}));
    // The application object is local and goes before the engine does, so the engine must let go
    // of it here.
    engine->setMainApp(nullptr);
}

TEST_F(EngineStatesTest, TheFacadeTellsRecordingFromIdleAndPlaying)
{
    struct Expected
    {
        const char* state;
        bool idle;
        bool notRecording;
    };
    // The two answers differ while playing: the engine is then not idle, but it is not recording
    // either. The trace names the state in which a check fails.
    auto check = [&](const Expected& e) {
        SCOPED_TRACE(e.state);
        EXPECT_EQ(handle->isIdle(), e.idle);
        EXPECT_EQ(handle->isNotRecording(), e.notRecording);
    };
    check({"waiting", true, true});

    openActiveSession(4410);
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
    check({"playing", false, true});
    engine->stopPlaybackAndRecording(false, true);

    engine->startRecording();
    ASSERT_EQ(stateType(), AppEngineState::RecordingType);
    check({"recording", false, false});
    engine->stopPlaybackAndRecording(false, true);
    ASSERT_EQ(stateType(), AppEngineState::WaitingType);
    check({"waiting again", true, true});
}

// The application turns the input monitoring on once its window is up: the
// engine's flag is set and the waiting state starts the level meter, unless
// the level meter is off (as in safe mode), nobody listens, or there is
// nothing to record from (only the tone generator's entry, not chosen).
TEST_F(EngineStatesTest, EnablingInputMonitoringStartsTheLevelMeterWhenItIsWanted)
{
    const std::vector<AudioDeviceEntry> withCard = {AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0},
                                                    AudioDeviceEntry{QStringLiteral("ALSA: card"), 8, 0}};
    const std::vector<AudioDeviceEntry> generatorOnly = {AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0}};
    struct Case
    {
        const char* name;
        bool levelMeter;
        bool listener;
        // A reference, so the lists above must be named objects that outlive the table.
        const std::vector<AudioDeviceEntry>& inputs;
        int chosenInput;
        bool monitoring;
    } cases[] = {
        {"meter on, listened to", true, true, withCard, 1, true},
        {"meter off", false, true, withCard, 1, false},
        {"nobody listens", true, false, withCard, 1, false},
        {"no recording device", true, true, generatorOnly, -1, false},
        {"the tone generator chosen", true, true, generatorOnly, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->getDeviceOptionsManager().inputDevices = c.inputs;
        engine->getDeviceOptionsManager().inputDeviceIndex = c.chosenInput;
        // Both flags are cleared in each pass, since the pass before may have set them, and the
        // starts are counted from after that.
        engine->setInputMonitoringEnabled(false);
        engine->setLevelMonitoring(false);
        const int startsBefore = recorder->starts;
        ThreadProbe probe;
        if (c.listener) engine->addLevelMeterListener(&probe);
        engine->getOptions().enableLevelMeter = c.levelMeter;

        handle->enableInputMonitoring();
        // The flag is set in every case, even where the meter does not start, so the wish for
        // input is kept apart from whether it can be met now.
        EXPECT_TRUE(engine->isInputMonitoringEnabled());
        EXPECT_EQ(engine->isLevelMonitoring(), c.monitoring);
        EXPECT_EQ(recorder->starts - startsBefore, c.monitoring ? 1 : 0);

        engine->setLevelMonitoring(false);
        // Also called in the case where the probe was never added, so removing an unknown listener
        // has to do nothing.
        engine->removeLevelMeterListener(&probe);
    }
}

TEST_F(EngineStatesTest, TheLevelMeterListensAgainAfterAnEditAndASaveOfTheActiveDocument)
{
    engine->getDeviceOptionsManager().inputDevices = {AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0},
                                                      AudioDeviceEntry{QStringLiteral("ALSA: card"), 8, 0}};
    engine->getDeviceOptionsManager().inputDeviceIndex = 1;
    engine->getDeviceOptionsManager().inputBitDepthType = 3;
    engine->getOptions().enableLevelMeter = true;
    ThreadProbe probe;
    engine->addLevelMeterListener(&probe);
    FileSession* session = openActiveSession(1000);
    ASSERT_NE(session, nullptr);
    handle->enableInputMonitoring();
    ASSERT_TRUE(engine->isLevelMonitoring());

    // Each step stops the recorder; the meter must be running again after it.
    struct Step
    {
        // The steps build on each other and must run in this order: the first cuts 200 of the 1000
        // frames, the second saves that, the third removes the rest and the last saves a document
        // without frames.
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"deleting a part",
         [&]() {
             session->getWaveViewModelInput()->setSelection(FrameRange(100, 300), 0, 0);
             session->deleteSelection();
         }},
        {"saving the modified document", [&]() { EXPECT_TRUE(session->saveFile(QString(), nullptr)); }},
        {"deleting the whole file",
         [&]() {
             session->getWaveViewModelInput()->setSelection(FrameRange(0, session->getFileManager()->getNumFrames()), 0, 0);
             session->deleteSelection();
         }},
        {"saving the emptied document", [&]() { EXPECT_TRUE(session->saveFile(QString(), nullptr)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int stopsBefore = recorder->stops;
        const int startsBefore = recorder->starts;
        step.run();
        EXPECT_EQ(stateType(), AppEngineState::WaitingType);
        EXPECT_GT(recorder->stops, stopsBefore) << "the step stops the recorder";
        // A step may stop the recorder more than once, but must start it exactly once: no start
        // would leave the meter dead after an edit, and a second would mean a needless restart.
        EXPECT_EQ(recorder->starts - startsBefore, 1) << "and starts it again once";
        EXPECT_TRUE(engine->isLevelMonitoring());

        // What the input delivers now reaches the level listeners.
        auto* waiting = dynamic_cast<AppEngineStates::Waiting*>(engine->getCurrentState());
        ASSERT_NE(waiting, nullptr);
        ASSERT_EQ(recorder->client, static_cast<RecorderClient*>(waiting));
        // The document's 16 bits while it has frames, the options' floats
        // once it is empty.
        SampleFormatInfo* format = waiting->getInputFormat();
        ASSERT_NE(format, nullptr);
        // Forgets what earlier steps reported, so an old level cannot pass for a new one.
        probe.threads.clear();
        probe.lastPeak = 0.0f;
        // The same sound in both formats: 4096 / 32768 = 0.125, -24576 / 32768 = -0.75 and 3277 /
        // 32768 is about 0.1. The expected peak is therefore 0.75 whichever block is sent, while
        // reading a block in the wrong format would not give it.
        const int16_t shorts[4] = {4096, -24576, 3277, 0};
        const float floats[4] = {0.125f, -0.75f, 0.1f, 0.0f};
        if (format->bitDepthType == 3)
            recorder->client->onAudioInput(floats, sizeof(floats));
        else
            recorder->client->onAudioInput(shorts, sizeof(shorts));
        QElapsedTimer limit;
        limit.start();
        while (probe.threads.empty() && limit.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_NEAR(probe.lastPeak, 0.75f, 1e-3f);
    }
    EXPECT_EQ(session->getFileManager()->getNumFrames(), 0);
    EXPECT_TRUE(session->isUnchanged());
    engine->setLevelMonitoring(false);
    engine->removeLevelMeterListener(&probe);
}
