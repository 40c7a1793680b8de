/*
 * Tests the recorders from the format probe to the bytes they deliver. A started recorder takes
 * its format from its RecorderClient and hands it raw audio until stopped, so the client and its
 * format must be set before start. Fakes stand at both ends of that path: ScriptedRecorder answers
 * test opens from a list of codes, FakePlayer marks the player being recorded, and
 * CollectingClient gathers what arrives. The log file and the recorder makers are shared between
 * tests, so those that change them put them back. The last tests run real streams against a JACK
 * server.
 */
#include "Devices/DeviceOptionsManager.h"
#include "Support/JackServerTestSupport.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/Recorders.h"
#include "Devices/AudioDevices.h"
#include "Devices/MessageCollectorTestSupport.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Collects what a recorder delivers.
class CollectingClient : public RecorderClient
{
public:
    // Appends under the lock because a real stream calls this from the audio thread while the test
    // thread polls byteCount. The bytes are kept raw, so the same client serves integer and float
    // recordings.
    void onAudioInput(const void* bytes, int32_t byteCount) override
    {
        QMutexLocker locker(&mutex);
        const auto* begin = static_cast<const char*>(bytes);
        data.insert(data.end(), begin, begin + byteCount);
        ++buffers;
    }
    // The recorder reads the recording's format through this pointer, so a test fills in format
    // before it calls start. The client keeps ownership.
    SampleFormatInfo* getInputFormat() override { return &format; }

    std::vector<float> floats()
    {
        QMutexLocker locker(&mutex);
        // Meant for recordings whose samples arrive as floats, such as bit depth type 3. The
        // division drops an incomplete last sample: 10 bytes would give 2 floats.
        std::vector<float> out(data.size() / sizeof(float));
        std::memcpy(out.data(), data.data(), out.size() * sizeof(float));
        return out;
    }
    size_t byteCount()
    {
        QMutexLocker locker(&mutex);
        return data.size();
    }
    int bufferCount()
    {
        QMutexLocker locker(&mutex);
        return buffers;
    }

    SampleFormatInfo format;
    QMutex mutex;
    std::vector<char> data;
    int buffers = 0;
};

using DeviceTestSupport::MessageCollector;

// A PortAudio recorder whose device answers from a script instead of
// PortAudio: the codes are used in turn, the last one for ever after.
class ScriptedRecorder : public PortAudioRecorder
{
public:
    ScriptedRecorder(DeviceOptionsManager& devices, std::vector<int> codes, double defaultRate)
        : PortAudioRecorder(devices), codes(std::move(codes)), rate(defaultRate)
    {
    }

    struct Probe
    {
        int rate, channelFormat, bitDepthType;
    };
    // The test opens in the order they were made, with the values asked for, so a test can check
    // both their number and their arguments.
    std::vector<Probe> probes;

protected:
    int testOpen(int32_t r, int32_t channelFormat, int32_t bitDepthType) override
    {
        probes.push_back({r, channelFormat, bitDepthType});
        // The newest probe picks the code at its own position, held at the last entry: with codes
        // {a, b}, probes 1, 2 and 3 get a, b and b. The list needs at least one code, as size() -
        // 1 wraps round for an empty one.
        const size_t i = std::min(probes.size() - 1, codes.size() - 1);
        return codes[i];
    }
    double defaultSampleRate() override { return rate; }
    QString paDeviceName() override { return QStringLiteral("Scripted Mic"); }

private:
    std::vector<int> codes;
    double rate;
};

// Only the identity of this player matters to the tests. They pass its address to
// setObservedPlayer and call onBufferRendered themselves, so no audio device is involved.
class FakePlayer : public NullFilePlayer
{
};

}

