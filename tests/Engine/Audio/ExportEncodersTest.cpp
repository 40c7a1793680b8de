/*
 * Runs the MP3, Ogg Vorbis and FLAC exporters against real codecs and checks the files, log
 * entries, user messages and progress they produce. Audio comes either from a generated WAV file
 * opened through the real reader or from a fake reader that can run dry, and goes through
 * exportMp3 or exportOgg into a temporary folder. MP3 output is decoded by the ffmpeg tool, the
 * other two by libsndfile, and the result is compared with the input in length, level and
 * alignment. The LAME binding, the logger's application and the log file are shared by the whole
 * process, so the fixture resets them around each test that uses it. Tests that replace LAME entry
 * points must load the library first and patch it afterwards.
 */
#include "Audio/ExportEncoders.h"
#include "Support/AudioTestSupport.h"
#include "Audio/WaveViewLoadListener.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using AudioTestSupport::makeSignal;
using AudioTestSupport::readSoundFile;
using AudioTestSupport::writeSoundFile;
using AudioTestSupport::RecordingSink;

// A bare file name without a slash, so the dynamic loader looks it up on its own search path
// instead of in one given folder.
const char* const systemLame = "libmp3lame.so.0";

// Selects the exporter in runExport. suffixOf turns it into the file extension, which also labels
// the failing case in traces.
enum class Target { Mp3, Ogg, Flac };

const char* suffixOf(Target target)
{
    switch (target) {
    case Target::Mp3: return "mp3";
    case Target::Ogg: return "ogg";
    case Target::Flac: return "flac";
    }
    return "";
}

// A few sines and a little noise: something both lossy encoders keep well
// and whose level and alignment survive them.
std::vector<float> makeTonalSignal(int32_t frames, int channels, int rate, uint32_t seed)
{
    // The noise vector also fixes the size of the result: one float per frame and channel,
    // interleaved as [f * channels + c].
    const std::vector<float> noise = makeSignal(frames, channels, seed);
    std::vector<float> samples(noise.size());
    const double pi = 3.14159265358979323846;
    for (int32_t f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        for (int c = 0; c < channels; ++c) {
            // Channels differ in pitch (220 Hz for channel 0, 330 Hz for channel 1) and in the
            // phase of the second tone, so they are not copies of each other. The three amplitudes
            // add up to 0.6, which leaves room below full scale for the noise.
            const double tone = 0.3 * std::sin(2 * pi * (220.0 + 110.0 * c) * t)
                                + 0.2 * std::sin(2 * pi * 1375.0 * t + c)
                                + 0.1 * std::sin(2 * pi * 3100.0 * t);
            // A slow envelope gives the cross-correlation a single clear peak.
            const double envelope = 0.5 + 0.5 * std::sin(2 * pi * 1.7 * t);
            samples[size_t(f) * channels + c] =
                float(envelope * tone + 0.05 * noise[size_t(f) * channels + c]);
        }
    }
    return samples;
}

// Takes all channels together as one run of samples. The sum is kept in double so that long
// signals don't lose precision, and an empty vector gives 0 instead of a division by zero.
double rmsOf(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// The largest magnitude over all channels, 0 for an empty vector. The MP3 test uses it to predict
// how far a float source is scaled up.
double peakOf(const std::vector<float>& samples)
{
    double peak = 0;
    for (float s : samples)
        peak = std::max(peak, double(std::fabs(s)));
    return peak;
}

// The shift of decoded against original (channel 0) with the highest
// normalised correlation, searched in [-maxLag, maxLag].
int bestLag(const std::vector<float>& original, const std::vector<float>& decoded, int channels, int maxLag)
{
    // The shorter signal sets the limit, because a decoded file may be longer or shorter than its
    // input.
    const int64_t frames = int64_t(std::min(original.size(), decoded.size()) / channels);
    // Starting at maxLag keeps i + lag from going below 0, and taking 2 * maxLag off the length
    // keeps it below frames. With 20000 frames and maxLag 1200, frames 1200 to 3247 of the
    // original are compared.
    const int64_t start = maxLag;
    const int64_t length = std::min<int64_t>(2048, frames - 2 * maxLag);
    // Too short to search: the huge value fails whatever tolerance the caller applies, so it can't
    // pass for a good alignment.
    if (length <= 0)
        return 1 << 30;
    // Lies below the lowest possible correlation of -1, so the first lag is always taken. Later
    // lags must be strictly better, so a tie keeps the smaller lag.
    double best = -2.0;
    int bestShift = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double dot = 0, a2 = 0, b2 = 0;
        for (int64_t i = start; i < start + length; ++i) {
            const double a = original[size_t(i * channels)];
            // A positive lag means the decoded audio comes later than the original.
            const double b = decoded[size_t((i + lag) * channels)];
            dot += a * b;
            a2 += a * a;
            b2 += b * b;
        }
        // The tiny term avoids 0 / 0 when one of the windows is silent; the correlation is then
        // simply 0.
        const double r = dot / std::sqrt(a2 * b2 + 1e-30);
        if (r > best) {
            best = r;
            bestShift = lag;
        }
    }
    return bestShift;
}

