/*
 * Exercises a single slider: building its lines, limits, edge drags, selection, label sizes, lock
 * words and snapshots, and the tones and line references made from it. Line number 0 is the
 * fundamental f, n above 0 the overtone f x (n + 1), and -n the undertone f / (n + 1). Tests set
 * the counts and rebuild before they look up, select or sound lines, because those calls work on
 * built lines. Methods that change the fundamental or the counts mark the slider dirty, and a
 * rebuild clears that. Selection is kept as line numbers, so it can outlive a rebuild.
 */
#include "Tones/Slider.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Platform/DpiScale.h"
#include "Settings/LinearMapping.h"
#include "Tones/SliderData.h"
#include "Tones/SliderLineRef.h"
#include "Tones/ToneDispatcher.h"
#include "Tones/ToneSources.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

// Records the texts measured and places frequencies at their value in Hz.
class MeasuringContext : public DeviceContext
{
public:
    MeasuringContext() : DeviceContext(sharedAxis()) {}
    QSize textSize(const QString& text, int fontIndex) override
    {
        measured.push_back(text);
        // The width follows the text length, 8 pixels a character in font 1 and 6 in the others,
        // and the height, 12 or 13, tells which font was measured.
        return QSize(text.size() * (fontIndex == 1 ? 8 : 6), 12 + fontIndex);
    }
    // Rounds to the nearest pixel instead of truncating, so 33.3 Hz gives 33 and 66.7 Hz gives 67.
    int frequencyToAxisCoordinate(double frequency) override { return static_cast<int>(std::lrint(frequency)); }

    std::vector<QString> measured;

private:
    // Built before the context that refers to it.
    static const LinLogConverter& sharedAxis()
    {
        // A member would be constructed after the base class, which needs the axis first. The
        // function-local static exists from its first use to the end of the program, so the
        // reference outlives each context.
        static const LinLogConverter axis;
        return axis;
    }
};

// Keeps the list order, so a comparison checks the order of the lines as well as their presence.
std::vector<int32_t> numbersOf(const std::vector<Line>& lines)
{
    std::vector<int32_t> numbers;
    for (const Line& line : lines)
        numbers.push_back(line.number);
    return numbers;
}

// The rebuild creates the lines and undertones and clears dirty; a new slider has empty lists. The
// last argument, false, keeps undertones that are not octaves.
Slider builtSlider(float fundamental, int32_t overtones, int32_t undertones)
{
    Slider slider;
    slider.fundamental = fundamental;
    slider.numOvertones = overtones;
    slider.numUndertones = undertones;
    slider.rebuildLines(true, true, false, false, true, false);
    return slider;
}

class SliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The metrics are scaled from the dpi, so the dpi is fixed first; after the reset the
        // expected pixel sizes hold whichever test ran before.
        DpiScale::setDpiForTesting(96, 96);
        Slider::resetMetrics();
    }
    void TearDown() override { Slider::resetMetrics(); }
};

// A new slider is dirty and holds no lines; the rebuild adds the fundamental even with no
// overtones. INT_MAX stands for no current line, since 0 and negative numbers are real lines.
TEST_F(SliderTest, NewSliderHasOnlyTheFundamentalOnceBuilt)
{
    Slider slider;
    EXPECT_FLOAT_EQ(slider.fundamental, 220.0f);
    EXPECT_TRUE(slider.dirty);
    EXPECT_EQ(slider.drawnCurrentLine, INT_MAX);
    EXPECT_EQ(slider.lastCurrentLine, INT_MAX);
    EXPECT_TRUE(slider.lines.empty());
    slider.rebuildLines(true, true, false, false, true, false);
    ASSERT_EQ(slider.lines.size(), 1u);
    EXPECT_FLOAT_EQ(slider.lines[0].value, 220.0f);
    EXPECT_EQ(slider.lines[0].number, 0);
    EXPECT_TRUE(slider.undertones.empty());
    EXPECT_FALSE(slider.dirty);
}

