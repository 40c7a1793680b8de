/*
 * Edits the mapping from time-line frames to source frames, and takes unreferenced frames out of a
 * source and restores their coordinates later. The list edits split entries at the range borders.
 * Where they move a start they move its delta by the opposite amount, so start + delta, the source
 * frame, stays put. Compaction gathers the references from the main list and the command lists,
 * rewrites their deltas and appends the closed gaps to holeRecords. Restoring reads those records
 * from newest to oldest, applies the inverse shifts to the same lists and drops the records.
 */
#include "Audio/SegmentTable.h"
#include "Audio/FileManagerBase.h"
#include "Audio/StoreLock.h"
#include <algorithm>
#include <limits>

namespace {

// Binary search for the first entry at or after from whose start is not before frame. Returns
// entries.size() when there is none, so callers must check the index before reading through it.
// Needs the entries ascending by start and from no larger than the size.
size_t firstAtOrAfter(const std::vector<SegmentEntry>& entries, size_t from, int32_t frame)
{
    auto it = std::lower_bound(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end(), frame,
                               [](const SegmentEntry& e, int32_t f) { return e.start < f; });
    return static_cast<size_t>(it - entries.begin());
}

// Two neighbours with equal source and delta read on without a jump, so they can be one entry. The
// starts differ between neighbours and are left out of the test.
bool sameMapping(const SegmentEntry& a, const SegmentEntry& b)
{
    return a.sourceId == b.sourceId && a.delta == b.delta;
}

}

// ---------------------------------------------------------------- SegmentList

int SegmentList::findEntry(int32_t frame) const
{
    // upper_bound gives the first entry that starts after the frame, and the one before it holds
    // the frame. With starts 0, 40 and 90, frame 40 finds index 2 and returns 1. The total is not
    // consulted: a frame past the end gives the last entry.
    auto it = std::upper_bound(entries.begin(), entries.end(), frame,
                               [](int32_t f, const SegmentEntry& e) { return f < e.start; });
    return static_cast<int>(it - entries.begin()) - 1;
}

// Compacts in place, with kept as the index of the last entry retained. An entry's end is the next
// entry's start, so dropping a duplicate mapping lengthens the one before it: {0, 1, 0}, {50, 1,
// 0} becomes {0, 1, 0} with the total unchanged.
void SegmentList::mergeAdjacent()
{
    if (entries.size() < 2)
        return;
    size_t kept = 0;
    for (size_t i = 1; i < entries.size(); ++i) {
        if (!sameMapping(entries[i], entries[kept]))
            entries[++kept] = entries[i];
    }
    entries.resize(kept + 1);
}

// Slides the whole list along the time line without changing which source frames it reads. Moving
// {100, 1, 5} to 0 gives {0, 1, 105}, and both begin at source frame 105. Returns the distance
// moved; an empty list stays as it is and returns 0.
int32_t SegmentList::moveTo(int32_t position)
{
    if (entries.empty())
        return 0;
    const int32_t shift = position - entries[0].start;
    for (SegmentEntry& e : entries) {
        e.start += shift;
        e.delta -= shift;
    }
    total += shift;
    return shift;
}

// Adds to what ids already holds, then sorts and removes duplicates over the whole vector, so one
// vector can gather the ids of several lists.
void SegmentList::collectSourceIds(std::vector<int32_t>& ids) const
{
    for (const SegmentEntry& e : entries)
        ids.push_back(e.sourceId);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Appends pointers into entries, so the references hold only until an entry is inserted or erased.
// The end is a copied value, because an entry does not store its own.
void SegmentList::collectReferences(int32_t sourceId, std::vector<SegmentReference>& out)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].sourceId == sourceId)
            out.push_back({&entries[i], entryEnd(i)});
    }
}

