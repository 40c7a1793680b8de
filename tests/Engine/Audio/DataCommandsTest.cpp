/*
 * Checks the commands that edit the time line by rearranging a segment table, where each entry
 * maps time line frames to frames of a source. A Session joins a fake source store, a command
 * history and a copy buffer; tests run commands through the history, then compare the table's
 * entries and the samples read through them. Commands register a list of their own in the table,
 * and destroying one lets the store drop source frames that nothing refers to any more. The last
 * test runs long random edit sequences beside a plain vector model to check that this compaction
 * loses no needed frame.
 */
#include "Commands/AudioFileRecordCommand.h"
#include "Audio/Command.h"
#include "Audio/DataCommands.h"
#include "Audio/FakeSourceStoreTestSupport.h"
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace FileManagerCommands;

namespace {

// Entries are {start, source id, delta}: time line frame t reads source frame t + delta, up to the
// start of the next entry or, for the last one, up to total.
SegmentList segments(std::initializer_list<SegmentEntry> entries, int32_t total)
{
    return makeSegmentList(entries, total);
}

// What the transform of these tests does to a sample; exact in float for
// the integer-valued samples used here.
float transformed(float x)
{
    return x + 65536.0f;
}

// Counts how often a transform found its source compacted when it ran again.
int compactedRenders = 0;

// Plays the part of a clipboard. The tests execute it directly and keep it outside the history, so
// its undo has nothing to do.
class TestCopyCommand : public DataCopyCommand
{
public:
    using DataCopyCommand::DataCopyCommand;
    void execute() override { copyFromTimeLine(); }
    void undo() override {}
};

// Renders its range through the store into its own source from frame 0,
// as the audio transforms do.
class TestTransformCommand : public DataTransformCommand
{
public:
    // The new source id is created while the base is constructed, so a transform owns a source
    // before it has rendered anything.
    TestTransformCommand(FakeSourceStore& store, int32_t start, int32_t end)
        : DataTransformCommand(&store.table, start, end, store.createSourceFile()), store(store)
    {
    }
    void execute() override
    {
        // Held from the look at the hole records until the switch, so the render and the table
        // change form one step.
        QMutexLocker lock(store.getStoreMutex());
        // A hole record for the own source means that frames were removed from it while the
        // transform was undone.
        if (segmentTable->holeRecords.count(sourceId) != 0)
            ++compactedRenders;
        // The render fills the source from frame 0 again, so what compaction left there has to go
        // first.
        store.truncateSource(sourceId, 0);
        // Must come before switchToOwnSource(): afterwards the main list maps this range to the
        // transform's own source, and the input could no longer be read through it.
        std::vector<float> frames = store.readRange(segmentTable->mainList, range.start, range.end);
        std::transform(frames.begin(), frames.end(), frames.begin(), transformed);
        store.sources[sourceId] = frames;
        switchToOwnSource();
    }
    void undo() override { switchBack(); }

    // The store must outlive the command, as Session's order of destruction ensures.
    FakeSourceStore& store;
};

// Renders nothing, so a test can fill its segment list by hand.
class BareTransform : public DataTransformCommand
{
public:
    using DataTransformCommand::DataTransformCommand;
    void execute() override {}
    void undo() override {}
};

// Supplies a description of its own, so the test can see what getText() adds to it.
class DescribedDelete : public DataDeleteCommand
{
public:
    using DataDeleteCommand::DataDeleteCommand;
    QString getDescription() const override { return QStringLiteral("Delete 1.000 - 2.000"); }
};

// A store with the loaded file (source 0, persistent) on the time line.
struct Session
{
    explicit Session(int32_t frames, int32_t maxSteps = 50) : history(maxSteps)
    {
        store.setSource(0, rampFrames(frames, 0), true);
        // The whole file becomes one entry, time line frame t reading frame t of source 0.
        store.table.resetToSource(0, frames);
    }
    ~Session()
    {
        // Commands go before the table they are registered in.
        copyBuffer.reset();
        history.clear();
    }
    SegmentTable& table() { return store.table; }

