/*
 * Follows recording from the device options to the file on disk: preparing the recording file
 * picks a policy, appended blocks and silence extend the recording source and the time line, and a
 * sync opens the file for playback. Samples come from a formula of frame and channel, so a
 * recording can be checked without keeping a copy. Further tests paste audio between two stores
 * through a copied segment list, and kill a separate recorder process to check that the blocks it
 * had completed can be read from the file it leaves.
 */
#include "Audio/FileManager.h"
#include "Audio/FileManagerPolicies.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/DataCommands.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>

using namespace FileManagerTestSupport;
using namespace FileManagerPolicies;

namespace {

// The recorded test signal (also the crash helper's): 16-bit stereo.
short sampleAt(long frame, int channel)
{
    // A ramp modulo 20000, shifted to -10000 to 9999 for frames from 0 up. Frame 1, channel 1
    // gives 37 + 1001 - 10000 = -8962. As 37 and 20000 share no factor, a channel does not repeat
    // within 20000 frames, so a lost or moved block shows. The crash helper has to use the same
    // formula, since its file is checked against this one.
    return static_cast<short>(((frame * 37 + channel * 1001) % 20000) - 10000);
}

std::vector<short> stereoBlock(long firstFrame, int frames)
{
    std::vector<short> block(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        block[static_cast<size_t>(2 * i)] = sampleAt(firstFrame + i, 0);
        block[static_cast<size_t>(2 * i + 1)] = sampleAt(firstFrame + i, 1);
    }
    return block;
}

class FileManagerRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options must be set before prepareRecordingFile, which chooses the policy and the
        // file's layout from them. Depth 0 with channel format 1 gives 16-bit stereo, 4 bytes a
        // frame.
        fixture.devices.inputBitDepthType = 0;
        fixture.devices.inputChannelFormat3 = 1;
        ASSERT_TRUE(fixture.store->prepareRecordingFile());
    }
    FileManager& store() { return *fixture.store; }

    StoreFixture fixture;
};

TEST_F(FileManagerRecordTest, ThreeBlocksMakeOneSegmentThatReadsBackTheSamples)
{
    EXPECT_EQ(store().getRecordingPolicy(), store().getPolicy(Index16BitStereo));
    EXPECT_EQ(store().getNumChannels(), 2);
    for (int block = 0; block < 3; ++block) {
        const std::vector<short> data = stereoBlock(block * 1024L, 1024);
        EXPECT_EQ(store().bytesToFrames(4096), 1024);
        AppendResult result;
        store().appendRecordedData(data.data(), 4096, &result);
        EXPECT_EQ(result.appendedFrames, 1024);
        // appendedStart and appendedEnd bound this block, while recordedStart and recordedEnd span
        // the whole recording so far: the third block gives 2048 to 3072 against 0 to 3072.
        EXPECT_EQ(result.appendedStart, block * 1024);
        EXPECT_EQ(result.appendedEnd, (block + 1) * 1024);
        EXPECT_EQ(result.recordedEnd, (block + 1) * 1024);
        EXPECT_EQ(result.recordedStart, 0);
        EXPECT_EQ(result.totalFrames, (block + 1) * 1024);
    }
    EXPECT_EQ(store().getNumFrames(), 3072);
    // Blocks that follow on in the same source lengthen the one segment instead of adding more.
    // The entry is time line frame 0, source 1 (the recording source) and offset 0.
    EXPECT_EQ(store().getSegmentTable()->mainList.entries, (std::vector<SegmentEntry>{{0, 1, 0}}));
    EXPECT_EQ(store().getSourceLength(1), 3072);

    const std::vector<float> read = readStore(store(), 0, 3072, 2);
    // The tolerance of one 16-bit step leaves room for a reader that divides by 32768 and not
    // 32767; at a sample of 10000 the two differ by about 0.000009.
    for (int i = 0; i < 3072 * 2; ++i)
        ASSERT_NEAR(read[static_cast<size_t>(i)], sampleAt(i / 2, i % 2) / 32767.0, 1.0 / 32767.0) << i;
    // The meters' view of a block: the mix of both channels.
    const std::vector<short> data = stereoBlock(0, 4);
    float meter[4];
    EXPECT_TRUE(store().convertRecordedToFloat(data.data(), 16, meter, 4));
    EXPECT_FLOAT_EQ(meter[1], static_cast<float>((sampleAt(1, 0) + sampleAt(1, 1)) / 65534.0));
}