TEST(SampleFormatHelpersTest, RecordingFormatTables)
{
    // Frame size and bytes per second follow different rules. The frame size goes by channelFormat
    // and the PortAudio sample type, the rate by numChannels and the bit depth type. With type 1 a
    // mono sample arrives as a 4-byte float but counts as 3 bytes, so 3000 a second at 1000 Hz.
    // With type 2, channelFormat 2 and numChannels 1, a frame is 2 x 4 = 8 bytes, yet the rate is
    // 1 x 4 x 1000 = 4000.
    const struct
    {
        int bitDepthType, channelFormat, numChannels;
        int bytesPerFrame, recordedChannels;
        unsigned long paFormat;
        int64_t bytesPerSecond;  // at 1000 Hz
    } cases[] = {
        {0, 0, 1, 2, 1, paInt16, 2000},   {0, 1, 2, 4, 2, paInt16, 4000},   {1, 0, 1, 4, 1, paFloat32, 3000},
        {1, 4, 2, 8, 2, paFloat32, 6000}, {2, 2, 1, 8, 2, paInt32, 4000},   {2, 1, 2, 8, 2, paInt32, 8000},
        {3, 5, 2, 8, 2, paFloat32, 8000}, {3, 0, 1, 4, 1, paFloat32, 4000}, {0, 3, 1, 4, 2, paInt16, 2000},
    };
    for (const auto& c : cases) {
        SampleFormatInfo format;
        format.sampleRate = 1000;
        format.bitDepthType = c.bitDepthType;
        format.channelFormat = c.channelFormat;
        format.numChannels = c.numChannels;
        EXPECT_EQ(recordedBytesPerFrame(format), c.bytesPerFrame) << c.bitDepthType << "/" << c.channelFormat;
        EXPECT_EQ(recordedChannelCount(format), c.recordedChannels) << c.bitDepthType << "/" << c.channelFormat;
        EXPECT_EQ(inputSampleFormat(format), c.paFormat) << c.bitDepthType;
        EXPECT_EQ(formatBytesPerSecond(format), c.bytesPerSecond) << c.bitDepthType << "/" << c.numChannels;
    }
    // Formats 0 and 1 mirror to themselves, 2 swaps with 3 and 4 with 5. Mirroring twice must
    // therefore return to the start: 4 gives 5, which gives 4 again.
    const int mirrored[] = {0, 1, 3, 2, 5, 4};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(mirroredChannelFormat(f), mirrored[f]);
        EXPECT_EQ(mirroredChannelFormat(mirroredChannelFormat(f)), f);
    }
}

// The two base answers are independent. probeFormat accepts whatever it is given and leaves all
// three arguments alone, while isFormatSupported says no.
TEST(RecorderBaseTest, BaseAnswers)
{
    NullRecorder recorder;
    int rate = 12345, channelFormat = 3, bitDepth = 2;
    EXPECT_TRUE(recorder.probeFormat(rate, channelFormat, bitDepth));
    EXPECT_EQ(rate, 12345);
    EXPECT_EQ(channelFormat, 3);
    EXPECT_EQ(bitDepth, 2);
    EXPECT_FALSE(recorder.isFormatSupported(44100, 1, 0));
}

class PortAudioRecorderProbeTest : public ::testing::Test
{
protected:
    // The log is one shared instance. A test of this fixture opens it in a temporary folder that
    // is removed when the test body ends, so it must not stay open for the next test.
    void TearDown() override { LogFile::resetForTesting(); }
    DeviceOptionsManager devices;
};