// The first values are the defaults at 96 dpi. The tolerance can change later, through
// setHitTolerance or by loading settings, and a slider constructed afterwards leaves it as it is.
TEST_F(SliderTest, MetricsAreScaledOnceAndTheToleranceFollowsTheSettings)
{
    Slider slider;
    EXPECT_DOUBLE_EQ(Slider::metrics().hitTolerance, 3.5);
    EXPECT_EQ(Slider::metrics().handleSize, 13);
    EXPECT_EQ(Slider::metrics().limitHandleOffset, 15);
    EXPECT_EQ(Slider::metrics().bodyHandleOffset, 38);
    EXPECT_EQ(Slider::metrics().labelMargin, 8);
    Slider::setHitTolerance(6.0);
    Slider another;
    EXPECT_DOUBLE_EQ(Slider::metrics().hitTolerance, 6.0);

    // Reading the label options of a slider set sets it.
    SliderData data;
    SliderData::LoadSettingsProxy proxy(data, false);
    // The loaded 7 ends up in two places, in the set's own hitTolerancePx and in the metrics that
    // sliders share.
    ASSERT_TRUE(proxy.loadFromText(QStringLiteral("<SliderData hitTolerancePx=\"7\"/>")));
    EXPECT_EQ(data.hitTolerancePx, 7);
    EXPECT_DOUBLE_EQ(Slider::metrics().hitTolerance, 7.0);
}

// With octaves only, those undertones remain whose divisor is a power of two: -1 (1/2), -3 (1/4)
// and -7 (1/8). Of five undertones -1 and -3 are left.
TEST_F(SliderTest, RebuildBuildsTheLinesOfTheCounts)
{
    struct Case
    {
        int32_t overtones;
        int32_t undertones;
        bool octavesOnly;
        uint32_t lock;
        std::vector<int32_t> undertoneNumbers;
    };
    const Case cases[] = {
        {2, 0, false, 0, {}},
        {0, 3, false, 0, {-1, -2, -3}},
        {0, 5, true, 0, {-1, -3}},
        {1, 7, true, 0, {-1, -3, -7}},
        // A locked option beats the one asked for, either way.
        {0, 5, false, 0x555 | 0x800, {-1, -3}},
        {0, 5, true, 0x555, {-1, -2, -3, -4, -5}},
    };
    for (const Case& c : cases) {
        Slider slider;
        slider.fundamental = 120.0f;
        slider.numOvertones = c.overtones;
        slider.numUndertones = c.undertones;
        // 0x555 locks all six options to off, and adding 0x800 turns the last one, octaves only,
        // on. The lock thus overrides the argument of rebuildLines in both directions.
        slider.labelLock = c.lock;
        slider.rebuildLines(true, true, false, false, true, c.octavesOnly);
        EXPECT_EQ(numbersOf(slider.undertones), c.undertoneNumbers) << c.undertones << " lock " << c.lock;
        ASSERT_EQ(slider.lines.size(), static_cast<size_t>(c.overtones + 1));
        for (size_t n = 0; n < slider.lines.size(); ++n) {
            EXPECT_EQ(slider.lines[n].number, static_cast<int32_t>(n));
            // 120 Hz gives 120, 240, 360 upwards. Downwards the divisor is 1 - number, so -1, -2
            // and -3 give 60, 40 and 30.
            EXPECT_FLOAT_EQ(slider.lines[n].value, 120.0f * static_cast<float>(n + 1));
        }
        for (const Line& line : slider.undertones)
            EXPECT_FLOAT_EQ(line.value, 120.0f / static_cast<float>(1 - line.number));
    }
}

// The fundamental and the outermost line on either side keep the full label, the lines between get
// the short one. With seven undertones and octaves only the list is -1, -3, -7, and its last entry
// alone is full.
TEST_F(SliderTest, MiddleLabelsAreShortWhenHidden)
{
    struct Case
    {
        int32_t overtones;
        int32_t undertones;
        bool octavesOnly;
        std::vector<bool> fullUndertones;  // in list order
        std::vector<bool> fullLines;
    };
    const Case cases[] = {
        {3, 3, false, {false, false, true}, {true, false, false, true}},
        {0, 7, true, {false, false, true}, {true}},
    };
    for (const Case& c : cases) {
        Slider slider;
        slider.numOvertones = c.overtones;
        slider.numUndertones = c.undertones;
        // The third and fourth arguments are true here, unlike in builtSlider, and give the short
        // middle labels.
        slider.rebuildLines(true, true, true, true, true, c.octavesOnly);
        std::vector<bool> fullUndertones;
        for (const Line& line : slider.undertones)
            fullUndertones.push_back(line.fullLabel);
        std::vector<bool> fullLines;
        for (const Line& line : slider.lines)
            fullLines.push_back(line.fullLabel);
        EXPECT_EQ(fullUndertones, c.fullUndertones) << c.undertones;
        EXPECT_EQ(fullLines, c.fullLines) << c.overtones;
    }
    // Harmonic numbers in the labels: 1 for the fundamental, 1/2 below it.
    Slider slider = builtSlider(220.0f, 1, 1);
    EXPECT_TRUE(slider.lines[0].label.contains(QStringLiteral("1:"))) << slider.lines[0].label.toStdString();
    EXPECT_TRUE(slider.lines[1].label.contains(QStringLiteral("2:"))) << slider.lines[1].label.toStdString();
    EXPECT_TRUE(slider.undertones[0].label.contains(QStringLiteral("1/2:")));
}

