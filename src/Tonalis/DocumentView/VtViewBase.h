#pragma once

class QAction;

// The command interface of a document view: what the main window's actions
// do to the document on screen, and how the actions that serve it show
// their state. The main window calls it only on the active view, in the
// GUI thread: a command operation when the user chooses the command, and
// every update operation, each with the action of its command, whenever it
// refreshes its actions. An update operation may set the action's enabled,
// checkable and checked states (checkable and checked always together);
// one that sets nothing leaves the action as it was.
//
// The order of the operations is part of the contract: the refresh calls
// the update operations in this order. Every operation does nothing until
// a view gives it work. Recording starts through OnStartrecording from the
// main window's own record command.
class VtViewBase
{
public:
    // File information and data export.
    virtual void OnFileFileinfo() {}
    virtual void OnUpdateFileFileinfo(QAction&) {}
    virtual void OnFileExportData() {}

    // Undo, redo and the clipboard.
    virtual void OnEditUndo() {}
    virtual void OnUpdateEditUndo(QAction&) {}
    virtual void OnEditRedo() {}
    virtual void OnUpdateEditRedo(QAction&) {}
    virtual void OnEditCut() {}
    virtual void OnUpdateEditCut(QAction&) {}
    virtual void OnEditCopy() {}
    virtual void OnUpdateEditCopy(QAction&) {}
    virtual void OnEditPaste() {}
    virtual void OnUpdateEditPaste(QAction&) {}
    virtual void OnEditClear() {}
    virtual void OnUpdateEditClear(QAction&) {}
    virtual void OnEditCroptoselection() {}
    virtual void OnUpdateEditCroptoselection(QAction&) {}
    virtual void OnEditSelectAll() {}
    virtual void OnUpdateEditSelectAll(QAction&) {}

    // Selection, fades, volume, silence and zoom.
    virtual void OnSelectvisiblerange() {}
    virtual void OnEditSetselection() {}
    virtual void OnToolsClearselection() {}
    virtual void OnEditLockselection() {}
    virtual void OnUpdateEditLockselection(QAction&) {}
    virtual void OnEditFadein() {}
    virtual void OnEditFadeout() {}
    virtual void OnEditNormalizevolume() {}
    virtual void OnUpdateEditNormalizevolume(QAction&) {}
    virtual void OnEditReplacewithsilence() {}
    virtual void OnUpdateEditReplacewithsilence(QAction&) {}
    virtual void OnEditInsertsilence() {}
    virtual void OnToolsZoomtoselection() {}
    virtual void OnViewZoomoutfully() {}

    // Which parts of the view show.
    virtual void OnViewTimeruler() {}
    virtual void OnUpdateViewTimeruler(QAction&) {}
    virtual void OnViewWaveview() {}
    virtual void OnUpdateViewWaveview(QAction&) {}
    virtual void OnViewVideo() {}
    virtual void OnUpdateViewVideo(QAction&) {}
    virtual void OnViewFrequencyscale() {}
    virtual void OnUpdateViewFrequencyscale(QAction&) {}
    virtual void OnViewIntensityscale() {}
    virtual void OnUpdateViewIntensityscale(QAction&) {}
    virtual void OnViewFreqviewscale() {}
    virtual void OnUpdateViewFreqviewscale(QAction&) {}
    virtual void OnViewTimelineTimeScale() {}
    virtual void OnUpdateViewTimelineTimeScale(QAction&) {}

    // Staff, frequency rulers and the window layout.
    virtual void OnDisplaystafflinesandclef() {}
    virtual void OnUpdateDisplaystafflinesandclef(QAction&) {}
    virtual void OnFreqscaleAddRulerThroughMenu() {}
    virtual void OnFreqscaleDeleteAllRulers() {}
    virtual void OnViewResetwindowlayout() {}