// A failed test open is tried again with a changed format, but the channels and the rate change at
// most once each, so three opens are the limit. A channel count error turns format 0 into 1, and 1
// or 4 into 0. A rate error brings in the device's default rate, rounded to a whole number. An
// unsupported sample format, a host error or -1 ends the probe after one open.
TEST_F(PortAudioRecorderProbeTest, MendsTheFormatAtMostOncePerKind)
{
    const struct Case
    {
        const char* what;
        std::vector<int> codes;
        double defaultRate;
        int rate, channelFormat;  // asked
        bool expected;
        // Number of test opens expected. "rate, then channels" tries 96000 with format 0, 44100
        // with 0 and 44100 with 1, which makes 3. "rate already the default" stops at 1, since a
        // second open would ask for the very same thing.
        int probes;
        // The arguments end up holding the last format tried, even if the probe fails. When the
        // device rejects every rate, the caller asked for 48000 and is left with 44100, so it must
        // not take the values as accepted without looking at the result.
        int endRate, endChannelFormat;
    } cases[] = {
        {"accepted at once", {0}, 48000, 44100, 1, true, 1, 44100, 1},
        {"takes neither mono nor stereo", {paInvalidChannelCount}, 48000, 44100, 1, false, 2, 44100, 0},
        {"mono swapped to stereo", {paInvalidChannelCount, 0}, 48000, 44100, 0, true, 2, 44100, 1},
        {"EGG layout falls back to mono", {paInvalidChannelCount, 0}, 48000, 44100, 4, true, 2, 44100, 0},
        {"rate taken from the device", {paInvalidSampleRate, 0}, 44100, 48000, 1, true, 2, 44100, 1},
        {"default rate rounded", {paInvalidSampleRate, 0}, 22049.6, 48000, 1, true, 2, 22050, 1},
        {"device rejects every rate", {paInvalidSampleRate}, 44100, 48000, 1, false, 2, 44100, 1},
        {"rate already the default", {paInvalidSampleRate}, 48000, 48000, 1, false, 1, 48000, 1},
        {"invalid device, no default rate", {paInvalidDevice}, 0, 48000, 1, false, 1, 48000, 1},
        {"rate, then channels", {paInvalidSampleRate, paInvalidChannelCount, 0}, 44100, 96000, 0, true, 3, 44100, 1},
        {"channels, rate, channels again", {paInvalidChannelCount, paInvalidSampleRate, paInvalidChannelCount},
         44100, 96000, 0, false, 3, 44100, 1},
        {"sample format not supported", {paSampleFormatNotSupported}, 44100, 44100, 1, false, 1, 44100, 1},
        {"other error", {paUnanticipatedHostError}, 44100, 48000, 1, false, 1, 48000, 1},
        {"no input device", {-1}, 44100, 48000, 1, false, 1, 48000, 1},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that the script starts at its first code and the probe
        // count at zero.
        ScriptedRecorder recorder(devices, c.codes, c.defaultRate);
        int rate = c.rate, channelFormat = c.channelFormat, bitDepth = 3;
        EXPECT_EQ(recorder.probeFormat(rate, channelFormat, bitDepth), c.expected) << c.what;
        EXPECT_EQ(static_cast<int>(recorder.probes.size()), c.probes) << c.what;
        EXPECT_EQ(rate, c.endRate) << c.what;
        EXPECT_EQ(channelFormat, c.endChannelFormat) << c.what;
        // The bit depth is not something the probe mends, whichever way it ends.
        EXPECT_EQ(bitDepth, 3) << c.what;
    }
}

TEST_F(PortAudioRecorderProbeTest, UnsupportedBitDepthIsLoggedWithTheDeviceName)
{
    QTemporaryDir dir;
    LogFile::instance()->open(dir.path() + "/test.log", 1, true);
    ScriptedRecorder recorder(devices, {paSampleFormatNotSupported}, 44100);
    // The 2 has to turn up in the log text below, next to the name given by paDeviceName().
    int rate = 44100, channelFormat = 1, bitDepth = 2;
    EXPECT_FALSE(recorder.probeFormat(rate, channelFormat, bitDepth));
    const QStringList entries = readLogEntries(dir.path() + "/test.log");
    EXPECT_TRUE(entries.contains(
        QStringLiteral("(Error)   Bitdepth 2 not supported by audio device Scripted Mic, try a different bit depth")))
        << entries.join("\n").toStdString();
}

