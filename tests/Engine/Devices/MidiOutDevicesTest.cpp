/*
 * Tests the MIDI output devices in three steps, from bytes to sound. RtMidiOutDevice is first
 * given a port that records its messages as hex text. FSMidiOutDevice is then run without an audio
 * output, its driver pulled by hand and its failures read back from a private log. The last tests
 * need a running JACK server and check that notes reach a real MIDI port and that the synthesizer
 * is heard through a player. Tests that need a sound font skip themselves when the system has
 * none.
 */
#include "Devices/MidiOutDevices.h"
#include "Devices/DeviceOptionsManager.h"
#include "Support/JackServerTestSupport.h"
#include "Audio/FileManagerTestSupport.h"
#include "Platform/LogFile.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>
#include <RtMidi.h>
#include <jack/jack.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
QString midiHexOf(const std::vector<unsigned char>& bytes)
{
    QStringList parts;
    // Two digits with a leading zero for each byte, so that 0 reads 00: the bytes 144, 60, 127
    // become "90 3C 7F".
    for (unsigned char byte : bytes)
        parts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// A MIDI output port that records what is sent to it.
class RecordingPort : public MidiOutPort
{
public:
    unsigned int getPortCount() override { return ports; }
    bool openPort(unsigned int port, const std::string& portName) override
    {
        events << QStringLiteral("open %1 %2").arg(port).arg(QString::fromStdString(portName));
        // Only ports 0 and 1 open by default; a higher number plays the port that fails.
        isOpen = port < ports;
        return isOpen;
    }
    void closePort() override
    {
        events << QStringLiteral("close");
        isOpen = false;
    }
    void sendMessage(const std::vector<unsigned char>& message) override { sent << midiHexOf(message); }

    unsigned int ports = 2;
    bool isOpen = false;
    QStringList events;
    QStringList sent;
};

// The log written to a private file at debug level, read back as text.
class CapturedLog
{
public:
    CapturedLog()
    {
        // The log is one object shared by the whole program, so it is reset before it is opened on
        // the private file and again at the end. The destructor's body runs before the members go,
        // so the log lets go of the file before its folder is removed.
        LogFile::resetForTesting();
        path = dir.filePath(QStringLiteral("test.log"));
        LogFile::instance()->open(path, 5, true);
    }
    ~CapturedLog() { LogFile::resetForTesting(); }
    QString text() const
    {
        // Without the flush, lines still held by the log would be missing from the file.
        LogFile::instance()->flush();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        if (bytes.size() < 2)
            return QString();
        // The first two bytes are skipped and the rest is read as UTF-16, two bytes to a unit; a
        // file shorter than that counts as empty.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }
    // Reads the file anew at each call, so the count covers everything logged since the object was
    // made.
    int count(const QString& piece) const { return text().count(piece); }

private:
    QTemporaryDir dir;
    QString path;
};

// The largest absolute value among every step-th sample from offset on. In interleaved stereo 0, 2
// picks the left side, 1, 2 the right and 0, 1 both. An empty block gives 0.
float blockPeakOf(const std::vector<float>& samples, int offset, int step)
{
    float peak = 0.0f;
    for (size_t i = static_cast<size_t>(offset); i < samples.size(); i += static_cast<size_t>(step))
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}
}  // namespace

// --- RtMidiOutDevice bytes (no MIDI system needed) ---------------------------------------

struct MessageCase
{
    const char* what;
    std::function<void(MidiOutDevice&)> call;
    const char* expected;  // the messages sent, separated by "|"; empty: none
};

TEST(RtMidiOutDeviceTest, EachOperationSendsItsMessage)
{
    // The low half of the first byte is the channel. A bend is sent as value + 8192 in two groups
    // of seven bits, low group first: 0 gives 8192, hence 00 40, and 100 cents give 4096, so
    // 12288, hence 00 60. A velocity of -1 means the default and one above 127 is cut to 127, but
    // a key outside 0 to 127 sends nothing, since a cut key would be a different note.
    const MessageCase cases[] = {
        {"note on, default velocity", [](MidiOutDevice& d) { d.noteOn(0, 60, -1); }, "90 3C 7F"},
        {"note on, given velocity", [](MidiOutDevice& d) { d.noteOn(3, 64, 100); }, "93 40 64"},
        {"note on, velocity above the range", [](MidiOutDevice& d) { d.noteOn(0, 60, 200); }, "90 3C 7F"},
        {"note on, changed default velocity",
         [](MidiOutDevice& d) {
             d.setDefaultVelocity(90);
             d.noteOn(15, 0, -1);
         },
         "9F 00 5A"},
        {"note on, key 127", [](MidiOutDevice& d) { d.noteOn(0, 127, 1); }, "90 7F 01"},
        {"note on, key 128", [](MidiOutDevice& d) { d.noteOn(0, 128, -1); }, ""},
        {"note on, negative key", [](MidiOutDevice& d) { d.noteOn(0, -1, -1); }, ""},
        {"note off", [](MidiOutDevice& d) { d.noteOff(1, 60); }, "81 3C 00"},
        {"note off, key 128", [](MidiOutDevice& d) { d.noteOff(1, 128); }, ""},
        {"no bend", [](MidiOutDevice& d) { d.pitchBend(2, 0); }, "E2 00 40"},
        {"full bend up", [](MidiOutDevice& d) { d.pitchBend(2, 8191); }, "E2 7F 7F"},
        {"full bend down", [](MidiOutDevice& d) { d.pitchBend(2, -8192); }, "E2 00 00"},
        {"bend beyond the range stops at its end", [](MidiOutDevice& d) { d.pitchBend(2, 9000); }, "E2 7F 7F"},
        {"bend below the range stops at its end", [](MidiOutDevice& d) { d.pitchBend(2, -9000); }, "E2 00 00"},
        {"200 cents", [](MidiOutDevice& d) { d.pitchBendCents(0, 200.0f); }, "E0 7F 7F"},
        {"-200 cents", [](MidiOutDevice& d) { d.pitchBendCents(0, -200.0f); }, "E0 01 00"},
        {"100 cents", [](MidiOutDevice& d) { d.pitchBendCents(0, 100.0f); }, "E0 00 60"},
        {"500 cents stop at the range", [](MidiOutDevice& d) { d.pitchBendCents(0, 500.0f); }, "E0 7F 7F"},
        {"all notes off", [](MidiOutDevice& d) { d.allNotesOff(9); }, "B9 78 00"},
        {"program change has one data byte", [](MidiOutDevice& d) { d.programChange(5, 40); }, "C5 28"},
        {"program 127", [](MidiOutDevice& d) { d.programChange(0, 127); }, "C0 7F"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPort port;
        RtMidiOutDevice device(&port);
        device.open(0);
        ASSERT_TRUE(device.isOpened());
        c.call(device);
        // All messages are joined, so one sent too many fails the case as surely as a wrong byte.
        EXPECT_EQ(port.sent.join(QLatin1Char('|')), QString::fromLatin1(c.expected));
    }
}

TEST(RtMidiOutDeviceTest, NothingIsSentWhileClosed)
{
    // One call of each kind, run twice below: on a device never opened and on one that was open
    // and then reset. The second check also shows that open and reset send nothing themselves.
    const std::function<void(MidiOutDevice&)> calls[] = {
        [](MidiOutDevice& d) { d.noteOn(0, 60, -1); },    [](MidiOutDevice& d) { d.noteOff(0, 60); },
        [](MidiOutDevice& d) { d.pitchBend(0, 100); },    [](MidiOutDevice& d) { d.pitchBendCents(0, 50.0f); },
        [](MidiOutDevice& d) { d.allNotesOff(0); },       [](MidiOutDevice& d) { d.programChange(0, 1); },
    };
    RecordingPort port;
    RtMidiOutDevice device(&port);
    for (const auto& call : calls)
        call(device);
    EXPECT_TRUE(port.sent.isEmpty()) << "before open: " << port.sent.join(QLatin1Char('|')).toStdString();

    device.open(1);
    device.reset();
    EXPECT_FALSE(device.isOpened());
    for (const auto& call : calls)
        call(device);
    EXPECT_TRUE(port.sent.isEmpty()) << "after reset: " << port.sent.join(QLatin1Char('|')).toStdString();
}

TEST(RtMidiOutDeviceTest, OpenClosesFirstAndAPortThatFailsLeavesTheDeviceClosed)
{
    RecordingPort port;
    RtMidiOutDevice device(&port);
    EXPECT_EQ(device.getPortCount(), 2);

    device.open(1);
    EXPECT_TRUE(device.isOpened());
    // The close comes even before the first open, when there is nothing to close yet.
    EXPECT_EQ(port.events, QStringList({QStringLiteral("close"), QStringLiteral("open 1 RtMidi Output")}));

    // Another port: the first is closed before; a port that does not open
    // leaves the device closed and silent.
    port.events.clear();
    device.open(5);
    EXPECT_EQ(port.events, QStringList({QStringLiteral("close"), QStringLiteral("open 5 RtMidi Output")}));
    EXPECT_FALSE(device.isOpened());
    device.noteOn(0, 60, -1);
    EXPECT_TRUE(port.sent.isEmpty());

    // And it can be opened again.
    device.open(0);
    device.noteOn(0, 60, -1);
    EXPECT_EQ(port.sent, QStringList({QStringLiteral("90 3C 7F")}));
}

TEST(RtMidiOutDeviceTest, CentsToPitchBend)
{
    // 200 cents reach 8191, which makes 40.955 steps a cent: 23.45 cents are 960.4, rounded to
    // 960, and 100 cents 4095.5, rounded to 4096. So -200 cents give -8191, and only larger falls
    // are stopped at -8192. A value that is not a number needs its own case, because comparisons
    // with the limits do not catch it.
    const struct
    {
        double cents;
        int expected;
    } cases[] = {
        {0.0, 0}, {200.0, 8191}, {-200.0, -8191}, {100.0, 4096}, {23.45, 960}, {-1.27, -52},
        {1000.0, 8191}, {-1000.0, -8192}, {std::nan(""), 0}, {HUGE_VAL, 8191},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiOutDevice::centsToPitchBend(c.cents), c.expected) << c.cents;
}

// --- FSMidiOutDevice without an audio device ------------------------------------------------

class FSMidiOutDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A device whose synthesizer is not heard (no output device is listed),
    // so that pull can be called here.
    std::unique_ptr<FSMidiOutDevice> makeDevice()
    {
        // The device list was never scanned, so the device finds no output to play on.
        std::unique_ptr<FSMidiOutDevice> device(new FSMidiOutDevice(devices));
        return device;
    }

    static std::vector<float> pullFrames(FSMidiOutDevice& device, int frames, bool* more = nullptr)
    {
        std::vector<float> block(static_cast<size_t>(frames) * 2, 0.0f);
        // Whoever calls the driver's pull holds its mutex; the lock is given back when this
        // function returns.
        QMutexLocker locker(&device.getDriver().getMutex());
        // Takes the count in samples and in frames: 64 stereo frames are 128 samples.
        const bool result = device.getDriver().pull(block.data(), frames * 2, frames);
        if (more)
            *more = result;
        return block;
    }

    QTemporaryDir dir;
    DeviceOptionsManager devices;
};

TEST_F(FSMidiOutDeviceTest, WithoutASoundFontEachOpenLogsOnceAndTheDeviceStaysSilent)
{
    CapturedLog log;
    auto device = makeDevice();
    const QString missing = dir.filePath(QStringLiteral("missing.sf2"));
    device->setSoundFont(missing);
    // Without this the device could turn to its fallback font, and the open would not fail on a
    // machine that has it.
    device->setFallbackSoundFont(QString());
    EXPECT_TRUE(device->findSoundFontFile().isEmpty());

    const QString expected = QStringLiteral("Cannot open sound font file %1. MIDI and piano playback unavailable.").arg(missing);
    device->open(0);
    EXPECT_EQ(log.count(expected), 1) << log.text().toStdString();
    EXPECT_FALSE(device->isOpened());
    EXPECT_FALSE(device->isReady());
    device->noteOn(0, 60, -1);
    // Set to true first, so that the false expected below has to come from the pull.
    bool more = true;
    const std::vector<float> block = pullFrames(*device, 64, &more);
    EXPECT_FALSE(more);
    EXPECT_EQ(blockPeakOf(block, 0, 1), 0.0f);

    // Another line is written for the next attempt (the log drops only a
    // line equal to the one just before it, so something goes in between).
    Logger::logMessageNarrow("between");
    device->open(0);
    EXPECT_EQ(log.count(expected), 2);
}

TEST_F(FSMidiOutDeviceTest, OnlyARegularFileIsTakenAsTheSoundFont)
{
    auto device = makeDevice();
    const QString fallback = dir.filePath(QStringLiteral("fallback.sf2"));
    {
        QFile file(fallback);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte is enough: findSoundFontFile looks at what kind of file it is, not at what it
        // holds. The scope closes the file before it is looked for.
        file.write("x");
    }
    const QString fifo = dir.filePath(QStringLiteral("pipe.sf2"));
    // Opening a pipe for reading waits until somebody opens it for writing, so choosing one would
    // hang the device's open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    device->setFallbackSoundFont(fallback);

    const struct
    {
        QString setting;
        QString expected;
    } cases[] = {
        {fallback, fallback},
        {dir.path(), fallback},                                  // a folder
        {fifo, fallback},                                        // a pipe would block the reader
        {dir.filePath(QStringLiteral("none.sf2")), fallback},    // missing
        {QStringLiteral("NoSuchFont-Here.SF2"), fallback},       // not in the resources folder
    };
    for (const auto& c : cases) {
        device->setSoundFont(c.setting);
        EXPECT_EQ(device->findSoundFontFile(), c.expected) << c.setting.toStdString();
    }

    // An empty setting goes back to the default font name instead of leaving the device with no
    // name.
    device->setSoundFont(QString());
    EXPECT_EQ(device->getSoundFont(), FSMidiOutDevice::defaultSoundFontName);
    // With no fallback either, the result is empty, not the path of the unusable file.
    device->setFallbackSoundFont(QString());
    device->setSoundFont(fifo);
    EXPECT_TRUE(device->findSoundFontFile().isEmpty());
}

TEST_F(FSMidiOutDeviceTest, AFileThatIsNoSoundFontLeavesTheDeviceClosedAndCanBeRetried)
{
    CapturedLog log;
    auto device = makeDevice();
    const QString junk = dir.filePath(QStringLiteral("junk.sf2"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A regular file, so it passes findSoundFontFile; it is the loading of its content that
        // fails and has to leave the device closed.
        file.write(QByteArray(4096, 'j'));
    }
    device->setSoundFont(junk);
    device->setFallbackSoundFont(QString());
    device->open(0);
    EXPECT_FALSE(device->isReady());
    EXPECT_FALSE(device->isOpened());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Cannot open sound font file %1.").arg(junk)));

    if (!QFileInfo(FSMidiOutDevice::systemSoundFontPath).isFile())
        GTEST_SKIP() << "no General MIDI sound font installed";
    // The same device object is used again, which shows that the failed load left nothing behind
    // that blocks a later open.
    device->setSoundFont(FSMidiOutDevice::systemSoundFontPath);
    device->open(0);
    EXPECT_TRUE(device->isReady());
    EXPECT_TRUE(device->isOpened());
}

TEST_F(FSMidiOutDeviceTest, WithoutAPlaybackDeviceOpeningOnlyLogs)
{
    if (!QFileInfo(FSMidiOutDevice::systemSoundFontPath).isFile())
        GTEST_SKIP() << "no General MIDI sound font installed";
    // The engine opens the synthesizer at every start: on a machine without
    // an output device that must not stop the start on a message box.
    FileManagerTestSupport::ShownMessages shown;
    CapturedLog log;
    auto device = makeDevice();
    device->setSoundFont(FSMidiOutDevice::systemSoundFontPath);
    device->open(0);
    // Ready means that the synthesizer has its font, not that it is heard; the player has no
    // stream here.
    EXPECT_TRUE(device->isReady());
    EXPECT_TRUE(shown.shown.isEmpty()) << shown.shown.join('|').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("FluidSynth: no playback device, the synthesizer is not heard.")), 1)
        << log.text().toStdString();
    EXPECT_FALSE(device->getPlayer().hasStream());
}

