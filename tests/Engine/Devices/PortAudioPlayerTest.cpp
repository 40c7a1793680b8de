/*
 * Checks when a player refuses to start, how it pulls sound from its source into a PortAudio
 * stream, and how that stream ends. A counting source delivers known samples and notes pulls,
 * format questions and finish codes, while a listener compares the buffers it is shown. Streams
 * call back on PortAudio's thread, so the tests poll atomic counters until a condition holds or
 * time runs out. The earlier groups need no device and cover failing starts; the last fixture
 * plays on a private JACK server and also counts the ports left there, to see that streams were
 * closed.
 */
#include "Devices/DeviceOptionsManager.h"
#include "Support/JackServerTestSupport.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/AudioDevices.h"
#include "Devices/MessageCollectorTestSupport.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <atomic>
#include <functional>
#include <vector>

namespace {

// A source of a fixed number of buffers (-1: endless) of a constant value
// per channel; it counts what it is asked.
class CountingSource : public PlayerSource
{
public:
    CountingSource(int channels, int rate, int buffersToPlay) : buffersLeft(buffersToPlay)
    {
        format.set(channels, rate, 32, true);
    }

    bool render(float*, int) override { return false; }
    bool pull(float* buffer, int samples, int frames) override
    {
        pulls.fetch_add(1);
        framesPulled.fetch_add(frames);
        // Samples are interleaved, so with two channels the buffer reads 0.25, 0.5, 0.25, 0.5 and
        // so on; RecordingListener checks the first two.
        for (int i = 0; i < samples; ++i)
            buffer[i] = 0.25f * static_cast<float>(i % format.channels + 1);
        if (buffersLeft < 0)
            return true;
        // The last buffer is filled and then answered with false. A source of 4 returns true,
        // true, true, false, which makes four pulls, and the fourth buffer still counts as sound.
        return --buffersLeft > 0;
    }
    void onStreamFinished(int code) override
    {
        // The code is stored before the counter rises, so a test that has seen the count may read
        // the list.
        finishedCodes.push_back(code);
        finishCount.fetch_add(1);
    }
    PlaybackFormat* getFormat() override
    {
        // Counted even when the answer is null, so that a test can tell how far a failed start
        // got.
        formatQuestions.fetch_add(1);
        return noFormat ? nullptr : &format;
    }
    int getLatency() override { return 50; }
    int64_t getRemainingMilliseconds() override { return remainingMs; }

