#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Audio/RecordingRecovery.h"
#include "Platform/LogFile.h"
#include "Support/EngineTestSupport.h"
#include "TestSupport.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <sndfile.h>
#include <vector>

namespace {

// The recording helper's signal: 16-bit stereo, frame f, channel c.
short helperSampleAt(long frame, int channel)
{
    return static_cast<short>(((frame * 37 + channel * 1001) % 20000) - 10000);
}

// Starts the helper recording into base and kills it with SIGKILL once it
// reported `appends` completed blocks. Returns the blocks it reported.
int recordAndKill(const QString& base, int framesPerBlock, int appends)
{
    QProcess helper;
    helper.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/RecordingCrashHelper"), {base, QString::number(framesPerBlock)});
    if (!helper.waitForStarted(10000))
        return -1;
    int completed = 0;
    QByteArray pending;
    while (completed < appends && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(5000);
        pending += helper.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.startsWith("FILE "))
                completed = line.toInt();
        }
    }
    helper.kill();
    helper.waitForFinished(10000);
    return completed;
}

} // namespace

TEST(RecordingRecoveryStartTest, ACrashedTakeSurvivesTheNextStartSampleForSample)
{
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        UserDataFolder data(dir.filePath("data"));
        const QString logPath = dir.filePath("start.log");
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
        EXPECT_GE(info.frames, static_cast<sf_count_t>(completed) * framesPerBlock);
        std::vector<short> samples(static_cast<size_t>(info.frames) * 2);
        ASSERT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
        sf_close(file);
        for (long i = 0; i < info.frames * 2; ++i)
            ASSERT_EQ(samples[static_cast<size_t>(i)], helperSampleAt(i / 2, static_cast<int>(i % 2))) << i;

        handle.reset();
        LogFile::instance()->flush();
        const QString log = readLogEntries(logPath).join('\n');
        EXPECT_TRUE(log.contains(QStringLiteral("Recovered recording ") + kept[0].path)) << log.toStdString();
        LogFile::resetForTesting();
    }
}