TEST_F(FSMidiOutDeviceTest, ANoteRendersAsStereoAndResetSilencesUntilTheNextOpen)
{
    if (!QFileInfo(FSMidiOutDevice::systemSoundFontPath).isFile())
        GTEST_SKIP() << "no General MIDI sound font installed";
    auto device = makeDevice();
    device->setSoundFont(FSMidiOutDevice::systemSoundFontPath);

    // Nothing before open.
    device->noteOn(0, 60, -1);
    bool more = true;
    pullFrames(*device, 64, &more);
    EXPECT_FALSE(more);

    // The second round opens the device again after a reset. Its check for silence before the note
    // also proves that nothing of the first round's sound is left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        device->open(0);
        ASSERT_TRUE(device->isReady());
        PlaybackFormat* format = device->getDriver().getFormat();
        EXPECT_EQ(format->channels, 2);
        EXPECT_EQ(format->isFloat, 1);
        EXPECT_EQ(format->sampleRate, 44100);
        // Two channels of four-byte floats.
        EXPECT_EQ(format->bytesPerFrame, 8);
        EXPECT_EQ(device->getDriver().getFramesPerBuffer(), 512);

        // Silence before the note, sound after it on both sides.
        std::vector<float> block = pullFrames(*device, 512, &more);
        EXPECT_TRUE(more);
        EXPECT_LT(blockPeakOf(block, 0, 1), 1e-5f);
        device->noteOn(0, 60, -1);
        // 4096 frames are about 93 ms, time for the note to rise well above the threshold on both
        // sides.
        block = pullFrames(*device, 4096);
        const float left = blockPeakOf(block, 0, 2);
        const float right = blockPeakOf(block, 1, 2);
        EXPECT_GT(left, 1e-2f);
        EXPECT_GT(right, 1e-2f);

        // Sound off: only the effects' tail is left, and it dies away.
        device->allNotesOff(0);
        // One second at 44100 Hz is rendered and thrown away, so that the next block shows how far
        // the tail has died down. It must be below a hundredth of the quieter side's peak.
        pullFrames(*device, 44100);
        block = pullFrames(*device, 512);
        EXPECT_LT(blockPeakOf(block, 0, 1), std::min(left, right) / 100.0f);

        device->reset();
        EXPECT_FALSE(device->isReady());
        EXPECT_FALSE(device->isOpened());
        device->noteOn(0, 60, -1);
        // After the reset the driver not only is silent but also reports that there is nothing
        // more to play.
        pullFrames(*device, 64, &more);
        EXPECT_FALSE(more);
    }
}

