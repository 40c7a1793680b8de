#include "DocumentView/PaneLayoutBuilder.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// gtest prints a rectangle as its four coordinates.
static void PrintTo(const MainViewLayout::Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

using namespace PaneLayout;
using Rect = MainViewLayout::Rect;

namespace {

// All expectations below are worked out by hand from these inputs. Grid
// coordinates: left, top, right, bottom with right and bottom one past the
// last pixel, so a 1200 x 800 window is (0, 0, 1200, 800) and a pane's width
// is right - left. dv = 5, thin = 3, piano = 70 (96 dpi).
constexpr int defaultWord = 0x16054F; // bits 0 1 2 3 6 8 10 17 18 20

Sizes testSizes()
{
    Sizes s;
    s.statusBarHeight = 20;           // H1
    s.timeScaleHeight = 18;           // H2
    s.timeScaleWidth = 40;
    s.frequencyScaleWidth = 50;
    s.frequencyScaleHeight = 30;
    s.secondFrequencyScaleHeight = 28;
    s.intensityScaleWidth = 45;
    s.amplitudeScaleWidth = 55;
    s.contactQuotientScaleWidth = 35;
    s.markerStripHeight = 14;         // B = 14 + 3 = 17
    s.staffSize[0] = 60;
    s.staffSize[1] = 48;
    return s;
}

Input testInput(int width = 1200, int height = 800)
{
    Input in;
    in.windowRect = QRect(0, 0, width, height);
    in.sizes = testSizes();
    in.metrics = Metrics::forFactors(1.0, 1.0);
    return in;
}

struct PaneRect
{
    int pane;
    Rect rect;
};

struct PaneValues
{
    int pane;
    int offset;
    int second;
    int extent;
};

const Rect zero{0, 0, 0, 0};

void expectPanes(const MainViewLayout& grid, const std::vector<PaneRect>& rows)
{
    for (const PaneRect& row : rows) {
        SCOPED_TRACE("pane " + std::to_string(row.pane));
        EXPECT_EQ(grid.getPane(row.pane).rect, row.rect);
    }
}

void expectValues(const MainViewLayout& grid, const std::vector<PaneValues>& rows)
{
    for (const PaneValues& row : rows) {
        SCOPED_TRACE("values of pane " + std::to_string(row.pane));
        const MainViewLayout::Pane& p = grid.getPane(row.pane);
        EXPECT_EQ(p.userValues[0], row.offset);
        EXPECT_EQ(p.userValues[1], row.second);
        EXPECT_EQ(p.userValues[2], row.extent);
    }
}

class PaneLayoutBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override { DpiScale::setDpiForTesting(96, 96); }
    void TearDown() override { DpiScale::setDpiForTesting(96, 96); }

    int32_t run(const Input& input)
    {
        return computeLayout(layout, input, grid);
    }

    Options::WindowLayout layout;
    MainViewLayout grid{PaneCount};
};

// The time-ruler area at the bottom of every 1200 x 800 case with the
// default word and the ruler at the bottom:
//   node 17: 800 x -0.2 = -160 -> cut at 640
//   node 25: dv below the cut -> strip 28 640..645, area 48 645..800 (h 155)
//   B = 17, C = 18: 155 >= 17 + 3 x 18 keeps both
//   node 36: B -> markers 40 645..662; node 32: -18 -> ruler 3 662..782, scale 36 782..800
const std::vector<PaneRect> bottomRuler = {
    {16, {0, 0, 1200, 640}},
    {28, {0, 640, 1200, 645}},
    {48, {0, 645, 1200, 800}},
    {40, {0, 645, 1200, 662}},
    {3, {0, 662, 1200, 782}},
    {36, {0, 782, 1200, 800}},
    {24, zero},                 // node 21 gives all to its first part
    {32, {0, 0, 1200, 640}},    // no short-term column: node 6 gives all
    {17, zero},                 // the short-term column's strip and panes
    {20, zero},
    {21, zero},
    {22, zero},
    {23, zero},
};

// Default word, vertical spectrogram (types 0 and 2): bit 5 follows bit 2.
//   node 20: no wave or EGG history -> size 0, the whole 0..640 below
//   node 3: -H2 -> 0..622 above, time-scale row 622..640
//   node 27: markers 17 -> strip row 0..17, views 17..622
//   node 1: staff 60; node 11: piano 70 -> 60..130; node 8: colW 50 -> 130..180
//   node 13: all -> main view 180..1200
//   node 37: -(width of pane 1 = 1020) from 1200 -> 180
//   node 9: all -> time scale 4 across the whole row
const std::vector<PaneRect> verticalSpectrogram = {
    {2, {0, 17, 60, 622}},
    {0, {60, 17, 130, 622}},
    {6, {130, 17, 180, 622}},
    {15, {180, 17, 1200, 622}},
    {1, {180, 17, 1200, 622}},
    {11, zero},
    {31, zero},
    {41, {0, 0, 180, 17}},
    {30, {180, 0, 1200, 17}},
    {37, zero},
    {42, zero},
    {4, {0, 622, 1200, 640}},
    {38, zero},
    {5, zero},
    {34, zero},                 // node 29 cuts an empty first part
    {8, zero},
    {14, zero},
    {25, zero},
    {9, zero},
};
// pane 4: offset = left of pane 1 = 180, extent = height of pane 1 = 605;
// pane 5 as pane 4 without a secondary view; pane 36: 12 and 2.
const std::vector<PaneValues> verticalSpectrogramValues = {
    {4, 180, 0, 605}, {5, 180, 0, 605}, {36, 12, 2, 0}, {19, 180, 0, 0}, {14, 0, 0, 0}};

struct LayoutCase
{
    const char* name;
    int displayType;
    bool spectrogramVertical;
    bool spectrumVertical;
    int word;
    int expectedFlags;
    std::vector<PaneRect> panes;
    std::vector<PaneValues> values;
};

} // namespace