// Copies the range to out, cuts it from the list, or both. Cutting [20, 50) from {0, 1, 0} with
// total 100 leaves {0, 1, 0}, {20, 1, 30} with total 70: frame 20 now reads source frame 50.
void SegmentList::removeRange(const FrameRange& range, bool copyOnly, SegmentList* out, bool merge)
{
    const int32_t s = range.start;
    const int32_t e = range.end;
    // The commands keep to these; a range outside the list changes nothing
    // rather than tearing the mapping apart.
    if (entries.empty() || s >= e || s < entries[0].start || e > total)
        return;

    const size_t count = entries.size();
    const size_t i1 = firstAtOrAfter(entries, 0, s);
    const size_t i2 = firstAtOrAfter(entries, i1, e);

    if (out) {
        // When no entry starts exactly at s, the one before i1 holds it. The check above keeps s
        // from lying before the first start, so i1 - 1 cannot drop below zero.
        const size_t holder = (i1 < count && entries[i1].start == s) ? i1 : i1 - 1;
        out->entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(holder),
                            entries.begin() + static_cast<std::ptrdiff_t>(i2));
        // Moving the start without touching delta trims the front and keeps the mapping. The total
        // set next trims the back. The copy keeps its time-line position; it is not moved to 0.
        out->entries[0].start = s;
        out->total = e;
    }
    if (copyOnly)
        return;

    const int32_t n = e - s;
    // The last entry's end is the total, so the value before the cut is needed to see whether that
    // entry reaches past e.
    const int32_t oldTotal = total;
    total -= n;

    if (i2 > 0) {
        const int32_t lastEnd = i2 < count ? entries[i2].start : oldTotal;
        if (lastEnd > e) {
            // The remainder behind e becomes an entry of its own at i2, just past the erased
            // stretch, so it survives even when the entry it came from is erased.
            SegmentEntry tail = entries[i2 - 1];
            tail.start = e;
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i2), tail);
        }
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i1),
                  entries.begin() + static_cast<std::ptrdiff_t>(i2));
    for (size_t i = i1; i < entries.size(); ++i) {
        entries[i].start -= n;
        entries[i].delta += n;
    }
    if (merge)
        mergeAdjacent();
}

// The source's entries go in as they are, so they must already start at range.start; moveTo can
// bring them there. Inserting [40, 60) into {0, 1, 0} with total 100 splits at 40, and the rear
// part becomes {60, 1, -20}: frame 60 reads source frame 40, as frame 40 did before.
void SegmentList::insertList(const SegmentList& source, const FrameRange& range, bool merge)
{
    const int32_t s = range.start;
    const int32_t e = range.end;
    if (source.entries.empty() || s >= e)
        return;

    if (total == 0) {
        entries = source.entries;
        total = source.total;
        return;
    }
    if (entries.empty() || s < entries[0].start || s > total)
        return;

    size_t i = firstAtOrAfter(entries, 0, s);
    const int32_t n = e - s;
    // Splits the entry that s falls into. This has to come before total grows, since entryEnd of
    // the last entry is the total. With s at the total nothing is split and the source is
    // appended.
    if (i > 0 && entryEnd(i - 1) > s) {
        SegmentEntry after = entries[i - 1];
        after.start = s;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), after);
    }
    total += n;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), source.entries.begin(), source.entries.end());
    for (size_t k = i + source.entries.size(); k < entries.size(); ++k) {
        entries[k].start += n;
        entries[k].delta -= n;
    }
    if (merge)
        mergeAdjacent();
}