TEST_F(FileManagerRecordTest, SilenceIsAppendedInChunksToTheSameSegment)
{
    const std::vector<short> data = stereoBlock(0, 1000);
    store().appendRecordedData(data.data(), 4000, nullptr);
    store().appendSilence(25000);
    store().appendSilence(0);
    store().appendSilence(-5);
    EXPECT_EQ(store().getNumFrames(), 26000);
    EXPECT_EQ(store().getSourceLength(1), 26000);
    EXPECT_EQ(store().getSegmentTable()->mainList.entries, (std::vector<SegmentEntry>{{0, 1, 0}}));
    store().syncFiles(true);
    SF_INFO info = {};
    const std::vector<float> samples = AudioTestSupport::readSoundFile(store().getRecordingSource().path, &info);
    ASSERT_EQ(info.frames, 26000);
    // In interleaved stereo the 1000 recorded frames take elements 0 to 1999 and the silence the
    // 50000 after them. Element 1998 is the left sample of the last recorded frame, which the
    // silence must not overwrite.
    EXPECT_EQ(std::vector<float>(samples.begin() + 2000, samples.end()), std::vector<float>(50000, 0.0f));
    EXPECT_FLOAT_EQ(samples[1998], sampleAt(999, 0) / 32768.0f);
}

TEST_F(FileManagerRecordTest, PrepareRecordingFileAgainOnlyReselectsThePolicy)
{
    const QString path = store().getRecordingSource().path;
    const std::vector<short> data = stereoBlock(0, 100);
    store().appendRecordedData(data.data(), 400, nullptr);
    // Depth 2 changes the policy to 32-bit stereo, but the 16-bit file with its 100 frames stays
    // in use and no second file appears in the temp folder.
    fixture.devices.inputBitDepthType = 2;
    EXPECT_TRUE(store().prepareRecordingFile());
    EXPECT_EQ(store().getRecordingSource().path, path);
    EXPECT_EQ(store().getRecordingPolicy(), store().getPolicy(Index32BitStereo));
    EXPECT_EQ(store().getSourceLength(1), 100);
    EXPECT_EQ(store().getNumFrames(), 100);
    EXPECT_EQ(QDir(store().getTempFolderPath()).entryList(QDir::Files).size(), 1);
}

TEST_F(FileManagerRecordTest, BlocksInAnotherLayoutThanTheFileAreRefused)
{
    LogCapture log;
    // The device changed to mono after the stereo file was made.
    fixture.devices.inputChannelFormat3 = 0;
    // The call succeeds and selects the mono policy, while the file keeps its two channels. The
    // mismatch comes to light at the append, which writes nothing, leaves the time line empty and
    // logs the reason.
    ASSERT_TRUE(store().prepareRecordingFile());
    const std::vector<short> data = stereoBlock(0, 100);
    AppendResult result;
    store().appendRecordedData(data.data(), 400, &result);
    EXPECT_EQ(result.appendedFrames, 0);
    EXPECT_EQ(store().getNumFrames(), 0);
    EXPECT_TRUE(log.containsStart(QStringLiteral("Recorded block not written")));
}

TEST(FileManagerRecordingTest, AppendingWithoutARecordingFileDoesNothing)
{
    StoreFixture fixture;
    const std::vector<short> data = stereoBlock(0, 100);
    AppendResult result;
    // Starts at 99 so that the 0 below proves the result is reset even when nothing can be
    // appended.
    result.appendedFrames = 99;
    fixture.store->appendRecordedData(data.data(), 400, &result);
    fixture.store->appendSilence(100);
    EXPECT_EQ(result.appendedFrames, 0);
    EXPECT_EQ(result.totalFrames, 0);
    EXPECT_EQ(fixture.store->getNumFrames(), 0);
}

TEST_F(FileManagerRecordTest, PlaybackHandlesFollowSyncFiles)
{
    const std::vector<short> data = stereoBlock(0, 256);
    store().appendRecordedData(data.data(), 1024, nullptr);
    store().adoptCurrentFileFormat();
    ASSERT_TRUE(store().preparePlayback());
    float out[512];
    int32_t position = 0;
    store().syncFiles(false);
    EXPECT_FALSE(store().getRecordingSource().playbackFile.isOpen());
    store().renderPlayback(out, 512, position);
    EXPECT_EQ(out[3], 0.0f);  // no playback handle: silence

    store().syncFiles(true);
    ASSERT_TRUE(store().getRecordingSource().playbackFile.isOpen());
    // Starts from the beginning again, whatever the silent render did to position. The 512 floats
    // are 256 stereo frames, and position counts frames, so it ends at 256.
    position = 0;
    EXPECT_FALSE(store().renderPlayback(out, 512, position));
    EXPECT_EQ(position, 256);
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ(out[i], sampleAt(i / 2, i % 2) / 32768.0f) << i;

    // Recording goes on into the same file; the playback handle is reopened on the next sync.
    store().syncFiles(false);
    store().appendRecordedData(data.data(), 1024, nullptr);
    store().syncFiles(true);
    EXPECT_EQ(store().getRecordingSource().playbackFile.info.frames, 512);
}

