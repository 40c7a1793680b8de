/*
 * Turns window-layout options and the measured sizes of scales into the rectangles of a document
 * view's panes, then into a list of child views to show or empty. computeLayout prepares a working
 * flag word and hands it to Builder, which cuts the grid from the window inwards and returns the
 * flags as adjusted. placeChildViews must run afterwards on that same grid with those returned
 * flags, since it combines the flag bits with each pane's final size. planAnalyzerViews is
 * independent of the grid and decides from the display type which analyzer views have to be
 * replaced.
 */
#include "DocumentView/PaneLayoutBuilder.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <limits>

namespace PaneLayout {

namespace {

// A size that reaches the far edge of any cell: the first half takes all.
constexpr int32_t all = std::numeric_limits<int32_t>::max();
// Stands for both "no pane number" and "no divider number" in the split calls; root has the same
// value but is passed as the parent.
constexpr int32_t none = -1;
constexpr int32_t root = -1;
constexpr bool rows = false;    // first half on top
constexpr bool columns = true;  // first half on the left
constexpr bool firstPart = false;
constexpr bool secondPart = true;

// The flag word is addressed by bit number throughout, so has(5) tests the mask 32.
constexpr int32_t bitOf(int n) { return int32_t(1) << n; }

int32_t scaled(int32_t pixels, double factor)
{
    return static_cast<int32_t>(roundHalfUp(pixels * factor));
}

// One run of the layout: the fields live only while the grid is built.
class Builder
{
public:
    // The layout is taken by non-const reference because prepare() clamps its pane heights in
    // place. Input, sizes and metrics are held as references too, so the caller's objects must
    // outlive the builder.
    Builder(Options::WindowLayout& layout, const Input& input, MainViewLayout& grid, int32_t flags)
        : layout(layout), input(input), sizes(input.sizes), metrics(input.metrics), grid(grid), flags(flags),
          mode(AnalyzerDisplayMode::fromType(input.displayType))
    {
    }

    int32_t run()
    {
        // The order is fixed: prepare() resets the grid and settles the flags, outerSplits()
        // creates the analyzer area that analyzerArea() cuts further, and paneValues() reads
        // finished rectangles. The returned word can differ from the one passed in, in bits 2, 5
        // and 19.
        prepare();
        outerSplits();
        analyzerArea();
        paneValues();
        return flags;
    }

private:
    bool has(int n) const { return (flags & bitOf(n)) != 0; }
    void set(int n, bool on) { WindowVisibility::setBits(flags, bitOf(n), on); }

    // Pane numbers and node numbers are separate ranges: pane 17 is a filler strip, while node 17
    // is the first cut of the window.
    MainViewLayout::Pane& pane(int32_t id) { return grid.getPane(id); }
    int32_t width(int32_t id) { const auto& r = pane(id).rect; return r.right - r.left; }
    int32_t height(int32_t id) { const auto& r = pane(id).rect; return r.bottom - r.top; }

    // A positive size is the first half's, a negative one the second half's measured from the far
    // edge: -20 in a 600 pixel high cell leaves 580 on top. Zero leaves the first half empty.
    // Where a half is itself the divider strip, kind names that half. Parents must be cut before
    // their children, and a pane's size may be read only after the split that creates it.
    void split(int32_t node, bool vertical, int32_t size, int32_t divider, int32_t parent, bool second,
               int32_t firstPane, int32_t secondPane, int32_t kind = MainViewLayout::CutLine)
    {
        grid.splitPane(node, vertical, size, divider, parent, second, firstPane, secondPane, kind);
    }
    // The sign works as for split(): 0.3 gives the first half 30 percent, -0.3 gives it to the
    // second. 0.0 empties the first half and 1.0 the second.
    void splitByFraction(int32_t node, bool vertical, double fraction, int32_t divider, int32_t parent,
                         bool second, int32_t firstPane, int32_t secondPane,
                         int32_t kind = MainViewLayout::CutLine)
    {
        grid.splitPaneByFraction(node, vertical, fraction, divider, parent, second, firstPane, secondPane, kind);
    }

