#include "Engine/TestSignalWriter.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The writer cut to this many seconds per file while it lives.
class LengthLimitScope
{
public:
    explicit LengthLimitScope(double seconds) { TestSignalWriter::setLengthLimitForTesting(seconds); }
    ~LengthLimitScope() { TestSignalWriter::setLengthLimitForTesting(0.0); }
};

constexpr double limitSeconds = 1.2;
constexpr int32_t limitFrames = 52920;  // 1.2 s at 44.1 kHz
constexpr double oneStep = 1.0 / 32768.0;

const char* const writtenNames[] = {
    "01a_sineWaves_Stereo.flac",
    "03_harmonicWaves.flac",
    "03a_harmonicWavesJaehne.flac",
    "04a_clickTrack10.flac",
    "04b_clickTrack20.flac",
    "05a_crossingFrequenciesLeft.flac",
    "05b_crossingFrequenciesRight.flac",
    "05c_crossingFrequenciesMerged.flac",
    "06_squareWaves.flac",
    "07a_sawtooth_flat.flac",
    "07b_sawtooth_rising.flac",
    "08a_equal_intensity_harmonics_40.flac",
    "08b_equal_intensity_harmonics_10.flac",
};

bool writeSignalFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray readSignalFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double signalPeak(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float value : samples)
        peak = std::max(peak, std::abs(static_cast<double>(value)));
    return peak;
}

// The frames where a click begins: a sound after at least 100 silent frames
// (or at the start).
std::vector<int32_t> clickStarts(const std::vector<float>& samples)
{
    std::vector<int32_t> starts;
    int32_t silent = 100;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0.0f) {
            ++silent;
            continue;
        }
        // The burst's first sample is sin(0) = 0: the start is one before.
        if (silent >= 100)
            starts.push_back(static_cast<int32_t>(i) - 1);
        silent = 0;
    }
    return starts;
}

// Every test writes into a folder below a temporary one, which writeAll
// makes.
class TestSignalWriterTest : public ::testing::Test
{
protected:
    QString path(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Sample Files"));
};

// One shortened run serves the checks of its files.
class WrittenSignalsTest : public TestSignalWriterTest
{
protected:
    static void SetUpTestSuite()
    {
        written = new QTemporaryDir;
        LengthLimitScope limit(limitSeconds);
        TestSignalWriter::writeAll(written->filePath(QStringLiteral("Sample Files")));
    }
    static void TearDownTestSuite()
    {
        delete written;
        written = nullptr;
    }
    static QString file(const char* name)
    {
        return written->filePath(QStringLiteral("Sample Files/")) + QLatin1String(name);
    }

    static QTemporaryDir* written;
};
QTemporaryDir* WrittenSignalsTest::written = nullptr;

}  // namespace

TEST_F(TestSignalWriterTest, EveryListedNameMustExistAsAFile)
{
    const QStringList& names = TestSignalWriter::fileNames();
    ASSERT_EQ(names.size(), 16);
    EXPECT_EQ(names.front(), QStringLiteral("01_scale.flac"));
    EXPECT_EQ(names[3], QStringLiteral("02b_varyFrequencyAndIntensity.flac"));
    EXPECT_EQ(names.back(), QStringLiteral("08b_equal_intensity_harmonics_10.flac"));

    // A missing folder lacks them all.
    EXPECT_FALSE(TestSignalWriter::allFilesExist(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : names)
        ASSERT_TRUE(writeSignalFile(folder + QLatin1Char('/') + name, "x"));
    EXPECT_TRUE(TestSignalWriter::allFilesExist(folder));
    EXPECT_TRUE(TestSignalWriter::allFilesExist(folder + QLatin1Char('/')));

    // Each name missing in turn, those the writer never makes too; a
    // folder in a file's place does not count.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = folder + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::remove(file));
        EXPECT_FALSE(TestSignalWriter::allFilesExist(folder));
        ASSERT_TRUE(QDir().mkdir(file));
        EXPECT_FALSE(TestSignalWriter::allFilesExist(folder));
        ASSERT_TRUE(QDir().rmdir(file));
        ASSERT_TRUE(writeSignalFile(file, "x"));
    }
}

