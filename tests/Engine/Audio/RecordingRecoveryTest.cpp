/*
 * Builds small WAV files byte by byte in temporary folders, runs the header mending and the
 * recovery of recordings over them, and checks what is left on disk. The generated header carries
 * whatever data size a test asks for, right or wrong, next to the frames really written, so a
 * recording with a stale header can be imitated. Results are judged from outside: libsndfile
 * reopens the files and counts frames, and byte comparisons show which files were left alone. A
 * folder has to be marked as a recording store before recovery takes files from it, so the tests
 * mark theirs first.
 */
#include "Audio/RecordingRecovery.h"
#include "Audio/FileManagerTestSupport.h"
#include "Platform/FileUtils.h"
#include "TestSupport.h"
#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    // RIFF numbers are little-endian whatever the host is, so both helpers convert explicitly
    // instead of copying the integer's memory.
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
    // PCM, one channel, 44100 frames/s, 88200 bytes/s (44100 * 2), 2 bytes per frame, 16 bits: 16
    // bytes in all, which is the chunk size written in front of it.
    QByteArray fmt = u16(1) + u16(1) + u32(44100) + u32(88200) + u16(2) + u16(16);
    QByteArray out = "WAVE" + QByteArray("fmt ") + u32(16) + fmt + QByteArray("data") + u32(dataSize) + data;
    if (trailer)
        out += QByteArray("LIST") + u32(4) + QByteArray("INFO");
    // The RIFF size is taken from the bytes really present, so only the data size can be wrong
    // here. It leaves out the 8 bytes of "RIFF" and the size itself: 8000 frames give 4 + 24 + 8 +
    // 16000 = 16036.
    return QByteArray("RIFF") + u32(static_cast<quint32>(out.size())) + out;
}

// Returns the frame count libsndfile works out on its own, or -1 if it cannot open the file. The
// info struct is zeroed because sf_open expects a format of 0 when reading an ordinary file.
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
        // Also becomes the file name, so each case needs a name of its own without a slash.
        const char* name;
        QByteArray bytes;
        // The expected return value. It is true for a header that was right already, so it does
        // not mean that something was changed; a chunk after the data or a file that is not RIFF
        // gives false.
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
    ASSERT_TRUE(markRecordingStoreFolder(temp + "abc"));
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpKEEP01", waveBytes(500, 0)));
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpEMPTY1", waveBytes(0, 0)));
    ASSERT_TRUE(writeFileBytes(temp + "abc/tmpZERO01", QByteArray()));
    ASSERT_TRUE(QFile::link(temp + "abc/tmpKEEP01", temp + "abc/tmpLINK01"));
    const QString target = dir.filePath("data/Recovered Recordings/");

    const std::vector<RecoveredRecording> kept = recoverRecordings(temp, target);
    // Four entries lie in the folder, but one take comes back: a header without frames and an
    // empty file hold nothing to keep, and the link would deliver the same take twice.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].path.startsWith(target)) << kept[0].path.toStdString();
    EXPECT_TRUE(kept[0].path.endsWith(".wav"));
    EXPECT_EQ(kept[0].frames, 500);
    EXPECT_EQ(openedFrames(kept[0].path), 500);
    // The take is moved, not copied, so a second run cannot find it again.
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
    // Still 500 frames: the second take, with 300, did not overwrite the first.
    EXPECT_EQ(openedFrames(kept[0].path), 500);

    // A temp folder that does not exist is an ordinary case and gives an empty result.
    EXPECT_TRUE(recoverRecordings(dir.filePath("missing/"), target).empty());
}

