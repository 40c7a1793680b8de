/*
 * Checks the FFmpeg layer against real media: conversion to 16-bit WAV, probing for video and
 * duration, passing FFmpeg's messages to the log file, format and version reports, and running an
 * ffmpeg program as a child process. One process-wide set of media files is made by the ffmpeg
 * tool when first asked for, and the same tool decodes the audio ones again into reference WAVs.
 * The conversion tests read the decoder's output and the reference back and compare length and
 * samples, while their own output goes to a temporary folder per test. The log tests share
 * process-wide logging state, so it is reset before and after each of them. The tests of program
 * lookup and transcripts mostly put a small shell script named ffmpeg in place of the tool.
 */
#include "Audio/FFmpegDecoder.h"
#include "Audio/WaveViewLoadListener.h"
#include "Support/AudioTestSupport.h"
#include "TestSupport.h"
#include "Platform/LogFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

using AudioTestSupport::RecordingSink;

namespace
{
// --- Media fixtures, made by the ffmpeg tool on first use -------------------------

// Runs the ffmpeg tool with an argument list and a time limit; true when it
// exits with 0. Its error output goes to the test's output.
bool ffmpegTool(const QStringList& arguments, const QString& stdoutFile = QString())
{
    // Blocks until the tool ends. A start that takes over 10 seconds and a run over 60 seconds
    // both count as failure, just like a non-zero exit code.
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // Together with -nostdin this keeps the tool from waiting for a key or reading the input of
    // the test run.
    process.setStandardInputFile(QProcess::nullDevice());
    // Needed when the arguments name pipe:1 as an output: the encoded bytes then go straight into
    // this file.
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    // Forwards the error channel alone, so encoded data on standard output never ends up in the
    // test's own output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(10000))
        return false;
    if (!process.waitForFinished(60000)) {
        // The second wait lets the killed child be collected before the QProcess object is
        // destroyed, as destroying it with a running child gives a warning and blocks there
        // instead.
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    // The exit code means nothing after a crash, so the exit status has to be normal as well.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The sources of the conversion tests and, for the audio ones, a WAV decoded
// by the ffmpeg tool itself (the reference for length and samples). Each set
// is made by one run of the tool, since starting it costs more than the
// encoding of these short signals. Every lavfi source is bounded (a duration):
// an endless one would keep the tool running until the time limit.
class MediaFiles
{
public:
    // The path of the named source; empty when it could not be made.
    QString get(const QString& name)
    {
        // The flag is set before the attempt, so a failed run isn't repeated for each later name;
        // every request then gets an empty path at once.
        if (!sourcesTried) {
            sourcesTried = true;
            sourcesMade = makeSources();
        }
        const QString path = dir.filePath(name);
        // The existence check also turns a misspelled name into an empty path, which the callers'
        // assertions catch before the decoder sees it.
        return sourcesMade && QFileInfo::exists(path) ? path : QString();
    }

    // The tool's own decoding of the named source (5.1 mixed down to stereo).
    QString reference(const QString& name)
    {
        // Can be called before get(): makeReferences() asks get() for each source and so makes the
        // sources first if needed.
        if (!referencesTried) {
            referencesTried = true;
            referencesMade = makeReferences();
        }
        // The full source name stays in the file name, so mono.mp3 has the reference
        // mono.mp3.ref.wav and two sources with the same stem can't collide.
        const QString path = dir.filePath(name + ".ref.wav");
        return referencesMade && QFileInfo::exists(path) ? path : QString();
    }

    // The names that get a reference. Each must be a file written by makeSources() with an audio
    // stream, since a single missing one makes makeReferences() fail and leaves all references
    // empty. The position in the list is also the input number in that run.
    static QStringList audioSources()
    {
        return {"mono.mp3", "stereo.ogg", "stereo16.mkv", "stereo.wma", "mono24.mkv", "surround.m4a", "part44.aac",
                "part22.aac", "streamed.mkv"};
    }

private:
    // All or nothing: if one output or one of the handmade files can't be written, get() returns
    // an empty path for every name, including files that do exist.
    bool makeSources()
    {
        if (!dir.isValid())
            return false;
        // Builds a mono source description: sine(440, 44100, 0.6) gives
        // "sine=frequency=440:sample_rate=44100:duration=0.6".
        auto sine = [](int hz, int rate, double seconds) {
            return QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds);
        };
        // The bar separates the channels. They differ in pitch and loudness, so swapped or merged
        // channels show up in the sample comparison. Rate and duration are missing here and must
        // be appended by each use, as in stereo + ":s=48000:d=0.6".
        const QString stereo = QStringLiteral("aevalsrc=0.5*sin(440*2*PI*t)|0.3*sin(660*2*PI*t)");
        // Loud enough that a mix-down left unnormalised would clip.
        const QString surround = QStringLiteral(
            "aevalsrc=0.6*sin(200*2*PI*t)|0.6*sin(300*2*PI*t)|0.6*sin(400*2*PI*t)|0.2*sin(50*2*PI*t)|"
            "0.6*sin(500*2*PI*t)|0.6*sin(600*2*PI*t):c=5.1:s=48000:d=0.6");
        // The position of an entry is the number used by -map below. Add new inputs at the end;
        // one put in the middle shifts the later numbers and silently gives the outputs other
        // signals.
        const QStringList inputs{
            sine(440, 44100, 0.6),               // 0
            stereo + ":s=48000:d=0.6",           // 1
            stereo + ":s=22050:d=0.6",           // 2
            "aevalsrc=0.5*sin(300*2*PI*t):s=32000:d=0.6",   // 3
            surround,                            // 4
            sine(440, 44100, 0.5),               // 5
            sine(300, 22050, 0.4),               // 6
            "color=c=black:s=64x64:d=1",         // 7
            sine(440, 44100, 1),                 // 8
            "color=c=red:s=32x32:d=0.04",        // 9
            stereo + ":s=44100:d=0.6",           // 10
        };
        // All inputs have to come before the first output, because ffmpeg applies options to the
        // next file named after them.
        QStringList arguments;
        for (const QString& input : inputs)
            arguments << "-f" << "lavfi" << "-i" << input;
        // Appends the options and then the file name, the order ffmpeg needs for options that
        // belong to one output.
        auto output = [&](const QStringList& options, const QString& name) {
            arguments << options << dir.filePath(name);
        };
        output({"-map", "0", "-c:a", "libmp3lame"}, "mono.mp3");
        output({"-map", "1", "-c:a", "libvorbis"}, "stereo.ogg");
        output({"-map", "2", "-c:a", "flac"}, "stereo16.mkv");
        output({"-map", "10", "-c:a", "wmav2"}, "stereo.wma");
        // The sample format is requested explicitly so that the decoder hands over samples wider
        // than 16 bits and the conversion has to narrow them.
        output({"-map", "3", "-c:a", "flac", "-sample_fmt", "s32"}, "mono24.mkv");
        output({"-map", "4", "-c:a", "aac"}, "surround.m4a");
        // These two raw AAC files serve twice: as sources with references of their own, and as the
        // pieces of ratechange.aac below. Their rates and lengths differ on purpose.
        output({"-map", "5", "-c:a", "aac"}, "part44.aac");
        output({"-map", "6", "-c:a", "aac"}, "part22.aac");
        output({"-map", "7", "-c:v", "mpeg4"}, "video.mp4");
        // The order of the maps fixes the stream numbers, video 0 and audio 1, which
        // OpenSelectsStreamsAndCloseResets relies on.
        output({"-map", "7", "-map", "8", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}, "videoaudio.mp4");
        // One PNG frame marked as attached picture makes a cover image, not a film. The sound is
        // mapped first and therefore is stream 0.
        output({"-map", "0", "-map", "9", "-c:a", "libmp3lame", "-c:v", "png", "-frames:v", "1", "-disposition:v",
                "attached_pic"},
               "cover.mp3");
        // Written to a pipe, Matroska cannot go back to store the duration:
        // the length is unknown.
        arguments << "-map" << "1" << "-c:a" << "flac" << "-f" << "matroska" << "pipe:1";
        // The tool sees only a pipe and no file extension, which is why the container is named
        // with -f; the name streamed.mkv exists on this side alone.
        if (!ffmpegTool(arguments, dir.filePath("streamed.mkv")))
            return false;

        // Raw AAC frames carry their own rate: this stream switches from
        // 44100 to 22050 Hz, back, and to 22050 Hz again.
        QFile first(dir.filePath("part44.aac")), second(dir.filePath("part22.aac"));
        if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
            return false;
        // Both pieces are read whole, as the joined file needs each of them twice.
        const QByteArray high = first.readAll();
        const QByteArray low = second.readAll();
        QFile joined(dir.filePath("ratechange.aac"));
        // The expected count is two copies of each piece, so a partly written file fails here and
        // not later as a puzzling length difference.
        if (high.isEmpty() || low.isEmpty() || !joined.open(QIODevice::WriteOnly)
            || joined.write(high + low + high + low) != 2 * (high.size() + low.size()))
            return false;
        joined.close();

        QFile garbage(dir.filePath("garbage.mp3"));
        QFile empty(dir.filePath("empty.m4a"));
        // Two sources for the failure tests: 4000 equal bytes that form no media file, and a file
        // of size zero that comes into being just by being opened for writing.
        return garbage.open(QIODevice::WriteOnly) && garbage.write(QByteArray(4000, 'x')) == 4000
               && empty.open(QIODevice::WriteOnly);
    }

    // Decodes all listed sources in one run. Input i, the map "i:a" and the output name all come
    // from the same index, so the two loops must walk the same list.
    bool makeReferences()
    {
        const QStringList names = audioSources();
        QStringList arguments;
        for (const QString& name : names) {
            const QString source = get(name);
            if (source.isEmpty())
                return false;
            arguments << "-i" << source;
        }
        for (int i = 0; i < names.size(); ++i) {
            arguments << "-map" << QStringLiteral("%1:a").arg(i) << "-c:a" << "pcm_s16le";
            // Only the 5.1 source is mixed down; the others keep their channel count, so a change
            // of channels made by the decoder would be noticed.
            if (names[i] == "surround.m4a")
                arguments << "-ac" << "2";
            arguments << dir.filePath(names[i] + ".ref.wav");
        }
        return ffmpegTool(arguments);
    }

    // Holds sources and references together and deletes them when the MediaFiles object is
    // destroyed.
    QTemporaryDir dir;
    // Each pair tells "not tried yet" from "tried and failed"; with the result flag alone, a
    // failure would start the tool again on each request.
    bool sourcesTried = false;
    bool sourcesMade = false;
    bool referencesTried = false;
    bool referencesMade = false;
};

// Built on the first call and kept until the process ends, so all tests share one set of files and
// a run that needs no media never starts the tool for it.
MediaFiles& media()
{
    static MediaFiles files;
    return files;
}

// The callers take constData() of the returned temporary inside the call expression, where it
// lives until the call returns. A pointer kept in a variable beyond that statement would dangle.
QByteArray narrow(const QString& path)
{
    return QFile::encodeName(path);
}


// Samples of all channels lie interleaved, so 57600 samples in 2 channels are 28800 frames. With
// info still zeroed the channel count is 0, and frames() returns 0 instead of dividing by it.
struct WavData
{
    SF_INFO info{};
    std::vector<float> samples;
    int64_t frames() const { return info.channels > 0 ? int64_t(samples.size()) / info.channels : 0; }
};

// The reader fills info through the pointer while its return value becomes the samples, so both
// describe the same file.
WavData readWav(const QString& path)
{
    WavData data;
    data.samples = AudioTestSupport::readSoundFile(path, &data.info);
    return data;
}

// The largest difference between the two files over the frames both have.
float maxDifference(const WavData& a, const WavData& b)
{
    // A difference in length goes unnoticed here, and two empty files give 0. The caller therefore
    // has to check the frame counts separately.
    const size_t n = std::min(a.samples.size(), b.samples.size());
    float worst = 0.0f;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(a.samples[i] - b.samples[i]));
    return worst;
}

// --- Conversion -------------------------------------------------------------------

class FFmpegDecoderTest : public ::testing::Test
{
protected:
    // A failed assertion in SetUp() makes GoogleTest skip the test body, so the tests can rely on
    // the folder and the tool being there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(QStandardPaths::findExecutable("ffmpeg").isEmpty()) << "the ffmpeg tool makes the fixtures";
    }
    QString target(const QString& name) const { return dir.filePath(name); }