// --- Against the private JACK server -----------------------------------------------------------

class MidiOutDevicesJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LUMO_REQUIRE_JACK_SERVER();
        // A fresh shared object, on JACK (the test machine has no ALSA
        // sequencer) and connected to the running server.
        releaseSharedMidiOut();
        installRtMidiPortListers();
    }
    // Runs also when an assertion has ended the test early, so the next test does not meet this
    // one's shared object.
    void TearDown() override { releaseSharedMidiOut(); }
};

TEST_F(MidiOutDevicesJackTest, AJackMidiPortIsListedAndANoteReachesIt)
{
    CapturedLog log;
    std::unique_ptr<RtMidiIn> input;
    try {
        // The receiving port is made before the scan, or the scan could not list it. Both calls
        // report failure by an exception, turned into a test failure here.
        input.reset(new RtMidiIn(RtMidi::UNIX_JACK, "lumo midi check"));
        input->openVirtualPort("notes in");
    } catch (const RtMidiError& error) {
        FAIL() << error.getMessage();
    }

    DeviceOptionsManager devices;
    devices.scanDevices(false);
    int position = -1;
    // The first two entries of the list are not RtMidi ports, so the search starts at 2 and the
    // port number is the list index less 2: entry 2 is port 0.
    for (int i = 2; i < devices.midiOutDevices.size(); ++i)
        if (devices.midiOutDevices.at(i).contains(QStringLiteral("notes in")))
            position = i;
    ASSERT_GE(position, 2) << devices.midiOutDevices.join(QStringLiteral(", ")).toStdString();

    RtMidiOutDevice device;
    ASSERT_GT(device.getPortCount(), 0);
    device.open(static_cast<unsigned int>(position - 2));
    ASSERT_TRUE(device.isOpened());
    // JACK makes a new connection carry data a few process cycles after it
    // reports it: what is sent before is dropped. Wait until the server
    // shows the connection, then a few cycles more.
    jack_client_t* probe = jack_client_open("lumo midi probe", JackNoStartServer, nullptr);
    // The probe is a client of its own, used just to ask the server about connections. It joins a
    // running server but does not start one.
    ASSERT_NE(probe, nullptr);
    const QByteArray portName = devices.midiOutDevices.at(position).toUtf8();
    jack_port_t* target = jack_port_by_name(probe, portName.constData());
    ASSERT_NE(target, nullptr) << portName.constData();
    QElapsedTimer connecting;
    connecting.start();
    // Waits at most two seconds; the check after the loop tells a connection from a timeout.
    while (jack_port_connected(target) == 0 && connecting.elapsed() < 2000)
        QThread::msleep(5);
    EXPECT_GT(jack_port_connected(target), 0);
    jack_client_close(probe);
    QThread::msleep(100);

    device.noteOn(0, 60, -1);
    device.programChange(2, 40);

    std::vector<QString> received;
    QElapsedTimer clock;
    clock.start();
    // getMessage does not wait: it returns an empty message when none has come. The loop therefore
    // sleeps in between, and gives up after three seconds so that a lost message fails the test
    // instead of hanging it.
    while (received.size() < 2 && clock.elapsed() < 3000) {
        std::vector<unsigned char> message;
        input->getMessage(&message);
        if (message.empty())
            QThread::msleep(5);
        else
            received.push_back(midiHexOf(message));
    }
    ASSERT_EQ(received.size(), 2u) << log.text().toStdString();
    EXPECT_EQ(received[0], QStringLiteral("90 3C 7F"));
    // One program change, not a second one to program 0.
    EXPECT_EQ(received[1], QStringLiteral("C2 28"));
    device.reset();
}

