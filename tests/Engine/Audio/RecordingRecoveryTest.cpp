#include "Audio/RecordingRecovery.h"
#include "Audio/FileManagerTestSupport.h"
#include "TestSupport.h"
#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sndfile.h>

using FileManagerTestSupport::readFileBytes;
using FileManagerTestSupport::writeFileBytes;

namespace {

// A 16-bit mono WAV of frames frames (sample i = i) whose data chunk says
// dataSize bytes; with trailer, a "LIST" chunk follows the data.
QByteArray waveBytes(int frames, quint32 dataSize, bool trailer = false)
{
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        uchar sample[2];
        qToLittleEndian<qint16>(static_cast<qint16>(i), sample);
        data.append(reinterpret_cast<const char*>(sample), 2);
    }
    auto u32 = [](quint32 v) {
        uchar b[4];
        qToLittleEndian<quint32>(v, b);
        return QByteArray(reinterpret_cast<const char*>(b), 4);
    };
    auto u16 = [](quint16 v) {
        uchar b[2];
        qToLittleEndian<quint16>(v, b);
        return QByteArray(reinterpret_cast<const char*>(b), 2);
    };
    QByteArray fmt = u16(1) + u16(1) + u32(44100) + u32(88200) + u16(2) + u16(16);
    QByteArray out = "WAVE" + QByteArray("fmt ") + u32(16) + fmt + QByteArray("data") + u32(dataSize) + data;
    if (trailer)
        out += QByteArray("LIST") + u32(4) + QByteArray("INFO");
    return QByteArray("RIFF") + u32(static_cast<quint32>(out.size())) + out;
}

int64_t openedFrames(const QString& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

} // namespace

TEST(RecordingRecoveryTest, MendedHeadersOpenWithEveryWholeFramePresent)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool mended;
        int64_t frames;   // after mending
    } cases[] = {
        {"data size 0", waveBytes(8000, 0), true, 8000},
        {"data size 200 bytes", waveBytes(8000, 200), true, 8000},
        {"data size 0xFFFFFFFF", waveBytes(8000, 0xFFFFFFFFu), true, 8000},
        {"data size larger than the file", waveBytes(8000, 40000), true, 8000},
        {"an odd byte at the end", waveBytes(8000, 0) + QByteArray(1, '\0'), true, 8000},
        {"a right header", waveBytes(8000, 16000), true, 8000},
        {"a chunk after the data", waveBytes(8000, 16000, true), false, 8000},
        {"no RIFF file", QByteArray("not a sound file at all"), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".wav");
        ASSERT_TRUE(writeFileBytes(path, c.bytes));
        EXPECT_EQ(mendWaveHeaderSizes(path), c.mended);
        EXPECT_EQ(openedFrames(path), c.frames);
        const QByteArray after = readFileBytes(path);
        EXPECT_EQ(after.size(), c.bytes.size());   // only the sizes change
        EXPECT_EQ(after.mid(8), c.mended ? after.mid(8) : c.bytes.mid(8));
    }
}

TEST(RecordingRecoveryTest, KeepsTakesWithFramesAndLeavesTheRest)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath("TnTemp/");
    ASSERT_TRUE(QDir().mkpath(temp + "abc"));
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpKEEP01", waveBytes(500, 0)));
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpEMPTY1", waveBytes(0, 0)));
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpZERO01", QByteArray()));
    ASSERT_TRUE(QFile::link(temp + "abc/tmpKEEP01", temp + "abc/tmpLINK01"));
    const QString target = dir.filePath("data/Recovered Recordings/");

    const std::vector<RecoveredRecording> kept = recoverRecordings(temp, target);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].path.startsWith(target)) << kept[0].path.toStdString();
    EXPECT_TRUE(kept[0].path.endsWith(".wav"));
    EXPECT_EQ(kept[0].frames, 500);
    EXPECT_EQ(openedFrames(kept[0].path), 500);
    EXPECT_FALSE(QFileInfo::exists(temp + "abc/tmpKEEP01"));
    EXPECT_TRUE(QFileInfo::exists(temp + "abc/tmpEMPTY1"));   // left for the clean-up

    // A second take recorded in the same second gets a name of its own.
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpKEEP02", waveBytes(300, 600)));
    QFile::remove(temp + "abc/tmpLINK01");
    QFile(temp + "abc/tmpKEEP02").setFileTime(QFileInfo(kept[0].path).lastModified(),
                                              QFileDevice::FileModificationTime);
    const std::vector<RecoveredRecording> again = recoverRecordings(temp, target);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].path, kept[0].path);
    EXPECT_EQ(openedFrames(again[0].path), 300);
    EXPECT_EQ(openedFrames(kept[0].path), 500);

    EXPECT_TRUE(recoverRecordings(dir.filePath("missing/"), target).empty());
}
