#include "Devices/LevelMeter.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct LevelLog : InputLevelListener
{
    void onInputLevel(float mean, float peak) override { readings.push_back({mean, peak}); }
    struct Reading
    {
        float mean;
        float peak;
    };
    std::vector<Reading> readings;
};

// The readings a meter gives after the levels, added one by one on the
// calling thread.
void feedDirectly(LevelMeter& meter, const std::vector<float>& levels)
{
    for (float level : levels) {
        meter.first = -level * 0.5f;
        meter.second = level;
        meter.update();
    }
}

// Distinct levels, so that a block counted twice or lost changes the mean.
std::vector<float> distinctLevels(int count)
{
    std::vector<float> levels(count);
    for (int i = 0; i < count; ++i)
        levels[i] = 0.001f * static_cast<float>((i * 37) % 1000 + 1);
    return levels;
}

}  // namespace

TEST(LevelMeterTest, BlockLevelIsTheLargestAbsoluteSample)
{
    struct Case
    {
        std::vector<float> samples;
        float level;
    };
    const Case cases[] = {
        {{-0.5f, 0.1f, 0.25f, -0.2f}, 0.5f},
        {{0.1f, 0.7f, -0.3f}, 0.7f},
        {{-0.9f}, 0.9f},
        {{0.0f, 0.0f}, 0.0f},
        {{-0.25f, -0.75f, -0.5f}, 0.75f},   // all negative
        {{1.5f, -0.2f}, 1.5f},              // an over stays visible
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        LevelMeter meter;
        meter.feedBlock(c.samples.data(), static_cast<int32_t>(c.samples.size()));
        EXPECT_EQ(meter.processPendingBlocks(), 1);
        EXPECT_FLOAT_EQ(meter.getMean(), c.level);
        EXPECT_FLOAT_EQ(meter.getPeak(), c.level);
    }
}

TEST(LevelMeterTest, MeanOverSixBlocksPeakOverSixty)
{
    LevelMeter meter;
    EXPECT_EQ(meter.getMean(), 0.0f);
    EXPECT_EQ(meter.getPeak(), 0.0f);

    meter.first = -0.5f;
    meter.second = 0.25f;
    meter.update();
    EXPECT_FLOAT_EQ(meter.getMean(), 0.5f);
    EXPECT_FLOAT_EQ(meter.getPeak(), 0.5f);

    // Fewer than six blocks: the mean of those there are.
    meter.first = 0.0f;
    meter.second = 0.1f;
    meter.update();
    EXPECT_FLOAT_EQ(meter.getMean(), 0.3f);
    EXPECT_EQ(meter.getCount(), 2);

    // A loud block, then silence: the mean is 0 after six silent blocks,
    // the peak only after sixty.
    meter.first = -0.9f;
    meter.second = 0.0f;
    meter.update();
    for (int i = 1; i <= 60; ++i) {
        meter.first = meter.second = 0.0f;
        meter.update();
        if (i < 6) {
            EXPECT_GT(meter.getMean(), 0.0f) << "after " << i << " silent blocks";
        } else {
            EXPECT_EQ(meter.getMean(), 0.0f) << "after " << i << " silent blocks";
        }
        if (i < 60) {
            EXPECT_FLOAT_EQ(meter.getPeak(), 0.9f) << "after " << i << " silent blocks";
        }
    }
    EXPECT_EQ(meter.getPeak(), 0.0f);
    EXPECT_EQ(meter.getCount(), 6);
}

