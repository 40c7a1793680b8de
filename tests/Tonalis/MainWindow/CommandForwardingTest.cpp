/*
 * Checks which view operation a window command ends in, by number instead of by effect. A
 * recording view and a window derived from MainWindowBase write to one shared log, the view with
 * an operation's position and the window with -1. The tests trigger actions or run
 * onUpdateActions, then compare the log with two tables, one from command to position and one from
 * position to the action an update must receive. Because the log is shared, it also shows the
 * order between window handlers and view updates. The last test uses the real MainWindow with an
 * engine to check which view counts as active.
 */
#include "DocumentView/VtViewBase.h"
#include "MainWindow/MainWindow.h"
#include "MainWindow/MainWindowBase.h"
#include "Support/EngineTestSupport.h"
#include "Ui/MainView.h"
#include <QAction>
#include <QSet>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One call that reached the view (its operation's position in the
// interface) or, with position -1, one of the window's update handlers.
struct Call
{
    // Counts from 0 for the view's operations and is compared with the positions in the route
    // tables.
    int position;
    // Null for a plain command, which gets no action; for an update it is the address of the
    // action handed in, not owned here.
    QAction* action;
    // Actions are compared by address, so two actions with equal names or texts still count as
    // different. An update called with its neighbour's action therefore fails even when the
    // position is right.
    bool operator==(const Call& other) const { return position == other.position && action == other.action; }
};

// Lets gtest print a log that does not match as readable text. It stands in the namespace of Call,
// where argument-dependent lookup finds it. A copy command prints as {9, no action}; the null
// check is needed because commands carry no action to take a name from.
std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << "{" << call.position << ", "
               << (call.action ? call.action->objectName().toStdString() : std::string("no action")) << "}";
}

// Lies below position 0, so it can't be mistaken for a view operation, and viewCalls can sort out
// the window's entries by this value alone.
constexpr int windowHandler = -1;

// A view that writes down every operation called on it, by position, and
// the action an update operation got. With checkOnUpdate its update
// operations also check their actions, as a view's toggles do.
class RecordingView : public VtViewBase
{
public:
    // Keeps a reference, not a copy, so the caller's log must outlive the view.
    explicit RecordingView(std::vector<Call>& log) : log(log) {}
    // Off by default, so the routing tests leave the checked states alone; a test turns it on
    // before its refresh.
    bool checkOnUpdate = false;

