// The engine's transport against a real-time device: the private JACK dummy
// server of the test program ("JACK: system", 44100 Hz).
#include "Audio/DataSources.h"
#include "Commands/AudioFileRecordCommand.h"
#include "Audio/Command.h"
#include "Support/JackServerTestSupport.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Sessions/FileSession.h"
#include "Support/AudioTestSupport.h"
#include "../Analysis/StreamFilterTestSupport.h"
#include "Analysis/FadeRampTable.h"
#include "Support/EngineTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include "Audio/PeakPyramid.h"
#include "Analysis/RangeModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/ViewListeners.h"
#include "Analysis/WaveViewModelInput.h"
#include "Devices/LevelMeter.h"
#include <sndfile.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Runs the event loop (the engine's GUI-thread timers tick the states) until
// done() or the bound, a hang guard rather than a timing check.
template <typename Done>
void spinTransportUntil(Done done, int boundMs)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Counts the take commands of a history and remembers their take numbers.
struct TakeFinder : CommandVisitor
{
    std::vector<int32_t> takes;
    int commands = 0;
    bool visit(Command& command) override
    {
        ++commands;
        if (auto* take = dynamic_cast<FileManagerCommands::AudioFileRecordCommand*>(&command))
            takes.push_back(take->takeNumber);
        return true;
    }
};

class TransportJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LUMO_REQUIRE_JACK_SERVER();
        ASSERT_TRUE(dir.isValid());
        wasStarted = AppEngineImplementation::isEngineStarted();
        // As after the application's start-up: takes are handed to the
        // session's history only then.
        AppEngineImplementation::setEngineStarted(true);
        handle = std::make_unique<AppEngine>();
        handle->createImplementation(false);
        engine = handle->getImplementation();
        DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
        devices.recordingTempFolder = dir.path() + QStringLiteral("/TnTemp/");
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices)) << "no " << JackServerTestSupport::jackDeviceName().toStdString();
        engine->applySettings();
        engine->initializeEngine();
        ASSERT_NE(engine->getCurrentState(), nullptr);
        ASSERT_EQ(engine->getCurrentState()->getType(), AppEngineState::WaitingType);
        engine->setStateObserver([this](int type) { states.push_back(type); });
    }

    void TearDown() override
    {
        if (engine)
            engine->setStateObserver({});
        handle.reset();
        AppEngineImplementation::setEngineStarted(wasStarted);
    }

    FileSession* openActiveSession(int32_t frames, int32_t channels)
    {
        return EngineTestSupport::openActiveSession(*engine, dir, frames, channels);
    }

    int stateType() const { return engine->getCurrentState() ? engine->getCurrentState()->getType() : -1; }

    QTemporaryDir dir;
    bool wasStarted = false;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    std::vector<int> states;
};
}

TEST_F(TransportJackTest, ATwoSecondSessionPlaysOutAndReturnsToWaiting)
{
    openActiveSession(2 * 44100, 2);
    engine->setLooping(false, false);  // looping would play on until stopped
    QElapsedTimer wall;
    wall.start();
    engine->startPlayback(0);
    ASSERT_EQ(stateType(), AppEngineState::PlaybackFileType) << "the file player did not start on the JACK device";
    spinTransportUntil([&] { return stateType() == AppEngineState::WaitingType; }, 10000);
    const qint64 elapsed = wall.elapsed();
    // Let any late end-of-stream notice arrive: it must not change the state
    // again.
    spinFor(200);
    EXPECT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_GE(elapsed, 2000);
    EXPECT_LE(elapsed, 2500);
    EXPECT_EQ(states, (std::vector<int>{AppEngineState::PlaybackFileType, AppEngineState::WaitingType}))
        << "from Waiting, exactly one round through PlaybackFile";
}

TEST_F(TransportJackTest, TheEnginesRecorderProbesToTheServerRate)
{
    // The engine's own recorder, made by the installed makers for the
    // device's input: JACK takes its server's rate only.
    RecorderBase* recorder = engine->getRecorder();
    ASSERT_NE(recorder, nullptr);
    int32_t rate = 48000;
    int32_t channelFormat = 1;
    int32_t bitDepthType = 0;
    EXPECT_TRUE(recorder->probeFormat(rate, channelFormat, bitDepthType));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channelFormat, 1);
}

