// The device check as the shell reaches it: through the engine's facade.
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/PortAudioSystem.h"
#include "Devices/Recorders.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Support/EngineTestSupport.h"
#include "DeviceListTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for a real recorder so the engine can sit in its waiting state without a sound card.
// Starting reports success without opening any input, and the client pointer is dropped, so no
// callbacks ever come from here.
class SilentRecorder : public RecorderBase
{
public:
    bool start() override { return true; }
    void stop(bool) override {}
    void setClient(RecorderClient*) override {}
};

using DeviceListTestSupport::stereoDevice;

// Compares whole names, so a device listed without its host prefix does not match. An empty list
// answers false.
bool listsOutput(const DeviceOptionsManager& options, const QString& name)
{
    for (const AudioDeviceEntry& entry : options.outputDevices)
        if (entry.name == name)
            return true;
    return false;
}

// A handle with no engine answers 1 for either flag, the same code the table below expects for an
// unchanged list.
TEST(AppEngineDeviceCheckTest, WithoutAnEngineNothingChanged)
{
    AppEngine handle;
    EXPECT_EQ(handle.checkDeviceCount(false), 1);
    EXPECT_EQ(handle.checkDeviceCount(true), 1);
}

// The device list comes from a stand-in; the facade passes the flag on and
// answers the engine's code, and a changed count leaves the new device in
// the device options.
TEST(AppEngineDeviceCheckTest, TheFacadeRunsTheEnginesCheckAndAnswersItsCode)
{
    MidiPortListing::setListers({}, {});
    PortAudioSystem::ensureInitialised();
    PortAudioSystem::DeviceList current;
    // The lambda holds a reference, so assigning to current.devices later changes what the next
    // scan sees without installing the override again.
    PortAudioSystem::setDeviceListOverrideForTesting([&current]() { return current; });
    const auto card = stereoDevice(0, PortAudioSystem::hostApiAlsa, "ALSA", "USB Audio: - (hw:1,0)");
    const auto jack = stereoDevice(1, PortAudioSystem::hostApiJack, "JACK Audio Connection Kit", "system");
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
        AppEngineImplementation* engine = handle->getImplementation();
        engine->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
        engine->setRecorder(std::make_unique<SilentRecorder>());
        engine->switchToState(AppEngineState::WaitingType);

        // Each row gives the list before and after the check. In the last one the count drops from
        // 2 to 1 with the flag set: the code is -2, yet the JACK entry must still vanish from the
        // options.
        const struct
        {
            const char* what;
            std::vector<PortAudioSystem::DeviceInfo> before, after;
            bool skipScanner;
            int code;
            bool jackListed;
        } cases[] = {
            {"a server appeared", {card}, {card, jack}, false, 0, true},
            {"nothing changed", {card, jack}, {card, jack}, false, 1, true},
            {"the check skipped, rescanned all the same", {card, jack}, {card}, true, -2, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The order matters: the old list is scanned and remembered before the new one
            // replaces it. Swapped earlier, the baseline would already equal the new list and the
            // first row could not see its count go from 1 to 2.
            current.devices = c.before;
            current.defaultOutputDevice = 0;
            current.defaultInputDevice = 0;
            engine->getDeviceOptionsManager().scanDevices(false);
            engine->rememberDeviceList();
            current.devices = c.after;
            EXPECT_EQ(handle->checkDeviceCount(c.skipScanner), c.code);
            EXPECT_EQ(listsOutput(handle->getDeviceOptionsManager(), QStringLiteral("JACK: system")), c.jackListed);
            EXPECT_EQ(engine->getCurrentState()->getType(), AppEngineState::WaitingType);
        }
    }
    // The override refers to a local variable, so it is removed before the test returns, and only
    // after the inner block has destroyed the engine.
    PortAudioSystem::setDeviceListOverrideForTesting({});
    installRtMidiPortListers();
}

}  // namespace