    FakeSourceStore store;
    CommandHistory history;
    std::unique_ptr<TestCopyCommand> copyBuffer;
};

// Frames [10, 20) are removed, so the second entry starts at 10 with delta 10: time line frame 10
// reads source frame 20. The command's own list keeps the cut part at its old place, which is what
// undo puts back.
TEST(DataCommandsTest, CuttingTenFramesOutOfAHundredAndUndoingIt)
{
    Session s(100);
    auto* cut = new DataDeleteCommand(&s.table(), 10, 20);
    ASSERT_TRUE(s.history.execute(cut, false));

    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}, {10, 0, 10}}, 90));
    EXPECT_EQ(*cut->segmentList, segments({{10, 0, 0}}, 20));
    std::vector<float> expected = rampFrames(100, 0);
    expected.erase(expected.begin() + 10, expected.begin() + 20);
    EXPECT_EQ(s.store.readTimeLine(), expected);

    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}}, 100));
    EXPECT_EQ(s.store.readTimeLine(), rampFrames(100, 0));
}

// Only the second delete is undone and redone, so the compared table also still contains the first
// one.
TEST(DataCommandsTest, UndoThenRedoOfADeleteGivesTheSameTable)
{
    Session s(300);
    s.history.execute(new DataDeleteCommand(&s.table(), 50, 60), false);
    s.history.execute(new DataDeleteCommand(&s.table(), 100, 180), false);
    const SegmentList afterFirst = s.table().mainList;
    s.history.undo();
    s.history.redo();
    EXPECT_EQ(s.table().mainList, afterFirst);
}

TEST(DataCommandsTest, RegistrationLastsAsLongAsTheCommand)
{
    Session s(100);
    SegmentTable& table = s.table();
    // A key other than 0 shows that the id is taken from this counter, which then moves on to 6.
    table.nextCommandKey = 5;
    {
        DataDeleteCommand d(&table, 3, 9);
        EXPECT_EQ(d.id, 5);
        EXPECT_EQ(d.sourceId, -1);
        EXPECT_EQ(d.range, FrameRange(3, 9));
        EXPECT_EQ(table.nextCommandKey, 6);
        ASSERT_EQ(table.commandLists.count(5), 1u);
        // The command points into the table's map and holds no copy, so the list exists only while
        // the table keeps that entry.
        EXPECT_EQ(d.segmentList, &table.commandLists[5]);
        // Before the command has run, the list already ends at the end of the range.
        EXPECT_EQ(d.segmentList->total, 9);
        EXPECT_EQ(table.commands.at(5), &d);
    }
    EXPECT_EQ(table.commandLists.count(5), 0u);
    EXPECT_EQ(table.commands.count(5), 0u);
}

TEST(DataCommandsTest, TheLogTextAppendsTheFrameRange)
{
    Session s(100000);
    DescribedDelete d(&s.table(), 44100, 88200);
    EXPECT_EQ(d.getDescription(), QStringLiteral("Delete 1.000 - 2.000"));
    EXPECT_EQ(d.getText(), QStringLiteral("Delete 1.000 - 2.000 [44100,88200]"));
    // Without a description the range still follows its separating space, hence the leading blank
    // in the expected text.
    DataDeleteCommand plain(&s.table(), 1, 2);
    EXPECT_EQ(plain.getText(), QStringLiteral(" [1,2]"));
}

// Frames [0, 500) are copied and inserted at 1000. The paste's list starts at 1000 with delta
// -1000, so time line frame 1000 reads source frame 0.
TEST(DataCommandsTest, PasteIntoCoversTheMovedCopiedRange)
{
    Session s(2000);
    TestCopyCommand copy(&s.table(), 0, 500);
    copy.execute();
    EXPECT_EQ(*copy.segmentList, segments({{0, 0, 0}}, 500));
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}}, 2000));

    // The third argument acts as a length: 500 frames at position 1000 give the range [1000,
    // 1500).
    auto* paste = new DataPasteIntoCommand(&s.table(), 1000, copy.range.end, *copy.segmentList);
    EXPECT_EQ(paste->range, FrameRange(1000, 1500));
    EXPECT_EQ(*paste->segmentList, segments({{1000, 0, -1000}}, 1500));
    s.history.execute(paste, false);
    EXPECT_EQ(s.table().getTotal(), 2500);
    std::vector<float> expected = rampFrames(2000, 0);
    const std::vector<float> piece = rampFrames(500, 0);
    expected.insert(expected.begin() + 1000, piece.begin(), piece.end());
    EXPECT_EQ(s.store.readTimeLine(), expected);

    s.history.undo();
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}}, 2000));
}

