/*
 * Checks the segment lists that describe a time line made of pieces of source files, and the table
 * that holds them. An entry covers the time line from its start to the next entry's start, or to
 * the list's total, and its delta added to a time line frame gives the source frame. The tests
 * begin with edits on single lists, go on to appending, resetting and copying the table, and end
 * with compaction, which drops unreferenced source frames and adjusts the deltas, and with the way
 * back to the full source. Fixed cases spell out the resulting lists; random ones compare the
 * frames read.
 */
#include "Audio/SegmentTable.h"
#include "Audio/FakeSourceStoreTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int32_t A = 0;   // the loaded file
constexpr int32_t B = 3;
constexpr int32_t C = 4;

using L = SegmentList;

// The total is given separately because the last entry has no successor from which its end could
// be taken.
SegmentList list(std::initializer_list<SegmentEntry> entries, int32_t total)
{
    return makeSegmentList(entries, total);
}

// ------------------------------------------------------------ list basics

TEST(SegmentTableTest, MergeAdjacentJoinsOnlyEqualNeighbours)
{
    struct Case
    {
        L in;
        L expected;
    };
    // Neighbours join when source and delta are both equal, as the source then runs on without a
    // jump. In the first case the entry at 10 melts into the one at 0, but the entry at 30 stays
    // although it equals the first, since source 2 lies between. In the third, delta 3 after delta
    // 0 skips source frames, so nothing joins.
    const Case cases[] = {
        {list({{0, 1, 0}, {10, 1, 0}, {20, 2, 5}, {30, 1, 0}}, 40), list({{0, 1, 0}, {20, 2, 5}, {30, 1, 0}}, 40)},
        {list({{0, 1, 0}, {5, 1, 0}, {9, 1, 0}}, 12), list({{0, 1, 0}}, 12)},
        {list({{0, 1, 0}, {5, 1, 3}, {9, 2, 3}}, 12), list({{0, 1, 0}, {5, 1, 3}, {9, 2, 3}}, 12)},
        {list({{3, 1, 0}}, 12), list({{3, 1, 0}}, 12)},
        {list({}, 0), list({}, 0)},
    };
    for (const Case& c : cases) {
        L l = c.in;
        l.mergeAdjacent();
        EXPECT_EQ(l, c.expected);
    }
}

TEST(SegmentTableTest, MoveToKeepsTheSourceFramesUnderEveryEntry)
{
    L l = list({{500, 1, 7}, {520, 2, -500}}, 600);
    // The return value is the shift, 100 - 500 = -400, and each delta takes the opposite: 7
    // becomes 407, so the first frame still reads source frame 507 (500 + 7 before, 100 + 407
    // after). The total shifts along, from 600 to 200.
    EXPECT_EQ(l.moveTo(100), -400);
    EXPECT_EQ(l, list({{100, 1, 407}, {120, 2, -100}}, 200));

    // Without entries there is no start to move: the shift is 0 and the total stays.
    L empty = list({}, 30);
    EXPECT_EQ(empty.moveTo(100), 0);
    EXPECT_EQ(empty, list({}, 30));
}

TEST(SegmentTableTest, FindEntryReturnsTheEntryHoldingTheFrame)
{
    const L l = list({{5, 1, 0}, {10, 2, 0}, {25, 1, 9}}, 40);
    // Frames before the first start give -1, but the last entry is treated as open-ended: 40 and
    // 1000 lie at or beyond the total of 40 and still give entry 2. A caller that cares about the
    // end has to compare with the total itself.
    const std::pair<int32_t, int> cases[] = {{-1, -1}, {4, -1}, {5, 0}, {9, 0}, {10, 1},
                                             {24, 1}, {25, 2}, {39, 2}, {40, 2}, {1000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(l.findEntry(c.first), c.second) << "frame " << c.first;
    EXPECT_EQ(list({}, 0).findEntry(0), -1);
}

TEST(SegmentTableTest, CollectSourceIdsSortsAndRemovesDuplicates)
{
    // The vector is filled beforehand, to show that the call adds to the ids already there and
    // then sorts and thins out the whole: 2 and 7 survive, and 3, used by two entries, appears
    // once.
    std::vector<int32_t> ids{7, 2};
    list({{0, 3, 0}, {5, 1, 0}, {8, 3, 2}, {9, 7, 0}}, 10).collectSourceIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 7}));
}