// An unreadable file gives an empty array, so callers must check the size before they index into
// it.
QByteArray readEncodedBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool logHas(const QStringList& entries, const QString& part)
{
    for (const QString& entry : entries)
        if (entry.contains(part))
            return true;
    return false;
}

// Decodes MP3 files with the ffmpeg tool into WAV files, in one run.
bool decodeWithFfmpeg(const QStringList& inputs, const QStringList& outputs)
{
    // ffmpeg must neither wait for keyboard input nor ask before overwriting, since nobody is
    // there to answer.
    QStringList arguments = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-y")};
    for (const QString& input : inputs)
        arguments << QStringLiteral("-i") << input;
    // Ties output i to the audio of input i, as in "-map 0:a -f wav decoded0.wav". Without the
    // map, ffmpeg would pick a stream itself for each output. Both lists therefore need the same
    // length and order.
    for (int i = 0; i < outputs.size(); ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i) << QStringLiteral("-f")
                  << QStringLiteral("wav") << outputs[i];
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), arguments);
    // False both when ffmpeg can't be started and when it runs longer than 30 seconds. The second
    // wait lets the killed process end before the QProcess object is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // The exit code only means something after a normal exit, so both are checked.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}


// Installed as the logger's application to collect the messages a user would see, so a test can
// check their text and number.
class RecordingApp : public Logger::AppBase
{
public:
    QString loadString(int) override { return QString(); }
    void showMessage(const QString& text) override { shown << text; }
    QStringList shown;
};

// A reader of made-up audio: any format, and it can run out early.
class FakeReader : public FileManagerReader
{
public:
    // available is the number of frames the reader really delivers. It can be less than the count
    // given to the exporter, which is how a source that ends early is imitated.
    FakeReader(int32_t rate, int32_t channels, int64_t available)
        : rate(rate), channels(channels), available(available) {}
    int32_t getSampleRate() override { return rate; }
    int32_t getNumChannels() override { return channels; }
    void setFloatScaling(bool) override {}
    void rewind() override { position = 0; }
    sf_count_t readFloat(float* buffer, sf_count_t frames) override
    {
        const sf_count_t n = take(frames);
        // The sine starts again at phase 0 on every call, so the audio is not continuous across
        // blocks. That is enough for tests that look at results and logs, not at the sound.
        for (sf_count_t i = 0; i < n * channels; ++i)
            buffer[i] = float(0.25 * std::sin(0.05 * double(i)));
        return n;
    }
    sf_count_t readShort(short* buffer, sf_count_t frames) override
    {
        const sf_count_t n = take(frames);
        for (sf_count_t i = 0; i < n * channels; ++i)
            buffer[i] = short(8000 * std::sin(0.05 * double(i)));
        return n;
    }

private:
    sf_count_t take(sf_count_t frames)
    {
        // Clamps the request to what is left and returns 0 at the end. With 30000 frames
        // available, requests adding up to 50000 get 30000 in total.
        const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(frames, available - position));
        position += n;
        return n;
    }

    // Lets calls share one position whichever sample type they read; only rewind sets it back.
    int32_t rate;
    int32_t channels;
    int64_t available;
    int64_t position = 0;
};

// A sound file opened for reading with its reader, as the saving code hands
// the consolidated copy to the encoders.
struct OpenedSource
{
    bool open(const QString& path)
    {
        // The reader is made only after the file has opened, so it stays null when open returns
        // false.
        if (!file.open(path, SFM_READ))
            return false;
        reader.reset(new SoundFileReader(file));
        return true;
    }
    // Declared before the reader, so the reader is destroyed first and never outlives the file it
    // was built from.
    SoundFile file;
    std::unique_ptr<SoundFileReader> reader;
};

class ExportEncodersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Drops the log of the previous test, so that log() sees only entries written during this
        // one.
        LogFile::resetForTesting();
        logPath = dir.filePath(QStringLiteral("test.log"));
        LogFile::instance()->open(logPath, 3, true);
        // An empty list brings back the default search, which the tests expect to find the
        // system's library.
        setLameLibraryCandidatesForTesting({});
    }
    void TearDown() override
    {
        // Also drops any entry point a test replaced.
        setLameLibraryCandidatesForTesting({});
        // A RecordingApp is a local of the test body and is already destroyed here, so the logger
        // must not keep pointing to it.
        Logger::setApplication(nullptr);
        LogFile::resetForTesting();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList log() const { return readLogEntries(logPath); }

    // Writes the samples as a WAV file and opens it for the encoders.
    void makeSource(OpenedSource& source, const std::vector<float>& samples, int channels, int rate,
                    int subtype = SF_FORMAT_PCM_16)
    {
        // The counter gives each source in a test its own name (source0.wav, source1.wav), so a
        // later one does not overwrite a file still open for reading.
        const QString wav = path(QStringLiteral("source%1.wav").arg(sourceCount++));
        ASSERT_TRUE(writeSoundFile(wav, SF_FORMAT_WAV | subtype, channels, rate, samples));
        ASSERT_TRUE(source.open(wav));
    }

    bool runExport(Target target, const QString& out, FileManagerReader& reader, int32_t frames,
                   WaveViewLoadListener* sink, const QString* comment = nullptr)
    {
        // Fixes preset 2 for MP3 and quality 0.5 for Vorbis, as the shared tests don't depend on
        // them. FLAC goes through exportOgg with the Vorbis flag off, and the comment has no use
        // for MP3.
        switch (target) {
        case Target::Mp3: return exportMp3(out, reader, frames, 2, sink);
        case Target::Ogg: return exportOgg(out, reader, frames, true, 0.5, sink, comment);
        case Target::Flac: return exportOgg(out, reader, frames, false, 0.0, sink, comment);
        }
        return false;
    }

    QTemporaryDir dir;
    QString logPath;
    int sourceCount = 0;
};

// ------------------------------------------------------------ LAME binding

