/*
 * Checks the volume control for input and output devices, and the mixer layer beneath it, without
 * a sound card. The fixture swaps the function that opens mixers, so a control opened there sits
 * on a fake element that holds one level and reports changes through a pipe. Tests act on the
 * control and inspect the newest fake through a raw pointer, or the other way round; listener
 * counts move once the event loop is pumped. The last two tests do without the fixture and use the
 * layer's own functions and an unknown device index.
 */
#include "Devices/MixerVolumeControl.h"
#include "Devices/PortAudioSystem.h"
#include "Ui/MainAppWindow.h"
#include "../Audio/FileManagerTestSupport.h"
#include "Util/EventLoopTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using FileManagerTestSupport::LogCapture;

namespace
{
// A volume element whose changes are announced through a pipe, as the
// system mixer announces them through its descriptors.
class FakeBackend : public PxMixerBackend
{
public:
    explicit FakeBackend(float level, bool* destroyed = nullptr) : level(level), destroyed(destroyed)
    {
        // Non-blocking, so that draining an empty pipe returns at once. If no pipe can be made,
        // both ends stay -1 and later calls on them just return an error.
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~FakeBackend() override
    {
        close(fds[0]);
        close(fds[1]);
        if (destroyed)
            *destroyed = true;
    }
    float getVolume() override { return level; }
    void setVolume(float value) override
    {
        level = value;
        announce();
    }
    std::vector<int> pollDescriptors() override { return {fds[0]}; }
    // Empties the whole pipe, so several waiting announcements give a single true: after three
    // calls of announce() one call here reads three bytes, and the next returns false.
    bool handleEvents() override
    {
        char bytes[16];
        bool any = false;
        while (::read(fds[0], bytes, sizeof bytes) > 0)
            any = true;
        return any;
    }
    // A change made by another program.
    void announce()
    {
        // The byte's value carries nothing; its arrival makes the descriptor readable. The
        // negation below uses the result of write, because a cast to void alone does not silence
        // the warning everywhere.
        const char byte = 1;
        (void)!::write(fds[1], &byte, 1);
    }

    float level;
    // Optional, and must outlive the backend, since the destructor writes through it.
    bool* destroyed;
    int fds[2] = {-1, -1};
};

// The counters are plain ints, so the callbacks have to arrive in the thread that reads them.
struct VolumeListener : VolumeControlListener
{
    void onInputVolumeChanged() override { ++input; }
    void onOutputVolumeChanged() override { ++output; }
    int input = 0;
    int output = 0;
};

using EventLoopTestSupport::pumpUntil;

// Every control opened in a test gets the mixer made here.
class MixerVolumeControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda captures the fixture, so TearDown has to remove it before the fixture dies.
        // The device number is recorded even when no mixer is handed out.
        PortMixerVolumeControl::setMixerOpenerForTesting([this](int device, bool isInput) -> PxMixer* {
            opened.push_back(device);
            if (!makeMixers)
                return nullptr;
            auto backend = std::make_unique<FakeBackend>(level, &lastDestroyed);
            lastDestroyed = false;
            // The mixer takes ownership of the backend; this pointer dangles once that mixer is
            // closed.
            last = backend.get();
            return isInput ? makeMixer(std::move(backend), nullptr) : makeMixer(nullptr, std::move(backend));
        });
    }
    void TearDown() override { PortMixerVolumeControl::setMixerOpenerForTesting({}); }

    bool makeMixers = true;
    float level = 0.7f;
    FakeBackend* last = nullptr;
    bool lastDestroyed = false;
    std::vector<int> opened;
    VolumeListener listener;
};
}  // namespace

TEST_F(MixerVolumeControlTest, LevelsReadAsRoundedPercentages)
{
    // 0.125 is exact in binary, so 12.5 is a true half and has to go up to 13, while 99.4 goes
    // down to 99.
    struct Case
    {
        float level;
        int percent;
    } cases[] = {{0.7f, 70}, {0.37f, 37}, {0.0f, 0}, {1.0f, 100}, {0.994f, 99}, {0.996f, 100}, {0.125f, 13}};
    for (bool input : {true, false}) {
        auto control = createVolumeControl(input, &listener);
        control->open(3);
        ASSERT_TRUE(control->isOpen());
        for (const Case& c : cases) {
            // Written past setVolume(), hence without an announcement: the control has to read the
            // mixer on each question and not keep an old value.
            last->level = c.level;
            EXPECT_EQ(control->getVolumePercent(), c.percent) << c.level << (input ? " input" : " output");
        }
    }
}

TEST_F(MixerVolumeControlTest, PercentagesWriteTheLevel)
{
    struct Case
    {
        int percent;
        float level;
    } cases[] = {{37, 0.37f}, {0, 0.0f}, {100, 1.0f}, {70, 0.7f}};
    for (bool input : {true, false}) {
        auto control = createVolumeControl(input, &listener);
        control->open(1);
        for (const Case& c : cases) {
            control->setVolumePercent(c.percent);
            EXPECT_FLOAT_EQ(last->level, c.level) << c.percent;
            EXPECT_EQ(control->getVolumePercent(), c.percent);
        }
    }
}