TEST(SegmentTableTest, CollectReferencesGivesEachEntryOfTheSourceWithItsEnd)
{
    L l = list({{0, 3, 0}, {5, 1, 0}, {8, 3, 2}}, 10);
    std::vector<SegmentReference> refs;
    l.collectReferences(3, refs);
    ASSERT_EQ(refs.size(), 2u);
    // The references point into the list's own entries, not at copies, so they hold only as long
    // as the entries vector is not reallocated. The ends are derived: 5 is the start of the next
    // entry, though that belongs to another source, and 10 is the total.
    EXPECT_EQ(refs[0].entry, &l.entries[0]);
    EXPECT_EQ(refs[0].end, 5);
    EXPECT_EQ(refs[1].entry, &l.entries[2]);
    EXPECT_EQ(refs[1].end, 10);
}

// ----------------------------------------------------------- list edits

enum class Op { Cut, CutNoMerge, Copy, Insert, Replace };

// One edit with the lists before and after it. Lists cut out, copied or passed in keep time line
// positions: they start at the range's start instead of at 0.
struct EditCase
{
    const char* name;
    L target;
    Op op;
    // For an insert the start is the place and the length is how far the entries behind it move;
    // nothing in the range is removed.
    FrameRange range;
    L argument;   // the inserted or replacing list
    L expected;
    // After a cut or copy the out list's total is the end of the range. A replace sets only the
    // entries and leaves the total, hence the 77 of the stale list in those cases.
    L expectedOut;
};

TEST(SegmentTableTest, RangeEditsFollowTheirRules)
{
    // In the first case, cutting [10, 20) leaves an entry at 10 with delta 10, so time line frame
    // 10 now reads source frame 20. In "cut rejoins the two sides" the last entry moves from 20 to
    // 10 and its delta from -10 to 0, which equals the first entry's, so the two merge; the case
    // without merging keeps them apart. "insert the kept list back" is the undo of the first case
    // and has to end in the single entry it started from.
    const EditCase cases[] = {
        {"cut inside one entry", list({{0, A, 0}}, 100), Op::Cut, {10, 20}, {},
         list({{0, A, 0}, {10, A, 10}}, 90), list({{10, A, 0}}, 20)},
        {"cut at an entry start takes it whole", list({{0, A, 0}, {20, B, 80}}, 100), Op::Cut, {20, 30}, {},
         list({{0, A, 0}, {20, B, 90}}, 90), list({{20, B, 80}}, 30)},
        {"cut across two entries", list({{0, A, 0}, {20, B, 80}}, 100), Op::Cut, {15, 25}, {},
         list({{0, A, 0}, {15, B, 90}}, 90), list({{15, A, 0}, {20, B, 80}}, 25)},
        {"cut ending at an entry start", list({{0, A, 0}, {20, B, 80}}, 100), Op::Cut, {10, 20}, {},
         list({{0, A, 0}, {10, B, 90}}, 90), list({{10, A, 0}}, 20)},
        {"cut everything", list({{0, A, 0}, {20, B, 80}}, 100), Op::Cut, {0, 100}, {}, list({}, 0),
         list({{0, A, 0}, {20, B, 80}}, 100)},
        {"cut the tail", list({{0, A, 0}}, 100), Op::Cut, {90, 100}, {}, list({{0, A, 0}}, 90),
         list({{90, A, 0}}, 100)},
        {"cut rejoins the two sides", list({{0, A, 0}, {10, B, 0}, {20, A, -10}}, 30), Op::Cut, {10, 20}, {},
         list({{0, A, 0}}, 20), list({{10, B, 0}}, 20)},
        {"cut without merging", list({{0, A, 0}, {10, B, 0}, {20, A, -10}}, 30), Op::CutNoMerge, {10, 20}, {},
         list({{0, A, 0}, {10, A, 0}}, 20), list({{10, B, 0}}, 20)},
        {"copy leaves the list", list({{0, A, 0}, {20, B, 80}}, 100), Op::Copy, {15, 25}, {},
         list({{0, A, 0}, {20, B, 80}}, 100), list({{15, A, 0}, {20, B, 80}}, 25)},
        {"insert inside an entry", list({{0, A, 0}}, 100), Op::Insert, {50, 60}, list({{50, C, -50}}, 60),
         list({{0, A, 0}, {50, C, -50}, {60, A, -10}}, 110), {}},
        {"insert at the start", list({{0, A, 0}}, 10), Op::Insert, {0, 5}, list({{0, C, 0}}, 5),
         list({{0, C, 0}, {5, A, -5}}, 15), {}},
        {"insert at an entry start", list({{0, A, 0}, {10, B, 0}}, 20), Op::Insert, {10, 15},
         list({{10, C, -10}}, 15), list({{0, A, 0}, {10, C, -10}, {15, B, -5}}, 25), {}},
        {"insert at the end", list({{0, A, 0}}, 10), Op::Insert, {10, 15}, list({{10, C, -10}}, 15),
         list({{0, A, 0}, {10, C, -10}}, 15), {}},
        {"insert the kept list back", list({{0, A, 0}, {10, A, 10}}, 90), Op::Insert, {10, 20},
         list({{10, A, 0}}, 20), list({{0, A, 0}}, 100), {}},
        {"insert into an empty list takes its total", list({}, 0), Op::Insert, {0, 9},
         list({{0, C, 7}, {4, B, 1}}, 42), list({{0, C, 7}, {4, B, 1}}, 42), {}},
        {"replace continuing the entry before", list({{0, A, 0}}, 100), Op::Replace, {10, 20},
         list({{10, A, 0}}, 20), list({{0, A, 0}}, 100), list({{10, A, 0}}, 77)},
        {"replace inside an entry", list({{0, A, 0}}, 100), Op::Replace, {10, 20}, list({{10, C, -10}}, 20),
         list({{0, A, 0}, {10, C, -10}, {20, A, 0}}, 100), list({{10, A, 0}}, 77)},
        {"replace continued by the entry after", list({{0, A, 0}, {20, B, -20}}, 40), Op::Replace, {10, 20},
         list({{10, B, -20}}, 20), list({{0, A, 0}, {10, B, -20}}, 40), list({{10, A, 0}}, 77)},
        {"replace across two entries", list({{0, A, 0}, {20, B, 80}}, 100), Op::Replace, {15, 25},
         list({{15, C, -15}}, 25), list({{0, A, 0}, {15, C, -15}, {25, B, 80}}, 100),
         list({{15, A, 0}, {20, B, 80}}, 77)},
        {"replace the whole list", list({{0, A, 0}, {20, B, 80}}, 100), Op::Replace, {0, 100},
         list({{0, C, 0}}, 100), list({{0, C, 0}}, 100), list({{0, A, 0}, {20, B, 80}}, 77)},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        L target = c.target;
        L out = list({{1, 99, 99}}, 77);   // stale content that must be replaced
        switch (c.op) {
        case Op::Cut: target.cutRange(c.range, &out, true); break;
        case Op::CutNoMerge: target.cutRange(c.range, &out, false); break;
        case Op::Copy: target.copyRange(c.range, out); break;
        case Op::Insert: target.insertList(c.argument, c.range, true); break;
        case Op::Replace: target.replaceRange(c.argument, c.range, &out); break;
        }
        EXPECT_EQ(target, c.expected);
        // An insert has no out list, so the stale content is still in place and there is nothing
        // to compare.
        if (c.op != Op::Insert) {
            EXPECT_EQ(out, c.expectedOut);
        }
    }
}

