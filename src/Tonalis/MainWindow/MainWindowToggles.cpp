/*
 * Handles the window's view commands in pairs: one method changes an option or a dock, its update
 * partner sets the menu entry's check mark from the present state. The helpers at the top find the
 * current engine's options afresh on each call and fall back to doing nothing, or to unchecked,
 * when there is no engine. After a change a command picks how it becomes visible: a new layout, an
 * update request with a level, or a notice to the vowel chart's listeners. The option must be
 * changed before that step, because the views are refreshed from it.
 */
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Options/AuxWindowLayout.h"
#include "Options/WindowLayout.h"
#include "Tabs/MdiParentWidget.h"
#include "Ui/MainApp.h"
#include "Ui/MainAppWindow.h"
#include "Util/ListenerList.h"
#include <QAction>
#include <QMenuBar>
#include <QStatusBar>

// The display options the window's own commands flip. Each command changes
// the option and makes the change visible; its update handler reads the
// option back, so a state is never stored beside the option it shows. The
// options are the engine's and apply to every open session.

namespace {

// Null when no engine is current or it has no implementation yet. Callers must test the result and
// should not keep it beyond the command.
Options::QuillonOptions* options()
{
    AppEngine* handle = AppEngine::getCurrent();
    return handle && handle->hasImplementation() ? &handle->getOptions() : nullptr;
}

// The views are laid out again; the reason goes to the log.
void askLayoutUpdate(const char* reason, int line)
{
    // Returns quietly without an engine or application object, so commands can call it without a
    // test of their own.
    AppEngine* handle = AppEngine::getCurrent();
    if (!handle || !handle->hasImplementation())
        return;
    if (MainApp* app = handle->getMainApp())
        app->updateLayout(reason, "Tonalis\\MainWindow", line);
}

// The commands here pass level 2 or 3; a command that changes the arrangement of the views asks
// for a layout instead.
void requestUpdate(int level)
{
    AppEngine* handle = AppEngine::getCurrent();
    if (handle && handle->hasImplementation())
        handle->requestUpdate(level);
}

void setChecked(QAction& action, bool checked)
{
    // Only a checkable action can be checked, so this comes first. Setting the mark emits toggled
    // at most, not triggered, so an update does not run a command connected to triggered.
    action.setCheckable(true);
    action.setChecked(checked);
}

bool visibilityBit(int32_t bit)
{
    // Without options the bit counts as clear, which leaves the menu entry unchecked.
    const Options::QuillonOptions* record = options();
    return record && (record->windowLayout.windowVisibility & bit) != 0;
}

// Inverts one bit of the visibility word through its setter.
bool flipVisibility(void (*set)(int32_t&, bool), int32_t bit)
{
    // The false returned here looks the same as a bit just cleared. Callers that act on the result
    // therefore test options() first.
    Options::QuillonOptions* record = options();
    if (!record)
        return false;
    // The setter gets the opposite of the present bit: with word 5 and bit 4 the bit is set, so
    // false is passed to clear it. The result is read back from the word, so it reports what was
    // really stored.
    int32_t& word = record->windowLayout.windowVisibility;
    set(word, (word & bit) == 0);
    return (word & bit) != 0;
}

// Takes a pointer to the member, so one function serves all the boolean layout options. Without
// options nothing changes.
void flipLayoutFlag(bool Options::WindowLayout::*flag)
{
    if (Options::QuillonOptions* record = options())
        record->windowLayout.*flag = !(record->windowLayout.*flag);
}

bool layoutFlag(bool Options::WindowLayout::*flag)
{
    // False stands both for a flag that is off and for no options. A caller that shows the
    // opposite of a flag has to tell the two apart.
    const Options::QuillonOptions* record = options();
    return record && record->windowLayout.*flag;
}

// The vowel chart's flags redraw whatever follows the customisation.
void flipVowelChart(bool Options::QuillonOptions::*flag, bool notify)
{
    Options::QuillonOptions* record = options();
    if (!record)
        return;
    // The flag is inverted before the listeners run, so that they already see the new value.
    record->*flag = !(record->*flag);
    AppEngine* handle = AppEngine::getCurrent();
    if (notify && handle)
        CustomUIListener::notifyAll(handle->getCustomUIListeners());
}

bool vowelChartFlag(bool Options::QuillonOptions::*flag)
{
    const Options::QuillonOptions* record = options();
    return record && record->*flag;
}

void setCqMethod(int32_t method)
{
    if (Options::QuillonOptions* record = options()) {
        // The value is stored first, then the update is requested. Choosing the method already in
        // force still requests one.
        record->analyzerData.eggOptions.cqMethod = method;
        requestUpdate(2);
    }
}

// All three menu entries compare against one number, so at most one of them is checked.
bool cqMethodIs(int32_t method)
{
    const Options::QuillonOptions* record = options();
    return record && record->analyzerData.eggOptions.cqMethod == method;
}

// A dock shows when hidden and hides when shown; one that becomes visible
// comes to the front.
void toggleDock(QDockWidget* dock)
{
    if (!dock)
        return;
    dock->setVisible(!dock->isVisible());
    // Asked again instead of reusing the wanted value: a dock inside a hidden window stays
    // invisible after setVisible(true), and then it is not raised.
    if (dock->isVisible())
        dock->raise();
}

bool markerTypeBit(uint32_t bit)
{
    // Tests a bit in the search history's type mask, which is separate from the window visibility
    // word.
    Options::QuillonOptions* record = options();
    return record && (record->getSearchHistory().types & bit) != 0;
}

} // namespace

