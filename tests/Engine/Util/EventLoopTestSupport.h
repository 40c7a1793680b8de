#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace EventLoopTestSupport {

// Pumps the GUI thread's events until done answers true or limitMs passes
// (false then), resting pauseMs between rounds.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs, int pauseMs = 2)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(pauseMs);
    }
    return true;
}

}  // namespace EventLoopTestSupport