TEST_F(PaneLayoutBuilderTest, DisplayTypesAndOrientationsGiveTheHandWorkedRectangles)
{
    const std::vector<LayoutCase> cases = {
        {"type 2, vertical", 2, true, true, defaultWord, defaultWord | 0x20, verticalSpectrogram,
         verticalSpectrogramValues},
        {"type 0 lays out like type 2", 0, true, true, defaultWord, defaultWord | 0x20, verticalSpectrogram,
         verticalSpectrogramValues},
        // Spectrum alone, vertical: bit 2 cleared, bit 5 stays off, staff and
        // piano follow bits 22 and 21 (off).
        //   node 3: neither bit 2 nor intensity -> all, no time-scale row
        //   node 27: 0..17 markers, 17..640 views; nodes 1, 11 size 0
        //   node 8: colW 50 -> scale 0..50, view 50..1200
        {"type 1, vertical", 1, true, true, defaultWord, defaultWord & ~0x4,
         {{6, {0, 17, 50, 640}},
          {1, {50, 17, 1200, 640}},
          {2, zero},
          {0, zero},
          {41, {0, 0, 50, 17}},
          {30, {50, 0, 1200, 17}},
          {4, zero},
          {5, zero}},
         {{4, 50, 0, 623}}},
        // Spectrum alone with the intensity scale: it takes the bottom row.
        //   node 3: -18 -> 622; node 9: size 0 -> pane 4 empty;
        //   node 35: size 0 -> pane 5 = the whole row 622..640
        {"type 1, vertical, intensity", 1, true, true, defaultWord | 0x20, (defaultWord | 0x20) & ~0x4,
         {{1, {50, 17, 1200, 622}}, {4, zero}, {38, zero}, {5, {0, 622, 1200, 640}}},
         {{5, 50, 0, 605}}},
        // Spectrum alone, horizontal: cw = 0 (bits 2 and 5 off).
        //   node 3: 0 -> all to its second part 0..1200
        //   nodes 1, 11: all (no staff, no piano); node 8: -30 -> 610
        //   node 13: fraction 0 -> main view the whole 0..610
        {"type 1, horizontal", 1, false, false, defaultWord, defaultWord & ~0x4,
         {{15, {0, 0, 1200, 610}},
          {6, {0, 610, 1200, 640}},
          {1, {0, 0, 1200, 610}},
          {2, zero},
          {0, zero},
          {11, zero},
          {4, zero},
          {5, zero}},
         {}},
        // Both, vertical: S. bit 5 = bit 2 = 1, showIntensity.
        //   node 13: 1020 x 0.6180339887 = 630.39 -> 630, main 180..810
        //   node 14: dv -> strip 31 810..815, secondary 11 815..1200 (385)
        //   node 33: -(385 + 5) -> 810; node 37: -630 from 810 -> 180
        //   node 34: dv -> 37 810..815, 42 815..1200
        //   node 9: -390 -> time scale 0..810; node 35: dv -> 38, intensity 815..1200
        //   pane 39: union of the handles of divider 9 (x 810..815, y 0..640),
        //   grown 1 up and down, clipped to the window: 0..641
        {"type 3, both vertical", 3, true, true, defaultWord, defaultWord | 0x20,
         {{1, {180, 17, 810, 622}},
          {31, {810, 17, 815, 622}},
          {11, {815, 17, 1200, 622}},
          {41, {0, 0, 180, 17}},
          {30, {180, 0, 810, 17}},
          {37, {810, 0, 815, 17}},
          {42, {815, 0, 1200, 17}},
          {4, {0, 622, 810, 640}},
          {38, {810, 622, 815, 640}},
          {5, {815, 622, 1200, 640}},
          {39, {810, 0, 815, 641}}},
         {{4, 180, 0, 605}, {5, 0, 0, 605}}},
        // Mixed: vertical spectrogram, horizontal spectrum. bit 5 keeps its 0.
        //   side = 60 + 70 + 50 = 180; w = (1200 - 180) x 0.618... = 630.39 -> 630
        //   node 38: 810 -> spectrogram area 0..810; node 39: strip 810..815
        //   V inside 0..810 as the default, main view 180..810
        //   node 40: 0 (no bit 5); nodes 42, 43: all; node 41: -28 -> 612
        {"type 3, mixed", 3, true, false, defaultWord, defaultWord,
         {{39, {810, 0, 815, 640}},
          {1, {180, 17, 810, 622}},
          {30, {180, 0, 810, 17}},
          {4, {0, 622, 810, 640}},
          {5, zero},
          {44, zero},
          {43, zero},
          {11, {815, 0, 1200, 612}},
          {7, {815, 612, 1200, 640}}},
         {{4, 180, 0, 605}, {5, 0, 0, 612}}},
        // Mixed with the spectrum's staff and piano:
        //   node 42: -48 -> staff 44 592..640; node 43: -70 -> piano 43 522..592
        //   node 41: -28 -> spectrum 0..494, its scale 7 494..522
        {"type 3, mixed, spectrum staff and piano", 3, true, false, defaultWord | 0x600000,
         defaultWord | 0x600000,
         {{44, {815, 592, 1200, 640}},
          {43, {815, 522, 1200, 592}},
          {11, {815, 0, 1200, 494}},
          {7, {815, 494, 1200, 522}}},
         {}},
        // Spectrogram, horizontal: bit 2 on -> bit 5 = no secondary = 0;
        // cw = time-scale width 40.
        //   node 3: 40 -> time-scale column 0..40, views 40..1200
        //   node 1: -60 -> staff 580..640; node 11: -70 -> piano 510..580
        //   node 8: -30 -> scale 6 480..510; node 13: 0 -> main 0..480
        //   node 26: 0 -> time scale 4 the whole column
        {"type 2, horizontal", 2, false, false, defaultWord, defaultWord,
         {{2, {40, 580, 1200, 640}},
          {0, {40, 510, 1200, 580}},
          {6, {40, 480, 1200, 510}},
          {15, {40, 0, 1200, 480}},
          {1, {40, 0, 1200, 480}},
          {11, zero},
          {31, zero},
          {4, {0, 0, 40, 640}},
          {5, zero},
          {37, zero}},
         {{4, 40, 0, 480}, {5, 40, 0, 480}}},
        // Both horizontal: bit 5 = bit 2 = 1; cw = max(40, 45) = 45.
        //   node 8 area 45..1200 x 0..480
        //   node 13: 480 x -0.618... = -296.66 -> -297: main 183..480
        //   node 39: -dv -> secondary 0..178, strip 31 178..183
        //   node 26: height of 11 + dv = 183 -> time scale 4 183..640
        //   node 28: -dv -> intensity 5 0..178, strip 37 178..183
        //   pane 39: union of both strips, 0..1200 x 178..183
        {"type 3, both horizontal", 3, false, false, defaultWord, defaultWord | 0x20,
         {{1, {45, 183, 1200, 480}},
          {11, {45, 0, 1200, 178}},
          {31, {45, 178, 1200, 183}},
          {4, {0, 183, 45, 640}},
          {5, {0, 0, 45, 178}},
          {37, {0, 178, 45, 183}},
          {39, {0, 178, 1200, 183}}},
         {{4, 45, 0, 297}, {5, 0, 0, 178}}},
        // Vertical spectrogram with wave view, its time scale, EGG history
        // and its time scale (bits 7, 4, 16, 23): bit 19 = bit 7;
        // colW = max(50, 55, 35) = 55.
        //   node 20: 640 x 0.25 = 160; node 29: -dv -> area 0..155, strip 34 155..160
        //   node 3: 160..622; node 27: markers 160..177; staff 0..60, piano 60..130,
        //   scale 130..185, main 185..1200 (rows 177..622)
        //   node 10: 70 + 60 = 130 -> filler 9 0..130
        //   node 22: 155 x 0.5 = 77.5 -> 78; node 45: thin -> 46 78..81
        //   node 24: 55 -> EGG scale 47 130..185; node 23: -18 -> EGG 81..137, its scale 137..155
        //   node 2: 55 -> amplitude 14 130..185; node 31: -18 -> wave 0..60, its scale 60..78
        {"type 2, wave view and EGG history", 2, true, true, defaultWord | 0x810090,
         defaultWord | 0x810090 | 0x80000 | 0x20,
         {{34, {0, 155, 1200, 160}},
          {9, {0, 0, 130, 155}},
          {14, {130, 0, 185, 78}},
          {8, {185, 0, 1200, 60}},
          {35, {185, 60, 1200, 78}},
          {46, {130, 78, 1200, 81}},
          {47, {130, 81, 185, 155}},
          {25, {185, 81, 1200, 137}},
          {26, {185, 137, 1200, 155}},
          {6, {130, 177, 185, 622}},
          {1, {185, 177, 1200, 622}},
          {30, {185, 160, 1200, 177}},
          {4, {0, 622, 1200, 640}}},
         {{14, 0, 0, 60}, {47, 0, 0, 56}, {4, 185, 0, 445}}},
    };

    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        layout = Options::WindowLayout();
        layout.windowVisibility = c.word;
        layout.spectrogramFrequencyVertical = c.spectrogramVertical;
        layout.spectrumFrequencyVertical = c.spectrumVertical;
        Input in = testInput();
        in.displayType = c.displayType;
        EXPECT_EQ(run(in), c.expectedFlags);
        EXPECT_EQ(layout.windowVisibility, c.word) << "the record's word is not changed";
        expectPanes(grid, bottomRuler);
        expectPanes(grid, c.panes);
        expectValues(grid, c.values);
    }
}