    void prepare()
    {
        // A spectrum alone has no time axis to scale.
        if (!mode->showsTimeColumns())
            set(2, false);
        set(19, has(7));
        // Bit 19, which reserves width for the amplitude scale, follows the wave view's bit 7
        // whatever the options held.
        hasSecondary = mode->showsBoth();
        if (!mode->showsSpectrum())
            set(5, has(2));
        if (input.placementIndex == 1)
            timeRulerTop = true;
        else if (input.placementIndex == 2)
            timeRulerTop = false;
        else
            timeRulerTop = layout.timeRulerOnTop;

        // The column itself depends on bits 13 and 14 alone; these two values also ask for at
        // least one curve to display and decide how the column's height is shared.
        shortTermAudio = has(13) && (layout.displayShortTermAudio || layout.displayShortTermDAudio);
        shortTermEgg = has(14) && (layout.displayShortTermEgg || layout.displayShortTermDEgg);
        markersOnSpectrogram = has(17) && input.hasVisibleMarkerTypes;

        statusBarHeight = sizes.statusBarHeight;
        // Must come before the splits, which read the layout's height fractions. The clamped
        // values stay in the caller's record.
        layout.clampPaneHeights();
        timeScaleHeight = sizes.timeScaleHeight;

        // The grid's halves share their cut line, so it gets the window's
        // far edges (one past the last pixel): a pane's width is then
        // right - left and the panes cover the window exactly.
        const QRect rect = input.windowRect.normalized();
        grid.reset(QRect(rect.topLeft(), QPoint(rect.left() + rect.width(), rect.top() + rect.height())),
                   PaneCount);
    }

    void outerSplits()
    {
        const int32_t dv = metrics.divider;
        // A hidden ruler still gets its nodes, with an empty cell: fraction 0.0 when it is on top,
        // 1.0 when it is at the bottom. The later splits then need no special case, and its child
        // views are dropped for lack of size.
        const bool ruler = has(3);
        // The ruler's part of node 17, and the part left for the views.
        const bool rulerPart = timeRulerTop ? firstPart : secondPart;
        const bool viewPart = !rulerPart;
        if (timeRulerTop) {
            splitByFraction(17, rows, ruler ? layout.timeRulerHeight2 : 0.0, none, root, firstPart, none, 16);
            split(25, rows, -dv, DividerTimeRuler, 17, rulerPart, PaneTimeRulerArea, 28, MainViewLayout::SecondHalf);
        } else {
            splitByFraction(17, rows, ruler ? -layout.timeRulerHeight2 : 1.0, none, root, firstPart, 16, none);
            split(25, rows, dv, DividerTimeRuler, 17, rulerPart, 28, PaneTimeRulerArea, MainViewLayout::FirstHalf);
        }

        // The marker strip and the time scale fit only into a ruler area
        // three times their height.
        const int32_t h = height(PaneTimeRulerArea);
        int32_t b = has(18) ? sizes.markerStripHeight + 3 : 0;
        int32_t c = has(20) ? timeScaleHeight : 0;
        // With both wanted, the marker strip gives way first. For b = 23 and c = 15 both fit from
        // 23 + 45 = 68 pixels; at 60 the markers go and the time scale stays, and below 45 both
        // go.
        if (b != 0 && c != 0) {
            if (h < b + 3 * c)
                b = 0;
            if (h < 3 * c)
                c = 0;
        } else if (b != 0) {
            if (h < 3 * b)
                b = 0;
        } else if (c != 0) {
            if (h < 3 * c)
                c = 0;
        }
        // Cuts the half of node 25 that is not the divider strip, which changes sides with the
        // ruler's position.
        split(36, rows, b, none, 25, timeRulerTop ? firstPart : secondPart, PaneTimeRulerMarkers, none);
        split(21, columns, all, none, 36, secondPart, none, 24);
        split(32, rows, c != 0 ? -timeScaleHeight : all, none, 21, firstPart, PaneTimeRuler, PaneTimeRulerTimeScale);

        // The short-term column beside the analyzer area.
        if (has(13) || has(14))
            splitByFraction(6, columns, layout.videoViewWidth, none, 17, viewPart, PaneAnalyzerArea, none);
        else
            split(6, columns, all, none, 17, viewPart, PaneAnalyzerArea, none);
        // The grab strip is pane 17, at the left edge of the column. Nodes 19 and 18 below pass
        // the remaining cell on whole, as their first halves have size 0.
        split(5, columns, dv, DividerShortTermColumn, 6, secondPart, 17, none, MainViewLayout::FirstHalf);
        split(19, rows, 0, none, 5, secondPart, 13, none);
        split(18, rows, 0, none, 19, secondPart, 18, none);
        const bool both = shortTermAudio && shortTermEgg;
        // With both views each gets half; with one, that one gets everything. With neither, the
        // fraction 0.0 hands the height to the EGG half and leaves the audio panes empty, so
        // placement drops them even if bit 13 is set.
        splitByFraction(15, rows, both ? 0.5 : (shortTermAudio ? 1.0 : 0.0), none, 18, secondPart, none, none);
        split(44, rows, both ? -metrics.thinDivider : all, none, 15, firstPart, none, 45);
        split(4, rows, -statusBarHeight, none, 44, firstPart, PaneShortTermAudio, PaneAudioStatusBar);
        split(7, rows, -statusBarHeight, none, 15, secondPart, PaneShortTermEgg, PaneEggStatusBar);
    }