// ---------------------------------------------------------------- piano and staff

void MainWindow::OnViewPiano()
{
    if (Options::QuillonOptions* record = options()) {
        // The display mode object does the toggling on the window layout, and the update handler
        // asks the same kind of object. Reading a layout flag directly here could disagree with
        // it.
        getAnalyzerDisplayMode(*record)->togglePiano(record->windowLayout);
        askLayoutUpdate("piano visibility changed", __LINE__);
    }
}

void MainWindow::OnUpdateViewPiano(QAction& action)
{
    const Options::QuillonOptions* record = options();
    // The null test comes first in the expression, so the record is not dereferenced without an
    // engine.
    setChecked(action, record && getAnalyzerDisplayMode(*record)->isPianoShown(record->windowLayout));
}

void MainWindow::OnViewAmbitusview()
{
    if (Options::QuillonOptions* record = options()) {
        getAnalyzerDisplayMode(*record)->toggleStaff(record->windowLayout);
        askLayoutUpdate("ambitus view visibility changed", __LINE__);
    }
}

void MainWindow::OnUpdateViewAmbitusview(QAction& action)
{
    const Options::QuillonOptions* record = options();
    setChecked(action, record && getAnalyzerDisplayMode(*record)->isStaffShown(record->windowLayout));
}

void MainWindow::OnViewSpectrumPiano()
{
    if (Options::QuillonOptions* record = options()) {
        getAnalyzerDisplayMode(*record)->toggleSpectrumPiano(record->windowLayout);
        // The log reason is the same text as for the other piano; the line number passed along
        // tells the two commands apart.
        askLayoutUpdate("piano visibility changed", __LINE__);
    }
}

void MainWindow::OnUpdateViewSpectrumPiano(QAction& action)
{
    const Options::QuillonOptions* record = options();
    setChecked(action, record && getAnalyzerDisplayMode(*record)->isSpectrumPianoShown(record->windowLayout));
}

void MainWindow::OnViewSpectrumAmbitusview()
{
    if (Options::QuillonOptions* record = options()) {
        getAnalyzerDisplayMode(*record)->toggleSpectrumStaff(record->windowLayout);
        askLayoutUpdate("ambitus view visibility changed", __LINE__);
    }
}

void MainWindow::OnUpdateViewSpectrumAmbitusview(QAction& action)
{
    const Options::QuillonOptions* record = options();
    setChecked(action, record && getAnalyzerDisplayMode(*record)->isSpectrumStaffShown(record->windowLayout));
}

