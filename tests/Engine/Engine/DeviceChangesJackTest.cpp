#include "Devices/DeviceChangeMonitor.h"
#include "Audio/Command.h"
#include "Support/JackServerTestSupport.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/MixerVolumeControl.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/PortAudioSystem.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Tones/ToneDispatcher.h"
#include "Tones/FormantPlayer.h"
#include "Tones/ToneSources.h"
#include "../Audio/FileManagerTestSupport.h"
#include "StubMainWindow.h"
#include "DeviceListTestSupport.h"
#include "Util/EventLoopTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "TestSupport.h"
#include "../Devices/MessageCollectorTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

using FileManagerTestSupport::LogCapture;

namespace
{
const QString devlisterZero = QStringLiteral("Device Change: Number of audio devices has changed. Devlister returned 0");
const QString rescanLine = QStringLiteral("rescannning devices");

using EventLoopTestSupport::pumpUntil;

class IdleRecorder : public RecorderBase
{
public:
    bool start() override { return true; }
    void stop(bool) override {}
    void setClient(RecorderClient*) override {}
};


bool lists(const DeviceOptionsManager& options, const QString& name)
{
    for (const AudioDeviceEntry& entry : options.outputDevices)
        if (entry.name == name)
            return true;
    return false;
}

using DeviceListTestSupport::stereoDevice;

// The MIDI port lists stay empty: these tests are about audio devices, and
// without a MIDI system RtMidi's JACK fallback leaks on every scan.
class NoMidiPorts
{
public:
    NoMidiPorts() { MidiPortListing::setListers({}, {}); }
    ~NoMidiPorts() { installRtMidiPortListers(); }
};

// An engine in Waiting with stand-ins for the file player and the recorder.
class EngineFixture
{
public:
    EngineFixture()
    {
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        engine->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
        engine->setRecorder(std::make_unique<IdleRecorder>());
        engine->switchToState(AppEngineState::WaitingType);
    }
    ~EngineFixture() { handle.reset(); }
    int stateType() const { return engine->getCurrentState() ? engine->getCurrentState()->getType() : -1; }

    NoMidiPorts noMidiPorts;
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
};
}  // namespace

// ------------------------------------------------------------------ without a device

// The device lists come from a stand-in; PortAudio itself is up (with no
// devices of interest) so that its re-initialisation counts as successful.
class DeviceChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PortAudioSystem::ensureInitialised();
        PortAudioSystem::setDeviceListOverrideForTesting([this]() { return current; });
    }
    void TearDown() override
    {
        fixture.reset();
        PortAudioSystem::setDeviceListOverrideForTesting({});
    }
    void setDevices(std::initializer_list<PortAudioSystem::DeviceInfo> devices)
    {
        current.devices = devices;
        current.defaultOutputDevice = devices.size() ? 0 : -1;
        current.defaultInputDevice = current.defaultOutputDevice;
    }

    PortAudioSystem::DeviceList current;
    std::unique_ptr<EngineFixture> fixture = std::make_unique<EngineFixture>();
};

TEST_F(DeviceChangesTest, InWaitingTheDigestsBeforeAndAfterDecide)
{
    const auto card = stereoDevice(0, PortAudioSystem::hostApiAlsa, "ALSA", "USB Audio: - (hw:1,0)");
    const auto jack = stereoDevice(1, PortAudioSystem::hostApiJack, "JACK Audio Connection Kit", "system");
    const auto jackFirst = stereoDevice(0, PortAudioSystem::hostApiJack, "JACK Audio Connection Kit", "system");
    const auto cardSecond = stereoDevice(1, PortAudioSystem::hostApiAlsa, "ALSA", "USB Audio: - (hw:1,0)");
    struct Case
    {
        const char* what;
        std::vector<PortAudioSystem::DeviceInfo> before;
        std::vector<PortAudioSystem::DeviceInfo> after;
        bool skipScanner;
        int code;
        const char* countLine;  // null: none
        bool rescanned;
        bool jackListed;
    } cases[] = {
        {"a server appeared", {card}, {card, jack}, false, 0,
         "Device Change: Number of audio devices has changed. Devlister returned 0", true, true},
        {"a device went", {card, jack}, {card}, false, 0,
         "Device Change: Number of audio devices has changed. Devlister returned 0", true, false},
        {"nothing changed", {card, jack}, {card, jack}, false, 1, nullptr, false, true},
        {"same devices in another order", {card, jack}, {jackFirst, cardSecond}, false, 2, nullptr, true, true},
        {"without the check", {card}, {card}, true, -2,
         "Device Change: Number of audio devices has changed. Devlister returned -2", true, false},
    };
    for (const Case& c : cases) {
        AppEngineImplementation* engine = fixture->engine;
        current.devices = c.before;
        current.defaultOutputDevice = 0;
        engine->getDeviceOptionsManager().scanDevices(false);
        engine->rememberDeviceList();
        current.devices = c.after;

        LogCapture log(3);
        EXPECT_EQ(engine->checkDeviceCount(c.skipScanner), c.code) << c.what;
        if (c.countLine)
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.countLine))) << c.what;
        else
            EXPECT_FALSE(log.containsStart(QStringLiteral("Device Change:"))) << c.what;
        EXPECT_EQ(log.contains(rescanLine), c.rescanned) << c.what;
        EXPECT_EQ(lists(engine->getDeviceOptionsManager(), QStringLiteral("JACK: system")), c.jackListed) << c.what;
        EXPECT_FALSE(engine->isDeviceRescanPending()) << c.what;
        EXPECT_EQ(fixture->stateType(), AppEngineState::WaitingType) << c.what;
    }
}