TEST(FileManagerRecordingTest, ThirtyTwoBitRecordingKeepsFullScale)
{
    StoreFixture fixture;
    fixture.devices.inputBitDepthType = 2;
    fixture.devices.inputChannelFormat3 = 0;
    ASSERT_TRUE(fixture.store->prepareRecordingFile());
    // A trip through float would round 2147483647 up to 2147483648, and 16-bit storage would lose
    // the 1 and the -1.
    const int data[] = {2147483647, -2147483647 - 1, 1, -1};
    fixture.store->appendRecordedData(data, sizeof(data), nullptr);
    fixture.store->syncFiles(true);
    SF_INFO info = {};
    EXPECT_EQ(readInts(fixture.store->getRecordingSource().path, &info), std::vector<int>(data, data + 4));
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_32);
}

TEST(FileManagerRecordingTest, ToneGeneratorInputRecordsFloat)
{
    StoreFixture fixture;
    fixture.devices.inputBitDepthType = 0;
    fixture.devices.inputChannelFormat3 = 0;
    // This setting overrides depth option 0, which would otherwise select the 16-bit mono policy;
    // channel format 0 still gives mono.
    fixture.devices.setToneGeneratorInput(true);
    ASSERT_TRUE(fixture.store->prepareRecordingFile());
    EXPECT_EQ(fixture.store->getRecordingPolicy(), fixture.store->getPolicy(IndexFloatMono));
    EXPECT_EQ(fixture.store->getSampleFormatCode(), 0);
}

// --- Pasting between stores ------------------------------------------------------------

class CopyCommand : public FileManagerCommands::DataCopyCommand
{
public:
    // Takes its copy of the segment list at construction, so later changes to the time line do not
    // reach it. execute and undo are empty because the tests use the command just to carry that
    // list into a paste.
    CopyCommand(SegmentTable* table, int32_t start, int32_t end) : DataCopyCommand(table, start, end)
    {
        copyFromTimeLine();
    }
    void execute() override {}
    void undo() override {}
};

