// Time of one refresh of the main window's actions with an active view,
// against a loop that sets the same actions' enabled, checkable and checked
// flags directly, measured in one run. The view is a cheap stand-in whose
// update operations set exactly those flags; the window's own handlers do
// nothing yet. The flags keep their values from refresh to refresh, as they
// mostly do between two openings of a menu, so the figure is the cost of
// the dispatch itself. Prints the medians and the median of the rounds'
// ratios with its target, and exits 0 whatever they are.
//   UpdateActionsTiming
#include "TimingSupport.h"

#include "DocumentView/VtViewBase.h"
#include "MainWindow/MainWindowBase.h"

#include <QAction>
#include <QApplication>
#include <cstdio>
#include <vector>

namespace {

// An odd number, so each median is the value of a real round and not the mean of two.
constexpr int rounds = 21;
// One refresh is too short to time alone; the printed figures divide a round's time by this count.
constexpr int refreshesPerRound = 2000;
constexpr double target = 3.0;

// Enabled, checkable and checked, as a view's toggle sets them.
void show(QAction& action)
{
    // Checkable has to come before checked, since only a checkable action can report itself as
    // checked. The checkable flag is also the mark by which TimedWindow::viewActions recognises
    // the actions that a refresh reached. After the first call the three values stay the same, so
    // later calls repeat settings that already hold.
    action.setEnabled(true);
    action.setCheckable(true);
    action.setChecked(true);
}

// Every update operation shows its action; the commands do nothing.
class FlagSettingView : public VtViewBase
{
public:
    // Each of the 64 overrides makes the same single call to show that the baseline loop makes per
    // action, so what the two timings differ by is the window's way of getting here. main checks
    // for exactly 64 actions; adding or removing an override means changing that number as well.
    void OnUpdateFileFileinfo(QAction& action) override { show(action); }
    void OnUpdateEditUndo(QAction& action) override { show(action); }
    void OnUpdateEditRedo(QAction& action) override { show(action); }
    void OnUpdateEditCut(QAction& action) override { show(action); }
    void OnUpdateEditCopy(QAction& action) override { show(action); }
    void OnUpdateEditPaste(QAction& action) override { show(action); }
    void OnUpdateEditClear(QAction& action) override { show(action); }
    void OnUpdateEditCroptoselection(QAction& action) override { show(action); }
    void OnUpdateEditSelectAll(QAction& action) override { show(action); }
    void OnUpdateEditLockselection(QAction& action) override { show(action); }
    void OnUpdateEditNormalizevolume(QAction& action) override { show(action); }
    void OnUpdateEditReplacewithsilence(QAction& action) override { show(action); }
    void OnUpdateViewTimeruler(QAction& action) override { show(action); }
    void OnUpdateViewWaveview(QAction& action) override { show(action); }
    void OnUpdateViewVideo(QAction& action) override { show(action); }
    void OnUpdateViewFrequencyscale(QAction& action) override { show(action); }
    void OnUpdateViewIntensityscale(QAction& action) override { show(action); }
    void OnUpdateViewFreqviewscale(QAction& action) override { show(action); }
    void OnUpdateViewTimelineTimeScale(QAction& action) override { show(action); }
    void OnUpdateDisplaystafflinesandclef(QAction& action) override { show(action); }
    void OnUpdateFilterFilterplayback(QAction& action) override { show(action); }
    void OnUpdateFilterApplyfilters(QAction& action) override { show(action); }
    void OnUpdateFilterIsinclusive(QAction& action) override { show(action); }
    void OnUpdateFilterIsexclusive(QAction& action) override { show(action); }
    void OnUpdateFilterShapeRectangles(QAction& action) override { show(action); }
    void OnUpdateFilterShapeFormants(QAction& action) override { show(action); }
    void OnUpdateFilterShowResponseCurve(QAction& action) override { show(action); }
    void OnUpdateMarkersMerge(QAction& action) override { show(action); }
    void OnUpdateMarkerDelete(QAction& action) override { show(action); }
    void OnUpdateSlidersShowsliders(QAction& action) override { show(action); }
    void OnUpdateToolbarFixslidersonscreen(QAction& action) override { show(action); }
    void OnUpdateUseTranscribeTool(QAction& action) override { show(action); }
    void OnUpdateInsertnoteslider(QAction& action) override { show(action); }
    void OnUpdateToolsDeletenoteslider(QAction& action) override { show(action); }
    void OnUpdateToolsSpaceslidersevenlyacrossselection(QAction& action) override { show(action); }
    void OnUpdateSlidersSortascending(QAction& action) override { show(action); }
    void OnUpdateSlidersUselowestundertoneasfundamental(QAction& action) override { show(action); }
    void OnUpdateToolsLoopselection(QAction& action) override { show(action); }
    void OnUpdateSnapoptionsSnaptomusicnotes(QAction& action) override { show(action); }
    void OnUpdateSnapoptionsSnaptospectralpeaks(QAction& action) override { show(action); }
    void OnUpdateDisplaySpectrogram(QAction& action) override { show(action); }
    void OnUpdateDisplayPitch(QAction& action) override { show(action); }
    void OnUpdateDisplaySpectrum(QAction& action) override { show(action); }
    void OnUpdateDisplayAveragespectrum(QAction& action) override { show(action); }
    void OnUpdateDisplayPitchOnSpectrum(QAction& action) override { show(action); }
    void OnUpdateToolbarShowNotename(QAction& action) override { show(action); }
    void OnUpdateToolbarShowFrequency(QAction& action) override { show(action); }
    void OnUpdateUsesharpaccidental(QAction& action) override { show(action); }
    void OnUpdateToolbarDrawTransparent(QAction& action) override { show(action); }
    void OnUpdateToolbarDrawtempered(QAction& action) override { show(action); }
    void OnUpdateToolbarSnaptotempered(QAction& action) override { show(action); }
    void OnUpdateSpectrumcontextNormalizespectrum(QAction& action) override { show(action); }
    void OnUpdateSpectrumcontextShownotename(QAction& action) override { show(action); }
    void OnUpdateSpectrumcontextShowcurrentfrequency(QAction& action) override { show(action); }
    void OnUpdateSpectrumcontextShowcurrentintensity(QAction& action) override { show(action); }
    void OnUpdateRepeatalloctaves(QAction& action) override { show(action); }
    void OnUpdateVerticalscaletext(QAction& action) override { show(action); }
    void OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction& action) override { show(action); }
    void OnUpdateNoteslidercontextDeletethisnoteslider(QAction& action) override { show(action); }
    void OnUpdateNoteslidercontextLocklabelformat(QAction& action) override { show(action); }
    void OnUpdateWaveformSymmetricLinear(QAction& action) override { show(action); }
    void OnUpdateWaveformSymmetricDecibel(QAction& action) override { show(action); }
    void OnUpdateWaveformSkylineLinear(QAction& action) override { show(action); }
    void OnUpdateWaveformSkylineDecibel(QAction& action) override { show(action); }
};