TEST_F(WrittenSignalsTest, WritesItsThirteenFilesInTheirFormats)
{
    struct Case
    {
        const char* name;
        int channels;
        int rate;
        int32_t frames;
    };
    const Case cases[] = {
        {"01a_sineWaves_Stereo.flac", 2, 44100, limitFrames},
        {"03_harmonicWaves.flac", 1, 44100, limitFrames},
        {"03a_harmonicWavesJaehne.flac", 1, 44100, limitFrames},
        {"04a_clickTrack10.flac", 1, 44100, limitFrames},
        {"04b_clickTrack20.flac", 1, 44100, limitFrames},
        {"05a_crossingFrequenciesLeft.flac", 1, 44100, limitFrames},
        {"05b_crossingFrequenciesRight.flac", 1, 44100, limitFrames},
        {"05c_crossingFrequenciesMerged.flac", 2, 44100, limitFrames},
        {"07a_sawtooth_flat.flac", 1, 44100, limitFrames},
        {"07b_sawtooth_rising.flac", 1, 44100, limitFrames},
        {"08a_equal_intensity_harmonics_40.flac", 1, 44100, limitFrames},
        {"08b_equal_intensity_harmonics_10.flac", 1, 96000, 115200},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SF_INFO info{};
        const std::vector<float> samples = AudioTestSupport::readSoundFile(file(row.name), &info);
        EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        EXPECT_EQ(info.channels, row.channels);
        EXPECT_EQ(info.samplerate, row.rate);
        EXPECT_EQ(info.frames, row.frames);
        EXPECT_GT(signalPeak(samples), 0.1);
    }
    // The three shipped ones are not among them.
    for (const char* name : {"01_scale.flac", "02a_varyIntensity.flac", "02b_varyFrequencyAndIntensity.flac"})
        EXPECT_FALSE(QFileInfo::exists(file(name))) << name;
    EXPECT_FALSE(TestSignalWriter::allFilesExist(file("")));
}

