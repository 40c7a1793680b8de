/*
 * Checks the base classes that give a length-changing audio command its marker and slider
 * snapshots. Two small commands use them: ShiftCommand makes its edit inside its constructor,
 * between the snapshot taken by the mixin and the one taken by captureAfter(), while PasteCommand
 * leaves the second snapshot out. The tests then spoil the session's live lists and let undo and
 * execute put them back. They also send new marker ids through both base classes and ask for
 * descriptions with and without a session.
 */
#include "Commands/AudioFileCommandBase.h"
#include "Audio/Command.h"
#include "Sessions/FileSessionImplementation.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

namespace {

using FileManagerCommands::AudioFileCommandBase;
using FileManagerCommands::AudioFileModifyFileLengthCommand;
using FileManagerCommands::AudioFilePasteMarkersCommand;

static_assert(!std::is_polymorphic<AudioFileCommandBase>::value, "plain data");
static_assert(std::is_abstract<AudioFileModifyFileLengthCommand>::value, "adjustIds is pure");
static_assert(std::is_abstract<AudioFilePasteMarkersCommand>::value, "adjustIds stays pure");
// Never deleted through a mixin: only through Command.
static_assert(!std::is_destructible<AudioFileCommandBase>::value, "protected destructor");
static_assert(!std::is_destructible<AudioFileModifyFileLengthCommand>::value, "protected destructor");

// A length-changing command the way the audio commands are built: a Command
// first, the mixin second. Its "edit" moves every marker after the first
// and adds sliders.
class ShiftCommand : public Command, public AudioFileModifyFileLengthCommand
{
public:
    // The order matters. The mixin's constructor has run before this body and holds the state
    // before the edit, so captureAfter() has to come last, when markers and sliders are changed.
    // The loop starts at 1 to leave the whole-file marker [0, 100] as it is.
    ShiftCommand(FileSessionImplementation* session, int32_t shift)
        : AudioFileModifyFileLengthCommand(session, 17)
    {
        if (session) {
            for (size_t i = 1; i < session->markers.markers.size(); ++i)
                session->markers.markers[i].range.shift(shift);
            std::vector<Slider>& sliders = session->sliderData.currentList();
            sliders.resize(sliders.size() + 10);
            // The list and its count are separate fields and have to be changed together. The
            // tests read the count, which goes from 3 to 13.
            session->sliderData.count += 10;
        }
        captureAfter();
    }

    // The edit was made in the constructor, so there is nothing left to do but bring back the
    // state captured after it, as a redo would.
    void execute() override { restoreAfter(); }
    void undo() override { restoreBefore(); }
    QString getDescription() const override { return describeRange(FrameRange(44100, 88200)); }
    // This one function overrides both the mixin's pure function and the one in Command, so a call
    // through either base ends here.
    void adjustIds(const MarkerIdMap& idMap, int64_t fileId) override
    {
        resolveMarkerSnapshotIds(idMap, fileId);
        ++adjustCalls;
    }

    int adjustCalls = 0;
};

class PasteCommand : public Command, public AudioFilePasteMarkersCommand
{
public:
    explicit PasteCommand(FileSessionImplementation* session) : AudioFilePasteMarkersCommand(session, 21) {}
    void execute() override {}
    void undo() override {}
    void adjustIds(const MarkerIdMap&, int64_t) override {}
};

class FormattingStringTable : public FakeStringTable
{
public:
    // An id other than 17 gets an empty format, so a command asking for the wrong text shows up as
    // an empty description.
    void formatTextW(int id, QString& out, FormatArgs args) const override
    {
        out = formatPrintf(id == 17 ? QStringLiteral("Delete %s - %s") : QString(), args);
    }
};

std::vector<FrameRange> liveRanges(const FileSessionImplementation& session)
{
    std::vector<FrameRange> out;
    for (const FileMarker& m : session.markers.markers)
        out.push_back(m.range);
    return out;
}

std::vector<FrameRange> snapshotRanges(const FileMarkerInfoList& list)
{
    std::vector<FrameRange> out;
    for (const FileMarkerInfo& info : list)
        out.push_back(info.range);
    return out;
}

class AudioFileCommandBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.markers.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);   // id -1
        session.markers.addMarker(10.0, 20.0, 1.0, QStringLiteral("a"), -1, 0);
        session.markers.addMarker(30.0, 30.0, 1.0, QStringLiteral("b"), -1, 0);
        session.sliderData.currentList().resize(3);
        session.sliderData.count = 3;
    }

    FileMarkerIdCounters counters;
    // Takes the address of the counters, which are therefore declared before it and destroyed
    // after it.
    FileSessionImplementation session{nullptr, &counters};
};