    // Filters.
    virtual void OnFilterAddFilter() {}
    virtual void OnFilterDeleteAll() {}
    virtual void OnFilterFilterplayback() {}
    virtual void OnUpdateFilterFilterplayback(QAction&) {}
    virtual void OnFilterApplyfilters() {}
    virtual void OnUpdateFilterApplyfilters(QAction&) {}
    virtual void OnFilterIsinclusive() {}
    virtual void OnUpdateFilterIsinclusive(QAction&) {}
    virtual void OnFilterIsexclusive() {}
    virtual void OnUpdateFilterIsexclusive(QAction&) {}
    virtual void OnFilterShapeRectangles() {}
    virtual void OnUpdateFilterShapeRectangles(QAction&) {}
    virtual void OnFilterShapeFormants() {}
    virtual void OnUpdateFilterShapeFormants(QAction&) {}
    virtual void OnFilterShowResponseCurve() {}
    virtual void OnUpdateFilterShowResponseCurve(QAction&) {}

    // Markers.
    virtual void OnMarkerAdd() {}
    virtual void OnMarkerThumbUp() {}
    virtual void OnMarkerThumbDown() {}
    virtual void OnMarkersMerge() {}
    virtual void OnUpdateMarkersMerge(QAction&) {}
    virtual void OnMarkerDelete() {}
    virtual void OnUpdateMarkerDelete(QAction&) {}
    virtual void OnMarkersExportmarkers() {}

    // The tone generator.
    virtual void OnToolsStarttonegenerator() {}
    virtual void OnToolsStoptonegenerator() {}
    virtual void OnToolsDeselectalltones() {}

    // Note sliders and slider layouts.
    virtual void OnSlidersShowsliders() {}
    virtual void OnUpdateSlidersShowsliders(QAction&) {}
    virtual void OnToolbarFixslidersonscreen() {}
    virtual void OnUpdateToolbarFixslidersonscreen(QAction&) {}
    virtual void OnUseTranscribeTool() {}
    virtual void OnUpdateUseTranscribeTool(QAction&) {}
    virtual void OnInsertnoteslider() {}
    virtual void OnUpdateInsertnoteslider(QAction&) {}
    virtual void OnToolsDeletenoteslider() {}
    virtual void OnUpdateToolsDeletenoteslider(QAction&) {}
    virtual void OnToolsSpaceslidersevenlyacrossselection() {}
    virtual void OnUpdateToolsSpaceslidersevenlyacrossselection(QAction&) {}
    virtual void OnSlidersSortascending() {}
    virtual void OnUpdateSlidersSortascending(QAction&) {}
    virtual void OnSlidersUselowestundertoneasfundamental() {}
    virtual void OnUpdateSlidersUselowestundertoneasfundamental(QAction&) {}
    virtual void OnFileLoadsliderlayout() {}
    virtual void OnFileSavesliderlayout() {}
    virtual void OnFileExportNoteSliderAsMIDI() {}

    // Transport and recording.
    virtual void OnToolsRewindToStart() {}
    virtual void OnToolsPlay() {}
    virtual void OnToolsStopanalyzer() {}
    virtual void OnStartrecording() {}
    virtual void OnToolsForwardToEnd() {}
    virtual void OnToolsLoopselection() {}
    virtual void OnUpdateToolsLoopselection(QAction&) {}
    virtual void OnReplaylasttake() {}

    // Snapping, analyzer display, slider labels and drawing.
    virtual void OnSnapoptionsSnaptomusicnotes() {}
    virtual void OnUpdateSnapoptionsSnaptomusicnotes(QAction&) {}
    virtual void OnSnapoptionsSnaptospectralpeaks() {}
    virtual void OnUpdateSnapoptionsSnaptospectralpeaks(QAction&) {}
    virtual void OnDisplaySpectrogram() {}
    virtual void OnUpdateDisplaySpectrogram(QAction&) {}
    virtual void OnDisplayPitch() {}
    virtual void OnUpdateDisplayPitch(QAction&) {}
    virtual void OnDisplaySpectrum() {}
    virtual void OnUpdateDisplaySpectrum(QAction&) {}
    virtual void OnDisplayAveragespectrum() {}
    virtual void OnUpdateDisplayAveragespectrum(QAction&) {}
    virtual void OnDisplayPitchOnSpectrum() {}
    virtual void OnUpdateDisplayPitchOnSpectrum(QAction&) {}
    virtual void OnToolbarShowNotename() {}
    virtual void OnUpdateToolbarShowNotename(QAction&) {}
    virtual void OnToolbarShowFrequency() {}
    virtual void OnUpdateToolbarShowFrequency(QAction&) {}
    virtual void OnUsesharpaccidental() {}
    virtual void OnUpdateUsesharpaccidental(QAction&) {}
    virtual void OnToolbarDrawTransparent() {}
    virtual void OnUpdateToolbarDrawTransparent(QAction&) {}
    virtual void OnToolbarDrawtempered() {}
    virtual void OnUpdateToolbarDrawtempered(QAction&) {}
    virtual void OnToolbarSnaptotempered() {}
    virtual void OnUpdateToolbarSnaptotempered(QAction&) {}

