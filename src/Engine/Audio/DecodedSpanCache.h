#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

// Float samples of source-file blocks that the audio store decoded lately,
// so that analysis passes which read the same frames again (overlapping
// windows, a spectrogram recomputed over the visible range) do not decode
// them again.
//
// A block is blockFrames consecutive frames of one source file, starting at
// a multiple of blockFrames, in one delivered layout (all channels, the mix
// of two, or one of two). It is named by the file's content stamp
// (SoundFile::contentStamp), so whatever changes the file makes its blocks
// unreachable: a stale block is never found, it only waits for eviction.
//
// A block is kept only when frames of it are read again while the first
// read is still remembered: a pass over a whole file (building the peaks,
// reading it in chunks of any size) streams past without copying anything
// in, and cannot push out what the views read again and again.
//
// Holds at most byteBudget bytes of samples; the least recently used blocks
// go first. No lock of its own: the store's mutex guards it.
class DecodedSpanCache
{
public:
    static constexpr int32_t blockFrames = 16384;
    // The visible range of a spectrogram a thousand 4096-point columns wide
    // (about 2 million frames of one channel) fits twice over.
    static constexpr size_t byteBudget = size_t(16) << 20;
    // Misses are remembered for as many blocks as the budget holds: a block
    // read again only after more than that many others could not have stayed
    // kept anyway, and keeping it would only churn the cache (a pass over a
    // file larger than the budget, repeated, keeps nothing).
    static constexpr size_t budgetFloats = byteBudget / sizeof(float);
    static constexpr int32_t granuleFrames = blockFrames / 64;

    struct Key
    {
        uint64_t stamp = 0;
        int64_t block = 0;   // source frame / blockFrames
        int32_t layout = 0;  // the delivered layout, as the store numbers it

        bool operator==(const Key& o) const { return stamp == o.stamp && block == o.block && layout == o.layout; }
    };

    // A kept block: frames (at most blockFrames; fewer where the file ended)
    // of channels floats each.
    struct Span
    {
        const float* samples = nullptr;
        int32_t frames = 0;
        int32_t channels = 0;
    };

    // The block, or an empty span (null samples) when it is not kept. A
    // found block becomes the most recently used.
    Span find(const Key& key);
    // Records a miss of frames [first, end) of the block (offsets within
    // it); true when a remembered miss of the block read some of those
    // frames already, which means the caller should decode the whole block
    // and keep it (store). What is remembered are the granules (of
    // granuleFrames) that a read covered whole, so reads that only meet at
    // their ends, in any order, never count as reading a frame twice; a
    // repeated read shorter than a granule is not noticed. channels is the
    // block's floats per frame.
    bool noteMiss(const Key& key, int32_t first, int32_t end, int32_t channels);
    // Room for blockFrames x channels floats under key (replacing a block of
    // the same key), evicting what the budget needs; the caller decodes into
    // it and then calls commit with the frames it got.
    float* store(const Key& key, int32_t channels);
    // Completes the block made by the last store call.
    void commit(const Key& key, int32_t frames);
    // Drops every block and every remembered miss (keeping no memory).
    void clear();

    size_t blockCount() const { return blocks.size(); }
    size_t bytesHeld() const { return heldFloats * sizeof(float); }

private:
    struct KeyHash
    {
        size_t operator()(const Key& k) const
        {
            uint64_t h = k.stamp * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(k.block) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= static_cast<uint64_t>(k.layout) + (h << 6) + (h >> 2);
            return static_cast<size_t>(h);
        }
    };
    struct Block
    {
        Key key;
        std::vector<float> samples;   // blockFrames x channels
        int32_t frames = 0;
        int32_t channels = 0;
    };
    using Order = std::list<Block>;   // most recently used first

    // The granules that the remembered misses of a block covered whole (bit
    // g for frames [g, g + 1) x granuleFrames), with the ticket of its entry
    // in missOrder.
    struct Miss
    {
        uint64_t ticket = 0;
        uint64_t granules = 0;
        size_t floats = 0;   // of the block, were it kept
    };

    // Drops least recently used blocks until floats more fit, keeping the
    // storage of the last one dropped for reuse.
    std::vector<float> makeRoom(size_t floats);

    // Every kept block is in order once and in blocks under its key;
    // heldFloats is the sum of their sample counts and stays within the
    // budget.
    Order order;
    std::unordered_map<Key, Order::iterator, KeyHash> blocks;
    size_t heldFloats = 0;
    // The remembered misses; missOrder lists them oldest first, and its
    // entries whose ticket no longer matches are stale. rememberedFloats is
    // the sum of the remembered blocks' floats and stays within the budget;
    // missOrder holds at most twice as many entries as blocks of one
    // channel fit the budget.
    std::unordered_map<Key, Miss, KeyHash> missed;
    std::deque<std::pair<Key, uint64_t>> missOrder;
    size_t rememberedFloats = 0;
    uint64_t missTickets = 0;
};