TEST_F(DeviceChangesTest, WhileRecordingOnlyThePendingFlagIsSetAndTheStopRescans)
{
    AppEngineImplementation* engine = fixture->engine;
    setDevices({stereoDevice(0, PortAudioSystem::hostApiAlsa, "ALSA", "USB Audio: - (hw:1,0)")});
    engine->getDeviceOptionsManager().scanDevices(false);
    engine->rememberDeviceList();
    engine->startRecording();
    ASSERT_EQ(fixture->stateType(), AppEngineState::RecordingType);

    setDevices({stereoDevice(0, PortAudioSystem::hostApiAlsa, "ALSA", "USB Audio: - (hw:1,0)"),
                stereoDevice(1, PortAudioSystem::hostApiJack, "JACK Audio Connection Kit", "system")});
    LogCapture log(3);
    EXPECT_EQ(engine->checkDeviceCount(false), 2);
    EXPECT_TRUE(engine->isDeviceRescanPending());
    EXPECT_FALSE(log.contains(rescanLine));
    EXPECT_FALSE(lists(engine->getDeviceOptionsManager(), QStringLiteral("JACK: system")));
    EXPECT_EQ(fixture->stateType(), AppEngineState::RecordingType) << "the recording goes on";

    engine->stopPlaybackAndRecording(false, true);
    EXPECT_EQ(fixture->stateType(), AppEngineState::WaitingType);
    EXPECT_TRUE(log.contains(rescanLine));
    EXPECT_FALSE(engine->isDeviceRescanPending());
    EXPECT_TRUE(lists(engine->getDeviceOptionsManager(), QStringLiteral("JACK: system")));
}

TEST_F(DeviceChangesTest, ChoosingTheSameInputAgainDoesNothing)
{
    AppEngineImplementation* engine = fixture->engine;
    setDevices({stereoDevice(0, PortAudioSystem::hostApiAlsa, "ALSA", "USB Audio: - (hw:1,0)")});
    engine->getDeviceOptionsManager().scanDevices(false);
    int changes = 0;
    struct Listener : DeviceChangeListener
    {
        int* count;
        explicit Listener(int* count) : count(count) {}
        void onDeviceChange(bool, int) override { ++*count; }
    } listener(&changes);
    engine->addDeviceChangeListener(&listener);
    LogCapture log(3);
    engine->changeInputDevice(engine->getDeviceOptionsManager().getInputDeviceIndex());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(log.containsStart(QStringLiteral("Changing input device")));
    engine->removeDeviceChangeListener(&listener);
}