    // Chooses one of three arrangements. A horizontal spectrogram leads to horizontal() whatever
    // the spectrum's axis; a vertical one with a horizontal spectrum beside it leads to mixed();
    // the rest go to vertical(). A spectrum alone follows its own axis setting and takes its staff
    // and piano from bits 22 and 21 instead of 1 and 0.
    void analyzerArea()
    {
        const bool specV = layout.spectrogramFrequencyVertical;
        const bool spV = layout.spectrumFrequencyVertical;
        if (mode->isSpectrumOnly()) {
            staff = has(22);
            piano = has(21);
            if (spV)
                vertical(6, true, false);
            else
                horizontal();
            return;
        }
        staff = has(1);
        piano = has(0);
        // When both views have the same axis direction, the time and intensity scales share one
        // strip, so they are switched together. With differing directions bit 5 keeps its own
        // setting here.
        if (hasSecondary && specV == spV)
            set(5, has(2));
        if (!specV)
            horizontal();
        else if (!spV && hasSecondary)
            mixed();
        else
            vertical(6, false, hasSecondary);
    }

    // One width serves the frequency, amplitude and contact quotient scales so that the views to
    // their right start at the same x. With widths 40, 50 and 30 and bits 6, 19 and 16 set it is
    // 50. Without bit 6 it is 0, which removes all these scales in the vertical layout.
    int32_t scaleColumnWidth()
    {
        if (!has(6))
            return 0;
        int32_t w = sizes.frequencyScaleWidth;
        if (has(19))
            w = std::max(w, sizes.amplitudeScaleWidth);
        if (has(16))
            w = std::max(w, sizes.contactQuotientScaleWidth);
        return w;
    }

    // The wave view and EGG history share the fraction of the area above
    // the dividing strip.
    double waveAreaFraction() const
    {
        // The result is the wave view's share: 1.0 without the EGG history, 0.5 with both, 0.0
        // with the history alone. With neither, the 1.0 has no effect because the whole area has
        // no height.
        if (!has(16))
            return 1.0;
        return has(7) ? 0.5 : 0.0;
    }

    int32_t staffSize(int index) const { return sizes.staffSize[index]; }