TEST(SegmentTableTest, EditsOutsideTheListChangeNothing)
{
    const L original = list({{0, A, 0}, {20, B, 80}}, 100);
    // An empty range, a reversed one, one that ends past the total and one that starts before 0.
    // Each is refused as a whole, not clipped to the part that would fit.
    const FrameRange bad[] = {{20, 20}, {30, 10}, {90, 101}, {-5, 10}};
    for (const FrameRange& r : bad) {
        L l = original;
        L out = list({{1, 9, 9}}, 5);
        l.cutRange(r, &out, true);
        EXPECT_EQ(l, original);
        // The out list keeps its old content as well, so after a refused cut it must not be taken
        // for the frames removed.
        EXPECT_EQ(out, list({{1, 9, 9}}, 5));
        // The replacing list fits the range exactly, which leaves the range as the only ground for
        // refusing.
        l.replaceRange(list({{r.start, C, 0}}, r.end), r, nullptr);
        EXPECT_EQ(l, original);
    }
    L l = original;
    // The total itself, 100, would be a legal place, as "insert at the end" above shows; 101 would
    // leave a gap.
    l.insertList(list({{101, C, 0}}, 111), {101, 111}, true);   // beyond the end
    EXPECT_EQ(l, original);
    l.insertList(list({}, 10), {0, 10}, true);                  // nothing to insert
    EXPECT_EQ(l, original);
}

// The time line as (source, frame) pairs, one per frame.
using Flat = std::vector<std::pair<int32_t, int32_t>>;

// Expands each entry frame by frame: {{0, A, 0}, {10, A, 10}} with total 90 gives A's frames 0 to
// 9 and then 20 to 99. Two lists that are split differently but read the same frames come out
// equal.
Flat flatten(const L& l)
{
    Flat flat;
    for (size_t i = 0; i < l.entries.size(); ++i) {
        for (int32_t t = l.entries[i].start; t < l.entryEnd(i); ++t)
            flat.emplace_back(l.entries[i].sourceId, t + l.entries[i].delta);
    }
    return flat;
}

