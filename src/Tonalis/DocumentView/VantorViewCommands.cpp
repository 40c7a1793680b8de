// The document view's option toggles: which parts show, the analyzer
// display, labels and drawing, snapping, the waveform style and the reset of
// the window layout. They change shared options, so every open view follows.
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Engine/ProfileProxies.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperations.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include <QAction>

namespace {

// These three values live in file scope, so all views in the process share one set. They sit
// outside QuillonOptions: code elsewhere reads them through the accessors below, and nothing in
// the window layout carries them.
bool staffLinesAndClefShown = true;
bool allOctavesRepeated = false;
// Starts at 0, which keeps the repeat-octaves action disabled until setOctaveRepetitionAvailable()
// stores something else. Only zero or non-zero matters to that action.
int octaveRepetition = 0;

// Shared last step of the update handlers. They derive the mark from current state each time, so
// an action holds no state of its own that could drift from the options.
void setCheckedState(QAction& action, bool checked)
{
    // Only a checkable action can be checked, so this has to come before setChecked(). Setting the
    // mark from code emits toggled() but not triggered(), so a command connected to triggered()
    // does not run as a side effect.
    action.setCheckable(true);
    action.setChecked(checked);
}

} // namespace

bool VantorView::staffLinesAndClef()
{
    return staffLinesAndClefShown;
}

bool VantorView::repeatAllOctaves()
{
    return allOctavesRepeated;
}

int VantorView::octaveRepetitionAvailable()
{
    return octaveRepetition;
}

void VantorView::setOctaveRepetitionAvailable(int available)
{
    octaveRepetition = available;
}

void VantorView::requestUpdate(int32_t level)
{
    engine().requestUpdate(level);
}

void VantorView::notifyCustomUI()
{
    // The listener list belongs to the engine, not to this view, so a command given in one view
    // reaches the listeners registered for the others too. Change the state first, as a listener
    // may read it back during the call.
    CustomUIListener::notifyAll(engine().getCustomUIListeners());
}

// The caller passes its own __LINE__, because the macro used in here would name this helper
// instead of the command. The reason and line go along with the request; which panes show must
// already be stored in the options when this is called.
void VantorView::relayout(const char* reason, int line)
{
    // Without a main window there is nothing to lay out. The option changed by the caller still
    // stands and counts at the next layout.
    if (MainApp* app = engine().getMainApp())
        app->updateLayout(reason, __FILE__, line);
}

void VantorView::markMainFrequencyAxisChanged()
{
    // The analyzer view draws on the session's primary axis; a changed axis
    // makes it build its labels anew.
    session->getLinLogConverter(0).changed = true;
}

// ---------------------------------------------------------------- visibility

namespace {

// A bit mask test: with windowVisibility 5 (binary 101), bit 4 gives true and bit 2 gives false.
// If several bits are passed at once, one of them being set is enough.
bool visible(const Options::QuillonOptions& o, int32_t bit)
{
    return (o.windowLayout.windowVisibility & bit) != 0;
}

// Asks for the opposite of the present state and leaves the other bits to their own commands. For
// example, with mask 5 and bit 4 the part is visible, so the bit is to be cleared; with mask 1 it
// is to be set.
void flip(Options::QuillonOptions& o, int32_t bit)
{
    WindowVisibility::setBits(o.windowLayout.windowVisibility, bit, !visible(o, bit));
}

// The analyzer mode is a pair of bits: 1 for the spectrum and 2 for the spectrogram, so 3 is both
// and 0 is neither. The mode commands further down store these same values.
bool analyzerShows(const Options::QuillonOptions& o, uint32_t bit)
{
    return (o.analyzerDisplayMode & bit) != 0;
}

} // namespace

void VantorView::OnViewTimeruler()
{
    // The option is flipped before the relayout, since the layout call receives only a reason and
    // a source position, not the new visibility.
    flip(options(), WindowVisibility::TimeRuler);
    relayout("time ruler visibility changed", __LINE__);
}

void VantorView::OnUpdateViewTimeruler(QAction& action)
{
    setCheckedState(action, visible(options(), WindowVisibility::TimeRuler));
}