// ---------------------------------------------------------------- visibility bits

void MainWindow::OnViewStatusBar()
{
    // Needed before the flip: without options flipVisibility returns false, and the branch below
    // would hide the bar although no option changed.
    if (!options())
        return;
    // Showing goes through createStatusBar, while hiding keeps the existing bar. The bar is looked
    // up with findChild because QMainWindow::statusBar() would create one when there is none. Only
    // direct children count, so a status bar deeper inside a view is left alone.
    if (flipVisibility(WindowVisibility::setStatusBar, WindowVisibility::StatusBar))
        createStatusBar();
    else if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->hide();
}

void MainWindow::OnUpdateViewStatusBar(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::StatusBar));
}

void MainWindow::OnViewShortTermAudio()
{
    Options::QuillonOptions* record = options();
    if (!record)
        return;
    const bool shown = flipVisibility(WindowVisibility::setShortTermAudio, WindowVisibility::ShortTermAudio);
    // The second bit follows the first instead of being flipped by itself. If audio was off and
    // the other on, both are on afterwards, so the two cannot stay out of step. The update handler
    // can then look at the audio bit alone.
    WindowVisibility::setShortTermEgg(record->windowLayout.windowVisibility, shown);
    updateLayout("", "", 0);
}

void MainWindow::OnUpdateViewShortTermAudio(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::ShortTermAudio));
}

void MainWindow::OnViewEggHistory()
{
    if (!options())
        return;
    flipVisibility(WindowVisibility::setEggHistory, WindowVisibility::EggHistory);
    // This calls the window's own updateLayout, not the helper that goes through the application
    // object.
    updateLayout("", "", 0);
}

void MainWindow::OnUpdateViewEggHistory(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::EggHistory));
}

void MainWindow::OnViewWaveviewscale()
{
    if (!options())
        return;
    flipVisibility(WindowVisibility::setWaveViewScale, WindowVisibility::WaveViewScale);
    // The scale takes room beside the view, so the command asks for a new layout.
    askLayoutUpdate("wave view scale state changed", __LINE__);
}

void MainWindow::OnUpdateViewWaveviewscale(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::WaveViewScale));
}

void MainWindow::OnViewEggHistoryTimeScale()
{
    if (!options())
        return;
    flipVisibility(WindowVisibility::setEggHistoryTimeScale, WindowVisibility::EggHistoryTimeScale);
    askLayoutUpdate("egg history time scale state changed", __LINE__);
}

void MainWindow::OnUpdateViewEggHistoryTimeScale(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::EggHistoryTimeScale));
}

void MainWindow::OnMarkersShowmarkersonspectrogram()
{
    if (!options())
        return;
    // Markers are drawn over views that keep their places, so an update request is enough and no
    // layout is asked for.
    flipVisibility(WindowVisibility::setMarkersOnSpectrogram, WindowVisibility::MarkersOnSpectrogram);
    requestUpdate(3);
}

void MainWindow::OnUpdateMarkersShowmarkersonspectrogram(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::MarkersOnSpectrogram));
}

void MainWindow::OnMarkersShowmarkersontimeline()
{
    if (!options())
        return;
    flipVisibility(WindowVisibility::setMarkersOnTimeline, WindowVisibility::MarkersOnTimeline);
    requestUpdate(3);
}

void MainWindow::OnUpdateMarkersShowmarkersontimeline(QAction& action)
{
    setChecked(action, visibilityBit(WindowVisibility::MarkersOnTimeline));
}

// ---------------------------------------------------------------- full screen and docks

void MainWindow::OnViewFullscreen()
{
    if (!options())
        return;
    // The flag changes first because applyFullScreen takes no argument and reads the wanted state
    // from it. It can thus also be called alone to bring the window in line with the option.
    flipLayoutFlag(&Options::WindowLayout::fullScreen);
    applyFullScreen();
}

