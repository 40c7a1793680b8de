/*
 * Exercises a session's file-level state against a stub store: range descriptions, the marker
 * spanning the whole file, the reaction to edits, names and the unchanged state. The stub reports
 * a length and a path that each test sets by hand, so an edit is imitated by changing the length
 * and then telling the session. Sessions are built inside the test bodies on the fixture's store
 * and marker counters, while their texts come from a string table with a few known entries. One
 * test stands outside the fixture because it needs a process without a string table.
 */
#include "Sessions/FileSessionImplementation.h"
#include "Audio/DataSources.h"
#include "TestSupport.h"
#include "Util/FrameRangeTestPrinting.h"
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A store that only knows its length.
class LengthOnlyStore : public RecordingDestination
{
public:
    // Tests write this directly to give the file a length. A session learns of a later change only
    // when a test calls updateWholeFileMarker() or onAudioEdited().
    int32_t frames = 0;
    // Handed out by reference from getFilePath(), so a test can change it without touching the
    // session.
    QString path;

    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return 0; }
    int32_t getChannelSelection() override { return 0; }
    void readFloatFrames(float*, int32_t, int32_t, bool, bool) override {}
    int32_t getSampleRate() override { return 0; }
    bool renderPlayback(void*, int32_t, int32_t&) override { return false; }
    void convertPlaybackBlock(void*, int32_t, int32_t, const WavePlaybackFadeBuffer&) override {}
    bool setPlaybackRange(const FrameRange&) override { return false; }
    void syncFiles(bool) override {}
    int32_t bytesToFrames(int32_t) override { return 0; }
    int32_t getPlaybackFrameSize() override { return 0; }
    bool convertRecordedToFloat(const void*, int32_t, float*, int32_t) override { return false; }
    void appendRecordedData(const void*, int32_t, AppendResult*) override {}
    void appendSilence(int32_t) override {}
    const QString& getFilePath() override { return path; }
    bool needsSaveAs() override { return false; }
    const PlaybackFormat* getPlaybackFormat() override { return nullptr; }
    const SampleFormatInfo* getAudioFormat() override { return nullptr; }
    bool preparePlayback() override { return false; }
    void adoptCurrentFileFormat() override {}
    void adoptSoundFileFormat(SoundFile&) override {}
    void setAudioFormat(const SampleFormatInfo&) override {}
    bool hasLoadedFile() override { return false; }
    bool hasRecordingFile() override { return false; }
    bool hasVideo() override { return false; }
    SegmentTable* getSegmentTable() override { return nullptr; }
    QRecursiveMutex* getMutex() override { return nullptr; }
    bool openFile(const QString&, bool, FileConverterCache*, WaveViewLoadListener*, Profile*) override { return false; }
    void setHasVideo() override {}
    bool saveFile(const QString&, FileConverterCache*, WaveViewLoadListener*, Profile*) override { return false; }
    bool isDifferentPath(const QString&) override { return false; }
    int32_t getSourceLength(int32_t) override { return 0; }
    int32_t getRecordingSourceId() override { return 0; }
    bool getFileInfo(int, FrameNumberFormatter*, StringTable*, QString&) override { return false; }
    bool getFileFormat(int32_t*, int32_t*, int32_t*, bool*) override { return false; }
    bool getFileFormatCode(int32_t*, int32_t*, int32_t*) override { return false; }
    bool setChannelSelection(int32_t) override { return false; }
    bool hasFileFormat(int32_t, int32_t) override { return false; }
    SoundFile* getLoadedSoundFile() override { return nullptr; }
    QString getTempFolderPath() override { return QString(); }
    void closeAll() override {}
    void createTempFolder(const QString&) override {}
    bool prepareRecordingFile() override { return false; }
    int32_t copyFromFileManager(RecordingDestination*, const FileManagerCommands::DataCommand*) override { return 0; }
};