// A rebuild makes new lines, so selection and marks have to be matched by number. Matching by list
// position would go wrong here: undertone -3 is third in the list before the octave filter and
// second after it.
TEST_F(SliderTest, RebuildHandsSelectionAndMatchingOverByNumber)
{
    Slider slider = builtSlider(100.0f, 3, 3);
    slider.setLineSelected(*slider.findLine(3), true);
    slider.setLineSelected(*slider.findLine(-2), true);
    slider.setLineSelected(*slider.findLine(1), true);
    slider.findLine(-3)->marked = true;
    ASSERT_EQ(slider.selectedNumbers, (std::vector<int32_t>{-2, 1, 3}));

    // Overtone 3 goes; with octaves only undertone -2 is skipped, -3 (1/4)
    // stays an octave.
    slider.numOvertones = 2;
    slider.rebuildLines(true, true, false, false, true, true);
    EXPECT_EQ(numbersOf(slider.undertones), (std::vector<int32_t>{-1, -3}));
    // Overtone 3 is beyond the new limit and -2 is filtered out. Their numbers are dropped for
    // good, not kept for a later rebuild.
    EXPECT_EQ(slider.selectedNumbers, (std::vector<int32_t>{1}));
    EXPECT_TRUE(slider.findLine(1)->selected);
    EXPECT_FALSE(slider.findLine(2)->selected);
    EXPECT_FALSE(slider.findLine(-1)->selected);
    EXPECT_TRUE(slider.findLine(-3)->marked);
    EXPECT_FALSE(slider.findLine(-1)->marked);
    EXPECT_TRUE(slider.previousLines.empty());

    slider.rebuildLines(true, true, false, false, true, false);
    EXPECT_FALSE(slider.findLine(-2)->selected) << "a line that was gone comes back unselected";
    EXPECT_TRUE(slider.findLine(-3)->marked);
}

// With octaves only the list has gaps, so number and index differ: -3 is the second entry, and -2
// gives null. Numbers beyond the counts, such as 3 and -6, give null too.
TEST_F(SliderTest, FindLineByNumber)
{
    Slider slider = builtSlider(100.0f, 2, 5);
    slider.rebuildLines(true, true, false, false, true, true);  // undertones -1, -3
    const struct
    {
        int32_t number;
        float hz;  // 0: none
    } cases[] = {{0, 100.0f}, {2, 300.0f}, {3, 0.0f}, {-1, 50.0f}, {-3, 25.0f}, {-2, 0.0f}, {-6, 0.0f}};
    for (const auto& c : cases) {
        const Line* line = slider.findLine(c.number);
        if (c.hz == 0.0f) {
            EXPECT_EQ(line, nullptr) << c.number;
        } else {
            ASSERT_NE(line, nullptr) << c.number;
            EXPECT_FLOAT_EQ(line->value, c.hz);
        }
    }
}

// The overtone count is the whole part of x / f less one, and not below 0: 330 / 110 = 3 gives 2,
// 190 / 100 gives 0. Undertones use f / x in the same way, so 100 / 40 = 2.5 gives 1. Counts stop
// at 32767, which also covers a lower limit of 0 Hz, and a fundamental of 0 gives no overtones.
TEST_F(SliderTest, LimitsFindTheLineCounts)
{
    const struct
    {
        float fundamental;
        float x;
        int32_t overtones;
    } upTo[] = {
        {100.0f, 200.0f, 1}, {100.0f, 190.0f, 0}, {100.0f, 99.0f, 0}, {110.0f, 330.0f, 2},
        {261.63f, 261.63f * 5.0f, 4},
        // A tiny fundamental or a huge limit would build millions of lines.
        {0.001f, 2e9f, 32767}, {0.0f, 1000.0f, 0},
    };
    for (const auto& c : upTo) {
        Slider slider;
        slider.fundamental = c.fundamental;
        // A new slider is dirty already, so without this the check below would pass even if the
        // call did not set the flag.
        slider.dirty = false;
        // Exact multiples must count in full: 261.63 x 5 has to give 4 overtones, although a float
        // division can land just below the whole number.
        slider.setOvertonesUpTo(c.x);
        EXPECT_EQ(slider.numOvertones, c.overtones) << c.fundamental << " up to " << c.x;
        EXPECT_TRUE(slider.dirty);
    }
    const struct
    {
        float fundamental;
        float x;
        int32_t undertones;
    } downTo[] = {
        {300.0f, 100.0f, 2}, {100.0f, 60.0f, 0}, {100.0f, 50.0f, 1}, {200.0f, 200.0f / 7.0f, 6},
        {100.0f, 40.0f, 1}, {440.0f, 0.0f, 32767},
    };
    for (const auto& c : downTo) {
        Slider slider;
        slider.fundamental = c.fundamental;
        slider.setUndertonesDownTo(c.x);
        EXPECT_EQ(slider.numUndertones, c.undertones) << c.fundamental << " down to " << c.x;
    }
}

