#include "Audio/FileConsolidation.h"
#include "Audio/SegmentTable.h"
#include "Audio/StoreLock.h"
#include "Audio/WaveViewLoadListener.h"
#include "Platform/LogFile.h"
#include <algorithm>
#include <climits>

// ------------------------------------------------------ CountTransferFileManager

CountTransferFileManager::CountTransferFileManager(FileManagerBase* store)
{
    if (store)
        store->getSourceLengths(lengths, nextSourceId);
}

void CountTransferFileManager::applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes)
{
    int64_t removed = 0;
    for (const FrameRange& hole : holes)
        removed += std::max(0, hole.length());
    lengths[id] = static_cast<int32_t>(std::max<int64_t>(0, getSourceLength(id) - removed));
}

int32_t CountTransferFileManager::createSourceFile()
{
    return nextSourceId++;
}

void CountTransferFileManager::copyFrames(int32_t, int32_t, int32_t, int32_t, int32_t count,
                                          TransferProgress* progress)
{
    if (count <= 0)
        return;
    transferred += count;
    if (progress)
        progress->add(count);
}

int32_t CountTransferFileManager::getSourceLength(int32_t id)
{
    const auto it = lengths.find(id);
    return it == lengths.end() ? 0 : it->second;
}

// ------------------------------------------------------------------ consolidation