// isFormatSupported makes a single test open with exactly the values passed in. Unlike probeFormat
// it does not try another rate: the same paInvalidSampleRate that would be mended there is simply
// a no here.
TEST_F(PortAudioRecorderProbeTest, FormatSupportIsATestOpen)
{
    ScriptedRecorder accepting(devices, {0}, 44100);
    EXPECT_TRUE(accepting.isFormatSupported(96000, 5, 1));
    ASSERT_EQ(accepting.probes.size(), 1u);
    EXPECT_EQ(accepting.probes[0].rate, 96000);
    EXPECT_EQ(accepting.probes[0].channelFormat, 5);
    EXPECT_EQ(accepting.probes[0].bitDepthType, 1);
    ScriptedRecorder refusing(devices, {paInvalidSampleRate}, 44100);
    EXPECT_FALSE(refusing.isFormatSupported(96000, 1, 0));
}

// The message is held back by a flag of the recorder, not by the client or the call to start. The
// first failed start uses it up, allowNoDeviceMessage grants one more, and setQuiet(true)
// suppresses it even when granted. The running total therefore goes 1, 1, 2, 2 and then 3 with a
// second recorder.
TEST(PortAudioRecorderTest, NoInputDeviceShowsTheMessageOncePerRecordingAttempt)
{
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("text");
    MessageCollector messages;
    DeviceOptionsManager devices;
    // Only the tone-generator pseudo-device: no recording device of the system.
    devices.inputDevices = {AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0}};
    CollectingClient client;
    PortAudioRecorder recorder(devices);
    recorder.setClient(&client);
    EXPECT_FALSE(recorder.start());
    EXPECT_FALSE(recorder.start());
    // Two failed starts, one entry: the text prefix followed by the message number 59.
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("text59")});
    recorder.setClient(&client);  // another state takes the recorder: no new attempt
    EXPECT_FALSE(recorder.start());
    EXPECT_EQ(messages.shown.size(), 1);
    recorder.allowNoDeviceMessage();  // recording is entered again
    EXPECT_FALSE(recorder.start());
    EXPECT_EQ(messages.shown.size(), 2);
    recorder.setQuiet(true);
    recorder.allowNoDeviceMessage();
    EXPECT_FALSE(recorder.start());
    EXPECT_EQ(messages.shown.size(), 2);
    // A rescan makes a new recorder, which may tell again.
    PortAudioRecorder rescanned(devices);
    EXPECT_FALSE(rescanned.start());
    EXPECT_EQ(messages.shown.size(), 3);
    EXPECT_FALSE(rescanned.isOpen());
}

class ToneGeneratorRecorderTest : public ::testing::Test
{
protected:
    ToneGeneratorRecorderTest() : options(false), recorder(devices, options) {}

    void startRecording(int channelFormat)
    {
        // Bit depth type 3 delivers floats, so client.floats() can be compared directly with what
        // was rendered. Format 0 has one channel, the other formats used here have two.
        client.format.set(44100, 3, channelFormat == 0 ? 1 : 2, channelFormat);
        recorder.setQuiet(true);
        recorder.setClient(&client);
        recorder.setObservedPlayer(&player);
        ASSERT_TRUE(recorder.start());
    }

    // The declaration order matters: recorder is constructed from devices and options, so both
    // have to come before it.
    DeviceOptionsManager devices;
    Options::QuillonOptions options;
    ToneGeneratorRecorder recorder;
    CollectingClient client;
    FakePlayer player;
};