    // Markers, silence, the reticule, data points and paging.
    virtual void OnMarkerAddandedit() {}
    virtual void OnEditReinsertsilence() {}
    virtual void OnToolsCenterOnReticule() {}
    virtual void OnFileSavedatapoint() {}
    virtual void OnMarkerInsertrangemarker() {}
    virtual void OnMarkerEditfiledescription() {}
    virtual void OnToolsRewindPage() {}
    virtual void OnToolsRewind() {}
    virtual void OnToolsForward() {}
    virtual void OnToolsForwardPage() {}

    // Analyzer display modes and the spectrum's context entries.
    virtual void OnNormalizespectrum() {}
    virtual void OnDisplayAnalyzerOff() {}
    virtual void OnDisplayShowonlyspectrogram() {}
    virtual void OnDisplayShowonlyspectrum() {}
    virtual void OnDisplayShowSpectrogramSpectrum() {}
    virtual void OnSpectrumcontextNormalizespectrum() {}
    virtual void OnUpdateSpectrumcontextNormalizespectrum(QAction&) {}
    virtual void OnSpectrumcontextShownotename() {}
    virtual void OnUpdateSpectrumcontextShownotename(QAction&) {}
    virtual void OnSpectrumcontextShowcurrentfrequency() {}
    virtual void OnUpdateSpectrumcontextShowcurrentfrequency(QAction&) {}
    virtual void OnSpectrumcontextShowcurrentintensity() {}
    virtual void OnUpdateSpectrumcontextShowcurrentintensity(QAction&) {}
    virtual void OnRepeatalloctaves() {}
    virtual void OnUpdateRepeatalloctaves(QAction&) {}
    virtual void OnVerticalscaletext() {}
    virtual void OnUpdateVerticalscaletext(QAction&) {}

    // Note-slider context entries and scale rulers.
    virtual void OnNoteslidercontextSelecttimerangeofthisslider() {}
    virtual void OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction&) {}
    virtual void OnNoteslidercontextDeletethisnoteslider() {}
    virtual void OnUpdateNoteslidercontextDeletethisnoteslider(QAction&) {}
    virtual void OnNoteslidercontextLocklabelformat() {}
    virtual void OnUpdateNoteslidercontextLocklabelformat(QAction&) {}
    virtual void OnFreqscaleNewruler() {}
    virtual void OnFreqscaleDeleteRuler() {}
    virtual void OnAmplitudescaleNewruler() {}
    virtual void OnAmplitudescaleDeleteruler() {}

    // Waveform style.
    virtual void OnWaveformSymmetricLinear() {}
    virtual void OnUpdateWaveformSymmetricLinear(QAction&) {}
    virtual void OnWaveformSymmetricDecibel() {}
    virtual void OnUpdateWaveformSymmetricDecibel(QAction&) {}
    virtual void OnWaveformSkylineLinear() {}
    virtual void OnUpdateWaveformSkylineLinear(QAction&) {}
    virtual void OnWaveformSkylineDecibel() {}
    virtual void OnUpdateWaveformSkylineDecibel(QAction&) {}

protected:
    // Views are deleted as what they are, never through this interface.
    ~VtViewBase() = default;
};
