/*
 * Starts the engine over folders holding takes that an earlier run never finished, and checks what
 * is recovered and what stays on disk. The takes come from a helper process killed while it
 * records, or are written straight into a marked store folder below TnTemp. Each test sets up its
 * own data folder before making the engine, because recovered takes are moved below it. After
 * initializeEngine the lists of recovered or unrecovered recordings are compared with the files
 * found on disk.
 */
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Audio/RecordingRecovery.h"
#include "Audio/FileManagerTestSupport.h"
#include "Platform/LogFile.h"
#include "Platform/FileUtils.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The recording helper's signal: 16-bit stereo, frame f, channel c.
short helperSampleAt(long frame, int channel)
{
    // Values run from -10000 to 9999, so the cast to short loses nothing. Frame 1 of channel 1
    // gives 37 + 1001 - 10000 = -8962. The channel offset makes swapped channels or a shifted
    // frame show up as a mismatch.
    return static_cast<short>(((frame * 37 + channel * 1001) % 20000) - 10000);
}

// Starts the helper recording into base and kills it with SIGKILL once it
// reported `appends` completed blocks. Returns the blocks it reported.
int recordAndKill(const QString& base, int framesPerBlock, int appends)
{
    QProcess helper;
    helper.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/RecordingCrashHelper"), {base, QString::number(framesPerBlock)});
    // The -1 is below any requested count, so the caller's check on the completed blocks fails.
    if (!helper.waitForStarted(10000))
        return -1;
    int completed = 0;
    QByteArray pending;
    // The state check ends the loop when the helper exits early. The count returned is then below
    // appends, which the caller treats as a failure.
    while (completed < appends && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(5000);
        pending += helper.readAllStandardOutput();
        int end;
        // Output can arrive in pieces, so only lines with their newline are taken. From "12\n1"
        // the 12 is read and the "1" waits in pending for the rest.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // A "FILE " line carries no block count. Parsing it would yield 0 and throw away the
            // progress made so far. Of the other lines the last one counts.
            if (!line.startsWith("FILE "))
                completed = line.toInt();
        }
    }
    // The helper gets no chance to finish its file. Waiting for its end makes sure that it no
    // longer writes when the engine starts on the same folder.
    helper.kill();
    helper.waitForFinished(10000);
    // This is a lower bound: the helper may have completed further blocks between its last line
    // read here and the kill.
    return completed;
}

// A take of frames frames of 16-bit mono test signal at path.
void writeTake(const QString& path, int frames)
{
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                 AudioTestSupport::makeSignal(frames, 1, 5)));
}

// A store's folder with one take, as a crashed run leaves it in the
// recording folder below base; the take's path.
QString leaveStoreTake(const QString& base, int frames)
{
    const QString store = base + QStringLiteral("/TnTemp/a1b2c3d4e5/");
    // EXPECT is used because gtest's fatal assertions compile only in functions that return void.
    EXPECT_TRUE(QDir().mkpath(store));
    EXPECT_TRUE(markRecordingStoreFolder(store));
    writeTake(store + QStringLiteral("tmpTAKE001"), frames);
    return store + QStringLiteral("tmpTAKE001");
}

} // namespace

using FileManagerTestSupport::readFileBytes;