// The number of channels in the tone follows from samples divided by frames: 6 samples in 3 frames
// are stereo, 3 in 3 are mono. Mono is written to both sides of a stereo recording. Stereo is
// averaged for a mono one: (0.5 - 0.25) / 2 = 0.125, (1 + 0) / 2 = 0.5, (-1 - 0.5) / 2 = -0.75.
// These values are exact in binary, which allows the plain equality check.
TEST_F(ToneGeneratorRecorderTest, MixesOrDuplicatesChannelsAsTheRecordingNeeds)
{
    const struct Case
    {
        const char* what;
        int channelFormat;  // of the recording
        std::vector<float> buffer;
        int frames;
        std::vector<float> expected;
    } cases[] = {
        {"mono tone, stereo recording", 1, {0.5f, -0.25f, 1.0f}, 3, {0.5f, 0.5f, -0.25f, -0.25f, 1.0f, 1.0f}},
        {"stereo tone, mono recording", 0, {0.5f, -0.25f, 1.0f, 0.0f, -1.0f, -0.5f}, 3, {0.125f, 0.5f, -0.75f}},
        {"mono tone, mono recording", 0, {0.5f, -0.25f}, 2, {0.5f, -0.25f}},
        {"stereo tone, stereo recording", 1, {0.5f, -0.25f, 1.0f, 0.0f}, 2, {0.5f, -0.25f, 1.0f, 0.0f}},
        {"stereo tone, EGG layout recording", 4, {0.5f, -0.25f}, 1, {0.5f, -0.25f}},
    };
    for (const Case& c : cases) {
        // The client outlives the cases of this loop, so the bytes of the previous one must go
        // first. No recording is running at this point.
        client.data.clear();
        startRecording(c.channelFormat);
        // The recorder gets a copy, to be compared afterwards with the untouched original. The
        // player still has to play this buffer, so mixing in place would be heard.
        std::vector<float> buffer = c.buffer;
        recorder.onBufferRendered(&player, buffer.data(), static_cast<int>(buffer.size()), c.frames);
        EXPECT_EQ(client.floats(), c.expected) << c.what;
        EXPECT_EQ(buffer, c.buffer) << c.what << ": the player's buffer is not touched";
        recorder.stop();
    }
}

TEST_F(ToneGeneratorRecorderTest, HandsOnlyTheObservedPlayersBuffersWhileRunning)
{
    std::vector<float> buffer = {0.5f, 0.25f};
    FakePlayer other;
    // Client and player are both set here, so the missing start is the only thing left that can
    // hold the buffer back.
    recorder.setClient(&client);
    recorder.setObservedPlayer(&player);
    recorder.onBufferRendered(&player, buffer.data(), 2, 2);
    EXPECT_EQ(client.byteCount(), 0u) << "not started";
    startRecording(0);
    EXPECT_TRUE(recorder.isRunning());
    recorder.onBufferRendered(&other, buffer.data(), 2, 2);
    EXPECT_EQ(client.byteCount(), 0u) << "another player";
    recorder.onBufferRendered(&player, buffer.data(), 2, 2);
    // Two mono frames of 4 bytes make 8. The count then has to stay at 8 through the stop and the
    // removal of the client, since the data is not cleared in between.
    EXPECT_EQ(client.byteCount(), 2 * sizeof(float));
    recorder.stop();
    EXPECT_FALSE(recorder.isRunning());
    recorder.onBufferRendered(&player, buffer.data(), 2, 2);
    EXPECT_EQ(client.byteCount(), 2 * sizeof(float)) << "after stop";
    recorder.start();
    // The client is taken away while the recorder runs. A buffer that arrives then has to be
    // dropped without a call through the null pointer.
    recorder.setClient(nullptr);
    recorder.onBufferRendered(&player, buffer.data(), 2, 2);
    EXPECT_EQ(client.byteCount(), 2 * sizeof(float)) << "without a client";
}