TEST(LameLibraryCandidatesTest, ProgramFolderThenSystemNeverTheCurrentFolder)
{
    // The folder may or may not end in a slash: "/opt/lumo/" and "/opt/lumo" must give the same
    // path with a single separator.
    struct Case { const char* folder; QStringList expected; };
    const Case cases[] = {
        {"/opt/lumo/", {"/opt/lumo/libmp3lame.so.0", systemLame}},
        {"/opt/lumo", {"/opt/lumo/libmp3lame.so.0", systemLame}},
        {"/", {"/libmp3lame.so.0", systemLame}},
        // No program folder, or a relative one: nothing relative to the
        // current folder is tried.
        {"", {systemLame}},
        {".", {systemLame}},
        {"bin/", {systemLame}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lameLibraryCandidates(QString::fromUtf8(c.folder)), c.expected) << c.folder;
}

TEST_F(ExportEncodersTest, BindingIgnoresALibraryInTheCurrentFolder)
{
    // A loadable copy in the current folder would be used by a search that
    // looked there; the program must take the system's library instead.
    const QString copy = path(QStringLiteral("libmp3lame.so.0"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libmp3lame.so.0"), copy));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool bound = bindLameLibrary();
    // The current folder belongs to the whole process. It is restored before the next ASSERT,
    // which could leave the test early, and before the temporary folder is deleted.
    QDir::setCurrent(previous);

    ASSERT_TRUE(bound);
    EXPECT_EQ(lameBinding().libraryPath, QString::fromLatin1(systemLame));
    EXPECT_TRUE(logHas(log(), QStringLiteral("(Message) using LAME libmp3lame.so.0 version ")));
}

TEST_F(ExportEncodersTest, FirstCandidateThatLoadsCompletelyWins)
{
    const QString garbage = path(QStringLiteral("garbage/libmp3lame.so.0"));
    QDir().mkpath(QFileInfo(garbage).path());
    {
        // The inner block closes the file, so its content is written out before the loader tries
        // to open it.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library");
    }
    const QString copy = path(QStringLiteral("program/libmp3lame.so.0"));
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libmp3lame.so.0"), copy));

    struct Case { QStringList candidates; QString expected; };
    const Case cases[] = {
        // The program folder's library comes before the system's.
        {{copy, systemLame}, copy},
        // Missing, unloadable or incomplete (no LAME entry points) libraries
        // are passed over.
        {{path(QStringLiteral("missing/libmp3lame.so.0")), garbage, QStringLiteral("libz.so.1"), systemLame},
         QString::fromLatin1(systemLame)},
    };
    for (const Case& c : cases) {
        // Setting the candidates also discards the binding of the previous case, so the search
        // starts afresh. Otherwise the second case would still report the copy bound by the first.
        setLameLibraryCandidatesForTesting(c.candidates);
        ASSERT_TRUE(loadLameLibrary()) << c.expected.toStdString();
        // The binding keeps the candidate as it was listed, so the system's library shows up under
        // its bare name and not under a resolved path.
        EXPECT_EQ(lameBinding().libraryPath, c.expected);
        EXPECT_TRUE(logHas(log(), QStringLiteral("using LAME ") + c.expected + QStringLiteral(" version ")));
    }
}

TEST_F(ExportEncodersTest, WithoutLameExportFailsTellsTheUserAndWorksOnceLameIsThere)
{
    RecordingApp app;
    Logger::setApplication(&app);
    OpenedSource source;
    makeSource(source, makeSignal(4000, 1, 1), 1, 8000);
    const QString out = path(QStringLiteral("out.mp3"));

    // Neither candidate can serve: the first does not exist, and the second is a real library
    // without LAME functions.
    setLameLibraryCandidatesForTesting({path(QStringLiteral("nowhere/libmp3lame.so.0")),
                                        QStringLiteral("libz.so.1")});
    EXPECT_FALSE(exportMp3(out, *source.reader, 4000, 0, nullptr));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(logHas(log(), QStringLiteral("(Error)   Could not locate lame")));
    EXPECT_EQ(app.shown, QStringList{QStringLiteral("Could not locate lame")});
    EXPECT_FALSE(lameBinding().loaded);

    // The library turns up: the next export binds it, no restart needed.
    setLameLibraryCandidatesForTesting({systemLame});
    EXPECT_TRUE(exportMp3(out, *source.reader, 4000, 0, nullptr));
    EXPECT_TRUE(QFileInfo(out).size() > 0);
    // Still the one message from the failed attempt: a successful export shows the user nothing.
    EXPECT_EQ(app.shown.size(), 1);
}

// ------------------------------------------------------------ MP3 export

TEST_F(ExportEncodersTest, Mp3DecodesToTheInputsDurationLevelAndAlignment)
{
    struct Case {
        int channels;
        int rate;
        int32_t frames;
        int subtype;
        int32_t preset;
        const char* tag;   // "Xing" for VBR presets, "Info" for constant bit rate
    };
    const Case cases[] = {
        // More than one read block; float source scaled to the 16-bit range.
        {1, 44100, 200000, SF_FORMAT_FLOAT, 2, "Xing"},
        {2, 44100, 30000, SF_FORMAT_PCM_16, 0, "Info"},
        {2, 48000, 25000, SF_FORMAT_PCM_24, 4, "Info"},
        {1, 22050, 20000, SF_FORMAT_PCM_16, 1, "Xing"},
        {2, 32000, 20000, SF_FORMAT_PCM_32, 3, "Xing"},
        // Shorter than one MP3 frame.
        {2, 44100, 1000, SF_FORMAT_PCM_16, 0, "Info"},
    };
    const int count = int(sizeof cases / sizeof cases[0]);
    // The inputs are kept because checking takes a second pass: all cases are encoded first, then
    // one ffmpeg run decodes them together.
    std::vector<std::vector<float>> inputs;
    QStringList encoded;
    QStringList decodedFiles;
    for (int index = 0; index < count; ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(testing::Message() << "case " << index);
        inputs.push_back(makeTonalSignal(c.frames, c.channels, c.rate, uint32_t(index)));
        OpenedSource source;
        makeSource(source, inputs.back(), c.channels, c.rate, c.subtype);
        const QString out = path(QStringLiteral("out%1.mp3").arg(index));
        RecordingSink sink;

        ASSERT_TRUE(exportMp3(out, *source.reader, c.frames, c.preset, &sink));
        encoded << out;
        decodedFiles << path(QStringLiteral("decoded%1.wav").arg(index));

        // The finished tag frame replaced the blank one at the start.
        const QByteArray head = readEncodedBytes(out).left(400);
        ASSERT_GE(head.size(), 4);
        // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three
        // of the second, hence the mask 0xE0.
        EXPECT_EQ(uchar(head[0]), 0xFF);
        EXPECT_EQ(uchar(head[1]) & 0xE0, 0xE0);
        // The tag follows the 4-byte header and the side information, whose size depends on the
        // format: offset 36 for stereo at 44100 Hz, 21 for mono at 44100 Hz, 13 for mono at 22050
        // Hz. A missing tag gives -1 and fails as well.
        const int tagAt = head.indexOf(c.tag);
        EXPECT_TRUE(tagAt > 0 && tagAt < 40) << tagAt;
        EXPECT_GT(head.indexOf("LAME"), tagAt);

        EXPECT_EQ(sink.textIds, std::vector<int>{57});
        ASSERT_FALSE(sink.progress.empty());
        // Progress may repeat a value but must not go backwards, and it has to finish at exactly
        // 100.
        EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));
        EXPECT_DOUBLE_EQ(sink.progress.back(), 100.0);
    }

    ASSERT_TRUE(decodeWithFfmpeg(encoded, decodedFiles));
    for (int index = 0; index < count; ++index) {
        const Case& c = cases[index];
        const std::vector<float>& input = inputs[size_t(index)];
        SCOPED_TRACE(testing::Message() << "case " << index);
        SF_INFO info = {};
        const std::vector<float> decoded = readSoundFile(decodedFiles[index], &info);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.samplerate, c.rate);
        // 1152 is the length of one MPEG-1 Layer III frame, so the length may be off by less than
        // one frame. For 1000 input frames, 1 to 2151 decoded frames pass.
        EXPECT_LT(std::abs(int64_t(info.frames) - c.frames), 1152) << info.frames;
        // Float files are read scaled so that their peak is full scale.
        const double expectedLevel = c.subtype == SF_FORMAT_FLOAT ? 1.0 / peakOf(input) : 1.0;
        // Dividing by the expected level brings every case to about 1. An input peaking at 0.5 is
        // read at twice its level, so the ratio of 2 is divided by 2.
        const double level = rmsOf(decoded) / rmsOf(input) / expectedLevel;
        EXPECT_GT(level, 0.8);
        EXPECT_LT(level, 1.2);
        // The 1000-frame case is left out because searching 1200 frames either way needs more than
        // 2400 frames; bestLag would return its failure value.
        if (c.frames >= 20000) {
            // The tag tells the decoder the encoder's delay, so the audio is not shifted.
            EXPECT_LE(std::abs(bestLag(input, decoded, c.channels, 1200)), 2);
        }
    }
    const QStringList entries = log();
    EXPECT_TRUE(logHas(entries, QStringLiteral("(Message) Starting mp3 encoding of file ") + path("out0.mp3")));
    // These are the settings of case 0, the mono float source.
    EXPECT_TRUE(logHas(entries, QStringLiteral("(Message) Mp3 Preset: 2  SampleRate: 44100  NumChannels: 1")));
    EXPECT_TRUE(logHas(entries, QStringLiteral("(Message) Mp3 encoding completed after ")));
}