// Checks the form that the flattened comparison cannot see. A list without entries must have total
// 0, the first entry must begin at firstStart, and each entry must cover at least one frame, which
// also makes the starts strictly rising. With merged set, neighbours that could be one entry are
// an error.
void expectWellFormed(const L& l, int32_t firstStart, bool merged)
{
    if (l.entries.empty()) {
        EXPECT_EQ(l.total, 0);
        return;
    }
    EXPECT_EQ(l.entries.front().start, firstStart);
    for (size_t i = 0; i < l.entries.size(); ++i) {
        EXPECT_LT(l.entries[i].start, l.entryEnd(i)) << "empty entry " << i;
        if (merged && i > 0) {
            EXPECT_FALSE(l.entries[i].sourceId == l.entries[i - 1].sourceId
                         && l.entries[i].delta == l.entries[i - 1].delta)
                << "unmerged entry " << i;
        }
    }
}

// Random cuts, inserts and replacements checked frame by frame against the
// same edits on the flattened time line.
TEST(SegmentTableTest, RandomEditsMatchTheFlatTimeLine)
{
    // Fixed seeds make a failure repeatable, and the trace names the seed.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        L main = list({{0, 0, 0}}, 200);
        Flat model = flatten(main);
        int32_t nextSource = 10;
        // Stops at the first failure: once list and model differ, the later steps would only
        // repeat the same mismatch.
        for (int step = 0; step < 300 && !::testing::Test::HasFailure(); ++step) {
            const int32_t total = main.total;
            // With fewer than two frames left only inserts are drawn, so the list grows again and
            // the other edits have a range to pick from.
            const int kind = total < 2 ? 1 : pick(0, 2);
            if (kind == 0) {   // cut
                const int32_t s = pick(0, total - 1);
                const int32_t e = pick(s + 1, std::min(total, s + 60));
                L out;
                main.cutRange({s, e}, &out, true);
                const Flat removed(model.begin() + s, model.begin() + e);
                model.erase(model.begin() + s, model.begin() + e);
                EXPECT_EQ(flatten(out), removed);
                // The removed piece keeps its place, so its first entry starts at s. Whether its
                // entries are merged is not asked.
                expectWellFormed(out, s, false);
                EXPECT_EQ(out.total, e);
            } else if (kind == 1) {   // insert a moved piece of a new source
                const int32_t s = total == 0 ? 0 : pick(0, total);
                const int32_t n = pick(1, 40);
                // Each piece gets a new source id, from 10 upwards, so frames of an earlier piece
                // cannot pass for those of this one.
                L piece = list({{0, nextSource++, pick(0, 50)}}, n);
                if (pick(0, 1))
                    piece.entries.push_back({n / 2, piece.entries[0].sourceId, piece.entries[0].delta + 7});
                // With n = 1 the second entry would start at 1 / 2 = 0, like the first, and leave
                // that one empty, so it is taken off again.
                if (piece.entries.size() == 2 && piece.entries[1].start == 0)
                    piece.entries.pop_back();
                // Flattened before the move, so a move that changed the source frames would show
                // up in the comparison with the model.
                const Flat inserted = flatten(piece);
                piece.moveTo(s);
                main.insertList(piece, {s, s + n}, true);
                model.insert(model.begin() + s, inserted.begin(), inserted.end());
            } else {   // replace with a piece of a new source
                const int32_t s = pick(0, total - 1);
                const int32_t e = pick(s + 1, std::min(total, s + 50));
                // Sometimes continue the frames just before the range.
                L piece;
                // The piece takes over source and delta of the entry holding frame s - 1, so the
                // replacement has to merge with what stands before it. Random new sources would
                // not reach that case.
                if (s > 0 && pick(0, 1)) {
                    const SegmentEntry& before = main.entries[static_cast<size_t>(main.findEntry(s - 1))];
                    piece = list({{s, before.sourceId, before.delta}}, e);
                } else {
                    piece = list({{s, nextSource++, -s}}, e);
                }
                const Flat replacing = flatten(piece);
                L out;
                // Replacing fills in the entries but not the total. Without this line flatten
                // would end the last entry at 0 instead of at e.
                out.total = e;
                const Flat replaced(model.begin() + s, model.begin() + e);
                main.replaceRange(piece, {s, e}, &out);
                // A replacement has the length of its range, so the model is overwritten in place
                // and nothing behind it moves.
                std::copy(replacing.begin(), replacing.end(), model.begin() + s);
                EXPECT_EQ(flatten(out), replaced);
            }
            EXPECT_EQ(flatten(main), model);
            EXPECT_EQ(main.total, static_cast<int32_t>(model.size()));
            expectWellFormed(main, 0, true);
        }
    }
}