    PlaybackFormat format;
    int buffersLeft;
    bool noFormat = false;
    int64_t remainingMs = -1;
    std::atomic<int> pulls{0};
    std::atomic<int64_t> framesPulled{0};
    std::atomic<int> formatQuestions{0};
    std::atomic<int> finishCount{0};
    std::vector<int> finishedCodes;  // written on PortAudio's thread, read after the stream ended
};

class RecordingListener : public PlayerListener
{
public:
    // To be called before the stream starts: the pointer is not atomic and is compared in the
    // rendering callback.
    void setObservedPlayer(PlayerBase* player) override { observed = player; }
    void onBufferRendered(PlayerBase* player, float* buffer, int samples, int frames) override
    {
        calls.fetch_add(1);
        samplesSeen.fetch_add(samples);
        if (player != observed)
            foreignCalls.fetch_add(1);
        // Mismatches are only counted here and judged by the test afterwards, once the stream has
        // ended.
        if (samples > 1 && (buffer[0] != 0.25f || buffer[1] != 0.5f))
            wrongContent.fetch_add(1);
        // Samples cover both channels, so 256 frames must come with 512 samples; the listener
        // therefore suits stereo sources only.
        if (samples != frames * 2)
            wrongCounts.fetch_add(1);
    }
    PlayerBase* observed = nullptr;
    std::atomic<int> calls{0};
    std::atomic<int64_t> samplesSeen{0};
    std::atomic<int> foreignCalls{0};
    std::atomic<int> wrongContent{0};
    std::atomic<int> wrongCounts{0};
};

// Counts what the user is shown.
using DeviceTestSupport::MessageCollector;

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is asked before the clock, so one that already holds succeeds whatever the
    // limit. It is asked repeatedly and may have effects of its own, as isActive has when it
    // closes an ended stream.
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The ports the JACK server lists: a stream left open keeps its client's
// ports registered.
QStringList jackPorts()
{
    QProcess lsp;
    lsp.start(QStandardPaths::findExecutable(QStringLiteral("jack_lsp")),
              {QStringLiteral("-s"), JackServerTestSupport::serverName()});
    // A listing that does not finish gives an empty list, which nonSystemPortCount() reports as 0
    // ports.
    if (!lsp.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(lsp.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Ports whose names begin with "system:" belong to the server's own back end and exist without any
// player, so they are left out.
int nonSystemPortCount()
{
    int count = 0;
    for (const QString& port : jackPorts())
        if (!port.startsWith(QLatin1String("system:")))
            ++count;
    return count;
}

}

TEST(PlaybackSampleFormatTest, FollowsBitsAndFloatFlag)
{
    // The float flag matters at 32 bits only. 24 bits stay integer with either setting, and sizes
    // without a format of their own, such as 8 or 0, fall back to 16 bits.
    const struct
    {
        int bits;
        bool isFloat;
        unsigned long expected;
    } cases[] = {{16, false, paInt16}, {16, true, paInt16}, {24, false, paInt24}, {24, true, paInt24},
                 {32, true, paFloat32}, {32, false, paInt32}, {8, false, paInt16}, {0, true, paInt16}};
    for (const auto& c : cases) {
        PlaybackFormat format;
        format.set(2, 44100, c.bits, c.isFloat);
        EXPECT_EQ(playbackSampleFormat(format), c.expected) << c.bits << " " << c.isFloat;
    }
}

// Without a device: nothing is opened and PortAudio is never asked.
class PortAudioPlayerTest : public ::testing::Test
{
protected:
    // The log is shared by the whole process, so it is reset before logDir removes the directory
    // it was writing to.
    void TearDown() override { LogFile::resetForTesting(); }
    QString openLog()
    {
        const QString path = logDir.path() + "/test.log";
        LogFile::instance()->open(path, 5, true);
        return path;
    }

    QTemporaryDir logDir;
    QMutex mutex;
    DeviceOptionsManager devices;  // not scanned: no devices listed
};

TEST_F(PortAudioPlayerTest, NoPlaybackDeviceShowsTheMessageOnEveryAttempt)
{
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("text");
    MessageCollector messages;
    CountingSource source(2, 44100, 3);
    PortAudioPlayer player(devices, mutex, 0, false);
    player.setSource(&source);
    EXPECT_FALSE(player.start());
    EXPECT_FALSE(player.start());
    EXPECT_EQ(messages.shown, (QStringList{QStringLiteral("text58"), QStringLiteral("text58")}));
    // The device is looked up first: without one the source is not even asked for its format.
    EXPECT_EQ(source.formatQuestions.load(), 0);
    EXPECT_FALSE(player.hasStream());
    EXPECT_FALSE(player.isActive(true));
}

TEST_F(PortAudioPlayerTest, StartFailsWithoutDeviceIndexOrFormat)
{
    const QString log = openLog();
    struct Case
    {
        const char* what;
        int outputPosition;  // position in the one-entry output list; 5 lies past its end
        bool signalDevice;
        bool noFormat;
        bool nullSource;
        int formatQuestions;
        const char* logged;  // expected error line, or null
    } cases[] = {
        {"no chosen output", 5, false, false, false, 0, "PaError: No default output device."},
        {"no chosen signal output", 5, true, false, false, 0, "PaError: No default output device."},
        {"source without format", 0, false, true, false, 1, nullptr},
        {"no source", 0, false, false, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        devices.outputDevices = {AudioDeviceEntry{QStringLiteral("JACK: nowhere"), 12, 0}};
        // The position under test goes into one index while the other stays at the valid 0. A
        // player that consulted the wrong index would find a device and go on to ask for the
        // format, which the count of questions would show.
        devices.outputDeviceIndex = c.signalDevice ? 0 : c.outputPosition;
        devices.signalOutDeviceIndex = c.signalDevice ? c.outputPosition : 0;
        CountingSource source(2, 44100, 3);
        source.noFormat = c.noFormat;
        PortAudioPlayer player(devices, mutex, 0, c.signalDevice);
        player.setSource(c.nullSource ? nullptr : &source);
        EXPECT_FALSE(player.start()) << c.what;
        EXPECT_FALSE(player.hasStream()) << c.what;
        EXPECT_EQ(source.formatQuestions.load(), c.formatQuestions) << c.what;
    }
    const QStringList entries = readLogEntries(log);
    // (The log drops the repeated line of the second case.)
    EXPECT_TRUE(entries.contains(QStringLiteral("(Error)   PaError: No default output device.")))
        << entries.join("\n").toStdString();
}

// A start that fails the same way each time (here at Pa_OpenStream: no such
// device, or PortAudio not initialised in this process) costs little and
// leaves a handful of log lines, however often it is tried.
TEST_F(PortAudioPlayerTest, AStartFailingTenThousandTimesLeavesAHandfulOfLines)
{
    const QString log = logDir.path() + "/test.log";
    LogFile::instance()->open(log, 3, true);
    devices.outputDevices = {AudioDeviceEntry{QStringLiteral("JACK: nowhere"), 12, 1 << 20}};
    CountingSource source(2, 44100, -1);
    PortAudioPlayer player(devices, mutex, 0, false);
    player.setSource(&source);
    constexpr int attempts = 10000;
    // Processor time of this process, user and system together, so that a busy machine does not
    // spoil the measurement. Seconds and microseconds are added separately: 1 s with 250000 and
    // 500000 µs gives 1.75.
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    int started = 0;
    for (int i = 0; i < attempts; ++i)
        started += player.start() ? 1 : 0;
    // Taken before the log is reset, so that only the attempts are measured.
    const double spent = cpuSeconds() - before;
    LogFile::resetForTesting();

    EXPECT_EQ(started, 0);
    EXPECT_FALSE(player.hasStream());
    const QStringList entries = readLogEntries(log);
    const QString joined = entries.join("\n");
    EXPECT_LE(entries.size(), 7) << joined.toStdString();
    EXPECT_EQ(entries.filter(QStringLiteral("Pa_OpenStream returned ")).size(), 1) << joined.toStdString();
    ASSERT_FALSE(entries.isEmpty());
    // The first of the 10000 attempts is logged in full and the other 9999 appear only in this
    // closing count.
    EXPECT_EQ(entries.last(), QStringLiteral("(Error)   (the message above was repeated %1 times)").arg(attempts - 1))
        << joined.toStdString();
    // About a tenth of a second in the sanitised build; a line written (or
    // a device scan) per attempt would take many times that.
    EXPECT_LT(spent, 10.0);
}

TEST_F(PortAudioPlayerTest, StartClearsTheFinishCode)
{
    CountingSource source(2, 44100, 3);
    // Makes the start below fail without touching PortAudio.
    source.noFormat = true;
    devices.outputDevices = {AudioDeviceEntry{QStringLiteral("JACK: nowhere"), 12, 0}};
    PortAudioPlayer player(devices, mutex, 3, false);
    player.setSource(&source);
    player.markStopping();
    EXPECT_EQ(player.getFlags(), 2);
    // The start fails for want of a format, yet the code 2 set by markStopping() is gone
    // afterwards: it is cleared before the step that fails. The kind given to the constructor
    // stays.
    player.start();
    EXPECT_EQ(player.getFlags(), 0);
    EXPECT_EQ(player.getKind(), 3);
    EXPECT_TRUE(player.hasMoreData());
    player.setHasMoreData(false);
    EXPECT_FALSE(player.hasMoreData());
}

TEST(NullFilePlayerTest, DoesNothing)
{
    NullFilePlayer player;
    CountingSource source(2, 44100, 3);
    player.setSource(&source);
    EXPECT_FALSE(player.start());
    EXPECT_FALSE(player.isActive(true));
    EXPECT_FALSE(player.hasMoreData());
    // Has to return at once although nothing was started; a wait for an end would hang here.
    player.waitUntilFinished();
    EXPECT_EQ(source.pulls.load(), 0);
}

// Against the private JACK server (dummy back end, 44100 Hz, 256 frames).
class PortAudioPlayerJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LUMO_REQUIRE_JACK_SERVER();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // chosen JACK device.
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(devices)) << "no JACK device listed";
    }

    QMutex mutex;
    DeviceOptionsManager devices;
};

TEST_F(PortAudioPlayerJackTest, ASourceThatEndsEndsTheStreamAndIsToldTheCode)
{
    // Finish code set after the start: 2 keeps the source from being told.
    for (int code : {0, 1, 2}) {
        // Source and listener are declared before the player, so they are destroyed after it and
        // outlive its stream.
        CountingSource source(2, 44100, 4);
        RecordingListener listener;
        PortAudioPlayer player(devices, mutex, 0, false);
        player.setSource(&source);
        player.setListener(&listener);
        listener.setObservedPlayer(&player);
        ASSERT_TRUE(player.start()) << code;
        // Set after the start, which would clear it, and before the stream ends: four buffers of
        // 256 frames last about 23 ms at 44100 Hz.
        player.setFlags(code);
        // Asking is part of the work here: the call that finds the stream ended also closes it.
        ASSERT_TRUE(waitUntil([&] { return !player.isActive(true); }, 3000)) << code;
        EXPECT_FALSE(player.hasStream()) << "an ended stream is closed by isActive";
        EXPECT_FALSE(player.hasMoreData());
        EXPECT_EQ(source.pulls.load(), 4);
        EXPECT_EQ(player.getChannels(), 2);
        if (code == 2) {
            EXPECT_EQ(source.finishCount.load(), 0);
        } else {
            ASSERT_EQ(source.finishCount.load(), 1) << code;
            EXPECT_EQ(source.finishedCodes[0], code);
        }
        // The final buffer, for which the source returned false, is shown to the listener too.
        EXPECT_EQ(listener.calls.load(), 4);
        EXPECT_EQ(listener.samplesSeen.load(), source.framesPulled.load() * 2);
        EXPECT_EQ(listener.foreignCalls.load(), 0);
        EXPECT_EQ(listener.wrongContent.load(), 0);
        EXPECT_EQ(listener.wrongCounts.load(), 0);
    }
}

TEST_F(PortAudioPlayerJackTest, ManyNaturalEndsInARowThenAPlay)
{
    PortAudioPlayer player(devices, mutex, 0, false);
    const int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        // The source lives for one round only; the wait below keeps it alive until the stream has
        // reported its end.
        CountingSource source(2, 44100, 2);
        player.setSource(&source);
        ASSERT_TRUE(player.start()) << round;
        // Wait for the natural end without asking the player, so that the
        // next start meets a stream that has ended but is not closed yet.
        ASSERT_TRUE(waitUntil([&] { return source.finishCount.load() == 1; }, 3000)) << round;
        // A reported end does not close the stream; it stays until the next start or question
        // deals with it.
        EXPECT_TRUE(player.hasStream()) << round;
    }
    CountingSource longer(2, 44100, -1);
    player.setSource(&longer);
    ASSERT_TRUE(player.start());
    // Twenty buffers are about 0.12 s of sound, enough to show that the new stream keeps running
    // after the many ended ones.
    EXPECT_TRUE(waitUntil([&] { return longer.pulls.load() >= 20; }, 3000));
    EXPECT_TRUE(player.isActive(true));
    // Only the one running stream's ports are registered: the ended ones
    // were closed.
    const int ports = nonSystemPortCount();
    EXPECT_GE(ports, 1);
    // One stereo stream needs no more than two ports. Streams left open in the 25 rounds would add
    // theirs to the count.
    EXPECT_LE(ports, 2);
    // Needed before the end of the test: the source was declared after the player and is destroyed
    // first, so no stream may still pull from it.
    player.stop(false);
    EXPECT_FALSE(player.isActive(true));
    EXPECT_EQ(nonSystemPortCount(), 0);
    EXPECT_EQ(longer.finishCount.load(), 1) << "a stop is reported unless the code is 2";
}

