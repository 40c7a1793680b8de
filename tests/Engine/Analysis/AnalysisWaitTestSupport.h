#pragma once
// Waiting in the analysis tests for work done on other threads.
#include <QThread>
#include <chrono>
#include <functional>

namespace AnalysisWaitTestSupport {

// Polls until done() holds or a generous limit passes (a hang guard, not a
// speed requirement).
inline bool waitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QThread::msleep(1);
    }
    return true;
}

}  // namespace AnalysisWaitTestSupport