// MIDI input arrives on RtMidi's thread; the dispatcher and whatever shows
// its tones live in the GUI thread.
TEST_F(DeviceChangesTest, MidiInputActsOnlyInTheGuiThread)
{
    AppEngineImplementation* engine = fixture->engine;
    ToneDispatcher& dispatcher = engine->getToneDispatcher();
    struct Watcher : MidiInputSource
    {
        using MidiInputSource::MidiInputSource;
        void onTonesChanged(ToneSelectionOwner*, TonePlayer::ToneGroup) override { threads.push_back(QThread::currentThread()); }
        std::vector<QThread*> threads;
    } watcher(&dispatcher, nullptr);

    auto sounding = [&]() {
        std::vector<int> notes;
        for (const ToneEntry& tone : dispatcher.getTones(nullptr, 0))
            notes.push_back(tone.note);
        return notes;
    };
    struct Step
    {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<int> notesAfter;
    } steps[] = {
        {"note on, middle C", {0x90, 0x3C, 0x64}, {48}},
        {"note on of the second channel", {0x91, 0x3C, 0x64}, {48}},
        {"too short", {0x90, 0x3E}, {48}},
        {"note on with velocity 0", {0x90, 0x3C, 0x00}, {}},
        {"note on again", {0x90, 0x3C, 0x64}, {48}},
        {"note off", {0x80, 0x3C, 0x40}, {}},
    };
    for (const Step& step : steps) {
        const std::vector<int> notesBefore = sounding();
        std::vector<unsigned char> message = step.bytes;
        std::thread midiThread([&]() { AppEngineImplementation::midiInputCallback(0.0, &message, engine); });
        midiThread.join();
        EXPECT_EQ(sounding(), notesBefore) << step.what << ": nothing happens on RtMidi's thread";
        message.assign(message.size(), 0);  // the caller's buffer is RtMidi's to reuse
        QCoreApplication::processEvents();
        EXPECT_EQ(sounding(), step.notesAfter) << step.what;
    }
    for (QThread* thread : watcher.threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(DeviceChangesTest, AFinishedLtasPassIsHandedToTheMainWindow)
{
    struct Window : StubMainWindow
    {
        void onLTASThreadFinished() override { ++finished; }
        std::atomic<int> finished{0};
    } window;
    FileSessionManager::MainAppWindow::setRegistered(&window);
    std::thread ltasThread([&]() { fixture->engine->onLTASReady(1); });
    ltasThread.join();
    EXPECT_EQ(window.finished.load(), 1);
    fixture->engine->onLTASReadyInUIThread();  // no session: nothing to redraw
    FileSessionManager::MainAppWindow::setRegistered(nullptr);
}

// ------------------------------------------------------------------ a JACK server of our own

namespace
{
// A JACK dummy server under a name of its own, which the PortAudio JACK
// host and the probes reach through JACK_DEFAULT_SERVER.
class OwnJackServer
{
public:
    OwnJackServer()
        : process(QStringLiteral("lumo-devchg-%1").arg(QCoreApplication::applicationPid())),
          serverVariable("JACK_DEFAULT_SERVER", process.name().toUtf8()),
          noStartVariable("JACK_NO_START_SERVER", "1")
    {
    }
    ~OwnJackServer()
    {
        // PortAudio's JACK host must go while its server still runs.
        if (running())
            PortAudioSystem::terminate();
        stop();
    }

    bool start(QString* why) { return process.start(why); }
    void pause() { process.pause(); }
    void resume() { process.resume(); }
    void setClientTimeout(int ms) { process.setClientTimeout(ms); }
    void stop() { process.stop(); }
    void killAtOnce() { process.killAtOnce(); }
    bool running() { return process.running(); }

private:
    JackServerTestSupport::ServerProcess process;
    EnvironmentVariableScope serverVariable;
    EnvironmentVariableScope noStartVariable;
};

// Counts what a PortAudio stream renders: a quiet 440 Hz sine, stereo.
class CountingSine : public PlayerSource
{
public:
    CountingSine() { format.set(2, 44100, 32, true); }
    bool render(float* buffer, int samples) override
    {
        for (int i = 0; i + 1 < samples; i += 2) {
            const float v = 0.1f * static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * 440.0 / 44100.0;
            buffer[i] = buffer[i + 1] = v;
        }
        ++buffers;
        return true;
    }
    PlaybackFormat* getFormat() override { return &format; }
    int getLatency() override { return 50; }

    PlaybackFormat format;
    double phase = 0.0;
    std::atomic<int> buffers{0};
};

// Sees whether what a player renders is not silent.
class LoudnessListener : public PlayerListener
{
public:
    void setObservedPlayer(PlayerBase*) override {}
    void onBufferRendered(PlayerBase*, float* buffer, int samples, int) override
    {
        for (int i = 0; i < samples; ++i)
            if (std::fabs(buffer[i]) > 1e-4f) {
                ++loudBuffers;
                return;
            }
    }
    std::atomic<int> loudBuffers{0};
};

#define START_OWN_JACK_SERVER(server)                                                          \
    do {                                                                                       \
        QString whyNot;                                                                        \
        if (!(server).start(&whyNot)) {                                                        \
            if (JackServerTestSupport::mustHaveServer())                                       \
                FAIL() << "JACK server needed: " << whyNot.toStdString();                      \
            else                                                                               \
                GTEST_SKIP() << "JACK server unavailable: " << whyNot.toStdString();           \
        }                                                                                      \
    } while (0)

// PortAudio started afresh on a server of the test's own.
#define START_PORTAUDIO_ON_OWN_JACK_SERVER(server)                                             \
    PortAudioSystem::terminate();                                                              \
    START_OWN_JACK_SERVER(server);                                                             \
    PortAudioSystem::ensureInitialised(true)
}  // namespace

// The suite starts and stops its own server while PortAudio runs, so it is
// kept out of the shared test server's suites (no "Jack" in its name).
TEST(DeviceChangesLiveServerTest, AServerStartedAndStoppedUnderARunningEngineIsFollowed)
{
    OwnJackServer server;
    // PortAudio up without the server, as on a machine where it starts later.
    PortAudioSystem::ensureInitialised(true);
    EngineFixture fixture;
    AppEngineImplementation* engine = fixture.engine;
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.scanDevices(false);
    engine->rememberDeviceList();
    ASSERT_FALSE(lists(devices, JackServerTestSupport::jackDeviceName()));

    // The main window's part: each notification checks the devices.
    struct Client : SystemMonitor::Client
    {
        AppEngineImplementation* engine = nullptr;
        std::vector<int> codes;
        void onSystemDeviceChange() override { codes.push_back(engine->checkDeviceCount(false)); }
    } client;
    client.engine = engine;
    SystemMonitor::setCurrentClient(&client);
    media::SystemMessageWindow monitor({}, {}, 100);
    ASSERT_TRUE(pumpUntil([&]() { return monitor.hasReference(); }, 3000));

    {
        LogCapture log(3);
        START_OWN_JACK_SERVER(server);
        ASSERT_TRUE(pumpUntil([&]() { return !client.codes.empty(); }, 8000)) << "the poll saw the server";
        EXPECT_EQ(client.codes.back(), 0);
        EXPECT_TRUE(log.contains(devlisterZero));
        EXPECT_TRUE(log.contains(rescanLine));
        EXPECT_TRUE(lists(devices, JackServerTestSupport::jackDeviceName()));

        // The JACK device has no system mixer.
        int jackDevice = -1;
        for (const AudioDeviceEntry& entry : devices.inputDevices)
            if (entry.name == JackServerTestSupport::jackDeviceName())
                jackDevice = entry.deviceIndex;
        ASSERT_GE(jackDevice, 0);
        auto control = createVolumeControl(true, nullptr);
        control->open(jackDevice);
        EXPECT_FALSE(control->isOpen());
        EXPECT_EQ(control->getVolumePercent(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to open mixer for device %1 system").arg(jackDevice)));
    }
    {
        LogCapture log(3);
        const size_t before = client.codes.size();
        // PortAudio goes first here, as it does at the program's end: the
        // case of a server going under it is the restart tests'.
        PortAudioSystem::terminate();
        server.stop();
        ASSERT_TRUE(pumpUntil([&]() { return client.codes.size() > before; }, 8000)) << "the poll saw it go";
        EXPECT_EQ(client.codes.back(), 0);
        EXPECT_TRUE(log.contains(devlisterZero));
        EXPECT_TRUE(log.contains(rescanLine));
        EXPECT_FALSE(lists(devices, JackServerTestSupport::jackDeviceName()));
    }
    SystemMonitor::setCurrentClient(nullptr);
}

TEST(DeviceChangesLiveServerTest, StreamsThatRanSoundAgainAfterARescan)
{
    OwnJackServer server;
    START_PORTAUDIO_ON_OWN_JACK_SERVER(server);
    EngineFixture fixture;
    AppEngineImplementation* engine = fixture.engine;
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices));
    engine->rememberDeviceList();

    // A stream of someone else's, known to the engine.
    QMutex lock;
    CountingSine sine;
    PortAudioPlayer player(devices, lock, 1, false);
    player.setSource(&sine);
    engine->addEngineStream(&player);
    ASSERT_TRUE(player.start());

    // The engine's own tone output with a tone sounding.
    devices.setMidiOutInstrument(-1);
    devices.setTonePlayerInstrument(-1);
    devices.selectMidiOutDevice(0);
    engine->openMidiDevices();
    WavePlayerAdapter* adapter = engine->getWavePlayerAdapter(0);
    PortAudioPlayer* toneOutput = engine->getToneOutput(0);
    ASSERT_NE(adapter, nullptr);
    ASSERT_NE(toneOutput, nullptr);
    LoudnessListener loudness;
    toneOutput->setListener(&loudness);
    ToneEntry tone;
    tone.id = 1;
    tone.frequency = 440.0f;
    tone.note = 57;
    adapter->playTones({tone});
    ASSERT_TRUE(pumpUntil([&]() { return sine.buffers > 4 && loudness.loudBuffers > 4; }, 3000));

    struct Case
    {
        const char* what;
        bool skipScanner;
        int code;
    } cases[] = {{"nothing changed: what was closed is reopened", false, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine->checkDeviceCount(c.skipScanner), c.code) << c.what;
        const int sineBefore = sine.buffers;
        const int loudBefore = loudness.loudBuffers;
        EXPECT_TRUE(pumpUntil([&]() { return sine.buffers > sineBefore + 4; }, 3000)) << c.what;
        EXPECT_TRUE(pumpUntil([&]() { return loudness.loudBuffers > loudBefore + 4; }, 3000)) << c.what;
        EXPECT_TRUE(player.isActive()) << c.what;
        EXPECT_TRUE(toneOutput->isActive()) << c.what;
    }

    // A full rescan re-initialises PortAudio under the running stream; the
    // stream is closed first and started again on the new lists.
    {
        LogCapture log(3);
        EXPECT_EQ(engine->checkDeviceCount(true), -2);
        EXPECT_TRUE(log.contains(rescanLine));
        const int sineBefore = sine.buffers;
        EXPECT_TRUE(pumpUntil([&]() { return sine.buffers > sineBefore + 4; }, 3000));
        EXPECT_TRUE(player.isActive());
        EXPECT_TRUE(lists(devices, JackServerTestSupport::jackDeviceName()));
    }

    // The synthesizer plays again after a rescan.
    devices.setMidiOutInstrument(0);
    devices.selectMidiOutDevice(1);
    engine->openMidiDevices();
    auto* synth = dynamic_cast<FSMidiOutDevice*>(engine->getMidiOutDevice());
    ASSERT_NE(synth, nullptr);
    if (synth->isReady()) {
        ASSERT_TRUE(pumpUntil([&]() { return synth->getPlayer().isActive(); }, 3000));
        EXPECT_EQ(engine->checkDeviceCount(true), -2);
        synth = dynamic_cast<FSMidiOutDevice*>(engine->getMidiOutDevice());
        ASSERT_NE(synth, nullptr);
        EXPECT_TRUE(pumpUntil([&]() { return synth->getPlayer().isActive(); }, 3000));
    }

    // So does the vowel chart's held sound.
    engine->getToneGeneratorOptions().defaultNode.filters = {ResonanceFilter{true, 700.0, 80.0},
                                                             ResonanceFilter{true, 1200.0, 90.0}};
    engine->startFormantPlayback();
    FormantPlayer* formant = engine->getFormantPlayer();
    ASSERT_NE(formant, nullptr);
    LoudnessListener vowel;
    formant->getPlayer().setListener(&vowel);
    ASSERT_TRUE(pumpUntil([&]() { return vowel.loudBuffers > 4; }, 3000)) << "the vowel sounds";
    EXPECT_EQ(engine->checkDeviceCount(true), -2);
    // The rescan routes the players' listeners anew (to the recorder).
    formant->getPlayer().setListener(&vowel);
    const int vowelBefore = vowel.loudBuffers;
    EXPECT_TRUE(pumpUntil([&]() { return vowel.loudBuffers > vowelBefore + 4; }, 3000)) << "and again after";
    formant->getPlayer().setListener(nullptr);
    engine->releaseFormantSound();

    engine->removeEngineStream(&player);
    player.stop(true);
    toneOutput->setListener(nullptr);
}

// The server goes and a server of the same name comes back while the
// process runs. PortAudio's JACK host keeps its client of the server that
// went; a stream opened through it (on the old client) ended the program.
namespace
{
// The main window's part: each device-change notification checks the
// devices.
struct CheckingClient : SystemMonitor::Client
{
    AppEngineImplementation* engine = nullptr;
    std::vector<int> codes;
    void onSystemDeviceChange() override { codes.push_back(engine->checkDeviceCount(false)); }
};

// A player of the engine's device lists with a counting source.
struct CountingPlayer
{
    explicit CountingPlayer(DeviceOptionsManager& devices) : player(devices, lock, 1, false)
    {
        player.setSource(&sine);
    }
    // Starts the stream and waits until the callback has pulled a few
    // buffers.
    bool plays()
    {
        const int before = sine.buffers;
        return player.start() && pumpUntil([&]() { return sine.buffers > before + 4; }, 3000);
    }

    QMutex lock;
    CountingSine sine;
    PortAudioPlayer player;
};

void restart(OwnJackServer& server, QString* whyNot)
{
    server.stop();
    if (!server.start(whyNot))
        return;
    whyNot->clear();
}

#define RESTART_OWN_JACK_SERVER(server)                                                        \
    do {                                                                                       \
        QString whyNot;                                                                        \
        restart(server, &whyNot);                                                              \
        ASSERT_TRUE(whyNot.isEmpty()) << "the server did not come back: " << whyNot.toStdString(); \
    } while (0)
}  // namespace

// A stream played and closed before the server went; the next one, opened
// once the server is back, plays on it.
TEST(DeviceChangesLiveServerTest, AStreamOpenedAfterTheServerCameBackPlays)
{
    OwnJackServer server;
    START_PORTAUDIO_ON_OWN_JACK_SERVER(server);
    {
        EngineFixture fixture;
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(fixture.engine->getDeviceOptionsManager()));
        CountingPlayer first(fixture.engine->getDeviceOptionsManager());
        ASSERT_TRUE(first.plays());
        first.player.stop();
    }

    RESTART_OWN_JACK_SERVER(server);
    // The device poll asks the server, as it does every 2 s.
    EXPECT_TRUE(PortAudioSystem::jackServerKnows(QByteArray()));
    // A new engine starts (opening streams of its own) and plays.
    EngineFixture fixture;
    fixture.handle->initializeEngine();
    EXPECT_FALSE(PortAudioSystem::jackHostLost()) << "PortAudio started afresh";
    DeviceOptionsManager& devices = fixture.engine->getDeviceOptionsManager();
    ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices));
    CountingPlayer again(devices);
    EXPECT_TRUE(again.plays()) << "the stream plays on the server that came back";
    again.player.stop();
}