// Overwrites a range with an equally long one, so total and the entries behind the range keep
// their positions. Replacing [30, 50) of {0, 1, 0} with {30, 2, -30} gives starts 0, 30 and 50,
// the last again {50, 1, 0}.
void SegmentList::replaceRange(const SegmentList& source, const FrameRange& range, SegmentList* out)
{
    const int32_t s = range.start;
    const int32_t e = range.end;
    if (source.entries.empty() || entries.empty() || s >= e || s < entries[0].start || e > total)
        return;

    const size_t count = entries.size();
    size_t i1 = firstAtOrAfter(entries, 0, s);
    size_t i2 = firstAtOrAfter(entries, i1, e);
    // Where the last entry touched by the range ends; beyond e it leaves a tail to keep.
    const int32_t d = i2 < count ? entries[i2].start : total;

    if (out) {
        const size_t holder = (i1 < count && entries[i1].start == s) ? i1 : i1 - 1;
        out->entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(holder),
                            entries.begin() + static_cast<std::ptrdiff_t>(i2));
        out->entries[0].start = s;
    }

    bool takePrevious = false;
    int32_t previousStart = 0;
    // If the new content continues the mapping in front of it, that entry is replaced too and the
    // first new entry takes over its start.
    if (i1 > 0 && sameMapping(source.entries.front(), entries[i1 - 1])) {
        takePrevious = true;
        --i1;
        previousStart = entries[i1].start;
    }
    if (i2 > 0 && d > e) {
        SegmentEntry tail = entries[i2 - 1];
        tail.start = e;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i2), tail);
    } else if (i2 < count && sameMapping(entries[i2], source.entries.back())) {
        ++i2;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i1),
                  entries.begin() + static_cast<std::ptrdiff_t>(i2));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i1), source.entries.begin(), source.entries.end());
    if (takePrevious)
        entries[i1].start = previousStart;
    mergeAdjacent();
}

// --------------------------------------------------------------- SegmentTable

SegmentTable::SegmentTable(FileManagerBase* owner) : owner(owner)
{
}

SegmentTable::~SegmentTable() = default;

SegmentTable& SegmentTable::operator=(const SegmentTable& other)
{
    if (this == &other)
        return *this;
    mainList = other.mainList;
    // Live data commands point at their list's map node, so a key that both
    // tables hold keeps its node and only its content changes; a plain map
    // assignment could hand the nodes to other keys.
    for (auto it = commandLists.begin(); it != commandLists.end();) {
        if (other.commandLists.count(it->first) == 0)
            it = commandLists.erase(it);
        else
            ++it;
    }
    // operator[] overwrites the content of a key that is present and creates a node for a new one,
    // so surviving nodes keep their addresses.
    for (const auto& entry : other.commandLists)
        commandLists[entry.first] = entry.second;
    holeRecords = other.holeRecords;
    nextCommandKey = other.nextCommandKey;
    closing = other.closing;
    return *this;
}

// Leaves owner and the command registry alone. The map nodes of the command lists are destroyed,
// so a pointer to one must not be used afterwards.
void SegmentTable::clear()
{
    mainList.entries.clear();
    mainList.total = 0;
    commandLists.clear();
    holeRecords.clear();
    nextCommandKey = 0;
    closing = false;
}

// Maps the time line one to one onto the source. A length of zero or less gives an empty list, so
// no entry without frames arises.
void SegmentTable::resetToSource(int32_t sourceId, int32_t length)
{
    clear();
    if (length > 0)
        mainList.entries.push_back({0, sourceId, 0});
    mainList.total = length > 0 ? length : 0;
}

void SegmentTable::appendFrames(int32_t sourceId, int32_t count)
{
    if (count <= 0)
        return;
    // Takes the appended frames to be the last count frames of the source, so they must be in it
    // before this call. With total 100, count 50 and source length 80, delta is -70 and frame 100
    // reads source frame 30. If the last entry already has this mapping, raising the total is
    // enough.
    const int32_t delta = owner->getSourceLength(sourceId) - (mainList.total + count);
    if (mainList.entries.empty() || mainList.entries.back().sourceId != sourceId
        || mainList.entries.back().delta != delta)
        mainList.entries.push_back({mainList.total, sourceId, delta});
    mainList.total += count;
}

void SegmentTable::replaceRangeWithSource(int32_t sourceId, const FrameRange& range, SegmentList* out)
{
    SegmentList list;
    // The delta of -range.start makes the first frame of the range read source frame 0.
    list.entries.push_back({range.start, sourceId, -range.start});
    list.total = range.end;
    mainList.replaceRange(list, range, out);
}