    // Frequency runs bottom to top; s: a secondary spectrum beside the main
    // view.
    void vertical(int32_t parent, bool forceIntensity, bool s)
    {
        const int32_t dv = metrics.divider;
        // These flags hide nothing: place() passes them to the scale views as their label mode.
        pane(PaneFrequencyScale).setVisible(false);
        pane(PaneIntensityScale).setVisible(true);
        pane(PaneFrequencyViewTimeScale).setVisible(true);
        pane(PaneWaveViewTimeScale).setVisible(true);
        pane(PaneTimeRulerTimeScale).setVisible(true);
        const int32_t colW = scaleColumnWidth();
        const bool showIntensity = (s || forceIntensity) && has(5);
        const bool waveArea = has(7) || has(16);

        splitByFraction(20, rows, waveArea ? layout.waveViewHeight2 : 0.0, none, parent, firstPart, none, none);
        split(29, rows, -dv, DividerWaveArea, 20, firstPart, none, 34, MainViewLayout::SecondHalf);
        // The strip at the bottom is shared: node 9 divides it between the main view's time scale
        // and the intensity scale.
        split(3, rows, (has(2) || showIntensity) ? -timeScaleHeight : all, none, 20, secondPart, none, none);
        split(27, rows, markersOnSpectrogram ? sizes.markerStripHeight + 3 : 0, none, 3, firstPart, none, none);
        split(1, columns, staff ? staffSize(0) : 0, DividerStaffWidth, 27, secondPart, PaneStaff, none);
        split(11, columns, piano ? metrics.pianoWidth : 0, none, 1, secondPart, PaneKeyboard, none);
        split(8, columns, colW, none, 11, secondPart, PaneFrequencyScale, 15);
        // Despite its name, secondarySpectrumWidth is the main view's share: at 0.7, a 500 pixel
        // cell gives the main view 350 and leaves 150 for the divider and the secondary view.
        // horizontal() and mixed() use it the same way.
        if (s)
            splitByFraction(13, columns, layout.secondarySpectrumWidth, none, 8, secondPart, PaneMainAnalyzer, none);
        else
            split(13, columns, all, none, 8, secondPart, PaneMainAnalyzer, none);
        split(14, columns, s ? dv : all, DividerSecondary, 13, secondPart, s ? 31 : none,
              s ? PaneSecondaryAnalyzer : none, MainViewLayout::FirstHalf);
        // Beside the secondary view: its width and the strip before it.
        const int32_t secondaryColumn = s ? -(width(PaneSecondaryAnalyzer) + dv) : all;
        // The negative size cuts the secondary column off the right edge of the marker row, so its
        // divider piece meets the one below. It uses the width of the secondary pane, so nodes 13
        // and 14 must already be cut.
        split(33, columns, secondaryColumn, none, 27, firstPart, none, none);
        // The marker strip is as wide as the main view and sits at the right end of its cell; pane
        // 41 fills the part above staff, keyboard and scale.
        split(37, columns, -width(PaneMainAnalyzer), none, 33, firstPart, 41, PaneSpectrogramMarkers);
        split(34, columns, dv, DividerSecondary, 33, secondPart, 37, 42, MainViewLayout::FirstHalf);
        split(12, columns, secondaryColumn, none, 29, firstPart, none, 10);
        // Pane 9 takes the width of staff and keyboard, and waveAndEggArea() then takes colW for
        // the scales. The wave view therefore begins at the main view's left edge and has its
        // width.
        split(10, columns, (piano ? metrics.pianoWidth : 0) + (staff ? staffSize(0) : 0), none, 12, firstPart, 9,
              none);
        waveAndEggArea(10, secondPart, colW);
        // Without a secondary view the strip goes whole to one scale: to the intensity scale when
        // that is shown, else to the time scale. With one, it is cut at the same x as the views
        // above.
        split(9, columns, s ? secondaryColumn : (showIntensity ? 0 : all), none, 3, secondPart,
              PaneFrequencyViewTimeScale, none);
        split(35, columns, s ? dv : 0, DividerSecondary, 9, secondPart, 38,
              showIntensity ? PaneIntensityScale : none, MainViewLayout::FirstHalf);
        // Nodes 14, 34 and 35 each cut a piece of this divider in their own row. Pane 39 is laid
        // over the divider's area once all of them exist, so a single filler panel covers it.
        if (s)
            grid.setPaneToDividerArea(DividerSecondary, 39, 0, metrics.coverGrowY);
    }

    // Nodes 22 to 31: the wave view over the EGG history, each with its
    // scale column of width colW and its time scale below.
    void waveAndEggArea(int32_t parent, bool side, int32_t colW)
    {
        splitByFraction(22, rows, waveAreaFraction(), none, parent, side, none, none);
        // The thin strip, pane 46, exists only between two visible views; with one of them hidden
        // the size 0 gives its pixels back.
        split(45, rows, (has(7) && has(16)) ? metrics.thinDivider : 0, none, 22, secondPart, 46, none);
        split(24, columns, colW, none, 45, secondPart, PaneEggHistoryScale, none);
        split(23, rows, has(23) ? -timeScaleHeight : all, none, 24, secondPart, PaneEggHistory,
              PaneEggHistoryTimeScale);
        split(2, columns, colW, none, 22, firstPart, PaneAmplitudeScale, none);
        split(31, rows, has(4) ? -timeScaleHeight : all, none, 2, secondPart, PaneWaveView, PaneWaveViewTimeScale);
    }