// A stream plays while the server goes and comes back. The device poll sees
// it; the check closes the engine's streams, PortAudio starts afresh on the
// new server, and the stream plays again.
TEST(DeviceChangesLiveServerTest, AStreamPlayingWhileTheServerRestartedPlaysAgain)
{
    OwnJackServer server;
    START_PORTAUDIO_ON_OWN_JACK_SERVER(server);
    EngineFixture fixture;
    AppEngineImplementation* engine = fixture.engine;
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices));
    engine->rememberDeviceList();
    CheckingClient client;
    client.engine = engine;
    SystemMonitor::setCurrentClient(&client);
    media::SystemMessageWindow monitor({}, {}, 100);
    ASSERT_TRUE(pumpUntil([&]() { return monitor.hasReference(); }, 3000));

    CountingPlayer playing(devices);
    engine->addEngineStream(&playing.player);
    ASSERT_TRUE(playing.plays());

    LogCapture log(3);
    const int losses = PortAudioSystem::jackServerLosses();
    RESTART_OWN_JACK_SERVER(server);
    EXPECT_EQ(PortAudioSystem::jackServerLosses(), losses + 1);
    // The poll may find the server back already: the loss itself is the
    // change it sees.
    const QByteArray settled = "jackloss:" + QByteArray::number(losses + 1) + ";jack:1;";
    ASSERT_TRUE(pumpUntil([&]() { return monitor.getLastFingerprint().endsWith(settled); }, 8000))
        << monitor.getLastFingerprint().toStdString();
    ASSERT_TRUE(pumpUntil([&]() { return !client.codes.empty() && !PortAudioSystem::jackHostLost(); }, 8000))
        << "the check started PortAudio afresh";
    EXPECT_TRUE(log.contains(
        QStringLiteral("PortAudio: the JACK server it was connected to has gone; PortAudio starts afresh")));
    EXPECT_TRUE(lists(devices, JackServerTestSupport::jackDeviceName()));
    EXPECT_FALSE(playing.player.hasStream()) << "the old stream was given up";
    EXPECT_TRUE(playing.plays()) << "the stream plays on the server that came back";

    // Once handled, the restart is no change any more.
    const size_t handled = client.codes.size();
    pumpUntil([]() { return false; }, 600);
    EXPECT_EQ(client.codes.size(), handled);

    engine->removeEngineStream(&playing.player);
    playing.player.stop(true);
    SystemMonitor::setCurrentClient(nullptr);
}