TEST_F(ExportEncodersTest, Mp3PresetFourIsTheInsaneConstantRate)
{
    // Two seconds of audio take about 32000 bytes at 128 kbit/s and 80000 at 320, a ratio of 2.5,
    // so asking for more than double leaves some margin.
    const int32_t frames = 88200;
    OpenedSource source;
    makeSource(source, makeTonalSignal(frames, 2, 44100, 7), 2, 44100);
    const QString defaults = path(QStringLiteral("defaults.mp3"));
    const QString insane = path(QStringLiteral("insane.mp3"));
    ASSERT_TRUE(exportMp3(defaults, *source.reader, frames, 0, nullptr));
    ASSERT_TRUE(exportMp3(insane, *source.reader, frames, 4, nullptr));
    // 320 against the default 128 kbit/s.
    EXPECT_GT(QFileInfo(insane).size(), 2 * QFileInfo(defaults).size());
}

TEST_F(ExportEncodersTest, Mp3EncoderFailuresFailTheExport)
{
    // Each patch replaces a single entry point and leaves the others real, so the export runs
    // normally up to the step under test.
    struct Case { const char* name; void (*patch)(LameBinding&); const char* logged; };
    const Case cases[] = {
        {"no encoder", [](LameBinding& b) { b.init = []() -> Lame::Handle { return nullptr; }; },
         "Could not start the mp3 encoder."},
        {"parameters refused", [](LameBinding& b) { b.initParams = [](Lame::Handle) { return -1; }; },
         "The mp3 encoder refused its settings."},
        {"encoding error",
         [](LameBinding& b) {
             b.encodeBuffer = [](Lame::Handle, const short*, const short*, int, unsigned char*, int) { return -3; };
         },
         "The mp3 encoder failed with code -3."},
        {"flush error", [](LameBinding& b) { b.encodeFlush = [](Lame::Handle, unsigned char*, int) { return -2; }; },
         "The mp3 encoder failed with code -2 while finishing."},
    };
    // One reader serves all cases, so the export has to start from the reader's beginning: the
    // flush case needs all 20000 frames again after the encoding case has read some.
    FakeReader reader(8000, 1, 20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the reset removes the previous case's patch, loading fills in the
        // real functions, and only then can one be replaced. exportMp3 then uses the binding
        // already loaded.
        setLameLibraryCandidatesForTesting({});
        ASSERT_TRUE(loadLameLibrary());
        c.patch(lameBinding());
        const QString out = path(QStringLiteral("%1.mp3").arg(QString::fromLatin1(c.name)));
        EXPECT_FALSE(exportMp3(out, reader, 20000, 0, nullptr));
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(logHas(log(), QString::fromLatin1(c.logged)));
    }
}