class FileSessionImplementationTest : public ::testing::Test
{
protected:
    // Entry 17 takes two times and entry 21 only one, which covers both shapes of range text.
    // Entry 35 is the description expected on a newly made whole-file marker.
    void SetUp() override
    {
        ASSERT_TRUE(cLocale.isValid());
        strings.texts[17] = QStringLiteral("Delete %s - %s");
        strings.texts[21] = QStringLiteral("Paste at %s");
        strings.texts[35] = QStringLiteral("File Description");
    }

    ThreadLocaleScope cLocale;   // time texts follow the thread's locale
    // The test without a fixture requires StringTable::getInstance() to be null, so no table may
    // outlive the test that made it.
    PrintfStringTable strings;
    // Shared by all sessions of one test, so temporary marker ids carry on from one session to the
    // next instead of starting over.
    FileMarkerIdCounters counters;
    // Sessions get a plain pointer to this store. As a fixture member it outlives the sessions,
    // which are locals of the test bodies.
    LengthOnlyStore store;
};

TEST_F(FileSessionImplementationTest, RangeDescriptions)
{
    FileSessionImplementation session(&store, &counters);
    session.setSamplingRate(44100);
    EXPECT_DOUBLE_EQ(session.secondsPerFrame, 1.0 / 44100);
    EXPECT_DOUBLE_EQ(session.analysisSecondsPerFrame, 1.0 / 44100);

    // The expected text depends on both the time format and the number of places in the text, so
    // each case names the two together.
    struct Case
    {
        int formatterType;
        int32_t textId;
        FrameRange range;
        const char* expected;
    };
    // At 44100 frames per second, frame 22050 is 0.5 s and frame 2667051 is 60.477 s, hence
    // 0:00.500 and 1:00.477. Frame 158760000 is exactly 3600 s. In the seconds format the times
    // are padded with a space, which explains the double spaces in the first text.
    const Case cases[] = {
        {FrameNumberFormatter::SecondsIndex, 17, {44100, 88200}, "Delete  1.000 -  2.000"},
        {FrameNumberFormatter::MinutesIndex, 17, {44100, 88200}, "Delete 0:01.000 - 0:02.000"},
        {FrameNumberFormatter::MinutesIndex, 17, {22050, 2667051}, "Delete 0:00.500 - 1:00.477"},
        {FrameNumberFormatter::HoursIndex, 21, {158760000, 158760001}, "Paste at 1:00:00.000"},  // one %s: the start
    };
    for (const Case& c : cases) {
        // The format is set by hand here, so the short ranges can be written in minutes as well as
        // in seconds.
        session.timeFormatter.setType(c.formatterType);
        EXPECT_EQ(session.formatRangeDescription(c.textId, c.range), QString::fromLatin1(c.expected));
    }
}

// A plain TEST, since the fixture would bring its own string table along.
TEST(FileSessionImplementationNoTableTest, RangeDescriptionWithoutAStringTableIsEmpty)
{
    // Checked first, because with a table present the empty description below would prove nothing.
    ASSERT_EQ(StringTable::getInstance(), nullptr);
    FileSessionImplementation session;
    session.setSamplingRate(8000);
    EXPECT_TRUE(session.formatRangeDescription(17, FrameRange(0, 8000)).isEmpty());
    // A rate of zero must give zero seconds per frame, not the infinity that 1.0 / 0 would yield.
    // The session was also built without a store, and its length then counts as 0.
    session.setSamplingRate(0);
    EXPECT_EQ(session.secondsPerFrame, 0.0);
    EXPECT_EQ(session.getNumFrames(), 0);
}