    // The numbers run from 0 to 176 with no gap and no repeat, and an update directly follows the
    // command it belongs to: file info is 0 and its update 1. The route tables use the same
    // numbers, so one changed here must change there too, and an operation inserted in the middle
    // shifts all later ones.
    void OnFileFileinfo() override { record(0); }
    void OnUpdateFileFileinfo(QAction& action) override { recordUpdate(1, action); }
    void OnFileExportData() override { record(2); }
    void OnEditUndo() override { record(3); }
    void OnUpdateEditUndo(QAction& action) override { recordUpdate(4, action); }
    void OnEditRedo() override { record(5); }
    void OnUpdateEditRedo(QAction& action) override { recordUpdate(6, action); }
    void OnEditCut() override { record(7); }
    void OnUpdateEditCut(QAction& action) override { recordUpdate(8, action); }
    void OnEditCopy() override { record(9); }
    void OnUpdateEditCopy(QAction& action) override { recordUpdate(10, action); }
    void OnEditPaste() override { record(11); }
    void OnUpdateEditPaste(QAction& action) override { recordUpdate(12, action); }
    void OnEditClear() override { record(13); }
    void OnUpdateEditClear(QAction& action) override { recordUpdate(14, action); }
    void OnEditCroptoselection() override { record(15); }
    void OnUpdateEditCroptoselection(QAction& action) override { recordUpdate(16, action); }
    void OnEditSelectAll() override { record(17); }
    void OnUpdateEditSelectAll(QAction& action) override { recordUpdate(18, action); }
    // This command has no update operation, so the next number, 20, goes to another command.
    // Whether a position is odd or even therefore says nothing about its kind.
    void OnSelectvisiblerange() override { record(19); }
    void OnEditSetselection() override { record(20); }
    void OnToolsClearselection() override { record(21); }
    void OnEditLockselection() override { record(22); }
    void OnUpdateEditLockselection(QAction& action) override { recordUpdate(23, action); }
    void OnEditFadein() override { record(24); }
    void OnEditFadeout() override { record(25); }
    void OnEditNormalizevolume() override { record(26); }
    void OnUpdateEditNormalizevolume(QAction& action) override { recordUpdate(27, action); }
    void OnEditReplacewithsilence() override { record(28); }
    void OnUpdateEditReplacewithsilence(QAction& action) override { recordUpdate(29, action); }
    void OnEditInsertsilence() override { record(30); }
    void OnToolsZoomtoselection() override { record(31); }
    void OnViewZoomoutfully() override { record(32); }
    void OnViewTimeruler() override { record(33); }
    void OnUpdateViewTimeruler(QAction& action) override { recordUpdate(34, action); }
    void OnViewWaveview() override { record(35); }
    void OnUpdateViewWaveview(QAction& action) override { recordUpdate(36, action); }
    void OnViewVideo() override { record(37); }
    void OnUpdateViewVideo(QAction& action) override { recordUpdate(38, action); }
    void OnViewFrequencyscale() override { record(39); }
    void OnUpdateViewFrequencyscale(QAction& action) override { recordUpdate(40, action); }
    void OnViewIntensityscale() override { record(41); }
    void OnUpdateViewIntensityscale(QAction& action) override { recordUpdate(42, action); }
    void OnViewFreqviewscale() override { record(43); }
    void OnUpdateViewFreqviewscale(QAction& action) override { recordUpdate(44, action); }
    void OnViewTimelineTimeScale() override { record(45); }
    void OnUpdateViewTimelineTimeScale(QAction& action) override { recordUpdate(46, action); }
    void OnDisplaystafflinesandclef() override { record(47); }
    void OnUpdateDisplaystafflinesandclef(QAction& action) override { recordUpdate(48, action); }
    // Two ruler commands have separate numbers: 49 belongs to ID_RULER_ADD and 165 to
    // ID_FREQSCALE_NEWRULER. Swapping them in the window would show up as a wrong position.
    void OnFreqscaleAddRulerThroughMenu() override { record(49); }
    void OnFreqscaleDeleteAllRulers() override { record(50); }
    void OnViewResetwindowlayout() override { record(51); }
    void OnFilterAddFilter() override { record(52); }
    void OnFilterDeleteAll() override { record(53); }
    void OnFilterFilterplayback() override { record(54); }
    void OnUpdateFilterFilterplayback(QAction& action) override { recordUpdate(55, action); }
    void OnFilterApplyfilters() override { record(56); }
    void OnUpdateFilterApplyfilters(QAction& action) override { recordUpdate(57, action); }
    void OnFilterIsinclusive() override { record(58); }
    void OnUpdateFilterIsinclusive(QAction& action) override { recordUpdate(59, action); }
    void OnFilterIsexclusive() override { record(60); }
    void OnUpdateFilterIsexclusive(QAction& action) override { recordUpdate(61, action); }
    void OnFilterShapeRectangles() override { record(62); }
    void OnUpdateFilterShapeRectangles(QAction& action) override { recordUpdate(63, action); }
    void OnFilterShapeFormants() override { record(64); }
    void OnUpdateFilterShapeFormants(QAction& action) override { recordUpdate(65, action); }
    void OnFilterShowResponseCurve() override { record(66); }
    void OnUpdateFilterShowResponseCurve(QAction& action) override { recordUpdate(67, action); }
    void OnMarkerAdd() override { record(68); }
    void OnMarkerThumbUp() override { record(69); }
    void OnMarkerThumbDown() override { record(70); }
    void OnMarkersMerge() override { record(71); }
    void OnUpdateMarkersMerge(QAction& action) override { recordUpdate(72, action); }
    void OnMarkerDelete() override { record(73); }
    void OnUpdateMarkerDelete(QAction& action) override { recordUpdate(74, action); }
    void OnMarkersExportmarkers() override { record(75); }
    void OnToolsStarttonegenerator() override { record(76); }
    void OnToolsStoptonegenerator() override { record(77); }
    void OnToolsDeselectalltones() override { record(78); }
    void OnSlidersShowsliders() override { record(79); }
    void OnUpdateSlidersShowsliders(QAction& action) override { recordUpdate(80, action); }
    void OnToolbarFixslidersonscreen() override { record(81); }
    void OnUpdateToolbarFixslidersonscreen(QAction& action) override { recordUpdate(82, action); }
    void OnUseTranscribeTool() override { record(83); }
    void OnUpdateUseTranscribeTool(QAction& action) override { recordUpdate(84, action); }
    void OnInsertnoteslider() override { record(85); }
    void OnUpdateInsertnoteslider(QAction& action) override { recordUpdate(86, action); }
    void OnToolsDeletenoteslider() override { record(87); }
    void OnUpdateToolsDeletenoteslider(QAction& action) override { recordUpdate(88, action); }
    void OnToolsSpaceslidersevenlyacrossselection() override { record(89); }
    void OnUpdateToolsSpaceslidersevenlyacrossselection(QAction& action) override { recordUpdate(90, action); }
    void OnSlidersSortascending() override { record(91); }
    void OnUpdateSlidersSortascending(QAction& action) override { recordUpdate(92, action); }
    void OnSlidersUselowestundertoneasfundamental() override { record(93); }
    void OnUpdateSlidersUselowestundertoneasfundamental(QAction& action) override { recordUpdate(94, action); }
    void OnFileLoadsliderlayout() override { record(95); }
    void OnFileSavesliderlayout() override { record(96); }
    void OnFileExportNoteSliderAsMIDI() override { record(97); }
    void OnToolsRewindToStart() override { record(98); }
    void OnToolsPlay() override { record(99); }
    void OnToolsStopanalyzer() override { record(100); }
    // No row of commandRoutes leads to 101, so a command that got here would fail the test of the
    // window's own commands.
    void OnStartrecording() override { record(101); }
    void OnToolsForwardToEnd() override { record(102); }
    void OnToolsLoopselection() override { record(103); }
    void OnUpdateToolsLoopselection(QAction& action) override { recordUpdate(104, action); }
    void OnReplaylasttake() override { record(105); }
    void OnSnapoptionsSnaptomusicnotes() override { record(106); }
    void OnUpdateSnapoptionsSnaptomusicnotes(QAction& action) override { recordUpdate(107, action); }
    void OnSnapoptionsSnaptospectralpeaks() override { record(108); }
    void OnUpdateSnapoptionsSnaptospectralpeaks(QAction& action) override { recordUpdate(109, action); }
    void OnDisplaySpectrogram() override { record(110); }
    void OnUpdateDisplaySpectrogram(QAction& action) override { recordUpdate(111, action); }
    void OnDisplayPitch() override { record(112); }
    void OnUpdateDisplayPitch(QAction& action) override { recordUpdate(113, action); }
    void OnDisplaySpectrum() override { record(114); }
    void OnUpdateDisplaySpectrum(QAction& action) override { recordUpdate(115, action); }
    void OnDisplayAveragespectrum() override { record(116); }
    void OnUpdateDisplayAveragespectrum(QAction& action) override { recordUpdate(117, action); }
    void OnDisplayPitchOnSpectrum() override { record(118); }
    void OnUpdateDisplayPitchOnSpectrum(QAction& action) override { recordUpdate(119, action); }
    void OnToolbarShowNotename() override { record(120); }
    void OnUpdateToolbarShowNotename(QAction& action) override { recordUpdate(121, action); }
    void OnToolbarShowFrequency() override { record(122); }
    void OnUpdateToolbarShowFrequency(QAction& action) override { recordUpdate(123, action); }
    void OnUsesharpaccidental() override { record(124); }
    void OnUpdateUsesharpaccidental(QAction& action) override { recordUpdate(125, action); }
    void OnToolbarDrawTransparent() override { record(126); }
    void OnUpdateToolbarDrawTransparent(QAction& action) override { recordUpdate(127, action); }
    void OnToolbarDrawtempered() override { record(128); }
    void OnUpdateToolbarDrawtempered(QAction& action) override { recordUpdate(129, action); }
    void OnToolbarSnaptotempered() override { record(130); }
    void OnUpdateToolbarSnaptotempered(QAction& action) override { recordUpdate(131, action); }
    void OnMarkerAddandedit() override { record(132); }
    void OnEditReinsertsilence() override { record(133); }
    void OnToolsCenterOnReticule() override { record(134); }
    void OnFileSavedatapoint() override { record(135); }
    void OnMarkerInsertrangemarker() override { record(136); }
    void OnMarkerEditfiledescription() override { record(137); }
    void OnToolsRewindPage() override { record(138); }
    void OnToolsRewind() override { record(139); }
    void OnToolsForward() override { record(140); }
    void OnToolsForwardPage() override { record(141); }
    void OnNormalizespectrum() override { record(142); }
    void OnDisplayAnalyzerOff() override { record(143); }
    void OnDisplayShowonlyspectrogram() override { record(144); }
    void OnDisplayShowonlyspectrum() override { record(145); }
    void OnDisplayShowSpectrogramSpectrum() override { record(146); }
    // A different operation from OnNormalizespectrum at 142, although the names are close: this
    // one has an update, at 148, and the other has none.
    void OnSpectrumcontextNormalizespectrum() override { record(147); }
    void OnUpdateSpectrumcontextNormalizespectrum(QAction& action) override { recordUpdate(148, action); }
    void OnSpectrumcontextShownotename() override { record(149); }
    void OnUpdateSpectrumcontextShownotename(QAction& action) override { recordUpdate(150, action); }
    void OnSpectrumcontextShowcurrentfrequency() override { record(151); }
    void OnUpdateSpectrumcontextShowcurrentfrequency(QAction& action) override { recordUpdate(152, action); }
    void OnSpectrumcontextShowcurrentintensity() override { record(153); }
    void OnUpdateSpectrumcontextShowcurrentintensity(QAction& action) override { recordUpdate(154, action); }
    void OnRepeatalloctaves() override { record(155); }
    void OnUpdateRepeatalloctaves(QAction& action) override { recordUpdate(156, action); }
    void OnVerticalscaletext() override { record(157); }
    void OnUpdateVerticalscaletext(QAction& action) override { recordUpdate(158, action); }
    void OnNoteslidercontextSelecttimerangeofthisslider() override { record(159); }
    void OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction& action) override { recordUpdate(160, action); }
    void OnNoteslidercontextDeletethisnoteslider() override { record(161); }
    void OnUpdateNoteslidercontextDeletethisnoteslider(QAction& action) override { recordUpdate(162, action); }
    void OnNoteslidercontextLocklabelformat() override { record(163); }
    void OnUpdateNoteslidercontextLocklabelformat(QAction& action) override { recordUpdate(164, action); }
    void OnFreqscaleNewruler() override { record(165); }
    void OnFreqscaleDeleteRuler() override { record(166); }
    void OnAmplitudescaleNewruler() override { record(167); }
    void OnAmplitudescaleDeleteruler() override { record(168); }
    // The four waveform commands take 169, 171, 173 and 175, each with its update directly after
    // it. A window that mixed up linear and decibel would log 171 where the table has 169.
    void OnWaveformSymmetricLinear() override { record(169); }
    void OnUpdateWaveformSymmetricLinear(QAction& action) override { recordUpdate(170, action); }
    void OnWaveformSymmetricDecibel() override { record(171); }
    void OnUpdateWaveformSymmetricDecibel(QAction& action) override { recordUpdate(172, action); }
    void OnWaveformSkylineLinear() override { record(173); }
    void OnUpdateWaveformSkylineLinear(QAction& action) override { recordUpdate(174, action); }
    void OnWaveformSkylineDecibel() override { record(175); }
    void OnUpdateWaveformSkylineDecibel(QAction& action) override { recordUpdate(176, action); }

