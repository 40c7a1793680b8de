/*
 * Checks how marker ranges follow deleted and inserted frames, and how the marker commands change
 * a session's marker list through execute, undo and redo. The first tests call the rules on single
 * ranges and then on a whole list. The later ones work on a session without a file manager, where
 * markers are found again by their id, since their index changes when the list is sorted. A save
 * is imitated by giving the markers new ids and then sending the same id map through the history,
 * which has to happen before the next undo.
 */
#include "Commands/AudioFileCommands.h"
#include "Commands/MarkerCommands.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSessionImplementation.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <vector>

using namespace FileMarkerCommands;

namespace {

// Keeps the order of the list, so comparing the result also checks how the markers are sorted.
std::vector<FrameRange> rangesOf(const FileMarkerData& data)
{
    std::vector<FrameRange> out;
    for (const FileMarker& marker : data.markers)
        out.push_back(marker.range);
    return out;
}

// Takes a new temporary id from data but does not add the marker to it; the caller does that or
// hands the marker to a command.
FileMarker rangeMarker(FileMarkerData& data, const FrameRange& range, const char* text, int32_t kind = 0)
{
    return FileMarker(0, data.newTemporaryMarkerId(), range, QString::fromLatin1(text), 0x123456, kind, false);
}

// An end inside the deletion lands on its start and one behind it moves back by 100. So {150, 250}
// becomes {100, 150}, and {199, 201} keeps the single frame 200 as {100, 101}.
TEST(MarkerRulesTest, DeletionCutsMovesOrRemovesClosedRanges)
{
    struct Case
    {
        FrameRange item;
        bool kept;
        // Read only for ranges that are kept; removed ones leave it empty.
        FrameRange after;
    };
    // Frames [100, 200) are deleted.
    const Case cases[] = {
        {{50, 150}, true, {50, 100}},
        {{100, 200}, false, {}},     // inside, ends included
        {{150, 250}, true, {100, 150}},
        {{300, 400}, true, {200, 300}},
        {{100, 100}, true, {100, 100}},   // a point at the deletion start stays
        {{200, 200}, false, {}},          // a point at its end is inside [a, b]
        {{50, 300}, true, {50, 200}},     // spans the whole deletion
        {{0, 100}, true, {0, 100}},       // ends where the deletion starts
        {{199, 201}, true, {100, 101}},
    };
    for (const Case& c : cases) {
        // The rule changes its argument in place, so it gets a copy and the failure messages can
        // still name the range it started from.
        FrameRange item = c.item;
        EXPECT_EQ(applyDeletionRule(item, FrameRange(100, 200)), c.kept) << c.item.toString().toStdString();
        if (c.kept) {
            EXPECT_EQ(item, c.after) << c.item.toString().toStdString();
        }
    }
}

// A range is split only if the point lies strictly inside it. The range itself becomes the later
// part and the earlier part goes to the last argument: {100, 200} leaves {100, 150} there and its
// other 50 frames move to {250, 300}.
TEST(MarkerRulesTest, InsertionSplitsRangesAcrossTheInsertionPoint)
{
    struct Case
    {
        FrameRange item;
        bool split;
        FrameRange after;
        FrameRange firstPart;
    };
    // 100 frames are inserted at 150.
    const Case cases[] = {
        {{100, 200}, true, {250, 300}, {100, 150}},
        {{150, 250}, false, {250, 350}, {}},
        {{0, 150}, false, {0, 150}, {}},      // ends at the insertion point
        {{150, 150}, false, {250, 250}, {}},  // a point at it moves
        {{149, 149}, false, {149, 149}, {}},
    };
    for (const Case& c : cases) {
        FrameRange item = c.item;
        FrameRange first;
        EXPECT_EQ(applyInsertionRule(item, 150, 100, first), c.split) << c.item.toString().toStdString();
        EXPECT_EQ(item, c.after) << c.item.toString().toStdString();
        // Without a split there is no first part, and what the argument then holds is not checked.
        if (c.split) {
            EXPECT_EQ(first, c.firstPart);
        }
    }
}

TEST(MarkerRulesTest, SplitMarkersGetANewIdBeforeTheOriginal)
{
    FileMarkerIdCounters counters;
    FileMarkerData data(&counters);
    data.markers.push_back(FileMarker(0, data.newTemporaryMarkerId(), FrameRange(0, 1000), QString(),
                                      FileMarker::wholeFileCode, false));
    data.markers.push_back(rangeMarker(data, {100, 200}, "crossing", 1));
    data.markers.push_back(rangeMarker(data, {150, 250}, "at"));
    data.markers.push_back(rangeMarker(data, {0, 150}, "before"));
    data.markers.push_back(FileMarker(0, data.newTemporaryMarkerId(), FrameRange(150, 150), QStringLiteral("point"),
                                      0x123456, 5, false));
    // Taken before the insertion, because afterwards index 1 holds the new first part and the
    // original has moved to index 2.
    const int64_t crossingId = data.markers[1].markerId;
    data.markers[1].selected = true;

    // Five markers become six: only "crossing" is split. The whole-file marker also spans frame
    // 150 but is neither split nor made longer.
    insertMarkerFrames(data, 150, 100);
    EXPECT_EQ(rangesOf(data),
              (std::vector<FrameRange>{{0, 1000}, {100, 150}, {250, 300}, {250, 350}, {0, 150}, {250, 250}}))
        << "the whole-file marker is left alone";
    const FileMarker& first = data.markers[1];
    // Temporary ids are negative. The original id stays with the later part, so whatever refers to
    // the marker by id finds that part.
    EXPECT_LT(first.markerId, 0);
    EXPECT_NE(first.markerId, crossingId);
    EXPECT_EQ(data.markers[2].markerId, crossingId);
    // Every other field of the copy is the marker's.
    EXPECT_EQ(first.description, QStringLiteral("crossing"));
    EXPECT_EQ(first.color, data.markers[2].color);
    EXPECT_TRUE(first.selected);
}

// A session with a whole-file marker over 1000 frames and no store.
class MarkerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes a text show its number: string 37 reads "Text 37".
        strings.textPrefix = QStringLiteral("Text ");
        // Markers are made with file id 0 here, so a 12 found in one later was put there by a
        // command.
        session.databaseFileId = 12;
        // Takes index 0, so the markers that the tests add begin at index 1.
        session.markers.markers.push_back(FileMarker(0, session.markers.newTemporaryMarkerId(), FrameRange(0, 1000),
                                                     QString(), FileMarker::wholeFileCode, false));
    }

    FakeStringTable strings;
    FileMarkerIdCounters counters;
    FileSessionImplementation session{nullptr, &counters};
    CommandHistory history{10};
};