// ------------------------------------------------------------ table

TEST(SegmentTableTest, AppendingOneRecordingExtendsOneSegment)
{
    FakeSourceStore store;
    const int32_t rec = 1;
    store.setSource(rec, {});
    // The frames go into the source first and into the table second, because the table counts back
    // from the source's present end to find where they begin.
    store.appendToSource(rec, std::vector<float>(100, 0.5f));
    store.table.appendFrames(rec, 100);
    store.appendToSource(rec, std::vector<float>(100, 0.25f));
    store.table.appendFrames(rec, 100);
    EXPECT_EQ(store.table.mainList, list({{0, rec, 0}}, 200));
    // Appending no frames must not leave an empty entry behind.
    store.table.appendFrames(rec, 0);
    EXPECT_EQ(store.table.mainList, list({{0, rec, 0}}, 200));
}

TEST(SegmentTableTest, AppendingAfterOtherWritesStartsANewSegment)
{
    // The source grows by 30 frames the time line does not get. When 50 more are appended it holds
    // 180, so they begin at 180 - 50 = 130; at time line frame 100 that is delta 30, unlike the 0
    // before, and a new entry is needed. The other source begins at its own frame 0, which at time
    // line frame 150 means delta -150.
    FakeSourceStore store;
    const int32_t rec = 1;
    store.setSource(rec, std::vector<float>(100, 0.0f));
    store.table.appendFrames(rec, 100);
    store.appendToSource(rec, std::vector<float>(30, 0.0f));   // written elsewhere
    store.appendToSource(rec, std::vector<float>(50, 0.0f));
    store.table.appendFrames(rec, 50);
    EXPECT_EQ(store.table.mainList, list({{0, rec, 0}, {100, rec, 30}}, 150));

    const int32_t other = store.addTemporarySource(std::vector<float>(20, 0.0f));
    store.table.appendFrames(other, 20);
    EXPECT_EQ(store.table.mainList, list({{0, rec, 0}, {100, rec, 30}, {150, other, -150}}, 170));
}

TEST(SegmentTableTest, ResetClearAndAssignmentLeaveTheCommandRegistry)
{
    FakeSourceStore store;
    SegmentTable& table = store.table;
    // Only the presence of the key matters here, so no command object is needed.
    table.commands[4] = nullptr;
    table.commandLists[4] = list({{0, 2, 0}}, 10);
    table.holeRecords[2] = {{3, 9}};
    table.nextCommandKey = 5;
    table.closing = true;

    // A reset drops the commands' lists, the hole records, the key counter and the closing flag,
    // yet the registry of commands keeps its entry, and so it does after clear.
    table.resetToSource(0, 80);
    EXPECT_EQ(table.mainList, list({{0, 0, 0}}, 80));
    EXPECT_TRUE(table.commandLists.empty());
    EXPECT_TRUE(table.holeRecords.empty());
    EXPECT_EQ(table.nextCommandKey, 0);
    EXPECT_FALSE(table.closing);
    EXPECT_EQ(table.commands.size(), 1u);

    table.clear();
    EXPECT_EQ(table.mainList, list({}, 0));
    EXPECT_EQ(table.commands.size(), 1u);
}