private:
    // Appends without looking at earlier entries, so an operation called twice leaves two entries
    // and fails a comparison with a log of one.
    void record(int position) { log.push_back({position, nullptr}); }
    // Stores the address of the action it was handed, which lets a test tell whether the window
    // passed the one that belongs to this position.
    void recordUpdate(int position, QAction& action)
    {
        log.push_back({position, &action});
        // The call is already logged at this point in both modes, so the flag affects the actions
        // and not the log.
        if (checkOnUpdate) {
            // Must come before setChecked, since a QAction that is not checkable ignores being
            // checked.
            action.setCheckable(true);
            action.setChecked(true);
        }
    }
    // Belongs to the fixture and is written by the window as well, which puts the calls of both in
    // one sequence.
    std::vector<Call>& log;
};

// The base with its actions connected, a view that can be taken away, and
// three of the window's update handlers writing to the same log.
class ForwardingWindow : public MainWindowBase
{
    Q_OBJECT

public:
    // The three steps run in this constructor and not in the base's, so virtual calls made from
    // them reach the overrides of this class, including the empty hooks below. The log reference
    // is already bound by then. No view is attached yet: activeView starts as null and gets its
    // value later.
    explicit ForwardingWindow(std::vector<Call>& log) : log(log)
    {
        createActions();
        createMenus();
        connectActions();
    }

