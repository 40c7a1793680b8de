#include "LoadTnThread.h"
#include "Platform/ProgramIdentity.h"
#include "SplashScreen.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <atomic>
#include <chrono>

namespace {

std::atomic<int> timeLimitForTesting{0};

void postQuit()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

LoadTnThread::LoadTnThread(SplashScreen* window)
    : QThread(nullptr), window(window),
      limitMs(timeLimitForTesting.load() > 0 ? timeLimitForTesting.load() : timeLimitMs)
{
}

LoadTnThread::~LoadTnThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    wake.notify_all();
    wait();
}

void LoadTnThread::setTimeLimitForTesting(int ms)
{
    timeLimitForTesting.store(ms);
}

bool LoadTnThread::waitForRelease(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return released; });
}

void LoadTnThread::run()
{
    const QString name = mainWindowShownServerName();
    if (name.isEmpty()) {
        // Nothing can tell us the main window is up: a splash that stayed
        // for the whole time limit would only be in the way.
        postQuit();
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        // A local connection is made or refused at once; the wait only
        // covers a server too busy to accept.
        if (socket.waitForConnected(pollIntervalMs)) {
            socket.abort();
            emit window->fadeOutSignal();
            return;
        }
        const qint64 left = limitMs - elapsed.elapsed();
        if (left <= 0)
            break;
        // Released: the event loop has ended already; nothing to post.
        if (waitForRelease(int(qMin<qint64>(left, pollIntervalMs))))
            return;
    }
    postQuit();
}