    // GoogleTest creates a new fixture object for each test, so each one starts with an empty
    // folder and no target name can clash with another test's.
    QTemporaryDir dir;
};

TEST_F(FFmpegDecoderTest, ConvertsToSixteenBitWavWithTheSourcesLengthAndSamples)
{
    struct Case
    {
        const char* name;
        int channels;       // of the output
        int rate;
        // Largest allowed difference in frames from the tool's decoding; 0 demands the exact
        // length.
        int frameTolerance;
        bool sameSamples;   // the tool's decoding gives the same sample values
        double lastPercent; // at least
    };
    const Case cases[] = {
        {"mono.mp3", 1, 44100, 0, true, 90},        // planar float, encoder delay skipped
        {"stereo.ogg", 2, 48000, 0, true, 90},      // planar float
        {"stereo16.mkv", 2, 22050, 0, true, 90},    // packed 16-bit; duration kept for the file only
        {"stereo.wma", 2, 44100, 0, true, 90},      // the decoder holds back its last frames until drained
        {"mono24.mkv", 1, 32000, 0, true, 90},      // packed 32-bit
        {"surround.m4a", 2, 48000, 0, true, 90},    // 5.1 mixed down to stereo, not clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = media().get(c.name);
        ASSERT_FALSE(source.isEmpty());
        const QString reference = media().reference(c.name);
        ASSERT_FALSE(reference.isEmpty());
        const QString out = target(QString(c.name) + ".wav");

        FFmpegDecoder decoder;
        RecordingSink sink;
        // Both start with values that would fail the checks below, so a result that convertFile()
        // leaves unwritten is noticed.
        bool hasVideo = true;
        double seconds = -1.0;
        ASSERT_TRUE(decoder.convertFile(narrow(source).constData(), narrow(out).constData(), &sink, &hasVideo,
                                        &seconds));
        // convertFile() has to close what it opened, also after success.
        EXPECT_FALSE(decoder.isOpen());
        EXPECT_FALSE(hasVideo);
        // The sources last 0.6 seconds, so this lower bound catches a missing or wrongly scaled
        // duration without demanding an exact value from every container.
        EXPECT_GT(seconds, 0.3);

        const WavData ours = readWav(out);
        const WavData theirs = readWav(reference);
        EXPECT_EQ(ours.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(ours.info.channels, c.channels);
        EXPECT_EQ(ours.info.samplerate, c.rate);
        // This and the next check guard the sample comparison: with other channels the samples
        // would not line up, and with an empty reference there would be nothing to compare.
        ASSERT_EQ(theirs.info.channels, c.channels);
        ASSERT_GT(theirs.frames(), 0);
        EXPECT_LE(std::llabs(ours.frames() - theirs.frames()), c.frameTolerance)
            << ours.frames() << " frames, the tool made " << theirs.frames();
        if (c.sameSamples) {
            // One step of a 16-bit sample is 1/32768. A rounding difference of one step passes,
            // while two steps, 2/32768, already fail.
            EXPECT_LE(maxDifference(ours, theirs), 1.5f / 32768);
        }

        // Progress: the decoding text, then finite per-cent values that grow
        // to about 100 (the expected size is an estimate).
        ASSERT_EQ(sink.textIds, std::vector<int>{61});
        // Also protects the call of back() below, which is undefined on an empty vector.
        ASSERT_FALSE(sink.progress.empty());
        for (size_t i = 0; i < sink.progress.size(); ++i) {
            EXPECT_TRUE(std::isfinite(sink.progress[i]));
            EXPECT_GE(sink.progress[i], 0.0);
            EXPECT_LE(sink.progress[i], 100.0);
            if (i > 0) {
                // Equal neighbours are allowed; only a step backwards fails.
                EXPECT_GE(sink.progress[i], sink.progress[i - 1]);
            }
        }
        EXPECT_GE(sink.progress.back(), c.lastPercent);
    }
}

TEST_F(FFmpegDecoderTest, RateChangesInTheStreamKeepEveryPartsLength)
{
    const QString source = media().get("ratechange.aac");
    ASSERT_FALSE(source.isEmpty());
    // The joined stream has no reference of its own, so its expected length is worked out from the
    // references of its two pieces.
    const WavData high = readWav(media().reference("part44.aac"));
    const WavData low = readWav(media().reference("part22.aac"));
    ASSERT_EQ(high.info.samplerate, 44100);
    ASSERT_EQ(low.info.samplerate, 22050);
    const QString out = target("ratechange.wav");

    FFmpegDecoder decoder;
    RecordingSink sink;
    ASSERT_TRUE(decoder.convertFile(narrow(source).constData(), narrow(out).constData(), &sink));
    const WavData ours = readWav(out);
    // Raising the low parts to the first rate, rather than following each change, is what makes a
    // single WAV header valid for the whole file.
    EXPECT_EQ(ours.info.samplerate, 44100);   // the rate the stream starts with
    EXPECT_EQ(ours.info.channels, 1);
    // The 22050 Hz part is resampled to twice its frames. A resampler holds
    // a few dozen frames back; they come out only when it is flushed, at the
    // end and at each change of rate.
    const int64_t expected = 2 * high.frames() + 4 * low.frames();
    // The stream is high, low, high, low. If high had 22050 frames and low 8820, the total would
    // be 2 * 22050 + 4 * 8820 = 79380. Four frames are left for rounding where the rate changes; a
    // resampler that isn't flushed would lose far more.
    EXPECT_LE(std::llabs(ours.frames() - expected), 4) << ours.frames() << " frames, expected " << expected;
    for (double percent : sink.progress) {
        EXPECT_TRUE(std::isfinite(percent));
        EXPECT_GE(percent, 0.0);
        EXPECT_LE(percent, 100.0);
    }
}

TEST_F(FFmpegDecoderTest, UnknownDurationGivesFiniteProgressAndZeroSeconds)
{
    const QString source = media().get("streamed.mkv");
    ASSERT_FALSE(source.isEmpty());
    const QString out = target("streamed.wav");

    FFmpegDecoder decoder;
    RecordingSink sink;
    double seconds = -1.0;
    ASSERT_TRUE(decoder.convertFile(narrow(source).constData(), narrow(out).constData(), &sink, nullptr, &seconds));
    // Starting from -1, a result of 0 shows that the decoder really stored "unknown" and did not
    // just leave the variable alone.
    EXPECT_EQ(seconds, 0.0);
    ASSERT_FALSE(sink.progress.empty());
    for (double percent : sink.progress) {
        EXPECT_TRUE(std::isfinite(percent));
        EXPECT_GE(percent, 0.0);
        EXPECT_LE(percent, 100.0);
    }
    const WavData ours = readWav(out);
    const WavData theirs = readWav(media().reference("streamed.mkv"));
    // The missing duration may affect the progress only, so the number of frames must still match
    // exactly.
    EXPECT_EQ(ours.frames(), theirs.frames());

    // Cancelling works without a known length too.
    RecordingSink cancelling;
    // Refuses at the first progress call, so the conversion has to stop before there is much
    // output. The decoder is the one that just finished a conversion, which also shows that it can
    // be used again.
    cancelling.cancelAtCall = 1;
    const QString cancelled = target("streamed-cancelled.wav");
    EXPECT_FALSE(decoder.convertFile(narrow(source).constData(), narrow(cancelled).constData(), &cancelling));
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST_F(FFmpegDecoderTest, CancellingReturnsFalseAndRemovesThePartialFile)
{
    const QString source = media().get("stereo.ogg");
    ASSERT_FALSE(source.isEmpty());
    // The conversion cache reserves its file name by creating the file empty.
    const QString out = target("reserved.wav");
    {
        // The inner block closes the file before the conversion opens the same path.
        QFile reserved(out);
        ASSERT_TRUE(reserved.open(QIODevice::WriteOnly));
    }

    FFmpegDecoder decoder;
    RecordingSink sink;
    sink.cancelAtCall = 3;
    EXPECT_FALSE(decoder.convertFile(narrow(source).constData(), narrow(out).constData(), &sink));
    // The refused call is recorded too: two accepted calls and the third that cancels make 3. A
    // larger count would mean that decoding went on after the refusal.
    EXPECT_EQ(sink.progress.size(), 3u);   // stops at the first refusal
    // The target has to go even though it existed before the conversion began; otherwise an empty
    // reserved file would stay behind and look like a result.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(decoder.isOpen());
}

TEST_F(FFmpegDecoderTest, AShortWriteFailsAndRemovesTheTarget)
{
    const QString source = media().get("stereo.ogg");   // about 115 kB of 16-bit stereo
    ASSERT_FALSE(source.isEmpty());
    const QString out = target("full.wav");
    FFmpegDecoder decoder;
    bool result = true;
    {
        // 0.6 s at 48000 Hz with 2 channels of 2 bytes makes 115200 bytes, about seven times this
        // limit, so writing must fail midway. The block ends the limit before the checks, so that
        // it covers the conversion alone.
        FileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(limit.isValid());
        result = decoder.convertFile(narrow(source).constData(), narrow(out).constData(), nullptr);
    }
    EXPECT_FALSE(result);
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(FFmpegDecoderTest, ProbesVideoAndDuration)
{
    struct Case
    {
        const char* name;
        // Expected return value in probe mode. It is true only for video.mp4; a file with both
        // video and sound gives false although hasVideo is true.
        bool probeResult;   // a video without audio of its own
        bool hasVideo;
        double seconds;
        bool converts;
    };
    const Case cases[] = {
        {"video.mp4", true, true, 1.0, false},
        {"videoaudio.mp4", false, true, 1.0, true},
        {"mono.mp3", false, false, 0.6, true},
        {"cover.mp3", false, false, 0.6, true},   // a cover picture is no video
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = media().get(c.name);
        ASSERT_FALSE(source.isEmpty());
        FFmpegDecoder decoder;
        // Starts as the opposite of the expected value, so the check below fails if the probe
        // doesn't set it.
        bool hasVideo = !c.hasVideo;
        double seconds = -1.0;
        const QString probeTarget = target(QString(c.name) + ".probe.wav");
        // The last argument switches to probing: the return value then answers a question about
        // the streams and doesn't report a finished conversion.
        EXPECT_EQ(decoder.convertFile(narrow(source).constData(), narrow(probeTarget).constData(), nullptr,
                                      &hasVideo, &seconds, true),
                  c.probeResult);
        EXPECT_EQ(hasVideo, c.hasVideo);
        // Encoders work in whole frames, so a stored duration can differ a little from the 1 or
        // 0.6 seconds asked for.
        EXPECT_NEAR(seconds, c.seconds, 0.1);
        EXPECT_FALSE(QFile::exists(probeTarget));   // probing decodes nothing
        EXPECT_FALSE(decoder.isOpen());

        const QString out = target(QString(c.name) + ".wav");
        // The same decoder object now converts the file, so the probe must not leave state behind
        // that disturbs a later call.
        EXPECT_EQ(decoder.convertFile(narrow(source).constData(), narrow(out).constData(), nullptr), c.converts);
        // For the silent video this also shows that a failed conversion leaves no file.
        EXPECT_EQ(QFile::exists(out), c.converts);
    }
}

TEST_F(FFmpegDecoderTest, OpenSelectsStreamsAndCloseResets)
{
    FFmpegDecoder decoder;
    ASSERT_TRUE(decoder.open(narrow(media().get("videoaudio.mp4")).constData()));
    // The numbers follow from the order in which the streams were mapped when the file was made.
    EXPECT_EQ(decoder.getVideoStream(), 0);
    EXPECT_EQ(decoder.getAudioStream(), 1);
    decoder.close();
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(decoder.getAudioStream(), -1);
    EXPECT_EQ(decoder.getVideoStream(), -1);

    // Without audio the video stream is the chosen one, and there is
    // nothing to decode.
    ASSERT_TRUE(decoder.open(narrow(media().get("video.mp4")).constData()));
    // A valid number from getAudioStream() is thus no proof of sound: here both getters name the
    // same stream, and decodeToSoundFile() has to refuse by itself.
    EXPECT_EQ(decoder.getAudioStream(), 0);
    EXPECT_EQ(decoder.getVideoStream(), 0);
    const QString out = target("video.wav");
    EXPECT_FALSE(decoder.decodeToSoundFile(narrow(out).constData(), nullptr));
    EXPECT_FALSE(QFile::exists(out));

    // Opening again replaces what was open.
    ASSERT_TRUE(decoder.open(narrow(media().get("cover.mp3")).constData()));
    EXPECT_EQ(decoder.getAudioStream(), 0);
    // The cover picture is a video stream to the container, but it must not be reported as one.
    EXPECT_EQ(decoder.getVideoStream(), -1);
    // Uses the path that failed for the silent video, which also shows that nothing of the earlier
    // file is still in use.
    EXPECT_TRUE(decoder.decodeToSoundFile(narrow(out).constData(), nullptr));
    EXPECT_EQ(readWav(out).info.channels, 1);
}

TEST_F(FFmpegDecoderTest, UnreadableSourcesAndTargetsFailWithoutWriting)
{
    struct Case
    {
        const char* what;
        QString source;
        QString target;
    };
    // A readable source for the two target cases, so that their failure comes from the target.
    const QString good = media().get("mono.mp3");
    const Case cases[] = {
        {"missing source", dir.filePath("missing.mp3"), target("a.wav")},
        {"not media", media().get("garbage.mp3"), target("b.wav")},
        {"empty file", media().get("empty.m4a"), target("c.wav")},
        {"target folder missing", good, dir.filePath("no/such/folder/d.wav")},
        {"target is a folder", good, dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FFmpegDecoder decoder;
        bool hasVideo = false;
        EXPECT_FALSE(decoder.convertFile(narrow(c.source).constData(), narrow(c.target).constData(), nullptr,
                                         &hasVideo));
        EXPECT_FALSE(decoder.isOpen());
        // The folder used as a target does exist and must stay, so the check for a missing file
        // leaves it out.
        if (c.target != dir.path()) {
            EXPECT_FALSE(QFile::exists(c.target));
        }
    }

    FFmpegDecoder decoder;
    EXPECT_FALSE(decoder.open(nullptr));
    EXPECT_FALSE(decoder.open(""));
    // The decoder is still closed, since both attempts to open above failed; decoding must fail
    // without creating the target.
    EXPECT_FALSE(decoder.decodeToSoundFile(narrow(target("e.wav")).constData(), nullptr));   // nothing open
    EXPECT_FALSE(decoder.convertFile(narrow(good).constData(), nullptr, nullptr));            // no target
    EXPECT_FALSE(QFile::exists(target("e.wav")));
}

// --- Log callback -----------------------------------------------------------------


// A logging context of our own: FFmpeg finds its class through the first field.
struct TestContext
{
    const AVClass* avClass;
};

// Returns one static object, as FFmpeg keeps using the class through the context's pointer. The
// default item_name function returns class_name, which is how "TestCtx" gets into the prefix. The
// version tells libavutil which fields of the structure it may read.
const AVClass* testClass()
{
    static const AVClass avClass = []() {
        AVClass c{};
        c.class_name = "TestCtx";
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        return c;
    }();
    return &avClass;
}

class FFmpegLogTest : public ::testing::Test
{
protected:
    // The order matters: the log is reset first, then the callback is installed and its memory of
    // earlier lines cleared, and the log is opened last, so that nothing from setting up or from a
    // previous test gets into this file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        logPath = dir.filePath("test.log");
        LogFile::resetForTesting();
        initFfmpeg();
        resetFfmpegLogStateForTesting();
        LogFile::instance()->open(logPath, 3, true);
    }
    // Runs before the members are destroyed, so the log is reset while the temporary folder still
    // exists.
    void TearDown() override
    {
        LogFile::resetForTesting();
        resetFfmpegLogStateForTesting();
    }
    // What FFmpeg wrote, without the log's own first line.
    QStringList written() const
    {
        QStringList entries = readLogEntries(logPath);
        // Removes the entry only if it really is the start line; otherwise a missing start line
        // would cost the test its first message.
        if (!entries.isEmpty() && entries.first().endsWith("Program started"))
            entries.removeFirst();
        return entries;
    }

    QTemporaryDir dir;
    QString logPath;
};

TEST_F(FFmpegLogTest, RepeatedCompleteLinesAreWrittenOnce)
{
    av_log(nullptr, AV_LOG_INFO, "same line %d\n", 7);
    Logger::logMessageWide("between");   // the log itself would no longer drop the repeat
    av_log(nullptr, AV_LOG_INFO, "same line %d\n", 7);
    av_log(nullptr, AV_LOG_INFO, "same line %d\n", 7);
    av_log(nullptr, AV_LOG_WARNING, "other line\n");
    av_log(nullptr, AV_LOG_INFO, "same line %d\n", 7);   // no longer a repeat
    // Of the five av_log calls three are written. The second and third "same line" are dropped
    // because the callback itself remembers the last line; "between" did not pass through it and
    // so doesn't count as a change. The warning replaces the remembered line, which lets the last
    // call through.
    EXPECT_EQ(written(), (QStringList{"(Message) same line 7", "(Message) between", "(Message) other line",
                                      "(Message) same line 7"}));
}

TEST_F(FFmpegLogTest, PrefixesNewLinesAndContinuesUnfinishedOnes)
{
    TestContext context{testClass()};
    // Without a line end the callback treats the next message as its continuation. Each call still
    // becomes an entry of its own, but the second gets no prefix.
    av_log(&context, AV_LOG_INFO, "first part, ");
    av_log(&context, AV_LOG_INFO, "second part\n");
    av_log(&context, AV_LOG_INFO, "new line\n");
    // A null context gives no prefix. The literal is split before the final "e" because that
    // letter is a hexadecimal digit and would otherwise be read as part of the \x9F escape.
    av_log(nullptr, AV_LOG_INFO, "no context, title %s\n", "Gr\xC3\xBC\xC3\x9F" "e");   // UTF-8 from FFmpeg
    const QStringList entries = written();
    ASSERT_EQ(entries.size(), 4);
    const QString prefix = QStringLiteral("(Message) [TestCtx @ ");
    // The prefix contains the address of the context, which changes from run to run, so only the
    // start and the end of the entry are compared.
    EXPECT_TRUE(entries[0].startsWith(prefix)) << entries[0].toStdString();
    EXPECT_TRUE(entries[0].endsWith("]first part,")) << entries[0].toStdString();
    EXPECT_EQ(entries[1], "(Message) second part");
    EXPECT_TRUE(entries[2].startsWith(prefix)) << entries[2].toStdString();
    EXPECT_TRUE(entries[2].endsWith("]new line")) << entries[2].toStdString();
    EXPECT_EQ(entries[3], QString::fromUtf8("(Message) no context, title Gr\xC3\xBC\xC3\x9F" "e"));
}

TEST_F(FFmpegLogTest, IgnoresLevelsAboveDebugAndCutsLongLines)
{
    // Higher numbers mean more detail in FFmpeg. Trace lies above debug and is dropped; debug is
    // the last level still written.
    av_log(nullptr, AV_LOG_TRACE, "trace line\n");
    av_log(nullptr, AV_LOG_DEBUG, "debug line\n");
    const std::string longText(3000, 'y');
    av_log(nullptr, AV_LOG_INFO, "%s\n", longText.c_str());
    av_log(nullptr, AV_LOG_INFO, "after the long line\n");
    const QStringList entries = written();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], "(Message) debug line");
    // Of the 3000 letters 1022 remain: 1024 bytes less one for the terminating zero and one for
    // the line end.
    EXPECT_EQ(entries[1], "(Message) " + QString(1023 - 1, 'y'));   // 1024 bytes with the cut's line end
    // Shows that the cut swallows the rest of the long message and doesn't spill into the next
    // one.
    EXPECT_EQ(entries[2], "(Message) after the long line");
}

TEST_F(FFmpegLogTest, LinesFromSeveralThreadsStayWhole)
{
    constexpr int threads = 4;
    constexpr int linesEach = 150;
    // Holds the workers back until all of them have been started; otherwise the first could be
    // finished before the last begins and the lines would never overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The index is copied because the loop changes it, while the flag is shared by reference
        // and outlives the threads, which are joined before it goes out of scope.
        workers.emplace_back([t, &go]() {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < linesEach; ++i)
                av_log(nullptr, AV_LOG_INFO, "worker %d line %d of a text long enough to overlap\n", t, i);
        });
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();

    const QStringList entries = written();
    // No two messages are equal, as worker and line number differ, so dropping repeats can't
    // reduce the count: 4 * 150 = 600 entries.
    EXPECT_EQ(entries.size(), threads * linesEach);
    // Anchored at both ends, so a line mixed with another or cut short doesn't match. The range
    // 0-3 belongs to the thread count of 4 and has to change with it.
    const QRegularExpression shape("^\\(Message\\) worker [0-3] line [0-9]+ of a text long enough to overlap$");
    for (const QString& entry : entries)
        EXPECT_TRUE(shape.match(entry).hasMatch()) << entry.toStdString();
}