void MainWindow::applyFullScreen()
{
    // Without options this is false, so the window takes the normal branch.
    const bool full = layoutFlag(&Options::WindowLayout::fullScreen);
    QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (full) {
        if (bar)
            bar->hide();
        // The menu bar is hidden, not removed, so that leaving full screen can show the same one
        // again.
        menuBar()->hide();
        if (mdiParent)
            mdiParent->setTabBarsHidden(true);
        // createToolBars reads the full screen flag as well: it removes the old bars and returns
        // before building new ones. That is why both branches call it, and why the flag must
        // already hold its new value.
        createToolBars();
        showFullScreen();
    } else {
        // The status bar returns only if its own bit is set, so one the user had switched off
        // stays off after full screen.
        if (visibilityBit(WindowVisibility::StatusBar))
            createStatusBar();
        menuBar()->show();
        if (mdiParent)
            mdiParent->setTabBarsHidden(false);
        createToolBars();
        // showNormal also clears the maximised state, so this branch leaves a window at its normal
        // size.
        showNormal();
    }
}

void MainWindow::OnViewMarkerlist()
{
    // Docks have no option of their own in this code: the dock's visibility is the state, and the
    // update handler reads it there. saveDockLayout later copies it into the layout record.
    toggleDock(markerDock);
}

void MainWindow::OnUpdateViewMarkerlist(QAction& action)
{
    // The pointer is tested first, so an entry without a dock is shown unchecked.
    setChecked(action, markerDock && markerDock->isVisible());
}

void MainWindow::OnViewVowelchart()
{
    toggleDock(vowelChartDock);
}

void MainWindow::OnUpdateViewVowelchart(QAction& action)
{
    setChecked(action, vowelChartDock && vowelChartDock->isVisible());
}

void MainWindow::OnViewAnalysis()
{
    toggleDock(analysisDock);
}

void MainWindow::OnUpdateViewAnalysis(QAction& action)
{
    setChecked(action, analysisDock && analysisDock->isVisible());
}

// ---------------------------------------------------------------- frequency scale

void MainWindow::OnToolbarScaleLinear()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    // The converter belongs to the engine, so the mode changes for whatever uses it. The commit
    // has to follow the change, as it passes on the new scale.
    handle->getLinLogConverter().setScaleMode(LinLogConverter::Linear, true);
    handle->commitScaleChange();
}

void MainWindow::OnUpdateToolbarScalelinear(QAction& action)
{
    AppEngine* handle = engine();
    // Linear means any mode other than logarithmic, so with an engine exactly one of the two scale
    // entries is checked, whatever value the mode holds.
    setChecked(action, handle && handle->getLinLogConverter().scaleMode != LinLogConverter::Logarithmic);
}

void MainWindow::OnToolbarScaleLog()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    handle->getLinLogConverter().setScaleMode(LinLogConverter::Logarithmic, true);
    handle->commitScaleChange();
}

void MainWindow::OnUpdateToolbarScalelog(QAction& action)
{
    AppEngine* handle = engine();
    setChecked(action, handle && handle->getLinLogConverter().scaleMode == LinLogConverter::Logarithmic);
}

void MainWindow::OnScaleVerticalSpectrum()
{
    if (Options::QuillonOptions* record = options()) {
        // The vertical and horizontal commands write one flag with opposite values. Repeating a
        // command leaves the flag alone but still asks for a layout.
        record->windowLayout.setSpectrumFrequencyVertical(true);
        askLayoutUpdate("MainWindow::OnScaleVerticalSpectrum", __LINE__);
    }
}

void MainWindow::OnUpdateScaleVerticalSpectrum(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::spectrumFrequencyVertical));
}

void MainWindow::OnScaleHorizontalSpectrum()
{
    if (Options::QuillonOptions* record = options()) {
        record->windowLayout.setSpectrumFrequencyVertical(false);
        askLayoutUpdate("MainWindow::OnScaleHorizontalSpectrum", __LINE__);
    }
}