TEST(FileManagerPasteTest, CopyFromFileManagerReadsThroughTheCopiedList)
{
    StoreFixture from;
    StoreFixture to;
    const std::vector<float> source = AudioTestSupport::makeSignal(200000, 2, 21);
    ASSERT_TRUE(from.openSignal(QStringLiteral("from.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, source));
    ASSERT_TRUE(to.openSignal(QStringLiteral("to.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000,
                              AudioTestSupport::makeSignal(10, 2, 1)));
    auto copy = std::make_unique<CopyCommand>(from.store->getSegmentTable(), 1000, 171000);
    // The source's time line changes after the copy: the paste still takes what was copied.
    from.store->getSegmentTable()->mainList.entries = {{0, 0, 50000}};
    // Read through this changed list, frame 1000 would come from source frame 51000 and the
    // comparison at the end would fail.
    from.store->getSegmentTable()->mainList.total = 150000;

    const int32_t id = to.store->copyFromFileManager(from.store.get(), copy.get());
    ASSERT_GE(id, 2);
    EXPECT_EQ(to.store->getSourceLength(id), 170000);
    to.store->syncFiles(true);
    const std::vector<float> pasted = AudioTestSupport::readSoundFile(to.store->findSource(id).path);
    EXPECT_EQ(pasted, framesOf(source, 2, 1000, 170000));
    copy.reset();
}

TEST(FileManagerPasteTest, CopyFromFileManagerRefusesWhatItCannotPasteFaithfully)
{
    StoreFixture from;
    ASSERT_TRUE(from.openSignal(QStringLiteral("from.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000,
                                AudioTestSupport::makeSignal(100, 2, 3)));
    auto copy = std::make_unique<CopyCommand>(from.store->getSegmentTable(), 0, 100);
    LogCapture log;
    struct Case { int channels; int rate; };
    // Each target differs from the source's 2 channels at 8000 Hz in one respect, first the
    // channel count, then the rate. Either is enough for a refusal, as the paste does not convert.
    for (const Case& c : {Case{1, 8000}, Case{2, 16000}}) {
        StoreFixture to;
        ASSERT_TRUE(to.openSignal(QStringLiteral("to.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate,
                                  AudioTestSupport::makeSignal(10, c.channels, 1)));
        const int32_t next = to.store->getNextSourceId();
        EXPECT_EQ(to.store->copyFromFileManager(from.store.get(), copy.get()), -1) << c.channels << " " << c.rate;
        // The temp source made for it is gone again.
        EXPECT_FALSE(to.store->hasSource(next));
        EXPECT_EQ(QDir(to.store->getTempFolderPath()).entryList(QDir::Files).size(), 0);
    }
    EXPECT_TRUE(log.containsStart(QStringLiteral("Could not paste audio with 2 channels at 8000 Hz")));
    StoreFixture empty;
    EXPECT_EQ(empty.store->copyFromFileManager(from.store.get(), copy.get()), -1);
    EXPECT_EQ(empty.store->copyFromFileManager(nullptr, copy.get()), -1);
    EXPECT_EQ(empty.store->copyFromFileManager(from.store.get(), nullptr), -1);
    copy.reset();
}

// --- Crash safety ------------------------------------------------------------------------

TEST(FileManagerCrashTest, AKilledRecordingLeavesEveryCompletedBlockReadable)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/base/");
    const int framesPerBlock = 512;
    QProcess helper;
    helper.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/RecordingCrashHelper"),
                 {base, QString::number(framesPerBlock)});
    ASSERT_TRUE(helper.waitForStarted(10000));

    // The helper prints FILE with the path of its recording, and otherwise lines holding the
    // number of blocks completed so far.
    QString path;
    int completed = 0;
    QByteArray pending;
    // Wait for some appends, then kill the recorder without warning.
    while (completed < 40 && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(5000);
        pending += helper.readAllStandardOutput();
        int end;
        // A read may end in the middle of a line, so the unfinished remainder waits in pending for
        // the next one.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("FILE "))
                path = QString::fromLocal8Bit(line.mid(5));
            else
                completed = line.toInt();
        }
    }
    // Had the helper ended by itself, it could have closed its file normally and the kill would
    // prove nothing.
    ASSERT_EQ(helper.state(), QProcess::Running) << "the recorder stopped by itself";
    helper.kill();
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    // Counts printed between the last read and the kill are still waiting in the pipe. Without
    // them completed would be too low, and the upper limit of one extra block below could fail.
    pending += helper.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n'))
        if (!line.isEmpty() && !line.startsWith("FILE "))
            completed = line.toInt();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(path.startsWith(base));
    ASSERT_GE(completed, 40);

    // The header itself tells the length, so any reader, not only a lenient
    // one, finds every completed block.
    const QByteArray bytes = readFileBytes(path);
    // The search starts behind the 12 bytes of RIFF, size and WAVE. The chunk's size follows its
    // 4-byte name, and the samples start 8 bytes after the name begins.
    const int data = bytes.indexOf("data", 12);
    ASSERT_GT(data, 0);
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes.constData() + data + 4);
    // A 16-bit stereo frame takes 4 bytes, so 40 completed blocks need at least 40 * 512 * 4 =
    // 81920 bytes. The size must also be a whole number of blocks and claim no more than the file
    // holds behind the header.
    EXPECT_GE(dataBytes, static_cast<quint32>(completed * framesPerBlock * 4));
    EXPECT_EQ(dataBytes % (framesPerBlock * 4), 0u);
    EXPECT_LE(static_cast<qint64>(dataBytes), bytes.size() - data - 8);

    SF_INFO info = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    // Every completed block is there; the block under way when the kill came may be too.
    EXPECT_GE(info.frames, static_cast<sf_count_t>(completed) * framesPerBlock);
    EXPECT_LE(info.frames, static_cast<sf_count_t>(completed + 1) * framesPerBlock);
    EXPECT_EQ(info.frames * 4, static_cast<sf_count_t>(dataBytes));
    std::vector<short> samples(static_cast<size_t>(info.frames) * 2);
    ASSERT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    for (long i = 0; i < info.frames * 2; ++i)
        ASSERT_EQ(samples[static_cast<size_t>(i)], sampleAt(i / 2, static_cast<int>(i % 2))) << i;

    EXPECT_TRUE(QDir(base).removeRecursively());
}

}  // namespace