// The lowest undertone becomes the fundamental and the undertone count becomes the overtone count:
// 100 Hz with three undertones turns into 100 / 4 = 25 Hz with three overtones. The second swap
// makes the top overtone the fundamental again, 25 x 4 = 100.
TEST_F(SliderTest, SwapUndertoneWithFundamentalAndBack)
{
    const struct
    {
        float fundamental;
        int32_t undertones;
        float swapped;
    } cases[] = {{100.0f, 3, 25.0f}, {200.0f, 4, 40.0f}};
    for (const auto& c : cases) {
        Slider slider = builtSlider(c.fundamental, 0, c.undertones);
        slider.swapUndertoneWithFundamental();
        EXPECT_FLOAT_EQ(slider.fundamental, c.swapped);
        EXPECT_EQ(slider.numOvertones, c.undertones);
        EXPECT_EQ(slider.numUndertones, 0);
        EXPECT_TRUE(slider.dirty);
        EXPECT_FLOAT_EQ(slider.lowestFrequency(), c.swapped);

        // The swap left the slider dirty, so the lines are built for the new counts before
        // swapping back.
        slider.rebuildLines(true, true, false, false, true, false);
        slider.swapUndertoneWithFundamental();
        EXPECT_FLOAT_EQ(slider.fundamental, c.fundamental);
        EXPECT_EQ(slider.numUndertones, c.undertones);
        EXPECT_EQ(slider.numOvertones, 0);
    }
    // Nothing to swap with: one overtone, or none.
    for (int32_t overtones : {0, 1}) {
        Slider slider = builtSlider(100.0f, overtones, 0);
        slider.swapUndertoneWithFundamental();
        EXPECT_FLOAT_EQ(slider.fundamental, 100.0f);
        EXPECT_EQ(slider.numOvertones, overtones);
        // Nothing changed, so dirty stays as builtSlider left it and no rebuild is asked for.
        EXPECT_FALSE(slider.dirty);
    }
}

// Four undertones reach down to 100 / 5 = 20 Hz and three overtones up to 100 x 4 = 400 Hz.
// setFundamental stores the value as given, or the frequency of a note if its second argument is
// true.
TEST_F(SliderTest, FrequencyQueriesAndSnapping)
{
    Slider slider = builtSlider(100.0f, 3, 4);
    EXPECT_FLOAT_EQ(slider.lowestFrequency(), 20.0f);
    EXPECT_FLOAT_EQ(slider.topOvertoneFrequency(), 400.0f);
    EXPECT_FLOAT_EQ(slider.lowestUndertoneFrequency(), 20.0f);
    slider.setFundamental(445.0f, true);
    EXPECT_FLOAT_EQ(slider.fundamental, static_cast<float>(FrequencyConverter::instance().snapToNoteFrequency(445.0)));
    slider.setFundamental(445.0f, false);
    EXPECT_FLOAT_EQ(slider.fundamental, 445.0f);
}

