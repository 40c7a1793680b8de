/*
 * Passes document commands from the main window to the active view and refreshes the actions that
 * show the state of both. A command handler gives a member pointer to one shared relay, which
 * looks up the view at the moment of the call, so no view is stored here. The refresh walks two
 * tables that pair an action id with an update handler: the window's rows run with or without a
 * document, the view's rows need an open view. Both find their QAction in sharedActions. Commands
 * and refresh are separate, so a new command needs a handler, and also a table row if its action's
 * state has to follow the view.
 */
#include "DocumentView/VtViewBase.h"
#include "MainWindow/MainWindowBase.h"
#include <QAction>

// The document's commands go to the active view's command interface and do
// nothing while no document is open; the view refreshes the actions itself
// where a command changes what they show.
void MainWindowBase::forwardToView(void (VtViewBase::*command)())
{
    // After a tab switch the command reaches whichever view is active now. The member pointer is
    // applied to that object, so a virtual command runs the override of the view's own class.
    // Nothing is returned or caught here: whether a command was cancelled or had no effect stays
    // with the view, and an exception passes on to the caller.
    if (VtViewBase* view = getActiveViewBase())
        (view->*command)();
}

// The handlers add no test of their own and do not look at the state of the action that triggered
// them. A direct call gets through even when the action is disabled, so a view method has to check
// its own preconditions, such as whether there is a selection.
void MainWindowBase::OnFileFileinfo() { forwardToView(&VtViewBase::OnFileFileinfo); }
// Has no row in viewUpdates or windowUpdates, so onUpdateActions leaves its action as it is,
// unlike that of OnFileFileinfo.
void MainWindowBase::OnFileExportData() { forwardToView(&VtViewBase::OnFileExportData); }
// The commands from here to OnEditSelectAll have matching rows in viewUpdates, from
// OnUpdateEditUndo to OnUpdateEditSelectAll. The view thus settles the state of these actions at a
// refresh. The relay does not start one after the command.
void MainWindowBase::OnEditUndo() { forwardToView(&VtViewBase::OnEditUndo); }
void MainWindowBase::OnEditRedo() { forwardToView(&VtViewBase::OnEditRedo); }
void MainWindowBase::OnEditCut() { forwardToView(&VtViewBase::OnEditCut); }
void MainWindowBase::OnEditCopy() { forwardToView(&VtViewBase::OnEditCopy); }
void MainWindowBase::OnEditPaste() { forwardToView(&VtViewBase::OnEditPaste); }
void MainWindowBase::OnEditClear() { forwardToView(&VtViewBase::OnEditClear); }
void MainWindowBase::OnEditCroptoselection() { forwardToView(&VtViewBase::OnEditCroptoselection); }
void MainWindowBase::OnEditSelectAll() { forwardToView(&VtViewBase::OnEditSelectAll); }
// This command and the two after it have no refresh row, while OnEditLockselection has one. The
// range to select is not passed along, so the view has to work it out or ask for it.
void MainWindowBase::OnSelectvisiblerange() { forwardToView(&VtViewBase::OnSelectvisiblerange); }
void MainWindowBase::OnEditSetselection() { forwardToView(&VtViewBase::OnEditSetselection); }
void MainWindowBase::OnToolsClearselection() { forwardToView(&VtViewBase::OnToolsClearselection); }
void MainWindowBase::OnEditLockselection() { forwardToView(&VtViewBase::OnEditLockselection); }
// From here to OnViewZoomoutfully, rows exist for OnEditNormalizevolume and
// OnEditReplacewithsilence alone. The fades, the silence insertion and the two zoom commands keep
// whatever state their actions were given elsewhere.
void MainWindowBase::OnEditFadein() { forwardToView(&VtViewBase::OnEditFadein); }
void MainWindowBase::OnEditFadeout() { forwardToView(&VtViewBase::OnEditFadeout); }
void MainWindowBase::OnEditNormalizevolume() { forwardToView(&VtViewBase::OnEditNormalizevolume); }
void MainWindowBase::OnEditReplacewithsilence() { forwardToView(&VtViewBase::OnEditReplacewithsilence); }
void MainWindowBase::OnEditInsertsilence() { forwardToView(&VtViewBase::OnEditInsertsilence); }
void MainWindowBase::OnToolsZoomtoselection() { forwardToView(&VtViewBase::OnToolsZoomtoselection); }
void MainWindowBase::OnViewZoomoutfully() { forwardToView(&VtViewBase::OnViewZoomoutfully); }
// The eight commands from here to OnDisplaystafflinesandclef all have a row in viewUpdates. No on
// or off value is passed with them, so the view has to derive the new state from what it holds,
// and its update method can then put that state on the action.
void MainWindowBase::OnViewTimeruler() { forwardToView(&VtViewBase::OnViewTimeruler); }
void MainWindowBase::OnViewWaveview() { forwardToView(&VtViewBase::OnViewWaveview); }
void MainWindowBase::OnViewVideo() { forwardToView(&VtViewBase::OnViewVideo); }
void MainWindowBase::OnViewFrequencyscale() { forwardToView(&VtViewBase::OnViewFrequencyscale); }
void MainWindowBase::OnViewIntensityscale() { forwardToView(&VtViewBase::OnViewIntensityscale); }
void MainWindowBase::OnViewFreqviewscale() { forwardToView(&VtViewBase::OnViewFreqviewscale); }
void MainWindowBase::OnViewTimelineTimeScale() { forwardToView(&VtViewBase::OnViewTimelineTimeScale); }
void MainWindowBase::OnDisplaystafflinesandclef() { forwardToView(&VtViewBase::OnDisplaystafflinesandclef); }
// Separate from OnFreqscaleNewruler further down: the two reach different view methods, so
// changing one leaves the other as it is. Neither passes a frequency or a position.
void MainWindowBase::OnFreqscaleAddRulerThroughMenu() { forwardToView(&VtViewBase::OnFreqscaleAddRulerThroughMenu); }
void MainWindowBase::OnFreqscaleDeleteAllRulers() { forwardToView(&VtViewBase::OnFreqscaleDeleteAllRulers); }
void MainWindowBase::OnViewResetwindowlayout() { forwardToView(&VtViewBase::OnViewResetwindowlayout); }
// Adding a filter and deleting them all have no refresh row; the seven commands from
// OnFilterFilterplayback to OnFilterShowResponseCurve do.
void MainWindowBase::OnFilterAddFilter() { forwardToView(&VtViewBase::OnFilterAddFilter); }
void MainWindowBase::OnFilterDeleteAll() { forwardToView(&VtViewBase::OnFilterDeleteAll); }
void MainWindowBase::OnFilterFilterplayback() { forwardToView(&VtViewBase::OnFilterFilterplayback); }
void MainWindowBase::OnFilterApplyfilters() { forwardToView(&VtViewBase::OnFilterApplyfilters); }
// Inclusive and exclusive are two commands with a row each, and so are the rectangle and formant
// shapes below. Nothing here ties such a pair together: if one is to rule out the other, the view
// must see to it and its two update methods must agree.
void MainWindowBase::OnFilterIsinclusive() { forwardToView(&VtViewBase::OnFilterIsinclusive); }
void MainWindowBase::OnFilterIsexclusive() { forwardToView(&VtViewBase::OnFilterIsexclusive); }
void MainWindowBase::OnFilterShapeRectangles() { forwardToView(&VtViewBase::OnFilterShapeRectangles); }
void MainWindowBase::OnFilterShapeFormants() { forwardToView(&VtViewBase::OnFilterShapeFormants); }
void MainWindowBase::OnFilterShowResponseCurve() { forwardToView(&VtViewBase::OnFilterShowResponseCurve); }
// Among the marker commands of this group, OnMarkersMerge and OnMarkerDelete have rows in
// viewUpdates. Marker type and marker visibility, such as ID_MARKERS_SHOWALLMARKERS, are refreshed
// through windowUpdates instead, so look there when one of those actions shows the wrong state.
void MainWindowBase::OnMarkerAdd() { forwardToView(&VtViewBase::OnMarkerAdd); }
void MainWindowBase::OnMarkerThumbUp() { forwardToView(&VtViewBase::OnMarkerThumbUp); }
void MainWindowBase::OnMarkerThumbDown() { forwardToView(&VtViewBase::OnMarkerThumbDown); }
void MainWindowBase::OnMarkersMerge() { forwardToView(&VtViewBase::OnMarkersMerge); }
void MainWindowBase::OnMarkerDelete() { forwardToView(&VtViewBase::OnMarkerDelete); }
void MainWindowBase::OnMarkersExportmarkers() { forwardToView(&VtViewBase::OnMarkersExportmarkers); }
// The tone generator is started through the view too, so with no document open this does nothing.
// None of the three tone commands has a refresh row.
void MainWindowBase::OnToolsStarttonegenerator() { forwardToView(&VtViewBase::OnToolsStarttonegenerator); }
void MainWindowBase::OnToolsStoptonegenerator() { forwardToView(&VtViewBase::OnToolsStoptonegenerator); }
void MainWindowBase::OnToolsDeselectalltones() { forwardToView(&VtViewBase::OnToolsDeselectalltones); }
// The eight commands from here to OnSlidersUselowestundertoneasfundamental all have a row, so a
// new slider command whose action depends on the sliders present would need one as well.
void MainWindowBase::OnSlidersShowsliders() { forwardToView(&VtViewBase::OnSlidersShowsliders); }
void MainWindowBase::OnToolbarFixslidersonscreen() { forwardToView(&VtViewBase::OnToolbarFixslidersonscreen); }
void MainWindowBase::OnUseTranscribeTool() { forwardToView(&VtViewBase::OnUseTranscribeTool); }
void MainWindowBase::OnInsertnoteslider() { forwardToView(&VtViewBase::OnInsertnoteslider); }
void MainWindowBase::OnToolsDeletenoteslider() { forwardToView(&VtViewBase::OnToolsDeletenoteslider); }
void MainWindowBase::OnToolsSpaceslidersevenlyacrossselection()
{
    forwardToView(&VtViewBase::OnToolsSpaceslidersevenlyacrossselection);
}
void MainWindowBase::OnSlidersSortascending() { forwardToView(&VtViewBase::OnSlidersSortascending); }
void MainWindowBase::OnSlidersUselowestundertoneasfundamental()
{
    forwardToView(&VtViewBase::OnSlidersUselowestundertoneasfundamental);
}
// No path is passed for loading, saving or the MIDI export, so the view has to settle on the file
// itself. It also has to report a failure, since the relay returns nothing. These three have no
// refresh row.
void MainWindowBase::OnFileLoadsliderlayout() { forwardToView(&VtViewBase::OnFileLoadsliderlayout); }
void MainWindowBase::OnFileSavesliderlayout() { forwardToView(&VtViewBase::OnFileSavesliderlayout); }
void MainWindowBase::OnFileExportNoteSliderAsMIDI() { forwardToView(&VtViewBase::OnFileExportNoteSliderAsMIDI); }
// The relay does not know whether something is playing: a second OnToolsPlay reaches the view just
// like the first, and the view decides what it means. The four commands from here to
// OnToolsForwardToEnd have no refresh row, while OnToolsLoopselection has one.
void MainWindowBase::OnToolsRewindToStart() { forwardToView(&VtViewBase::OnToolsRewindToStart); }
void MainWindowBase::OnToolsPlay() { forwardToView(&VtViewBase::OnToolsPlay); }
void MainWindowBase::OnToolsStopanalyzer() { forwardToView(&VtViewBase::OnToolsStopanalyzer); }
void MainWindowBase::OnToolsForwardToEnd() { forwardToView(&VtViewBase::OnToolsForwardToEnd); }
void MainWindowBase::OnToolsLoopselection() { forwardToView(&VtViewBase::OnToolsLoopselection); }
void MainWindowBase::OnReplaylasttake() { forwardToView(&VtViewBase::OnReplaylasttake); }
// Snapping to notes and snapping to spectral peaks are separate commands with separate rows.
// Whether both may be on at once is up to the view.
void MainWindowBase::OnSnapoptionsSnaptomusicnotes() { forwardToView(&VtViewBase::OnSnapoptionsSnaptomusicnotes); }
void MainWindowBase::OnSnapoptionsSnaptospectralpeaks()
{
    forwardToView(&VtViewBase::OnSnapoptionsSnaptospectralpeaks);
}
// The five display commands from here to OnDisplayPitchOnSpectrum have a row each, so their
// actions are refreshed one by one from the view.
void MainWindowBase::OnDisplaySpectrogram() { forwardToView(&VtViewBase::OnDisplaySpectrogram); }
void MainWindowBase::OnDisplayPitch() { forwardToView(&VtViewBase::OnDisplayPitch); }
void MainWindowBase::OnDisplaySpectrum() { forwardToView(&VtViewBase::OnDisplaySpectrum); }
void MainWindowBase::OnDisplayAveragespectrum() { forwardToView(&VtViewBase::OnDisplayAveragespectrum); }
void MainWindowBase::OnDisplayPitchOnSpectrum() { forwardToView(&VtViewBase::OnDisplayPitchOnSpectrum); }
// Note name and frequency can be reached twice, here and through the OnSpectrumcontext handlers
// below. The two ways have different ids and different view methods, for example
// ID_TOOLBAR_SHOW_NOTENAME and ID_SPECTRUMCONTEXT_SHOWNOTENAME, so a change made to one does not
// carry over to the other here.
void MainWindowBase::OnToolbarShowNotename() { forwardToView(&VtViewBase::OnToolbarShowNotename); }
void MainWindowBase::OnToolbarShowFrequency() { forwardToView(&VtViewBase::OnToolbarShowFrequency); }
void MainWindowBase::OnUsesharpaccidental() { forwardToView(&VtViewBase::OnUsesharpaccidental); }
void MainWindowBase::OnToolbarDrawTransparent() { forwardToView(&VtViewBase::OnToolbarDrawTransparent); }
void MainWindowBase::OnToolbarDrawtempered() { forwardToView(&VtViewBase::OnToolbarDrawtempered); }
void MainWindowBase::OnToolbarSnaptotempered() { forwardToView(&VtViewBase::OnToolbarSnaptotempered); }
// None of the commands from here to OnDisplayShowSpectrogramSpectrum has a row in either table. If
// the state of one of their actions is to follow the view, it needs an update method in VtViewBase
// and a row in viewUpdates.
void MainWindowBase::OnMarkerAddandedit() { forwardToView(&VtViewBase::OnMarkerAddandedit); }
void MainWindowBase::OnEditReinsertsilence() { forwardToView(&VtViewBase::OnEditReinsertsilence); }
void MainWindowBase::OnToolsCenterOnReticule() { forwardToView(&VtViewBase::OnToolsCenterOnReticule); }
void MainWindowBase::OnFileSavedatapoint() { forwardToView(&VtViewBase::OnFileSavedatapoint); }
void MainWindowBase::OnMarkerInsertrangemarker() { forwardToView(&VtViewBase::OnMarkerInsertrangemarker); }
void MainWindowBase::OnMarkerEditfiledescription() { forwardToView(&VtViewBase::OnMarkerEditfiledescription); }
void MainWindowBase::OnToolsRewindPage() { forwardToView(&VtViewBase::OnToolsRewindPage); }
void MainWindowBase::OnToolsRewind() { forwardToView(&VtViewBase::OnToolsRewind); }
void MainWindowBase::OnToolsForward() { forwardToView(&VtViewBase::OnToolsForward); }
void MainWindowBase::OnToolsForwardPage() { forwardToView(&VtViewBase::OnToolsForwardPage); }
// Not the same command as OnSpectrumcontextNormalizespectrum: that one calls another view method
// and has a refresh row, this one has none.
void MainWindowBase::OnNormalizespectrum() { forwardToView(&VtViewBase::OnNormalizespectrum); }
// Should this command or one of the three layouts after it change which displays are on, that
// shows through the rows of ID_DISPLAY_SPECTROGRAM and its neighbours once a refresh has run.
void MainWindowBase::OnDisplayAnalyzerOff() { forwardToView(&VtViewBase::OnDisplayAnalyzerOff); }
void MainWindowBase::OnDisplayShowonlyspectrogram() { forwardToView(&VtViewBase::OnDisplayShowonlyspectrogram); }
void MainWindowBase::OnDisplayShowonlyspectrum() { forwardToView(&VtViewBase::OnDisplayShowonlyspectrum); }
void MainWindowBase::OnDisplayShowSpectrogramSpectrum()
{
    forwardToView(&VtViewBase::OnDisplayShowSpectrogramSpectrum);
}
void MainWindowBase::OnSpectrumcontextNormalizespectrum()
{
    forwardToView(&VtViewBase::OnSpectrumcontextNormalizespectrum);
}
void MainWindowBase::OnSpectrumcontextShownotename() { forwardToView(&VtViewBase::OnSpectrumcontextShownotename); }
void MainWindowBase::OnSpectrumcontextShowcurrentfrequency()
{
    forwardToView(&VtViewBase::OnSpectrumcontextShowcurrentfrequency);
}
void MainWindowBase::OnSpectrumcontextShowcurrentintensity()
{
    forwardToView(&VtViewBase::OnSpectrumcontextShowcurrentintensity);
}
void MainWindowBase::OnRepeatalloctaves() { forwardToView(&VtViewBase::OnRepeatalloctaves); }
void MainWindowBase::OnVerticalscaletext() { forwardToView(&VtViewBase::OnVerticalscaletext); }
// The slider meant by the name is not passed, as the relay takes commands without arguments. The
// view must therefore already know which slider is concerned when this call arrives; the same goes
// for the two slider commands that follow.
void MainWindowBase::OnNoteslidercontextSelecttimerangeofthisslider()
{
    forwardToView(&VtViewBase::OnNoteslidercontextSelecttimerangeofthisslider);
}
void MainWindowBase::OnNoteslidercontextDeletethisnoteslider()
{
    forwardToView(&VtViewBase::OnNoteslidercontextDeletethisnoteslider);
}
void MainWindowBase::OnNoteslidercontextLocklabelformat()
{
    forwardToView(&VtViewBase::OnNoteslidercontextLocklabelformat);
}
// The four ruler commands have no refresh row. As with the sliders above, the ruler to delete is
// not named in the call, so the view has to know it beforehand.
void MainWindowBase::OnFreqscaleNewruler() { forwardToView(&VtViewBase::OnFreqscaleNewruler); }
void MainWindowBase::OnFreqscaleDeleteRuler() { forwardToView(&VtViewBase::OnFreqscaleDeleteRuler); }
void MainWindowBase::OnAmplitudescaleNewruler() { forwardToView(&VtViewBase::OnAmplitudescaleNewruler); }
void MainWindowBase::OnAmplitudescaleDeleteruler() { forwardToView(&VtViewBase::OnAmplitudescaleDeleteruler); }
// Two shapes times two scales make four commands, each with its own row in viewUpdates. A choice
// sets shape and scale together: going from symmetric linear to skyline decibel takes one command,
// not two. The four update methods have to read the same view state, or more than one action could
// show as chosen.
void MainWindowBase::OnWaveformSymmetricLinear() { forwardToView(&VtViewBase::OnWaveformSymmetricLinear); }
void MainWindowBase::OnWaveformSymmetricDecibel() { forwardToView(&VtViewBase::OnWaveformSymmetricDecibel); }
void MainWindowBase::OnWaveformSkylineLinear() { forwardToView(&VtViewBase::OnWaveformSkylineLinear); }
void MainWindowBase::OnWaveformSkylineDecibel() { forwardToView(&VtViewBase::OnWaveformSkylineDecibel); }

