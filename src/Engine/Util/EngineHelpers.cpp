/*
 * Produces pseudo-random words in batches of 624: seed fills the state and regenerates it, next
 * hands out one tempered word per call and regenerates when the batch is used up. Both
 * constructors seed, so a generator is ready once made.
 */
#include "Util/EngineHelpers.h"
#include <atomic>
#include <ctime>

namespace {

// Generators constructed from the clock so far; the first one adds 0.
std::atomic<uint32_t> constructedGenerators{0};

template <typename T>
uint32_t byteHash(T value)
{
    uint32_t h = 0;
    auto bits = static_cast<uint64_t>(value);
    // Zero bytes still multiply: a 32-bit 258 has the bytes 2, 1, 0, 0 and gives 2, 515, 132355,
    // 34015235.
    for (size_t i = 0; i < sizeof(T); ++i) {
        h = h * 257u + static_cast<uint32_t>(bits & 0xFFu);
        bits >>= 8;
    }
    return h;
}

} // namespace

uint32_t TimeSeededRandom::clockSeed(int64_t calendarSeconds, uint32_t ticks, uint32_t counter)
{
    return byteHash(ticks) ^ (counter + byteHash(calendarSeconds));
}

TimeSeededRandom::TimeSeededRandom()
{
    const auto calendar = static_cast<int64_t>(std::time(nullptr));
    const auto ticks = static_cast<uint32_t>(std::clock());
    // fetch_add returns the count before this generator; relaxed order suffices, as only distinct
    // counts matter.
    seed(clockSeed(calendar, ticks, constructedGenerators.fetch_add(1, std::memory_order_relaxed)));
}

TimeSeededRandom::TimeSeededRandom(uint32_t value)
{
    seed(value);
}

void TimeSeededRandom::seed(uint32_t x)
{
    for (int i = 0; i < StateSize; ++i) {
        state[static_cast<size_t>(i)] = (x & 0xFFFF0000u) | ((x * 69069u) >> 16);
        x = x * 475559465u + 69070u;  // two steps of x * 69069 + 1
    }
    regenerate();
}

void TimeSeededRandom::regenerate()
{
    constexpr int shift = 397;
    constexpr uint32_t upperMask = 0x80000000u;
    constexpr uint32_t lowerMask = 0x7FFFFFFFu;
    constexpr uint32_t matrix = 0x9908B0DFu;
    // Works in place, so the ascending order matters: from i = 227 on, (i + 397) % 624 reads words
    // already renewed in this pass.
    for (int i = 0; i < StateSize; ++i) {
        const uint32_t y = (state[static_cast<size_t>(i)] & upperMask)
                           | (state[static_cast<size_t>((i + 1) % StateSize)] & lowerMask);
        state[static_cast<size_t>(i)] = state[static_cast<size_t>((i + shift) % StateSize)] ^ (y >> 1)
                                        ^ ((y & 1u) ? matrix : 0u);
    }
    nextIndex = 0;
    unused = StateSize;
}

uint32_t TimeSeededRandom::next()
{
    if (unused == 0) regenerate();
    uint32_t y = state[static_cast<size_t>(nextIndex++)];
    --unused;
    // Tempering changes only the copy; the stored word feeds the next regeneration untempered.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