    // Answers with whatever activeView holds at the moment of the call. The fixture sets the view
    // only after the constructor has connected the actions, so a command can reach it only if the
    // base asks when the command runs.
    VtViewBase* getActiveViewBase() override { return activeView; }
    // Not owned. Null stands for a window without a view, and a test may change it between two
    // refreshes.
    VtViewBase* activeView = nullptr;
    // Takes a plain int so that tests can loop over the whole table of ids. Those loops treat a
    // null result as an id without an action and skip it.
    QAction* action(int id) { return getActionFromID(ActionID::Action(id)); }
    using MainWindowBase::onUpdateActions;

public slots:
    // These handlers note that they ran and with which action, and leave the action's state alone.
    // Their entries carry -1, so viewCalls drops them, while a comparison of the full log still
    // sees their place in the order.
    void OnUpdateViewPiano(QAction& action) override { log.push_back({windowHandler, &action}); }
    void OnUpdateViewMarkerlist(QAction& action) override { log.push_back({windowHandler, &action}); }
    void OnUpdateEggHistoryDisplayDEGGWavegram(QAction& action) override { log.push_back({windowHandler, &action}); }

protected slots:
    // With empty bodies these hooks add no recent files and no window list to the tested window.
    void createRecentFileActions() override {}
    void insertRecentFileActions() override {}
    void createWindowListActions() override {}
    void insertWindowListActions() override {}

private:
    // The same log the view writes to, held by reference, so it must outlive the window too.
    std::vector<Call>& log;
};

// One row says which single entry a command must leave: {ID_EDIT_UNDO, 3} means that triggering
// undo logs {3, null} and nothing else. The ids listed here are also left out of the test that
// expects no view calls, so a command needs a row here before it may reach the view.
struct CommandRoute
{
    ActionID::Action id;
    // A position that RecordingView passes to record, not one of its update positions, since
    // triggering a command must not run an update.
    int position;
};