// --- Format names and diagnostics -------------------------------------------------

TEST(FFmpegFormatNamesTest, ListsTrimmedExtensionsOfReadersAndWriters)
{
    // The set starts with an entry that must survive the call.
    std::set<QString> names{"kept"};
    getFfmpegFormatNames(names);
    EXPECT_TRUE(names.count("kept"));   // added to, not replaced
    for (const char* expected : {"mp3", "mp4", "m4a", "mkv", "ogg", "flac", "wav", "wma", "avi", "aac"})
        EXPECT_TRUE(names.count(expected)) << expected;
    for (const QString& name : names) {
        EXPECT_FALSE(name.isEmpty());
        // FFmpeg lists several extensions of one format in a single string, separated by commas,
        // such as "mov,mp4,m4a". A comma in a name would mean that such a list was not split.
        EXPECT_FALSE(name.contains(',')) << name.toStdString();
        EXPECT_EQ(name, name.trimmed()) << name.toStdString();
    }
}

TEST(FFmpegVersionReportTest, HasSixLinesInOrder)
{
    const QString report = QString::fromStdString(getFfmpegVersionReport());
    ASSERT_TRUE(report.endsWith('\n'));
    // The final line end is removed first, because split() would otherwise return an empty seventh
    // element.
    const QStringList lines = report.left(report.size() - 1).split('\n');
    ASSERT_EQ(lines.size(), 6);
    // FFmpeg packs a version into one number with 8 bits each for minor and micro and the major
    // above them: 0x3B2564 is 59.37.100.
    auto version = [](unsigned v) {
        return QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
    };
    // The spaces that align the labels are part of the expected text.
    EXPECT_EQ(lines[0], "avutil   version:  " + version(avutil_version()));
    EXPECT_EQ(lines[1], "avcodec  version:  " + version(avcodec_version()));
    EXPECT_EQ(lines[2], "avformat version:  " + version(avformat_version()));
    EXPECT_EQ(lines[3], "avfilter version:  " + version(avfilter_version()));
    EXPECT_EQ(lines[4], "swscale  version:  " + version(swscale_version()));
    EXPECT_EQ(lines[5], "avformat config:  " + QString::fromUtf8(avformat_configuration()));
    // Compares with the constants from the headers as well, so the test also fails when the
    // library loaded at run time differs from the one compiled against.
    EXPECT_EQ(lines[1], "avcodec  version:  " + QStringLiteral("%1.%2.%3").arg(LIBAVCODEC_VERSION_MAJOR)
                                                      .arg(LIBAVCODEC_VERSION_MINOR)
                                                      .arg(LIBAVCODEC_VERSION_MICRO));
}

class FFmpegExecutableTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes an executable shell script named ffmpeg into the test's folder and returns its path,
    // or an empty string if the file can't be opened. A second call in the same test overwrites
    // the first script.
    QString writeScript(const QString& body)
    {
        const QString path = dir.filePath("ffmpeg");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        // The file must be closed before it is run: its text may still be buffered, and Linux
        // refuses to execute a file that is open for writing.
        file.close();
        // Without the execute permission of the owner the script could not be started.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(FFmpegExecutableTest, LooksOnlyInTheProgramFolder)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(programFolder + "/ffmpeg"))
        GTEST_SKIP() << "an ffmpeg program lies beside the tests";
    // One in the current folder and one on PATH are never taken.
    ASSERT_FALSE(writeScript("exit 0").isEmpty());
    // The current folder belongs to the whole process. It is restored before the results are
    // checked, and nothing in between may return early, or later tests would run in a deleted
    // folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString found = findFfmpegExecutable();
    const QString transcript = runFfmpegExecutable();
    QDir::setCurrent(previous);
    EXPECT_EQ(found, QString());
    // The missing program is reported as the transcript itself, not as an empty string.
    EXPECT_EQ(transcript, "ERROR: could not find ffmpeg exe");
}

TEST_F(FFmpegExecutableTest, FindsTheProgramInAGivenFolderOnly)
{
    // Has to come before the script is written, while the folder is still empty.
    EXPECT_EQ(findFfmpegExecutableIn(dir.path()), QString());   // none yet
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QDir(dir.path() + "/sub").mkdir("ffmpeg"));
    EXPECT_EQ(findFfmpegExecutableIn(dir.path() + "/sub"), QString());   // a folder of that name
    const QString script = writeScript("exit 0");
    EXPECT_EQ(findFfmpegExecutableIn(dir.path()), script);
    // A trailing slash must not lead to a doubled one in the result, as the paths are compared as
    // text.
    EXPECT_EQ(findFfmpegExecutableIn(dir.path() + "/"), script);
    EXPECT_EQ(findFfmpegExecutableIn(QString()), QString());
    EXPECT_EQ(findFfmpegExecutableIn("relative"), QString());
}