// A server that hangs (stopped) holds up no device scan longer than the
// limit; the scan is made again once PortAudio has started after all.
TEST(DeviceChangesLiveServerTest, AHungServerHoldsUpNoDeviceScanLongerThanTheLimit)
{
    OwnJackServer server;
    START_PORTAUDIO_ON_OWN_JACK_SERVER(server);
    ASSERT_TRUE(PortAudioSystem::isInitialised());
    server.pause();
    QElapsedTimer clock;
    clock.start();
    PortAudioSystem::ensureInitialised(true);
    EXPECT_LE(clock.elapsed(), PortAudioSystem::deviceScanLimitMs + 700) << "the fresh start waited for the server";
    EXPECT_TRUE(PortAudioSystem::isStarting());
    clock.restart();
    EXPECT_TRUE(PortAudioSystem::scanDevices().devices.empty()) << "no devices while PortAudio starts";
    EXPECT_LE(clock.elapsed(), 700) << "a scan waits for no start that is already late";
    EXPECT_FALSE(PortAudioSystem::takeLateStart());

    server.resume();
    EXPECT_TRUE(pumpUntil([]() { return !PortAudioSystem::isStarting(); }, 60000));
    EXPECT_TRUE(PortAudioSystem::takeLateStart());
    EXPECT_FALSE(PortAudioSystem::takeLateStart()) << "told once";
    EXPECT_TRUE(PortAudioSystem::isInitialised());
    bool listed = false;
    for (const PortAudioSystem::DeviceInfo& device : PortAudioSystem::scanDevices().devices)
        listed = listed || device.name == QStringLiteral("system");
    EXPECT_TRUE(listed) << "the server's device after the late start";
}