// Slides the referenced stretches of a source together and truncates the rest. With references to
// [10, 20) and [30, 40), the moves are {0, 10} and {20, 30}, the holes {0, 10} and {10, 20}, and
// 20 frames remain. With no reference at all the source is cut to 0.
void SegmentTable::compactSource(int32_t sourceId)
{
    if (!owner || owner->isSourceModified(sourceId))
        return;
    StoreLock lock(owner);

    std::vector<SegmentReference> refs;
    mainList.collectReferences(sourceId, refs);
    for (auto& entry : commandLists)
        entry.second.collectReferences(sourceId, refs);
    // Orders by source position, which the cluster search below relies on; time-line order says
    // nothing about it.
    std::stable_sort(refs.begin(), refs.end(), [](const SegmentReference& a, const SegmentReference& b) {
        const int32_t as = a.entry->start + a.entry->delta;
        const int32_t bs = b.entry->start + b.entry->delta;
        if (as != bs)
            return as < bs;
        return a.end + a.entry->delta < b.end + b.entry->delta;
    });

    std::vector<FrameRange> moves;
    // Holes of earlier compactions stay in front and new ones are appended, so the record is in
    // the order the gaps were closed.
    std::vector<FrameRange>& holes = holeRecords[sourceId];
    // shift is the number of frames removed so far, p the end of the kept frames in compacted
    // coordinates.
    int32_t shift = 0;
    int32_t p = 0;
    size_t i = 0;
    while (i < refs.size()) {
        const int32_t clusterStart = refs[i].entry->start + refs[i].entry->delta;
        int32_t clusterEnd = refs[i].end + refs[i].entry->delta;
        size_t j = i + 1;
        // Overlapping or touching references form one cluster and move by the same amount, so
        // frames shared by several lists stay shared. The deltas are rewritten only after the
        // cluster is complete.
        while (j < refs.size() && refs[j].entry->start + refs[j].entry->delta <= clusterEnd) {
            clusterEnd = std::max(clusterEnd, refs[j].end + refs[j].entry->delta);
            ++j;
        }
        const int32_t gap = clusterStart - shift - p;
        if (gap > 0) {
            // A move is in the coordinates the source had on entry, a hole in those that hold once
            // the holes before it are closed. Restoring depends on the latter.
            moves.push_back({p + shift, clusterStart});
            holes.push_back({p, clusterStart - shift});
            shift += gap;
        }
        for (size_t k = i; k < j; ++k)
            refs[k].entry->delta -= shift;
        p = clusterEnd - shift;
        i = j;
    }
    if (holes.empty())
        holeRecords.erase(sourceId);

    if (!moves.empty())
        owner->applyBlockMoves(sourceId, moves);
    // Frames behind the last cluster are cut without a hole record, as no reference lies behind
    // them to be shifted.
    owner->truncateSource(sourceId, p);
}

namespace {

// From compacted frame x on, shift frames have to be added to reach the full coordinate.
struct Breakpoint
{
    int32_t x;
    int32_t shift;
};

// The pieces are ascending and adjoin, and the last one is open-ended.
struct ShiftPiece
{
    int32_t start;
    int32_t end;   // exclusive
    int32_t shift;
};

// Moves each entry of the source by the shift of the piece that holds its
// source frames; an entry whose frames span several pieces is split.
void remapList(SegmentList& list, int32_t sourceId, const std::vector<ShiftPiece>& pieces)
{
    auto pieceIndex = [&pieces](int32_t frame) {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), frame,
                                   [](int32_t f, const ShiftPiece& p) { return f < p.start; });
        return it == pieces.begin() ? -1 : static_cast<int>(it - pieces.begin()) - 1;
    };
    // Index -1 stands for frames before the first piece, which do not move.
    auto shiftAt = [&pieces](int index) { return index < 0 ? 0 : pieces[static_cast<size_t>(index)].shift; };
    auto pieceEnd = [&pieces](int index) {
        return index + 1 < static_cast<int>(pieces.size()) ? pieces[static_cast<size_t>(index + 1)].start
                                                           : std::numeric_limits<int32_t>::max();
    };

    bool split = false;
    std::vector<SegmentEntry> result;
    result.reserve(list.entries.size());
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const SegmentEntry entry = list.entries[i];
        if (entry.sourceId != sourceId) {
            result.push_back(entry);
            continue;
        }
        // The entry's source range [a, b), in compacted coordinates.
        const int32_t a = entry.start + entry.delta;
        const int32_t b = list.entryEnd(i) + entry.delta;
        int index = pieceIndex(a);
        int32_t pieceStart = a;
        result.push_back({entry.start, sourceId, entry.delta + shiftAt(index)});
        while (pieceEnd(index) < b) {
            pieceStart = pieceEnd(index);
            ++index;
            // The split point goes back to the time line through the old delta; only the new delta
            // carries the piece's shift. {0, 1, 0} ending at 20, with shift 10 from 0 and 20 from
            // 10, becomes {0, 1, 10}, {10, 1, 20}.
            result.push_back({pieceStart - entry.delta, sourceId, entry.delta + shiftAt(index)});
            split = true;
        }
    }
    list.entries.swap(result);
    if (split)
        list.mergeAdjacent();
}

}

