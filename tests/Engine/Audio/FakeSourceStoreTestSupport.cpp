/*
 * Keeps audio sources as plain vectors in a map, so code that edits segment tables can be tested
 * without sound files. Block moves, copies and truncations change these vectors and bump counters,
 * while reads walk a segment list and turn each time-line frame into a source frame. A frame that
 * cannot be resolved comes back as a marker value and is counted, so a wrong mapping shows in a
 * comparison. The two calls that remove frames can also check that their caller holds the store
 * mutex.
 */
#include "Audio/FakeSourceStoreTestSupport.h"
#include <algorithm>
#include <thread>

FakeSourceStore::FakeSourceStore() : table(this)
{
}

FakeSourceStore::~FakeSourceStore() = default;

void FakeSourceStore::setSource(int32_t id, std::vector<float> data, bool persistent)
{
    sources[id] = std::move(data);
    if (persistent)
        persistentSources.insert(id);
    else
        persistentSources.erase(id);
    // Keeps the counter above ids set by hand, so createSourceFile() cannot hand out one in use:
    // setting id 7 while the counter is 2 makes the next id 8.
    if (id >= nextSourceId)
        nextSourceId = id + 1;
}

int32_t FakeSourceStore::addTemporarySource(std::vector<float> data)
{
    const int32_t id = createSourceFile();
    sources[id] = std::move(data);
    return id;
}

const std::vector<float>& FakeSourceStore::frames(int32_t id) const
{
    // An unknown id needs a reference that outlives the call. The look-up uses find(), because
    // operator[] would add the source.
    static const std::vector<float> none;
    auto it = sources.find(id);
    return it == sources.end() ? none : it->second;
}

std::vector<float> FakeSourceStore::readRange(const SegmentList& list, int32_t start, int32_t end) const
{
    std::vector<float> out;
    if (end <= start)
        return out;
    out.reserve(static_cast<size_t>(end - start));
    int index = list.findEntry(start);
    for (int32_t t = start; t < end; ++t) {
        // Steps only forward, so the entries must be ordered by start. An index of -1 moves to
        // entry 0 once t reaches its start.
        while (index + 1 < static_cast<int>(list.entries.size()) && list.entries[static_cast<size_t>(index + 1)].start <= t)
            ++index;
        if (index < 0 || t >= list.total) {
            out.push_back(missingFrame);
            ++missingReads;
            continue;
        }
        const SegmentEntry& e = list.entries[static_cast<size_t>(index)];
        const std::vector<float>& src = frames(e.sourceId);
        // For example, the entry {100, 1, -40} maps time-line frame 105 to frame 65 of source 1.
        // The sum is made in 64 bits because a large delta could overflow int32.
        const int64_t frame = static_cast<int64_t>(t) + e.delta;
        if (!hasSource(e.sourceId) || frame < 0 || frame >= static_cast<int64_t>(src.size())) {
            out.push_back(missingFrame);
            ++missingReads;
        } else {
            out.push_back(src[static_cast<size_t>(frame)]);
        }
    }
    return out;
}

std::vector<float> FakeSourceStore::readList(const SegmentList& list) const
{
    if (list.entries.empty())
        return {};
    return readRange(list, list.entries.front().start, list.total);
}

// The attempt runs on another thread because the mutex is recursive: the thread that already holds
// it would succeed. The join comes before free is read, so there is no race on it.
void FakeSourceStore::probe()
{
    if (!probeMutex)
        return;
    bool free = false;
    std::thread other([this, &free] {
        if (mutex.tryLock()) {
            free = true;
            mutex.unlock();
        }
    });
    other.join();
    if (free)
        ++unlockedRewrites;
}

void FakeSourceStore::applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes)
{
    ++applyBlockMovesCalls;
    lastHoles = holes;
    probe();
    std::vector<float>& src = sources[id];
    std::vector<float> kept;
    kept.reserve(src.size());
    size_t h = 0;
    // Holes are half-open and must be ascending, as h never goes back. With the hole 2 to 4, six
    // frames keep 0, 1, 4 and 5.
    for (size_t f = 0; f < src.size(); ++f) {
        const int32_t frame = static_cast<int32_t>(f);
        while (h < holes.size() && holes[h].end <= frame)
            ++h;
        if (h < holes.size() && holes[h].start <= frame && frame < holes[h].end)
            continue;
        kept.push_back(src[f]);
    }
    src.swap(kept);
}

int32_t FakeSourceStore::createSourceFile()
{
    ++createCalls;
    const int32_t id = nextSourceId++;
    // Adds an empty vector, so hasSource() is true for the id before any frame is written.
    sources[id];
    return id;
}

void FakeSourceStore::copyFrames(int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame, int32_t count,
                                 TransferProgress*)
{
    ++copyCalls;
    // A copy, not a reference: source and destination may be the same id, where the resize or an
    // overlapping write would spoil the frames still to be read.
    const std::vector<float> src = frames(srcId);
    std::vector<float>& dst = sources[dstId];
    if (dst.size() < static_cast<size_t>(dstFrame + count))
        dst.resize(static_cast<size_t>(dstFrame + count), 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t f = srcFrame + i;
        dst[static_cast<size_t>(dstFrame + i)] =
            f >= 0 && f < static_cast<int32_t>(src.size()) ? src[static_cast<size_t>(f)] : missingFrame;
    }
}

SourceFile* FakeSourceStore::getSourceForWrite(int32_t id)
{
    persistentSources.insert(id);
    return nullptr;
}

int32_t FakeSourceStore::getSourceLength(int32_t id)
{
    return static_cast<int32_t>(frames(id).size());
}

void FakeSourceStore::truncateSource(int32_t id, int32_t count)
{
    ++truncateCalls;
    truncatedIds.push_back(id);
    probe();
    std::vector<float>& src = sources[id];
    // Only ever shortens. A negative count or one beyond the end changes no frames, yet the call
    // has been counted above.
    if (count >= 0 && static_cast<size_t>(count) < src.size())
        src.resize(static_cast<size_t>(count));
}

void FakeSourceStore::getSourceLengths(std::map<int32_t, int32_t>& lengths, int32_t& nextId)
{
    lengths.clear();
    for (const auto& s : sources)
        lengths[s.first] = static_cast<int32_t>(s.second.size());
    nextId = nextSourceId;
}

void FakeSourceStore::appendToSource(int32_t id, const std::vector<float>& data)
{
    std::vector<float>& src = sources[id];
    src.insert(src.end(), data.begin(), data.end());
}

SegmentList makeSegmentList(std::initializer_list<SegmentEntry> entries, int32_t total)
{
    SegmentList list;
    list.entries.assign(entries.begin(), entries.end());
    list.total = total;
    return list;
}