    // A vertical spectrogram with a horizontal spectrum beside it.
    void mixed()
    {
        const int32_t dv = metrics.divider;
        const int32_t colW = scaleColumnWidth();
        const int32_t side = (staff ? staffSize(0) : 0) + (piano ? metrics.pianoWidth : 0) + colW;
        // The fraction applies to what is left after the fixed columns. With an area of 1000, 100
        // for staff, piano and scales, and 0.6, w is 540 and node 38 gets 640; vertical() takes
        // the 100 off again and the main view is exactly 540 wide.
        const int32_t w = static_cast<int32_t>(
            roundHalfUp((width(PaneAnalyzerArea) - side) * layout.secondarySpectrumWidth));
        split(38, columns, side + w, none, 6, firstPart, none, none);
        split(39, columns, dv, DividerMixed, 38, secondPart, 39, none, MainViewLayout::FirstHalf);
        // Called without a secondary view, as the spectrum gets its own column here. It marks the
        // intensity scale visible, so the label flags below must be set after it.
        vertical(38, false, false);
        pane(PaneIntensityScale).setVisible(false);
        pane(PaneSecondFrequencyScale).setVisible(true);
        split(40, columns, has(5) ? sizes.intensityScaleWidth : 0, none, 39, secondPart, PaneIntensityScale, none);
        // From the bottom up: staff, keyboard, frequency scale, with the spectrum above them. Bits
        // 22 and 21 and staff size 1 belong to the spectrum, while bits 1 and 0 serve the
        // spectrogram beside it.
        split(42, rows, has(22) ? -staffSize(1) : all, none, 40, secondPart, none, PaneSecondStaff);
        split(43, rows, has(21) ? -metrics.pianoWidth : all, none, 42, firstPart, none, PaneSecondKeyboard);
        split(41, rows, has(6) ? -sizes.secondFrequencyScaleHeight : all, none, 43, firstPart,
              PaneSecondaryAnalyzer, PaneSecondFrequencyScale);
    }

    // Frequency runs left to right, time top to bottom.
    void horizontal()
    {
        const int32_t dv = metrics.divider;
        int32_t cw = 0;
        // Both scales sit in the same column, so with two views either bit turns both on. With a
        // spectrogram alone, bit 2 stays and bit 5 is cleared. The changed bits reach placement
        // through the returned flags.
        if (has(2) || (has(5) && hasSecondary)) {
            set(2, true);
            set(5, hasSecondary);
            cw = std::max(has(19) ? sizes.amplitudeScaleWidth : 0, has(16) ? sizes.contactQuotientScaleWidth : 0);
        }
        if (has(2))
            cw = std::max(cw, sizes.timeScaleWidth);
        if (has(5))
            cw = std::max(cw, sizes.intensityScaleWidth);
        const bool waveArea = has(7) || has(16);

        splitByFraction(20, rows, waveArea ? layout.waveViewHeight2 : 0.0, none, 6, firstPart, none, none);
        split(29, rows, -dv, DividerWaveArea, 20, firstPart, none, 34, MainViewLayout::SecondHalf);
        waveAndEggArea(29, firstPart, cw);
        split(3, columns, cw, none, 20, secondPart, none, none);
        split(1, rows, staff ? -staffSize(0) : all, DividerStaffHeight, 3, secondPart, none, PaneStaff);
        split(11, rows, piano ? -metrics.pianoWidth : all, none, 1, firstPart, none, PaneKeyboard);
        split(8, rows, has(6) ? -sizes.frequencyScaleHeight : all, none, 11, firstPart, 15, PaneFrequencyScale);
        // The negative fraction gives the main view the lower part. Without a secondary view, 0.0
        // leaves the upper half empty and the main view takes the whole cell.
        splitByFraction(13, rows, hasSecondary ? -layout.secondarySpectrumWidth : 0.0, none, 8, firstPart, none,
                        PaneMainAnalyzer);
        split(39, rows, -dv, DividerHorizontalSecondary, 13, firstPart, PaneSecondaryAnalyzer, 31,
              MainViewLayout::SecondHalf);
        // Repeats the secondary view's height plus its divider, so the time scale starts level
        // with the main view. That height is known only after node 39 is cut. Without a secondary
        // view the column goes whole to the intensity scale if bit 5 is set, else to the time
        // scale.
        split(26, rows, hasSecondary ? height(PaneSecondaryAnalyzer) + dv : (has(5) ? all : 0), none, 3, firstPart,
              none, PaneFrequencyViewTimeScale);
        split(28, rows, hasSecondary ? -dv : all, DividerHorizontalSecondary, 26, firstPart, PaneIntensityScale, 37,
              MainViewLayout::SecondHalf);
        // The label flags of these scales are the reverse of those vertical() sets, because the
        // axes have changed places.
        pane(PaneFrequencyViewTimeScale).setVisible(false);
        pane(PaneFrequencyScale).setVisible(true);
        pane(PaneIntensityScale).setVisible(false);
        pane(PaneFrequencyViewTimeScale).userValues[2] = height(PaneMainAnalyzer);
        if (hasSecondary)
            grid.setPaneToDividerArea(DividerHorizontalSecondary, 39, 0, 0);
    }