// An owner that asks under its own lock (as the formant player does before
// it sets the next sound up) meets an ended stream as inactive, without
// waiting for the lock it holds; the next start plays.
TEST_F(PortAudioPlayerJackTest, AnEndedStreamAskedUnderTheOwnersLockIsInactive)
{
    PortAudioPlayer player(devices, mutex, 0, false);
    CountingSource source(2, 44100, 2);
    player.setSource(&source);
    ASSERT_TRUE(player.start());
    ASSERT_TRUE(waitUntil([&] { return source.finishCount.load() == 1; }, 3000));
    {
        // A QMutex is not recursive. If the question below locked it again, this thread would wait
        // for itself and the test would hang.
        QMutexLocker locker(&mutex);
        EXPECT_FALSE(player.isActive(false));
    }
    CountingSource longer(2, 44100, -1);
    player.setSource(&longer);
    ASSERT_TRUE(player.start());
    EXPECT_TRUE(waitUntil([&] { return longer.pulls.load() >= 5; }, 3000));
    // Stops the endless stream while its source, which goes before the player does, still exists.
    player.stop(false);
}

TEST_F(PortAudioPlayerJackTest, StopAndAbortEndARunningStream)
{
    for (bool abort : {false, true}) {
        CountingSource source(2, 44100, -1);
        PortAudioPlayer player(devices, mutex, 0, false);
        player.setSource(&source);
        ASSERT_TRUE(player.start());
        EXPECT_TRUE(player.start()) << "a running stream is left alone";
        ASSERT_TRUE(waitUntil([&] { return source.pulls.load() >= 3; }, 3000));
        EXPECT_TRUE(player.isActive(false));
        // Has to come before stop(): the code 2 is what keeps the source from being told. Without
        // it a stop is reported, as the test with many natural ends shows.
        player.markStopping();
        player.stop(abort);
        EXPECT_FALSE(player.hasStream());
        EXPECT_FALSE(player.isActive(true));
        const int pulls = source.pulls.load();
        // A buffer lasts about 5.8 ms, so a stream still running would pull some five more in this
        // time.
        QThread::msleep(30);
        EXPECT_EQ(source.pulls.load(), pulls) << abort;
        EXPECT_EQ(source.finishCount.load(), 0) << "code 2 suppresses the notification";
        player.stop(abort);  // nothing left to stop
    }
}