TEST_F(MarkerCommandsTest, DescriptionsAreFixedTexts)
{
    const FileMarker marker = rangeMarker(session.markers, {1, 2}, "m");
    FileMarkerInfo info;
    marker.getInfo(info);
    AddMarkerCommand add(&session, marker, false);
    ChangeMarkerCommand change(&session, info, marker);
    // Removing and merging are the same command and differ only in the number given: 2 leads to
    // text 38 and 3 to text 39.
    ModifyMarkersCommand remove(&session, 2, {});
    ModifyMarkersCommand merge(&session, 3, {});
    EXPECT_EQ(add.getDescription(), QStringLiteral("Text 37"));
    EXPECT_EQ(change.getText(), QStringLiteral("Text 36"));
    EXPECT_EQ(remove.getDescription(), QStringLiteral("Text 38"));
    EXPECT_EQ(merge.getDescription(), QStringLiteral("Text 39"));
}

TEST_F(MarkerCommandsTest, AddMarkerShowsItsKindAndUndoRemovesIt)
{
    Options::QuillonOptions options(false);
    session.options = &options;
    SearchHistoryData& visibility = options.getSearchHistory();
    visibility.types = SearchHistoryData::Kind0Markers;   // takes hidden

    const FileMarker take = rangeMarker(session.markers, {100, 300}, "take 1", FileMarker::TakeKind);
    ASSERT_TRUE(history.execute(new AddMarkerCommand(&session, take, true), false));
    // An ASSERT, because the next line reads index 1.
    ASSERT_EQ(session.markers.size(), 2u);
    EXPECT_EQ(session.markers.markers[1].markerId, take.markerId);
    EXPECT_EQ(session.markers.getCurrentMarkerId(), take.markerId);
    // The bit for takes is added and the one set before stays.
    EXPECT_EQ(visibility.types, SearchHistoryData::Kind0Markers | SearchHistoryData::Takes);

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(session.markers.size(), 1u);
    ASSERT_TRUE(history.redo());
    // The redo has already put the marker back, so this runs the add on a list that contains it.
    history.getCommand(0)->execute();
    EXPECT_EQ(session.markers.size(), 2u) << "a repeated add never doubles the marker";
}

TEST_F(MarkerCommandsTest, ChangeMarkerFindsTheMarkerByIdAndIgnoresAMissingOne)
{
    session.markers.markers.push_back(rangeMarker(session.markers, {500, 600}, "old"));
    session.markers.markers.push_back(rangeMarker(session.markers, {700, 800}, "other"));
    FileMarker& marker = session.markers.markers[1];
    FileMarkerInfo earlier;
    // The earlier state has to be taken before the marker is edited in place; the command gets it
    // for undo and the edited marker for redo.
    marker.getInfo(earlier);
    marker.setDescription(QStringLiteral("new"));
    marker.range = FrameRange(900, 950);   // now sorts after "other"
    // Copied, because marker refers to slot 1 of the list, and after the command has sorted it
    // that slot holds "other".
    const int64_t id = marker.markerId;
    ASSERT_TRUE(history.execute(new ChangeMarkerCommand(&session, earlier, marker), false));
    // {900, 950} now follows {700, 800}, so the marker has moved from index 1 to 2. The undo below
    // brings it back to 1.
    EXPECT_EQ(session.markers.markers[2].description, QStringLiteral("new"));
    EXPECT_EQ(session.markers.markers[2].fileId, 12);

    ASSERT_TRUE(history.undo());
    ASSERT_EQ(session.markers.markers[1].markerId, id);
    EXPECT_EQ(session.markers.markers[1].description, QStringLiteral("old"));
    EXPECT_EQ(session.markers.markers[1].range, FrameRange(500, 600));

    // With the marker gone the redo finds no such id. It still succeeds, and the list stays as it
    // was.
    session.markers.removeMarkerById(id);
    const std::vector<FrameRange> before = rangesOf(session.markers);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(rangesOf(session.markers), before);
}

