/*
 * Connects listeners to the main window and to the engines' customisation registries. Two
 * process-wide states carry this: a pointer to the registered window, and a list of installed
 * registries whose last entry is the current one. Window and customisation listeners enrol
 * themselves in their base constructors and withdraw in their destructors, so the window or
 * registry has to be in place before they are made.
 */
#include "Ui/MainAppWindow.h"
#include "Audio/WaveViewLoadListener.h"
#include <algorithm>

namespace
{
FileSessionManager::MainAppWindow* registeredWindow = nullptr;

// A function-local static is built at the first call, so a listener constructed during static
// initialisation finds the list ready.
std::vector<CustomUIListener::Registry*>& installedRegistries()
{
    static std::vector<CustomUIListener::Registry*> registries;
    return registries;
}

// Compares addresses only and never dereferences, so a pointer to a destroyed registry may be
// passed.
bool isInstalled(const CustomUIListener::Registry* registry)
{
    const auto& all = installedRegistries();
    return std::find(all.begin(), all.end(), registry) != all.end();
}
}

using MainAppWindow = FileSessionManager::MainAppWindow;
using MainWindowListener = FileSessionManager::MainWindowListener;

MainAppWindow::MainAppWindow() = default;
MainAppWindow::~MainAppWindow() = default;

QWidget* MainAppWindow::getMainWidget()
{
    return nullptr;
}

void MainAppWindow::reserved() {}

bool MainAppWindow::openFileByPath(const QString&)
{
    return false;
}

std::unique_ptr<WaveViewLoadListener> MainAppWindow::createProgress(const QString&)
{
    return nullptr;
}

void MainAppWindow::addVolumeControlListener(VolumeControlListener* listener)
{
    volumeListeners.add(listener);
}

void MainAppWindow::removeVolumeControlListener(VolumeControlListener* listener)
{
    volumeListeners.remove(listener);
}

void MainAppWindow::notifyVolumeControlListeners(bool input)
{
    volumeListeners.forEach([input](VolumeControlListener* listener) {
        if (input)
            listener->onInputVolumeChanged();
        else
            listener->onOutputVolumeChanged();
    });
}

void MainAppWindow::addWindowListener(MainWindowListener* listener)
{
    windowListeners.add(listener);
}

void MainAppWindow::removeWindowListener(MainWindowListener* listener)
{
    windowListeners.remove(listener);
}

void MainAppWindow::notifyWindowMoved()
{
    windowListeners.forEach([](MainWindowListener* listener) { listener->onMainWindowMoved(); });
}

void MainAppWindow::notifyWindowEvent()
{
    windowListeners.forEach([](MainWindowListener* listener) { listener->onMainWindowEvent(); });
}

void MainAppWindow::notifyPopupMenuAboutToShow()
{
    windowListeners.forEach([](MainWindowListener* listener) { listener->onPopupMenuAboutToShow(); });
}

MainAppWindow* MainAppWindow::getRegistered()
{
    return registeredWindow;
}

void MainAppWindow::setRegistered(MainAppWindow* window)
{
    registeredWindow = window;
}

// Runs before the derived constructor: the pointer is stored, but the handlers cannot be
// dispatched to the derived class yet.
MainWindowListener::MainWindowListener()
{
    if (registeredWindow)
        registeredWindow->addWindowListener(this);
}

MainWindowListener::~MainWindowListener()
{
    if (registeredWindow)
        registeredWindow->removeWindowListener(this);
}

QWidget* getMainAppWindowWidget()
{
    // Null also when the registered window keeps the default getMainWidget.
    return registeredWindow ? registeredWindow->getMainWidget() : nullptr;
}

CustomUIListener::CustomUIListener()
{
    if (Registry* registry = getRegistry()) {
        registry->add(this);
        // Remembered because getRegistry may name another registry by the time this listener is
        // destroyed.
        joined = registry;
    }
}

CustomUIListener::~CustomUIListener()
{
    // The registry it joined may belong to an engine that is gone.
    if (joined && isInstalled(joined))
        joined->remove(this);
}

void CustomUIListener::notifyAll(const Registry& registry)
{
    registry.forEach([](CustomUIListener* listener) { listener->onCustomUIChanged(); });
}

CustomUIListener::Registry* CustomUIListener::getRegistry()
{
    const auto& all = installedRegistries();
    return all.empty() ? nullptr : all.back();
}

void CustomUIListener::installRegistry(Registry* registry)
{
    // Installing a registry again keeps its old position: with A, B installed, adding A again
    // leaves B current.
    if (registry && !isInstalled(registry))
        installedRegistries().push_back(registry);
}

void CustomUIListener::removeRegistry(Registry* registry)
{
    auto& all = installedRegistries();
    // The registry may stand anywhere in the list. With A, B installed, removing B makes A
    // current, but B's listeners do not move over to A.
    all.erase(std::remove(all.begin(), all.end(), registry), all.end());
}