// Source frames [5, 25) placed at 40 cover [40, 60) with delta 5 - 40 = -35. The rest of the file
// moves back by 20, so its entry at 60 has delta -20 and reads frame 40.
TEST(DataCommandsTest, InsertMapsTheSourceFramesAtThePosition)
{
    Session s(100);
    const int32_t src = s.store.addTemporarySource(rampFrames(30, 1000));
    auto* insert = new DataInsertCommand(&s.table(), src, 5, 25, 40);
    EXPECT_EQ(insert->sourceId, src);
    EXPECT_EQ(insert->range, FrameRange(40, 60));
    EXPECT_EQ(*insert->segmentList, segments({{40, src, -35}}, 60));
    s.history.execute(insert, false);
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}, {40, src, -35}, {60, 0, -20}}, 120));
    s.history.undo();
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}}, 100));
}

// Ten frames replace the thirty in [20, 50), which leaves 100 - 30 + 10 = 80. The file continues
// at 30 with delta 20, that is, at source frame 50.
TEST(DataCommandsTest, PasteOverReplacesTheRangeAndUndoPutsItBack)
{
    Session s(100);
    const int32_t src = s.store.addTemporarySource(rampFrames(10, 1000));
    const SegmentList copied = segments({{0, src, 0}}, 10);
    auto* over = new DataPasteOverCommand(&s.table(), 20, copied.total, copied, 50);
    EXPECT_EQ(over->range, FrameRange(20, 30));
    EXPECT_EQ(over->deleteCommand.range, FrameRange(20, 50));
    // The nested delete is a command in its own right, with its own key and list, so one paste
    // over registers two lists.
    EXPECT_NE(over->deleteCommand.id, over->id);
    EXPECT_EQ(s.table().commandLists.size(), 2u);

    // Compared only as greater than before: the test requires that the hook is called, not how
    // often.
    const int hooks = s.store.tableChangedCalls;
    s.history.execute(over, false);
    EXPECT_GT(s.store.tableChangedCalls, hooks);
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}, {20, src, -20}, {30, 0, 20}}, 80));
    EXPECT_EQ(*over->deleteCommand.segmentList, segments({{20, 0, 0}}, 50));

    const int beforeUndo = s.store.tableChangedCalls;
    s.history.undo();
    EXPECT_GT(s.store.tableChangedCalls, beforeUndo);
    EXPECT_EQ(s.table().mainList, segments({{0, 0, 0}}, 100));

    s.history.clear();
    EXPECT_TRUE(s.table().commandLists.empty());
    EXPECT_TRUE(s.table().commands.empty());
}

// Covers an empty and a reversed delete, an empty paste and an insert of no frames. Each must go
// through execute, undo and redo without altering the table or calling its change hook.
TEST(DataCommandsTest, EmptyRangesChangeNothing)
{
    Session s(100);
    const SegmentList original = s.table().mainList;
    const int hooks = s.store.tableChangedCalls;
    std::vector<Command*> commands{
        new DataDeleteCommand(&s.table(), 30, 30),
        new DataDeleteCommand(&s.table(), 40, 30),
        new DataPasteIntoCommand(&s.table(), 10, 10, SegmentList()),
        new DataInsertCommand(&s.table(), 0, 20, 20, 10),
    };
    for (Command* c : commands) {
        s.history.execute(c, false);
        EXPECT_EQ(s.table().mainList, original);
        s.history.undo();
        EXPECT_EQ(s.table().mainList, original);
        s.history.redo();
        EXPECT_EQ(s.table().mainList, original);
    }
    EXPECT_EQ(s.store.tableChangedCalls, hooks);
}

