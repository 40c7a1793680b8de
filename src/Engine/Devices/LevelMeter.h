#pragma once
#include "Analysis/EggContactQuotient.h"
#include "Util/ListenerList.h"
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// Receives the input level while the level meter runs; added and removed
// explicitly through the engine handle.
class InputLevelListener
{
public:
    virtual ~InputLevelListener() = default;
    virtual void onInputLevel(float mean, float peak) = 0;
};

// The input level shown by the level-meter slider: a short-term mean of the
// last 6 block levels and a peak hold over the last 60, where a block's level
// is its largest absolute sample.
//
// Threads: the recorder's thread only hands each block's extremes over
// (feedBlock / feedExtremes, a few stores under a short lock); the GUI
// thread takes them on its tick (processPendingBlocks or tick), updates the
// meter and notifies the listeners. Everything but the two feed calls
// belongs to the GUI thread.
class LevelMeter
{
public:
    static constexpr int meanWindow = 6;
    static constexpr int peakHoldBlocks = 60;

    LevelMeter();
    LevelMeter(const LevelMeter&) = delete;
    LevelMeter& operator=(const LevelMeter&) = delete;

    // --- Recorder's thread ------------------------------------------------

    // Hands over the extremes of one block of interleaved samples (every
    // channel counts). An empty block is not a block and is ignored.
    void feedBlock(const float* samples, int32_t sampleCount);
    // Hands over one block's minimum and maximum sample.
    void feedExtremes(float minimum, float maximum);

    // --- GUI thread ---------------------------------------------------------

    // Adds every block handed over since the last call, each once, in the
    // order they came; returns how many were taken. Should the GUI thread
    // fall more than 60 blocks behind, only the newest 60 are kept: the
    // readings of the meter depend on no older block, so they come out
    // exactly as if every block had been added.
    int processPendingBlocks();
    // Takes the pending blocks and, when there were any, tells every
    // listener the new mean and peak. Returns the number of blocks taken.
    int tick(const ListenerList<InputLevelListener>& listeners);
    // Tells every listener the current mean and peak.
    void notify(const ListenerList<InputLevelListener>& listeners) const;

    // The newest block's two extremes; update() adds the block they describe.
    float first = 0.0f;
    float second = 0.0f;
    void update();

    // sum / count, 0 before the first block.
    float getMean() const;
    // The largest block level of the last 60 blocks.
    float getPeak() const;
    int32_t getCount() const { return count; }

    // Back to the state of construction, pending blocks dropped.
    void clear();

private:
    // Blocks handed over and not yet taken: a ring of the newest ones.
    struct Extremes
    {
        float minimum;
        float maximum;
    };
    std::mutex pendingMutex;
    std::array<Extremes, peakHoldBlocks> pending;
    int pendingStart = 0;
    int pendingCount = 0;

    RunningMaximum peakHold;
    int32_t window = meanWindow;
    int32_t count = 0;
    int32_t position = 0;
    double sum = 0.0;
    std::vector<double> ring;
};
