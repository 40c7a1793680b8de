// Time of dragging the pointer over the resonance timeline of the "Generate
// Sound" dialog against the timeline's own relayout, measured in one run.
// The dialog is open on a path of three nodes (at 0, 0.5 and 1 of the
// sound); a left press on empty space below the middle of the timeline
// starts a preview, and each of the moves that follow commits the
// resonances under the pointer, which makes the Resonances page reload and
// lay the timeline out again. The baseline is as many bare relayout calls
// on the same timeline. Both sides let the repaints they post run inside
// their timing. Five rounds run both back to back; prints the medians per
// call, their ranges, the median and range of the rounds' ratios with its
// target, and how many background images a move drew (at most one), and
// exits 0 whatever they are (1 when the moves preview nothing). Runs
// offscreen unless QT_QPA_PLATFORM says otherwise.
//   FormantTimelineTiming
#include "TimingSupport.h"
#include "WidgetTimingSupport.h"

#include "Engine/AppEngine.h"
#include "Shell/StringTableQt.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ToolDialogs/FormantPathTimeline2.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "ToolDialogs/ToneGeneratorWindowLinks.h"
#include "Ui/MainApp.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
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

// Three path nodes at the start, the middle and the end, each with six
// enabled resonances apart from the others.
void makePath(Options::ToneGeneratorOptions& options)
{
    options.nodes.clear();
    options.selectedNodeIndex = -1;
    options.duration = 2.0;
    for (int i = 0; i < 3; ++i) {
        FormantPathNode node;
        node.timeFraction = 0.5 * i;
        node.color = 0x3050c0u + 0x200000u * static_cast<uint32_t>(i);
        for (int r = 0; r < 6; ++r)
            node.filters.push_back(ResonanceFilter{true, 300.0 + 200.0 * i + 900.0 * r, 60.0});
        options.nodes.push_back(node);
    }
    options.defaultNode.filters = options.nodes.front().filters;
}

} // namespace

int main(int argc, char** argv)
{
    WidgetTimingSupport::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    // The pages trace every handler they run; the figures are all we print.
    WidgetTimingSupport::quietFigures();
    StringTableQt strings;

    BenchApp app;
    auto engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    engine->setMainApp(&app);
    Options::ToneGeneratorOptions& options = engine->getToneGeneratorOptions();
    makePath(options);

    QAction previous(QStringLiteral("previous")), next(QStringLiteral("next")), play(QStringLiteral("play")),
        stop(QStringLiteral("stop"));
    ToneGeneratorWindowLinks links;
    links.playbackActions = {&previous, &next, &play, &stop};

    QPointer<ToneGeneratorDialogBase> dialog = new ToneGeneratorDialogBase(nullptr, links);
    QCoreApplication::processEvents();
    if (!dialog) {
        std::printf("the dialog did not stay open\n");
        return 1;
    }
    dialog->resize(900, 520);
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("m_tabWidget"));
    if (tabs)
        tabs->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* timeline = dialog->findChild<FormantPathTimeline2*>();
    if (!timeline) {
        std::printf("the dialog has no timeline\n");
        return 1;
    }
    QWidget* viewport = timeline->viewport();
    const double y = timeline->height() - 4.0;
    const double left = FormantPathTimeline2::margin + 5.0;
    const double right = timeline->width() - FormantPathTimeline2::margin - 5.0;
    // Pointer positions a move goes to: back and forth over the timeline.
    auto positionOf = [&](int i) {
        const int steps = 50;
        const int phase = i % (2 * steps);
        const double t = (phase < steps ? phase : 2 * steps - phase) / static_cast<double>(steps);
        return QPointF(left + t * (right - left), y);
    };

    int previewed = 0;
    // movesPerRound moves of one held press on empty space.
    auto drag = [&] {
        send(viewport, QEvent::MouseButtonPress, QPointF(0.5 * (left + right) + 7.0, y), Qt::LeftButton, Qt::LeftButton);
        for (int i = 0; i < movesPerRound; ++i) {
            const double before = options.defaultNode.filters.empty() ? 0.0 : options.defaultNode.filters[0].frequency;
            send(viewport, QEvent::MouseMove, positionOf(i), Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (!options.defaultNode.filters.empty() && options.defaultNode.filters[0].frequency != before)
                ++previewed;
        }
        send(viewport, QEvent::MouseButtonRelease, positionOf(movesPerRound), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    };
    auto bare = [&] {
        for (int i = 0; i < movesPerRound; ++i) {
            timeline->relayout();
            QCoreApplication::processEvents();
        }
    };
    // Warm both paths.
    drag();
    bare();

    int draws = 0;
    const TimingSupport::PairedFigures timing = TimingSupport::pairedFigures(
        rounds,
        [&] {
            const int drawsBefore = timeline->getBackgroundDrawCount();
            drag();
            draws = std::max(draws, timeline->getBackgroundDrawCount() - drawsBefore);
        },
        bare);
    // Per move, in milliseconds.
    const double perMove = 1e3 / movesPerRound;
    const Figures& move = timing.measured;
    const Figures& relayout = timing.baseline;
    const Figures& ratio = timing.ratio;
    std::printf("timeline move (dialog open, 3-node path): %.3f ms median (%.3f .. %.3f)\n", perMove * move.median,
                perMove * move.low, perMove * move.high);
    std::printf("bare relayout:                             %.3f ms median (%.3f .. %.3f)\n", perMove * relayout.median,
                perMove * relayout.low, perMove * relayout.high);
    std::printf("ratio: %.2f median (%.2f .. %.2f), target <= %.1f\n", ratio.median, ratio.low, ratio.high, target);
    std::printf("background images a move: %.2f (at most 1; %d over the %d moves and release of a round)\n",
                static_cast<double>(draws) / movesPerRound, draws, movesPerRound);
    delete dialog.data();
    if (previewed == 0) {
        std::printf("the moves previewed nothing\n");
        return 1;
    }
    return 0;
}