TEST(DataCommandsTest, DeletingTheLastReferenceReclaimsTheFrames)
{
    Session s(100);
    const int32_t src = s.store.addTemporarySource(rampFrames(40, 1000));
    // The time line grows to 140 frames, with the new source at [100, 140).
    s.history.execute(new DataInsertCommand(&s.table(), src, 0, 40, 100), false);   // appended
    // Cuts source frames [10, 30); from here on only the delete's list and the insert's list refer
    // to them.
    s.history.execute(new DataDeleteCommand(&s.table(), 110, 130), false);          // 20 of them cut
    EXPECT_EQ(s.store.frames(src).size(), 40u);

    // The insert falls off the front first: its source is still referenced
    // by the time line and by the delete's list.
    s.history.setMaxSteps(2);
    s.history.execute(new DataDeleteCommand(&s.table(), 0, 10), false);
    EXPECT_EQ(s.store.frames(src).size(), 40u);
    // Then the delete of the 20 frames: nothing can bring them back now.
    s.history.execute(new DataDeleteCommand(&s.table(), 0, 10), false);
    // The history now holds just the two deletes at the front, so source frames [10, 30) have no
    // user left and the source shrinks from 40 to 20.
    EXPECT_EQ(s.store.frames(src).size(), 20u);
    std::vector<float> expected = rampFrames(100, 0);
    expected.erase(expected.begin(), expected.begin() + 20);
    // Values 1000 to 1009 and 1030 to 1039 must still be read correctly, although the second group
    // has moved inside the compacted source.
    std::vector<float> kept = rampFrames(10, 1000);
    std::vector<float> tail = rampFrames(10, 1030);
    expected.insert(expected.end(), kept.begin(), kept.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(s.store.readTimeLine(), expected);
    EXPECT_EQ(s.store.frames(0).size(), 100u);   // the loaded file stays whole
}

// The list names source 5 twice, and source 4 is both in the list and the transform's own source.
// Each must still be handled once, in the order 3, 4, 5.
TEST(DataCommandsTest, DestructionCompactsEverySourceOnceInAscendingOrder)
{
    Session s(100);
    for (int32_t id : {3, 4, 5})
        s.store.setSource(id, rampFrames(20, 100.0f * static_cast<float>(id)));
    auto* t = new BareTransform(&s.table(), 0, 10, 4);
    *t->segmentList = segments({{0, 5, 0}, {3, 3, 0}, {6, 5, 1}, {8, 4, 0}}, 10);
    // Clears what the setup may have recorded, so that only the destructor's calls are compared.
    s.store.truncatedIds.clear();
    delete t;
    EXPECT_EQ(s.store.truncatedIds, (std::vector<int32_t>{3, 4, 5}));
}

// With closing set, a destroyed command neither compacts sources nor removes its list, although
// nothing else uses the source. Clearing the table then resets the flag.
TEST(DataCommandsTest, ClosingTheTableSkipsAllBookkeeping)
{
    Session s(100);
    const int32_t src = s.store.addTemporarySource(rampFrames(40, 1000));
    auto* insert = new DataInsertCommand(&s.table(), src, 0, 40, 0);
    s.history.execute(insert, false);
    s.history.undo();   // only the command's list refers to the source now
    const int32_t key = insert->id;

    s.table().closing = true;
    s.history.clear();
    EXPECT_EQ(s.store.frames(src).size(), 40u);
    EXPECT_EQ(s.store.truncateCalls, 0);
    EXPECT_EQ(s.table().commandLists.count(key), 1u);
    s.table().clear();
    EXPECT_FALSE(s.table().closing);
}

// After clear() the key counter starts again, so old and fresh both have key 0. The destructor of
// old must notice that the entry is no longer its own and leave it registered.
TEST(DataCommandsTest, ACommandOutlivingAClearedTableLeavesNewRegistrationsAlone)
{
    Session s(100);
    auto old = std::make_unique<DataDeleteCommand>(&s.table(), 10, 20);
    ASSERT_EQ(old->id, 0);
    s.table().clear();   // drops the lists; the key counter starts again
    DataDeleteCommand fresh(&s.table(), 30, 40);
    ASSERT_EQ(fresh.id, 0);
    // From clear() up to this point the list that old points to no longer exists, so old may only
    // be destroyed, not executed or read.
    old.reset();
    EXPECT_EQ(s.table().commands.at(0), &fresh);
    ASSERT_EQ(s.table().commandLists.count(0), 1u);
    EXPECT_EQ(fresh.segmentList, &s.table().commandLists[0]);

    // A key the table forgot without anyone reusing it.
    auto lone = std::make_unique<DataDeleteCommand>(&s.table(), 1, 2);
    // Here the command is still registered but its list is gone, and the destructor has to cope
    // with that.
    s.table().commandLists.erase(lone->id);
    lone.reset();
}

class RecordCounter : public CommandVisitor
{
public:
    bool visit(Command&) override
    {
        ++visited;
        return true;
    }
    int visited = 0;
};

// The search walks from the newest undoable command backwards, so a later delete is passed over
// and undone recordings are not seen.
TEST(DataCommandsTest, FindLastRecordCommandStopsAtTheNewestRecording)
{
    Session s(100);
    s.store.setSource(1, rampFrames(50, 5000));
    {
        FindLastRecordCommand finder;
        s.history.execute(new DataDeleteCommand(&s.table(), 0, 5), false);
        s.history.visitUndoable(finder);
        EXPECT_EQ(finder.found, nullptr);
    }
    // The delete above left 95 frames, so position 95 appends the first take at the end.
    auto* first = new AudioFileRecordCommand(&s.table(), 1, 0, 20, 95);
    auto* second = new AudioFileRecordCommand(&s.table(), 1, 20, 50, 0);
    s.history.execute(first, false);
    s.history.execute(second, false);
    s.history.execute(new DataDeleteCommand(&s.table(), 0, 5), false);

    FindLastRecordCommand finder;
    s.history.visitUndoable(finder);
    EXPECT_EQ(finder.found, second);

    // The first undo takes back the delete and the second one the later recording.
    s.history.undo();
    s.history.undo();   // the second take is undone: the first one is the last
    // A new finder is used because the earlier one still holds its result in found.
    FindLastRecordCommand again;
    s.history.visitUndoable(again);
    EXPECT_EQ(again.found, first);
}

// A transform's source is compacted while the transform is undone; running
// it again must make the frames that a later paste took from it readable.
TEST(DataCommandsTest, RedoingATransformAfterItsSourceWasCompacted)
{
    Session s(100);
    auto* transform = new TestTransformCommand(s.store, 0, 100);
    // Kept because the checks below look at this source while the transform is undone.
    const int32_t src = transform->sourceId;
    s.history.execute(transform, false);
    std::vector<float> expected = rampFrames(100, 0);
    std::transform(expected.begin(), expected.end(), expected.begin(), transformed);
    EXPECT_EQ(s.store.readTimeLine(), expected);

    s.copyBuffer = std::make_unique<TestCopyCommand>(&s.table(), 40, 60);
    s.copyBuffer->execute();
    // The copy of [40, 60) has to report 20 as its range end, since the paste takes that value as
    // the length.
    auto* paste = new DataPasteIntoCommand(&s.table(), 100, s.copyBuffer->range.end, *s.copyBuffer->segmentList);
    s.history.execute(paste, false);
    const std::vector<float> pasted(expected.begin() + 40, expected.begin() + 60);
    expected.insert(expected.end(), pasted.begin(), pasted.end());
    EXPECT_EQ(s.store.readTimeLine(), expected);

    s.history.undo();
    s.history.undo();
    // A new copy drops the old one: only the undone paste still needs
    // frames [40, 60) of the transform's source.
    s.copyBuffer = std::make_unique<TestCopyCommand>(&s.table(), 0, 10);
    s.copyBuffer->execute();
    // Of the 100 rendered frames only [40, 60) survive. The 40 frames in front are recorded as a
    // hole; the tail after 60 is cut off without a record.
    EXPECT_EQ(s.store.frames(src).size(), 20u);
    EXPECT_EQ(s.table().holeRecords[src], (std::vector<FrameRange>{{0, 40}}));

    // The first redo renders all 100 frames again, the second one pastes frames [40, 60) from
    // them. The paste would read wrong frames if its list still pointed at the compacted
    // positions.
    s.history.redo();
    s.history.redo();
    EXPECT_EQ(s.store.readTimeLine(), expected);
    EXPECT_EQ(s.store.missingReads, 0);
    EXPECT_EQ(s.table().holeRecords.count(src), 0u);
}

// ------------------------------------------------------- random sequences

// The session's time line next to a plain vector model: one model state per
// history position, so undo and redo only move through them.
class RandomSession
{
public:
    RandomSession(uint32_t seed, int32_t maxSteps) : rng(seed), session(200, maxSteps)
    {
        states.push_back(rampFrames(200, 0));
    }

    // Both bounds are included, and lo must not be greater than hi.
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    // The state index is the history position: states[0] is the time line with every stored
    // command undone.
    const std::vector<float>& current() const { return states[static_cast<size_t>(session.history.getPosition())]; }
    int32_t total() const { return static_cast<int32_t>(current().size()); }

    // The caller builds next from current() beforehand, because the position changes as soon as
    // the command runs.
    void push(Command* command, std::vector<float> next)
    {
        // The history drops its undone commands before a new one runs, so the model drops the
        // states after the current position too.
        states.resize(static_cast<size_t>(session.history.getPosition()) + 1);
        states.push_back(std::move(next));
        ASSERT_TRUE(session.history.execute(command, false));
        // When the oldest command falls off the front, the state before it can no longer be
        // reached. Removing it keeps the number of states at count + 1 and the positions aligned.
        while (states.size() > static_cast<size_t>(session.history.getCount()) + 1)
            states.pop_front();
    }

    // Returns a range of at least one frame and at most longest, cut off at the end; it needs a
    // time line that is not empty. With 200 frames, longest 40 and a start of 190, the end lies in
    // 191 to 200.
    std::pair<int32_t, int32_t> pickRange(int32_t longest)
    {
        const int32_t a = pick(0, total() - 1);
        return {a, pick(a + 1, std::min(total(), a + longest))};
    }

    void step()
    {
        SegmentTable* table = &session.store.table;
        int kind = pick(0, 99);
        // Now and then the user only steps through the history and copies.
        if (browsing > 0) {
            --browsing;
            const int k = pick(0, 99);
            // While browsing, about 40 percent of the steps undo, 35 percent redo and 25 percent
            // copy. No new edit cuts off the redo side, so commands stay undone long enough for
            // their sources to be compacted.
            kind = k < 40 ? 70 : k < 75 ? 90 : 30;
        } else if (kind >= 96 && kind < 98) {
            browsing = pick(5, 20);
            return;
        }
        // An empty time line forces an insert whatever kind says, since the branches below need at
        // least one frame to pick a range.
        if (total() == 0 || (kind < 10 && total() < 600)) {   // insert part of a new source
            const int32_t length = pick(1, 60);
            // Each source starts at its own multiple of 1000 and has at most 60 frames, so a frame
            // read from the wrong source shows up as a different value.
            const int32_t src = session.store.addTemporarySource(rampFrames(length, 1000.0f * ++sourcesMade));
            const int32_t a = pick(0, length - 1);
            const int32_t b = pick(a + 1, length);
            const int32_t at = pick(0, total());
            std::vector<float> next = current();
            const std::vector<float>& frames = session.store.frames(src);
            next.insert(next.begin() + at, frames.begin() + a, frames.begin() + b);
            push(new DataInsertCommand(table, src, a, b, at), std::move(next));
        } else if (kind < 24) {   // cut
            // Longer cuts above 400 frames keep the time line from growing without end.
            const auto r = pickRange(total() > 400 ? 200 : 40);
            std::vector<float> next = current();
            next.erase(next.begin() + r.first, next.begin() + r.second);
            push(new DataDeleteCommand(table, r.first, r.second), std::move(next));
        } else if (kind < 42) {   // a new copy replaces the old one
            const auto r = pickRange(50);
            // The new copy is built before the old one is destroyed, so for a moment both are
            // registered; destroying the old one may compact sources.
            session.copyBuffer = std::make_unique<TestCopyCommand>(table, r.first, r.second);
            session.copyBuffer->execute();
            clipboard.assign(current().begin() + r.first, current().begin() + r.second);
        } else if (kind < 44) {   // the copy is dropped
            session.copyBuffer.reset();
            clipboard.clear();
        } else if (kind < 52 && session.copyBuffer && total() < 600) {   // paste into
            const int32_t at = pick(0, total());
            std::vector<float> next = current();
            next.insert(next.begin() + at, clipboard.begin(), clipboard.end());
            push(new DataPasteIntoCommand(table, at, session.copyBuffer->range.end, *session.copyBuffer->segmentList),
                 std::move(next));
        } else if (kind < 60 && session.copyBuffer) {   // paste over
            // Also reached by the paste numbers above when the time line has 600 frames or more.
            // Without a copy buffer they go on to the transform instead.
            const auto r = pickRange(40);
            std::vector<float> next = current();
            next.erase(next.begin() + r.first, next.begin() + r.second);
            next.insert(next.begin() + r.first, clipboard.begin(), clipboard.end());
            push(new DataPasteOverCommand(table, r.first, session.copyBuffer->range.end,
                                          *session.copyBuffer->segmentList, r.second),
                 std::move(next));
        } else if (kind < 70) {   // transform
            const auto r = pickRange(150);
            std::vector<float> next = current();
            std::transform(next.begin() + r.first, next.begin() + r.second, next.begin() + r.first, transformed);
            push(new TestTransformCommand(session.store, r.first, r.second), std::move(next));
        } else if (kind < 84) {   // undo and redo come in runs, as users step through
            // May ask for more steps than there are. A refused undo leaves the position alone, and
            // the model follows the position, so nothing else needs updating.
            for (int n = pick(1, 3); n > 0; --n)
                session.history.undo();
        } else if (kind < 96) {
            for (int n = pick(1, 3); n > 0; --n)
                session.history.redo();
        } else if (kind < 99) {
            session.history.discardRedoCommands();
            states.resize(static_cast<size_t>(session.history.getPosition()) + 1);
        } else {
            // Includes 0, which the history treats as one command. The limit applies from the next
            // command on, and push() then follows the new count.
            session.history.setMaxSteps(pick(0, 6));
        }
    }

    void check()
    {
        ASSERT_EQ(states.size(), static_cast<size_t>(session.history.getCount()) + 1);
        ASSERT_EQ(session.store.readTimeLine(), current());
        if (session.copyBuffer) {
            // The copy must still read what was copied, whatever edits, undos and compactions came
            // since.
            ASSERT_EQ(session.store.readList(*session.copyBuffer->segmentList), clipboard);
        }
        ASSERT_EQ(session.store.missingReads, 0);
    }

    // With every command gone, each temporary source holds exactly the
    // frames that the time line still maps.
    void checkFullyCompacted()
    {
        // Must be a copy: clear() sets the position to 0, where current() would return another
        // state, so the last state is put back as the only one.
        const std::vector<float> last = current();
        session.copyBuffer.reset();
        session.history.clear();
        states.assign(1, last);
        ASSERT_EQ(session.store.readTimeLine(), last);
        std::map<int32_t, std::set<int32_t>> used;
        const SegmentList& main = session.store.table.mainList;
        for (size_t i = 0; i < main.entries.size(); ++i) {
            // Collects the source frames in use. The set counts a frame once even if several
            // entries map it.
            for (int32_t t = main.entries[i].start; t < main.entryEnd(i); ++t)
                used[main.entries[i].sourceId].insert(t + main.entries[i].delta);
        }
        for (const auto& source : session.store.sources) {
            // The loaded file is persistent and is never shortened.
            if (source.first == 0) {
                EXPECT_EQ(source.second.size(), 200u);
                continue;
            }
            // A source that no entry maps gets an empty set here, so it is expected to hold no
            // frames.
            const std::set<int32_t>& frames = used[source.first];
            EXPECT_EQ(source.second.size(), frames.size()) << "source " << source.first;
            if (!frames.empty()) {
                // With n distinct frames, a highest index of n - 1 means they fill 0 to n - 1
                // without a gap; 20 frames must end at 19.
                EXPECT_EQ(*frames.rbegin(), static_cast<int32_t>(frames.size()) - 1) << "source " << source.first;
            }
        }
        EXPECT_TRUE(session.store.table.commandLists.empty());
        EXPECT_TRUE(session.store.table.commands.empty());
    }

    std::mt19937 rng;
    Session session;
    // A deque, because states are added at the back and removed at the front.
    std::deque<std::vector<float>> states;
    std::vector<float> clipboard;
    int sourcesMade = 0;
    int browsing = 0;
};

TEST(DataCommandsTest, RandomEditSequencesKeepEveryFrame)
{
    // The counter is shared by the whole program and other tests raise it too, so it starts again
    // from zero here.
    compactedRenders = 0;
    int blockMoves = 0;
    for (uint32_t seed : {11u, 23u, 37u, 41u, 59u, 73u, 89u, 97u}) {
        SCOPED_TRACE(seed);
        // Gives limits from 2 to 5 for these seeds, for example 11 % 5 + 1 = 2, so commands fall
        // off the front often.
        RandomSession run(seed, static_cast<int32_t>(seed % 5) + 1);
        for (int step = 0; step < 500; ++step) {
            SCOPED_TRACE(step);
            run.step();
            run.check();
            // A failed ASSERT inside step() or check() returns only from that function, so the
            // loop has to stop by itself.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        run.checkFullyCompacted();
        blockMoves += run.session.store.applyBlockMovesCalls;
    }
    // The sequences did exercise compaction and the restoring of
    // transform sources.
    EXPECT_GT(blockMoves, 0);
    EXPECT_GT(compactedRenders, 0);
}

}  // namespace
