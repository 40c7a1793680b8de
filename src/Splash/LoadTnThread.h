#pragma once
#include <QThread>
#include <condition_variable>
#include <mutex>

class SplashScreen;

// The splash window's watcher: waits, off the GUI thread, until the main
// program's main window has been shown, at most timeLimitMs.
//
// The main program signals the show by listening at
// mainWindowShownServerName() from the first show on (Shell/ShownSignal.h);
// the watcher tries to connect there every pollIntervalMs. A connection that
// gets through makes the window fade out (fadeOutSignal, queued), and the
// fade-out's end quits the application. The time limit, or a user without
// a runtime folder (no signal can ever come), quits the application at once
// without fading out. The watcher waits only once.
//
// The release is this object's own: the destructor (GUI thread) wakes a
// watcher that still waits and then joins it, so shutting down never waits
// for the time limit. Two splashes therefore do not release each other, and
// a splash started after the main window was shown gets through at once.
//
// The window must outlive the object. quit() is always posted (queued), so
// a quit before the event loop runs is not lost.
class LoadTnThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int timeLimitMs = 30000;
    static constexpr int pollIntervalMs = 50;

    explicit LoadTnThread(SplashScreen* window);
    ~LoadTnThread() override;

    // Tests only: a shorter time limit for the objects made afterwards
    // (0 restores the real one).
    static void setTimeLimitForTesting(int ms);

protected:
    void run() override;

private:
    // Waits up to ms for the release; true when released.
    bool waitForRelease(int ms);

    SplashScreen* window;
    const int limitMs;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
};
