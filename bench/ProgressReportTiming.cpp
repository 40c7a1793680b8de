// The file progress dialog's worker hears the engine's progress at every
// block it reads or writes: 10^6 reportProgress calls on a worker in a
// running phase, a second into it, against 10^6 bare QElapsedTimer::elapsed
// calls (the clock read each report needs) in the same run. Rounds run both
// back to back, baseline first; 5 rounds, median and range printed.
// Target: the reports take at most 2 times the bare clock reads.
//
//   ProgressReportTiming
#include "TimingSupport.h"
#include "ToolDialogs/FileProgressDialog.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace TimingSupport;

namespace {

constexpr int rounds = 5;
constexpr int calls = 1000000;
constexpr double targetRatio = 2.0;

// Kept outside the loops so that neither is optimised away.
volatile qint64 clockSum = 0;
volatile int goOnCount = 0;

} // namespace

int main()
{
    FileProgressWorker worker(nullptr, QString(), 1, nullptr);
    int shown = 0;
    QObject::connect(&worker, &FileProgressWorker::progressChanged, [&shown](int, int) { ++shown; });
    worker.beginAction(QStringLiteral("Saving"), true);
    // Past the phase's first second the reports are shown, four a second
    // at most: the rounds then measure the state a long save is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    QElapsedTimer clock;
    clock.start();

    const PairedFigures figures = pairedFigures(
        rounds,
        [&worker] {
            int goOn = 0;
            for (int i = 0; i < calls; ++i)
                goOn += worker.reportProgress(100.0 * i / calls) ? 1 : 0;
            goOnCount = goOnCount + goOn;
        },
        [&clock] {
            qint64 sum = 0;
            for (int i = 0; i < calls; ++i)
                sum += clock.elapsed();
            clockSum = clockSum + sum;
        });

    std::printf("%d reports a round, %d rounds; %d progress signals in all\n", calls, rounds, shown);
    std::printf("  reports  median %.6f s (%.6f .. %.6f)\n", figures.measured.median, figures.measured.low,
                figures.measured.high);
    std::printf("  clock    median %.6f s (%.6f .. %.6f)\n", figures.baseline.median, figures.baseline.low,
                figures.baseline.high);
    reportRatio("reportProgress against bare clock reads", figures.measured.median, figures.baseline.median,
                figures.ratio.median, targetRatio);
    return 0;
}