#undef START_OWN_JACK_SERVER
#undef START_PORTAUDIO_ON_OWN_JACK_SERVER
#undef RESTART_OWN_JACK_SERVER

// ------------------------------------------------------------------ a connection that JACK drops

namespace
{
// Sleeps once, in the next stream callback, for sleepMs: the client then
// misses its deadlines well past the server's client timeout.
std::atomic<int> callbackSleepMs{0};
void sleepInCallbackOnce()
{
    if (const int ms = callbackSleepMs.exchange(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A real engine (file player, recorder) on a JACK server of the test's own
// with a short client timeout.
class AudioConnectionLossTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PortAudioSystem::terminate();
        server.setClientTimeout(clientTimeoutMs());
        QString whyNot;
        if (!server.start(&whyNot)) {
            if (JackServerTestSupport::mustHaveServer())
                FAIL() << "JACK server needed: " << whyNot.toStdString();
            GTEST_SKIP() << "JACK server unavailable: " << whyNot.toStdString();
        }
        PortAudioSystem::ensureInitialised(true);
        ASSERT_TRUE(dir.isValid());
        wasStarted = AppEngineImplementation::isEngineStarted();
        AppEngineImplementation::setEngineStarted(true);
        handle = std::make_unique<AppEngine>();
        handle->createImplementation(false);
        engine = handle->getImplementation();
        DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
        devices.recordingTempFolder = dir.path() + QStringLiteral("/TnTemp/");
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices));
        engine->applySettings();
        engine->initializeEngine();
        engine->getOptions().insertSilenceAfterTake = 0.0;
        engine->getOptions().clearRecordingTimeM = 0;
        PortAudioSystem::setCallbackHookForTesting(&sleepInCallbackOnce);
    }
    void TearDown() override
    {
        PortAudioSystem::setCallbackHookForTesting(nullptr);
        callbackSleepMs.store(0);
        handle.reset();
        AppEngineImplementation::setEngineStarted(wasStarted);
    }
    int stateType() const { return engine->getCurrentState() ? engine->getCurrentState()->getType() : -1; }
    // The server's client timeout (jackd -t): short, so that a callback that
    // hangs loses the connection soon.
    virtual int clientTimeoutMs() const { return 200; }