TEST_F(WrittenSignalsTest, TonesAndMixesHaveTheirLevels)
{
    // The two tones at 0.8, phase 0: the first frame is (0.8, 0.8), and
    // the 220 Hz tone goes on across the blocks.
    const std::vector<float> twoTones = AudioTestSupport::readSoundFile(file("01a_sineWaves_Stereo.flac"));
    ASSERT_EQ(twoTones.size(), 2u * limitFrames);
    for (int32_t frame : {0, 1, 25000, limitFrames - 1}) {
        SCOPED_TRACE(frame);
        EXPECT_NEAR(twoTones[2 * frame], 0.8 * std::cos(2.0 * M_PI * 220.0 / 44100.0 * frame), oneStep);
        EXPECT_NEAR(twoTones[2 * frame + 1], 0.8 * std::cos(2.0 * M_PI * 330.0 / 44100.0 * frame), oneStep);
    }

    struct Case
    {
        const char* name;
        double peak;
    };
    const Case cases[] = {
        {"03_harmonicWaves.flac", 1.0},
        {"03a_harmonicWavesJaehne.flac", 1.0},
        {"08a_equal_intensity_harmonics_40.flac", std::pow(10.0, -0.005)},
        // The last harmonic falls on half the rate and adds nothing.
        {"08b_equal_intensity_harmonics_10.flac", std::pow(10.0, -0.005)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(signalPeak(AudioTestSupport::readSoundFile(file(row.name))), row.peak, 1.5 * oneStep);
    }

    // The equal-intensity sums: at frame 0 every harmonic is at its peak,
    // and after a whole period of the fundamental they all are again.
    const std::vector<float> equal = AudioTestSupport::readSoundFile(file("08b_equal_intensity_harmonics_10.flac"));
    ASSERT_GT(equal.size(), 9600u * 2);
    EXPECT_NEAR(equal[0], std::pow(10.0, -0.005), oneStep);
    EXPECT_EQ(equal[9600], equal[0]);
    EXPECT_EQ(equal[9600 + 1234], equal[1234]);
    // Half a period on, the 4,799 cosines below 48 kHz sum to -1 (against
    // 4,799 at frame 0); the one at 48 kHz would have made it 0.
    EXPECT_NEAR(equal[4800], -std::pow(10.0, -0.005) / 4799.0, oneStep);
}

TEST_F(WrittenSignalsTest, ClicksStartEveryQuarterSecondWithEveryFourthHigh)
{
    for (const auto& [name, length] : {std::pair{"04a_clickTrack10.flac", 441}, std::pair{"04b_clickTrack20.flac", 882}}) {
        SCOPED_TRACE(name);
        const std::vector<float> track = AudioTestSupport::readSoundFile(file(name));
        ASSERT_EQ(clickStarts(track), (std::vector<int32_t>{0, 11025, 22050, 33075, 44100}));
        for (int32_t start : {0, 11025, 22050, 33075, 44100}) {
            SCOPED_TRACE(start);
            // The notes nearest 1,246 Hz and 831 Hz: D#6 and G#5.
            const double hz = 440.0 * std::pow(2.0, (start % 44100 == 0 ? 18 : 11) / 12.0);
            const double step = 2.0 * M_PI * hz / 44100.0;
            for (int32_t k : {1, 7, 100, length - 1})
                EXPECT_NEAR(track[start + k], 0.9 * std::sin(k * step), 2.0 * oneStep) << k;
            // The burst runs on past its length to the sine's next change
            // of sign and stops there.
            int32_t end = start + length;
            while (track[end] != 0.0f)
                ++end;
            const double firstAfter = std::sin((end - start) * step);
            const double lastWritten = std::sin((end - start - 1) * step);
            EXPECT_NE(firstAfter < 0.0, lastWritten < 0.0);
            EXPECT_LT(end - start - length, 44100 / 830);
            EXPECT_EQ(track[end + 1], 0.0f);
        }
    }
}

TEST_F(WrittenSignalsTest, TheMergedCrossingFileHoldsBothSignals)
{
    const std::vector<float> left = AudioTestSupport::readSoundFile(file("05a_crossingFrequenciesLeft.flac"));
    const std::vector<float> right = AudioTestSupport::readSoundFile(file("05b_crossingFrequenciesRight.flac"));
    const std::vector<float> merged = AudioTestSupport::readSoundFile(file("05c_crossingFrequenciesMerged.flac"));
    ASSERT_EQ(left.size(), static_cast<size_t>(limitFrames));
    ASSERT_EQ(right.size(), left.size());
    ASSERT_EQ(merged.size(), 2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(merged[2 * i], left[i]) << i;
        ASSERT_EQ(merged[2 * i + 1], right[i]) << i;
    }
    EXPECT_NEAR(left[0], 0.9, oneStep);
    EXPECT_EQ(right[0], 0.0f);
    // The sweep starts at 415.30 Hz: its first quarter period ends near
    // 44100 / (4 x 415.30) = 26.5 frames.
    EXPECT_GT(right[26], right[25]);
    EXPECT_LT(right[28], right[27]);
}

TEST_F(WrittenSignalsTest, SquareWavePartsCarryTheirMarkers)
{
    QTemporaryDir engineDir;
    std::unique_ptr<AppEngine> engine = EngineTestSupport::makeEngine(engineDir.path());
    FileSession* session = engine->createFileSession(false, nullptr);
    ASSERT_TRUE(session->openFile(file("06_squareWaves.flac"), nullptr));
    EXPECT_EQ(session->getSamplingRate(), 44100);
    const FileMarkerData& markers = session->getFileMarkerData();
    ASSERT_EQ(markers.size(), 11u);
    EXPECT_EQ(markers.markers[0].range, FrameRange(0, 50 * 44100));
    EXPECT_EQ(markers.markers[0].description, QStringLiteral("Various square wave test signals"));
    for (int g = 0; g < 10; ++g) {
        SCOPED_TRACE(g);
        const FileMarker& marker = markers.markers[static_cast<size_t>(g) + 1];
        EXPECT_EQ(marker.range, FrameRange(g * 5 * 44100, g * 5 * 44100 + 176400));
        EXPECT_TRUE(marker.description.startsWith(QStringLiteral("Part %1\r\nFrequency: ").arg(g + 1)))
            << marker.description.toStdString();
    }
    EXPECT_EQ(markers.markers[1].description, QStringLiteral("Part 1\r\nFrequency: 110.00 Hz\r\nIntensity: -12 dB\r\n"
                                                             "Phase Ratio: 0.50\r\nSmooth: no\r\n"));
    EXPECT_TRUE(markers.markers[2].description.contains(QStringLiteral("\r\nIntensity: -6 dB\r\n")));
    EXPECT_TRUE(markers.markers[10].description.endsWith(QStringLiteral("Phase Ratio: 0.20\r\nSmooth: yes\r\n")));
    engine->closeFileSession(session);

    // The parts themselves: part 1 a square wave of 0.25, high for the
    // first half of each 400.9-frame period; silence between the parts.
    // Every channel of the document holds them.
    SF_INFO info{};
    const std::vector<float> samples = AudioTestSupport::readSoundFile(file("06_squareWaves.flac"), &info);
    ASSERT_EQ(info.frames, 50 * 44100);
    ASSERT_GE(info.channels, 1);
    for (int c = 0; c < info.channels; ++c) {
        SCOPED_TRACE(c);
        const auto at = [&](int32_t frame) { return samples[static_cast<size_t>(frame) * info.channels + c]; };
        EXPECT_EQ(at(0), 0.25f);
        EXPECT_EQ(at(150), 0.25f);
        EXPECT_EQ(at(250), -0.25f);
        EXPECT_EQ(at(176400 + 100), 0.0f);
        EXPECT_EQ(at(5 * 44100), 0.5f);
    }
}

TEST_F(TestSignalWriterTest, ARunKeepsTheTwoToneAndSawtoothFilesButRewritesTheOthers)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : writtenNames)
        ASSERT_TRUE(writeSignalFile(path(name), "before"));
    LengthLimitScope limit(0.2);
    TestSignalWriter::writeAll(folder);
    for (const char* name : writtenNames) {
        SCOPED_TRACE(name);
        const bool kept = QByteArray(name).startsWith("01a") || QByteArray(name).startsWith("07");
        EXPECT_EQ(readSignalFile(path(name)) == "before", kept);
    }
}