TEST(LevelMeterTest, EachHandedOverBlockIsCountedOnce)
{
    LevelMeter meter;
    LevelMeter reference;
    ListenerList<InputLevelListener> listeners;
    LevelLog log;
    listeners.add(&log);

    const std::vector<float> levels = {0.2f, 0.6f, 0.1f};
    for (float level : levels)
        meter.feedExtremes(-level * 0.5f, level);
    feedDirectly(reference, levels);

    EXPECT_EQ(meter.tick(listeners), 3);
    ASSERT_EQ(log.readings.size(), 1u);
    EXPECT_FLOAT_EQ(log.readings[0].mean, reference.getMean());
    EXPECT_FLOAT_EQ(log.readings[0].peak, 0.6f);

    // Nothing new: no update (the mean of three would change if the last
    // block were added again) and nobody is told.
    EXPECT_EQ(meter.tick(listeners), 0);
    EXPECT_EQ(log.readings.size(), 1u);
    EXPECT_FLOAT_EQ(meter.getMean(), reference.getMean());
    EXPECT_EQ(meter.getCount(), 3);
}

TEST(LevelMeterTest, FallingFarBehindGivesTheSameReadings)
{
    // 250 blocks handed over before the GUI thread looks: only the newest 60
    // are kept, and the readings are those of all 250.
    const std::vector<float> levels = distinctLevels(250);
    LevelMeter meter;
    for (float level : levels)
        meter.feedExtremes(-level * 0.5f, level);
    EXPECT_EQ(meter.processPendingBlocks(), LevelMeter::peakHoldBlocks);

    LevelMeter reference;
    feedDirectly(reference, levels);
    EXPECT_FLOAT_EQ(meter.getMean(), reference.getMean());
    EXPECT_FLOAT_EQ(meter.getPeak(), reference.getPeak());
}

TEST(LevelMeterTest, BlocksFedFromAnotherThread)
{
    const std::vector<float> levels = distinctLevels(5000);
    LevelMeter meter;
    ListenerList<InputLevelListener> listeners;
    LevelLog log;
    listeners.add(&log);

    std::atomic<bool> done{false};
    std::thread recorder([&] {
        std::vector<float> block(64);
        for (size_t b = 0; b < levels.size(); ++b) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = levels[b] * static_cast<float>(i) / static_cast<float>(block.size() - 1);
            block[b % (block.size() - 1)] = -levels[b] * 0.5f;
            meter.feedBlock(block.data(), static_cast<int32_t>(block.size()));
            if (b % 97 == 0)
                std::this_thread::yield();
        }
        done = true;
    });
    // The GUI thread's ticks, while the recorder runs.
    int taken = 0;
    while (!done)
        taken += meter.tick(listeners);
    recorder.join();
    taken += meter.tick(listeners);

    EXPECT_GT(taken, 0);
    EXPECT_LE(taken, static_cast<int>(levels.size()));
    LevelMeter reference;
    feedDirectly(reference, levels);
    EXPECT_FLOAT_EQ(meter.getMean(), reference.getMean());
    EXPECT_FLOAT_EQ(meter.getPeak(), reference.getPeak());
    ASSERT_FALSE(log.readings.empty());
    EXPECT_FLOAT_EQ(log.readings.back().mean, reference.getMean());
    EXPECT_FLOAT_EQ(log.readings.back().peak, reference.getPeak());
}

TEST(LevelMeterTest, BrokenSamplesDoNotStickInTheMeter)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    LevelMeter meter;
    meter.feedExtremes(nan, nan);
    meter.feedExtremes(-inf, 0.0f);
    meter.processPendingBlocks();
    EXPECT_FALSE(std::isnan(meter.getMean()));
    // Six ordinary blocks push the overflow out of the mean.
    for (int i = 0; i < 6; ++i)
        meter.feedExtremes(-0.1f, 0.2f);
    meter.processPendingBlocks();
    EXPECT_FLOAT_EQ(meter.getMean(), 0.2f);

    // An empty block is no block.
    meter.feedBlock(nullptr, 10);
    const float none[1] = {0.0f};
    meter.feedBlock(none, 0);
    EXPECT_EQ(meter.processPendingBlocks(), 0);

    meter.feedExtremes(-0.4f, 0.0f);
    meter.clear();
    EXPECT_EQ(meter.processPendingBlocks(), 0);
    EXPECT_EQ(meter.getMean(), 0.0f);
    EXPECT_EQ(meter.getPeak(), 0.0f);
}