TEST_F(ToneGeneratorRecorderTest, StartNeedsAClientAndLogsUnlessQuiet)
{
    EXPECT_FALSE(recorder.start()) << "no client, no format";
    // With a locale that uses a decimal comma the latency would read 0,080 and the comparison
    // below would fail.
    ThreadLocaleScope cLocale;  // the latency is formatted in the thread's locale
    QTemporaryDir dir;
    LogFile::instance()->open(dir.path() + "/test.log", 3, true);
    client.format.set(48000, 1, 2, 1);
    recorder.setClient(&client);
    EXPECT_TRUE(recorder.start());
    recorder.stop();
    // The second start is as successful as the first but must leave no entry, which is why exactly
    // one line is expected below.
    recorder.setQuiet(true);
    EXPECT_TRUE(recorder.start());
    const QStringList entries = readLogEntries(dir.path() + "/test.log");
    // Done before the assertions, because a failing ASSERT leaves the test at once and would skip
    // it.
    LogFile::resetForTesting();
    const QStringList starts = entries.filter(QStringLiteral("starting recording on"));
    ASSERT_EQ(starts.size(), 1) << entries.join("\n").toStdString();
    EXPECT_TRUE(starts[0].endsWith(QStringLiteral("with 48000 Hz, sampleformat 1, 2 channels, latency 0.080")))
        << starts[0].toStdString();
}

// The sample rate alone decides here. isFormatSupported refuses a different rate, whereas
// probeFormat succeeds by replacing it with the tone generator's own: 44100 goes in and 48000
// comes out, with the other two arguments kept.
TEST_F(ToneGeneratorRecorderTest, OnlyTheToneGeneratorRateIsSupported)
{
    devices.waveGeneratorSamplingRate2 = 48000;
    EXPECT_TRUE(recorder.isFormatSupported(48000, 1, 0));
    EXPECT_FALSE(recorder.isFormatSupported(44100, 1, 0));
    int rate = 44100, channelFormat = 5, bitDepth = 1;
    EXPECT_TRUE(recorder.probeFormat(rate, channelFormat, bitDepth));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channelFormat, 5);
    EXPECT_EQ(bitDepth, 1);
}

TEST(RecorderMakersTest, InstalledMakersFollowTheInput)
{
    DeviceOptionsManager devices;
    Options::QuillonOptions options(false);
    installRecorderMakers();
    devices.inputDevices = {AudioDeviceEntry{QStringLiteral("ALSA: mic"), 8, 3},
                            AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0}};
    // The index refers to the inputDevices list above. The factory looks at the selection when
    // create is called, so each choice has to be made before its create.
    devices.selectInputDevice(0);
    auto soundCard = RecorderFactory::create(devices, options);
    EXPECT_NE(dynamic_cast<PortAudioRecorder*>(soundCard.get()), nullptr);
    devices.selectInputDevice(1);
    auto tones = RecorderFactory::create(devices, options);
    EXPECT_NE(dynamic_cast<ToneGeneratorRecorder*>(tones.get()), nullptr);
    // The makers are static, so they are emptied again to keep them from reaching other tests.
    RecorderFactory::setMakers({}, {});
}

// Against the private JACK server (44100 Hz, two capture ports).
class RecordersJackTest : public ::testing::Test
{
protected:
    RecordersJackTest() : options(false) {}
    void SetUp() override
    {
        LUMO_REQUIRE_JACK_SERVER();
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices)) << "no JACK device listed";
    }

    DeviceOptionsManager devices;
    Options::QuillonOptions options;
};

// The probe mends the rate and succeeds, while a direct question about 48000 is refused. The
// channel format and bit depth have to come through unchanged, also for the last case, which
// already has the server's rate.
TEST_F(RecordersJackTest, ProbeFormatAt48000AnswersWithTheServerRate)
{
    PortAudioRecorder recorder(devices);
    const struct
    {
        int rate, channelFormat, bitDepthType;
    } cases[] = {{48000, 1, 0}, {48000, 0, 3}, {96000, 4, 1}, {44100, 1, 2}};
    for (const auto& c : cases) {
        int rate = c.rate, channelFormat = c.channelFormat, bitDepth = c.bitDepthType;
        EXPECT_TRUE(recorder.probeFormat(rate, channelFormat, bitDepth)) << c.rate;
        EXPECT_EQ(rate, 44100);
        EXPECT_EQ(channelFormat, c.channelFormat);
        EXPECT_EQ(bitDepth, c.bitDepthType);
    }
    EXPECT_TRUE(recorder.isFormatSupported(44100, 1, 0));
    EXPECT_FALSE(recorder.isFormatSupported(48000, 1, 0));
}