// Every command the window hands to the view, with the position of the
// view's operation that must receive it.
const CommandRoute commandRoutes[] = {
    {ActionID::ID_FILE_FILEINFO, 0},
    {ActionID::ID_FILE_EXPORTDATA, 2},
    {ActionID::ID_EDIT_UNDO, 3},
    {ActionID::ID_EDIT_REDO, 5},
    {ActionID::ID_EDIT_CUT, 7},
    {ActionID::ID_EDIT_COPY, 9},
    {ActionID::ID_EDIT_PASTE, 11},
    {ActionID::ID_EDIT_CLEAR, 13},
    {ActionID::ID_EDIT_CROPTOSELECTION, 15},
    {ActionID::ID_EDIT_SELECT_ALL, 17},
    {ActionID::ID_SELECTVISIBLERANGE, 19},
    {ActionID::ID_EDIT_SETSELECTION, 20},
    {ActionID::ID_TOOLS_CLEARSELECTION, 21},
    {ActionID::ID_EDIT_LOCKSELECTION, 22},
    {ActionID::ID_EDIT_FADEIN, 24},
    {ActionID::ID_EDIT_FADEOUT, 25},
    {ActionID::ID_EDIT_NORMALIZEVOLUME, 26},
    {ActionID::ID_EDIT_REPLACEWITHSILENCE, 28},
    {ActionID::ID_EDIT_INSERTSILENCE, 30},
    {ActionID::ID_TOOLS_ZOOMTOSELECTION, 31},
    {ActionID::ID_VIEW_ZOOMOUTFULLY, 32},
    {ActionID::ID_VIEW_TIMERULER, 33},
    {ActionID::ID_VIEW_WAVEVIEW, 35},
    {ActionID::ID_VIEW_VIDEO, 37},
    {ActionID::ID_VIEW_FREQUENCYSCALE, 39},
    {ActionID::ID_VIEW_INTENSITYSCALE, 41},
    {ActionID::ID_VIEW_FREQVIEWSCALE, 43},
    {ActionID::ID_VIEW_TIMELINETIMESCALE, 45},
    {ActionID::ID_DISPLAYSTAFFLINESANDCLEF, 47},
    {ActionID::ID_RULER_ADD, 49},
    {ActionID::ID_FREQSCALE_DELETEALLRULERS, 50},
    {ActionID::ID_VIEW_RESETWINDOWLAYOUT, 51},
    {ActionID::ID_FILTER_ADD_FILTER, 52},
    {ActionID::ID_FILTER_DELETEALL, 53},
    {ActionID::ID_FILTER_FILTERPLAYBACK, 54},
    {ActionID::ID_FILTER_APPLYFILTERS, 56},
    {ActionID::ID_FILTER_ISINCLUSIVE, 58},
    {ActionID::ID_FILTER_ISEXCLUSIVE, 60},
    {ActionID::ID_FILTER_SHAPE_RECTANGLES, 62},
    {ActionID::ID_FILTER_SHAPE_FORMANTS, 64},
    {ActionID::ID_FILTER_SHOWRESPONSECURVE, 66},
    {ActionID::ID_MARKER_ADD, 68},
    {ActionID::ID_MARKER_THUMB_UP, 69},
    {ActionID::ID_MARKER_THUMB_DOWN, 70},
    {ActionID::ID_MARKERS_MERGE, 71},
    {ActionID::ID_MARKER_DELETE, 73},
    {ActionID::ID_MARKERS_EXPORTMARKERS, 75},
    {ActionID::ID_TOOLS_STARTTONEGENERATOR, 76},
    {ActionID::ID_TOOLS_STOPTONEGENERATOR, 77},
    {ActionID::ID_TOOLS_DESELECTALLTONES, 78},
    {ActionID::ID_SLIDERS_SHOWSLIDERS, 79},
    {ActionID::ID_TOOLBAR_FIXSLIDERSONSCREEN, 81},
    {ActionID::ID_USE_TRANSCRIBE_TOOL, 83},
    {ActionID::ID_INSERTNOTESLIDER, 85},
    {ActionID::ID_TOOLS_DELETENOTESLIDER, 87},
    {ActionID::ID_TOOLS_SPACESLIDERSEVENLYACROSSSELECTION, 89},
    {ActionID::ID_SLIDERS_SORTASCENDING, 91},
    {ActionID::ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL, 93},
    {ActionID::ID_FILE_LOADSLIDERLAYOUT, 95},
    {ActionID::ID_FILE_SAVESLIDERLAYOUT, 96},
    {ActionID::ID_FILE_EXPORTNOTESLIDERSASMIDI, 97},
    {ActionID::ID_TOOLS_REWIND_TO_START, 98},
    {ActionID::ID_TOOLS_PLAY, 99},
    {ActionID::ID_TOOLS_STOPANALYZER, 100},
    {ActionID::ID_TOOLS_FORWARD_TO_END, 102},
    {ActionID::ID_TOOLS_LOOPSELECTION, 103},
    {ActionID::ID_REPLAYLASTTAKE, 105},
    {ActionID::ID_SNAPOPTIONS_SNAPTOMUSICNOTES, 106},
    {ActionID::ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS, 108},
    {ActionID::ID_DISPLAY_SPECTROGRAM, 110},
    {ActionID::ID_DISPLAY_PITCH, 112},
    {ActionID::ID_DISPLAY_SPECTRUM, 114},
    {ActionID::ID_DISPLAY_AVERAGESPECTRUM, 116},
    {ActionID::ID_DISPLAY_PITCH_ON_SPECTRUM, 118},
    {ActionID::ID_TOOLBAR_SHOW_NOTENAME, 120},
    {ActionID::ID_TOOLBAR_SHOW_FREQUENCY, 122},
    {ActionID::ID_USESHARPACCIDENTAL, 124},
    {ActionID::ID_TOOLBAR_DRAW_TRANSPARENT, 126},
    {ActionID::ID_TOOLBAR_DRAWTEMPERED, 128},
    {ActionID::ID_TOOLBAR_SNAPTOTEMPERED, 130},
    {ActionID::ID_MARKER_ADDANDEDIT, 132},
    {ActionID::ID_EDIT_REINSERTSILENCE, 133},
    {ActionID::ID_TOOLS_CENTER_ON_RETICULE, 134},
    {ActionID::ID_FILE_SAVEDATAPOINT, 135},
    {ActionID::ID_MARKER_INSERTRANGEMARKER, 136},
    {ActionID::ID_MARKER_EDITFILEDESCRIPTION, 137},
    {ActionID::ID_TOOLS_REWIND_PAGE, 138},
    {ActionID::ID_TOOLS_REWIND, 139},
    {ActionID::ID_TOOLS_FORWARD, 140},
    {ActionID::ID_TOOLS_FORWARD_PAGE, 141},
    {ActionID::ID_NORMALIZESPECTRUM, 142},
    {ActionID::ID_DISPLAY_ANALYZER_OFF, 143},
    {ActionID::ID_DISPLAY_SHOWONLYSPECTROGRAM, 144},
    {ActionID::ID_DISPLAY_SHOWONLYSPECTRUM, 145},
    {ActionID::ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM, 146},
    {ActionID::ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM, 147},
    {ActionID::ID_SPECTRUMCONTEXT_SHOWNOTENAME, 149},
    {ActionID::ID_SPECTRUMCONTEXT_SHOWCURRENTFREQUENCY, 151},
    {ActionID::ID_SPECTRUMCONTEXT_SHOWCURRENTINTENSITY, 153},
    {ActionID::ID_REPEATALLOCTAVES, 155},
    {ActionID::ID_VERTICALSCALETEXT, 157},
    {ActionID::ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER, 159},
    {ActionID::ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER, 161},
    {ActionID::ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT, 163},
    {ActionID::ID_FREQSCALE_NEWRULER, 165},
    {ActionID::ID_FREQSCALE_DELETERULER, 166},
    {ActionID::ID_AMPLITUDESCALE_NEWRULER, 167},
    {ActionID::ID_AMPLITUDESCALE_DELETERULER, 168},
    {ActionID::ID_WAVEFORM_SYMMETRIC_LINEAR, 169},
    {ActionID::ID_WAVEFORM_SYMMETRIC_DECIBEL, 171},
    {ActionID::ID_WAVEFORM_SKYLINE_LINEAR, 173},
    {ActionID::ID_WAVEFORM_SKYLINE_DECIBEL, 175},
};