TEST_F(TransportJackTest, OneSecondRecordedIntoANewSessionIsOneUndoableTake)
{
    engine->getOptions().insertSilenceAfterTake = 0.0;
    engine->getOptions().clearRecordingTimeM = 0;
    engine->startRecording();
    ASSERT_EQ(stateType(), AppEngineState::RecordingType) << "recording did not start on the JACK device";
    FileSession* session = engine->getActiveFileSession();
    ASSERT_NE(session, nullptr);
    RecordingDestination* store = session->getFileManager();
    ASSERT_NE(store, nullptr);
    // The second is counted from the first frames that arrived: a loaded
    // machine may take a while to start the stream, and that start-up is not
    // part of the take's length.
    QElapsedTimer wait;
    wait.start();
    while (store->getNumFrames() == 0 && wait.elapsed() < 5000)
        spinFor(1);
    ASSERT_GT(store->getNumFrames(), 0) << "no frames arrived";
    const int32_t firstFrames = store->getNumFrames();
    spinFor(1000);
    engine->stopPlaybackAndRecording(true, true);
    ASSERT_EQ(stateType(), AppEngineState::WaitingType);
    EXPECT_EQ(states, (std::vector<int>{AppEngineState::RecordingType, AppEngineState::WaitingType}));

    const int32_t frames = store->getNumFrames();
    EXPECT_GE(frames - firstFrames, 44100 - 2205);
    EXPECT_LE(frames - firstFrames, 44100 + 2205);

    CommandHistory* history = session->getCommandHistory();
    ASSERT_NE(history, nullptr);
    TakeFinder finder;
    history->visitAll(finder);
    EXPECT_EQ(finder.commands, 1);
    EXPECT_EQ(finder.takes, (std::vector<int32_t>{1}));
    ASSERT_TRUE(history->canUndo());

    ASSERT_TRUE(session->undo());
    EXPECT_EQ(store->getNumFrames(), 0);
    ASSERT_TRUE(session->redo());
    EXPECT_EQ(store->getNumFrames(), frames);
}

namespace
{
// A JACK client of the test that plays a 440 Hz sine at half scale on its
// one output port from its activation on.
class ToneClient
{
public:
    ToneClient()
    {
        client = jack_client_open("lumo-tone", JackNoStartServer, nullptr);
        if (!client)
            return;
        port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        rate = jack_get_sample_rate(client);
        jack_set_process_callback(client, &ToneClient::process, this);
        if (!port || jack_activate(client) != 0) {
            jack_client_close(client);
            client = nullptr;
        }
    }
    ~ToneClient()
    {
        if (client)
            jack_client_close(client);
    }
    bool isOpen() const { return client != nullptr; }
    std::string portName() const { return jack_port_name(port); }

