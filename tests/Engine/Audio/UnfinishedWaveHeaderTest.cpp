// WAV files whose header gives another data size than the file holds (a
// recorder that died before finishing its header, a file cut short): the
// store opens them with the frames really present, without touching the
// file, and a save in place keeps every frame of the time line.
#include "Audio/SaveTestSupport.h"
#include "Audio/RiffChunks.h"
#include <QBuffer>
#include <gtest/gtest.h>

using namespace SaveTestSupport;
using AudioTestSupport::framesOnDisk;
using AudioTestSupport::readSoundFile;

namespace {

constexpr int32_t fixtureFrames = 8000;
constexpr uint32_t keepSize = 1;   // an odd size no case uses: the header's own

// Writes the signal as a WAV file and rewrites its header: the data chunk's
// size (keepSize: as written) with the RIFF size to match it, then appends
// bytes after the samples.
bool writeFixture(const QString& path, int format, int channels, const std::vector<float>& signal,
                  uint32_t dataSize, const QByteArray& appended = QByteArray())
{
    if (!AudioTestSupport::writeSoundFile(path, format, channels, documentRate, signal))
        return false;
    QByteArray bytes = readFileBytes(path);
    const int data = bytes.indexOf("data", 12);
    if (data < 0)
        return false;
    if (dataSize != keepSize) {
        qToLittleEndian<quint32>(dataSize, bytes.data() + data + 4);
        const quint32 riff = dataSize == 0xFFFFFFFFu ? dataSize : static_cast<quint32>(data + dataSize);
        qToLittleEndian<quint32>(riff, bytes.data() + 4);
    } else if (!appended.isEmpty()) {
        qToLittleEndian<quint32>(static_cast<quint32>(bytes.size() + appended.size() - 8), bytes.data() + 4);
    }
    return writeFileBytes(path, bytes + appended);
}

QByteArray infoListChunk()
{
    QByteArray list("LIST\x12\0\0\0INFOICMT\x06\0\0\0hello\0", 26);
    return list;
}

std::vector<float> withoutFrames(const std::vector<float>& samples, int channels, int32_t a, int32_t b)
{
    std::vector<float> out(samples.begin(), samples.begin() + static_cast<long>(a) * channels);
    out.insert(out.end(), samples.begin() + static_cast<long>(b) * channels, samples.end());
    return out;
}

QStringList headerLines(const LogCapture& log)
{
    QStringList lines;
    for (const QString& line : log.entries())
        if (line.contains(QStringLiteral("header said")))
            lines << line;
    return lines;
}

}  // namespace

TEST(UnfinishedWaveHeaderTest, OpensTheFramesPresentAndASaveInPlaceKeepsThemAll)
{
    struct Case
    {
        const char* name;
        int format;
        int channels;
        uint32_t dataSize;
        QByteArray appended;
        int64_t headerFrames;   // in the log line; -1: no line
    };
    const Case cases[] = {
        {"data size 0", SF_FORMAT_PCM_16, 1, 0, {}, 0},
        {"data size 200 bytes", SF_FORMAT_PCM_16, 1, 200, {}, 100},
        {"data size 0xFFFFFFFF", SF_FORMAT_PCM_16, 1, 0xFFFFFFFFu, {}, 0x7FFFFFFF},
        {"data size beyond the file", SF_FORMAT_PCM_16, 1, 40000, {}, 20000},
        {"a chunk after the data", SF_FORMAT_PCM_16, 1, keepSize, infoListChunk(), -1},
        {"24-bit stereo, size 0, part of a frame at the end", SF_FORMAT_PCM_24, 2, 0, QByteArray("\1\2\3\4", 4), 0},
        {"float, data size 200 bytes", SF_FORMAT_FLOAT, 1, 200, {}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store's own document is replaced by the fixture.
        EditedStore s;
        const QString path = s.documentPath;
        const std::vector<float> signal = AudioTestSupport::makeSignal(fixtureFrames, c.channels, 5);
        ASSERT_TRUE(writeFixture(path, SF_FORMAT_WAV | c.format, c.channels, signal, c.dataSize, c.appended));
        const QByteArray before = readFileBytes(path);

        double seconds = 0;
        EXPECT_TRUE(checkSoundFile(path, &seconds));
        EXPECT_DOUBLE_EQ(seconds, 1.0);
        LogCapture log;
        ASSERT_TRUE(s.store->openFile(path, false, nullptr, nullptr, nullptr));
        EXPECT_EQ(s.store->getNumFrames(), fixtureFrames);
        EXPECT_EQ(readStore(*s.store, 0, fixtureFrames, c.channels), signal);
        if (c.headerFrames < 0)
            EXPECT_TRUE(headerLines(log).isEmpty()) << headerLines(log).join('\n').toStdString();
        else
            EXPECT_EQ(headerLines(log), QStringList{path + QStringLiteral(": header said %1 frames, file holds %2")
                                                                  .arg(c.headerFrames)
                                                                  .arg(fixtureFrames)});
        EXPECT_EQ(readFileBytes(path), before) << "opening never changes the file";

        ASSERT_TRUE(apply(s, del(1000, 1800), -1));
        ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, nullptr));
        EXPECT_EQ(framesOnDisk(path), fixtureFrames - 800);
        EXPECT_EQ(readSoundFile(path), withoutFrames(signal, c.channels, 1000, 1800));
        EXPECT_EQ(readStore(*s.store, 0, s.store->getNumFrames(), c.channels),
                  withoutFrames(signal, c.channels, 1000, 1800));
    }
}

