/*
 * Keeps decoded blocks in a list ordered by use, with a map from key to list position, and decides
 * from remembered misses which blocks are worth keeping. The caller tries find, reports a failure
 * to noteMiss, and when that returns true calls store, decodes into the buffer and calls commit.
 * Pointers handed out last until store or clear drops their block.
 */
#include "Audio/DecodedSpanCache.h"
#include <algorithm>
#include <utility>

DecodedSpanCache::Span DecodedSpanCache::find(const Key& key)
{
    const auto it = blocks.find(key);
    if (it == blocks.end())
        return Span();
    // Most recently used to the front; list iterators stay valid.
    order.splice(order.begin(), order, it->second);
    const Block& block = *it->second;
    return Span{block.samples.data(), block.frames, block.channels};
}

bool DecodedSpanCache::noteMiss(const Key& key, int32_t first, int32_t end, int32_t channels)
{
    // Rounds first up and end down to whole granules of 256 frames: [100, 1000) covers granules 1
    // and 2, which gives the mask 6.
    const int32_t firstWhole = (std::max(0, first) + granuleFrames - 1) / granuleFrames;
    const int32_t endWhole = std::min(end, blockFrames) / granuleFrames;
    if (endWhole <= firstWhole)
        return false;
    const int32_t count = endWhole - firstWhole;
    // Shifting a 64-bit value by 64 is undefined, so a read of the whole block gets its full mask
    // separately.
    const uint64_t covered = (count >= 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1)) << firstWhole;

    const auto it = missed.find(key);
    if (it != missed.end()) {
        if (it->second.granules & covered) {
            // Read again: the block is kept from now on. Its ticket in
            // missOrder is stale and skipped when it comes up for dropping.
            rememberedFloats -= it->second.floats;
            missed.erase(it);
            return true;
        }
        it->second.granules |= covered;
        return false;
    }
    const size_t floats = static_cast<size_t>(blockFrames) * static_cast<size_t>(std::max(1, channels));
    const uint64_t ticket = ++missTickets;
    missed.emplace(key, Miss{ticket, covered, floats});
    missOrder.emplace_back(key, ticket);
    rememberedFloats += floats;
    // This comes to 512 entries. It bounds the stale tickets, which rememberedFloats no longer
    // counts.
    const size_t maxEntries = 2 * budgetFloats / blockFrames;
    while (!missOrder.empty() && (rememberedFloats > budgetFloats || missOrder.size() > maxEntries)) {
        const auto& oldest = missOrder.front();
        const auto found = missed.find(oldest.first);
        if (found != missed.end() && found->second.ticket == oldest.second) {
            rememberedFloats -= found->second.floats;
            missed.erase(found);
        }
        missOrder.pop_front();
    }
    return false;
}

std::vector<float> DecodedSpanCache::makeRoom(size_t floats)
{
    std::vector<float> spare;
    while (!order.empty() && heldFloats + floats > budgetFloats) {
        Block& victim = order.back();
        heldFloats -= victim.samples.size();
        // The map entry goes first, while the key inside the victim is still there to look it up.
        blocks.erase(victim.key);
        spare = std::move(victim.samples);
        order.pop_back();
    }
    return spare;
}

float* DecodedSpanCache::store(const Key& key, int32_t channels)
{
    const auto existing = blocks.find(key);
    if (existing != blocks.end()) {
        // The old block is uncounted before makeRoom runs, so replacing it does not evict others
        // needlessly.
        heldFloats -= existing->second->samples.size();
        order.erase(existing->second);
        blocks.erase(existing);
    }
    const size_t floats = static_cast<size_t>(blockFrames) * static_cast<size_t>(std::max(1, channels));
    Block block;
    block.key = key;
    block.samples = makeRoom(floats);
    // Storage of a wider block would hold more than the budget counts.
    if (block.samples.capacity() > floats)
        std::vector<float>().swap(block.samples);
    // Reused storage still holds old samples; frames stays 0 until commit, so find reports none of
    // them as valid.
    block.samples.resize(floats);
    block.channels = channels;
    order.push_front(std::move(block));
    blocks[key] = order.begin();
    heldFloats += floats;
    return order.front().samples.data();
}

void DecodedSpanCache::commit(const Key& key, int32_t frames)
{
    const auto it = blocks.find(key);
    if (it != blocks.end())
        it->second->frames = std::max(0, std::min(frames, blockFrames));
}

void DecodedSpanCache::clear()
{
    Order().swap(order);
    blocks = {};
    heldFloats = 0;
    missed = {};
    decltype(missOrder)().swap(missOrder);
    rememberedFloats = 0;
}
