#include "Devices/LevelMeter.h"
#include "Platform/GuiThread.h"
#include <algorithm>
#include <cmath>

LevelMeter::LevelMeter() : peakHold(peakHoldBlocks), ring(meanWindow, 0.0)
{
}

void LevelMeter::feedBlock(const float* samples, int32_t sampleCount)
{
    if (!samples || sampleCount <= 0)
        return;
    float minimum = samples[0];
    float maximum = samples[0];
    for (int32_t i = 1; i < sampleCount; ++i) {
        minimum = std::min(minimum, samples[i]);
        maximum = std::max(maximum, samples[i]);
    }
    feedExtremes(minimum, maximum);
}

void LevelMeter::feedExtremes(float minimum, float maximum)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    if (pendingCount == peakHoldBlocks) {
        // Full: the oldest block can no longer change any reading.
        pendingStart = (pendingStart + 1) % peakHoldBlocks;
        --pendingCount;
    }
    pending[(pendingStart + pendingCount) % peakHoldBlocks] = {minimum, maximum};
    ++pendingCount;
}

int LevelMeter::processPendingBlocks()
{
    std::array<Extremes, peakHoldBlocks> taken;
    int takenCount = 0;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        for (int i = 0; i < pendingCount; ++i)
            taken[i] = pending[(pendingStart + i) % peakHoldBlocks];
        takenCount = pendingCount;
        pendingStart = 0;
        pendingCount = 0;
    }
    for (int i = 0; i < takenCount; ++i) {
        first = taken[i].minimum;
        second = taken[i].maximum;
        update();
    }
    return takenCount;
}

int LevelMeter::tick(const ListenerList<InputLevelListener>& listeners)
{
    LUMO_ASSERT_GUI_THREAD();
    const int taken = processPendingBlocks();
    if (taken > 0)
        notify(listeners);
    return taken;
}

void LevelMeter::notify(const ListenerList<InputLevelListener>& listeners) const
{
    const float mean = getMean();
    const float peak = getPeak();
    listeners.forEach([=](InputLevelListener* listener) { listener->onInputLevel(mean, peak); });
}

void LevelMeter::update()
{
    float level = std::max(std::fabs(first), std::fabs(second));
    // A NaN sample would stick in the peak hold's comparisons; it carries no
    // level.
    if (std::isnan(level))
        level = 0.0f;
    peakHold.push(level);

    ring[position] = level;
    // The sum is taken afresh over the six levels rather than carried by
    // adding and subtracting: the same value, but an overflowing level (an
    // infinite sample) leaves the mean as soon as it leaves the ring instead
    // of turning the running sum into NaN for good.
    sum = 0.0;
    for (double value : ring)
        sum += value;

    position = position + 1;
    if (position >= window)
        position = 0;
    if (count < window)
        ++count;
}

float LevelMeter::getMean() const
{
    if (count < 1)
        return 0.0f;
    return static_cast<float>(sum / count);
}

float LevelMeter::getPeak() const
{
    return peakHold.getMaximum();
}

void LevelMeter::clear()
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pendingStart = 0;
        pendingCount = 0;
    }
    peakHold = RunningMaximum(peakHoldBlocks);
    first = second = 0.0f;
    count = 0;
    position = 0;
    sum = 0.0;
    std::fill(ring.begin(), ring.end(), 0.0);
}