// Whatever list it starts from, updateWholeFileMarker() must leave exactly one whole-file marker,
// at the front and covering the store's full length, with the other markers sorted by start behind
// it.
TEST_F(FileSessionImplementationTest, UpdateWholeFileMarker)
{
    // The color field doubles as the marker's kind: wholeFileCode makes a whole-file marker, and
    // the 0 used here makes an ordinary one.
    auto marker = [](int64_t id, FrameRange range, uint32_t color) {
        FileMarkerInfo info;
        info.markerId = id;
        info.range = range;
        info.color = color;
        info.description = QStringLiteral("m%1").arg(id);
        return FileMarker(info);
    };
    constexpr uint32_t whole = FileMarker::wholeFileCode;
    struct Case
    {
        const char* what;
        std::vector<FileMarker> before;
        std::vector<int64_t> idsAfter;   // 0 marks the newly made marker
    };
    // In the third case marker 7 is the whole-file marker and goes first although it stood second.
    // Of the rest, 9 starts at frame 5 and 8 at frame 50, so the order becomes 7, 9, 8. Existing
    // markers keep their ids; only a missing whole-file marker gets a new one.
    const Case cases[] = {
        {"an empty list gets one", {}, {0}},
        {"a stale first whole-file marker is stretched", {marker(7, {0, 10}, whole), marker(8, {5, 6}, 0)}, {7, 8}},
        {"one further down moves to the front", {marker(8, {50, 60}, 0), marker(7, {0, 10}, whole), marker(9, {5, 6}, 0)},
         {7, 9, 8}},
        {"a missing one is made in front of the sorted rest", {marker(8, {50, 60}, 0), marker(9, {5, 6}, 0)}, {0, 9, 8}},
    };
    for (const Case& c : cases) {
        FileSessionImplementation session(&store, &counters);
        // A distinctive value, so the check on fileId shows that a new marker takes the session's
        // file id.
        session.databaseFileId = -12;
        store.frames = 1000;
        session.markers.markers = c.before;
        session.updateWholeFileMarker();
        const std::vector<FileMarker>& after = session.markers.markers;
        ASSERT_EQ(after.size(), c.idsAfter.size()) << c.what;
        int wholeCount = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            if (c.idsAfter[i] == 0) {
                EXPECT_LT(after[i].markerId, 0) << c.what << ": a temporary id";
                // The counter is shared across the cases, so the new id is compared with its
                // current value and not with a fixed number.
                EXPECT_EQ(after[i].markerId, counters.markers) << c.what << ": from the session's counters";
                EXPECT_EQ(after[i].fileId, -12) << c.what;
                EXPECT_EQ(after[i].description, QStringLiteral("File Description")) << c.what;
                EXPECT_TRUE(after[i].isDefaultWholeFileMarker()) << c.what;
            } else {
                EXPECT_EQ(after[i].markerId, c.idsAfter[i]) << c.what;
            }
            wholeCount += after[i].isWholeFileMarker() ? 1 : 0;
        }
        EXPECT_TRUE(after.front().isWholeFileMarker()) << c.what;
        EXPECT_EQ(after.front().range, FrameRange(0, 1000)) << c.what;
        EXPECT_EQ(wholeCount, 1) << c.what;
    }
}