TEST_F(SliderTest, EdgeDragSwapsEdgesWhenTheyCross)
{
    const LinearMapping mapping(10.0, 20.0, 0.0, 1.0);  // seconds 10 ... 20 across the view
    Slider slider;
    slider.begin = 12.0f;
    slider.end = 14.0f;
    // Positions are the times sent through the mapping: 12 s becomes 0.2 and 14 s becomes 0.4.
    slider.updatePositionFromTimes(mapping);
    EXPECT_FLOAT_EQ(slider.posBegin, 0.2f);
    EXPECT_FLOAT_EQ(slider.posEnd, 0.4f);

    slider.edgeMode = Slider::BeginEdge;
    // The begin edge is dragged past the end at 0.4. The old end becomes the begin and the dragged
    // edge the end, so begin stays below end, and edgeMode changes to name the edge now being
    // held.
    slider.dragEdge(0.6f, mapping);
    EXPECT_EQ(slider.edgeMode, Slider::EndEdge);
    EXPECT_FLOAT_EQ(slider.posBegin, 0.4f);
    EXPECT_FLOAT_EQ(slider.posEnd, 0.6f);
    slider.dragEdge(0.7f, mapping);  // goes on as an end-edge drag
    EXPECT_FLOAT_EQ(slider.posBegin, 0.4f);
    EXPECT_FLOAT_EQ(slider.posEnd, 0.7f);
    // Dragging also writes the times, through the inverse mapping: 0.4 is 10 + 0.4 x 10 = 14 s and
    // 0.7 is 17 s.
    EXPECT_NEAR(slider.begin, 14.0f, 1e-5);
    EXPECT_NEAR(slider.end, 17.0f, 1e-5);

    // With no edge held, a drag must leave the slider where it is.
    slider.edgeMode = Slider::NoEdge;
    slider.dragEdge(0.1f, mapping);
    EXPECT_FLOAT_EQ(slider.posBegin, 0.4f);

    // The length of 0.3 is kept in both moves: a begin at 0.5 returns the end 0.8, and centring on
    // 0.5 gives 0.35 to 0.65.
    EXPECT_FLOAT_EQ(slider.moveTo(0.5f), 0.8f);
    slider.centreAt(0.5f);
    EXPECT_FLOAT_EQ(slider.posBegin, 0.35f);
    EXPECT_FLOAT_EQ(slider.posEnd, 0.65f);
}

// An edge lies at its position times the width of 500 or the height of 400, and the tolerance is
// the default of 3.5 pixels: 103 still hits the edge at 100, 104 does not. Inverted rows count
// from the bottom, so 0.2 lies at 400 - 80 = 320 and pixel 80 finds nothing.
TEST_F(SliderTest, MarkEdgeAtFindsTheEdgeUnderThePixel)
{
    const struct
    {
        bool vertical;
        bool inverted;
        int32_t pixel;
        int32_t mode;
    } cases[] = {
        {true, false, 100, Slider::BeginEdge},  // x = 500 x 0.2
        {true, false, 103, Slider::BeginEdge},
        {true, false, 104, Slider::NoEdge},
        {true, false, 202, Slider::EndEdge},
        {false, false, 80, Slider::BeginEdge},  // y = 400 x 0.2
        {false, false, 160, Slider::EndEdge},
        {false, true, 320, Slider::BeginEdge},  // rows from the bottom
        {false, true, 240, Slider::EndEdge},
        {false, true, 80, Slider::NoEdge},
    };
    for (const auto& c : cases) {
        MeasuringContext context;
        context.width = 500;
        context.height = 400;
        context.vertical = c.vertical;
        context.inverted = c.inverted;
        Slider slider;
        slider.posBegin = 0.2f;
        slider.posEnd = 0.4f;
        slider.markEdgeAt(context, c.pixel);
        EXPECT_EQ(slider.edgeMode, c.mode) << c.vertical << c.inverted << " at " << c.pixel;
    }
}

// selectedNumbers behaves like a sorted set: selecting 2 twice stores it once, and -2 comes before
// 0 whatever the order of the calls. The flag on the line and the number in the list change
// together.
TEST_F(SliderTest, LineSelectionStaysAscendingWithoutDuplicates)
{
    Slider slider = builtSlider(100.0f, 3, 2);
    slider.setLineSelected(*slider.findLine(2), true);
    slider.setLineSelected(*slider.findLine(-2), true);
    slider.setLineSelected(*slider.findLine(2), true);
    slider.setLineSelected(*slider.findLine(0), true);
    EXPECT_EQ(slider.selectedNumbers, (std::vector<int32_t>{-2, 0, 2}));
    slider.setLineSelected(*slider.findLine(0), false);
    EXPECT_EQ(slider.selectedNumbers, (std::vector<int32_t>{-2, 2}));
    EXPECT_FALSE(slider.findLine(0)->selected);

    // Filled by hand so that the check can see this second list being emptied too.
    slider.reservedNumbers = {1};
    slider.deselectAllLines();
    EXPECT_TRUE(slider.selectedNumbers.empty());
    EXPECT_TRUE(slider.reservedNumbers.empty());
    EXPECT_FALSE(slider.findLine(2)->selected);
    EXPECT_FALSE(slider.findLine(-2)->selected);
}