TEST_F(ExportEncodersTest, Mp3AsksForTheTagBeforeFixingTheParameters)
{
    // The library ignores the tag request once its parameters are fixed.
    ASSERT_TRUE(loadLameLibrary());
    // The entry points are plain function pointers, so the lambdas can't capture anything; static
    // variables are how they reach the real binding and the call list.
    static LameBinding real;
    static QStringList calls;
    // Copied before the entry points are replaced, otherwise each wrapper would call itself
    // without end. Both statics are set again here because they would survive a repeated run of
    // the test.
    real = lameBinding();
    calls.clear();
    lameBinding().setWriteVbrTag = [](Lame::Handle h, int on) {
        calls << QStringLiteral("tag %1").arg(on);
        return real.setWriteVbrTag(h, on);
    };
    lameBinding().initParams = [](Lame::Handle h) {
        calls << QStringLiteral("parameters");
        return real.initParams(h);
    };
    FakeReader reader(8000, 1, 2000);
    ASSERT_TRUE(exportMp3(path(QStringLiteral("order.mp3")), reader, 2000, 0, nullptr));
    // Comparing the whole list checks the order and also that each function is called exactly
    // once.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("tag 1"), QStringLiteral("parameters")}));
}

TEST_F(ExportEncodersTest, Mp3RefusesFormatsTheEncoderCannotTake)
{
    struct Case { int32_t rate; int32_t channels; int32_t frames; const char* logged; };
    const Case cases[] = {
        {44100, 3, 1000, "Mp3 files hold one or two channels."},
        {44100, 0, 1000, "Mp3 files hold one or two channels."},
        {0, 2, 1000, "The mp3 encoder does not take the sample rate."},
        {44100, 2, -1, "Mp3 encoding of -1 frames is not possible."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // The reader offers 1000 frames in every case, so the refusal comes from the format or the
        // requested count and not from a lack of audio.
        FakeReader reader(c.rate, c.channels, 1000);
        const QString out = path(QStringLiteral("refused.mp3"));
        EXPECT_FALSE(exportMp3(out, reader, c.frames, 0, nullptr));
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(logHas(log(), QStringLiteral("(Error)   ") + QString::fromLatin1(c.logged)));
    }
}

// ------------------------------------------------------------ all three

TEST_F(ExportEncodersTest, CancellingStopsAtOnceAndRemovesThePartialFile)
{
    // The lengths are four read blocks each, 163840 frames for MP3 and 16384 for the other two, so
    // progress moves in steps of 25 percent.
    struct Case { Target target; int32_t frames; const char* logged; };
    const Case cases[] = {
        {Target::Mp3, 4 * 163840, "(Message) Mp3 encoding cancelled by user."},
        {Target::Ogg, 4 * 16384, "(Message) File encoding cancelled by user."},
        {Target::Flac, 4 * 16384, "(Message) File encoding cancelled by user."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(suffixOf(c.target));
        FakeReader reader(8000, 1, c.frames);
        RecordingSink sink;
        sink.cancelAtPercent = 50.0;
        const QString out = path(QStringLiteral("cancelled.%1").arg(QLatin1String(suffixOf(c.target))));
        EXPECT_FALSE(runExport(c.target, out, reader, c.frames, &sink));
        // Nothing may follow the 50 at which the sink cancels; a 75 would mean that another block
        // was encoded after the user had stopped the export.
        EXPECT_EQ(sink.progress, (std::vector<double>{25.0, 50.0}));
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(logHas(log(), QString::fromLatin1(c.logged)));
    }
}

TEST_F(ExportEncodersTest, AReaderThatEndsEarlyFailsTheExport)
{
    for (Target target : {Target::Mp3, Target::Ogg, Target::Flac}) {
        SCOPED_TRACE(suffixOf(target));
        // 30000 frames are there and 50000 are asked for, which gives the 20000 missing frames in
        // the log entry. The count is in frames, not in samples of both channels.
        FakeReader reader(8000, 2, 30000);
        const QString out = path(QStringLiteral("short.%1").arg(QLatin1String(suffixOf(target))));
        EXPECT_FALSE(runExport(target, out, reader, 50000, nullptr));
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(logHas(log(), QStringLiteral("ended 20000 frames early.")));
    }
}

TEST_F(ExportEncodersTest, AnUnwritableTargetFailsTheExport)
{
    // The folder is never created, so opening the output fails. The placeholder takes the suffix
    // of each target.
    const QString missingFolder = path(QStringLiteral("no such folder/out.%1"));
    struct Case { Target target; QString out; QString logged; };
    // FLAC expects the "ogg file" wording too, since both formats share exportOgg. The text after
    // "Reason: " is left open because it depends on the system.
    const Case cases[] = {
        {Target::Mp3, missingFolder.arg(QStringLiteral("mp3")), QStringLiteral("(Error)   Can't create MP3 file.")},
        {Target::Ogg, missingFolder.arg(QStringLiteral("ogg")),
         QStringLiteral("(Error)   Could not open ogg file for writing: '") + missingFolder.arg(QStringLiteral("ogg"))
             + QStringLiteral("'  Reason: ")},
        {Target::Flac, missingFolder.arg(QStringLiteral("flac")),
         QStringLiteral("(Error)   Could not open ogg file for writing: '") + missingFolder.arg(QStringLiteral("flac"))
             + QStringLiteral("'  Reason: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(suffixOf(c.target));
        FakeReader reader(8000, 1, 1000);
        EXPECT_FALSE(runExport(c.target, c.out, reader, 1000, nullptr));
        EXPECT_FALSE(QFileInfo::exists(c.out));
        EXPECT_TRUE(logHas(log(), c.logged));
    }
}

TEST_F(ExportEncodersTest, AFullDiskFailsTheExport)
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    // Not Vorbis: libsndfile leaks its encoder state when the first page
    // cannot be written.
    for (Target target : {Target::Mp3, Target::Flac}) {
        SCOPED_TRACE(suffixOf(target));
        // Every write to /dev/full fails with "No space left on device".
        const QString out = path(QStringLiteral("full.%1").arg(QLatin1String(suffixOf(target))));
        // The link gives the device an ordinary name in the temporary folder, with the right
        // suffix. Opening it succeeds and only the writing fails, unlike in the missing-folder
        // test.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), out));
        FakeReader reader(8000, 2, 40000);
        EXPECT_FALSE(runExport(target, out, reader, 40000, nullptr));
    }
}

// ------------------------------------------------------------ Ogg and FLAC

TEST_F(ExportEncodersTest, OggAndFlacKeepFormatLengthAudioAndComment)
{
    // Quotes, umlauts and a symbol outside Latin-1 show that the comment is stored as UTF-8 and
    // comes back unchanged.
    const QString markers = QStringLiteral("<Profile releaseVersion=\"7\"><Marker name=\"Grüße ♪ 1\" pos=\"1200\"/></Profile>");
    struct Case { bool vorbis; int channels; int rate; int32_t frames; int subtype; bool withComment; };
    const Case cases[] = {
        {false, 2, 44100, 40000, SF_FORMAT_PCM_16, true},
        {false, 1, 48000, 20000, SF_FORMAT_PCM_24, false},
        {true, 2, 44100, 40000, SF_FORMAT_PCM_16, true},
        {true, 1, 22050, 16384, SF_FORMAT_FLOAT, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << index);
        // Vorbis is lossy and gets the tonal signal, which can be compared by level and alignment.
        // FLAC can take any signal, as its samples are compared exactly.
        const std::vector<float> input = c.vorbis ? makeTonalSignal(c.frames, c.channels, c.rate, uint32_t(index))
                                                  : makeSignal(c.frames, c.channels, uint32_t(index));
        OpenedSource source;
        makeSource(source, input, c.channels, c.rate, c.subtype);
        const QString out = path(QStringLiteral("out%1.%2").arg(index).arg(c.vorbis ? "ogg" : "flac"));
        RecordingSink sink;

        ASSERT_TRUE(exportOgg(out, *source.reader, c.frames, c.vorbis, 0.5, &sink,
                              c.withComment ? &markers : nullptr));

        SF_INFO info = {};
        const std::vector<float> decoded = readSoundFile(out, &info);
        // FLAC output is 16-bit whatever the source holds, so the 24-bit case also expects PCM_16.
        EXPECT_EQ(info.format, c.vorbis ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.samplerate, c.rate);
        EXPECT_EQ(info.frames, c.frames);
        if (c.vorbis) {
            // There is no peak factor as in the MP3 test: the float source is expected to keep its
            // own level here.
            const double level = rmsOf(decoded) / rmsOf(input);
            EXPECT_GT(level, 0.8);
            EXPECT_LT(level, 1.2);
            // Vorbis must line up to the exact frame, whereas the MP3 test tolerates a shift of
            // two.
            EXPECT_EQ(bestLag(input, decoded, c.channels, 400), 0);
        } else {
            // The source holds exact 16-bit values: FLAC gives them back unchanged.
            EXPECT_TRUE(decoded == input);
        }

        SNDFILE* handle = sf_open(QFile::encodeName(out).constData(), SFM_READ, &info);
        ASSERT_NE(handle, nullptr);
        // The string belongs to the open handle, so it has to be compared before sf_close.
        const char* comment = sf_get_string(handle, SF_STR_COMMENT);
        if (c.withComment) {
            ASSERT_NE(comment, nullptr);
            EXPECT_EQ(QString::fromUtf8(comment), markers);
        } else {
            EXPECT_EQ(comment, nullptr);
        }
        sf_close(handle);

        EXPECT_EQ(sink.textIds, std::vector<int>{57});
        ASSERT_FALSE(sink.progress.empty());
        EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));
        EXPECT_DOUBLE_EQ(sink.progress.back(), 100.0);
        ++index;
    }
}

TEST_F(ExportEncodersTest, VorbisQualityIsApplied)
{
    // The same second of audio at both ends of the quality range, 0.0 and 1.0; a quality that was
    // ignored would give files of about equal size.
    const int32_t frames = 44100;
    OpenedSource source;
    makeSource(source, makeTonalSignal(frames, 2, 44100, 3), 2, 44100);
    const QString low = path(QStringLiteral("low.ogg"));
    const QString high = path(QStringLiteral("high.ogg"));
    ASSERT_TRUE(exportOgg(low, *source.reader, frames, true, 0.0, nullptr, nullptr));
    ASSERT_TRUE(exportOgg(high, *source.reader, frames, true, 1.0, nullptr, nullptr));
    EXPECT_GT(QFileInfo(high).size(), 2 * QFileInfo(low).size());
}

TEST_F(ExportEncodersTest, FullScaleFloatSamplesClipInsteadOfWrappingInFlac)
{
    const std::vector<float> input = {1.0f, -1.0f, 0.5f, 1.5f, -1.5f, 0.0f};
    OpenedSource source;
    // A float file is needed because a PCM source would already have clipped the values beyond 1.0
    // when it was written.
    makeSource(source, input, 1, 44100, SF_FORMAT_FLOAT);
    const QString out = path(QStringLiteral("full-scale.flac"));
    ASSERT_TRUE(exportOgg(out, *source.reader, int32_t(input.size()), false, 0.0, nullptr, nullptr));

    SF_INFO info = {};
    SNDFILE* handle = sf_open(QFile::encodeName(out).constData(), SFM_READ, &info);
    ASSERT_NE(handle, nullptr);
    std::vector<short> samples(input.size());
    EXPECT_EQ(sf_readf_short(handle, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
    sf_close(handle);
    // Samples are scaled by 32768 and then limited: 0.5 gives 16384, 1.0 gives 32768 and becomes
    // 32767, and 1.5 gives 49152, which would wrap to -16384 without the limit. That 0.5 stays
    // 16384 also shows that the peak of 1.5 is not scaled down.
    EXPECT_EQ(samples, (std::vector<short>{32767, -32768, 16384, 32767, -32768, 0}));
}

}  // namespace
