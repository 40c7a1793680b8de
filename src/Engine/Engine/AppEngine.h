#pragma once

class FileSession;
class MainApp;
class SliderData;

// The engine facade as the settings sections see it: the active file
// session, the slider set the user is working on, the application's callback
// interface and the request to refresh the views. The engine implements it.
class AppEngine
{
public:
    virtual ~AppEngine() = default;

    // True when file sessions are open and one of them is active.
    virtual bool hasActiveFileSession() const = 0;
    // The active session, or null when there is none.
    virtual FileSession* getActiveFileSession() const = 0;
    // The active session's slider set, or the engine's default set when no
    // session is active; always there.
    virtual SliderData& getCurrentSliderData() = 0;
    // The application's interface, or null before the application has
    // registered it.
    virtual MainApp* getMainApp() const = 0;
    // Asks the engine's current state to update the views; does nothing
    // while the engine is busy or not waiting.
    virtual void updateViewsIfIdle() = 0;
};
