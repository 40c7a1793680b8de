#pragma once
#include "Util/FrameRange.h"
#include <cstdint>
#include <map>
#include <vector>

class FileManagerBase;
namespace FileManagerCommands { class DataCommand; }

// One stretch of consecutive frames of one source: time-line frame t of the
// segment is frame t + delta of the source. A segment ends where the next
// one of its list begins, the last one at the list's total.
struct SegmentEntry
{
    int32_t start = 0;
    int32_t sourceId = 0;
    int32_t delta = 0;

    bool operator==(const SegmentEntry& o) const
    {
        return start == o.start && sourceId == o.sourceId && delta == o.delta;
    }
    bool operator!=(const SegmentEntry& o) const { return !(*this == o); }
};

// {entry, end of that entry in its list}
struct SegmentReference
{
    SegmentEntry* entry = nullptr;
    int32_t end = 0;
};

class SegmentList
{
public:
    std::vector<SegmentEntry> entries;  // ascending by start
    int32_t total = 0;                  // end of the last segment

    int32_t entryEnd(size_t i) const { return i + 1 < entries.size() ? entries[i + 1].start : total; }
    // Index of the entry that holds frame (the last whose start is not after
    // it), found by binary search; -1 for an empty list or a frame before
    // the first entry.
    int findEntry(int32_t frame) const;

    void mergeAdjacent();
    int32_t moveTo(int32_t position);
    void collectSourceIds(std::vector<int32_t>& ids) const;
    void collectReferences(int32_t sourceId, std::vector<SegmentReference>& out);

    // Range edits; range lies within [first start, total] with start < end.
    void removeRange(const FrameRange& range, bool copyOnly, SegmentList* out, bool merge);
    void copyRange(const FrameRange& range, SegmentList& out) { removeRange(range, true, &out, false); }
    void cutRange(const FrameRange& range, SegmentList* out, bool merge) { removeRange(range, false, out, merge); }
    void insertList(const SegmentList& source, const FrameRange& range, bool merge);
    void replaceRange(const SegmentList& source, const FrameRange& range, SegmentList* out);

    bool operator==(const SegmentList& o) const { return total == o.total && entries == o.entries; }
    bool operator!=(const SegmentList& o) const { return !(*this == o); }
};

// The time line of a store mapped onto (source, frame), with the lists of
// every live data command, so that compaction sees every reference to a
// source before it rewrites it.
class SegmentTable
{
public:
    explicit SegmentTable(FileManagerBase* owner);
    ~SegmentTable();
    // Copies lists, hole records, key counter and closing flag; keeps its
    // own owner and command registry.
    SegmentTable& operator=(const SegmentTable& other);
    SegmentTable(const SegmentTable&) = delete;

    void clear();
    void resetToSource(int32_t sourceId, int32_t length);
    void appendFrames(int32_t sourceId, int32_t count);

    void replaceRangeWithSource(int32_t sourceId, const FrameRange& range, SegmentList* out);
    void compactSource(int32_t sourceId);
    void restoreSourceCoordinates(int32_t sourceId, int32_t length);

    int32_t getTotal() const { return mainList.total; }
    FileManagerBase* getOwner() const { return owner; }

    FileManagerBase* owner;
    SegmentList mainList;
    std::map<int32_t, SegmentList> commandLists;
    std::map<int32_t, FileManagerCommands::DataCommand*> commands;
    std::map<int32_t, std::vector<FrameRange>> holeRecords;
    int32_t nextCommandKey = 0;
    bool closing = false;
};