namespace
{

// Source frames [range) of one source now lie in newSource at frame - offset.
struct Redirect
{
    FrameRange range;
    int32_t newSource;
    int32_t offset;
};

FrameRange sourceRangeOf(const SegmentList& list, size_t i)
{
    const SegmentEntry& e = list.entries[i];
    return FrameRange(e.start + e.delta, list.entryEnd(i) + e.delta);
}

// Sorted, merged source ranges of the entries of one source.
std::vector<FrameRange> normalizedRanges(const SegmentList& list, int32_t sourceId, bool onlyDisplaced = false)
{
    std::vector<FrameRange> ranges;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const SegmentEntry& e = list.entries[i];
        if (e.sourceId != sourceId || (onlyDisplaced && e.delta == 0))
            continue;
        const FrameRange r = sourceRangeOf(list, i);
        if (!r.isEmpty())
            ranges.push_back(r);
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<FrameRange> merged;
    for (const FrameRange& r : ranges) {
        if (!merged.empty() && r.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

// The parts of the (normalised) ranges that lie outside cover (normalised).
std::vector<FrameRange> subtractRanges(const std::vector<FrameRange>& ranges, const std::vector<FrameRange>& cover)
{
    std::vector<FrameRange> out;
    size_t c = 0;
    for (const FrameRange& r : ranges) {
        int32_t position = r.start;
        while (c < cover.size() && cover[c].end <= position)
            ++c;
        for (size_t k = c; k < cover.size() && cover[k].start < r.end; ++k) {
            if (cover[k].start > position)
                out.push_back(FrameRange(position, cover[k].start));
            position = std::max(position, cover[k].end);
        }
        if (position < r.end)
            out.push_back(FrameRange(position, r.end));
    }
    return out;
}

// Moves the entries of sourceId whose frames lie in the redirects (sorted,
// not overlapping) onto their new sources; entries that lie partly inside
// are cut at the redirect boundaries. A changed list is merged.
void redirectList(SegmentList& list, int32_t sourceId, const std::vector<Redirect>& redirects)
{
    if (redirects.empty())
        return;
    bool changed = false;
    std::vector<SegmentEntry> result;
    result.reserve(list.entries.size());
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const SegmentEntry entry = list.entries[i];
        const FrameRange r = sourceRangeOf(list, i);
        if (entry.sourceId != sourceId || r.isEmpty()) {
            result.push_back(entry);
            continue;
        }
        auto it = std::upper_bound(redirects.begin(), redirects.end(), r.start,
                                   [](int32_t frame, const Redirect& d) { return frame < d.range.end; });
        int32_t position = r.start;
        while (position < r.end) {
            if (it == redirects.end() || it->range.start >= r.end) {
                result.push_back({position - entry.delta, sourceId, entry.delta});
                break;
            }
            if (it->range.start > position) {
                result.push_back({position - entry.delta, sourceId, entry.delta});
                position = it->range.start;
            }
            const int32_t pieceEnd = std::min(r.end, it->range.end);
            result.push_back({position - entry.delta, it->newSource, entry.delta - it->offset});
            changed = true;
            position = pieceEnd;
            ++it;
        }
    }
    if (!changed)
        return;
    list.entries.swap(result);
    list.mergeAdjacent();
}

void redirectCommandLists(SegmentTable& table, int32_t sourceId, const std::vector<Redirect>& redirects)
{
    for (auto& entry : table.commandLists)
        redirectList(entry.second, sourceId, redirects);
}

// One copy through the store; false when fewer frames arrived than asked.
bool copyChecked(FileManagerBase& owner, int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame,
                 int32_t count, TransferProgress& adapter)
{
    if (count <= 0)
        return true;
    const int32_t before = adapter.done;
    owner.copyFrames(srcId, srcFrame, dstId, dstFrame, count, &adapter);
    if (adapter.done - before == count)
        return true;
    if (adapter.sink && adapter.sink->isCancelled()) {
        Logger::printMessage(3, "Copying into source %i stopped: cancelled", dstId);
        return false;
    }
    Logger::printMessage(1, "Could not copy %i frames from source %i into source %i (%i copied)", count, srcId,
                         dstId, adapter.done - before);
    return false;
}

// A new temp source; false when none could be made.
bool newSource(FileManagerBase& owner, int32_t avoid, int32_t& id)
{
    id = owner.createSourceFile();
    // The store answers 0 (the document's own id) when it has no format to
    // give a new file.
    if (id <= 0 || id == avoid || id == owner.getRecordingSourceId()) {
        Logger::printMessage(1, "Could not create a temp source while writing source %i", avoid);
        return false;
    }
    return true;
}

// Copies the command-referenced frames of source that the time line does
// not hold into new sources and redirects the command lists to them.
bool moveKeptOnlyRanges(SegmentTable& table, int32_t source, TransferProgress& adapter)
{
    FileManagerBase& owner = *table.owner;
    const std::vector<FrameRange> mainRanges = normalizedRanges(table.mainList, source);
    std::vector<FrameRange> commandRanges;
    for (const auto& entry : table.commandLists) {
        const std::vector<FrameRange> ranges = normalizedRanges(entry.second, source);
        commandRanges.insert(commandRanges.end(), ranges.begin(), ranges.end());
    }
    if (commandRanges.empty())
        return true;
    std::sort(commandRanges.begin(), commandRanges.end());
    std::vector<FrameRange> merged;
    for (const FrameRange& r : commandRanges) {
        if (!merged.empty() && r.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    const std::vector<FrameRange> keptOnly = subtractRanges(merged, mainRanges);

    std::vector<Redirect> redirects;
    bool complete = true;
    for (const FrameRange& r : keptOnly) {
        int32_t id = 0;
        if (!newSource(owner, source, id)) {
            complete = false;
            break;
        }
        const bool copied = copyChecked(owner, source, r.start, id, 0, r.length(), adapter);
        // Sets the new source's length in the store as well.
        owner.truncateSource(id, copied ? r.length() : 0);
        if (!copied || owner.getSourceLength(id) != r.length()) {
            complete = false;
            break;
        }
        redirects.push_back({r, id, r.start});
    }
    // What was copied completely is used even when a later copy failed.
    redirectCommandLists(table, source, redirects);
    for (auto& entry : table.commandLists)
        entry.second.mergeAdjacent();
    return complete;
}

// Redirects for the records of one source: overlapping records (the same
// frames used twice in the time line) give their frames to the first.
std::vector<Redirect> redirectsOfRecords(std::vector<std::pair<FrameRange, int32_t>> records, int32_t target)
{
    std::sort(records.begin(), records.end(),
              [](const std::pair<FrameRange, int32_t>& a, const std::pair<FrameRange, int32_t>& b) {
                  return a.first < b.first;
              });
    std::vector<Redirect> redirects;
    int32_t covered = INT32_MIN;
    for (const auto& record : records) {
        FrameRange range = record.first;
        range.start = std::max(range.start, covered);
        if (range.isEmpty())
            continue;
        redirects.push_back({range, target, record.second});
        covered = range.end;
    }
    return redirects;
}

bool consolidate(SegmentTable& table, int32_t target, TransferProgress& adapter)
{
    FileManagerBase& owner = *table.owner;
    owner.getSourceForWrite(target);

    // Frames of the target that only the undo history needs would be
    // overwritten: they go to copies of their own first.
    if (!moveKeptOnlyRanges(table, target, adapter))
        return false;

    // Target frames that the time line holds at another position are moved
    // out of the way into one relocation source, packed from frame 0.
    SegmentList& main = table.mainList;
    const std::vector<FrameRange> displaced = normalizedRanges(main, target, true);
    int32_t relocationSource = -1;
    std::vector<Redirect> relocations;
    if (!displaced.empty()) {
        if (!newSource(owner, target, relocationSource))
            return false;
        int32_t position = 0;
        for (const FrameRange& r : displaced) {
            if (!copyChecked(owner, target, r.start, relocationSource, position, r.length(), adapter)) {
                // Nothing refers to the relocation source yet.
                owner.truncateSource(relocationSource, 0);
                return false;
            }
            relocations.push_back({r, relocationSource, r.start - position});
            position += r.length();
        }
        owner.truncateSource(relocationSource, position);
        for (size_t i = 0; i < main.entries.size(); ++i) {
            SegmentEntry& e = main.entries[i];
            if (e.sourceId != target || e.delta == 0)
                continue;
            const int32_t frame = e.start + e.delta;
            auto it = std::upper_bound(relocations.begin(), relocations.end(), frame,
                                       [](int32_t f, const Redirect& d) { return f < d.range.end; });
            e.sourceId = relocationSource;
            e.delta -= it->offset;
        }
        // The undo history's references to these frames follow them too, so
        // that a failure while the target is filled leaves them intact.
        redirectCommandLists(table, target, relocations);
    }

    // The target is filled in time-line order; frames already in place are
    // not copied. Every source read here is another file than the target.
    std::map<int32_t, std::vector<std::pair<FrameRange, int32_t>>> records;
    const int32_t total = main.total;
    for (size_t i = 0; i < main.entries.size(); ++i) {
        const SegmentEntry e = main.entries[i];
        if (e.sourceId == target)
            continue;
        const FrameRange r = sourceRangeOf(main, i);
        if (r.isEmpty())
            continue;
        if (!copyChecked(owner, e.sourceId, r.start, target, e.start, r.length(), adapter))
            return false;
        records[e.sourceId].push_back({r, e.delta});
    }
    owner.truncateSource(target, total);
    const bool truncated = owner.getSourceLength(target) == total;
    if (!truncated)
        Logger::printMessage(1, "Could not truncate source %i to %i frames", target, total);

    // From here on the target holds the time line.
    main.entries.clear();
    if (total > 0)
        main.entries.push_back({0, target, 0});
    for (const auto& entry : records)
        redirectCommandLists(table, entry.first, redirectsOfRecords(entry.second, target));
    for (const auto& entry : records) {
        if (entry.first != target)
            table.compactSource(entry.first);
    }
    for (auto& entry : table.commandLists)
        entry.second.mergeAdjacent();
    if (relocationSource >= 0)
        owner.truncateSource(relocationSource, 0);
    return truncated;
}

}  // namespace

bool consolidateFile(SegmentTable& table, int32_t target, WaveViewLoadListener* progress)
{
    if (!table.owner)
        return false;
    StoreLock lock(table.owner);
    // The dry run only counts, so that the percentage is exact.
    const int32_t total = progress ? countConsolidationFrames(table, target) : 0;
    TransferProgress adapter(progress, total);
    adapter.start();
    return consolidate(table, target, adapter);
}

int32_t countConsolidationFrames(const SegmentTable& table, int32_t target)
{
    CountTransferFileManager counter(table.owner);
    SegmentTable copy(&counter);
    copy = table;
    TransferProgress adapter(nullptr, 0);
    consolidate(copy, target, adapter);
    return counter.transferred;
}

bool protectKeptReferences(SegmentTable& table, int32_t sourceId)
{
    if (!table.owner)
        return false;
    StoreLock lock(table.owner);
    TransferProgress adapter(nullptr, 0);
    return moveKeptOnlyRanges(table, sourceId, adapter);
}