void MainWindow::OnUpdateScaleHorizontalSpectrum(QAction& action)
{
    // Options must be tested separately here. Without them layoutFlag is false, and its negation
    // alone would check the horizontal entry.
    setChecked(action, options() && !layoutFlag(&Options::WindowLayout::spectrumFrequencyVertical));
}

void MainWindow::OnScaleVerticalSpectrogram()
{
    if (Options::QuillonOptions* record = options()) {
        record->windowLayout.setSpectrogramFrequencyVertical(true);
        askLayoutUpdate("MainWindow::OnScaleVerticalSpectrogram", __LINE__);
    }
}

void MainWindow::OnUpdateScaleVerticalSpectrogram(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::spectrogramFrequencyVertical));
}

void MainWindow::OnScaleHorizontalSpectrogram()
{
    if (Options::QuillonOptions* record = options()) {
        record->windowLayout.setSpectrogramFrequencyVertical(false);
        askLayoutUpdate("MainWindow::OnScaleHorizontalSpectrogram", __LINE__);
    }
}

void MainWindow::OnUpdateScaleHorizontalSpectrogram(QAction& action)
{
    // As for the spectrum, the test keeps both entries unchecked while there are no options.
    setChecked(action, options() && !layoutFlag(&Options::WindowLayout::spectrogramFrequencyVertical));
}

// ---------------------------------------------------------------- analyser panes

void MainWindow::OnToolbarAnalyzerSpectrum()
{
    if (Options::QuillonOptions* record = options()) {
        record->toggleShorttermView();
        requestUpdate(3);
    }
}

void MainWindow::OnUpdateToolbarAnalyzerSpectrum(QAction& action)
{
    const Options::QuillonOptions* record = options();
    // The two panes have a bit each in one word, so they are independent: the value 3 checks both
    // entries, 1 only this one and 0 neither.
    setChecked(action, record && (record->analyzerDisplayMode & 1u) != 0);
}

void MainWindow::OnToolbarAnalyzerSpectrogram()
{
    if (Options::QuillonOptions* record = options()) {
        record->toggleLongtermView();
        requestUpdate(3);
    }
}

void MainWindow::OnUpdateToolbarAnalyzerSpectrogram(QAction& action)
{
    const Options::QuillonOptions* record = options();
    setChecked(action, record && (record->analyzerDisplayMode & 2u) != 0);
}

// ---------------------------------------------------------------- spectrum context

void MainWindow::OnSpectrumContextWriteCursorInfo()
{
    if (Options::QuillonOptions* record = options()) {
        // The flag lies in the display type, not in the window layout, so the layout flag helpers
        // do not reach it and it is inverted in place.
        record->getDisplayType().writeCursorInfo = !record->getDisplayType().writeCursorInfo;
        requestUpdate(3);
    }
}

void MainWindow::OnUpdateSpectrumContextWriteCursorInfo(QAction& action)
{
    Options::QuillonOptions* record = options();
    setChecked(action, record && record->getDisplayType().writeCursorInfo);
}

void MainWindow::OnSpectrumContextWritePitchInfo()
{
    if (Options::QuillonOptions* record = options()) {
        record->getDisplayType().writePitchInfo = !record->getDisplayType().writePitchInfo;
        requestUpdate(3);
    }
}

void MainWindow::OnUpdateSpectrumContextWritePitchInfo(QAction& action)
{
    Options::QuillonOptions* record = options();
    setChecked(action, record && record->getDisplayType().writePitchInfo);
}

// ---------------------------------------------------------------- EGG views

void MainWindow::OnEggDisplayAudio()
{
    // No test for options is needed: without an engine both helpers return without effect.
    flipLayoutFlag(&Options::WindowLayout::displayShortTermAudio);
    askLayoutUpdate("short term audio view options changed", __LINE__);
}

void MainWindow::OnUpdateEggDisplayAudio(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::displayShortTermAudio));
}

void MainWindow::OnEggDisplayDAudio()
{
    // The four display flags are independent, so the view can show several curves at once. They
    // share one log reason, and the line number tells which command ran.
    flipLayoutFlag(&Options::WindowLayout::displayShortTermDAudio);
    askLayoutUpdate("short term audio view options changed", __LINE__);
}

