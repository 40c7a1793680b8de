// The pitch filter against sounds and pitch tracks made by outside tools
// (sox, espeak-ng, praat). A missing tool fails the test when CI is "true",
// else the test is skipped with the reason.
#include "Analysis/PitchFilter.h"
#include "Options/AnalyzerData.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <cmath>
#include <vector>

namespace {

// Only the exact text true counts. An unset variable gives an empty array and compares unequal, so
// a developer's machine takes the skip path.
bool underCi()
{
    return qgetenv("CI") == "true";
}

// The tool's full path, or empty when it is not installed.
QString findTool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// This has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, so inside a
// helper they would end only the helper and the test would run on. It also declares path in the
// test's own scope, so two uses in one test need two different names.
#define REQUIRE_TOOL(path, name)                                                           \
    const QString path = findTool(name);                                                   \
    if (path.isEmpty()) {                                                                  \
        if (underCi())                                                                     \
            FAIL() << name << " is not installed (required when CI is \"true\")";           \
        GTEST_SKIP() << name << " is not installed";                                       \
    }

// Runs a tool with an argument list and a time limit; its standard output
// goes to output. False (with the reason in error) when it does not finish
// cleanly in time.
bool runTool(const QString& program, const QStringList& arguments, const QString& workingDir,
             QByteArray& output, QString& error, int timeoutMs = 60000)
{
    QProcess process;
    // Relative file names in the arguments, such as tone.wav, resolve here, which keeps the tools'
    // output inside the caller's temporary directory.
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("could not start: ") + process.errorString();
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // Kill returns before the process has ended, so a second, bounded wait follows.
        process.kill();
        process.waitForFinished(5000);
        error = QStringLiteral("did not finish in time");
        return false;
    }
    // The output is handed over before the exit check, so a caller has it even when the tool
    // reports failure.
    output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash has to be caught by the
    // status.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("exit code %1: %2").arg(process.exitCode()).arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

// The first channel of a sound file as floats.
bool readSound(const QString& path, std::vector<float>& samples, int& rate)
{
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return false;
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    // The count is in frames, not single values, and can be smaller than info.frames. The samples
    // are therefore sized by what was really read.
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    samples.resize(static_cast<size_t>(got));
    for (sf_count_t i = 0; i < got; ++i)
        samples[static_cast<size_t>(i)] = interleaved[static_cast<size_t>(i * info.channels)];
    rate = info.samplerate;
    // A file that opens but holds no frames counts as a failure too.
    return got > 0;
}

TEST(PitchTools, SoxSineIs220HzInEveryBlock)
{
    REQUIRE_TOOL(sox, "sox");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray output;
    QString error;
    ASSERT_TRUE(runTool(sox, {"-n", "-r", "44100", "-b", "16", "tone.wav", "synth", "10", "sine", "220"}, dir.path(), output, error))
        << error.toStdString();
    std::vector<float> samples;
    int rate = 0;
    ASSERT_TRUE(readSound(dir.filePath("tone.wav"), samples, rate));
    ASSERT_EQ(rate, 44100);
    // 10 seconds at 44100 frames per second.
    ASSERT_EQ(samples.size(), 441000u);

    Options::AnalyzerData settings;
    Tessavo::Tessavo3 filter;
    filter.init(rate, settings);
    const int n = filter.getWindowSize();
    ASSERT_EQ(n, 1024);
    int blocks = 0, misses = 0;
    double worst = 0.0;
    // Every block wholly inside the file, half a block apart.
    for (size_t start = 0; start + static_cast<size_t>(n) <= samples.size(); start += static_cast<size_t>(n / 2)) {
        PitchEstimate result;
        ++blocks;
        // A block without an estimate is counted and kept out of worst, so missed blocks and
        // inaccurate ones are reported by separate expectations.
        if (!filter.estimate(samples.data() + start, result)) {
            ++misses;
            continue;
        }
        worst = std::max(worst, std::fabs(result.frequency - 220.0));
    }
    EXPECT_EQ(misses, 0) << "of " << blocks << " blocks";
    // At 220 Hz a deviation of 0.1 Hz is less than one hundredth of a semitone.
    EXPECT_LE(worst, 0.1);
    // Guards against a loop that hardly ran. With 441000 samples, blocks of 1024 and steps of 512
    // there are 860 blocks, the last one starting at 439808.
    EXPECT_GT(blocks, 800);
}

TEST(PitchTools, SpokenSentenceAgreesWithPraat)
{
    REQUIRE_TOOL(espeak, "espeak-ng");
    REQUIRE_TOOL(praat, "praat");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray output;
    QString error;
    const QString sentence = QStringLiteral(
        "The quick brown fox jumps over the lazy dog, while a gentle morning rain "
        "keeps falling on the old wooden roof of the quiet house by the river.");
    ASSERT_TRUE(runTool(espeak, {"-w", "voice.wav", sentence}, dir.path(), output, error)) << error.toStdString();
    std::vector<float> samples;
    int rate = 0;
    ASSERT_TRUE(readSound(dir.filePath("voice.wav"), samples, rate));
    ASSERT_EQ(rate, 22050);

    // Praat's pitch track: one line per frame, time and F0 (0 = unvoiced).
    const QString script = QStringLiteral(
        "sound = Read from file: \"%1\"\n"
        "pitch = To Pitch: 0, 75, 600\n"
        "frames = Get number of frames\n"
        "for i to frames\n"
        "    t = Get time from frame number: i\n"
        "    f = Get value in frame: i, \"Hertz\"\n"
        "    if f = undefined\n"
        "        f = 0\n"
        "    endif\n"
        "    appendInfoLine: fixed$ (t, 6), \" \", fixed$ (f, 4)\n"
        "endfor\n").arg(dir.filePath("voice.wav"));
    QFile scriptFile(dir.filePath("track.praat"));
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.toUtf8());
    // Closing flushes the buffered text, so praat finds the whole script on disk.
    scriptFile.close();
    ASSERT_TRUE(runTool(praat, {"--run", dir.filePath("track.praat")}, dir.path(), output, error)) << error.toStdString();

