#pragma once
#include "Devices/PortAudioPlayer.h"
#include <QThread>
#include <vector>

// A player without a device: it keeps its source and listener, counts its
// starts, and the test pulls its source by hand, one callback at a time.
class ManualPlayer : public PlayerBase
{
public:
    void setSource(PlayerSource* newSource) override { source = newSource; }
    void setListener(PlayerListener* newListener) override { listener = newListener; }
    bool start() override
    {
        ++starts;
        startThread = QThread::currentThread();
        active = true;
        return true;
    }
    void stop(bool) override { active = false; }
    bool isActive(bool) override { return active; }
    bool hasMoreData() const override { return true; }
    void setHasMoreData(bool) override {}
    void waitUntilFinished() override {}

    // One callback's worth of mono samples; more tells whether the source
    // goes on.
    std::vector<float> pull(int frames, bool* more = nullptr)
    {
        std::vector<float> block(static_cast<size_t>(frames), 0.0f);
        const bool m = source ? source->pull(block.data(), frames, frames) : false;
        if (more)
            *more = m;
        return block;
    }

    PlayerSource* source = nullptr;
    PlayerListener* listener = nullptr;
    bool active = false;
    int starts = 0;
    QThread* startThread = nullptr;
};