namespace
{
class PeakListener : public PlayerListener
{
public:
    void setObservedPlayer(PlayerBase*) override {}
    void onBufferRendered(PlayerBase*, float* buffer, int samples, int) override
    {
        // Buffers are rendered on another thread than the one the test waits on, hence the
        // atomics. Load and store may be two steps because no other code writes the peak, which
        // only ever grows.
        float current = peak.load();
        for (int i = 0; i < samples; ++i)
            current = std::max(current, std::fabs(buffer[i]));
        peak.store(current);
        buffers.fetch_add(1);
    }
    std::atomic<float> peak{0.0f};
    std::atomic<int> buffers{0};
};
}  // namespace

TEST_F(MidiOutDevicesJackTest, TheSynthesizerPlaysThroughTheJackDevice)
{
    if (!QFileInfo(FSMidiOutDevice::systemSoundFontPath).isFile())
        GTEST_SKIP() << "no General MIDI sound font installed";
    DeviceOptionsManager devices;
    ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices));
    ASSERT_EQ(devices.outputDevices.at(static_cast<size_t>(devices.outputDeviceIndex)).name,
              JackServerTestSupport::jackDeviceName());

    // Declared before the device that gets its address, so it is still there while the device is
    // destroyed.
    PeakListener listener;
    FSMidiOutDevice device(devices);
    device.setSoundFont(FSMidiOutDevice::systemSoundFontPath);
    // Set before open, so the listener is in place when the first buffer is rendered.
    device.setPlayerListener(&listener);
    device.open(0);
    ASSERT_TRUE(device.isReady());
    EXPECT_EQ(device.getDriver().getFormat()->sampleRate, 44100);
    ASSERT_TRUE(device.getPlayer().isActive());

    device.noteOn(0, 60, -1);
    QElapsedTimer clock;
    clock.start();
    // The sound arrives some buffers after noteOn, so the test waits for the peak for up to three
    // seconds. On a failure the buffer count tells a silent synthesizer from a player that never
    // ran.
    while (listener.peak.load() < 1e-3f && clock.elapsed() < 3000)
        QThread::msleep(10);
    EXPECT_GT(listener.peak.load(), 1e-3f) << "buffers rendered: " << listener.buffers.load();

    // A pull of our own, under the driver's lock, while the note sounds.
    std::vector<float> block(1024, 0.0f);
    {
        // The player is pulling the same driver at this time, so the mutex keeps the two pulls
        // apart. The scope ends the lock before the peaks are checked and the device is reset.
        QMutexLocker locker(&device.getDriver().getMutex());
        EXPECT_TRUE(device.getDriver().pull(block.data(), 1024, 512));
    }
    EXPECT_GT(blockPeakOf(block, 0, 2), 1e-3f);
    EXPECT_GT(blockPeakOf(block, 1, 2), 1e-3f);

    device.reset();
    // A reset ends the playback too, not just the notes.
    EXPECT_FALSE(device.getPlayer().isActive());
}