TEST_F(SliderTest, SelectedLinesBecomeTonesWithIdsAndSides)
{
    Slider slider = builtSlider(300.0f, 2, 2);
    slider.posBegin = 0.1f;
    slider.posEnd = 0.5f;
    slider.setLineSelected(*slider.findLine(-2), true);
    slider.setLineSelected(*slider.findLine(1), true);
    ToneEntryList list;
    slider.appendSelectedTones(3, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 3998);
    EXPECT_FLOAT_EQ(list[0].frequency, 100.0f);
    EXPECT_EQ(list[0].side, 1);
    EXPECT_EQ(list[1].id, 4001);
    EXPECT_FLOAT_EQ(list[1].frequency, 600.0f);
    const Line* line = slider.findLine(1);
    // Worked out from the line's own note index and cents, so note and bend can be compared
    // without fixed numbers.
    ToneEntry expected;
    expected.initFromDeviation(4001, line->value, line->noteIndex, line->cents, 1);
    EXPECT_EQ(list[1].note, expected.note);
    EXPECT_EQ(list[1].bend, expected.bend);

    slider.posEnd = 0.9f;  // centre 0.5: the right side
    // The tones are appended, so the list has to be emptied before its first entry is read again.
    list.clear();
    slider.appendSelectedTones(0, list);
    EXPECT_EQ(list[0].id, 998);
    EXPECT_EQ(list[0].side, 2);
}

// Undertones come first, from -1 downwards, then the fundamental and the overtones, so the list is
// not sorted by frequency: 50, 33.3, 100, 200. Collecting also takes the marks off the lines; the
// play ids are cleared by a call of their own.
TEST_F(SliderTest, LineFrequenciesAndSoundingMarks)
{
    Slider slider = builtSlider(100.0f, 1, 2);
    for (Line* line : {slider.findLine(-1), slider.findLine(1)}) {
        line->marked = true;
        line->playId = 7;
    }
    // The pointers lead to the slider's own lines, so they must not be used after a rebuild.
    std::vector<std::pair<float, Line*>> list;
    slider.collectLineFrequencies(list);
    ASSERT_EQ(list.size(), 4u);
    const float expected[] = {50.0f, 100.0f / 3.0f, 100.0f, 200.0f};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_FLOAT_EQ(list[i].first, expected[i]);
        EXPECT_FLOAT_EQ(list[i].second->value, expected[i]);
        EXPECT_FALSE(list[i].second->marked);
    }
    slider.clearSoundingMarks();
    EXPECT_EQ(slider.findLine(-1)->playId, 0u);
    EXPECT_EQ(slider.findLine(1)->playId, 0u);
}

// Each option takes two bits, the first option the lowest pair: the lower bit locks it and the
// upper one holds its value. All off gives 0x555, all on 0xfff. The first case reads 11 01 11 11
// 01 11 from the top, which is 0xdf7 or 3575. A word of 0 locks nothing.
TEST_F(SliderTest, LabelLockWords)
{
    const struct
    {
        bool options[6];
        uint32_t word;
    } cases[] = {
        {{true, false, true, true, false, true}, 3575},
        {{false, false, false, false, false, false}, 0x555},
        {{true, true, true, true, true, true}, 0xfff},
    };
    for (const auto& c : cases) {
        Slider slider;
        slider.lockLabelFormat(c.options[0], c.options[1], c.options[2], c.options[3], c.options[4], c.options[5]);
        EXPECT_EQ(slider.labelLock, c.word);
        slider.unlockLabelFormat();
        EXPECT_EQ(slider.labelLock, 0u);
    }
    // Locked labels off: no label text, whatever is asked.
    Slider slider;
    slider.lockLabelFormat(false, false, false, false, true, false);
    slider.rebuildLines(true, true, true, false, true, false);
    EXPECT_TRUE(slider.lines[0].label.isEmpty());
}