    // Starts what the case runs and waits until sound flows.
    void start(bool recording, FileSession*& session)
    {
        if (recording) {
            engine->startRecording();
            ASSERT_EQ(stateType(), AppEngineState::RecordingType);
            session = engine->getActiveFileSession();
            ASSERT_NE(session, nullptr);
            ASSERT_TRUE(pumpUntil([&]() { return session->getFileManager()->getNumFrames() > 4410; }, 8000))
                << "no frames arrived";
        } else {
            session = EngineTestSupport::openActiveSession(*engine, dir, 10 * 44100, 2);
            engine->setLooping(true, false);
            engine->startPlayback(0);
            ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType);
            pumpUntil([]() { return false; }, 500);
        }
    }

    // Runs the event loop until done() or boundMs; the longest single turn
    // of the loop (the GUI thread held up) goes to longestTurnMs.
    template <typename Done>
    bool pumpMeasured(Done done, int boundMs, qint64& longestTurnMs)
    {
        QElapsedTimer all;
        all.start();
        while (!done() && all.elapsed() < boundMs) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurnMs = std::max(longestTurnMs, turn.elapsed());
            QThread::msleep(2);
        }
        return done();
    }

    // The take of a recording case is in the document and undoes.
    void expectTakeKept(FileSession* session, const char* what)
    {
        RecordingDestination* store = session->getFileManager();
        EXPECT_GT(store->getNumFrames(), 4410) << what;
        CommandHistory* history = session->getCommandHistory();
        ASSERT_NE(history, nullptr) << what;
        EXPECT_TRUE(history->canUndo()) << what << ": the take is one undoable step";
    }

    // The next Play or Record of the case works on the same server.
    void expectRunsAgain(bool recording, const char* what)
    {
        if (recording) {
            engine->startRecording();
            ASSERT_EQ(stateType(), AppEngineState::RecordingType) << what;
            FileSession* session = engine->getActiveFileSession();
            const int32_t before = session->getFileManager()->getNumFrames();
            EXPECT_TRUE(pumpUntil([&]() { return session->getFileManager()->getNumFrames() > before + 4410; }, 8000))
                << what << ": the next take records";
        } else {
            auto* player = dynamic_cast<PortAudioPlayer*>(&engine->getFilePlayer());
            ASSERT_NE(player, nullptr);
            const int64_t before = player->getRenderedBufferCount();
            engine->startPlayback(0);
            ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType) << what;
            EXPECT_TRUE(pumpUntil([&]() { return player->getRenderedBufferCount() > before + 40; }, 8000))
                << what << ": the next playback plays";

        }
        engine->stopPlaybackAndRecording(false, true);
    }

    // RtMidi's JACK fallback client does not survive a server restart.
    NoMidiPorts noMidiPorts;
    OwnJackServer server;
    QTemporaryDir dir;
    bool wasStarted = false;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
};
}  // namespace

// The user stops while the client's callback hangs: the stop returns in
// time, and once the callback is back PortAudio starts afresh.
TEST_F(AudioConnectionLossTest, AStopWhileTheCallbackHangsReturnsInTimeAndTheNextRunWorks)
{
    for (const bool recording : {false, true}) {
        const char* what = recording ? "recording" : "playback";
        DeviceTestSupport::MessageCollector messages;
        FileSession* session = nullptr;
        start(recording, session);
        const int losses = PortAudioSystem::jackServerLosses();
        callbackSleepMs.store(5000);
        pumpUntil([]() { return false; }, 300);
        QElapsedTimer stop;
        stop.start();
        engine->stopPlaybackAndRecording(false, true);
        EXPECT_LE(stop.elapsed(), 2700) << what << ": the stop waited for the hanging callback";
        EXPECT_EQ(stateType(), AppEngineState::WaitingType) << what;
        if (recording)
            expectTakeKept(session, what);
        // The hanging client is given up, and PortAudio starts afresh once
        // the callback has returned.
        qint64 longest = 0;
        EXPECT_TRUE(pumpMeasured(
            [&]() { return PortAudioSystem::jackServerLosses() > losses && !PortAudioSystem::jackHostLost(); }, 15000,
            longest))
            << what;
        EXPECT_LE(longest, 2700) << what << ": the GUI thread was held up";
        EXPECT_LE(messages.shown.size(), 1) << what;
        expectRunsAgain(recording, what);

    }
}

// Nobody stops: the callbacks stop coming (the client misses its deadlines
// far past the server's client timeout), or the server is killed and
// started again. The engine notices, stops what ran (keeping the take),
// tells the user once and starts PortAudio afresh.
TEST_F(AudioConnectionLossTest, AConnectionLostUnderARunStopsItWithOneMessage)
{
    struct Fault
    {
        const char* what;
        std::function<void(OwnJackServer&)> cause;
    };
    const Fault faults[] = {
        {"a callback that misses its deadlines",
         [](OwnJackServer&) { callbackSleepMs.store(PortAudioSystem::streamStallLimitMs + 2500); }},
        {"the server killed and started again",
         [](OwnJackServer& own) {
             QString whyNot;
             restart(own, &whyNot);
             ASSERT_TRUE(whyNot.isEmpty()) << whyNot.toStdString();
         }},
    };
    // The texts of string ids, so that a no-recording-device box would be
    // one more message.
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("text");
    for (const Fault& fault : faults)
        for (const bool recording : {false, true}) {
            const std::string what = std::string(fault.what) + (recording ? ", recording" : ", playback");
            DeviceTestSupport::MessageCollector messages;
            FileSession* session = nullptr;
            start(recording, session);
            fault.cause(server);
            qint64 longest = 0;
            EXPECT_TRUE(pumpMeasured([&]() { return stateType() == AppEngineState::WaitingType; }, 15000, longest))
                << what << ": the run was not stopped";
            EXPECT_TRUE(pumpMeasured([]() { return !PortAudioSystem::jackHostLost(); }, 15000, longest)) << what;
            pumpUntil([]() { return false; }, 1500);
            EXPECT_LE(longest, 2700) << what << ": the GUI thread was held up";
            // A take that ended is told in a box; a playback in a notice,
            // which holds nothing up.
            const QStringList& told = recording ? messages.shown : messages.notices;
            const QStringList& quiet = recording ? messages.notices : messages.shown;
            ASSERT_EQ(told.size(), 1) << what;
            EXPECT_TRUE(quiet.isEmpty()) << what << ": " << quiet.join("\n").toStdString();
            const QString& shown = told.front();
            EXPECT_TRUE(shown.contains(QStringLiteral("audio connection was interrupted"))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(recording ? QStringLiteral("Recording") : QStringLiteral("Playback")))
                << shown.toStdString();
            if (recording)
                expectTakeKept(session, what.c_str());
            expectRunsAgain(recording, what.c_str());
        }
}