TEST_F(PaneLayoutBuilderTest, TimeRulerOffGivesAllHeightToTheViewsWithoutADividerHandle)
{
    // Top: node 17 fraction 0 empties the first part; bottom: fraction 1.0
    // reaches the far edge and empties the second.
    for (bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "ruler on top" : "ruler at the bottom");
        layout.windowVisibility = defaultWord & ~0x8;
        layout.timeRulerOnTop = onTop;
        run(testInput());
        expectPanes(grid, {{16, {0, 0, 1200, 800}}, {32, {0, 0, 1200, 800}}, {48, zero}, {28, zero}, {3, zero},
                           {36, zero}, {40, zero}});
        const int node25 = grid.findSplitIndex(25);
        ASSERT_GT(node25, 0);
        EXPECT_EQ(grid.getSplits()[size_t(node25)].dividerId, -1);
        QRect area;
        bool horizontal = false;
        EXPECT_FALSE(grid.getDividerExtent(DividerTimeRuler, -1, area, horizontal));
    }
}

TEST_F(PaneLayoutBuilderTest, RulerMarkersAndTimeScaleNeedThreeTimesTheirHeight)
{
    // timeRulerHeight2 0.1 at the bottom: node 17 cuts height x 0.1 off,
    // node 25 takes dv of it: h = height / 10 - 5. B = 17, C = 18.
    struct Case
    {
        int windowHeight;
        int word;
        int markerHeight; // of pane 40
        int scaleHeight;  // of pane 36
    };
    const int both = defaultWord;
    const int markersOnly = defaultWord & ~0x100000;
    const int scaleOnly = defaultWord & ~0x40000;
    const Case cases[] = {
        {760, both, 17, 18},        // h 71 = B + 3C: both stay
        {750, both, 0, 18},         // h 70 < 71: markers go, 70 >= 54 keeps the scale
        {590, both, 0, 18},         // h 54 = 3C
        {580, both, 0, 0},          // h 53 < 54
        {560, markersOnly, 17, 0},  // h 51 = 3B
        {550, markersOnly, 0, 0},   // h 50 < 51
        {590, scaleOnly, 0, 18},    // h 54 = 3C
        {580, scaleOnly, 0, 0},     // h 53
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.windowHeight) + " word " + std::to_string(c.word));
        layout = Options::WindowLayout();
        layout.windowVisibility = c.word;
        layout.timeRulerHeight2 = 0.1;
        run(testInput(1200, c.windowHeight));
        const Rect area = grid.getPane(PaneTimeRulerArea).rect;
        const Rect markers = grid.getPane(PaneTimeRulerMarkers).rect;
        const Rect scale = grid.getPane(PaneTimeRulerTimeScale).rect;
        const Rect ruler = grid.getPane(PaneTimeRuler).rect;
        EXPECT_EQ(markers.bottom - markers.top, c.markerHeight);
        EXPECT_EQ(scale.bottom - scale.top, c.scaleHeight);
        EXPECT_EQ(ruler.bottom - ruler.top, area.bottom - area.top - c.markerHeight - c.scaleHeight);
        EXPECT_EQ(ruler.bottom, c.scaleHeight ? scale.top : c.windowHeight);
    }
}