// Undoes the coordinate changes of the recorded compactions in the lists; length is the source's
// compacted length. For holes {0, 10} and {10, 20} and length 20 the breakpoints become {0, 10}
// and {10, 20}, so compacted frame 10 maps to 30. The records are used up, so a second call
// changes nothing.
void SegmentTable::restoreSourceCoordinates(int32_t sourceId, int32_t length)
{
    if (!owner)
        return;
    StoreLock lock(owner);

    std::vector<FrameRange>& holes = holeRecords[sourceId];
    // Breakpoints map the compacted coordinates back to the full ones: from
    // x on, a frame lies shift further into the source. They are kept sorted
    // by x + shift (and so by x), building the map from the newest hole back
    // to the oldest.
    std::vector<Breakpoint> breakpoints;
    int32_t runningLength = length;
    for (auto hole = holes.rbegin(); hole != holes.rend(); ++hole) {
        const int32_t hs = hole->start;
        const int32_t size = hole->end - hole->start;
        const int32_t before = runningLength;
        runningLength += size;
        // A hole at or behind the end of the source at that stage has no frames after it to shift,
        // but its size still counts towards the length for older holes.
        if (hs >= before || size <= 0)
            continue;
        size_t r = 0;
        while (r < breakpoints.size() && breakpoints[r].x + breakpoints[r].shift < hs)
            ++r;
        // The shift in force just before the hole; subtracting it turns hs into a compacted
        // coordinate.
        const int32_t e = r > 0 ? breakpoints[r - 1].shift : 0;
        // A hole that closed where a later hole has since taken frames away
        // begins at r itself: a breakpoint at hs - e would lie beyond r.
        size_t from = r;
        if (r == breakpoints.size() || breakpoints[r].x > hs - e)
            breakpoints.insert(breakpoints.begin() + static_cast<std::ptrdiff_t>(r), {hs - e, e});
        // Reopening the hole pushes back everything behind it, so the size is added to each later
        // breakpoint as well.
        for (size_t k = from; k < breakpoints.size(); ++k)
            breakpoints[k].shift += size;
    }
    holes.clear();
    holeRecords.erase(sourceId);
    if (breakpoints.empty())
        return;

    std::vector<ShiftPiece> pieces;
    // Frames before the first breakpoint get a piece with shift 0.
    if (breakpoints[0].x > 0)
        pieces.push_back({0, breakpoints[0].x, 0});
    for (size_t k = 0; k < breakpoints.size(); ++k) {
        const int32_t end = k + 1 < breakpoints.size() ? breakpoints[k + 1].x : std::numeric_limits<int32_t>::max();
        pieces.push_back({breakpoints[k].x, end, breakpoints[k].shift});
    }

    // The command lists need the same remapping as the main list, since compaction rewrote the
    // deltas of both.
    remapList(mainList, sourceId, pieces);
    for (auto& entry : commandLists)
        remapList(entry.second, sourceId, pieces);
}