    // The input ports of the program: every input port but the server's.
    std::vector<std::string> programInputs() const
    {
        std::vector<std::string> inputs;
        if (const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput)) {
            for (const char** name = names; *name; ++name)
                if (std::strncmp(*name, "system:", 7) != 0)
                    inputs.emplace_back(*name);
            jack_free(names);
        }
        return inputs;
    }
    // Connects the tone to every input of the program; how many there were.
    int connectToProgram() const
    {
        int connected = 0;
        for (const std::string& input : programInputs())
            if (jack_connect(client, portName().c_str(), input.c_str()) == 0)
                ++connected;
        return connected;
    }
    // How many inputs of the program hear the tone.
    int connectedInputs() const
    {
        int connected = 0;
        for (const std::string& input : programInputs())
            if (jack_port_connected_to(port, input.c_str()))
                ++connected;
        return connected;
    }

private:
    static int process(jack_nframes_t frames, void* argument)
    {
        auto* self = static_cast<ToneClient*>(argument);
        auto* out = static_cast<float*>(jack_port_get_buffer(self->port, frames));
        const double step = 2.0 * M_PI * 440.0 / self->rate;
        for (jack_nframes_t i = 0; i < frames; ++i) {
            out[i] = static_cast<float>(0.5 * std::sin(self->phase));
            self->phase = std::fmod(self->phase + step, 2.0 * M_PI);
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double rate = 44100.0;
    double phase = 0.0;
};

// JACK makes a connection known to the clients only at the server's next
// cycle after jack_connect returns, and on a loaded machine that cycle may
// be late: until then a stream that stops saves no connection to restore.
// Waits until at least count inputs of the program hear the tone; how many
// do.
int waitForConnectedInputs(const ToneClient& tone, int count, int boundMs = 10000)
{
    spinTransportUntil([&] { return tone.connectedInputs() >= count; }, boundMs);
    return tone.connectedInputs();
}

struct SilentLevelListener : InputLevelListener
{
    void onInputLevel(float, float) override {}
};

// The level meter on, takes with nothing added before or after them, and
// the tone connected to the meter's JACK input, as a user connects it to
// the ports of the stream that runs between takes.
void listenToTheTone(AppEngineImplementation& engine, AppEngine& handle, ToneClient& tone, InputLevelListener& meter)
{
    ASSERT_TRUE(tone.isOpen()) << "the test's tone client did not reach the server";
    engine.getOptions().enableLevelMeter = true;
    engine.getOptions().insertSilenceAfterTake = 0.0;
    engine.getOptions().clearRecordingTimeM = 0;
    engine.addLevelMeterListener(&meter);
    handle.enableInputMonitoring();
    const int connected = tone.connectToProgram();
    ASSERT_GT(connected, 0) << "the level meter opened no JACK input";
    ASSERT_EQ(waitForConnectedInputs(tone, connected), connected) << "the level meter's inputs never heard the tone";
}

// The largest absolute sample of frames [start, start + count) of the
// store's first channel.
float storePeak(RecordingDestination& store, int32_t start, int32_t count)
{
    std::vector<float> samples(static_cast<size_t>(count));
    store.readFloatFrames(samples.data(), start, count, true, false);
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}
}

TEST_F(TransportJackTest, ATakeFromAJackToneKeepsItsConnectionsStartsWithTheToneAndUndoes)
{
    ToneClient tone;
    SilentLevelListener meter;
    ASSERT_NO_FATAL_FAILURE(listenToTheTone(*engine, *handle, tone, meter));

    // Two takes: the second starts on a document that holds one.
    FileSession* session = nullptr;
    RecordingDestination* store = nullptr;
    int32_t takeStart[2] = {0, 0};
    int32_t takeEnd[2] = {0, 0};
    for (int take = 0; take < 2; ++take) {
        engine->startRecording();
        ASSERT_EQ(stateType(), AppEngineState::RecordingType);
        session = engine->getActiveFileSession();
        ASSERT_NE(session, nullptr);
        store = session->getFileManager();
        takeStart[take] = store->getNumFrames();
        const int channels = recordedChannelCount(*engine->getAudioFormat());
        EXPECT_EQ(waitForConnectedInputs(tone, channels), channels)
            << "take " << take + 1 << ": the recording's ports lost the tone";
        spinTransportUntil([&] { return store->getNumFrames() >= takeStart[take] + 11025; }, 5000);
        engine->stopPlaybackAndRecording(true, true);
        ASSERT_EQ(stateType(), AppEngineState::WaitingType);
        takeEnd[take] = store->getNumFrames();
        ASSERT_GE(takeEnd[take] - takeStart[take], 11025) << "take " << take + 1 << " got too few frames";
        // From its first block on (a JACK period is 256 frames).
        EXPECT_GT(storePeak(*store, takeStart[take], 256), 0.4f) << "take " << take + 1 << " begins without the tone";
        EXPECT_GT(storePeak(*store, takeEnd[take] - 256, 256), 0.4f);
        EXPECT_FALSE(session->isUnchanged()) << "take " << take + 1 << " left the document unmodified";
        EXPECT_GT(waitForConnectedInputs(tone, 1), 0) << "after take " << take + 1 << " the level meter lost the tone";
        if (take == 0) {
            // Saved: the second take is recorded onto a saved document.
            ASSERT_TRUE(session->saveFile(dir.path() + QStringLiteral("/take.wav"), nullptr));
            ASSERT_TRUE(session->isUnchanged());
        }
    }

    // What the views draw: the peak data, and the whole-file overview that
    // the take invalidated.
    PeakPyramid* peaks = session->getPeakData();
    ASSERT_NE(peaks, nullptr);
    EXPECT_GT(peaks->getMaxAbsAmplitude(FrameRange(takeStart[1], takeEnd[1])), 0.4f);
    EXPECT_GT(peaks->getMaxAbsAmplitude(FrameRange(0, 256)), 0.4f);

    CommandHistory* history = session->getCommandHistory();
    ASSERT_NE(history, nullptr);
    TakeFinder finder;
    history->visitAll(finder);
    EXPECT_EQ(finder.takes, (std::vector<int32_t>{1, 2}));
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(store->getNumFrames(), takeEnd[0]) << "one undo takes the appended take away";
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(store->getNumFrames(), 0);
    engine->removeLevelMeterListener(&meter);
}

namespace
{
// Fills the time ruler's columns whenever it is told of a change, as the
// time ruler view does before it draws.
struct RulerColumnFiller : TimeRulerListener
{
    WaveViewModelOutput* output = nullptr;
    void onFullUpdate() override { output->computeColumns(); }
    void onPartialUpdate() override { output->computeColumns(); }
    void onCursorMoved(int32_t, int32_t) override {}
};

// Lays out the session's window as the program's window does (the time
// ruler about a thousand pixels wide) and fills its ruler from now on.
void layOutRuler(FileSession& session, RulerColumnFiller& filler)
{
    session.setViewSize(false, 700, 300, false, 300, 200);
    WaveViewModelInput* ruler = session.getWaveViewModelInput();
    ruler->setPixelWidth(978);
    ruler->setUsableWidth(978, true, true);
    filler.output = session.getWaveViewModelOutput();
    session.getTimeRulerEventManager()->addTimeRulerListener(&filler);
}

// The columns of the time ruler over frames [0, frames) that it would draw
// without the tone of half scale: not filled, or filled with too little.
// Empty when every such column shows the tone.
std::vector<int32_t> columnsWithoutTone(const WaveViewModelOutput& ruler, int32_t frames)
{
    std::vector<int32_t> missing;
    const double h = ruler.framesPerColumn;
    if (!ruler.aggregate || !(h > 0.0) || ruler.columns.empty()) {
        missing.push_back(-1);
        return missing;
    }
    const int32_t ringSize = static_cast<int32_t>(ruler.columns.size());
    // Whole columns of the file.
    const int32_t fileColumns = static_cast<int32_t>(frames / h);
    const int32_t end = std::min(ruler.range.end, fileColumns);
    for (int32_t c = ruler.range.start; c < end; ++c) {
        const WaveColumn& column = ruler.columns[static_cast<size_t>((c - ruler.range.start + ruler.ringOffset) % ringSize)];
        if (c >= ruler.valid.end || !(column.max > 0.4f) || !(column.min < -0.4f))
            missing.push_back(c);
    }
    return missing;
}

std::string describeColumns(const std::vector<int32_t>& columns)
{
    std::string text = std::to_string(columns.size()) + " columns:";
    for (size_t i = 0; i < columns.size() && i < 40; ++i)
        text += " " + std::to_string(columns[i]);
    return text;
}
}

// The time ruler's overview is filled while a take grows: after a first
// take, after a take appended to the saved document, and after that take's
// undo every column over the file shows the tone.
TEST_F(TransportJackTest, TheTimeRulerShowsTheToneOverTheWholeFileAfterATakeAnAppendedTakeAndItsUndo)
{
    ToneClient tone;
    SilentLevelListener meter;
    ASSERT_NO_FATAL_FAILURE(listenToTheTone(*engine, *handle, tone, meter));

    RulerColumnFiller filler;
    FileSession* session = nullptr;
    RecordingDestination* store = nullptr;
    const int32_t takeFrames[2] = {44100, 33075};
    int32_t takeEnd[2] = {0, 0};
    for (int take = 0; take < 2; ++take) {
        SCOPED_TRACE(take == 0 ? "the first take" : "the appended take");
        engine->startRecording();
        ASSERT_EQ(stateType(), AppEngineState::RecordingType);
        session = engine->getActiveFileSession();
        ASSERT_NE(session, nullptr);
        if (take == 0)
            layOutRuler(*session, filler);
        store = session->getFileManager();
        const int32_t start = store->getNumFrames();
        spinTransportUntil([&] { return store->getNumFrames() >= start + takeFrames[take]; }, 15000);
        engine->stopPlaybackAndRecording(true, true);
        ASSERT_EQ(stateType(), AppEngineState::WaitingType);
        engine->updateViewsIfIdle();
        takeEnd[take] = store->getNumFrames();
        ASSERT_GE(takeEnd[take] - start, takeFrames[take]);
        EXPECT_EQ(session->getPeakData()->getFrameCount(), takeEnd[take]) << "the peak data is not as long as the file";
        const WaveViewModelOutput& ruler = *session->getWaveViewModelOutput();
        EXPECT_GE(ruler.range.end * ruler.framesPerColumn, takeEnd[take] - ruler.framesPerColumn)
            << "the ruler does not show the whole file";
        const std::vector<int32_t> missing = columnsWithoutTone(ruler, takeEnd[take]);
        EXPECT_TRUE(missing.empty()) << "frames per column " << ruler.framesPerColumn << ", "
                                     << describeColumns(missing);
        if (take == 0) {
            ASSERT_TRUE(session->saveFile(dir.path() + QStringLiteral("/take.wav"), nullptr));
            // The meter's stream took the connections over; the next take
            // takes them from it once JACK shows them.
            ASSERT_GT(waitForConnectedInputs(tone, 1), 0) << "after the first take the level meter lost the tone";
        }
    }

    ASSERT_TRUE(session->undo());
    ASSERT_EQ(store->getNumFrames(), takeEnd[0]);
    engine->updateViewsIfIdle();
    const std::vector<int32_t> missing = columnsWithoutTone(*session->getWaveViewModelOutput(), takeEnd[0]);
    EXPECT_TRUE(missing.empty()) << "after the undo, " << describeColumns(missing);
    session->getTimeRulerEventManager()->removeTimeRulerListener(&filler);
    engine->removeLevelMeterListener(&meter);
}

namespace
{
struct Tick
{
    int64_t frames = 0;
    double sum = 0.0;
    double magnitudes = 0.0;
    QByteArray path;
};

// The complete "TICK" lines of the helper's output (a line cut off by the
// kill is not complete and is left out).
std::vector<Tick> parseTicks(const QByteArray& output)
{
    std::vector<Tick> ticks;
    const int end = output.lastIndexOf('\n');
    if (end < 0)
        return ticks;
    for (const QByteArray& line : output.left(end).split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 5 || parts[0] != "TICK")
            continue;
        Tick tick;
        tick.frames = parts[1].toLongLong();
        tick.sum = parts[2].toDouble();
        tick.magnitudes = parts[3].toDouble();
        tick.path = line.mid(line.indexOf(parts[3]) + parts[3].size() + 1);
        ticks.push_back(tick);
    }
    return ticks;
}
}