namespace {

// One row of the window's refresh. It is a type apart from ViewUpdate because a member pointer is
// bound to its class: a view's update method entered in this table does not compile, which keeps
// the two tables from being mixed up.
struct WindowUpdate
{
    // Serves as the index into sharedActions after a cast to size_t, so it has to name the slot
    // that holds the handler's action. Two rows with the same id would both run, and the later one
    // would have the last word.
    ActionID::Action id;
    // The action comes by reference, so a handler needs no null test: onUpdateActions has made
    // that test before the call. A new handler must have exactly this signature to fit the table.
    void (MainWindowBase::*update)(QAction&);
};

// One row of the view's refresh, applied to whichever view is active when onUpdateActions runs.
// The table holds no view, so the same rows serve every document.
struct ViewUpdate
{
    // Drawn from the same ids as the window's rows. As the view's rows run second, an id entered
    // in both tables would end up with the view's state while a document is open.
    ActionID::Action id;
    void (VtViewBase::*update)(QAction&);
};

// The window's update handlers in their declared order, each with the
// action it serves. The second marker-list entry is the main window's to
// refresh.
const WindowUpdate windowUpdates[] = {
    {ActionID::ID_VIEW_PIANO, &MainWindowBase::OnUpdateViewPiano},
    {ActionID::ID_VIEW_AMBITUSVIEW, &MainWindowBase::OnUpdateViewAmbitusview},
    {ActionID::ID_VIEW_STATUSBAR, &MainWindowBase::OnUpdateViewStatusBar},
    {ActionID::ID_VIEW_SHORTTERMAUDIO, &MainWindowBase::OnUpdateViewShortTermAudio},
    {ActionID::ID_VIEW_EGG_HISTORY, &MainWindowBase::OnUpdateViewEggHistory},
    {ActionID::ID_VIEW_MARKERLIST, &MainWindowBase::OnUpdateViewMarkerlist},
    {ActionID::ID_VIEW_VOWELCHART, &MainWindowBase::OnUpdateViewVowelchart},
    {ActionID::ID_VIEW_ANALYSIS, &MainWindowBase::OnUpdateViewAnalysis},
    {ActionID::ID_VIEW_WAVEVIEWSCALE, &MainWindowBase::OnUpdateViewWaveviewscale},
    {ActionID::ID_VIEW_EGGHISTORYTIMESCALE, &MainWindowBase::OnUpdateViewEggHistoryTimeScale},
    {ActionID::ID_MARKERTYPE_AUTO, &MainWindowBase::OnUpdateMarkertypeAuto},
    {ActionID::ID_MARKERTYPE_POINT, &MainWindowBase::OnUpdateMarkertypePoint},
    {ActionID::ID_MARKERTYPE_RANGE, &MainWindowBase::OnUpdateMarkertypeRange},
    {ActionID::ID_MARKERS_SHOWALLMARKERS, &MainWindowBase::OnUpdateMarkersShowallmarkers},
    {ActionID::ID_MARKERS_SHOWMARKERSONSPECTROGRAM, &MainWindowBase::OnUpdateMarkersShowmarkersonspectrogram},
    {ActionID::ID_MARKERS_SHOWMARKERSONTIMELINE, &MainWindowBase::OnUpdateMarkersShowmarkersontimeline},
    {ActionID::ID_WINDOW_TILEHORIZONTALLY, &MainWindowBase::OnUpdateWindowTilehorizontally},
    {ActionID::ID_WINDOW_TILEVERTICALLY, &MainWindowBase::OnUpdateWindowTilevertically},
    {ActionID::ID_WINDOW_MOVETABTOOTHERPANE, &MainWindowBase::OnUpdateWindowMoveTabToOtherPane},
    {ActionID::ID_WINDOW_NEWWINDOWOFCURRENTFILE, &MainWindowBase::OnUpdateNewWindowOfCurrentFile},
    {ActionID::ID_TOOLBAR_SCALELINEAR, &MainWindowBase::OnUpdateToolbarScalelinear},
    {ActionID::ID_TOOLBAR_SCALELOG, &MainWindowBase::OnUpdateToolbarScalelog},
    {ActionID::ID_SCALEVERTICAL_SPECTRUM, &MainWindowBase::OnUpdateScaleVerticalSpectrum},
    {ActionID::ID_SCALEHORIZONTAL_SPECTRUM, &MainWindowBase::OnUpdateScaleHorizontalSpectrum},
    {ActionID::ID_SCALEVERTICAL_SPECTROGRAM, &MainWindowBase::OnUpdateScaleVerticalSpectrogram},
    {ActionID::ID_SCALEHORIZONTAL_SPECTROGRAM, &MainWindowBase::OnUpdateScaleHorizontalSpectrogram},
    {ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM, &MainWindowBase::OnUpdateToolbarAnalyzerSpectrum},
    {ActionID::ID_TOOLBAR_ANALYZER_SPECTROGRAM, &MainWindowBase::OnUpdateToolbarAnalyzerSpectrogram},
    {ActionID::ID_TOOLS_USE_VIDEO, &MainWindowBase::OnUpdateToolsUseVideo},
    {ActionID::ID_SOUNDGENERATOR_STARTPLAYBACK, &MainWindowBase::OnUpdateVowelChartPlay},
    {ActionID::ID_SOUNDGENERATOR_RECORD, &MainWindowBase::OnUpdateVowelChartRecord},
    {ActionID::ID_VOWELCHART_ADDNODES, &MainWindowBase::OnUpdateVowelChartAddNodes},
    {ActionID::ID_VOWELCHART_DELETENODE, &MainWindowBase::OnUpdateVowelChartDeleteNode},
    {ActionID::ID_SPECTRUMCONTEXT_WRITEPITCHINFO, &MainWindowBase::OnUpdateSpectrumContextWritePitchInfo},
    {ActionID::ID_SPECTRUMCONTEXT_WRITECURSORINFO, &MainWindowBase::OnUpdateSpectrumContextWriteCursorInfo},
    {ActionID::ID_VIEW_SPECTRUM_PIANO, &MainWindowBase::OnUpdateViewSpectrumPiano},
    {ActionID::ID_VIEW_SPECTRUM_AMBITUSVIEW, &MainWindowBase::OnUpdateViewSpectrumAmbitusview},
    {ActionID::ID_EDITFUNDAMENTALRANGESCHEME, &MainWindowBase::OnUpdateEditfundamentalrangescheme},
    {ActionID::ID_VOWELCHARTCONTEXT_SHOWCONTROLPANEL, &MainWindowBase::OnUpdateVowelChartContextShowControlPanel},
    {ActionID::ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX, &MainWindowBase::OnUpdateVowelchartcontextShowResonanceMatrix},
    {ActionID::ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS, &MainWindowBase::OnUpdateVowelchartcontextShowharmonicvowels},
    {ActionID::ID_VOWELCHARTCONTEXT_LOGARITHMIC, &MainWindowBase::OnUpdateVowelchartcontextLogarithmic},
    {ActionID::ID_VOWELCHARTCONTEXT_PLAYVOWELS, &MainWindowBase::OnUpdateVowelchartcontextPlayvowels},
    {ActionID::ID_VOWELCHARTCONTEXT_CONTROLRULERS, &MainWindowBase::OnUpdateVowelchartcontextControlrulers},
    {ActionID::ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS, &MainWindowBase::OnUpdateVowelChartEditVowelPositions},
    {ActionID::ID_EGG_DISPLAY_AUDIO, &MainWindowBase::OnUpdateEggDisplayAudio},
    {ActionID::ID_EGG_DISPLAY_D_AUDIO, &MainWindowBase::OnUpdateEggDisplayDAudio},
    {ActionID::ID_EGG_DISPLAY_EGG, &MainWindowBase::OnUpdateEggDisplayEgg},
    {ActionID::ID_EGG_DISPLAY_D_EGG, &MainWindowBase::OnUpdateEggDisplayDEgg},
    {ActionID::ID_EGG_CL_CRITERION_LEVEL, &MainWindowBase::OnUpdateEggCLCriterionLevel},
    {ActionID::ID_EGG_CL_DEGG_MAX_MIN, &MainWindowBase::OnUpdateEggCLDEGGMaxMin},
    {ActionID::ID_EGG_CL_CL_DEGG, &MainWindowBase::OnUpdateEggCLDEGGCriterionLevel},
    {ActionID::ID_EGG_HISTORY_CQ, &MainWindowBase::OnUpdateEggHistoryDisplayCQ},
    {ActionID::ID_EGG_HISTORY_DEGG_MAX_MIN, &MainWindowBase::OnUpdateEggHistoryDisplayDEGGMaxMin},
    {ActionID::ID_EGG_HISTORY_EGG_WAVEGRAM, &MainWindowBase::OnUpdateEggHistoryDisplayEGGWavegram},
    {ActionID::ID_EGG_HISTORY_DEGG_WAVEGRAM, &MainWindowBase::OnUpdateEggHistoryDisplayDEGGWavegram},
};

// The view's update operations in the order of its interface, each with the
// action of its command.
const ViewUpdate viewUpdates[] = {
    {ActionID::ID_FILE_FILEINFO, &VtViewBase::OnUpdateFileFileinfo},
    {ActionID::ID_EDIT_UNDO, &VtViewBase::OnUpdateEditUndo},
    {ActionID::ID_EDIT_REDO, &VtViewBase::OnUpdateEditRedo},
    {ActionID::ID_EDIT_CUT, &VtViewBase::OnUpdateEditCut},
    {ActionID::ID_EDIT_COPY, &VtViewBase::OnUpdateEditCopy},
    {ActionID::ID_EDIT_PASTE, &VtViewBase::OnUpdateEditPaste},
    {ActionID::ID_EDIT_CLEAR, &VtViewBase::OnUpdateEditClear},
    {ActionID::ID_EDIT_CROPTOSELECTION, &VtViewBase::OnUpdateEditCroptoselection},
    {ActionID::ID_EDIT_SELECT_ALL, &VtViewBase::OnUpdateEditSelectAll},
    {ActionID::ID_EDIT_LOCKSELECTION, &VtViewBase::OnUpdateEditLockselection},
    {ActionID::ID_EDIT_NORMALIZEVOLUME, &VtViewBase::OnUpdateEditNormalizevolume},
    {ActionID::ID_EDIT_REPLACEWITHSILENCE, &VtViewBase::OnUpdateEditReplacewithsilence},
    {ActionID::ID_VIEW_TIMERULER, &VtViewBase::OnUpdateViewTimeruler},
    {ActionID::ID_VIEW_WAVEVIEW, &VtViewBase::OnUpdateViewWaveview},
    {ActionID::ID_VIEW_VIDEO, &VtViewBase::OnUpdateViewVideo},
    {ActionID::ID_VIEW_FREQUENCYSCALE, &VtViewBase::OnUpdateViewFrequencyscale},
    {ActionID::ID_VIEW_INTENSITYSCALE, &VtViewBase::OnUpdateViewIntensityscale},
    {ActionID::ID_VIEW_FREQVIEWSCALE, &VtViewBase::OnUpdateViewFreqviewscale},
    {ActionID::ID_VIEW_TIMELINETIMESCALE, &VtViewBase::OnUpdateViewTimelineTimeScale},
    {ActionID::ID_DISPLAYSTAFFLINESANDCLEF, &VtViewBase::OnUpdateDisplaystafflinesandclef},
    {ActionID::ID_FILTER_FILTERPLAYBACK, &VtViewBase::OnUpdateFilterFilterplayback},
    {ActionID::ID_FILTER_APPLYFILTERS, &VtViewBase::OnUpdateFilterApplyfilters},
    {ActionID::ID_FILTER_ISINCLUSIVE, &VtViewBase::OnUpdateFilterIsinclusive},
    {ActionID::ID_FILTER_ISEXCLUSIVE, &VtViewBase::OnUpdateFilterIsexclusive},
    {ActionID::ID_FILTER_SHAPE_RECTANGLES, &VtViewBase::OnUpdateFilterShapeRectangles},
    {ActionID::ID_FILTER_SHAPE_FORMANTS, &VtViewBase::OnUpdateFilterShapeFormants},
    {ActionID::ID_FILTER_SHOWRESPONSECURVE, &VtViewBase::OnUpdateFilterShowResponseCurve},
    {ActionID::ID_MARKERS_MERGE, &VtViewBase::OnUpdateMarkersMerge},
    {ActionID::ID_MARKER_DELETE, &VtViewBase::OnUpdateMarkerDelete},
    {ActionID::ID_SLIDERS_SHOWSLIDERS, &VtViewBase::OnUpdateSlidersShowsliders},
    {ActionID::ID_TOOLBAR_FIXSLIDERSONSCREEN, &VtViewBase::OnUpdateToolbarFixslidersonscreen},
    {ActionID::ID_USE_TRANSCRIBE_TOOL, &VtViewBase::OnUpdateUseTranscribeTool},
    {ActionID::ID_INSERTNOTESLIDER, &VtViewBase::OnUpdateInsertnoteslider},
    {ActionID::ID_TOOLS_DELETENOTESLIDER, &VtViewBase::OnUpdateToolsDeletenoteslider},
    {ActionID::ID_TOOLS_SPACESLIDERSEVENLYACROSSSELECTION, &VtViewBase::OnUpdateToolsSpaceslidersevenlyacrossselection},
    {ActionID::ID_SLIDERS_SORTASCENDING, &VtViewBase::OnUpdateSlidersSortascending},
    {ActionID::ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL, &VtViewBase::OnUpdateSlidersUselowestundertoneasfundamental},
    {ActionID::ID_TOOLS_LOOPSELECTION, &VtViewBase::OnUpdateToolsLoopselection},
    {ActionID::ID_SNAPOPTIONS_SNAPTOMUSICNOTES, &VtViewBase::OnUpdateSnapoptionsSnaptomusicnotes},
    {ActionID::ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS, &VtViewBase::OnUpdateSnapoptionsSnaptospectralpeaks},
    {ActionID::ID_DISPLAY_SPECTROGRAM, &VtViewBase::OnUpdateDisplaySpectrogram},
    {ActionID::ID_DISPLAY_PITCH, &VtViewBase::OnUpdateDisplayPitch},
    {ActionID::ID_DISPLAY_SPECTRUM, &VtViewBase::OnUpdateDisplaySpectrum},
    {ActionID::ID_DISPLAY_AVERAGESPECTRUM, &VtViewBase::OnUpdateDisplayAveragespectrum},
    {ActionID::ID_DISPLAY_PITCH_ON_SPECTRUM, &VtViewBase::OnUpdateDisplayPitchOnSpectrum},
    {ActionID::ID_TOOLBAR_SHOW_NOTENAME, &VtViewBase::OnUpdateToolbarShowNotename},
    {ActionID::ID_TOOLBAR_SHOW_FREQUENCY, &VtViewBase::OnUpdateToolbarShowFrequency},
    {ActionID::ID_USESHARPACCIDENTAL, &VtViewBase::OnUpdateUsesharpaccidental},
    {ActionID::ID_TOOLBAR_DRAW_TRANSPARENT, &VtViewBase::OnUpdateToolbarDrawTransparent},
    {ActionID::ID_TOOLBAR_DRAWTEMPERED, &VtViewBase::OnUpdateToolbarDrawtempered},
    {ActionID::ID_TOOLBAR_SNAPTOTEMPERED, &VtViewBase::OnUpdateToolbarSnaptotempered},
    {ActionID::ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM, &VtViewBase::OnUpdateSpectrumcontextNormalizespectrum},
    {ActionID::ID_SPECTRUMCONTEXT_SHOWNOTENAME, &VtViewBase::OnUpdateSpectrumcontextShownotename},
    {ActionID::ID_SPECTRUMCONTEXT_SHOWCURRENTFREQUENCY, &VtViewBase::OnUpdateSpectrumcontextShowcurrentfrequency},
    {ActionID::ID_SPECTRUMCONTEXT_SHOWCURRENTINTENSITY, &VtViewBase::OnUpdateSpectrumcontextShowcurrentintensity},
    {ActionID::ID_REPEATALLOCTAVES, &VtViewBase::OnUpdateRepeatalloctaves},
    {ActionID::ID_VERTICALSCALETEXT, &VtViewBase::OnUpdateVerticalscaletext},
    {ActionID::ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER,
     &VtViewBase::OnUpdateNoteslidercontextSelecttimerangeofthisslider},
    {ActionID::ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER, &VtViewBase::OnUpdateNoteslidercontextDeletethisnoteslider},
    {ActionID::ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT, &VtViewBase::OnUpdateNoteslidercontextLocklabelformat},
    {ActionID::ID_WAVEFORM_SYMMETRIC_LINEAR, &VtViewBase::OnUpdateWaveformSymmetricLinear},
    {ActionID::ID_WAVEFORM_SYMMETRIC_DECIBEL, &VtViewBase::OnUpdateWaveformSymmetricDecibel},
    {ActionID::ID_WAVEFORM_SKYLINE_LINEAR, &VtViewBase::OnUpdateWaveformSkylineLinear},
    {ActionID::ID_WAVEFORM_SKYLINE_DECIBEL, &VtViewBase::OnUpdateWaveformSkylineDecibel},
};

} // namespace