TEST_F(PortAudioPlayerJackTest, DestroyingARunningPlayerClosesItsStream)
{
    // Declared outside the block, so that its counters can still be read after the player's
    // destructor has run.
    CountingSource source(2, 44100, -1);
    {
        PortAudioPlayer player(devices, mutex, 1, false);
        player.setSource(&source);
        ASSERT_TRUE(player.start());
        ASSERT_TRUE(waitUntil([&] { return source.pulls.load() >= 2; }, 3000));
    }
    const int pulls = source.pulls.load();
    QThread::msleep(30);
    EXPECT_EQ(source.pulls.load(), pulls);
    EXPECT_EQ(nonSystemPortCount(), 0);
}

TEST_F(PortAudioPlayerJackTest, StreamsRunAtTheServerRateOnly)
{
    QTemporaryDir dir;
    LogFile::instance()->open(dir.path() + "/test.log", 1, true);
    // The server runs at 44100 Hz. The start has to fail when the stream is opened, before a
    // single buffer is pulled.
    CountingSource source(2, 48000, -1);
    PortAudioPlayer player(devices, mutex, 0, false);
    player.setSource(&source);
    EXPECT_FALSE(player.start());
    EXPECT_FALSE(player.hasStream());
    EXPECT_EQ(source.pulls.load(), 0);
    const QStringList entries = readLogEntries(dir.path() + "/test.log");
    // This fixture has no TearDown that resets the log, so it is done here, before the temporary
    // directory goes.
    LogFile::resetForTesting();
    EXPECT_EQ(entries.filter(QStringLiteral("Pa_OpenStream returned ")).size(), 1) << entries.join("\n").toStdString();
}

TEST_F(PortAudioPlayerJackTest, WaitUntilFinishedReturnsAtTheEndOrWhenTheTimeIsOver)
{
    {
        CountingSource source(2, 44100, 40);  // about 0.23 s
        PortAudioPlayer player(devices, mutex, 4, false);
        player.setSource(&source);
        ASSERT_TRUE(player.start());
        // The source gives -1 as its remaining time, and the wait still lasts to the real end: 40
        // times 256 are 10240 frames, or 0.23 s.
        player.waitUntilFinished();
        EXPECT_FALSE(player.isActive(true));
        EXPECT_EQ(source.pulls.load(), 40);
    }
    {
        // A source that claims to end at once but never does: the wait
        // gives up instead of blocking for ever.
        CountingSource endless(2, 44100, -1);
        endless.remainingMs = 0;
        PortAudioPlayer player(devices, mutex, 4, false);
        player.setSource(&endless);
        ASSERT_TRUE(player.start());
        player.waitUntilFinished();
        // Still active, so it was the time limit that ended the wait and not the stream.
        EXPECT_TRUE(player.isActive(true));
        // The wait leaves the stream running when it gives up, so it is ended here.
        player.stop(true);
    }
}