TEST_F(MixerVolumeControlTest, ChangesReachTheListenerInTheGuiThreadOwnChangesToo)
{
    auto input = createVolumeControl(true, &listener);
    input->open(0);
    ASSERT_TRUE(input->isOpen());
    // Kept because opening the output control below moves the pointer to a new backend.
    FakeBackend* inputBackend = last;
    input->setVolumePercent(40);  // the program's own change is announced as well
    // The first change must be counted before the second is made; two bytes drained together could
    // reach the listener as one change.
    EXPECT_TRUE(pumpUntil([&]() { return listener.input == 1; }, 2000, 1));
    inputBackend->announce();  // another program's change
    EXPECT_TRUE(pumpUntil([&]() { return listener.input == 2; }, 2000, 1));
    EXPECT_EQ(listener.output, 0);

    auto output = createVolumeControl(false, &listener);
    output->open(0);
    last->announce();
    EXPECT_TRUE(pumpUntil([&]() { return listener.output == 1; }, 2000, 1));
    EXPECT_EQ(listener.input, 2) << "operation 1 for the output control only";
}

TEST_F(MixerVolumeControlTest, ReopeningReplacesTheMixerAndItsWatch)
{
    auto control = createVolumeControl(true, &listener);
    control->open(0);
    FakeBackend* first = last;
    bool firstGone = false;
    // The first backend gets its own flag, so that its end cannot be mistaken for that of the
    // second, which reports to lastDestroyed.
    first->destroyed = &firstGone;
    // The opener reads this level when it runs, so it is set before the control is reopened; 25
    // instead of 70 then proves that the new mixer answers.
    level = 0.25f;
    control->open(5);
    EXPECT_TRUE(firstGone) << "the old mixer is closed";
    EXPECT_EQ(control->getVolumePercent(), 25);
    EXPECT_EQ(opened, (std::vector<int>{0, 5}));

    last->announce();
    EXPECT_TRUE(pumpUntil([&]() { return listener.input == 1; }, 2000, 1));
    control->close();
    EXPECT_FALSE(control->isOpen());
    EXPECT_TRUE(lastDestroyed);
}

TEST_F(MixerVolumeControlTest, WithoutAMixerTheControlAnswersZeroAndIgnoresSettings)
{
    LogCapture log(3);
    makeMixers = false;
    auto control = createVolumeControl(true, &listener);
    control->open(2);
    EXPECT_FALSE(control->isOpen());
    EXPECT_EQ(control->getVolumePercent(), 0);
    control->setVolumePercent(50);
    EXPECT_EQ(control->getVolumePercent(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("init mixer to device 2")));
    EXPECT_TRUE(log.containsStart(QStringLiteral("Failed to open mixer for device 2 ")));
    // This line is logged even though no mixer was opened, unlike with an unknown device index.
    EXPECT_TRUE(log.contains(QStringLiteral("finished init mixer")));
}

TEST(PxMixerTest, TheLayerChecksItsHandle)
{
    EXPECT_EQ(getInputVolume(nullptr), 0.0f);
    EXPECT_EQ(getOutputVolume(nullptr, -1), 0.0f);
    setInputVolume(nullptr, 0.5f);
    closeMixer(nullptr);
    EXPECT_FALSE(setVolumeChangeCallback(nullptr, nullptr, nullptr, true));

    // Something that is not a mixer is left alone.
    struct NotAMixer
    {
        uint32_t tag = 0;
    } foreign;
    // The object lies on the stack and is four bytes long, so the layer may neither read beyond
    // them nor free it.
    EXPECT_FALSE(isValidMixer(reinterpret_cast<PxMixer*>(&foreign)));
    EXPECT_EQ(getInputVolume(reinterpret_cast<PxMixer*>(&foreign)), 0.0f);
    closeMixer(reinterpret_cast<PxMixer*>(&foreign));

    // A direction without a back-end answers 0 and has nothing to watch;
    // every output index reads the same element.
    PxMixer* mixer = makeMixer(nullptr, std::make_unique<FakeBackend>(0.5f));
    EXPECT_TRUE(isValidMixer(mixer));
    EXPECT_EQ(getInputVolume(mixer), 0.0f);
    EXPECT_FALSE(setVolumeChangeCallback(mixer, nullptr, nullptr, true));
    for (int index : {-1, 0, 3})
        EXPECT_FLOAT_EQ(getOutputVolume(mixer, index), 0.5f);
    // Written through index 2 and read back through -1, to show that the index does not select a
    // separate level.
    setOutputVolume(mixer, 2, 0.75f);
    EXPECT_FLOAT_EQ(getOutputVolume(mixer, -1), 0.75f);
    closeMixer(mixer);

    // A stream of a host API other than ALSA (or none) has no mixer.
    EXPECT_EQ(openMixer(nullptr, PortAudioSystem::hostApiAlsa), nullptr);
    EXPECT_EQ(openAlsaMixerBackend(-1, true), nullptr);
}

TEST(PortMixerVolumeControlDeviceTest, AnUnknownDeviceIndexLeavesTheControlClosed)
{
    LogCapture log(3);
    VolumeListener listener;
    auto control = createVolumeControl(true, &listener);
    // No replacement opener is set here, so the real path runs and stops at the device lookup.
    control->open(4711);
    EXPECT_FALSE(control->isOpen());
    EXPECT_EQ(control->getVolumePercent(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("MixerInit: Pa_GetDeviceInfo return 'invalid device index' 4711")));
    EXPECT_FALSE(log.contains(QStringLiteral("finished init mixer"))) << "the set-up stopped early";
}