// A header that shrank on disk while the document was open: the save does
// not trust it with the frames the time line still needs.
TEST(UnfinishedWaveHeaderTest, AHeaderThatShrankWhileOpenIsNotWrittenInPlace)
{
    EditedStore s;
    const QString path = s.documentPath;
    const std::vector<float> signal = AudioTestSupport::makeSignal(fixtureFrames, 1, 9);
    ASSERT_TRUE(writeFixture(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, signal, keepSize));
    ASSERT_TRUE(s.store->openFile(path, false, nullptr, nullptr, nullptr));
    ASSERT_TRUE(s.store->isWritable());

    // Another program leaves the header at 100 frames, samples untouched.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 data = file.readAll().indexOf("data", 12);
    ASSERT_GT(data, 0);
    uchar size[4];
    qToLittleEndian<quint32>(200, size);
    ASSERT_TRUE(file.seek(data + 4));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(size), 4), 4);
    file.close();

    ASSERT_TRUE(apply(s, del(0, 500), -1));
    LogCapture log;
    ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, nullptr)) << log.entries().join('\n').toStdString();
    EXPECT_EQ(framesOnDisk(path), fixtureFrames - 500);
    EXPECT_EQ(readSoundFile(path), withoutFrames(signal, 1, 0, 500));
}

// The sound file itself: the corrected header is what the handle reads, the
// header's own count stays known, and nothing else is touched.
TEST(UnfinishedWaveHeaderTest, OnlyALastDataChunkOfAFixedFrameSizeIsCorrected)
{
    QTemporaryDir dir;
    const std::vector<float> signal = AudioTestSupport::makeSignal(fixtureFrames, 1, 3);
    struct Case
    {
        const char* name;
        int format;
        uint32_t dataSize;
        QByteArray appended;
        bool corrected;
        int64_t frames;
        int64_t headerFrames;
    };
    const Case cases[] = {
        {"a whole header", SF_FORMAT_PCM_16, keepSize, {}, false, fixtureFrames, fixtureFrames},
        {"a list after the data", SF_FORMAT_PCM_16, keepSize, infoListChunk(), false, fixtureFrames, fixtureFrames},
        {"a size that leaves samples out", SF_FORMAT_PCM_16, 200, {}, true, fixtureFrames, 100},
        {"unfinished", SF_FORMAT_PCM_16, 0, {}, true, fixtureFrames, 0},
        // Block-coded samples cannot be counted from the file's length.
        {"IMA ADPCM", SF_FORMAT_IMA_ADPCM, keepSize, {}, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QStringLiteral("/%1.wav").arg(c.name);
        ASSERT_TRUE(writeFixture(path, SF_FORMAT_WAV | c.format, 1, signal, c.dataSize, c.appended));
        SoundFile file;
        ASSERT_TRUE(file.open(path, SFM_READ));
        EXPECT_EQ(file.hasCorrectedHeader(), c.corrected);
        if (c.frames >= 0) {
            EXPECT_EQ(file.info.frames, c.frames);
            EXPECT_EQ(file.getHeaderFrames(), c.headerFrames);
        }
        if (c.frames >= 0) {
            // Reading does not change what the handle reads.
            const uint64_t stamp = file.contentStamp();
            std::vector<short> samples(static_cast<size_t>(fixtureFrames) + 10);
            EXPECT_EQ(file.readf_short(samples.data(), static_cast<sf_count_t>(samples.size())), c.frames);
            EXPECT_EQ(file.contentStamp(), stamp);
        }
        file.close(true);
        EXPECT_FALSE(file.hasCorrectedHeader());
    }
}

// The walker behind the comment reader, the mending of recordings and the
// corrected reads: what counts as the data chunk's end.
TEST(UnfinishedWaveHeaderTest, TheDataChunkIsLastUnlessWellFormedChunksFillTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/x.wav");
    const std::vector<float> signal = AudioTestSupport::makeSignal(100, 1, 3);
    struct Case
    {
        const char* name;
        uint32_t dataSize;
        QByteArray appended;
        bool last;
        uint32_t presentBytes;
    };
    const Case cases[] = {
        {"whole", keepSize, {}, true, 200},
        {"unfinished", 0, {}, true, 200},
        {"stated size followed by samples", 100, {}, true, 200},
        {"a list after the data", keepSize, infoListChunk(), false, 200},
        {"a stray byte after the data", keepSize, QByteArray("\7", 1), true, 200},
        {"0xFFFFFFFF followed by a list", 0xFFFFFFFFu, infoListChunk(), true, 226},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFixture(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, signal, c.dataSize, c.appended));
        QByteArray bytes = readFileBytes(path);
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        WaveDataExtent extent;
        ASSERT_TRUE(findWaveData(buffer, bytes.size(), extent));
        EXPECT_EQ(extent.dataIsLast, c.last);
        EXPECT_EQ(extent.presentBytes, c.presentBytes);
        EXPECT_EQ(extent.blockAlign, 2u);
        EXPECT_EQ(extent.start + extent.presentBytes + (c.last ? c.appended.size() % 2 : c.appended.size()),
                  bytes.size());
    }
    QByteArray notWave("RIFF\4\0\0\0AVI ", 12);
    QBuffer buffer(&notWave);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    WaveDataExtent extent;
    EXPECT_FALSE(findWaveData(buffer, notWave.size(), extent));
}