TEST_F(AudioFileCommandBaseTest, SnapshotsBeforeAndAfterTheEdit)
{
    const std::vector<FrameRange> before = {{0, 100}, {10, 20}, {30, 30}};
    // A shift of 5 turns [10, 20] into [15, 25] and the point [30, 30] into [35, 35]; the first
    // marker stays.
    const std::vector<FrameRange> after = {{0, 100}, {15, 25}, {35, 35}};
    ShiftCommand command(&session, 5);
    EXPECT_EQ(command.session, &session);
    EXPECT_EQ(command.descriptionId, 17);
    EXPECT_EQ(snapshotRanges(command.markersBefore), before);
    EXPECT_EQ(snapshotRanges(command.markersAfter), after);
    EXPECT_EQ(command.slidersBefore.count, 3);
    EXPECT_EQ(command.slidersAfter.count, 13);

    // Undo and execute put the whole marker list back, whatever happened to
    // it meanwhile.
    session.markers.markers.resize(1);
    command.undo();
    EXPECT_EQ(liveRanges(session), before);
    EXPECT_EQ(session.markers.markers[1].description, QStringLiteral("a"));
    command.execute();
    EXPECT_EQ(liveRanges(session), after);
    command.undo();
    EXPECT_EQ(liveRanges(session), before);
}

TEST_F(AudioFileCommandBaseTest, SlidersComeBackOnlyWhenBoundToTime)
{
    struct Case
    {
        bool temporal;
        int32_t countAfterUndo;
        int32_t countAfterExecute;
    };
    const Case cases[] = {
        {false, 99, 99},   // fixed sliders: audio edits leave them as they are
        {true, 3, 13},
    };
    for (const Case& c : cases) {
        session.sliderData.temporal = c.temporal;
        // The command built in one round leaves ten more sliders in the list, so list and count
        // are set back to 3 for the next.
        session.sliderData.currentList().resize(3);
        session.sliderData.count = 3;
        ShiftCommand command(&session, 1);
        // 99 occurs in neither snapshot, so a count that is still 99 after undo or execute shows
        // that the sliders were not restored.
        session.sliderData.count = 99;
        command.undo();
        EXPECT_EQ(session.sliderData.count, c.countAfterUndo) << (c.temporal ? "temporal" : "fixed");
        session.sliderData.count = 99;
        command.execute();
        EXPECT_EQ(session.sliderData.count, c.countAfterExecute) << (c.temporal ? "temporal" : "fixed");
    }
}

TEST_F(AudioFileCommandBaseTest, OneAdjustIdsServesCommandAndMixin)
{
    auto command = std::make_unique<ShiftCommand>(&session, 5);
    const int64_t temporary = session.markers.markers[1].markerId;
    ASSERT_LT(temporary, 0);
    const MarkerIdMap idMap = {{temporary, 501}};

    Command& asCommand = *command;
    asCommand.adjustIds(idMap, 9);
    AudioFileModifyFileLengthCommand& asMixin = *command;
    // The second pass finds the id already changed to 501 and leaves it so.
    asMixin.adjustIds(idMap, 9);
    EXPECT_EQ(command->adjustCalls, 2);

    // Both snapshots need the new id: undo restores the first and execute the second, and either
    // would otherwise bring the temporary id back into the session.
    for (const FileMarkerInfoList* list : {&command->markersBefore, &command->markersAfter}) {
        ASSERT_EQ(list->size(), 3u);
        EXPECT_EQ((*list)[1].markerId, 501);
        EXPECT_LT((*list)[2].markerId, 0) << "ids the save did not map stay temporary";
        for (const FileMarkerInfo& info : *list)
            EXPECT_EQ(info.fileId, 9);
    }
    // The history deletes commands through Command.
    std::unique_ptr<Command> owned(command.release());
    owned.reset();
}

TEST_F(AudioFileCommandBaseTest, DescriptionsComeFromTheSession)
{
    ThreadLocaleScope cLocale;
    ASSERT_TRUE(cLocale.isValid());
    FormattingStringTable strings;
    // At this rate the frames 44100 and 88200 are exactly 1 and 2 seconds. The C locale set above
    // fixes the decimal point.
    session.setSamplingRate(44100);
    ShiftCommand command(&session, 0);
    EXPECT_EQ(command.getDescription(), QStringLiteral("Delete  1.000 -  2.000"));

    ShiftCommand orphan(nullptr, 0);
    EXPECT_TRUE(orphan.getDescription().isEmpty());
    EXPECT_TRUE(orphan.markersBefore.empty());
    orphan.undo();   // no session: nothing to put back, no crash
    orphan.execute();
}

TEST_F(AudioFileCommandBaseTest, PasteMixinTakesTheSameSnapshots)
{
    PasteCommand command(&session);
    EXPECT_EQ(command.descriptionId, 21);
    EXPECT_EQ(command.markersBefore.size(), 3u);
    EXPECT_TRUE(command.markersAfter.empty()) << "until the paste has applied its markers";
    session.markers.markers.clear();
    command.restoreBefore();
    EXPECT_EQ(session.markers.size(), 3u);
}

} // namespace