TEST_F(RecordersJackTest, RecordsWholeFramesUntilStopped)
{
    const struct
    {
        int bitDepthType, channelFormat, bytesPerFrame;
    } cases[] = {{0, 1, 4}, {3, 0, 4}, {2, 4, 8}};
    for (const auto& c : cases) {
        CollectingClient client;
        client.format.set(44100, c.bitDepthType, c.channelFormat == 0 ? 1 : 2, c.channelFormat);
        PortAudioRecorder recorder(devices);
        recorder.setQuiet(true);
        recorder.setClient(&client);
        ASSERT_TRUE(recorder.start());
        EXPECT_TRUE(recorder.start()) << "an open stream only starts again";
        QElapsedTimer clock;
        clock.start();
        // Waits for a tenth of a second of audio, 4410 frames or 17640 bytes at 4 bytes a frame.
        // The limit of 3 seconds turns a silent device into a failed check instead of an endless
        // loop.
        while (client.byteCount() < 44100u / 10 * c.bytesPerFrame && clock.elapsed() < 3000)
            QThread::msleep(5);
        recorder.stop();
        EXPECT_FALSE(recorder.isOpen());
        const size_t bytes = client.byteCount();
        EXPECT_GE(bytes, 44100u / 10 * c.bytesPerFrame);
        EXPECT_EQ(bytes % c.bytesPerFrame, 0u);
        // Leaves time for a late callback to show itself before the count is compared again.
        QThread::msleep(30);
        EXPECT_EQ(client.byteCount(), bytes) << "nothing after stop";
    }
}

TEST_F(RecordersJackTest, ToneGeneratorRecorderRecordsWhatAPlayerPlays)
{
    // A mono source of a known ramp, recorded in stereo: left equals right
    // equals what was played.
    class RampSource : public PlayerSource
    {
    public:
        RampSource() { format.set(1, 44100, 32, true); }
        bool render(float* buffer, int samples) override
        {
            // next runs on across buffers, so the ramp has no seam between them. It repeats every
            // 1000 samples, and sample 1234 has the value 0.234.
            for (int i = 0; i < samples; ++i)
                buffer[i] = static_cast<float>((next++ % 1000) / 1000.0);
            // Returns false once 8820 samples, a fifth of a second, are reached. The buffer has
            // been filled completely by then, so its samples still belong to the ramp.
            return next < 44100 / 5;
        }
        PlaybackFormat* getFormat() override { return &format; }
        int getLatency() override { return 50; }
        PlaybackFormat format;
        int next = 0;
    } source;
    QMutex mutex;
    PortAudioPlayer player(devices, mutex, 1, false);
    ToneGeneratorRecorder recorder(devices, options);
    CollectingClient client;
    client.format.set(44100, 3, 2, 1);
    recorder.setQuiet(true);
    recorder.setClient(&client);
    recorder.setObservedPlayer(&player);
    player.setListener(&recorder);
    player.setSource(&source);
    // The recorder has to run before the player does, as the comparison below expects the ramp
    // from its very first sample. It is stopped only after the player has finished, so the end is
    // not lost.
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(player.start());
    player.waitUntilFinished();
    recorder.stop();
    const std::vector<float> recorded = client.floats();
    ASSERT_GE(recorded.size(), 2u * 44100 / 5);
    ASSERT_EQ(recorded.size() % 2, 0u);
    // Compares all recorded frames, not just the first 8820. Silence or a repeated buffer after
    // the end of the source would fail here too.
    for (size_t f = 0; f < recorded.size() / 2; ++f) {
        ASSERT_EQ(recorded[2 * f], recorded[2 * f + 1]) << f;
        ASSERT_FLOAT_EQ(recorded[2 * f], static_cast<float>((f % 1000) / 1000.0)) << f;
    }
}
