#pragma once
#include <array>
#include <cstdint>

// A Mersenne Twister (MT19937) seeded from the clock. The random texts that
// name temporary folders draw from it. Seeding follows the generator's old
// multiplicative scheme (x * 69069), not the later init_genrand, so a given
// seed always yields the same words as in earlier versions of the program.
//
// Not thread-safe: one caller uses a generator at a time.
class TimeSeededRandom
{
public:
    enum { StateSize = 624 };

    // Seeds from clockSeed of the current calendar time, the processor-time
    // clock and the number of generators constructed before this one, so
    // that two generators made in the same clock tick still differ.
    TimeSeededRandom();
    explicit TimeSeededRandom(uint32_t value);

    // Fills the state from value and regenerates at once.
    void seed(uint32_t value);
    // The next 624 state words, all unused again.
    void regenerate();
    // The next word, tempered; regenerates first when all are used.
    uint32_t next();

    // hash(ticks) XOR (counter + hash(calendarSeconds)), where hash runs over
    // the value's bytes from the least significant: h = h * 257 + byte.
    static uint32_t clockSeed(int64_t calendarSeconds, uint32_t ticks, uint32_t counter);

private:
    std::array<uint32_t, StateSize> state{};
    int nextIndex = 0;
    int unused = 0;
};
