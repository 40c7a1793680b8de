#pragma once
#include <QObject>

class QTimer;

// Anything the engine's timer or the drawing surface's frame swaps drive.
class Tickable
{
public:
    virtual ~Tickable() = default;
    // True to be ticked again.
    virtual bool tick() = 0;
};

// Ticks its client on the GUI thread until a tick answers false.
class Timer : public QObject
{
    Q_OBJECT
public:
    // precision: 0 Qt's default timer type, 1 to 999 the precise type, 1000
    // and more the very coarse type.
    explicit Timer(int precision = 0);
    ~Timer() override;

    // Nothing while the timer runs (its interval stays); otherwise a
    // non-zero interval is taken and the timer starts.
    void start(int intervalMs);
    void stop();
    void setClient(Tickable* newClient) { client = newClient; }
    Tickable* getClient() const { return client; }
    bool isActive() const;
    int interval() const;
    int timerType() const;

public slots:
    void slotTimeout();

private:
    Tickable* client = nullptr;
    QTimer* timer;   // child of this object
};