// The rows form the expected sequence of one refresh, so their order matters, unlike in
// commandRoutes, where each row is tested by itself. {4, ID_EDIT_UNDO} means that the operation at
// 4 gets the undo action.
struct UpdateRoute
{
    int position;
    // The same id also stands in commandRoutes, there with the position of the command itself:
    // undo has 3 there and 4 here.
    ActionID::Action id;
};

// The view's update operations in the order of the interface, each with
// the action whose state it shows.
const UpdateRoute updateRoutes[] = {
    {1, ActionID::ID_FILE_FILEINFO},
    {4, ActionID::ID_EDIT_UNDO},
    {6, ActionID::ID_EDIT_REDO},
    {8, ActionID::ID_EDIT_CUT},
    {10, ActionID::ID_EDIT_COPY},
    {12, ActionID::ID_EDIT_PASTE},
    {14, ActionID::ID_EDIT_CLEAR},
    {16, ActionID::ID_EDIT_CROPTOSELECTION},
    {18, ActionID::ID_EDIT_SELECT_ALL},
    {23, ActionID::ID_EDIT_LOCKSELECTION},
    {27, ActionID::ID_EDIT_NORMALIZEVOLUME},
    {29, ActionID::ID_EDIT_REPLACEWITHSILENCE},
    {34, ActionID::ID_VIEW_TIMERULER},
    {36, ActionID::ID_VIEW_WAVEVIEW},
    {38, ActionID::ID_VIEW_VIDEO},
    {40, ActionID::ID_VIEW_FREQUENCYSCALE},
    {42, ActionID::ID_VIEW_INTENSITYSCALE},
    {44, ActionID::ID_VIEW_FREQVIEWSCALE},
    {46, ActionID::ID_VIEW_TIMELINETIMESCALE},
    {48, ActionID::ID_DISPLAYSTAFFLINESANDCLEF},
    {55, ActionID::ID_FILTER_FILTERPLAYBACK},
    {57, ActionID::ID_FILTER_APPLYFILTERS},
    {59, ActionID::ID_FILTER_ISINCLUSIVE},
    {61, ActionID::ID_FILTER_ISEXCLUSIVE},
    {63, ActionID::ID_FILTER_SHAPE_RECTANGLES},
    {65, ActionID::ID_FILTER_SHAPE_FORMANTS},
    {67, ActionID::ID_FILTER_SHOWRESPONSECURVE},
    {72, ActionID::ID_MARKERS_MERGE},
    {74, ActionID::ID_MARKER_DELETE},
    {80, ActionID::ID_SLIDERS_SHOWSLIDERS},
    {82, ActionID::ID_TOOLBAR_FIXSLIDERSONSCREEN},
    {84, ActionID::ID_USE_TRANSCRIBE_TOOL},
    {86, ActionID::ID_INSERTNOTESLIDER},
    {88, ActionID::ID_TOOLS_DELETENOTESLIDER},
    {90, ActionID::ID_TOOLS_SPACESLIDERSEVENLYACROSSSELECTION},
    {92, ActionID::ID_SLIDERS_SORTASCENDING},
    {94, ActionID::ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL},
    {104, ActionID::ID_TOOLS_LOOPSELECTION},
    {107, ActionID::ID_SNAPOPTIONS_SNAPTOMUSICNOTES},
    {109, ActionID::ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS},
    {111, ActionID::ID_DISPLAY_SPECTROGRAM},
    {113, ActionID::ID_DISPLAY_PITCH},
    {115, ActionID::ID_DISPLAY_SPECTRUM},
    {117, ActionID::ID_DISPLAY_AVERAGESPECTRUM},
    {119, ActionID::ID_DISPLAY_PITCH_ON_SPECTRUM},
    {121, ActionID::ID_TOOLBAR_SHOW_NOTENAME},
    {123, ActionID::ID_TOOLBAR_SHOW_FREQUENCY},
    {125, ActionID::ID_USESHARPACCIDENTAL},
    {127, ActionID::ID_TOOLBAR_DRAW_TRANSPARENT},
    {129, ActionID::ID_TOOLBAR_DRAWTEMPERED},
    {131, ActionID::ID_TOOLBAR_SNAPTOTEMPERED},
    {148, ActionID::ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM},
    {150, ActionID::ID_SPECTRUMCONTEXT_SHOWNOTENAME},
    {152, ActionID::ID_SPECTRUMCONTEXT_SHOWCURRENTFREQUENCY},
    {154, ActionID::ID_SPECTRUMCONTEXT_SHOWCURRENTINTENSITY},
    {156, ActionID::ID_REPEATALLOCTAVES},
    {158, ActionID::ID_VERTICALSCALETEXT},
    {160, ActionID::ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER},
    {162, ActionID::ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER},
    {164, ActionID::ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT},
    {170, ActionID::ID_WAVEFORM_SYMMETRIC_LINEAR},
    {172, ActionID::ID_WAVEFORM_SYMMETRIC_DECIBEL},
    {174, ActionID::ID_WAVEFORM_SKYLINE_LINEAR},
    {176, ActionID::ID_WAVEFORM_SKYLINE_DECIBEL},
};

