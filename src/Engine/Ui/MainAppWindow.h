#pragma once
#include "Devices/MixerVolumeControl.h"
#include "Util/ListenerList.h"
#include <QString>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
class WaveViewLoadListener;

// The engine's view of the user interface's main window and of the views
// that follow it. The engine and the sessions never include the window's
// class.
class FileSessionManager
{
public:
    class MainWindowListener;

    // The one main window, registered while it exists.
    class MainAppWindow : public VolumeControlListener
    {
    public:
        MainAppWindow();
        MainAppWindow(const MainAppWindow&) = delete;
        MainAppWindow& operator=(const MainAppWindow&) = delete;

        virtual void startLevelMeterTimer() = 0;
        virtual void stopLevelMeterTimer() = 0;
        virtual void onRecordingStateChanged() = 0;
        // The window as parent widget; null by default.
        virtual QWidget* getMainWidget();
        // Called only when the value differs from the last one it was given.
        virtual void onSelectionEmptyChanged(bool empty) = 0;
        // Called on the LTAS thread: the window must only emit a queued
        // signal here and do the work in its own thread.
        virtual void onLTASThreadFinished() = 0;
        virtual QMenu* createFileContextMenu() = 0;
        virtual void reserved();
        // Opens the file or activates the window that shows it; false by
        // default.
        virtual bool openFileByPath(const QString& path);
        // A progress reporter for an edit that renders (title empty: the
        // window's own), or null without an active session; null by default.
        virtual std::unique_ptr<WaveViewLoadListener> createProgress(const QString& title);

        // Adding one already listed does nothing; removing takes out the
        // first occurrence.
        void addVolumeControlListener(VolumeControlListener* listener);
        void removeVolumeControlListener(VolumeControlListener* listener);
        // Input listeners' first notification when input is true, the second
        // otherwise, in registration order.
        void notifyVolumeControlListeners(bool input);
        void addWindowListener(MainWindowListener* listener);
        void removeWindowListener(MainWindowListener* listener);
        void notifyWindowMoved();
        void notifyWindowEvent();
        void notifyPopupMenuAboutToShow();

        const std::vector<VolumeControlListener*>& getVolumeListeners() const { return volumeListeners.items(); }
        const std::vector<MainWindowListener*>& getWindowListeners() const { return windowListeners.items(); }

        // The registered main window, or null. The window registers itself
        // in its constructor and unregisters in its destructor.
        static MainAppWindow* getRegistered();
        static void setRegistered(MainAppWindow* window);

    protected:
        ~MainAppWindow();

    private:
        ListenerList<VolumeControlListener> volumeListeners;
        ListenerList<MainWindowListener> windowListeners;
    };

    // A view that follows the main window's moves, events and menus. It
    // joins the window registered when it is made (none: it never joins).
    class MainWindowListener
    {
    public:
        MainWindowListener();
        virtual ~MainWindowListener();
        MainWindowListener(const MainWindowListener&) = delete;
        MainWindowListener& operator=(const MainWindowListener&) = delete;

        virtual void onMainWindowMoved() = 0;
        virtual void onMainWindowEvent() = 0;
        virtual void onPopupMenuAboutToShow() = 0;
    };
};

// The registered main window's widget, or null when none is registered.
QWidget* getMainAppWindowWidget();

// Anything that redraws itself after the user-interface customisation
// (fonts, colours, options) changed. It joins the engine's registry when one
// exists as it is made.
class CustomUIListener
{
public:
    using Registry = ListenerList<CustomUIListener>;

    CustomUIListener();
    virtual ~CustomUIListener();
    CustomUIListener(const CustomUIListener&) = delete;
    CustomUIListener& operator=(const CustomUIListener&) = delete;

    virtual void onCustomUIChanged() = 0;

    // Every listener of the registry, in registration order.
    static void notifyAll(const Registry& registry);

    // The registry new listeners join: the one of the most recent engine
    // still alive, or null. Engines install theirs when they are made and
    // remove it when they go, so a temporary engine does not leave the
    // program's engine without one.
    static Registry* getRegistry();
    static void installRegistry(Registry* registry);
    static void removeRegistry(Registry* registry);

private:
    Registry* joined = nullptr;
};