    Options::AnalyzerData settings;
    Tessavo::Tessavo filter;
    filter.init(rate, settings);
    const int n = filter.getWindowSize();
    ASSERT_EQ(n, 512);

    int praatFrames = 0, bothVoiced = 0, agreeing = 0;
    // The empty piece after the last line break, and any message that is not two numbers, fall out
    // at the field and number checks.
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 2)
            continue;
        bool timeOk = false, f0Ok = false;
        const double t = fields[0].toDouble(&timeOk);
        const double praatF0 = fields[1].toDouble(&f0Ok);
        if (!timeOk || !f0Ok)
            continue;
        ++praatFrames;
        // The block is centred on praat's frame time so that both look at the same stretch of
        // sound. For t = 0.5 the centre is sample 11025 and the block of 512 starts at 10769.
        const long centre = std::lrint(t * rate);
        const long start = centre - n / 2;
        if (praatF0 <= 0.0 || start < 0 || start + n > static_cast<long>(samples.size()))
            continue;
        PitchEstimate result;
        if (!filter.estimate(samples.data() + start, result))
            continue;
        ++bothVoiced;
        // The distance is in semitones, so the tolerance is the same ratio at every pitch: against
        // 200 Hz anything up to about 211.9 Hz agrees, while an octave error is 12 away.
        if (std::fabs(12.0 * std::log2(result.frequency / praatF0)) <= 1.0)
            ++agreeing;
    }
    ASSERT_GT(praatFrames, 0) << "no pitch track from praat";
    // Without this floor the next expectation would hold trivially when no frame is voiced in
    // both, since 0 >= 0.
    EXPECT_GE(bothVoiced, 100) << "of " << praatFrames << " frames";
    EXPECT_GE(agreeing, 0.95 * bothVoiced) << agreeing << " of " << bothVoiced << " frames voiced in both agree";
}

}  // namespace