TEST_F(FFmpegExecutableTest, TranscriptOfARun)
{
    struct Case
    {
        const char* what;
        QString body;
        QStringList after;   // lines after the quoted path
    };
    // A quiet run with code 0 adds nothing after the path, while any other code adds a line. Text
    // on standard output is left out, and the line end after the last error line is dropped.
    const Case cases[] = {
        {"quiet success", "exit 0", {}},
        {"errors and a code", "echo 'ffmpeg version x' >&2\necho 'usage line' >&2\necho 'ignored' \nexit 1",
         {"ffmpeg version x\nusage line", "Process returned 1"}},
        {"code without output", "exit 3", {"Process returned 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString script = writeScript(c.body);
        ASSERT_FALSE(script.isEmpty());
        // Builds the transcript from the quoted path and the remaining lines. For "exit 3" that is
        // the path in quotes, a line end, and "Process returned 3".
        const QStringList expected = QStringList{'"' + script + '"'} + c.after;
        EXPECT_EQ(runFfmpegExecutableAt(script, 30000), expected.join('\n'));
    }
    EXPECT_EQ(runFfmpegExecutableAt(QString(), 30000), "ERROR: could not find ffmpeg exe");
}

TEST_F(FFmpegExecutableTest, AProgramThatHangsIsStoppedAtTheTimeLimit)
{
    // exec replaces the shell by sleep, so stopping the process hits the sleeper itself. As a
    // child of the shell it could survive and keep the error channel open.
    const QString script = writeScript("echo started >&2\nexec sleep 30");
    ASSERT_FALSE(script.isEmpty());
    const QString transcript = runFfmpegExecutableAt(script, 300);
    // Text written before the limit must be kept, and the message about the limit takes the place
    // of the exit code line.
    EXPECT_EQ(transcript, '"' + script + "\"\nstarted\nProcess did not finish within 300 ms");
}

TEST_F(FFmpegExecutableTest, RunsTheRealToolWhenItLiesInTheFolder)
{
    const QString tool = QStandardPaths::findExecutable("ffmpeg");
    if (tool.isEmpty())
        GTEST_SKIP() << "no ffmpeg tool";
    const QString link = dir.filePath("ffmpeg");
    // A link makes the installed tool appear under the expected name in the test's folder without
    // copying it.
    ASSERT_TRUE(QFile::link(tool, link));
    const QString found = findFfmpegExecutableIn(dir.path());
    // The path of the link is expected, not that of the program it points to.
    ASSERT_EQ(found, link);
    const QStringList lines = runFfmpegExecutableAt(found, 30000).split('\n');
    // At least the quoted path, the version line and the exit code, which the indexed access below
    // relies on.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), '"' + link + '"');
    EXPECT_TRUE(lines[1].startsWith("ffmpeg version")) << lines[1].toStdString();
    EXPECT_EQ(lines.last(), "Process returned 1");   // no arguments: usage and code 1
}
}  // namespace
