/*
 * Drives one client from a repeating QTimer: each timeout ticks the client, and a false answer, or
 * having no client, stops the timer until start is called again.
 */
#include "Platform/Timer.h"
#include <QTimer>

Timer::Timer(int precision) : timer(new QTimer(this))
{
    if (precision >= 1000)
        timer->setTimerType(Qt::VeryCoarseTimer);
    else if (precision >= 1)
        timer->setTimerType(Qt::PreciseTimer);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimeout()));
}

Timer::~Timer()
{
    timer->stop();
}

void Timer::start(int intervalMs)
{
    if (timer->isActive())
        return;
    // Zero keeps the interval set before, so start(0) resumes at the old pace.
    if (intervalMs != 0)
        timer->setInterval(intervalMs);
    timer->start();
}

void Timer::stop()
{
    timer->stop();
}

bool Timer::isActive() const
{
    return timer->isActive();
}

int Timer::interval() const
{
    return timer->interval();
}

int Timer::timerType() const
{
    return timer->timerType();
}

void Timer::slotTimeout()
{
    if (!client || !client->tick())
        timer->stop();
}