TEST(RecordingRecoveryStartTest, ACrashedTakeSurvivesTheNextStartSampleForSample)
{
    // The fixed seed gives the same block sizes and block counts in each run, so a failing trial
    // can be repeated.
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        UserDataFolder data(dir.filePath("data"));
        const QString logPath = dir.filePath("start.log");
        // The log is one object for the whole process, so each trial resets it and points it at a
        // file in its own folder.
        LogFile::resetForTesting();
        LogFile::instance()->open(logPath, 3, true);

        const int framesPerBlock = 256 + static_cast<int>(random() % 512);
        const int appends = 5 + static_cast<int>(random() % 60);
        const int completed = recordAndKill(dir.path() + QStringLiteral("/TnTemp/"), framesPerBlock, appends);
        ASSERT_GE(completed, appends);

        std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
        AppEngineImplementation& engine = *handle->getImplementation();
        engine.initializeEngine();
        const std::vector<RecoveredRecording> kept = handle->getRecoveredRecordings();
        ASSERT_EQ(kept.size(), 1u);
        const QString folder = AppEngineImplementation::recoveredRecordingsFolder();
        EXPECT_TRUE(folder.startsWith(dir.filePath("data"))) << folder.toStdString();
        EXPECT_TRUE(kept[0].path.startsWith(folder)) << kept[0].path.toStdString();
        // The recording folder itself is gone, the take is not.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("TnTemp")));

        SF_INFO info = {};
        SNDFILE* file = sf_open(QFile::encodeName(kept[0].path).constData(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(info.frames, kept[0].frames);
        // Only a lower bound can be checked, since blocks written after the last reported one may
        // be in the file too. What was reported must be there.
        EXPECT_GE(info.frames, static_cast<sf_count_t>(completed) * framesPerBlock);
        std::vector<short> samples(static_cast<size_t>(info.frames) * 2);
        ASSERT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
        sf_close(file);
        // Samples are interleaved: index 5 is frame 2, channel 1.
        for (long i = 0; i < info.frames * 2; ++i)
            ASSERT_EQ(samples[static_cast<size_t>(i)], helperSampleAt(i / 2, static_cast<int>(i % 2))) << i;

        // The engine goes first and the log is flushed next, so that the entries of the start are
        // in the file when it is read.
        handle.reset();
        LogFile::instance()->flush();
        const QString log = readLogEntries(logPath).join('\n');
        EXPECT_TRUE(log.contains(QStringLiteral("Recovered recording ") + kept[0].path)) << log.toStdString();
        LogFile::resetForTesting();
    }
}

TEST(RecordingRecoveryStartTest, AStartTakesOnlyTheStoresFoldersOutOfAFolderTheUserNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDataFolder data(dir.filePath("data"));
    // The user's own "TnTemp", named as the recording folder, with a store's
    // folder a crashed run left beside the user's files.
    const QString temp = dir.filePath("TnTemp/");
    ASSERT_TRUE(QDir().mkpath(temp + "mine/deeper"));
    writeTake(temp + "keep.wav", 2000);
    ASSERT_TRUE(QFile(temp + "keep.wav").copy(temp + "mine/deeper/old take.wav"));
    {
        // The inner block closes the file, so its text is on disk before the bytes are read for
        // comparison.
        QFile notes(temp + "notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("my notes\n");
    }
    const QStringList userFiles = {"keep.wav", "notes.txt", "mine/deeper/old take.wav"};
    std::vector<QByteArray> before;
    for (const QString& name : userFiles)
        before.push_back(readFileBytes(temp + name));
    const QString store = temp + "a1b2c3d4e5/";
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(markRecordingStoreFolder(store));
    // The length differs from the 2000 frames of the user's file, so the frame count below tells
    // which take was recovered.
    writeTake(store + "tmpTAKE001", 3000);

    std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
    handle->getImplementation()->initializeEngine();
    const std::vector<RecoveredRecording> kept = handle->getRecoveredRecordings();
    ASSERT_EQ(kept.size(), 1u) << "only the store's take";
    EXPECT_EQ(kept[0].frames, 3000);
    EXPECT_FALSE(QFileInfo::exists(store)) << "the store's folder is cleared";
    for (int i = 0; i < userFiles.size(); ++i) {
        SCOPED_TRACE(userFiles[i].toStdString());
        EXPECT_EQ(readFileBytes(temp + userFiles[i]), before[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(QFileInfo(temp + "mine/deeper").isDir());
}

TEST(RecordingRecoveryStartTest, OnAFullDiskOnlyALockOfARunningInstanceKeepsATakeFromBeingRecovered)
{
    enum class Before { Nothing, DeadInstance, RunningInstance };
    const struct
    {
        const char* name;
        Before before;
        bool recovered;
    } cases[] = {
        {"no lock: it cannot be written", Before::Nothing, true},
        {"a dead instance's lock: it cannot be replaced", Before::DeadInstance, true},
        {"a running instance's lock", Before::RunningInstance, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        UserDataFolder data(dir.filePath("data"));
        // Its header is whole: nothing is written to the take.
        const QString take = leaveStoreTake(dir.path(), 3000);
        const QString lockPath =
            dir.filePath(QLatin1String(AppEngineImplementation::tempFolderLockName) + QStringLiteral(".lock"));
        // Constructed in each case but locked only for the running instance. It lives until the
        // end of the case, so that lock is held throughout the start.
        QLockFile running(lockPath);
        if (c.before == Before::DeadInstance) {
            // Taken by a process that dies holding it.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // _exit skips the destructor of held, which would remove the lock file. The file
                // stays behind as after a crash, and the exit code tells whether the lock was
                // obtained.
                QLockFile held(lockPath);
                ::_exit(held.tryLock(0) ? 0 : 1);
            }
            int status = 0;
            // The child has to be reaped: until then its process id still exists and the lock's
            // owner could pass for a living process.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_TRUE(QFileInfo::exists(lockPath));
        } else if (c.before == Before::RunningInstance) {
            ASSERT_TRUE(running.tryLock(0));
        }

        // The engine is made before the size limit is set, and the limit's block ends before the
        // checks, so only the start itself runs under it.
        std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
        {
            // As on a full disk: no lock file can be written.
            FileSizeLimit full(1);
            ASSERT_TRUE(full.isValid());
            handle->getImplementation()->initializeEngine();
        }
        // Holds for each case: the lock file could not be written, or another holder has it.
        // Whether the take is recovered must therefore depend on who owns the lock, not on having
        // obtained it.
        EXPECT_FALSE(handle->getImplementation()->holdsTempFolderLock());
        const std::vector<RecoveredRecording> kept = handle->getRecoveredRecordings();
        if (c.recovered) {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].frames, 3000);
            EXPECT_TRUE(QFileInfo::exists(kept[0].path));
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(take).path()));
        } else {
            EXPECT_TRUE(kept.empty());
            EXPECT_TRUE(QFileInfo::exists(take)) << "the running instance's take is left alone";
        }
    }
}

TEST(RecordingRecoveryStartTest, ATakeThatCouldNotBeRecoveredKeepsItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDataFolder data(dir.filePath("data"));
    const QString takePath = leaveStoreTake(dir.path(), 3000);
    const QString store = QFileInfo(takePath).path() + "/";
    const QByteArray take = readFileBytes(takePath);
    {
        // A file where the folder of recovered takes would be made.
        const QString blocked = withoutTrailingBackslash(AppEngineImplementation::recoveredRecordingsFolder());
        // Opening for writing creates a plain file under the folder's name, so no directory can be
        // made there. The trailing separator had to go because a name ending in one cannot be
        // opened as a file.
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
    handle->getImplementation()->initializeEngine();
    EXPECT_TRUE(handle->getRecoveredRecordings().empty());
    // A take that failed to be recovered is reported in a list of its own, with the path where it
    // still lies.
    ASSERT_EQ(handle->getUnrecoveredRecordings().size(), 1u);
    EXPECT_EQ(handle->getUnrecoveredRecordings()[0].path, store + "tmpTAKE001");
    EXPECT_EQ(readFileBytes(store + "tmpTAKE001"), take) << "nothing that was not recovered is deleted";
    EXPECT_TRUE(isRecordingStoreFolder(store)) << "the next start tries again";
}