// ------------------------------------------------------------------ a server killed and started again

namespace
{
// The ports of the server's clients but the server itself (the program's
// streams) as a client of the test's own sees them; 0 without a server.
int programPorts()
{
    jack_client_t* client = jack_client_open("lumo-port-watch", JackNoStartServer, nullptr);
    if (!client)
        return 0;
    int count = 0;
    if (const char** names = jack_get_ports(client, nullptr, nullptr, 0)) {
        for (const char** name = names; *name; ++name)
            if (std::strncmp(*name, "system:", 7) != 0)
                ++count;
        jack_free(names);
    }
    jack_client_close(client);
    return count;
}

struct IgnoredInputLevels : InputLevelListener
{
    void onInputLevel(float, float) override {}
};

// JACK's own client timeout: what is measured here is the server's loss,
// not a client dropped for a late callback on a loaded machine.
class AudioConnectionLossServerKillTest : public AudioConnectionLossTest
{
protected:
    int clientTimeoutMs() const override { return 0; }
};
}  // namespace

// The server killed and started again, time after time, while a file plays
// and while the engine waits with its level meter on. No box comes (the
// no-recording-device one least of all: nothing asked to record), one
// notice tells each loss, and the program's ports are on the new server
// within 10 s each time: the device poll keeps looking for the server while
// PortAudio lacks it, also when it came back only after the check made at
// the loss.
TEST_F(AudioConnectionLossServerKillTest, TheProgramsPortsComeBackAfterEveryRestartWithOneNoticeAndNoBox)
{
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("text");
    DeviceTestSupport::MessageCollector messages;
    IgnoredInputLevels levels;
    engine->addLevelMeterListener(&levels);
    engine->getOptions().enableLevelMeter = true;
    handle->enableInputMonitoring();
    EngineTestSupport::openActiveSession(*engine, dir, 10 * 44100, 2);
    engine->stopPlaybackAndRecording(false, true);
    handle->startLevelMeter();
    CheckingClient window;
    window.engine = engine;
    SystemMonitor::setCurrentClient(&window);
    media::SystemMessageWindow monitor({}, {}, 200);
    ASSERT_TRUE(pumpUntil([&]() { return monitor.hasReference(); }, 5000));
    // Asked at most every 250 ms: each look is a client of its own.
    QElapsedTimer sinceLook;
    int portsSeen = 0;
    auto ports = [&]() {
        if (!sinceLook.isValid() || sinceLook.elapsed() >= 250) {
            portsSeen = programPorts();
            sinceLook.restart();
        }
        return portsSeen;
    };
    ASSERT_TRUE(pumpUntil([&]() { return ports() > 0; }, 10000)) << "the level meter has no ports";

    for (const bool playing : {true, false})
        for (int round = 1; round <= 5; ++round) {
            const std::string what = std::string(playing ? "playing" : "idle") + ", round " + std::to_string(round);
            if (playing) {
                auto* player = dynamic_cast<PortAudioPlayer*>(&engine->getFilePlayer());
                ASSERT_NE(player, nullptr);
                const int64_t before = player->getRenderedBufferCount();
                engine->setLooping(true, false);
                engine->startPlayback(0);
                ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType) << what;
                ASSERT_TRUE(pumpUntil([&]() { return player->getRenderedBufferCount() > before + 40; }, 8000))
                    << what << ": the file does not play";
            }
            const int noticesBefore = messages.notices.size();
            server.killAtOnce();
            // Every other time the server stays away until the check made
            // at the loss has found it gone.
            if (round % 2 == 0)
                pumpUntil([&]() { return stateType() == AppEngineState::WaitingType && !PortAudioSystem::jackHostLost(); },
                          8000);
            QString whyNot;
            ASSERT_TRUE(server.start(&whyNot)) << what << ": " << whyNot.toStdString();
            QElapsedTimer back;
            back.start();
            sinceLook.invalidate();
            EXPECT_TRUE(pumpUntil([&]() { return ports() > 0 && stateType() == AppEngineState::WaitingType; }, 10000))
                << what << ": no ports of the program on the new server after " << back.elapsed() << " ms";
            pumpUntil([&]() { return messages.notices.size() > noticesBefore; }, 3000);
            pumpUntil([]() { return false; }, 300);
            ASSERT_EQ(messages.notices.size(), noticesBefore + 1) << what << ": " << messages.notices.join("\n").toStdString();
            EXPECT_EQ(messages.notices.back(), playing ? QStringLiteral("Playback stopped because the audio connection was interrupted.")
                                                      : QStringLiteral("The audio connection was interrupted."))
                << what;
            EXPECT_TRUE(messages.shown.isEmpty()) << what << ": " << messages.shown.join("\n").toStdString();
        }
    SystemMonitor::setCurrentClient(nullptr);
    engine->removeLevelMeterListener(&levels);
}