// Six lines, but two measurements: one full text in font 1 and one number text in the other font,
// both with the number of the lowest undertone. The slider keeps one size for each kind, width
// first, then height.
TEST_F(SliderTest, MeasureAndPlaceLines)
{
    MeasuringContext context;
    Slider slider = builtSlider(100.0f, 2, 3);
    slider.measureLabels(context, true, false);
    ASSERT_EQ(context.measured.size(), 2u);
    EXPECT_TRUE(context.measured[0].contains(QStringLiteral("1/4"))) << context.measured[0].toStdString();
    EXPECT_TRUE(context.measured[0].contains(QStringLiteral("G#3")));
    EXPECT_EQ(context.measured[1], QStringLiteral("1/4"));
    EXPECT_EQ(slider.fullLabelSize[0], context.measured[0].size() * 8);
    EXPECT_EQ(slider.fullLabelSize[1], 13);
    EXPECT_EQ(slider.numberLabelSize[0], 18);
    EXPECT_EQ(slider.numberLabelSize[1], 12);

    // The second argument selects the view: the pixels go to element 1, and element 0 keeps 0.
    // Since this context places a frequency at its value in Hz, overtone 2 of 100 Hz lies at 300.
    slider.updateLinePixels(context, 1);
    EXPECT_EQ(slider.findLine(2)->axisPixel[1], 300);
    EXPECT_EQ(slider.findLine(-3)->axisPixel[1], 25);
    EXPECT_EQ(slider.findLine(2)->axisPixel[0], 0);
}

// 130 does not fit into a signed byte, where it would turn into -126, the number of an undertone.
TEST_F(SliderTest, StateKeepsLineNumbersBeyondEightBits)
{
    // A selected overtone 130 of a 100 Hz slider must stay that line after
    // an undo, not turn into another one.
    Slider slider = builtSlider(100.0f, 140, 2);
    slider.begin = 1.5f;
    slider.end = 2.5f;
    slider.labelLock = 0x555;
    slider.setLineSelected(*slider.findLine(130), true);
    slider.setLineSelected(*slider.findLine(-2), true);
    SliderState state;
    slider.getState(state);
    EXPECT_EQ(state.selectedNumbers, (std::vector<int32_t>{-2, 130}));

    Slider restored;
    restored.selected = true;
    // Loading has to leave usable lines although it sets dirty: findLine(130) and the tones below
    // work without a rebuild in between.
    restored.setFromState(state);
    EXPECT_FALSE(restored.selected);
    EXPECT_TRUE(restored.dirty);
    EXPECT_EQ(restored.numOvertones, 140);
    EXPECT_EQ(restored.numUndertones, 2);
    EXPECT_FLOAT_EQ(restored.begin, 1.5f);
    EXPECT_FLOAT_EQ(restored.end, 2.5f);
    EXPECT_EQ(restored.labelLock, 0x555u);
    EXPECT_EQ(restored.selectedNumbers, (std::vector<int32_t>{-2, 130}));
    EXPECT_TRUE(restored.findLine(130)->selected);
    ToneEntryList tones;
    restored.appendSelectedTones(0, tones);
    ASSERT_EQ(tones.size(), 2u);
    // Overtone 130 sounds at 131 x 100 Hz, and it comes second because -2 sorts before it.
    EXPECT_FLOAT_EQ(tones[1].frequency, 13100.0f);

    // Numbers of lines that do not exist are skipped.
    state.numOvertones = 100;
    state.selectedNumbers = {130, 5, -7};
    restored.setFromState(state);
    EXPECT_EQ(restored.selectedNumbers, (std::vector<int32_t>{5}));
}

// Temporal sets keep their sliders in one list and fixed sets in another, and a snapshot has to
// carry the line numbers through either. The selection includes -300, which no single byte can
// hold.
TEST_F(SliderTest, SetSnapshotsKeepLineNumbersInBothModes)
{
    for (bool temporal : {true, false}) {
        SliderData data;
        data.temporal = temporal;
        Slider record;
        record.fundamental = 100.0f;
        record.numOvertones = 200;
        record.numUndertones = 300;
        record.rebuildLines(false, false, false, false, true, false);
        for (int32_t number : {130, -300, 2})
            record.setLineSelected(*record.findLine(number), true);
        if (temporal) {
            data.sliders = {record};
        } else {
            data.fixedSliders = {record};
            // Fixed mode goes by the count, so it has to be set along with the list.
            data.count = 1;
        }
        SliderSetState state;
        data.getState(state);
        SliderData restored;
        restored.setState(state);
        // Follows the restored mode, so it gives the list that setState has filled.
        const std::vector<Slider>& list = restored.currentList();
        ASSERT_EQ(list.size(), 1u) << temporal;
        EXPECT_EQ(list[0].selectedNumbers, record.selectedNumbers) << temporal;
        EXPECT_EQ(record.selectedNumbers, (std::vector<int32_t>{-300, 2, 130}));
        EXPECT_EQ(list[0].numOvertones, 200);
        EXPECT_EQ(list[0].numUndertones, 300);
    }
}