void VantorView::OnViewWaveview()
{
    flip(options(), WindowVisibility::WaveView);
    relayout("wave view visibility changed", __LINE__);
}

void VantorView::OnUpdateViewWaveview(QAction& action)
{
    setCheckedState(action, visible(options(), WindowVisibility::WaveView));
}

void VantorView::OnViewVideo()
{
    WindowVisibility::setVideo(options().windowLayout.windowVisibility, true);
    relayout("video visibility changed", __LINE__);
}

void VantorView::OnUpdateViewVideo(QAction& action)
{
    setCheckedState(action, false);
}

void VantorView::OnViewFrequencyscale()
{
    flip(options(), WindowVisibility::FrequencyScale);
    relayout("frequency scale visibility changed", __LINE__);
}

void VantorView::OnUpdateViewFrequencyscale(QAction& action)
{
    setCheckedState(action, visible(options(), WindowVisibility::FrequencyScale));
}

void VantorView::OnViewIntensityscale()
{
    flip(options(), WindowVisibility::IntensityScale);
    relayout("intensity scale visibility changed", __LINE__);
}

void VantorView::OnUpdateViewIntensityscale(QAction& action)
{
    const Options::QuillonOptions& o = options();
    setCheckedState(action, visible(o, WindowVisibility::IntensityScale));
    // The scale goes with the spectrum, so the action is disabled when bit 1 is missing: mode 2
    // gives 2 & 1 = 0. The check mark is set regardless, so the user's choice stays visible and
    // returns to use with the spectrum.
    action.setEnabled(analyzerShows(o, 1));
}

void VantorView::OnViewFreqviewscale()
{
    flip(options(), WindowVisibility::FrequencyViewScale);
    relayout("frequency view scale visibility changed", __LINE__);
}

void VantorView::OnUpdateViewFreqviewscale(QAction& action)
{
    const Options::QuillonOptions& o = options();
    setCheckedState(action, visible(o, WindowVisibility::FrequencyViewScale));
    // The counterpart for the spectrogram: modes 2 and 3 enable the action, while mode 1 gives 1 &
    // 2 = 0 and disables it. Visibility itself is not changed here.
    action.setEnabled(analyzerShows(o, 2));
}

void VantorView::OnViewTimelineTimeScale()
{
    flip(options(), WindowVisibility::TimelineTimeScale);
    relayout("timeline time scale visibility changed", __LINE__);
}

void VantorView::OnUpdateViewTimelineTimeScale(QAction& action)
{
    setCheckedState(action, visible(options(), WindowVisibility::TimelineTimeScale));
}

// ---------------------------------------------------------------- staff and layout

