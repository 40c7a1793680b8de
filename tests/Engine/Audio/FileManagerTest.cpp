/*
 * Drives the audio store through its public calls and compares what comes back with signals, paths
 * and modes known beforehand. The tests cover float reads, playback, channel selection, source
 * records, the private temp folder, the creator of stores and the recovery of recordings. Most
 * build a StoreFixture, open a generated sound file as the document and then read or change the
 * store. Buffers are often prefilled with -7, so a write outside the requested range shows up as a
 * lost -7. Tests about cleaning up copy the paths out of the store first, because closing or
 * destroying it drops the records that hold them.
 */
#include "Audio/FileManager.h"
#include "Audio/FileManagerPolicies.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/RecordingRecovery.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <vector>

using namespace FileManagerTestSupport;
using namespace FileManagerPolicies;

namespace {

// Gives the permission bits of an entry, or 0 if it can't be examined; 0 equals neither of the
// expected modes 0600 and 0700, so a missing file fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat info;
    // For a name without an ending slash, lstat reports a link itself and not its target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask drops the file type and the set-id and sticky bits, so a private directory compares
    // equal to plain 0700.
    return info.st_mode & 0777;
}

// A 100-frame stereo store.
class FileManagerStereoTest : public ::testing::Test
{
protected:
    // A fatal failure in here makes gtest skip the test body, so the bodies can rely on an open
    // document of 100 frames.
    void SetUp() override
    {
        signal = AudioTestSupport::makeSignal(100, 2, 11);
        // The file holds floats like the signal itself, so samples come back without rounding and
        // the tests can compare vectors with exact equality.
        ASSERT_TRUE(fixture.openSignal(QStringLiteral("s.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000, signal));
        ASSERT_EQ(fixture.store->getNumFrames(), 100);
    }
    FileManager& store() { return *fixture.store; }

    // gtest builds a new object for each test, so a channel selection or playback position left by
    // one test doesn't reach the next.
    StoreFixture fixture;
    std::vector<float> signal;
};

// A request may start before frame 0 or run past the last frame: the part inside the time line
// gets audio, the rest gets zeros, and the full count is written either way.
TEST_F(FileManagerStereoTest, ReadFloatFramesFillsZerosOutsideTheTimeLine)
{
    // zerosBefore, firstFrame and inside describe the expected result in frames; the trailing
    // zeros are what remains, as in 200 - 5 - 100 = 95 for the request that covers both sides.
    struct Case { int32_t start; int32_t count; int32_t zerosBefore; int32_t firstFrame; int32_t inside; };
    const Case cases[] = {
        {-10, 30, 10, 0, 20},     // leading silence, then frames 0..19
        {100, 8, 8, 0, 0},        // start = total
        {250, 4, 4, 0, 0},        // beyond the end
        {90, 20, 0, 90, 10},      // trailing silence
        {-500, 20, 20, 0, 0},     // all before the start
        {-5, 200, 5, 0, 100},     // both sides
        {0, 100, 0, 0, 100},
    };
    for (const Case& c : cases) {
        // Six extra floats behind the request act as a guard area.
        std::vector<float> out(static_cast<size_t>(c.count) * 2 + 6, -7.0f);
        store().readFloatFrames(out.data(), c.start, c.count, false, false);
        std::vector<float> expected(static_cast<size_t>(c.zerosBefore) * 2, 0.0f);
        const std::vector<float> inside = framesOf(signal, 2, c.firstFrame, c.inside);
        expected.insert(expected.end(), inside.begin(), inside.end());
        // Pads the end with silence: for start 90 and count 20 the vector holds 20 samples of
        // audio here and grows to 40.
        expected.resize(static_cast<size_t>(c.count) * 2, 0.0f);
        expected.resize(expected.size() + 6, -7.0f);  // nothing written past the request
        EXPECT_EQ(out, expected) << "start " << c.start << " count " << c.count;
    }
}

TEST_F(FileManagerStereoTest, ZeroOrNegativeCountsWriteNothing)
{
    std::vector<float> out(4, -7.0f);
    store().readFloatFrames(out.data(), 0, 0, false, false);
    // The negative count goes with a single-channel read, so both kinds of read are tried with
    // nothing to deliver.
    store().readFloatFrames(out.data(), 10, -3, true, false);
    EXPECT_EQ(out, std::vector<float>(4, -7.0f));
}

// Selections 0 and 1 give the mean of both channels, 2 and 4 the left one, 3 and 5 the right one.
// The egg flag swaps left and right but leaves the mix as it is.
TEST_F(FileManagerStereoTest, SingleChannelReadsFollowTheDisplayedChannelFormat)
{
    const std::vector<float> left = channelOf(signal, 0);
    const std::vector<float> right = channelOf(signal, 1);
    const std::vector<float> mixed = mixOf(signal);
    struct Case { int32_t displayed; const std::vector<float>* plain; const std::vector<float>* egg; };
    // The table points at the three vectors above, which must therefore outlive the loop.
    const Case cases[] = {
        {0, &mixed, &mixed}, {1, &mixed, &mixed}, {2, &left, &right},
        {3, &right, &left},  {4, &left, &right},  {5, &right, &left},
    };
    for (const Case& c : cases) {
        store().setChannelSelection(c.displayed);
        EXPECT_EQ(readStore(store(), 0, 100, 1, true, false), *c.plain) << "displayed " << c.displayed;
        EXPECT_EQ(readStore(store(), 0, 100, 1, true, true), *c.egg) << "displayed " << c.displayed << " egg";
        // Without singleChannel both channels come, whatever is displayed.
        EXPECT_EQ(readStore(store(), 0, 100, 2, false, true), signal);
    }
}

// With one channel there is nothing to choose or mix, so the four flag combinations return the
// same samples even though the selection asks for the right channel.
TEST(FileManagerTest, MonoStoreIgnoresSingleChannelAndEggChannel)
{
    StoreFixture fixture;
    const std::vector<float> signal = AudioTestSupport::makeSignal(50, 1, 5);
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("m.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, signal));
    fixture.store->setChannelSelection(3);
    for (bool single : {false, true})
        for (bool egg : {false, true})
            EXPECT_EQ(readStore(*fixture.store, 0, 50, 1, single, egg), signal) << single << egg;
}

// Without a document the store has 0 channels, so a read of all channels covers 5 x 0 samples and
// leaves the buffer alone. A single-channel read still owes one sample per frame and delivers
// silence.
TEST(FileManagerTest, EmptyStoreWritesZerosOnlyForSingleChannelReads)
{
    StoreFixture fixture;
    std::vector<float> out(10, -7.0f);
    fixture.store->readFloatFrames(out.data(), 0, 5, false, false);
    EXPECT_EQ(out, std::vector<float>(10, -7.0f));
    // Only the first 5 of the 10 floats belong to this request; the other half must keep its -7.
    fixture.store->readFloatFrames(out.data(), 0, 5, true, false);
    EXPECT_EQ(framesOf(out, 1, 0, 5), std::vector<float>(5, 0.0f));
    EXPECT_EQ(framesOf(out, 1, 5, 5), std::vector<float>(5, -7.0f));
}

// renderPlayback takes its size in samples, not frames, advances the position by the frames
// delivered and returns false once the end is reached.
TEST_F(FileManagerStereoTest, RenderPlaybackPullsFloatFramesAndStopsAtTheEnd)
{
    store().syncFiles(true);
    ASSERT_TRUE(store().preparePlayback());
    std::vector<float> out(1024 + 4, -7.0f);
    int32_t position = 0;
    // 1024 samples of two channels: at most 512 frames, here the 100 there are.
    EXPECT_FALSE(store().renderPlayback(out.data(), 1024, position));
    EXPECT_EQ(position, 100);
    EXPECT_EQ(framesOf(out, 2, 0, 100), signal);
    // 100 frames of two channels fill indexes 0 to 199, so 200 is the first sample that must stay
    // untouched.
    EXPECT_EQ(out[200], -7.0f);

    position = 10;
    // 40 samples are 20 stereo frames, which moves the position from 10 to 30; frames are left
    // after that, hence true.
    EXPECT_TRUE(store().renderPlayback(out.data(), 40, position));
    EXPECT_EQ(position, 30);
    EXPECT_EQ(framesOf(out, 2, 0, 20), framesOf(signal, 2, 10, 20));

    out.assign(8, -7.0f);
    position = 100;
    // Starting at the end delivers nothing: the position stays at 100 and no silence is written.
    EXPECT_FALSE(store().renderPlayback(out.data(), 8, position));
    EXPECT_EQ(position, 100);
    EXPECT_EQ(out, std::vector<float>(8, -7.0f));

    // Left only plays one channel.
    store().setChannelSelection(2);
    // The playback policy is picked in preparePlayback, so a new selection needs another call
    // before rendering. With one channel, 10 samples are then 10 frames.
    ASSERT_TRUE(store().preparePlayback());
    out.assign(10, -7.0f);
    position = 0;
    store().renderPlayback(out.data(), 10, position);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(out, framesOf(channelOf(signal, 0), 1, 0, 10));
}

// A store with nothing open has no channels to play. Rendering after the refusal must still return
// cleanly, with position and buffer unchanged.
TEST(FileManagerTest, PlaybackWithoutChannelsIsRefused)
{
    StoreFixture fixture;
    EXPECT_FALSE(fixture.store->preparePlayback());
    float out[4] = {-7, -7, -7, -7};
    int32_t position = 0;
    EXPECT_FALSE(fixture.store->renderPlayback(out, 4, position));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(out[0], -7.0f);
}

// The policy depends on the channel count and the displayed selection together: a mono store stays
// mono even with selection 3, while a stereo store drops to one playback channel for selections 2
// to 5.
TEST(FileManagerTest, PreparePlaybackPicksTheFloatPolicyOfTheDisplayedColumn)
{
    struct Case { int32_t channels; int32_t displayed; int32_t policy; int16_t playChannels; };
    const Case cases[] = {
        {1, 0, IndexFloatMono, 1},     {1, 3, IndexFloatMono, 1},      {2, 0, IndexFloatStereo, 2},
        {2, 1, IndexFloatStereo, 2},   {2, 2, IndexFloatLeftOnly, 1},  {2, 4, IndexFloatLeftOnly, 1},
        {2, 3, IndexFloatRightOnly, 1}, {2, 5, IndexFloatRightOnly, 1},
    };
    for (const Case& c : cases) {
        StoreFixture fixture;
        SampleFormatInfo format;
        // Only the mono cases get a rate of their own; the 0 of the stereo cases brings in the
        // 44100 that StoreFixture sets in the device options.
        format.set(c.channels == 1 ? 22050 : 0, 0, c.channels, 0);
        format.displayedChannelFormat = c.displayed;
        fixture.store->setAudioFormat(format);
        ASSERT_TRUE(fixture.store->preparePlayback());
        EXPECT_EQ(fixture.store->getPlaybackPolicy(), fixture.store->getPolicy(c.policy)) << c.channels << c.displayed;
        const PlaybackFormat* playback = fixture.store->getPlaybackFormat();
        EXPECT_EQ(playback->isFloat, 1);
        EXPECT_EQ(playback->channels, c.playChannels);
        EXPECT_EQ(playback->bitsPerSample, 32);
        EXPECT_EQ(playback->bytesPerFrame, c.playChannels * 4);
        // Without a rate of its own the device options' input rate stands in.
        const int32_t rate = c.channels == 1 ? 22050 : 44100;
        EXPECT_EQ(playback->sampleRate, rate);
        // Floats take 4 bytes, so stereo at 44100 gives 2 x 4 x 44100 = 352800 bytes per second,
        // and mono at 22050 gives 88200.
        EXPECT_EQ(playback->bytesPerSecond, c.playChannels * 4 * rate);
        EXPECT_EQ(fixture.store->getPlaybackFrameSize(), c.playChannels * 4);
    }
}

// The result tells whether another channel is selected, not whether the number differs: 2 and 4
// both mean left, 3 and 5 both mean right. Going from 0 to 1 counts as a change although
// single-channel reads mix in both.
TEST(FileManagerTest, SetChannelSelectionTellsWhetherTheAudioChannelChanged)
{
    StoreFixture fixture;
    struct Case { int32_t from; int32_t to; bool changed; };
    const Case cases[] = {{2, 4, false}, {4, 2, false}, {5, 3, false}, {3, 5, false}, {2, 3, true},
                          {0, 1, true},  {1, 1, false}, {4, 5, true},  {1, 2, true}};
    for (const Case& c : cases) {
        // Only sets the starting point. Its result depends on the case before and is ignored.
        fixture.store->setChannelSelection(c.from);
        EXPECT_EQ(fixture.store->setChannelSelection(c.to), c.changed) << c.from << "->" << c.to;
        EXPECT_EQ(fixture.store->getChannelSelection(), c.to);
    }
}

// An empty path never counts as different here, with or without a document. While no document is
// open, a real path does.
TEST(FileManagerTest, IsDifferentPathComparesWithTheDocumentPath)
{
    StoreFixture fixture;
    EXPECT_FALSE(fixture.store->isDifferentPath(QString()));
    EXPECT_TRUE(fixture.store->isDifferentPath(fixture.file(QStringLiteral("x.wav"))));
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("d.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                   AudioTestSupport::makeSignal(10, 1, 1)));
    EXPECT_FALSE(fixture.store->isDifferentPath(QString()));
    EXPECT_FALSE(fixture.store->isDifferentPath(fixture.file(QStringLiteral("d.wav"))));
    // The same file spelled with a "." step must match, so a plain comparison of the strings would
    // not be enough.
    EXPECT_FALSE(fixture.store->isDifferentPath(fixture.dir.path() + QStringLiteral("/./d.wav")));
    // Upper and lower case are told apart, so D.wav is another path than d.wav.
    EXPECT_TRUE(fixture.store->isDifferentPath(fixture.file(QStringLiteral("D.wav"))));
}

// Sets up a document, a recording file and a temp source, so that closeAll has one of each to deal
// with, and then checks what is reset, what survives and which files leave the disk.
TEST(FileManagerTest, CloseAllEmptiesTheStoreButKeepsFolderVideoFlagAndDisplayedFormat)
{
    StoreFixture fixture;
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("c.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000,
                                   AudioTestSupport::makeSignal(64, 2, 2)));
    ASSERT_TRUE(fixture.store->prepareRecordingFile());
    const int32_t temp = fixture.store->createSourceFile();
    // Both paths are copied now because closeAll resets or removes the records they come from.
    const QString recordingPath = fixture.store->getRecordingSource().path;
    const QString tempPath = fixture.store->findSource(temp).path;
    ASSERT_TRUE(QFileInfo::exists(recordingPath));
    ASSERT_TRUE(QFileInfo::exists(tempPath));
    fixture.store->setChannelSelection(3);
    fixture.store->setHasVideo();
    const QString folder = fixture.store->getTempFolderPath();

    fixture.store->closeAll();

    EXPECT_EQ(fixture.store->getNumFrames(), 0);
    EXPECT_EQ(fixture.store->getNumChannels(), 0);
    EXPECT_FALSE(fixture.store->hasLoadedFile());
    EXPECT_FALSE(fixture.store->hasRecordingFile());
    EXPECT_TRUE(fixture.store->getFilePath().isEmpty());
    EXPECT_FALSE(fixture.store->needsSaveAs());
    // Sources 0 and 1 are fixed records that exist even in an empty store, so numbering of new
    // sources starts again at 2.
    EXPECT_EQ(fixture.store->getNextSourceId(), 2);
    EXPECT_TRUE(fixture.store->hasSource(0));
    EXPECT_TRUE(fixture.store->hasSource(1));
    EXPECT_FALSE(fixture.store->hasSource(temp));
    const SampleFormatInfo* format = fixture.store->getAudioFormat();
    EXPECT_EQ(format->sampleRate, 0);
    EXPECT_EQ(format->numChannels, 0);
    EXPECT_EQ(format->bitDepthType, 0);
    EXPECT_EQ(format->channelFormat, 0);
    // The selection survives while the other format fields checked here go back to 0.
    EXPECT_EQ(format->displayedChannelFormat, 3);
    EXPECT_TRUE(fixture.store->hasVideo());
    EXPECT_EQ(fixture.store->getTempFolderPath(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Temp files go, the document stays.
    EXPECT_FALSE(QFileInfo::exists(recordingPath));
    EXPECT_FALSE(QFileInfo::exists(tempPath));
    EXPECT_TRUE(QFileInfo::exists(fixture.file(QStringLiteral("c.wav"))));
}

TEST(FileManagerTest, GetSourceSoundFileInsertsAndFindSourceDoesNot)
{
    StoreFixture fixture;
    EXPECT_FALSE(fixture.store->hasSource(40));
    // The reference leads to the shared record, so something written through it would appear under
    // other unknown ids as well.
    SourceFile& shared = fixture.store->findSource(40);
    EXPECT_FALSE(fixture.store->hasSource(40));
    EXPECT_EQ(&fixture.store->findSource(41), &shared);
    EXPECT_FALSE(shared.file.isOpen());
    // Marking an unknown source for writing must not make the shared record persistent.
    fixture.store->getSourceForWrite(42);
    // Id 43 resolves to the same shared record as 42; a mark left there by the call before would
    // show up here.
    EXPECT_FALSE(fixture.store->isSourceModified(43));

    SoundFile* inserted = fixture.store->getSourceSoundFile(40);
    EXPECT_TRUE(fixture.store->hasSource(40));
    EXPECT_EQ(inserted, &fixture.store->findSource(40).file);
    // After the insertion, id 40 has its own record at another address, and from then on marking
    // it for writing takes effect.
    EXPECT_NE(&fixture.store->findSource(40), &shared);
    EXPECT_FALSE(fixture.store->isSourceModified(40));
    fixture.store->getSourceForWrite(40);
    EXPECT_TRUE(fixture.store->isSourceModified(40));
    EXPECT_EQ(fixture.store->getSourceLength(40), 0);
    EXPECT_EQ(fixture.store->getSourceLength(99), 0);
}

// The document is source 0 with its 123 frames; source 1 and the new temp source are listed too,
// with length 0.
TEST(FileManagerTest, SourceLengthsListEveryRecordAndTheNextId)
{
    StoreFixture fixture;
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("l.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                   AudioTestSupport::makeSignal(123, 1, 2)));
    const int32_t temp = fixture.store->createSourceFile();
    // The entry for 77 is there to be lost: the call must replace the map's content, not add to
    // it.
    std::map<int32_t, int32_t> lengths = {{77, 5}};
    int32_t nextId = 0;
    fixture.store->getSourceLengths(lengths, nextId);
    EXPECT_EQ(lengths, (std::map<int32_t, int32_t>{{0, 123}, {1, 0}, {temp, 0}}));
    EXPECT_EQ(nextId, temp + 1);
}

// A new temp source copies sample format, channels and rate from the open document and starts with
// no frames. With nothing open the call returns 0, which can't be mistaken for a new source
// because new ids start at 2.
TEST(FileManagerTest, CreateSourceFileNeedsAFileToTakeTheFormatFrom)
{
    StoreFixture fixture;
    // Nothing open: no format to copy.
    EXPECT_EQ(fixture.store->createSourceFile(), 0);
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("f.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 16000,
                                   AudioTestSupport::makeSignal(10, 2, 2)));
    const int32_t id = fixture.store->createSourceFile();
    EXPECT_GE(id, 2);
    SourceFile& record = fixture.store->findSource(id);
    ASSERT_TRUE(record.file.isOpen());
    EXPECT_EQ(record.file.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(record.file.info.channels, 2);
    EXPECT_EQ(record.file.info.samplerate, 16000);
    EXPECT_EQ(record.file.info.frames, 0);
    // The file is removed when its record closes, and the record is not marked as persistent.
    EXPECT_EQ(record.deleteOnClose, 1);
    EXPECT_EQ(record.persistent, 0);
    EXPECT_TRUE(record.path.startsWith(fixture.store->getTempFolderPath()));
    EXPECT_EQ(modeOf(record.path), 0600u);
}

// Full-range 32-bit values would not survive a detour through float, whose 24 bits of precision
// round 2147483647 up to 2147483648. An exact match therefore proves that the copy keeps integers.
TEST(FileManagerTest, CopyFramesMovesThirtyTwoBitAudioExactlyBetweenSources)
{
    StoreFixture fixture;
    std::vector<int> samples(300);
    // Alternates the lowest and highest int. The lowest is written as a subtraction because
    // 2147483648 doesn't fit an int literal.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? 2147483647 : -2147483647 - 1;
    SoundFile writer;
    writer.info.samplerate = 8000;
    writer.info.channels = 1;
    writer.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    ASSERT_TRUE(writer.open(fixture.file(QStringLiteral("i.wav")), SFM_WRITE));
    ASSERT_EQ(writer.writef_int(samples.data(), 300), 300);
    // The writer must be closed before the store opens the same file, so that header and samples
    // are complete on disk.
    writer.close(true);
    ASSERT_TRUE(fixture.store->openFile(fixture.file(QStringLiteral("i.wav")), false, nullptr, nullptr, nullptr));
    EXPECT_EQ(fixture.store->getRecordingPolicy()->bitsPerSample(), 32);
    EXPECT_EQ(fixture.store->getRecordingPolicy()->soundFileFormat(), SF_FORMAT_WAV | SF_FORMAT_PCM_32);

    const int32_t id = fixture.store->createSourceFile();
    // Copies 150 frames from frame 100 of the document to the start of the new source, which is
    // the range [100, 250) compared at the end.
    fixture.store->copyFrames(0, 100, id, 0, 150, nullptr);
    SoundFile* copy = fixture.store->getSourceSoundFile(id);
    // readInts opens the file a second time by its path, while the store still has it open. The
    // header on disk must give the 150 frames by then, so the length is set and the header
    // rewritten first.
    copy->info.frames = 150;
    copy->updateHeader();
    const std::vector<int> copied = readInts(fixture.store->findSource(id).path);
    EXPECT_EQ(copied, std::vector<int>(samples.begin() + 100, samples.begin() + 250));
}

// --- Temp folder -----------------------------------------------------------------

TEST(FileManagerTempFolderTest, StoreFolderIsPrivateAndRandomlyNamedBelowAPrivateBase)
{
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    FileManager store(&devices, nullptr);
    LogCapture log;
    // None of the three levels exists yet, so createTempFolder has to make the parents as well.
    const QString base = dir.path() + QStringLiteral("/a/b/TnTemp/");
    store.createTempFolder(base);
    const QString folder = store.getTempFolderPath();
    ASSERT_FALSE(folder.isEmpty());
    // The base is escaped because a path may contain characters with a meaning in a pattern.
    // Behind it come exactly ten letters or digits and a closing slash, which callers rely on when
    // they append file names.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(base) +
                                   QStringLiteral("[A-Za-z0-9]{10}/$"))
                    .match(folder)
                    .hasMatch())
        << folder.toStdString();
    EXPECT_EQ(modeOf(base), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(log.contains(QStringLiteral("Created temp folder ") + folder));

    // A second call keeps the folder.
    store.createTempFolder(base);
    EXPECT_EQ(store.getTempFolderPath(), folder);
    // Another store gets a folder of its own.
    FileManager other(&devices, nullptr);
    other.createTempFolder(base);
    EXPECT_NE(other.getTempFolderPath(), folder);
}

// Both an empty base and the root directory are turned down, and the folder path stays empty.
TEST(FileManagerTempFolderTest, AnEmptyBaseIsRefused)
{
    DeviceOptionsManager devices;
    FileManager store(&devices, nullptr);
    LogCapture log;
    store.createTempFolder(QString());
    EXPECT_TRUE(store.getTempFolderPath().isEmpty());
    // The entry ends in a space because the path that follows it is empty; contains compares whole
    // entries, so the space matters.
    EXPECT_TRUE(log.contains(QStringLiteral("Could not create baseTempFolder ")));
    store.createTempFolder(QStringLiteral("/"));
    EXPECT_TRUE(store.getTempFolderPath().isEmpty());
    // Without a folder nothing can be recorded.
    EXPECT_FALSE(store.prepareRecordingFile());
}

// The inner block ends the store's life, while the two strings outside keep the paths for the
// checks afterwards.
TEST(FileManagerTempFolderTest, DestructionRemovesTheFolderWithEverythingInIt)
{
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    QString folder;
    QString recording;
    {
        FileManager store(&devices, nullptr);
        store.createTempFolder(dir.path() + QStringLiteral("/base/"));
        folder = store.getTempFolderPath();
        ASSERT_TRUE(store.prepareRecordingFile());
        recording = store.getRecordingSource().path;
        EXPECT_TRUE(recording.startsWith(folder));
        EXPECT_EQ(modeOf(recording), 0600u);
        // A subfolder with a file that no source record knows shows that the folder is removed
        // recursively and not just file by file from the records.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
        ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("sub/stray.bin"), QByteArray("x")));
    }
    EXPECT_FALSE(QFileInfo::exists(recording));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Only the store's own folder goes; the base may hold the folders of other stores.
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/base")).isDir());
}

// If the destructor followed the link, it would delete the content of a directory that doesn't
// belong to the store.
TEST(FileManagerTempFolderTest, AFolderReplacedByALinkIsNotFollowedOnDestruction)
{
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    const QString victim = dir.path() + QStringLiteral("/victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_TRUE(writeFileBytes(victim + QStringLiteral("/keep.txt"), QByteArray("keep")));
    QString folder;
    {
        FileManager store(&devices, nullptr);
        store.createTempFolder(dir.path() + QStringLiteral("/base/"));
        // The link has to be created under the folder's own name, so the slash at the end of the
        // path must go.
        folder = withoutTrailingBackslash(store.getTempFolderPath());
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QFile::link(victim, folder));
    }
    EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/keep.txt")));
}

// --- Creator -------------------------------------------------------------------------

class OtherCreator : public RecordingDestination::Creator
{
public:
    // Makes no store, so the test would notice if this creator took the place of the first one.
    RecordingDestination* create(Options::QuillonOptions*, const RecordingFormatSource*, CommandHistory*) override
    {
        return nullptr;
    }
};

// Installing is a one-time step: a later creator, or a second call of the default installation,
// leaves the first in place. The pointer must therefore be the same before and after.
TEST(FileManagerCreatorTest, TheFirstInstalledCreatorWinsAndMakesStores)
{
    installDefaultRecordingDestinationCreator();
    RecordingDestination::Creator* creator = RecordingDestination::getCreator();
    ASSERT_NE(creator, nullptr);
    OtherCreator other;
    RecordingDestination::installCreator(&other);
    installDefaultRecordingDestinationCreator();
    EXPECT_EQ(RecordingDestination::getCreator(), creator);

    DeviceOptionsManager devices;
    Options::QuillonOptions options(false);
    std::unique_ptr<RecordingDestination> made(creator->create(&options, &devices, nullptr));
    FileManager* store = dynamic_cast<FileManager*>(made.get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getOptions(), &options);
    EXPECT_EQ(store->getDeviceOptions(), &devices);
    // Without options of its own, a store falls back to the program's current options.
    std::unique_ptr<RecordingDestination> plain(creator->create(nullptr, &devices, nullptr));
    EXPECT_EQ(dynamic_cast<FileManager*>(plain.get())->getOptions(), &Options::QuillonOptions::getCurrent());
}

}  // namespace

// After a crash, the next start recovers the store's takes: of what lies in
// its folder, only the recording's file is one. The audio an edit took out
// (kept for its undo, also across a save) is no recording, and the start
// must not announce it as one.
TEST(FileManagerTest, RecoveryAfterACrashTakesTheRecordingButNotTheStoresOtherFiles)
{
    // The store stays alive to the end of the test, since its destructor would remove the folder
    // and with it the files a crash leaves behind.
    StoreFixture fixture;
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("r.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                   AudioTestSupport::makeSignal(64, 1, 2)));
    ASSERT_TRUE(fixture.store->prepareRecordingFile());
    const int32_t undoCopy = fixture.store->createSourceFile();
    const QString take = fixture.store->getRecordingSource().path;
    const QString other = fixture.store->findSource(undoCopy).path;
    ASSERT_FALSE(other.isEmpty());
    // Both hold frames, as they do when the program dies.
    for (const QString& path : {take, other}) {
        SF_INFO info = {};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // Each file is written under a side name and then moved into place, so the store's own
        // open handle isn't involved in the writing.
        SNDFILE* file = sf_open(QFile::encodeName(path + QStringLiteral(".frames")).constData(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        const std::vector<short> samples(400, 1000);
        // Counts samples, not frames; in a mono file 400 samples are the 400 frames expected from
        // the recovery.
        sf_write_short(file, samples.data(), 400);
        sf_close(file);
        // QFile::rename refuses to overwrite an existing file, so the old one has to be removed
        // first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".frames"), path));
    }
    const QString tempBase = fixture.baseFolder();
    const QString target = fixture.dir.path() + QStringLiteral("/Recovered/");

    // Searches below the base folder, not the store's own folder, as a new start would know only
    // the base.
    const std::vector<RecoveredRecording> kept = recoverRecordings(tempBase, target);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].frames, 400);
    EXPECT_FALSE(QFileInfo::exists(take));
    EXPECT_TRUE(QFileInfo::exists(other)) << "left for the clean-up";
    // The file name alone separates the two kinds: temp sources carry the prefix and the take
    // doesn't. Dropping the prefix from new sources would make undo audio look like a recording.
    EXPECT_TRUE(QFileInfo(other).fileName().startsWith(QLatin1String(storeSourceFilePrefix)));
    EXPECT_FALSE(QFileInfo(take).fileName().startsWith(QLatin1String(storeSourceFilePrefix)));
}