// Joins a window and a view through one log. Members are built from top to bottom and destroyed in
// reverse, and both the view and the window keep a reference to the log, so it has to stay
// declared first.
class CommandForwardingTest : public ::testing::Test
{
protected:
    std::vector<Call> log;
    RecordingView view{log};
    ForwardingWindow window{log};

    // gtest builds a fresh fixture for each test, so each one starts with the view attached,
    // whatever another test did to activeView.
    void SetUp() override { window.activeView = &view; }

    // Copies the log without the window's own entries and keeps the order of the rest. It serves
    // the tests that ask only whether the view was reached, where entries of the window's handlers
    // must not count.
    std::vector<Call> viewCalls() const
    {
        std::vector<Call> calls;
        for (const Call& call : log)
            if (call.position != windowHandler)
                calls.push_back(call);
        return calls;
    }
};

TEST_F(CommandForwardingTest, CopyReachesTheViewsCopyOnce)
{
    // trigger() emits the action's signal as choosing it in a menu would, so the test goes through
    // the real connection. The check below relies on the slots having run by the time it returns.
    window.action(ActionID::ID_EDIT_COPY)->trigger();
    // The whole vector is compared, so a second call, a further operation or an action passed
    // along fails just as a wrong position does.
    EXPECT_EQ(log, (std::vector<Call>{{9, nullptr}}));
}

TEST_F(CommandForwardingTest, EachDocumentCommandReachesItsOwnOperationOnce)
{
    for (const CommandRoute& route : commandRoutes) {
        // Adds the id as a number to a failure message, which shows the row of the table that
        // failed.
        SCOPED_TRACE(route.id);
        // Drops the entry of the row before; without this the second row would compare two entries
        // with one.
        log.clear();
        // Ends the test at a missing action, because the next line would call through a null
        // pointer.
        ASSERT_NE(window.action(route.id), nullptr);
        window.action(route.id)->trigger();
        // For undo the log must be exactly {3, null}. A further entry at 4 would mean that the
        // trigger also ran undo's update.
        EXPECT_EQ(log, (std::vector<Call>{{route.position, nullptr}}));
    }
}