    // The values the scales read: where their view starts and how long it is.
    void paneValues()
    {
        pane(PaneAmplitudeScale).userValues[2] = height(PaneWaveView);
        pane(PaneEggHistoryScale).userValues[2] = height(PaneEggHistory);
        const int32_t mainLeft = pane(PaneMainAnalyzer).rect.left;
        auto& timeScale = pane(PaneFrequencyViewTimeScale);
        // The vertical layout's time scale pane also runs under the staff, keyboard and frequency
        // scale. With the window's left edge at 10 and the main view's at 130, the offset is 120.
        timeScale.userValues[0] = mainLeft - grid.getBounds().left;
        timeScale.userValues[2] = height(PaneMainAnalyzer);
        auto& intensity = pane(PaneIntensityScale);
        // With a secondary view the intensity scale has a pane of its own that starts level with
        // that view, hence 0; otherwise it shares the main view's offset.
        intensity.userValues[0] = hasSecondary ? 0 : timeScale.userValues[0];
        intensity.userValues[2] = hasSecondary ? height(PaneSecondaryAnalyzer) : height(PaneMainAnalyzer);
        auto& rulerScale = pane(PaneTimeRulerTimeScale);
        rulerScale.userValues[0] = metrics.rulerScaleOffset;
        rulerScale.userValues[1] = metrics.rulerScaleSecond;
        pane(19).userValues[0] = mainLeft;
    }