void MainWindow::OnUpdateEggDisplayDAudio(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::displayShortTermDAudio));
}

void MainWindow::OnEggDisplayEgg()
{
    flipLayoutFlag(&Options::WindowLayout::displayShortTermEgg);
    askLayoutUpdate("short term audio view options changed", __LINE__);
}

void MainWindow::OnUpdateEggDisplayEgg(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::displayShortTermEgg));
}

void MainWindow::OnEggDisplayDEgg()
{
    flipLayoutFlag(&Options::WindowLayout::displayShortTermDEgg);
    askLayoutUpdate("short term audio view options changed", __LINE__);
}

void MainWindow::OnUpdateEggDisplayDEgg(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::displayShortTermDEgg));
}

// The three methods are numbered 0, 1 and 2, and each command must use the same number as its
// update handler, or the check mark would land on another entry.
void MainWindow::OnEggCLCriterionLevel() { setCqMethod(0); }
void MainWindow::OnUpdateEggCLCriterionLevel(QAction& action) { setChecked(action, cqMethodIs(0)); }
void MainWindow::OnEggCLDEGGMaxMin() { setCqMethod(1); }
void MainWindow::OnUpdateEggCLDEGGMaxMin(QAction& action) { setChecked(action, cqMethodIs(1)); }
void MainWindow::OnEggCLDEGGCriterionLevel() { setCqMethod(2); }
void MainWindow::OnUpdateEggCLDEGGCriterionLevel(QAction& action) { setChecked(action, cqMethodIs(2)); }

void MainWindow::OnEggHistoryDisplayCQ()
{
    // The flag only changes what is drawn within the history view, so an update is requested
    // instead of a layout.
    flipLayoutFlag(&Options::WindowLayout::eggHistoryShowCQ);
    requestUpdate(2);
}

void MainWindow::OnUpdateEggHistoryDisplayCQ(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::eggHistoryShowCQ));
}

void MainWindow::OnEggHistoryDisplayDEGGMaxMin()
{
    flipLayoutFlag(&Options::WindowLayout::eggHistoryShowMinMax);
    requestUpdate(2);
}

void MainWindow::OnUpdateEggHistoryDisplayDEGGMaxMin(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::eggHistoryShowMinMax));
}

void MainWindow::OnEggHistoryDisplayEGGWavegram()
{
    flipLayoutFlag(&Options::WindowLayout::eggHistoryShowWavegram);
    requestUpdate(2);
}

void MainWindow::OnUpdateEggHistoryDisplayEGGWavegram(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::eggHistoryShowWavegram));
    action.setEnabled(false);
}

void MainWindow::OnEggHistoryDisplayDEGGWavegram()
{
    flipLayoutFlag(&Options::WindowLayout::eggHistoryShowDEggWavegram);
    requestUpdate(2);
}

void MainWindow::OnUpdateEggHistoryDisplayDEGGWavegram(QAction& action)
{
    setChecked(action, layoutFlag(&Options::WindowLayout::eggHistoryShowDEggWavegram));
    action.setEnabled(false);
}

// ---------------------------------------------------------------- vowel chart

void MainWindow::OnVowelchartcontextLogarithmic()
{
    // The vowel chart's flags are members of the options record itself, so they have their own
    // pair of helpers. Passing true tells the listeners after the flip.
    flipVowelChart(&Options::QuillonOptions::vowelChartIsLog, true);
}

void MainWindow::OnUpdateVowelchartcontextLogarithmic(QAction& action)
{
    setChecked(action, vowelChartFlag(&Options::QuillonOptions::vowelChartIsLog));
}

void MainWindow::OnVowelchartcontextControlrulers()
{
    flipVowelChart(&Options::QuillonOptions::vowelChartControlRulers, true);
}

void MainWindow::OnUpdateVowelchartcontextControlrulers(QAction& action)
{
    setChecked(action, vowelChartFlag(&Options::QuillonOptions::vowelChartControlRulers));
}

