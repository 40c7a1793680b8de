/*
 * Checks the listener lists around the main window: who joins, in what order they are called and
 * what happens when one leaves or is destroyed. Window and custom UI listeners join by themselves
 * when constructed, provided that a window or a registry is already installed, while volume
 * listeners are added by hand. These installations are global, so a test that makes one takes it
 * back before the installed object dies.
 */
#include "Audio/WaveViewLoadListener.h"
#include "Ui/MainAppWindow.h"
#include "Engine/StubMainWindow.h"
#include <functional>
#include <gtest/gtest.h>

namespace
{
using FakeWindow = StubMainWindow;

// Writes one letter per call to a shared log, lower case for input and upper case for output ('a'
// - 32 is 'A'), so one vector shows both the side and the order.
struct Volume : VolumeControlListener
{
    Volume(std::vector<char>* log, char name) : log(log), name(name) {}
    std::vector<char>* log;
    char name;
    void onInputVolumeChanged() override { log->push_back(name); }
    void onOutputVolumeChanged() override { log->push_back(static_cast<char>(name - 32)); }
};

struct Follower : FileSessionManager::MainWindowListener
{
    std::function<void()> onMove;
    int moves = 0, events = 0, menus = 0;
    void onMainWindowMoved() override
    {
        ++moves;
        if (onMove)
            onMove();
    }
    void onMainWindowEvent() override { ++events; }
    void onPopupMenuAboutToShow() override { ++menus; }
};
}

TEST(MainAppWindowTest, DefaultsAndRegistration)
{
    EXPECT_EQ(getMainAppWindowWidget(), nullptr);
    Follower early;   // no window yet: never joins
    FakeWindow window;
    window.reserved();
    EXPECT_FALSE(window.openFileByPath(QStringLiteral("/nowhere.wav")));
    EXPECT_EQ(window.createProgress(QString()), nullptr);
    FileSessionManager::MainAppWindow::setRegistered(&window);
    EXPECT_EQ(getMainAppWindowWidget(), nullptr);   // the default widget
    {
        Follower a, b;
        EXPECT_EQ(window.getWindowListeners().size(), 2u);
        // a destroys a later listener during the walk: it is skipped.
        auto* bp = new Follower;
        // The list is now a, b and the one behind bp. Setting bp to null makes a second move
        // harmless, since deleting null does nothing.
        a.onMove = [&] { delete bp; bp = nullptr; };
        window.notifyWindowMoved();
        window.notifyWindowEvent();
        window.notifyPopupMenuAboutToShow();
        EXPECT_EQ(a.moves, 1);
        EXPECT_EQ(b.moves, 1);
        EXPECT_EQ(b.events, 1);
        EXPECT_EQ(b.menus, 1);
        EXPECT_EQ(early.moves, 0);
    }
    EXPECT_TRUE(window.getWindowListeners().empty());
    FileSessionManager::MainAppWindow::setRegistered(nullptr);
}

TEST(MainAppWindowTest, VolumeListenersHearTheirSideInOrderOnce)
{
    FakeWindow window;
    std::vector<char> log;
    Volume a(&log, 'a'), b(&log, 'b');
    window.addVolumeControlListener(&a);
    window.addVolumeControlListener(&b);
    // Adding a again must not make it heard twice, or the log would hold a third letter per round.
    window.addVolumeControlListener(&a);
    window.notifyVolumeControlListeners(true);
    window.notifyVolumeControlListeners(false);
    window.removeVolumeControlListener(&b);
    window.removeVolumeControlListener(&b);
    window.notifyVolumeControlListeners(true);
    EXPECT_EQ(log, (std::vector<char>{'a', 'b', 'A', 'B', 'a'}));
}

TEST(CustomUIListenerTest, JoinsOnlyWhileARegistryExists)
{
    struct Probe : CustomUIListener
    {
        int calls = 0;
        void onCustomUIChanged() override { ++calls; }
    };
    ASSERT_EQ(CustomUIListener::getRegistry(), nullptr);
    Probe outside;
    auto registry = std::make_unique<CustomUIListener::Registry>();
    CustomUIListener::installRegistry(registry.get());
    Probe first, second;
    registry->add(&first);
    EXPECT_EQ(registry->items(), (std::vector<CustomUIListener*>{&first, &second}));
    CustomUIListener::notifyAll(*registry);
    EXPECT_EQ(first.calls + second.calls + outside.calls, 2);
    auto late = std::make_unique<Probe>();
    // The global pointer is cleared before the registry is destroyed, so that getRegistry never
    // returns a dead object. late joined this registry and outlives it.
    CustomUIListener::removeRegistry(registry.get());
    registry.reset();
    late.reset();   // its registry is gone: nothing happens
    EXPECT_EQ(CustomUIListener::getRegistry(), nullptr);
}