TEST(SegmentTableTest, CopyAssignmentKeepsOwnerRegistryAndListNodes)
{
    FakeSourceStore storeA;
    FakeSourceStore storeB;
    SegmentTable& target = storeA.table;
    SegmentTable& source = storeB.table;

    target.commands[1] = nullptr;
    target.commandLists[1] = list({{0, 2, 0}}, 10);
    target.commandLists[2] = list({{0, 3, 0}}, 10);
    // A pointer to the list kept under key 1, as a command could hold it. The assignment must
    // write into this element; replacing the container's elements would leave the pointer
    // dangling.
    SegmentList* nodeOfKey1 = &target.commandLists[1];

    source.mainList = list({{0, 0, 0}, {5, 7, 1}}, 9);
    source.commandLists[1] = list({{2, 5, 5}}, 4);
    source.commandLists[6] = list({{1, 6, 0}}, 3);
    source.holeRecords[5] = {{0, 4}};
    source.nextCommandKey = 7;
    source.closing = true;
    // Registered in the source table only, so it would show if the assignment carried the registry
    // over.
    source.commands[6] = nullptr;

    target = source;
    // Owner and registry belong to the table itself and stay; lists, hole records, key counter and
    // closing flag come from the source. The list under key 2, which the source does not have,
    // must be gone, while the one under key 6 is new.
    EXPECT_EQ(target.owner, &storeA);
    EXPECT_EQ(target.mainList, source.mainList);
    EXPECT_EQ(target.commandLists, source.commandLists);
    EXPECT_EQ(target.holeRecords, source.holeRecords);
    EXPECT_EQ(target.nextCommandKey, 7);
    EXPECT_TRUE(target.closing);
    ASSERT_EQ(target.commands.size(), 1u);
    EXPECT_EQ(target.commands.begin()->first, 1);
    // A live command's pointer still leads to its own key's list.
    EXPECT_EQ(nodeOfKey1, &target.commandLists[1]);
    EXPECT_EQ(*nodeOfKey1, list({{2, 5, 5}}, 4));

    // Assigning the table to itself (through an alias) keeps its lists.
    const SegmentList before = target.mainList;
    const SegmentTable& self = target;
    target = self;
    EXPECT_EQ(target.mainList, before);
}

TEST(SegmentTableTest, ReplaceRangeWithSourceMapsTheRangeOntoFrameZero)
{
    FakeSourceStore store;
    store.table.mainList = list({{0, A, 0}, {20, B, 80}}, 100);
    SegmentList out;
    // Set by the caller, because replacing leaves the total of the out list alone.
    out.total = 25;
    store.table.replaceRangeWithSource(9, {15, 25}, &out);
    // Delta -15 maps time line frame 15 to source frame 0 and frame 24 to 9. The rest of the
    // second entry begins at 25 with its old delta, since nothing was shifted.
    EXPECT_EQ(store.table.mainList, list({{0, A, 0}, {15, 9, -15}, {25, B, 80}}, 100));
    EXPECT_EQ(out, list({{15, A, 0}, {20, B, 80}}, 25));
}

// ------------------------------------------------------------ compaction

TEST(SegmentTableTest, CompactingAnUnreferencedSourceTruncatesItToZero)
{
    FakeSourceStore store;
    store.setSource(A, rampFrames(100, 0), true);
    const int32_t temp = store.addTemporarySource(rampFrames(50, 1000));
    // The time line uses the loaded file alone, so no list refers to the temporary source.
    store.table.resetToSource(A, 100);

    store.table.compactSource(temp);
    EXPECT_TRUE(store.frames(temp).empty());
    // With nothing left to keep, the source is just cut to length 0 and no blocks are moved.
    EXPECT_EQ(store.applyBlockMovesCalls, 0);

    store.table.compactSource(A);   // the loaded file is never rewritten
    EXPECT_EQ(store.frames(A), rampFrames(100, 0));
    // The one truncation is that of the temporary source; the call for the loaded file added none.
    EXPECT_EQ(store.truncateCalls, 1);
}

TEST(SegmentTableTest, CompactionClosesTheGapBetweenReferences)
{
    FakeSourceStore store;
    store.probeMutex = true;
    const int32_t s = store.addTemporarySource(rampFrames(60, 0));
    store.table.mainList = list({{0, s, 0}, {10, s, 20}}, 20);   // source frames [0,10) and [30,40)
    const std::vector<float> before = store.readTimeLine();

    store.table.compactSource(s);

    EXPECT_EQ(store.frames(s).size(), 20u);
    // Source frames 30 to 39 moved down to 10 to 19, so the second delta fell from 20 to 0. The
    // entries now match, but compaction changes only deltas and leaves merging to others. The
    // unreferenced tail from 40 to 60 is cut off and does not count as a hole.
    EXPECT_EQ(store.table.mainList, list({{0, s, 0}, {10, s, 0}}, 20));
    EXPECT_EQ(store.lastHoles, (std::vector<FrameRange>{{10, 30}}));
    EXPECT_EQ(store.table.holeRecords[s], (std::vector<FrameRange>{{10, 30}}));
    EXPECT_EQ(store.readTimeLine(), before);
    EXPECT_EQ(store.unlockedRewrites, 0);
}

