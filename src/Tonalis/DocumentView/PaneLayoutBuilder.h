#pragma once
#include "Settings/MainViewLayout.h"
#include <QRect>
#include <cstdint>
#include <vector>

namespace Options { class WindowLayout; }

// The document view's pane layout as plain arithmetic: which pane of the
// 49-pane grid gets which rectangle, which child view stands in which pane
// and which analyzer views exist. Nothing here touches a widget, a GL
// context or a session; the document view gathers the inputs (window
// rectangle, options, the sizes its size calculators report), calls these
// functions and applies the answers. Pane and divider numbers are the ones
// the document view's input states hit-test.
namespace PaneLayout {

// Pane numbers of the grid that the rest of the document view refers to.
enum PaneId : int32_t {
    PaneKeyboard = 0,
    PaneMainAnalyzer = 1,
    PaneStaff = 2,
    PaneTimeRuler = 3,
    PaneFrequencyViewTimeScale = 4,
    PaneIntensityScale = 5,
    PaneFrequencyScale = 6,
    PaneSecondFrequencyScale = 7,
    PaneWaveView = 8,
    PaneSecondaryAnalyzer = 11,
    PaneAmplitudeScale = 14,
    PaneShortTermAudio = 20,
    PaneAudioStatusBar = 21,
    PaneShortTermEgg = 22,
    PaneEggStatusBar = 23,
    PaneEggHistory = 25,
    PaneEggHistoryTimeScale = 26,
    PaneSpectrogramMarkers = 30,
    PaneAnalyzerArea = 32,
    PaneWaveViewTimeScale = 35,
    PaneTimeRulerTimeScale = 36,
    PaneTimeRulerMarkers = 40,
    PaneSecondStaff = 44,
    PaneSecondKeyboard = 43,
    PaneEggHistoryScale = 47,
    PaneTimeRulerArea = 48,
    PaneCount = 49
};

// Divider numbers carried by the splits.
enum DividerId : int32_t {
    DividerStaffHeight = 4,     // horizontal layout: above the staff
    DividerStaffWidth = 5,      // vertical layout: beside the staff
    DividerWaveArea = 6,        // below the wave and EGG history area
    DividerTimeRuler = 8,       // the time-ruler strip
    DividerSecondary = 9,       // vertical layout: main and secondary view
    DividerMixed = 10,          // vertical spectrogram beside a horizontal spectrum
    DividerHorizontalSecondary = 11,
    DividerShortTermColumn = 12
};

// The screen-scaled constants of one layout run.
struct Metrics
{
    int32_t divider = 5;           // thickness of a divider strip
    int32_t thinDivider = 3;       // between two stacked views of one area
    int32_t pianoWidth = 70;
    int32_t coverGrowY = 1;        // the vertical secondary divider reaches this far into its neighbours
    int32_t rulerScaleOffset = 12; // given to the time ruler's time scale
    int32_t rulerScaleSecond = 2;
    int32_t minimumChildSize = 10; // least width and height of most child views