TEST_F(PaneLayoutBuilderTest, ShortTermColumnSplitsBetweenAudioAndEgg)
{
    // Column: node 6 1200 x 0.6180339887 = 741.6 -> 742; node 5 strip 742..747,
    // the views 747..1200 over 0..640. H1 = 20, thin = 3.
    struct Case
    {
        const char* name;
        int bits;
        bool audioShown; // displayShortTermAudio / DAudio
        std::vector<PaneRect> panes;
    };
    const std::vector<Case> cases = {
        // node 15: 640 x 0.5 = 320; node 44: -thin -> 317, strip 45 317..320
        // node 4: -20 -> audio 0..297, its bar 297..317; node 7: EGG 320..620, bar 620..640
        {"both", 0x6000, true,
         {{20, {747, 0, 1200, 297}},
          {21, {747, 297, 1200, 317}},
          {45, {747, 317, 1200, 320}},
          {22, {747, 320, 1200, 620}},
          {23, {747, 620, 1200, 640}}}},
        // node 15: fraction 1.0 -> all to audio
        {"audio alone", 0x2000, true,
         {{20, {747, 0, 1200, 620}}, {21, {747, 620, 1200, 640}}, {45, zero}, {22, zero}, {23, zero}}},
        // node 15: fraction 0 -> the audio half is empty
        {"EGG alone", 0x4000, true,
         {{20, zero}, {21, zero}, {45, zero}, {22, {747, 0, 1200, 620}}, {23, {747, 620, 1200, 640}}}},
        // Both bits, but no short-term audio content chosen: laid out as EGG alone.
        {"both bits, audio content off", 0x6000, false,
         {{20, zero}, {21, zero}, {45, zero}, {22, {747, 0, 1200, 620}}, {23, {747, 620, 1200, 640}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout = Options::WindowLayout();
        layout.windowVisibility = defaultWord | c.bits;
        layout.displayShortTermAudio = c.audioShown;
        layout.displayShortTermDAudio = c.audioShown;
        run(testInput());
        expectPanes(grid, {{32, {0, 0, 742, 640}}, {17, {742, 0, 747, 640}}, {13, zero}, {18, zero}});
        expectPanes(grid, c.panes);
    }
}

TEST_F(PaneLayoutBuilderTest, SecondWindowFlagOffHidesPianoAndStaff)
{
    struct Case
    {
        const char* name;
        int displayType;
        int word;
        bool secondWindowFlag;
        int expectedFlags;
        std::vector<PaneRect> panes;
    };
    const std::vector<Case> cases = {
        // nodes 1 and 11 size 0: scale 0..50, main 50..1200
        {"spectrogram, flag off", 2, defaultWord, false, (defaultWord | 0x20) & ~0x3,
         {{2, zero}, {0, zero}, {6, {0, 17, 50, 622}}, {1, {50, 17, 1200, 622}}}},
        {"spectrum with its staff and piano, flag off", 1, defaultWord | 0x600000, false,
         (defaultWord | 0x600000) & ~0x600007,
         {{2, zero}, {0, zero}, {6, {0, 17, 50, 640}}, {1, {50, 17, 1200, 640}}}},
        // staff 0..60, piano 60..130, scale 130..180
        {"spectrum with its staff and piano, flag on", 1, defaultWord | 0x600000, true,
         (defaultWord | 0x600000) & ~0x4,
         {{2, {0, 17, 60, 640}}, {0, {60, 17, 130, 640}}, {6, {130, 17, 180, 640}}, {1, {180, 17, 1200, 640}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout = Options::WindowLayout();
        layout.windowVisibility = c.word;
        Input in = testInput();
        in.displayType = c.displayType;
        in.secondWindowFlag = c.secondWindowFlag;
        EXPECT_EQ(run(in), c.expectedFlags);
        expectPanes(grid, c.panes);
    }
}

TEST_F(PaneLayoutBuilderTest, PlacementIndexOverridesTimeRulerOnTop)
{
    // On top: node 17 800 x 0.2 = 160; node 25 -dv -> area 48 0..155, strip
    // 28 155..160 (its handle the second part); markers 0..17; node 32 -18
    // -> ruler 17..137, scale 137..155; the views 160..800.
    const std::vector<PaneRect> top = {{48, {0, 0, 1200, 155}}, {28, {0, 155, 1200, 160}},
                                       {40, {0, 0, 1200, 17}},  {3, {0, 17, 1200, 137}},
                                       {36, {0, 137, 1200, 155}}, {32, {0, 160, 1200, 800}}};
    struct Case
    {
        int placementIndex;
        bool timeRulerOnTop;
        bool expectTop;
    };
    const Case cases[] = {{1, false, true}, {2, true, false}, {0, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.placementIndex) + (c.timeRulerOnTop ? " on top" : " bottom"));
        layout = Options::WindowLayout();
        layout.timeRulerOnTop = c.timeRulerOnTop;
        Input in = testInput();
        in.placementIndex = c.placementIndex;
        run(in);
        expectPanes(grid, c.expectTop ? top : bottomRuler);
        const int node25 = grid.findSplitIndex(25);
        ASSERT_GT(node25, 0);
        EXPECT_EQ(grid.getSplits()[size_t(node25)].dividerKind,
                  c.expectTop ? MainViewLayout::SecondHalf : MainViewLayout::FirstHalf);
        EXPECT_EQ(layout.timeRulerOnTop, c.timeRulerOnTop) << "only this window is affected";
    }
}

TEST_F(PaneLayoutBuilderTest, EveryRunRaisesSmallPaneFractionsInTheRecord)
{
    struct Case
    {
        double waveIn, rulerIn, waveOut, rulerOut;
    };
    const Case cases[] = {
        {0.05, 0.02, 0.1, 0.1},
        {0.25, 0.2, 0.25, 0.2},
        {0.1, 0.1, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        layout.waveViewHeight2 = c.waveIn;
        layout.timeRulerHeight2 = c.rulerIn;
        run(testInput());
        EXPECT_DOUBLE_EQ(layout.waveViewHeight2, c.waveOut);
        EXPECT_DOUBLE_EQ(layout.timeRulerHeight2, c.rulerOut);
    }
    // The raised fraction is the one laid out: 800 x -0.1 -> the ruler part 720..800.
    layout.timeRulerHeight2 = 0.01;
    run(testInput());
    EXPECT_EQ(grid.getPane(16).rect, (Rect{0, 0, 1200, 720}));
}

TEST_F(PaneLayoutBuilderTest, MetricsFollowTheScreenScale)
{
    struct Case
    {
        double factor;
        Metrics expected;
    };
    // divider 5 x f, thin = divider x 0.618, piano 70 x f, 1 x f, 12 x f,
    // 2 x f, 10 x f; halves round up.
    const Case cases[] = {
        {1.0, {5, 3, 70, 1, 12, 2, 10}},
        {1.25, {6, 4, 88, 1, 15, 3, 13}},   // 6.25, 3.708, 87.5, 1.25, 15, 2.5, 12.5
        {1.5, {8, 5, 105, 2, 18, 3, 15}},   // 7.5, 4.944, 105, 1.5, 18, 3, 15
        {2.0, {10, 6, 140, 2, 24, 4, 20}},  // 10, 6.18
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const Metrics m = Metrics::forFactors(c.factor, c.factor);
        EXPECT_EQ(m.divider, c.expected.divider);
        EXPECT_EQ(m.thinDivider, c.expected.thinDivider);
        EXPECT_EQ(m.pianoWidth, c.expected.pianoWidth);
        EXPECT_EQ(m.coverGrowY, c.expected.coverGrowY);
        EXPECT_EQ(m.rulerScaleOffset, c.expected.rulerScaleOffset);
        EXPECT_EQ(m.rulerScaleSecond, c.expected.rulerScaleSecond);
        EXPECT_EQ(m.minimumChildSize, c.expected.minimumChildSize);
    }
    DpiScale::setDpiForTesting(144, 144);
    EXPECT_EQ(Metrics::fromScreen().divider, 8);
    EXPECT_EQ(Metrics::fromScreen().pianoWidth, 105);
}

// ---- child placement

namespace {

std::optional<ChildPlacement> findChild(const std::vector<ChildPlacement>& children, ChildKind kind, int pane)
{
    for (const ChildPlacement& c : children)
        if (c.kind == kind && c.pane == pane)
            return c;
    return std::nullopt;
}

struct ChildCase
{
    ChildKind kind;
    int pane;
    bool shown;
    QRect geometry;
};

void expectChildren(const std::vector<ChildPlacement>& children, const std::vector<ChildCase>& rows)
{
    for (const ChildCase& row : rows) {
        SCOPED_TRACE("child in pane " + std::to_string(row.pane) + " kind " + std::to_string(int(row.kind)));
        const auto c = findChild(children, row.kind, row.pane);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->shown, row.shown);
        if (row.shown) {
            EXPECT_EQ(c->geometry, row.geometry);
        }
    }
}

} // namespace

TEST_F(PaneLayoutBuilderTest, DefaultLayoutPlacesItsChildrenAtTheirPanes)
{
    const int flags = run(testInput());
    PlacementInput in;
    in.flags = flags;
    const auto children = placeChildViews(grid, in);
    // QRect(left, top, right - left, bottom - top) of the rectangles above.
    expectChildren(children, {
        {ChildKind::TimeRuler, 3, true, QRect(0, 662, 1200, 120)},
        {ChildKind::TimeRulerTimeScale, 36, true, QRect(0, 782, 1200, 18)},
        {ChildKind::MainAnalyzer, 1, true, QRect(180, 17, 1020, 605)},
        {ChildKind::FreqViewMarkerView, 30, true, QRect(180, 0, 1020, 17)},
        {ChildKind::TimeRulerMarkerView, 40, true, QRect(0, 645, 1200, 17)},
        {ChildKind::WaveView, 8, false, {}},
        {ChildKind::AmbitusView, 2, true, QRect(0, 17, 60, 605)},
        {ChildKind::Keyboard, 0, true, QRect(60, 17, 70, 605)},
        {ChildKind::KeyboardView, 0, false, {}},
        {ChildKind::AmbitusView, 44, false, {}},
        {ChildKind::FillerPanel, 28, true, QRect(0, 640, 1200, 5)},
        {ChildKind::FillerPanel, 41, true, QRect(0, 0, 180, 17)},
        {ChildKind::FillerPanel, 42, false, {}},  // bit 17, but an empty pane
        {ChildKind::FillerPanel, 39, false, {}},
        {ChildKind::FreqViewFrequencyScale, 6, true, QRect(130, 17, 50, 605)},
        {ChildKind::FreqViewFrequencyScale, 7, false, {}},
        {ChildKind::AmplitudeScale, 14, false, {}},
        {ChildKind::FreqViewTimeScale, 4, true, QRect(0, 622, 1200, 18)},
        {ChildKind::FreqViewIntensityScale, 5, false, {}},  // bit 5 set, pane empty
        {ChildKind::ShortTermAudioView, 20, false, {}},
    });
    EXPECT_FALSE(findChild(children, ChildKind::SecondaryAnalyzer, 11).has_value());

    const auto rulerScale = *findChild(children, ChildKind::TimeRulerTimeScale, 36);
    EXPECT_TRUE(rulerScale.copyPaneValues);
    EXPECT_EQ(rulerScale.offset, 12);
    EXPECT_EQ(rulerScale.second, 2);
    EXPECT_EQ(rulerScale.labelMode, 1);
    const auto timeScale = *findChild(children, ChildKind::FreqViewTimeScale, 4);
    EXPECT_EQ(timeScale.offset, 180);
    EXPECT_EQ(timeScale.extent, 605);
    EXPECT_EQ(timeScale.labelMode, 1);
    const auto frequencyScale = *findChild(children, ChildKind::FreqViewFrequencyScale, 6);
    EXPECT_EQ(frequencyScale.labelMode, 0);
    EXPECT_EQ(frequencyScale.scaleLength, 605);
    EXPECT_EQ(findChild(children, ChildKind::FillerPanel, 28)->image, FillerImage::FrameH);
    EXPECT_FALSE(findChild(children, ChildKind::TimeRuler, 3)->copyPaneValues);
}

TEST_F(PaneLayoutBuilderTest, SmallPanesGetTheMinimumSizeUnlessTheyAreEmptyOrFollowTheirPaneExactly)
{
    struct Case
    {
        const char* name;
        int word;
        Sizes sizes;
        std::vector<ChildCase> children;
    };
    Sizes narrowStaff = testSizes();
    narrowStaff.staffSize[0] = 4;       // staff 0..4
    Sizes noStaff = testSizes();
    noStaff.staffSize[0] = 0;           // node 1 size 0: pane 2 empty
    Sizes thinBars = testSizes();
    thinBars.statusBarHeight = 4;       // audio alone: 0..636, bar 636..640
    Sizes lowMarkers = testSizes();
    lowMarkers.markerStripHeight = 2;   // B = 5: markers 645..650
    const std::vector<Case> cases = {
        {"narrow staff: width 10", defaultWord, narrowStaff,
         {{ChildKind::AmbitusView, 2, true, QRect(0, 17, 10, 605)}}},
        {"no staff width: deleted", defaultWord, noStaff, {{ChildKind::AmbitusView, 2, false, {}}}},
        {"status bar and short-term view exactly", defaultWord | 0x2000, thinBars,
         {{ChildKind::AudioStatusBarView, 21, true, QRect(747, 636, 453, 4)},
          {ChildKind::ShortTermAudioView, 20, true, QRect(747, 0, 453, 636)},
          {ChildKind::FillerPanel, 17, true, QRect(742, 0, 5, 640)}}},
        {"low marker strip: height 10", defaultWord, lowMarkers,
         {{ChildKind::TimeRulerMarkerView, 40, true, QRect(0, 645, 1200, 10)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout = Options::WindowLayout();
        layout.windowVisibility = c.word;
        Input in = testInput();
        in.sizes = c.sizes;
        PlacementInput placement;
        placement.flags = run(in);
        expectChildren(placeChildViews(grid, placement), c.children);
    }
}

TEST_F(PaneLayoutBuilderTest, ConverterModeChoosesPianoStripsOrKeyboards)
{
    struct Case
    {
        int mode;
        ChildKind shownKind;
        ChildKind emptiedKind;
    };
    const Case cases[] = {
        {1, ChildKind::KeyboardView, ChildKind::Keyboard},
        {0, ChildKind::Keyboard, ChildKind::KeyboardView},
        {2, ChildKind::Keyboard, ChildKind::KeyboardView},
    };
    layout.windowVisibility = defaultWord | 0x600000;
    layout.spectrumFrequencyVertical = false;
    Input in = testInput();
    in.displayType = 3; // mixed: both piano panes in use
    PlacementInput placement;
    placement.flags = run(in);
    placement.displayType = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        placement.converterMode = c.mode;
        const auto children = placeChildViews(grid, placement);
        // pane 0: 60..130 x 17..622; pane 43: 815..1200 x 522..592
        expectChildren(children, {{c.shownKind, 0, true, QRect(60, 17, 70, 605)},
                                  {c.shownKind, 43, true, QRect(815, 522, 385, 70)},
                                  {c.emptiedKind, 0, false, {}},
                                  {c.emptiedKind, 43, false, {}}});
    }
}

TEST_F(PaneLayoutBuilderTest, RulerTimeScaleGoesWithTheRuler)
{
    struct Case
    {
        const char* name;
        int word;
        bool rulerShown;
        bool scaleShown;
    };
    const Case cases[] = {
        {"ruler and scale", defaultWord, true, true},
        {"ruler hidden, bit 20 set", defaultWord & ~0x8, false, false},
        {"scale bit off", defaultWord & ~0x100000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout = Options::WindowLayout();
        layout.windowVisibility = c.word;
        PlacementInput placement;
        placement.flags = run(testInput());
        const auto children = placeChildViews(grid, placement);
        EXPECT_EQ(findChild(children, ChildKind::TimeRuler, 3)->shown, c.rulerShown);
        EXPECT_EQ(findChild(children, ChildKind::TimeRulerTimeScale, 36)->shown, c.scaleShown);
    }
}

TEST_F(PaneLayoutBuilderTest, SecondaryViewAndItsStripFollowTheOrientation)
{
    struct Case
    {
        const char* name;
        bool vertical;
        QRect secondary;
        QRect strip;
        FillerImage image;
    };
    // From the "both vertical" and "both horizontal" rectangles above.
    const Case cases[] = {
        {"vertical", true, QRect(815, 17, 385, 605), QRect(810, 0, 5, 641), FillerImage::FrameV},
        {"horizontal", false, QRect(45, 0, 1155, 178), QRect(0, 178, 1200, 5), FillerImage::FrameH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout = Options::WindowLayout();
        layout.spectrogramFrequencyVertical = c.vertical;
        layout.spectrumFrequencyVertical = c.vertical;
        Input in = testInput();
        in.displayType = 3;
        PlacementInput placement;
        placement.flags = run(in);
        placement.displayType = 3;
        placement.spectrogramFrequencyVertical = c.vertical;
        const auto children = placeChildViews(grid, placement);
        expectChildren(children, {{ChildKind::SecondaryAnalyzer, 11, true, c.secondary},
                                  {ChildKind::FillerPanel, 39, true, c.strip}});
        EXPECT_EQ(findChild(children, ChildKind::FillerPanel, 39)->image, c.image);
    }
}

// ---- analyzer views

TEST(PaneLayoutAnalyzerViews, DisplayTypeDecidesWhichViewsAreKeptOrMade)
{
    using K = AnalyzerKind;
    struct Case
    {
        const char* name;
        int type;
        K main, secondary;        // before
        K wantMain;
        bool replaceMain;
        K wantSecondary;
        bool replaceSecondary;
    };
    const Case cases[] = {
        {"first pass replaces the placeholder", 2, K::None, K::None, K::Spectrogram, true, K::None, false},
        {"type 0 still shows a spectrogram", 0, K::None, K::None, K::Spectrogram, true, K::None, false},
        {"3 -> 1: both go, one spectrum", 1, K::Spectrogram, K::Spectrum, K::Spectrum, true, K::None, true},
        {"1 -> 3: spectrogram and a new secondary", 3, K::Spectrum, K::None, K::Spectrogram, true, K::Spectrum,
         true},
        {"2 -> 3 keeps the spectrogram", 3, K::Spectrogram, K::None, K::Spectrogram, false, K::Spectrum, true},
        {"3 -> 2 keeps the spectrogram, drops the secondary", 2, K::Spectrogram, K::Spectrum, K::Spectrogram,
         false, K::None, true},
        {"3 -> 3 keeps both", 3, K::Spectrogram, K::Spectrum, K::Spectrogram, false, K::Spectrum, false},
        {"1 -> 1 keeps the spectrum", 1, K::Spectrum, K::None, K::Spectrum, false, K::None, false},
        {"placeholder, type 3: both made", 3, K::None, K::None, K::Spectrogram, true, K::Spectrum, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalyzerViewPlan plan = planAnalyzerViews(c.type, c.main, c.secondary);
        EXPECT_EQ(plan.main, c.wantMain);
        EXPECT_EQ(plan.replaceMain, c.replaceMain);
        EXPECT_EQ(plan.secondary, c.wantSecondary);
        EXPECT_EQ(plan.replaceSecondary, c.replaceSecondary);
    }
}
