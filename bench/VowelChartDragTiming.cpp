// Time of dragging the pointer over the vowel chart with the left button
// held against moving it over the chart without a button, measured in one
// run. The chart is 400 x 400 pixels on an active session whose rulers the
// drag writes; each held move sets the current formant node and commits it
// to the engine (rulers, listeners), each hover move only updates the
// readout. Both sides let the repaints they post run inside their timing,
// so the baseline is the foreground drawing alone. Five rounds run both
// back to back; prints the medians per move, their ranges, the median and
// range of the rounds' ratios with its target, and how many times the
// background was drawn during the drags (none is right); exits 0 whatever
// the times are, 1 when the drag set nothing or drew the background. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
//   VowelChartDragTiming
#include "TimingSupport.h"
#include "WidgetTimingSupport.h"

#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ToolDialogs/IPAChartView.h"
#include "Ui/MainApp.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using WidgetTimingSupport::BenchApp;
using WidgetTimingSupport::send;

using TimingSupport::Figures;
using TimingSupport::figuresOf;

constexpr int rounds = 5;
constexpr int movesPerRound = 200;
constexpr double target = 2.0;

} // namespace

int main(int argc, char** argv)
{
    WidgetTimingSupport::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    // The matrix traces every drawing; the figures are all we print.
    WidgetTimingSupport::quietFigures();

    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("chart.wav"));
    if (!folder.isValid() || !TimingSupport::writeWav(wav, 44100, 1, 44100)) {
        std::printf("could not write the sound file\n");
        return 1;
    }

    BenchApp app;
    auto engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    engine->setMainApp(&app);
    engine->getDeviceOptionsManager().recordingTempFolder = folder.path() + QStringLiteral("/TnTemp/");
    Options::QuillonOptions& options = engine->getOptions();
    options.vowelChartControlRulers = true;
    options.vowelChartShowResonanceMatrix = true;
    // No sound card is needed: the held vowel is the engine's business.
    options.vowelChartPlayVowels = false;
    FileSession* session = engine->createFileSession(false, nullptr);
    if (!session || !session->openFile(wav, nullptr)) {
        std::printf("could not open the session\n");
        return 1;
    }
    engine->setActiveFileSession(session);

    IPAChartView chart;
    chart.resize(400, 400);
    chart.show();
    QCoreApplication::processEvents();
    QWidget* viewport = chart.viewport();

    // Pointer positions a move goes to: a loop round the middle of the plot.
    auto positionOf = [&](int i) {
        const double angle = 2.0 * M_PI * i / 50.0;
        const QPointF centre = chart.dataToScene(500.0f, 1600.0f);
        return centre + QPointF(60.0 * std::cos(angle), 60.0 * std::sin(angle));
    };

    int commits = 0;
    Options::ToneGeneratorOptions& tone = engine->getToneGeneratorOptions();
    auto drag = [&] {
        send(viewport, QEvent::MouseButtonPress, positionOf(0) + QPointF(1, 1), Qt::LeftButton, Qt::LeftButton);
        for (int i = 0; i < movesPerRound; ++i) {
            const double before = tone.getCurrentNodeFilters().empty() ? 0.0 : tone.getCurrentNodeFilters()[0].frequency;
            send(viewport, QEvent::MouseMove, positionOf(i), Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (!tone.getCurrentNodeFilters().empty() && tone.getCurrentNodeFilters()[0].frequency != before)
                ++commits;
        }
        send(viewport, QEvent::MouseButtonRelease, positionOf(movesPerRound), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    };
    auto hover = [&] {
        for (int i = 0; i < movesPerRound; ++i) {
            send(viewport, QEvent::MouseMove, positionOf(i) + QPointF(0.5, 0.5), Qt::NoButton, Qt::NoButton);
            QCoreApplication::processEvents();
        }
    };
    // Warm both paths.
    drag();
    hover();

    int renders = 0;
    const TimingSupport::PairedFigures timing = TimingSupport::pairedFigures(
        rounds,
        [&] {
            const int rendersBefore = chart.getBackgroundRenderCount();
            drag();
            renders += chart.getBackgroundRenderCount() - rendersBefore;
        },
        hover);
    // Per move, in milliseconds.
    const double perMove = 1e3 / movesPerRound;
    const Figures& move = timing.measured;
    const Figures& still = timing.baseline;
    const Figures& ratio = timing.ratio;
    std::printf("chart drag move (session, rulers, matrix): %.3f ms median (%.3f .. %.3f)\n", perMove * move.median,
                perMove * move.low, perMove * move.high);
    std::printf("chart hover move (foreground only):        %.3f ms median (%.3f .. %.3f)\n", perMove * still.median,
                perMove * still.low, perMove * still.high);
    std::printf("ratio: %.2f median (%.2f .. %.2f), target <= %.1f %s\n", ratio.median, ratio.low, ratio.high, target,
                ratio.median <= target ? "ok" : "OVER TARGET");
    std::printf("background drawings during the drags: %d (none expected)\n", renders);
    if (commits == 0) {
        std::printf("the drags set nothing\n");
        return 1;
    }
    return renders == 0 ? 0 : 1;
}