TEST(RecordingRecoveryTest, OnlyTheStoresMarkedFoldersAreTaken)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath("TnTemp/");
    const QString target = dir.filePath("data/Recovered Recordings/");
    const QString elsewhere = dir.filePath("elsewhere/");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Takes that open with frames everywhere, so that only the folder
    // decides whether one is ours.
    const QByteArray take = waveBytes(400, 0);
    const struct
    {
        const char* path;   // below temp; a folder ends with "/"
        bool marked;
    } folders[] = {
        {"ours000001/", true},
        {"users-own/", false},
        {"users-own/nested/", true},   // marked, but not directly in the folder
        {"unmarked00/", false},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.path);
        ASSERT_TRUE(QDir().mkpath(temp + f.path));
        if (f.marked)
            ASSERT_TRUE(markRecordingStoreFolder(temp + f.path));
        ASSERT_TRUE(writeFileBytes(temp + f.path + "take.wav", take));
    }
    ASSERT_TRUE(writeFileBytes(temp + "keep.wav", take));
    // A marker that is a link, and a link to a marked folder elsewhere.
    ASSERT_TRUE(QDir().mkpath(temp + "linkedmark"));
    ASSERT_TRUE(writeFileBytes(temp + "linkedmark/take.wav", take));
    ASSERT_TRUE(writeFileBytes(elsewhere + "marker", QByteArray()));
    ASSERT_TRUE(QFile::link(elsewhere + "marker", temp + "linkedmark/" + recordingStoreMarkerName));
    ASSERT_TRUE(markRecordingStoreFolder(elsewhere));
    ASSERT_TRUE(writeFileBytes(elsewhere + "take.wav", take));
    ASSERT_TRUE(QFile::link(withoutTrailingBackslash(elsewhere), temp + "linkedstore"));

    // Each of the others breaks one rule: users-own and unmarked00 have no marker, nested is
    // marked but one level too deep, the marker in linkedmark is a link, and linkedstore is itself
    // a link.
    EXPECT_EQ(findRecordingStoreFolders(temp), QStringList{temp + "ours000001/"});
    std::vector<UnrecoveredRecording> left;
    const std::vector<RecoveredRecording> kept = recoverRecordings(temp, target, &left);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].frames, 400);
    // Files in folders that are not the store's count as none of its business, not as failures, so
    // they are not reported here.
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(QFileInfo::exists(temp + "ours000001/take.wav"));
    for (const char* untouched : {"keep.wav", "users-own/take.wav", "users-own/nested/take.wav", "unmarked00/take.wav",
                                  "linkedmark/take.wav"}) {
        SCOPED_TRACE(untouched);
        // These takes carry a data size of 0, so equal bytes also prove that their headers were
        // not mended in passing.
        EXPECT_EQ(readFileBytes(temp + untouched), take);
    }
    EXPECT_EQ(readFileBytes(elsewhere + "take.wav"), take);
}

TEST(RecordingRecoveryTest, ATakeThatCannotBeMovedStaysWithTheReason)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath("TnTemp/");
    const QString store = temp + "ours000001/";
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(markRecordingStoreFolder(store));
    // 400 frames of 2 bytes are the 800 the header states, so the byte comparisons below start
    // from a take with nothing to correct.
    const QByteArray take = waveBytes(400, 800);
    ASSERT_TRUE(writeFileBytes(store + "tmpTAKE001", take));

    // The folder for recovered takes cannot be made: a file is in its way.
    ASSERT_TRUE(writeFileBytes(dir.filePath("blocked"), "a file"));
    std::vector<UnrecoveredRecording> left;
    EXPECT_TRUE(recoverRecordings(temp, dir.filePath("blocked/Recovered Recordings/"), &left).empty());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, store + "tmpTAKE001");
    EXPECT_FALSE(left[0].reason.isEmpty());
    EXPECT_EQ(readFileBytes(store + "tmpTAKE001"), take);

    // The disk of the recovered takes is full while the take is copied
    // there from another volume: the copy goes again, the take stays.
    const QString sharedMemory = QStringLiteral("/dev/shm");
    struct stat here, there;
    // Within one volume a file can be renamed without writing its data, and the size limit below
    // would have no effect. The copy is only forced between two devices; without a second one the
    // rest is skipped, after the checks above have run.
    if (::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(sharedMemory).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume to copy across";
    QTemporaryDir other(sharedMemory + QStringLiteral("/RecordingRecoveryTest-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString target = other.filePath("Recovered Recordings/");
    ASSERT_TRUE(QDir().mkpath(target));
    // Emptied so that the single entry expected below can only come from the second call.
    left.clear();
    {
        // The take has 844 bytes, so a limit of 422 lets the copy begin but not finish. The block
        // ends the limit object's life before the checks that follow.
        FileSizeLimit full(static_cast<rlim_t>(take.size() / 2));
        ASSERT_TRUE(full.isValid());
        EXPECT_TRUE(recoverRecordings(temp, target, &left).empty());
    }
    ASSERT_EQ(left.size(), 1u);
    // EFBIG is what the system reports for a write beyond the process's file size limit; the
    // reason has to carry that error's own text.
    EXPECT_EQ(left[0].reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(readFileBytes(store + "tmpTAKE001"), take);
    // Hidden files are listed too, so a partial copy under a dot name would also be noticed.
    EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial copy is left";
}