TEST(SegmentTableTest, CompactionSeesEveryCommandList)
{
    FakeSourceStore store;
    const int32_t s = store.addTemporarySource(rampFrames(100, 0));
    SegmentTable& table = store.table;
    table.mainList = list({{0, s, 50}}, 10);             // [50,60)
    table.commandLists[3] = list({{5, s, 5}}, 15);       // [10,20)
    table.commandLists[8] = list({{0, s, 20}}, 10);      // [20,30): touches the one before
    table.commandLists[9] = list({{40, s, 15}}, 50);     // [55,65): overlaps the main list
    // What the lists read is noted before compaction: their deltas will change, the frames behind
    // them must not.
    const std::vector<float> main = store.readTimeLine();
    const std::vector<float> l3 = store.readList(table.commandLists[3]);
    const std::vector<float> l9 = store.readList(table.commandLists[9]);

    table.compactSource(s);

    // Clusters [10,30) and [50,65) remain: holes [0,10) and [30,50).
    EXPECT_EQ(store.frames(s).size(), 35u);
    EXPECT_EQ(store.lastHoles, (std::vector<FrameRange>{{0, 10}, {30, 50}}));
    // The record gives each hole in the coordinates that hold once the holes before it are closed.
    // The second one was [30, 50) in the file, but closing [0, 10) first moves it to [20, 40).
    EXPECT_EQ(table.holeRecords[s], (std::vector<FrameRange>{{0, 10}, {20, 40}}));
    EXPECT_EQ(store.readTimeLine(), main);
    EXPECT_EQ(store.readList(table.commandLists[3]), l3);
    EXPECT_EQ(store.readList(table.commandLists[9]), l9);
    EXPECT_EQ(store.missingReads, 0);

    // Nothing more to close: a second pass changes nothing but the length.
    table.compactSource(s);
    EXPECT_EQ(store.frames(s).size(), 35u);
    // A pass that finds no gap must not add a record, or the way back would shift entries for a
    // hole that was not closed.
    EXPECT_EQ(table.holeRecords[s].size(), 2u);
}

TEST(SegmentTableTest, CompactionWorksWithoutAStoreMutex)
{
    FakeSourceStore store;
    store.useMutex = false;
    const int32_t s = store.addTemporarySource(rampFrames(40, 0));
    store.table.mainList = list({{0, s, 30}}, 10);
    store.table.compactSource(s);
    // Only frames 30 to 39 are referenced, so they end up at the front and the 30 before them go.
    EXPECT_EQ(store.frames(s), rampFrames(10, 30));
    EXPECT_EQ(store.table.mainList, list({{0, s, 0}}, 10));
}

// A transform's source is compacted while the transform is undone, then
// rendered again in full: every list must follow to the full coordinates.
struct RestoreCase
{
    const char* name;
    L main;
    // Lists in the source's full coordinates, each with the round before
    // whose compaction it is dropped (rounds or more: kept to the end).
    std::vector<std::pair<L, int>> lists;
    // How often the source is compacted. Lists dropped in between free more frames, so a later
    // round closes holes in coordinates the earlier ones have already shifted.
    int rounds;
    // Merging can join entries across a closed hole, which the restoration then has to split
    // again.
    bool mergeMainAfterEachRound;
};

// Notes what each list reads from the full source, compacts it round by round while lists drop
// out, then puts the full source back and restores the coordinates. After every step the remaining
// lists must read the noted frames. The given lists have to stay within the length of full.
void checkRestore(const RestoreCase& c, int32_t sourceId, const std::vector<float>& full)
{
    SCOPED_TRACE(c.name);
    FakeSourceStore store;
    store.setSource(A, rampFrames(20, 0), true);
    store.setSource(sourceId, full);
    SegmentTable& table = store.table;
    table.mainList = c.main;
    std::map<int32_t, std::vector<float>> expected;
    for (size_t k = 0; k < c.lists.size(); ++k) {
        table.commandLists[static_cast<int32_t>(k)] = c.lists[k].first;
        expected[static_cast<int32_t>(k)] = store.readList(c.lists[k].first);
    }
    const std::vector<float> expectedMain = store.readTimeLine();
    for (int round = 0; round < c.rounds; ++round) {
        for (size_t k = 0; k < c.lists.size(); ++k) {
            // Dropped before the compaction of this round, so the frames only this list used
            // become a hole now.
            if (c.lists[k].second == round) {
                table.commandLists.erase(static_cast<int32_t>(k));
                expected.erase(static_cast<int32_t>(k));
            }
        }
        table.compactSource(sourceId);
        if (c.mergeMainAfterEachRound)
            table.mainList.mergeAdjacent();
        // Compacted, every list still reads what it read before.
        EXPECT_EQ(store.readTimeLine(), expectedMain);
        for (const auto& e : expected)
            EXPECT_EQ(store.readList(table.commandLists[e.first]), e.second) << "list " << e.first;
    }
    ASSERT_EQ(store.missingReads, 0);

    // The content has to be back in full length before the deltas are restored, since they will
    // point at full coordinates again.
    store.setSource(sourceId, full);   // rendered again from frame 0
    const int mutexRequests = store.storeMutexRequests;
    table.restoreSourceCoordinates(sourceId, static_cast<int32_t>(full.size()));
    EXPECT_GT(store.storeMutexRequests, mutexRequests);
    // The records must go with the restoration: the source has no closed holes any more, and
    // applying them again would shift the lists twice.
    EXPECT_EQ(table.holeRecords.count(sourceId), 0u);
    EXPECT_EQ(store.readTimeLine(), expectedMain);
    for (const auto& e : expected)
        EXPECT_EQ(store.readList(table.commandLists[e.first]), e.second) << "list " << e.first;
    EXPECT_EQ(store.missingReads, 0);
}