    // For the horizontal and vertical scale factors (logical dpi / 96, at
    // least 1).
    static Metrics forFactors(double factorX, double factorY);
    // For the primary screen (DpiScale).
    static Metrics fromScreen();
};

// The sizes the document view's size calculators report for this run.
struct Sizes
{
    int32_t statusBarHeight = 0;            // short-term status bars
    int32_t timeScaleHeight = 0;            // time scales below a view
    int32_t timeScaleWidth = 0;             // time scale beside a horizontal spectrogram
    int32_t frequencyScaleWidth = 0;        // beside a vertical frequency axis
    int32_t frequencyScaleHeight = 0;       // below a horizontal frequency axis
    int32_t secondFrequencyScaleHeight = 0; // below the horizontal spectrum beside a vertical spectrogram
    int32_t intensityScaleWidth = 0;
    int32_t amplitudeScaleWidth = 0;
    int32_t contactQuotientScaleWidth = 0;
    int32_t markerStripHeight = 0;
    // Across the frequency axis: the spectrogram's staff and the spectrum's.
    int32_t staffSize[2] = {0, 0};
};

// Everything a run reads besides the window-layout record.
struct Input
{
    QRect windowRect;                // the session's window rectangle
    int32_t displayType = 2;         // analyzer display mode: 0 none, 1 spectrum, 2 spectrogram, 3 both
    bool secondWindowFlag = true;    // the session shows piano and staff
    int32_t placementIndex = 0;      // 1 time ruler on top, 2 at the bottom, else the layout's choice
    bool hasVisibleMarkerTypes = true;
    Sizes sizes;
    Metrics metrics;
};

// Rebuilds the grid for one run and returns the working visibility word
// (the layout's windowVisibility as this run adjusted it; placement reads
// it). Raises the layout's waveViewHeight2 and timeRulerHeight2 to their
// least fraction. Pane values: offset, second and extent are userValues
// 0, 1 and 2; a pane's "visible" flag carries the label mode of its scale.
int32_t computeLayout(Options::WindowLayout& layout, const Input& input, MainViewLayout& grid);

// A pane's rectangle as a child window's geometry.
QRect paneGeometry(const MainViewLayout::Pane& pane);

enum class ChildKind {
    MainAnalyzer,
    SecondaryAnalyzer,
    TimeRuler,
    TimeRulerTimeScale,
    FreqViewMarkerView,
    TimeRulerMarkerView,
    WaveView,
    KeyboardView, // piano strip
    Keyboard,
    AmbitusView,
    FillerPanel,
    FreqViewFrequencyScale,
    WaveViewTimeScale,
    AmplitudeScale,
    FreqViewTimeScale,
    FreqViewIntensityScale,
    AudioStatusBarView,
    EggStatusBarView,
    ShortTermAudioView,
    ShortTermEggView,
    EggHistoryView,
    EggHistoryTimeScale, // a WaveViewTimeScale on the EGG history's range
    EggHistoryScale
};

enum class FillerImage { None, FrameH, FrameV };

// What the layout pass does with one child-view slot.
struct ChildPlacement
{
    ChildKind kind = ChildKind::FillerPanel;
    int32_t pane = -1;
    int32_t frequencyAxis = -1;  // 0 or 1 for axis-bound views
    // True: the view exists (made when missing) with this geometry; false:
    // the slot is emptied.
    bool shown = false;
    QRect geometry;
    bool copyPaneValues = false; // offset, second, extent go to the scale
    int32_t offset = 0;
    int32_t second = 0;
    int32_t extent = 0;
    int32_t labelMode = -1;      // 0 or 1 when the pane decides it, else -1
    int32_t scaleLength = -1;    // frequency scales: the length they are given
    FillerImage image = FillerImage::None;
};

struct PlacementInput
{
    int32_t flags = 0;                        // computeLayout's answer
    int32_t displayType = 2;
    bool spectrogramFrequencyVertical = true;
    int32_t converterMode = 0;                // the frequency converter's mode; 1 uses piano strips
    int32_t minimumChildSize = 10;
};

// Every child slot in the order the layout pass treats them. A child whose
// condition holds but whose pane is empty is emptied too; views that need
// another view (a time scale on its view's range) follow that view's fate.
std::vector<ChildPlacement> placeChildViews(const MainViewLayout& grid, const PlacementInput& input);

// The kind of an analyzer view slot; None also for the placeholder the
// document view starts with.
enum class AnalyzerKind { None, Spectrogram, Spectrum };

// What to do with the two analyzer slots: replace means delete what is
// there and make the kind given (nothing for None); otherwise the view is
// kept.
struct AnalyzerViewPlan
{
    AnalyzerKind main = AnalyzerKind::None;
    bool replaceMain = false;
    AnalyzerKind secondary = AnalyzerKind::None;
    bool replaceSecondary = false;
};

AnalyzerViewPlan planAnalyzerViews(int32_t displayType, AnalyzerKind currentMain, AnalyzerKind currentSecondary);

} // namespace PaneLayout