void VantorView::OnDisplaystafflinesandclef()
{
    // Flipped ahead of the refresh and the notification, so that whoever asks staffLinesAndClef()
    // during those calls gets the new value.
    staffLinesAndClefShown = !staffLinesAndClefShown;
    refreshAfterCommand();
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateDisplaystafflinesandclef(QAction& action)
{
    setCheckedState(action, staffLinesAndClefShown);
}

void VantorView::OnRepeatalloctaves()
{
    // Flips the flag without looking at octaveRepetition. That value only decides whether the
    // action is enabled, so a repetition switched on earlier stays on, and checked, while the
    // action is greyed out.
    allOctavesRepeated = !allOctavesRepeated;
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateRepeatalloctaves(QAction& action)
{
    setCheckedState(action, allOctavesRepeated);
    action.setEnabled(octaveRepetition != 0);
}

void VantorView::OnVerticalscaletext()
{
    Options::WindowLayout& w = options().windowLayout;
    w.useVerticalScaleText = !w.useVerticalScaleText;
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateVerticalscaletext(QAction& action)
{
    setCheckedState(action, options().windowLayout.useVerticalScaleText);
}

// Puts back more than the pane layout: the amplitude limit, the frequency range and the visible
// time span also return to fixed starting values. A single update request at the end covers all of
// these changes.
void VantorView::OnViewResetwindowlayout()
{
    Options::QuillonOptions& o = options();
    o.windowLayout.resetLayout();
    o.maxAmplitude = 1.0;
    // This is the engine's own converter, not the session's axis that
    // markMainFrequencyAxisChanged() flags.
    engine().getLinLogConverter().setRange(65.0, 4186.0, true);
    ProfileProxies::TimeZoom zoom(&engine());
    // The zoom helper works on the engine it was given, so the new time span is not confined to
    // this view's options.
    zoom.applyTimeSpan(10.0);
    requestUpdate(4);
}

// ---------------------------------------------------------------- analyzer display

void VantorView::OnDisplaySpectrogram()
{
    options().toggleSpectrogram();
    requestUpdate(3);
}

void VantorView::OnUpdateDisplaySpectrogram(QAction& action)
{
    setCheckedState(action, options().getDisplayType().getDisplaySpectrogram());
}

void VantorView::OnDisplayPitch()
{
    options().togglePitchOnSpectrogram();
    requestUpdate(3);
}

void VantorView::OnUpdateDisplayPitch(QAction& action)
{
    setCheckedState(action, options().getDisplayType().isPitchDisplayed());
}

void VantorView::OnDisplaySpectrum()
{
    options().toggleSpectrum();
    requestUpdate(3);
}

void VantorView::OnUpdateDisplaySpectrum(QAction& action)
{
    setCheckedState(action, options().getDisplayType().getDisplaySpectrum());
}

void VantorView::OnDisplayAveragespectrum()
{
    options().toggleAverageSpectrum();
    requestUpdate(3);
}

void VantorView::OnUpdateDisplayAveragespectrum(QAction& action)
{
    setCheckedState(action, options().getDisplayType().getDisplayAverageSpectrum());
}

void VantorView::OnDisplayPitchOnSpectrum()
{
    options().togglePitchOnSpectrum();
    requestUpdate(3);
}

void VantorView::OnUpdateDisplayPitchOnSpectrum(QAction& action)
{
    setCheckedState(action, options().getDisplayType().isPitchOnSpectrum());
}

namespace {

// Stores the mode unless it is the current one; true when it changed.
bool changeAnalyzerMode(Options::QuillonOptions& o, int32_t mode)
{
    // Choosing the mode already in force returns false, and the callers then skip both the update
    // request and the refresh. The mode is replaced as a whole, so the four mode commands exclude
    // one another.
    if (static_cast<int32_t>(o.analyzerDisplayMode) == mode)
        return false;
    // Goes through the setter rather than assigning the field, so whatever the options tie to a
    // mode change is not bypassed.
    o.setAnalyzerDisplayMode(mode);
    return true;
}

} // namespace

void VantorView::OnDisplayAnalyzerOff()
{
    // A mode without either view keeps the spectrogram showing.
    if (changeAnalyzerMode(options(), 0)) {
        requestUpdate(3);
        refreshAfterCommand();
    }
}

void VantorView::OnDisplayShowonlyspectrogram()
{
    if (changeAnalyzerMode(options(), 2)) {
        requestUpdate(3);
        refreshAfterCommand();
    }
}

void VantorView::OnDisplayShowonlyspectrum()
{
    if (changeAnalyzerMode(options(), 1)) {
        requestUpdate(3);
        refreshAfterCommand();
    }
}

void VantorView::OnDisplayShowSpectrogramSpectrum()
{
    // 3 is 1 | 2, spectrum and spectrogram together, so both the intensity scale and the frequency
    // view scale actions become available.
    if (changeAnalyzerMode(options(), 3)) {
        requestUpdate(3);
        refreshAfterCommand();
    }
}

void VantorView::OnNormalizespectrum()
{
    Options::QuillonOptions& o = options();
    Options::AnalyzerDisplayType& type = o.getDisplayType();
    // The same flag is flipped by the spectrum's context menu command, so that menu's check mark
    // follows whichever of the two was used.
    type.normalizeSpectrum = !type.normalizeSpectrum;
    requestUpdate(2);
    // Sent after the flag has changed, so receivers that read the display type see the new
    // normalization.
    o.notifyOutputZoomChanged();
}

void VantorView::OnSpectrumcontextNormalizespectrum()
{
    Options::AnalyzerDisplayType& type = options().getDisplayType();
    type.normalizeSpectrum = !type.normalizeSpectrum;
    requestUpdate(3);
}

void VantorView::OnUpdateSpectrumcontextNormalizespectrum(QAction& action)
{
    setCheckedState(action, options().getDisplayType().normalizeSpectrum);
}

void VantorView::OnSpectrumcontextShownotename()
{
    Options::AnalyzerDisplayType& type = options().getDisplayType();
    type.trackPitchOn2ndSpectrum = !type.trackPitchOn2ndSpectrum;
    requestUpdate(3);
}

void VantorView::OnUpdateSpectrumcontextShownotename(QAction& action)
{
    setCheckedState(action, options().getDisplayType().trackPitchOn2ndSpectrum);
}

void VantorView::OnSpectrumcontextShowcurrentfrequency()
{
    Options::AnalyzerDisplayType& type = options().getDisplayType();
    type.showFreqOn2ndSpectrum = !type.showFreqOn2ndSpectrum;
    requestUpdate(3);
}

void VantorView::OnUpdateSpectrumcontextShowcurrentfrequency(QAction& action)
{
    setCheckedState(action, options().getDisplayType().showFreqOn2ndSpectrum);
}

void VantorView::OnSpectrumcontextShowcurrentintensity()
{
    Options::AnalyzerDisplayType& type = options().getDisplayType();
    type.showIntensityOn2ndSpectrum = !type.showIntensityOn2ndSpectrum;
    requestUpdate(3);
}

void VantorView::OnUpdateSpectrumcontextShowcurrentintensity(QAction& action)
{
    setCheckedState(action, options().getDisplayType().showIntensityOn2ndSpectrum);
}

// ---------------------------------------------------------------- labels and drawing

void VantorView::OnToolbarShowNotename()
{
    // The new value comes from the engine's default set, so every window
    // that toggles follows one switch.
    SliderData& defaults = engine().getDefaultSliderData();
    const bool value = !defaults.showNoteName;
    defaults.showNoteName = value;
    // The session keeps its own copy, which the check mark reads, so it must be written together
    // with the default.
    session->getSliderData().showNoteName = value;
    markMainFrequencyAxisChanged();
    requestUpdate(2);
}

void VantorView::OnUpdateToolbarShowNotename(QAction& action)
{
    setCheckedState(action, session->getSliderData().showNoteName);
}

void VantorView::OnToolbarShowFrequency()
{
    SliderData& defaults = engine().getDefaultSliderData();
    // The default decides, not the session's value. If the default is on and this session is off,
    // the command sets both to off; the next use sets both to on.
    const bool value = !defaults.showFrequency;
    defaults.showFrequency = value;
    session->getSliderData().showFrequency = value;
    markMainFrequencyAxisChanged();
    requestUpdate(2);
}

void VantorView::OnUpdateToolbarShowFrequency(QAction& action)
{
    setCheckedState(action, session->getSliderData().showFrequency);
}

void VantorView::OnUsesharpaccidental()
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    converter.useSharpAccidental = !converter.useSharpAccidental;
    // The tables have to be rebuilt after the flag is flipped, because the call takes no argument
    // and can only go by the converter's state. The axis is marked after that, so new labels are
    // built from the new tables.
    converter.rebuildTables();
    markMainFrequencyAxisChanged();
    requestUpdate(2);
}

void VantorView::OnUpdateUsesharpaccidental(QAction& action)
{
    setCheckedState(action, FrequencyConverter::instance().useSharpAccidental);
}

void VantorView::OnToolbarDrawTransparent()
{
    Options::QuillonOptions& o = options();
    // Stored before the commit operation is handed to the engine for the file sessions, so the
    // sessions are processed with the new value already in the options.
    o.drawTransparentSliders = !o.drawTransparentSliders;
    FileSessionOperations::CommitTransparencyChange commit;
    engine().applyToFileSessions(commit);
}

void VantorView::OnUpdateToolbarDrawTransparent(QAction& action)
{
    setCheckedState(action, options().drawTransparentSliders);
}

void VantorView::OnToolbarDrawtempered()
{
    Options::QuillonOptions& o = options();
    o.drawTempered = !o.drawTempered;
    relayout("draw tempered state changed", __LINE__);
}

void VantorView::OnUpdateToolbarDrawtempered(QAction& action)
{
    setCheckedState(action, options().drawTempered);
}

// ---------------------------------------------------------------- snapping

void VantorView::OnSnapoptionsSnaptomusicnotes()
{
    Options::QuillonOptions& o = options();
    // Modes 1 and 3 are the on and off states of snapping to notes. Using the command repeatedly
    // gives 1, 3, 1; coming from 0 or 2 it goes straight to 1, which also ends snapping to peaks.
    o.snapMode = o.snapMode == 1 ? 3 : 1;
    refreshAfterCommand();
}

void VantorView::OnUpdateSnapoptionsSnaptomusicnotes(QAction& action)
{
    setCheckedState(action, options().snapMode == 1);
}

void VantorView::OnSnapoptionsSnaptospectralpeaks()
{
    Options::QuillonOptions& o = options();
    // The same pattern for spectral peaks, with 2 as on and 0 as off: 2 becomes 0, and 0, 1 or 3
    // becomes 2. As one number holds the mode, both targets can never be active together.
    o.snapMode = o.snapMode == 2 ? 0 : 2;
    refreshAfterCommand();
}

void VantorView::OnUpdateSnapoptionsSnaptospectralpeaks(QAction& action)
{
    setCheckedState(action, options().snapMode == 2);
}

void VantorView::OnToolbarSnaptotempered()
{
    // Snapping on or off, keeping its target.
    options().cycleSnapMode();
    refreshAfterCommand();
}

void VantorView::OnUpdateToolbarSnaptotempered(QAction& action)
{
    const int32_t mode = options().snapMode;
    // Checked for either target, since 1 and 2 are the active modes; 0 and 3 both count as off.
    setCheckedState(action, mode == 1 || mode == 2);
}

// ---------------------------------------------------------------- waveform style

namespace {

// A style is the pair of both flags, so they are written together. Going from symmetric decibel
// (true, true) to skyline linear (false, false) has to change both; setting just one would land on
// a third style.
void setWaveformStyle(Options::QuillonOptions& o, bool symmetric, bool decibel)
{
    o.windowLayout.symmetricWaveform = symmetric;
    o.windowLayout.waveformUseDB = decibel;
}

bool isWaveformStyle(const Options::QuillonOptions& o, bool symmetric, bool decibel)
{
    // Both flags must match. The four style actions cover the four combinations, so exactly one of
    // them is checked at a time.
    return o.windowLayout.symmetricWaveform == symmetric && o.windowLayout.waveformUseDB == decibel;
}

} // namespace

void VantorView::OnWaveformSymmetricLinear()
{
    setWaveformStyle(options(), true, false);
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateWaveformSymmetricLinear(QAction& action)
{
    setCheckedState(action, isWaveformStyle(options(), true, false));
}

void VantorView::OnWaveformSymmetricDecibel()
{
    setWaveformStyle(options(), true, true);
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateWaveformSymmetricDecibel(QAction& action)
{
    setCheckedState(action, isWaveformStyle(options(), true, true));
}

void VantorView::OnWaveformSkylineLinear()
{
    setWaveformStyle(options(), false, false);
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateWaveformSkylineLinear(QAction& action)
{
    setCheckedState(action, isWaveformStyle(options(), false, false));
}

void VantorView::OnWaveformSkylineDecibel()
{
    setWaveformStyle(options(), false, true);
    notifyCustomUI();
    requestUpdate(3);
}

void VantorView::OnUpdateWaveformSkylineDecibel(QAction& action)
{
    setCheckedState(action, isWaveformStyle(options(), false, true));
}