TEST(RecordingJackKillTest, ATakeKilledMidRecordingHoldsEveryTickedSample)
{
    LUMO_REQUIRE_JACK_SERVER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess helper;
    helper.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/RecordKillHelper"),
                 {JackServerTestSupport::jackDeviceName(), dir.path()});
    ASSERT_TRUE(helper.waitForStarted(5000));

    QByteArray output;
    QElapsedTimer guard;
    guard.start();
    while (parseTicks(output).empty() && guard.elapsed() < 15000 && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(100);
        output += helper.readAllStandardOutput();
    }
    ASSERT_FALSE(parseTicks(output).empty()) << "the helper never recorded; exit code " << helper.exitCode() << ": "
                                             << helper.readAllStandardError().toStdString();
    QElapsedTimer recording;
    recording.start();
    while (recording.elapsed() < 1500 && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(20);
        output += helper.readAllStandardOutput();
    }
    ASSERT_EQ(helper.state(), QProcess::Running) << "the helper ended by itself";
    helper.kill();  // SIGKILL: no clean-up of any kind runs
    ASSERT_TRUE(helper.waitForFinished(5000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    output += helper.readAllStandardOutput();

    const std::vector<Tick> ticks = parseTicks(output);
    ASSERT_GE(ticks.size(), 10u) << "a take of 1.5 s should have been ticked many times";
    int64_t largestStep = ticks.front().frames;
    for (size_t i = 1; i < ticks.size(); ++i)
        largestStep = std::max(largestStep, ticks[i].frames - ticks[i - 1].frames);
    const Tick& last = ticks.back();
    EXPECT_GE(last.frames, 44100) << "about 1.5 s of tone at 44100 Hz";

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(last.path.constData(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << last.path.constData() << ": " << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44100);
    // Every ticked block is in the file; the kill may have come after one
    // more append but before its line.
    EXPECT_GE(info.frames, last.frames);
    EXPECT_LE(info.frames, last.frames + 2 * largestStep);
    std::vector<float> samples(static_cast<size_t>(last.frames));
    EXPECT_EQ(sf_readf_float(file, samples.data(), last.frames), last.frames);
    sf_close(file);
    double sum = 0.0;
    double magnitudes = 0.0;
    for (float value : samples) {
        sum += value;
        magnitudes += std::fabs(value);
    }
    EXPECT_NEAR(sum, last.sum, 1e-9 * std::max(1.0, std::fabs(last.sum)));
    EXPECT_NEAR(magnitudes, last.magnitudes, 1e-9 * last.magnitudes);
    // A half-scale sine: the mean magnitude is 1 / pi.
    EXPECT_NEAR(magnitudes / static_cast<double>(last.frames), 1.0 / M_PI, 0.01);
}

// The exact samples that reach a device: an ALSA file PCM, defined in a
// test-only configuration, writes what PortAudio hands it to a raw file. No
// JACK server is needed; the helper program runs with that configuration
// because PortAudio lists its devices once per process.
namespace
{
// Plays input through the helper program to "ALSA: tn_fileout" and gives
// back the interleaved stereo float frames the device received.
void playToFilePcm(const QTemporaryDir& dir, const QString& input, const QStringList& extraArguments,
                   std::vector<float>& out)
{
    const QString raw = dir.filePath(QStringLiteral("out.raw"));
    const QString config = dir.filePath(QStringLiteral("asound.conf"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The configuration replaces the system's: PortAudio's device scan
        // also needs a default PCM.
        file.write("pcm.tn_null { type null }\n"
                   "pcm.tn_fileout { type file slave.pcm \"tn_null\" file \"" +
                   raw.toUtf8() + "\" format \"raw\" }\n"
                   "pcm.default { type plug slave.pcm \"tn_null\" }\n");
    }
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ALSA_CONFIG_PATH"), config);
    // PortAudio's JACK host finds no server here, and the JACK library keeps
    // a buffer of that failed attempt to the end: not a leak of ours.
    const QString suppressions = dir.filePath(QStringLiteral("lsan.supp"));
    {
        QFile file(suppressions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leak:libjack.so\n");
    }
    const QString lsan = environment.value(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) + QStringLiteral("suppressions=") +
                           suppressions);
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/PlaybackToDeviceHelper"),
                 QStringList{input, QStringLiteral("ALSA: tn_fileout"), dir.path()} + extraArguments);
    ASSERT_TRUE(helper.waitForStarted(5000));
    ASSERT_TRUE(helper.waitForFinished(40000));
    ASSERT_EQ(helper.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EXPECT_TRUE(helper.readAllStandardOutput().startsWith("PLAYED"));

    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size() % 8, 0) << "whole stereo float frames";
    out.resize(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
}
}  // namespace

TEST(TransportDeviceContentTest, OneSecondPlaysWithAFadeInAndOutAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int frames = 44100;
    const int fade = 441;  // 10 ms
    std::vector<float> signal(static_cast<size_t>(frames) * 2);
    for (int j = 0; j < frames; ++j) {
        signal[2 * j] = 0.5f;
        signal[2 * j + 1] = -0.25f;
    }
    const QString input = dir.filePath(QStringLiteral("in.wav"));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, signal));

    std::vector<float> out;
    ASSERT_NO_FATAL_FAILURE(playToFilePcm(dir, input, {}, out));
    const int written = static_cast<int>(out.size() / 2);

    // PortAudio writes silence before the first block: align on the first
    // frame that is not silent.
    int first = 0;
    while (first < written && out[2 * first] == 0.0f && out[2 * first + 1] == 0.0f)
        ++first;
    ASSERT_GE(written - first, frames) << "fewer frames reached the device than the file holds";

    const FadeRampTable ramp(fade);
    int mismatches = 0;
    for (int j = 0; j < frames; ++j) {
        const double gain = j < fade ? ramp.ramp[fade + j] : (j >= frames - fade ? ramp.ramp[j - (frames - fade)] : 1.0);
        const double left = out[2 * (first + j)];
        const double right = out[2 * (first + j) + 1];
        if (std::fabs(left - 0.5 * gain) > 1e-6 || std::fabs(right + 0.25 * gain) > 1e-6) {
            if (++mismatches <= 5)
                ADD_FAILURE() << "frame " << j << ": " << left << ", " << right << " instead of " << 0.5 * gain
                              << ", " << -0.25 * gain;
        }
    }
    EXPECT_EQ(mismatches, 0);
    int trailing = 0;
    for (int i = 2 * (first + frames); i < 2 * written; ++i)
        trailing += out[i] != 0.0f;
    EXPECT_EQ(trailing, 0) << "only silence after the file's last frame";
}

// A stop band at strength 0 takes its tone out of what reaches the device
// and leaves a tone well below the band as it was.
TEST(TransportDeviceContentTest, AStopBandRemovesItsToneAndLeavesTheOtherAlone)
{
    namespace S = StreamFilterTestSupport;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int frames = 2 * S::rate;
    const std::vector<float> mono = S::sines(frames, {300.0, 1000.0}, 0.3);
    const std::vector<float> signal = S::interleave(mono, mono);
    const QString input = dir.filePath(QStringLiteral("in.wav"));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, S::rate, signal));

    std::vector<float> out;
    ASSERT_NO_FATAL_FAILURE(
        playToFilePcm(dir, input, {QStringLiteral("--stop-band"), QStringLiteral("900"), QStringLiteral("1100")}, out));
    const size_t written = out.size() / 2;
    // Align on the first frame that is not silent, as PortAudio writes
    // silence before the first block.
    size_t first = 0;
    while (first < written && out[2 * first] == 0.0f && out[2 * first + 1] == 0.0f)
        ++first;
    ASSERT_GE(written - first, static_cast<size_t>(frames) - 4410) << "most of the file reached the device";

    // Half a second in, one second long: far from the 10 ms fades and from
    // the filter's settling at both ends.
    const size_t start = static_cast<size_t>(S::rate) / 2;
    const size_t count = static_cast<size_t>(S::rate);
    const auto dB = [](double ratio) { return 20.0 * std::log10(ratio); };
    for (size_t channel = 0; channel < 2; ++channel) {
        const double in300 = S::amplitudeAt(signal, 300.0, start, count, 2, channel);
        const double in1000 = S::amplitudeAt(signal, 1000.0, start, count, 2, channel);
        const double out300 = S::amplitudeAt(out, 300.0, first + start, count, 2, channel);
        const double out1000 = S::amplitudeAt(out, 1000.0, first + start, count, 2, channel);
        EXPECT_NEAR(dB(out300 / in300), 0.0, 0.1) << "channel " << channel << ": 300 Hz " << out300 << " of " << in300;
        EXPECT_LE(dB(out1000 / in1000), -50.0) << "channel " << channel << ": 1000 Hz " << out1000 << " of " << in1000;
    }
}