// An edit always refreshes the whole-file marker, while the time format follows the new length
// only when the second argument is true.
TEST_F(FileSessionImplementationTest, OnAudioEditedFollowsTheNewLength)
{
    FileSessionImplementation session(&store, &counters);
    session.setSamplingRate(1000);
    store.frames = 5000;
    // Makes the marker at 5000 frames beforehand, so the later count of one shows that an edit
    // stretches it and adds no second one.
    session.updateWholeFileMarker();
    session.storeSynced = true;
    session.unchangedSinceSave = true;
    ASSERT_EQ(session.timeFormatter.getTypeIndex(), FrameNumberFormatter::SecondsIndex);

    // An edit that made the file an hour and a bit long.
    store.frames = 3700 * 1000;
    const FrameRange selection(10, 20);
    // With false, the flags drop and the marker grows, but the format stays at seconds although
    // the file now lasts 3700 s.
    session.onAudioEdited(&selection, false);
    EXPECT_FALSE(session.storeSynced);
    EXPECT_FALSE(session.unchangedSinceSave);
    EXPECT_EQ(session.markers.markers.front().range, FrameRange(0, 3700 * 1000));
    EXPECT_EQ(session.markers.size(), 1u);
    EXPECT_EQ(session.timeFormatter.getTypeIndex(), FrameNumberFormatter::SecondsIndex) << "the view was not reset";

    // At 1000 frames per second the length is 3700 s, more than an hour, so the reset picks hours.
    // The 90 s set next bring it back to minutes, so the choice works downwards too. A null and an
    // empty selection are both accepted.
    session.onAudioEdited(nullptr, true);
    EXPECT_EQ(session.timeFormatter.getTypeIndex(), FrameNumberFormatter::HoursIndex);
    store.frames = 90 * 1000;
    session.onAudioEdited(&emptyFrameRange(), true);
    EXPECT_EQ(session.timeFormatter.getTypeIndex(), FrameNumberFormatter::MinutesIndex);
    EXPECT_EQ(session.markers.markers.front().range, FrameRange(0, 90 * 1000));

    // Without a store the whole-file marker covers nothing.
    FileSessionImplementation empty(nullptr, &counters);
    empty.onAudioEdited(nullptr, false);
    ASSERT_EQ(empty.markers.size(), 1u);
    EXPECT_EQ(empty.markers.markers.front().range, FrameRange(0, 0));
}

// The file name prefers the last part of the path, the display name prefers the session's own
// name, and each falls back on the other. The last case, with both given, tells the two rules
// apart.
TEST_F(FileSessionImplementationTest, NamesComeFromThePathOrTheSessionsOwnName)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* fileName;
        const char* displayName;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"", "Recording 2", "Recording 2", "Recording 2"},
        {"/sounds/take.wav", "", "take.wav", "take.wav"},
        {"/sounds/take.wav", "Recording 2", "take.wav", "Recording 2"},
    };
    for (const Case& c : cases) {
        store.path = QString::fromUtf8(c.path);
        FileSessionImplementation session(&store, &counters);
        // Also called with an empty name, which must count as having none: the third case still
        // shows take.wav.
        session.setNewFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(session.getFilePath(), store.path);
        EXPECT_EQ(session.getFileName(), QString::fromUtf8(c.fileName)) << c.path << " " << c.name;
        EXPECT_EQ(session.getDisplayName(), QString::fromUtf8(c.displayName)) << c.path << " " << c.name;
    }
}

// Unsaved markers alone make a session changed, just as an edit does. Treating it as unchanged
// overrides both, as the case true, false, false shows.
TEST_F(FileSessionImplementationTest, UnchangedNeedsNoEditAndSavedMarkersUnlessTreatedAsUnchanged)
{
    struct Case
    {
        bool treatAsUnchanged;
        bool unchangedSinceSave;
        bool markersSaved;
        bool unchanged;
    };
    const Case cases[] = {
        {false, true, true, true},   {false, false, true, false}, {false, true, false, false},
        {false, false, false, false}, {true, false, false, true},  {true, true, true, true},
    };
    for (const Case& c : cases) {
        FileSessionImplementation session(&store, &counters);
        session.setTreatAsUnchanged(c.treatAsUnchanged);
        session.unchangedSinceSave = c.unchangedSinceSave;
        session.markers.setSaved(c.markersSaved);
        EXPECT_EQ(session.isUnchanged(), c.unchanged)
            << c.treatAsUnchanged << c.unchangedSinceSave << c.markersSaved;
    }
    // Goes through the session's own methods instead of setting the fields: the first call makes
    // it count as changed, the second as unchanged again.
    FileSessionImplementation session(&store, &counters);
    session.clearSyncedFlags();
    EXPECT_FALSE(session.isUnchanged());
    session.setMarkerTrackingFlag();
    EXPECT_TRUE(session.isUnchanged());
}

} // namespace
