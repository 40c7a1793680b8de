// The shell's device, scale and mixer requests on the engine's facade.
#include "Analysis/LinLogConverter.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MixerVolumeControl.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Sessions/FileSessionViewData.h"
#include "StubMainWindow.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Keeps the volume in memory in place of a sound card's mixer: a read returns the last value set,
// or 0.25 before any write.
class HeldLevel : public PxMixerBackend
{
public:
    float getVolume() override { return level; }
    void setVolume(float value) override { level = value; }
    float level = 0.25f;
};

// Gives each test its own engine working in a fresh temporary folder. A fatal failure in the
// set-up keeps the test body from running, so the bodies can use the handle unchecked.
class AppEngineShellRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        handle->getDeviceOptionsManager().midiOutDeviceIndex = 0;
    }

    // Declared before the handle, so it is destroyed after it and the folder outlives the engine.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
};

// The last two calls return nothing to compare; they only have to come back without an engine
// behind them.
TEST(AppEngineShellRequestsWithoutEngineTest, AnswerEmptyAndDoNothing)
{
    AppEngine handle;
    EXPECT_EQ(handle.getInputVolumeControl(), nullptr);
    EXPECT_FALSE(handle.setInputDeviceAfterRecording(2));
    handle.changeInputDevice(1);
    handle.commitScaleChange();
}

TEST_F(AppEngineShellRequestsTest, TheInputVolumeControlIsTheEnginesOnceAWindowRegistered)
{
    EXPECT_EQ(handle->getInputVolumeControl(), nullptr);
    // Only the input side gets a mixer; a request for an output mixer gets null.
    PortMixerVolumeControl::setMixerOpenerForTesting([](int, bool isInput) -> PxMixer* {
        return isInput ? makeMixer(std::make_unique<HeldLevel>(), nullptr) : nullptr;
    });
    StubMainWindow window;
    // Registration comes before the control is requested, since the control is made for the
    // registered window.
    FileSessionManager::MainAppWindow::setRegistered(&window);
    handle->createInputVolumeControl();
    PortMixerVolumeControl* control = handle->getInputVolumeControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control, handle->getImplementation()->getInputVolumeControl());
    ASSERT_TRUE(control->isOpen());
    // The backend's starting level of 0.25 reads as 25 percent.
    EXPECT_EQ(control->getVolumePercent(), 25);
    // The handle belongs to the fixture and would outlive the local window, so the engine is ended
    // here, while the window still exists and is registered.
    handle->destroyImplementation();
    FileSessionManager::MainAppWindow::setRegistered(nullptr);
    PortMixerVolumeControl::setMixerOpenerForTesting({});
}

TEST_F(AppEngineShellRequestsTest, TheDeviceToRestoreGoesToTheRecordingState)
{
    handle->initializeEngine();
    AppEngineStates::Recording* recording = handle->getImplementation()->getRecordingState();
    ASSERT_NE(recording, nullptr);
    EXPECT_TRUE(handle->setInputDeviceAfterRecording(3));
    EXPECT_EQ(recording->getDeviceToRestore(), 3);
    // A value of -1 is accepted and stored like any index, replacing the 3 set before.
    EXPECT_TRUE(handle->setInputDeviceAfterRecording(-1));
    EXPECT_EQ(recording->getDeviceToRestore(), -1);
}

TEST_F(AppEngineShellRequestsTest, ChangingTheInputDeviceChoosesTheEntry)
{
    handle->initializeEngine();
    DeviceOptionsManager& devices = handle->getDeviceOptionsManager();
    // Fixes the list so the expected indexes are known: the card is 0 and the tone generator is 1.
    devices.inputDevices = {AudioDeviceEntry{QStringLiteral("Card"), 8, 0},
                            AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0}};
    // Starting on the card makes the later move to index 1 a real change.
    devices.selectInputDevice(0);
    ASSERT_FALSE(devices.isToneGeneratorInput());
    handle->changeInputDevice(devices.findToneGeneratorInput());
    EXPECT_EQ(devices.getInputDeviceIndex(), 1);
    EXPECT_TRUE(devices.isToneGeneratorInput());
}

TEST_F(AppEngineShellRequestsTest, AScaleChangeReachesTheSessionsAxes)
{
    handle->initializeEngine();
    FileSession* session = EngineTestSupport::openActiveSession(*handle->getImplementation(), dir, 4410);
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->getViewData(), nullptr);
    LinLogConverter& converter = handle->getLinLogConverter();
    // Trying both modes means at least one differs from whatever the axes held at first, so a
    // commit that did nothing would fail.
    for (int mode : {int(LinLogConverter::Linear), int(LinLogConverter::Logarithmic)}) {
        SCOPED_TRACE(mode);
        // The mode is set on the engine's converter only; the commit has to carry it to both of
        // the session's axes.
        converter.setScaleMode(mode, true);
        handle->commitScaleChange();
        for (int axis : {0, 1})
            EXPECT_EQ(session->getViewData()->getLinLogConverter(axis).scaleMode, mode) << axis;
    }
}

}  // namespace