// A main window with a permanently active view and no recent file or window list entries of its
// own. It lends main the refresh to be timed and the list of actions that the baseline loop sets
// directly.
class TimedWindow : public MainWindowBase
{
public:
    TimedWindow()
    {
        // These calls stand in this constructor's body because virtual calls reach the overrides
        // of this class only once the base part is complete. The view member is also constructed
        // by then, so getActiveViewBase can already be answered.
        createActions();
        createMenus();
        connectActions();
    }
    // Never null, and the same view each time, so every refresh has a target for its update
    // operations. The window keeps ownership; callers must not delete the pointer.
    VtViewBase* getActiveViewBase() override { return &view; }
    using MainWindowBase::onUpdateActions;
    // The actions a refresh made checkable: those the view's update
    // operations received, since the window's own handlers set nothing.
    std::vector<QAction*> viewActions()
    {
        // The refresh has to run before the scan, as it is what makes the view's actions
        // checkable. It also brings the flags to their lasting values before the first timed
        // round.
        onUpdateActions();
        std::vector<QAction*> actions;
        // The scan goes through the whole range of ids, from 0 to actionTableSize - 1. An id
        // without an action yields null and is skipped, so the result holds only usable pointers,
        // in the order of the ids.
        for (int id = 0; id < ActionID::actionTableSize; ++id) {
            QAction* action = getActionFromID(ActionID::Action(id));
            if (action && action->isCheckable())
                actions.push_back(action);
        }
        return actions;
    }

protected:
    // The four steps for recent files and open windows are overridden to do nothing, so they add
    // no actions that would depend on the user's settings or on open documents.
    void createRecentFileActions() override {}
    void insertRecentFileActions() override {}
    void createWindowListActions() override {}
    void insertWindowListActions() override {}

private:
    // Held by value, so it lives as long as the window's own members do and needs no deletion.
    FlagSettingView view;
};

} // namespace

int main(int argc, char** argv)
{
    // No window shows; a display is not needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set before this line. A platform already named in the environment is kept. The
    // window comes after the application because widgets need one, and it is destroyed first.
    QApplication application(argc, argv);
    TimedWindow window;
    // The list borrows the pointers, and the baseline loop uses them while window is still alive.
    const std::vector<QAction*> actions = window.viewActions();
    // Both sides must set the flags of the same number of actions. With fewer reached, the refresh
    // would do less work than intended and the ratio would say nothing about the dispatch, so the
    // program stops before timing.
    if (actions.size() != 64) {
        std::printf("the refresh reached %zu view actions, not 64\n", actions.size());
        return 1;
    }

    // The measured work is passed first and the baseline second, although pairedMedians runs the
    // baseline first in each round. Swapping the two arguments would turn the ratio upside down.
    const TimingSupport::PairedTiming timing = TimingSupport::pairedMedians(
        rounds,
        [&] {
            for (int i = 0; i < refreshesPerRound; ++i)
                window.onUpdateActions();
        },
        [&] {
            // A round sets 2000 * 64 = 128000 actions, as many as the refreshes above set through
            // the view.
            for (int i = 0; i < refreshesPerRound; ++i)
                for (QAction* action : actions)
                    show(*action);
        });
    std::printf("%d refreshes a round, %d rounds, %zu view actions\n", refreshesPerRound, rounds, actions.size());
    // Seconds per round become microseconds per refresh: 0.01 s / 2000 * 1e6 = 5 us.
    std::printf("%-58s %9.3f us/refresh\n", "baseline: the same flags set directly",
                timing.baseline / refreshesPerRound * 1e6);
    std::printf("%-58s %9.3f us/refresh\n", "MainWindowBase::onUpdateActions",
                timing.measured / refreshesPerRound * 1e6);
    // This is the median of the rounds' ratios and need not equal the quotient of the two figures
    // above. Measured times 2, 2, 8 against baselines 1, 2, 2 have medians 2 and 2, yet the ratios
    // 2, 1, 4 have the median 2.
    std::printf("%-58s %9.2f (target <= %.1f) %s\n", "ratio", timing.ratio, target,
                timing.ratio <= target ? "ok" : "OVER TARGET");
    return 0;
}