    Options::WindowLayout& layout;
    const Input& input;
    const Sizes& sizes;
    const Metrics& metrics;
    MainViewLayout& grid;
    // Working copy of the visibility word; the layout's own windowVisibility is left as it was.
    int32_t flags;
    const AnalyzerDisplayMode* mode;
    bool hasSecondary = false;
    bool markersOnSpectrogram = false;
    bool timeRulerTop = false;
    bool shortTermAudio = false;
    bool shortTermEgg = false;
    // Whether the main view has a staff and a piano, set in analyzerArea() from the bits that fit
    // the display mode, before any of the arrangements reads them.
    bool staff = false;
    bool piano = false;
    int32_t statusBarHeight = 0;
    int32_t timeScaleHeight = 0;
};

} // namespace

Metrics Metrics::forFactors(double factorX, double factorY)
{
    Metrics m;
    m.divider = scaled(5, factorY);
    m.thinDivider = static_cast<int32_t>(roundHalfUp(m.divider * 0.618));
    m.pianoWidth = scaled(70, factorX);
    m.coverGrowY = scaled(1, factorY);
    m.rulerScaleOffset = scaled(12, factorX);
    m.rulerScaleSecond = scaled(2, factorX);
    m.minimumChildSize = scaled(10, factorY);
    return m;
}

Metrics Metrics::fromScreen()
{
    DpiScale* scale = DpiScale::instance();
    return forFactors(scale->getFactorX(), scale->getFactorY());
}

// Without secondWindowFlag the spectrogram's piano and staff are masked out of a local copy. The
// spectrum's are masked only when it stands alone, so a spectrum beside a spectrogram keeps its
// bits.
int32_t computeLayout(Options::WindowLayout& layout, const Input& input, MainViewLayout& grid)
{
    int32_t flags = layout.windowVisibility;
    if (!input.secondWindowFlag) {
        flags &= ~(WindowVisibility::PianoOnSpectrogram | WindowVisibility::StaffOnSpectrogram);
        if (AnalyzerDisplayMode::fromType(input.displayType)->isSpectrumOnly())
            flags &= ~(WindowVisibility::PianoOnSpectrum | WindowVisibility::StaffOnSpectrum);
    }
    return Builder(layout, input, grid, flags).run();
}

// Pane edges are one past the last pixel, so the width is a plain difference: 100 to 300 is 200
// wide. An empty pane yields width or height 0, which place() tests for.
QRect paneGeometry(const MainViewLayout::Pane& pane)
{
    const MainViewLayout::Rect& r = pane.rect;
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

namespace {

// Walks the child slots in a fixed order and records one placement for each, including the hidden
// ones, so that the caller learns which slots to empty.
class Placer
{
public:
    Placer(const MainViewLayout& grid, const PlacementInput& input) : grid(grid), input(input) {}

    bool has(int n) const { return (input.flags & bitOf(n)) != 0; }

    // Returns whether the view exists after its placement.
    bool place(ChildKind kind, bool show, int32_t pane, bool copy, bool enforceMinimum, int32_t axis = -1)
    {
        const MainViewLayout::Pane& p = grid.getPane(pane);
        ChildPlacement c;
        c.kind = kind;
        c.pane = pane;
        c.frequencyAxis = axis;
        QRect r = paneGeometry(p);
        // Tested before the minimum is applied: a pane 4 pixels wide grows to a minimum of 10, but
        // one of width 0 counts as hidden and is not enlarged.
        c.shown = show && r.width() > 0 && r.height() > 0;
        if (c.shown) {
            if (copy) {
                c.copyPaneValues = true;
                c.offset = p.userValues[0];
                c.second = p.userValues[1];
                c.extent = p.userValues[2];
                // If the layout left the pane's flag undecided, labelMode stays -1.
                if (p.isVisibilityDecided())
                    c.labelMode = p.isVisible() ? 1 : 0;
            }
            if (enforceMinimum) {
                const int32_t m = input.minimumChildSize;
                if (r.width() < m)
                    r.setWidth(m);
                if (r.height() < m)
                    r.setHeight(m);
            }
            c.geometry = r;
        }
        result.push_back(c);
        return c.shown;
    }

    void filler(int32_t pane, bool show, FillerImage image)
    {
        // place() has just appended this slot's record, so back() is the right one to complete.
        if (place(ChildKind::FillerPanel, show, pane, false, false))
            result.back().image = image;
    }

    std::vector<ChildPlacement> run()
    {
        const bool ruler = place(ChildKind::TimeRuler, has(3), PaneTimeRuler, false, true);
        place(ChildKind::TimeRulerTimeScale, has(20) && has(3) && ruler, PaneTimeRulerTimeScale, true, true);

        // The main view always exists and takes its pane as it is; the
        // secondary one keeps a usable size.
        ChildPlacement main;
        main.kind = ChildKind::MainAnalyzer;
        main.pane = PaneMainAnalyzer;
        main.shown = true;
        main.geometry = paneGeometry(grid.getPane(PaneMainAnalyzer));
        result.push_back(main);
        const bool hasSecondary = AnalyzerDisplayMode::fromType(input.displayType)->showsBoth();
        if (hasSecondary) {
            ChildPlacement secondary;
            secondary.kind = ChildKind::SecondaryAnalyzer;
            secondary.pane = PaneSecondaryAnalyzer;
            secondary.shown = true;
            QRect r = paneGeometry(grid.getPane(PaneSecondaryAnalyzer));
            // Unlike in place(), even an empty pane is raised to the minimum here, so the
            // secondary view exists whenever the mode shows both.
            r.setWidth(std::max(r.width(), input.minimumChildSize));
            r.setHeight(std::max(r.height(), input.minimumChildSize));
            secondary.geometry = r;
            result.push_back(secondary);
        }

        place(ChildKind::FreqViewMarkerView, has(17), PaneSpectrogramMarkers, false, true);
        place(ChildKind::TimeRulerMarkerView, has(18), PaneTimeRulerMarkers, false, true);
        const bool wave = place(ChildKind::WaveView, has(7), PaneWaveView, false, true);

        // Piano strips with the converter in mode 1, keyboards otherwise;
        // the other kind's slots are emptied.
        const ChildKind pianoKind = input.converterMode == 1 ? ChildKind::KeyboardView : ChildKind::Keyboard;
        const ChildKind otherKind = input.converterMode == 1 ? ChildKind::Keyboard : ChildKind::KeyboardView;
        // Placed with show = false to produce the records that empty the other kind's two slots,
        // one for each frequency axis.
        place(otherKind, false, PaneKeyboard, false, true, 0);
        place(otherKind, false, PaneSecondKeyboard, false, true, 1);
        place(ChildKind::AmbitusView, has(1), PaneStaff, false, true, 0);
        place(pianoKind, has(0), PaneKeyboard, false, true, 0);
        place(ChildKind::AmbitusView, has(22), PaneSecondStaff, false, true, 1);
        place(pianoKind, has(21), PaneSecondKeyboard, false, true, 1);

        const bool waveOrEgg = has(7) || has(16);
        filler(9, waveOrEgg, FillerImage::None);
        filler(10, waveOrEgg, FillerImage::None);
        filler(28, has(3), FillerImage::FrameH);
        filler(34, waveOrEgg, FillerImage::FrameH);
        // The divider stands upright in both the vertical and the mixed layout, and those are the
        // ones with a vertical spectrogram axis.
        filler(39, hasSecondary, input.spectrogramFrequencyVertical ? FillerImage::FrameV : FillerImage::FrameH);
        filler(41, has(17), FillerImage::None);
        filler(42, has(17), FillerImage::None);
        filler(17, has(13) || has(14), FillerImage::FrameV);
        filler(45, has(13) && has(14), FillerImage::FrameH);
        filler(46, has(7) && has(16), FillerImage::FrameH);

        // The length is filled in only when the scale is shown; place() returns false otherwise
        // and the record keeps -1.
        if (place(ChildKind::FreqViewFrequencyScale, has(6), PaneFrequencyScale, true, true, 0))
            result.back().scaleLength = paneGeometry(grid.getPane(PaneFrequencyScale)).height();
        if (place(ChildKind::FreqViewFrequencyScale, has(6), PaneSecondFrequencyScale, true, true, 1))
            result.back().scaleLength = 0;
        place(ChildKind::WaveViewTimeScale, has(4) && has(7) && wave, PaneWaveViewTimeScale, true, true);
        // Has no bit of its own: it disappears when its pane is empty, which happens when the wave
        // view has no height or the scale column no width.
        place(ChildKind::AmplitudeScale, true, PaneAmplitudeScale, true, true);
        place(ChildKind::FreqViewTimeScale, has(2), PaneFrequencyViewTimeScale, true, true);
        place(ChildKind::FreqViewIntensityScale, has(5), PaneIntensityScale, true, true);
        // These four pass no minimum, so a view squeezed by the short-term column keeps its pane's
        // exact size and does not overlap its neighbour.
        place(ChildKind::AudioStatusBarView, has(13), PaneAudioStatusBar, false, false);
        place(ChildKind::EggStatusBarView, has(14), PaneEggStatusBar, false, false);
        place(ChildKind::ShortTermAudioView, has(13), PaneShortTermAudio, false, false);
        place(ChildKind::ShortTermEggView, has(14), PaneShortTermEgg, false, false);
        const bool egg = place(ChildKind::EggHistoryView, has(16), PaneEggHistory, false, true);
        // Follows the actual fate of the history view: if that view's pane came out empty, its
        // time scale is dropped even with bit 16 set.
        place(ChildKind::EggHistoryTimeScale, has(16) && egg, PaneEggHistoryTimeScale, true, true);
        place(ChildKind::EggHistoryScale, has(16), PaneEggHistoryScale, true, true);
        return result;
    }

private:
    const MainViewLayout& grid;
    const PlacementInput& input;
    std::vector<ChildPlacement> result;
};

} // namespace

std::vector<ChildPlacement> placeChildViews(const MainViewLayout& grid, const PlacementInput& input)
{
    return Placer(grid, input).run();
}

// Display types other than 1 get a spectrogram as main view, type 0 included. The planned main
// view is never None, so the initial placeholder is always replaced. Going from 1 to 3 replaces
// the main spectrum by a spectrogram and creates a secondary spectrum; going back replaces the
// main view and plans None for the secondary, which deletes it.
AnalyzerViewPlan planAnalyzerViews(int32_t displayType, AnalyzerKind currentMain, AnalyzerKind currentSecondary)
{
    AnalyzerViewPlan plan;
    plan.main = displayType == 1 ? AnalyzerKind::Spectrum : AnalyzerKind::Spectrogram;
    plan.replaceMain = currentMain != plan.main;
    plan.secondary = displayType == 3 ? AnalyzerKind::Spectrum : AnalyzerKind::None;
    plan.replaceSecondary = currentSecondary != plan.secondary;
    return plan;
}

} // namespace PaneLayout