void MainWindow::OnVowelchartcontextShowResonanceMatrix()
{
    flipVowelChart(&Options::QuillonOptions::vowelChartShowResonanceMatrix, true);
}

void MainWindow::OnUpdateVowelchartcontextShowResonanceMatrix(QAction& action)
{
    setChecked(action, vowelChartFlag(&Options::QuillonOptions::vowelChartShowResonanceMatrix));
}

void MainWindow::OnVowelchartcontextShowharmonicvowels()
{
    flipVowelChart(&Options::QuillonOptions::vowelChartHarmonicVowels, true);
}

void MainWindow::OnUpdateVowelchartcontextShowharmonicvowels(QAction& action)
{
    setChecked(action, vowelChartFlag(&Options::QuillonOptions::vowelChartHarmonicVowels));
}

void MainWindow::OnVowelChartContextShowControlPanel()
{
    flipVowelChart(&Options::QuillonOptions::vowelChartShowControlPanel, true);
}

void MainWindow::OnUpdateVowelChartContextShowControlPanel(QAction& action)
{
    setChecked(action, vowelChartFlag(&Options::QuillonOptions::vowelChartShowControlPanel));
}

void MainWindow::OnVowelchartcontextPlayvowels()
{
    // Only what the next vowel click does changes: nothing to redraw.
    flipVowelChart(&Options::QuillonOptions::vowelChartPlayVowels, false);
}

void MainWindow::OnUpdateVowelchartcontextPlayvowels(QAction& action)
{
    setChecked(action, vowelChartFlag(&Options::QuillonOptions::vowelChartPlayVowels));
}

void MainWindow::OnUpdateVowelChartRecord(QAction& action)
{
    AppEngine* handle = engine();
    // The mark follows what the engine is doing, not a stored option, so it also clears when
    // recording ends without this command.
    setChecked(action, handle && handle->isRecordingToneGenerator());
}

// ---------------------------------------------------------------- markers

void MainWindow::OnUpdateMarkertypeRange(QAction& action)
{
    // Each marker type entry reads its own bit of the mask, so several types can be checked
    // together. Only the reading side is here.
    setChecked(action, markerTypeBit(SearchHistoryData::Kind0Markers));
}

void MainWindow::OnUpdateMarkertypePoint(QAction& action)
{
    setChecked(action, markerTypeBit(SearchHistoryData::PointMarkers));
}

void MainWindow::OnUpdateMarkertypeAuto(QAction& action)
{
    setChecked(action, markerTypeBit(SearchHistoryData::Takes));
}

void MainWindow::OnMarkersShowallmarkers()
{
    AppEngine* handle = engine();
    if (!handle)
        return;
    SearchHistoryData& history = handle->getOptions().getSearchHistory();
    // Any visible type counts as shown. If just one type is on, the first call hides all of them
    // and the next one shows all; a mix is thus not restored.
    const bool anyShownBefore = history.hasVisibleMarkerTypes();
    history.setMarkerTypeBits(SearchHistoryData::AllMarkerTypes, !anyShownBefore);
    // The type entries' check marks depend on the bits just written, so they are refreshed at
    // once.
    onUpdateActions();
    // Compared with the state from before, so the layout is renewed only if the markers as a whole
    // appeared or vanished. The notice below goes out in either case.
    if (history.hasVisibleMarkerTypes() != anyShownBefore)
        askLayoutUpdate("show all markers selected", __LINE__);
    handle->notifyFileMarkersChanged(nullptr);
}

void MainWindow::OnUpdateMarkersShowallmarkers(QAction& action)
{
    Options::QuillonOptions* record = options();
    const bool any = record && record->getSearchHistory().hasVisibleMarkerTypes();
    // The text names what the next click will do, not the present state, and uses the same test as
    // the command.
    action.setText(any ? tr("Hide all markers") : tr("Show all markers"));
}

void MainWindow::OnUpdateEditfundamentalrangescheme(QAction& action)
{
    action.setEnabled(true);
}