TEST_F(MarkerCommandsTest, ModifyMarkersSwapsWholeLists)
{
    session.markers.markers.push_back(rangeMarker(session.markers, {10, 20}, "a"));
    session.markers.markers.push_back(rangeMarker(session.markers, {30, 40}, "b"));
    FileMarkerInfoList earlier;
    session.markers.copyToInfos(earlier);
    session.markers.markers.pop_back();   // the user deleted "b"
    // Only the earlier list is handed over. The later one is what the session holds now, which is
    // why "b" has to be removed before the command runs.
    ASSERT_TRUE(history.execute(new ModifyMarkersCommand(&session, 2, earlier), true));
    EXPECT_EQ(session.markers.size(), 2u);
    ASSERT_TRUE(history.undo());
    // The refresh brings the whole-file marker to the length of no audio.
    EXPECT_EQ(rangesOf(session.markers), (std::vector<FrameRange>{{0, 0}, {10, 20}, {30, 40}}));
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(rangesOf(session.markers), (std::vector<FrameRange>{{0, 0}, {10, 20}}));
}

TEST_F(MarkerCommandsTest, AfterASaveUndoAndRedoUseThePermanentIds)
{
    const FileMarker added = rangeMarker(session.markers, {100, 200}, "a");
    ASSERT_TRUE(history.execute(new AddMarkerCommand(&session, added, false), false));
    FileMarkerInfoList earlier;
    session.markers.copyToInfos(earlier);
    FileMarker& live = session.markers.markers[1];
    FileMarkerInfo beforeChange;
    live.getInfo(beforeChange);
    live.setDescription(QStringLiteral("b"));
    // The history now holds the add and the change, both with the temporary id of the marker.
    ASSERT_TRUE(history.execute(new ChangeMarkerCommand(&session, beforeChange, live), false));

    // The save gives the temporary ids permanent ones.
    const MarkerIdMap idMap{{added.markerId, 501}, {session.markers.markers[0].markerId, 500}};
    for (FileMarker& marker : session.markers.markers)
        marker.markerId = idMap.at(marker.markerId);
    AdjustIDsVisitor visitor(idMap, 44);
    // The commands keep ids of their own. Without this visit the undo would look for the temporary
    // id, find no marker and leave the list as it is.
    history.visitAll(visitor);

    ASSERT_TRUE(history.undo());   // the change, found by its new id
    EXPECT_EQ(session.markers.findMarkerById(501)->description, QStringLiteral("a"));
    ASSERT_TRUE(history.undo());   // the add
    EXPECT_EQ(session.markers.findMarkerById(501), nullptr);
    ASSERT_TRUE(history.redo());
    ASSERT_NE(session.markers.findMarkerById(501), nullptr);
    // 44 is the file id given to the visitor, not the session's 12: the redone marker carries what
    // the visit wrote into the command.
    EXPECT_EQ(session.markers.findMarkerById(501)->fileId, 44);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(session.markers.findMarkerById(501)->description, QStringLiteral("b"));
    EXPECT_EQ(session.markers.size(), 2u);
}

TEST(AdjustIDsVisitorTest, VisitsEveryCommand)
{
    class Counting : public Command
    {
    public:
        void execute() override {}
        void undo() override {}
        // Each visit adds the size of the map and the file id, here 1 + 2 = 3, so the sum shows
        // both that the visit came and what it passed on.
        void adjustIds(const MarkerIdMap& map, int64_t fileId) override { seen += static_cast<int>(map.size() + fileId); }
        int seen = 0;
    };
    CommandHistory history(10);
    // The history owns both commands. They stay alive after the undo, so their counts can be read
    // at the end.
    auto* a = new Counting;
    auto* b = new Counting;
    history.execute(a, false);
    history.execute(b, false);
    history.undo();   // also the undone one
    const MarkerIdMap map{{-1, 1}};
    AdjustIDsVisitor visitor(map, 2);
    EXPECT_TRUE(visitor.visit(*a)) << "goes on with the next command";
    history.visitAll(visitor);
    // Two visits for a, the direct one and that of visitAll, make 6. The undone b gets only the
    // second, 3.
    EXPECT_EQ(a->seen, 6);
    EXPECT_EQ(b->seen, 3);
}

}  // namespace
