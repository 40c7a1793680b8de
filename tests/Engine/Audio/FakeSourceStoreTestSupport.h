#pragma once
#include "Audio/FileManagerBase.h"
#include "Audio/SegmentTable.h"
#include <QRecursiveMutex>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <set>
#include <vector>

// An in-memory audio store for segment-table and command tests: every source
// is a vector of mono frames. It owns a segment table, counts the calls the
// table makes and reads the time line (or any list) through the table.
class FakeSourceStore : public FileManagerBase
{
public:
    // What a read yields for a frame that its source does not hold.
    static constexpr float missingFrame = -1000.0f;

    FakeSourceStore();
    ~FakeSourceStore() override;

    // Sets a source's frames; a persistent source is never compacted.
    void setSource(int32_t id, std::vector<float> frames, bool persistent = false);
    // A new temporary source filled with frames.
    int32_t addTemporarySource(std::vector<float> frames);
    const std::vector<float>& frames(int32_t id) const;
    bool hasSource(int32_t id) const { return sources.count(id) != 0; }

    // The time line, or any list of the table, read frame by frame through
    // its entries; missing frames read as missingFrame and are counted.
    std::vector<float> readTimeLine() const { return readList(table.mainList); }
    std::vector<float> readList(const SegmentList& list) const;
    std::vector<float> readRange(const SegmentList& list, int32_t start, int32_t end) const;

    void applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes) override;
    int32_t createSourceFile() override;
    int32_t getRecordingSourceId() override { return 1; }
    void copyFrames(int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame, int32_t count,
                    TransferProgress* progress) override;
    SourceFile* getSourceForWrite(int32_t id) override;
    bool isSourceModified(int32_t id) override { return persistentSources.count(id) != 0; }
    int32_t getSourceLength(int32_t id) override;
    void truncateSource(int32_t id, int32_t frames) override;
    void getSourceLengths(std::map<int32_t, int32_t>& lengths, int32_t& nextId) override;
    SegmentTable* getSegmentTable() override { return &table; }
    void onSegmentTableChanged() override { ++tableChangedCalls; }
    QRecursiveMutex* getStoreMutex() override
    {
        ++storeMutexRequests;
        return useMutex ? &mutex : nullptr;
    }

    // Appends frames to a source (the store side of a recording).
    void appendToSource(int32_t id, const std::vector<float>& frames);

    SegmentTable table;
    std::map<int32_t, std::vector<float>> sources;
    std::set<int32_t> persistentSources;
    int32_t nextSourceId = 2;
    bool useMutex = true;
    // When set, every block move and truncation records whether another
    // thread could take the store mutex at that moment.
    bool probeMutex = false;

    mutable int missingReads = 0;
    int applyBlockMovesCalls = 0;
    int truncateCalls = 0;
    int createCalls = 0;
    int copyCalls = 0;
    int tableChangedCalls = 0;
    int storeMutexRequests = 0;
    std::vector<int32_t> truncatedIds;
    int unlockedRewrites = 0;
    std::vector<FrameRange> lastHoles;

private:
    void probe();

    QRecursiveMutex mutex;
};

// Readable failure messages for segment tests.
inline void PrintTo(const SegmentEntry& e, std::ostream* os)
{
    *os << "{" << e.start << "," << e.sourceId << "," << e.delta << "}";
}
inline void PrintTo(const SegmentList& list, std::ostream* os)
{
    *os << "[";
    for (const SegmentEntry& e : list.entries)
        PrintTo(e, os);
    *os << " total " << list.total << "]";
}
// Builds a list from {start, source, delta} triples and a total.
SegmentList makeSegmentList(std::initializer_list<SegmentEntry> entries, int32_t total);

// n frames counting up from base, so that every frame shows where it came from.
inline std::vector<float> rampFrames(int32_t n, float base)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = base + static_cast<float>(i);
    return v;
}