TEST(SegmentTableTest, RestoreSourceCoordinatesUndoesEveryCompaction)
{
    const int32_t s = 2;
    // A time line that does not touch the source under test, for cases in which only command lists
    // refer to it.
    const L loaded = list({{0, A, 0}}, 10);
    // A round of 9 lies beyond every case's rounds and so keeps the list to the end. In the merged
    // case the main list reads [0, 10) and [30, 40); with [10, 30) closed it becomes one entry of
    // 20 frames, to be split at 10 again. In the case after it, round 0 closes [10, 30) and [40,
    // 50), and round 1 closes [5, 20), which contains frame 10, where the first hole had closed.
    const RestoreCase cases[] = {
        {"one hole", loaded, {{list({{0, s, 40}}, 20), 9}}, 1, false},
        {"no hole at all", loaded, {{list({{0, s, 0}}, 20), 9}}, 1, false},
        {"a merged entry across a closed hole is split", list({{0, s, 0}, {10, s, 20}}, 20),
         {{list({{5, s, 60}}, 10), 9}}, 1, true},
        // The point where the first hole closed lies inside the second hole.
        {"the first hole closed inside the second one", loaded,
         {{list({{0, s, 0}}, 10), 1}, {list({{0, s, 30}}, 10), 1}, {list({{0, s, 50}}, 10), 9},
          {list({{0, s, 0}}, 5), 9}},
         2, false},
        {"three rounds", list({{0, s, 70}, {5, A, -5}}, 15),
         {{list({{0, s, 5}}, 80), 1}, {list({{0, s, 10}}, 20), 2}, {list({{0, s, 60}}, 10), 2},
          {list({{0, s, 90}}, 5), 9}, {list({{0, s, 12}}, 3), 9}},
         3, true},
    };
    for (const RestoreCase& c : cases)
        checkRestore(c, s, rampFrames(100, 500));
}

TEST(SegmentTableTest, RestoreSourceCoordinatesAfterRandomCompactions)
{
    const int32_t s = 2;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        RestoreCase c{"random", list({{0, A, 0}}, 10), {}, pick(1, 4), true};
        // The time line: a few pieces of the source side by side.
        L main;
        int32_t t = 0;
        for (int i = pick(0, 3); i > 0; --i) {
            const int32_t a = pick(0, 180);
            const int32_t n = pick(1, 20);
            // Delta a - t makes time line frame t read source frame a. The largest a, 180, plus 20
            // frames just reaches the source's 200; pieces may overlap in the source.
            main.entries.push_back({t, s, a - t});
            t += n;
        }
        main.total = t;
        // If no piece was drawn, the time line of the loaded file stays in place.
        if (!main.entries.empty())
            c.main = main;
        for (int i = pick(2, 8); i > 0; --i) {
            const int32_t a = pick(0, 190);
            const int32_t n = pick(1, 10);
            L l = list({{0, s, a}}, n);
            if (pick(0, 1)) {   // a second piece further on
                const int32_t b = pick(0, 190);
                // The second piece starts at n in the list and at b in the source. With b up to
                // 190 and at most 10 frames it too ends within the 200.
                l.entries.push_back({n, s, b - n});
                l.total = n + pick(1, 10);
            }
            // Moves the list to a random place, as command lists need not start at 0; the source
            // frames it reads stay the same.
            l.moveTo(pick(0, 50));
            // Round 0 drops the list before the first compaction; rounds and rounds + 1 keep it to
            // the end, so both kinds occur.
            c.lists.push_back({l, pick(0, c.rounds + 1)});
        }
        SCOPED_TRACE(seed);
        checkRestore(c, s, rampFrames(200, 1000));
    }
}

}  // namespace