TEST_F(CommandForwardingTest, CommandsOfTheWindowReachNoViewOperation)
{
    // Gathers the ids that the test above covers, so that this one takes the rest of the table.
    // Together the two trigger the ids that have an action, except for exit.
    QSet<int> forwarded;
    for (const CommandRoute& route : commandRoutes)
        forwarded.insert(route.id);
    for (int id = 0; id < ActionID::actionTableSize; ++id) {
        // The exit command closes the window.
        if (forwarded.contains(id) || id == ActionID::ID_APP_EXIT || !window.action(id))
            continue;
        // The view is still attached, so a command wrongly connected to it would be logged with a
        // position of 0 or more.
        window.action(id)->trigger();
    }
    // The log builds up over the loop and is checked once at the end, so a failure prints the
    // positions that were reached but not the ids that led there.
    EXPECT_EQ(viewCalls(), std::vector<Call>{});
}

TEST_F(CommandForwardingTest, RefreshRunsTheWindowsHandlersThenEveryViewUpdateInOrder)
{
    window.onUpdateActions();

    // The three window entries share the position -1, so only the addresses of their actions tell
    // them apart and fix their order: piano, marker list, then wavegram.
    std::vector<Call> expected = {{windowHandler, window.action(ActionID::ID_VIEW_PIANO)},
                                  {windowHandler, window.action(ActionID::ID_VIEW_MARKERLIST)},
                                  {windowHandler, window.action(ActionID::ID_EGG_HISTORY_DEGG_WAVEGRAM)}};
    // The 64 rows follow the 3 window entries, so one refresh must log 67 calls.
    for (const UpdateRoute& route : updateRoutes)
        expected.push_back({route.position, window.action(route.id)});
    // A skipped, repeated or misplaced update makes the two vectors differ, as does one that gets
    // another update's action.
    EXPECT_EQ(log, expected);
}

TEST_F(CommandForwardingTest, WithoutAViewNothingReachesIt)
{
    // Detaches the view that SetUp attached. The object itself lives on and still writes to the
    // log, so a stray call would be recorded and not lost.
    window.activeView = nullptr;
    // Unlike the test of the window's own commands, this loop also triggers the forwarded ones,
    // which must cope with a null view.
    for (int id = 0; id < ActionID::actionTableSize; ++id) {
        if (id != ActionID::ID_APP_EXIT && window.action(id))
            window.action(id)->trigger();
    }
    window.onUpdateActions();

    EXPECT_EQ(viewCalls(), std::vector<Call>{});
    // The window's own handlers still ran.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(CommandForwardingTest, TheViewsActionsKeepTheirLastStatesOnceTheViewIsGone)
{
    // Has to be set before the first refresh, which then leaves the view's actions checkable and
    // checked. That gives them a state that could be lost later.
    view.checkOnUpdate = true;
    window.onUpdateActions();
    window.activeView = nullptr;
    // The second refresh finds no view. If it unchecked the view's actions or made them
    // uncheckable, the loop below would fail.
    window.onUpdateActions();

    // Looks at the actions and not at the log, since what counts here is the state left on them.
    for (const UpdateRoute& route : updateRoutes) {
        SCOPED_TRACE(route.id);
        EXPECT_TRUE(window.action(route.id)->isCheckable());
        EXPECT_TRUE(window.action(route.id)->isChecked());
    }
}

// A session's view as the engine sees it; with commands when it is a
// document view too.
class PlainMainView : public MainView
{
public:
    // Gives the function a body so that the test can create objects of the class; the value plays
    // no part in the checks.
    int32_t getScalePartsExtent(bool) const override { return 0; }
};

// MainView and VtViewBase are separate bases here, so code that holds only a MainView pointer has
// to find out at run time whether there is a VtViewBase part too. The class is empty yet can be
// created, which shows that no base function is left without a body.
class DocumentMainView : public PlainMainView, public VtViewBase
{
};

// Takes one window through four states in turn: no session, a session without a view, one whose
// view has no commands, and one with a document view. Only the last may give a result other than
// null.
TEST(MainWindowActiveViewTest, TheActiveSessionsDocumentViewOnly)
{
    // Declared first and so destroyed last, which keeps the folder in place until the engine made
    // with its path is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<AppEngine> engine = EngineTestSupport::makeEngine(dir.path());
    // The real window is needed here, because ForwardingWindow replaces getActiveViewBase and so
    // can't show how a view is found through the session.
    MainWindow window;
    EXPECT_EQ(window.getActiveViewBase(), nullptr) << "no active session";

    FileSession* session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
    // Stops the test if no session was opened, since the lines below call through this pointer.
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(window.getActiveViewBase(), nullptr) << "a session without a view";

    PlainMainView plainView;
    // Passes the address of a local object, so the session must be given another view or null
    // before the test ends.
    session->setMainView(&plainView);
    EXPECT_EQ(window.getActiveViewBase(), nullptr) << "a view without commands";

    DocumentMainView documentView;
    session->setMainView(&documentView);
    // The cast names the VtViewBase part of the object, whose address can differ from that of its
    // MainView part.
    EXPECT_EQ(window.getActiveViewBase(), static_cast<VtViewBase*>(&documentView));
    // documentView is a local declared after the engine and the window, so it is destroyed before
    // them. Clearing the pointer keeps the session from holding the address of a dead object while
    // they are taken down.
    session->setMainView(nullptr);
}

} // namespace

#include "CommandForwardingTest.moc"