// The window's states first, then the active view's. Without a view the
// actions the view serves keep the states of the last refresh with one.
// Every menu opening runs this, so it reads the action table directly; an
// action is missing only before createActions.
void MainWindowBase::onUpdateActions()
{
    // This loop comes before the view is looked up, so it runs with no document open as well. In
    // that case ID_VIEW_PIANO is refreshed here, while ID_EDIT_UNDO is not reached.
    for (const WindowUpdate& entry : windowUpdates) {
        // An empty slot skips its own row and the loop goes on with the next. The parentheses
        // around the member access are required, since a call binds tighter than the ->* operator.
        if (QAction* action = sharedActions[size_t(entry.id)])
            (this->*entry.update)(*action);
    }
    // Looked up once, after the window's handlers have run, and then used for all the view's rows.
    // An update method must therefore not close the document: the rows after it would call into a
    // view that is gone.
    VtViewBase* view = getActiveViewBase();
    if (!view)
        return;
    // The order of the rows matters where one update method relies on what an earlier one did;
    // otherwise a row can be added anywhere in the table.
    for (const ViewUpdate& entry : viewUpdates) {
        // With a document open and the undo action created, the row for ID_EDIT_UNDO calls
        // OnUpdateEditUndo on the view with that action. The views share one set of actions, so
        // after a switch to another document they show the former view's state until this loop has
        // run again.
        if (QAction* action = sharedActions[size_t(entry.id)])
            (view->*entry.update)(*action);
    }
}