// The nominal frequency follows from the number alone, so it exists for lines that are not built:
// 5 gives 100 x 6 = 600 Hz and -3 gives 100 / 4 = 25 Hz, while the line pointer is null for both.
// Such a reference, here number 7, gives a tone with id 0.
TEST_F(SliderTest, LineRefsOfASlider)
{
    Slider slider = builtSlider(100.0f, 3, 2);
    slider.posBegin = 0.6f;
    slider.posEnd = 0.8f;
    const struct
    {
        int32_t number;
        double nominal;
        bool hasLine;
    } cases[] = {{0, 100.0, false}, {3, 400.0, true}, {-2, 100.0 / 3.0, true}, {5, 600.0, false}, {-3, 25.0, false}};
    for (const auto& c : cases) {
        const SliderLineRef ref(2, &slider, c.number);
        EXPECT_DOUBLE_EQ(ref.getNominalFrequency(), c.nominal) << c.number;
        EXPECT_EQ(ref.line != nullptr, c.number == 0 || c.hasLine) << c.number;
    }
    const SliderLineRef undertone(2, &slider, -2);
    const ToneEntry tone = undertone.toToneEntry();
    // The id is 1000 x 3 - 2, and the centre at 0.7 puts the tone on side 2.
    EXPECT_EQ(tone.id, 2998);
    EXPECT_EQ(tone.side, 2);
    EXPECT_EQ(SliderLineRef(2, &slider, 7).toToneEntry().id, 0) << "no line, no tone";
    EXPECT_DOUBLE_EQ(SliderLineRef().getNominalFrequency(), 0.0);

    const SliderLineRef top = undertone.getTopLineRef();
    // The top line is that of the whole slider, so a reference to undertone -2 leads to overtone
    // 3.
    EXPECT_EQ(top.line, slider.findLine(3));
    EXPECT_TRUE(SliderLineRef().getTopLineRef().isEmpty());

    SliderLineRef toggled(2, &slider, 1);
    toggled.toggleSelected();
    EXPECT_TRUE(toggled.isLineSelected());
    EXPECT_EQ(slider.selectedNumbers, (std::vector<int32_t>{1}));
    toggled.toggleSelected();
    EXPECT_TRUE(slider.selectedNumbers.empty());
    EXPECT_FALSE(SliderLineRef().isLineSelected());

    EXPECT_EQ(SliderLineRef::kindFlags(SliderLineRef::Nothing), 3u);
    EXPECT_EQ(SliderLineRef::kindFlags(SliderLineRef::InsideBand), 3u);
    EXPECT_EQ(SliderLineRef::kindFlags(SliderLineRef::Label), 0u);
    EXPECT_EQ(SliderLineRef::kindFlags(SliderLineRef::Filter), 0u);
}

// The line takes the new frequency and the fundamental follows by ratio: overtone 2 at 300 Hz
// needs 300 / 3 = 100, undertone -1 at 300 Hz needs 300 x 2 = 600. A request below 1 Hz is raised
// to 1 before the ratio is applied, so -5 on overtone 1 gives 1 / 2 = 0.5.
TEST_F(SliderTest, SettingALineFrequencyMovesTheFundamental)
{
    const struct
    {
        int32_t number;
        double hz;
        float fundamental;
    } cases[] = {{0, 300.0, 300.0f}, {2, 300.0, 100.0f}, {-1, 300.0, 600.0f}, {0, 0.2, 1.0f}, {1, -5.0, 0.5f}};
    for (const auto& c : cases) {
        Slider slider = builtSlider(100.0f, 2, 1);
        slider.dirty = false;
        SliderLineRef ref(0, &slider, c.number);
        ref.setLineFrequency(c.hz, false);
        EXPECT_FLOAT_EQ(slider.fundamental, c.fundamental) << c.number << " to " << c.hz;
        EXPECT_TRUE(slider.dirty);
    }
    Slider slider = builtSlider(100.0f, 2, 0);
    // Snapping applies to the line and not to the fundamental: the note frequency found for 445 Hz
    // is divided by 3 afterwards.
    SliderLineRef(0, &slider, 2).setLineFrequency(445.0, true);
    EXPECT_FLOAT_EQ(slider.fundamental,
                    static_cast<float>(FrequencyConverter::instance().snapToNoteFrequency(445.0) / 3.0));
}

}  // namespace
