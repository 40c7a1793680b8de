/*
 * Checks the frequency filter bands: how they are read from XML, edited as a list, laid out with
 * their controls, hit by the mouse and drawn. The expected pixels and frequencies are worked out
 * for an axis of 2 Hz a pixel at a fixed DPI, so they change if either does. The hit and drawing
 * tests first fill a FilterStrengthSliderGeometry through updateLayout, then attach it to a
 * DeviceContext and pass that to FrequencyFilterData. Drawing goes to a recording painter that
 * keeps every call with the colours and width set before it, so strokes can be counted and their
 * order examined.
 */
#include "Analysis/DeviceContext.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/Settings/SettingsTestSupport.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {

// Wraps the attribute text in a single Filter element, so each case passes through the XML parser
// before the bands are read. The caller keeps the returned document in a variable while read()
// works on its root.
std::unique_ptr<AdvXMLParser::Document> filterElement(const QString& attributes)
{
    return parse(QStringLiteral("<FrequencyFilter><Filter %1/></FrequencyFilter>").arg(attributes));
}

// A linear frequency axis of 0 .. 1000 Hz over 500 pixels.
LinLogConverter linearFilterAxis(bool vertical)
{
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 1000.0, false);
    // 1000 Hz on 500 pixels makes a pixel 2 Hz, the ratio behind the expected numbers in the
    // tests.
    axis.setPixelExtent(500);
    axis.vertical = vertical;
    return axis;
}

// One drawing call with a copy of the colours and width at that moment, so later setter calls
// don't alter it. The painter fills the members by position, so a moved or added member has to be
// matched in its push_back calls.
struct Stroke
{
    char kind;  // 'r' fillRect, 'l' drawLine
    float x0, y0, x1, y1;
    uint32_t line;  // RGBA of the line colour then
    uint32_t fill;
    float width;
};

// The setters only store state; fillRect and drawLine append that state with their coordinates to
// strokes. The order of calls is kept, so a test can ask what was drawn right after a given shape.
class RecordingPainter : public FilterDrawContext
{
public:
    void fillRect(float x0, float y0, float x1, float y1) override
    {
        strokes.push_back({'r', x0, y0, x1, y1, line, fill, width});
    }
    void drawLine(float x0, float y0, float x1, float y1) override
    {
        strokes.push_back({'l', x0, y0, x1, y1, line, fill, width});
    }
    void setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { line = pack(r, g, b, a); }
    void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { fill = pack(r, g, b, a); }
    void setLineWidth(float w) override { width = w; }

    // Red goes to the top byte and alpha to the lowest: (210, 26, 26, 255) gives 0xD21A1AFF. The
    // casts come before the shifts because a uint8_t is promoted to int, where a red of 128 or
    // more shifted by 24 would reach the sign bit.
    static uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
    }
    int count(char kind) const
    {
        return static_cast<int>(std::count_if(strokes.begin(), strokes.end(),
                                              [kind](const Stroke& s) { return s.kind == kind; }));
    }

    std::vector<Stroke> strokes;
    // A stroke drawn before any colour is set is recorded with 0 here.
    uint32_t line = 0, fill = 0;
    float width = 0;
};

// Only red, green and blue come from the table. The caller gives the alpha, 220 for the bands and
// 255 for a hovered frame.
uint32_t tableRgba(int index, uint8_t alpha)
{
    const QColor c = ColorTable::getQColor(index);
    return RecordingPainter::pack(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                  static_cast<uint8_t>(c.blue()), alpha);
}

class FrequencyFilterBandsTest : public testing::Test
{
protected:
    // 96 DPI means a scale of 100 percent, so the expected pixel sizes don't depend on the screen.
    void SetUp() override { DpiScale::setDpiForTesting(96, 96); }
};

}  // namespace

// Text that isn't a complete finite number leaves the default, while a negative number is raised
// to 0. Strength tells the two apart: "-inf" gives the default 1, but "-2" gives 0. For the lower
// frequency both end at 0.
TEST_F(FrequencyFilterBandsTest, HostileAttributesAreRefused)
{
    struct Case
    {
        // Spaces around a number are accepted, so " 250.5 " gives 250.5, but "0x10" gives 0 and
        // not 16.
        const char* attributes;
        float lower, upper, strength;
    };
    // Defaults of a band read from a list: 0 - 0 Hz, strength 1.
    const Case cases[] = {
        {"lowerFrequency=\"nan\" upperFrequency=\"300\"", 0.0f, 300.0f, 1.0f},
        {"lowerFrequency=\"1e999\" upperFrequency=\"-1e999\"", 0.0f, 0.0f, 1.0f},
        {"lowerFrequency=\"inf\" upperFrequency=\"300\" strength=\"-inf\"", 0.0f, 300.0f, 1.0f},
        {"lowerFrequency=\"-5\" upperFrequency=\"300\" strength=\"-2\"", 0.0f, 300.0f, 0.0f},
        {"lowerFrequency=\"12abc\" upperFrequency=\"300\"", 0.0f, 300.0f, 1.0f},
        {"lowerFrequency=\"1,5\" upperFrequency=\"300\" strength=\"0,5\"", 0.0f, 300.0f, 1.0f},
        {"lowerFrequency=\" 250.5 \" upperFrequency=\"1e3\" strength=\"0.25\"", 250.5f, 1000.0f, 0.25f},
        {"lowerFrequency=\"\" upperFrequency=\"300\"", 0.0f, 300.0f, 1.0f},
        {"lowerFrequency=\"0x10\" upperFrequency=\"300\"", 0.0f, 300.0f, 1.0f},
    };
    // Under a comma locale the point still separates the decimals.
    ThreadLocaleScope comma("de_DE.UTF-8");
    // Skipping leaves the whole test, so without this locale none of the cases is checked. It
    // matters for "0,5": a parser that follows the locale would read 0.5, where the default 1 is
    // expected.
    if (!comma.isValid())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        FrequencyFilterData data;
        auto document = filterElement(QString::fromLatin1(c.attributes));
        data.read(*document->getRoot());
        // A band whose frequencies are both refused still stays in the list. The assertion also
        // ends the test before an empty list could be indexed.
        ASSERT_EQ(data.bands.size(), 1u);
        EXPECT_EQ(data.bands[0].lowerFrequency, c.lower);
        EXPECT_EQ(data.bands[0].upperFrequency, c.upper);
        EXPECT_EQ(data.bands[0].strength, c.strength);
    }
}

TEST_F(FrequencyFilterBandsTest, ListOperations)
{
    FrequencyFilterData data;
    // The starting strengths of 0.3 and 2 show that setInclusive overwrites the strength of each
    // band, with 0 for exclusive and 1 for inclusive, and doesn't scale it.
    data.bands = {FrequencyFilter(100, 200, 0.3f), FrequencyFilter(300, 400, 2.0f), FrequencyFilter(500, 600)};
    data.setInclusive(false);
    EXPECT_FALSE(data.inclusive);
    for (const FrequencyFilter& band : data.bands)
        EXPECT_EQ(band.strength, 0.0f);
    data.setInclusive(true);
    for (const FrequencyFilter& band : data.bands)
        EXPECT_EQ(band.strength, 1.0f);

    // The band given to setHover becomes the selected one, on which removeSelectedBand acts. The
    // selection is a pointer into the vector, so after the removal it would point at the band that
    // moved into the gap; it has to become null.
    data.setHover(&data.bands[1], FilterBandPart::DeleteButton, true);
    EXPECT_EQ(data.hoverPart, FilterBandPart::DeleteButton);
    EXPECT_TRUE(data.pressed);
    data.removeSelectedBand();
    EXPECT_EQ(data.selectedBand, nullptr);
    ASSERT_EQ(data.bands.size(), 2u);
    EXPECT_EQ(data.bands[0].lowerFrequency, 100.0f);
    EXPECT_EQ(data.bands[1].lowerFrequency, 500.0f);
    data.removeSelectedBand();  // nothing selected: nothing removed
    EXPECT_EQ(data.bands.size(), 2u);
    // Selects a band again, so that clearBands has a selection to reset.
    data.setHover(&data.bands[0], FilterBandPart::None, false);
    data.clearBands();
    EXPECT_TRUE(data.bands.empty());
    EXPECT_EQ(data.selectedBand, nullptr);
}

// Inside the view the band reaches 33 pixels, or 66 Hz, to each side: 300 gives 234 to 366. For 20
// Hz the centre moves up to 66, giving 0 to 132. Outside the view the band starts 66 Hz above the
// end of the last band, or above the axis start, and is 0.6 x 66 = 39.6 Hz wide: 366 + 66 = 432,
// up to 471.6. A last band ending at 5000 counts as ending at 1000, so the new one starts at 1066.
TEST_F(FrequencyFilterBandsTest, AddBandAtPlacesTheBandAroundOrAboveTheLast)
{
    struct Case
    {
        const char* name;
        bool inclusive;
        std::vector<FrequencyFilter> existing;
        double hz;
        float lower, upper, strength;
    };
    // 2 Hz a pixel; w = 33 pixels (a fifteenth of 500).
    const Case cases[] = {
        {"inside the view", true, {}, 300.0, 234.0f, 366.0f, 1.0f},
        {"near the start: at least w pixels up", true, {}, 20.0, 0.0f, 132.0f, 1.0f},
        {"outside, empty list: from the axis start", false, {}, 2000.0, 66.0f, 105.6f, 0.0f},
        {"outside: above the last band", true, {FrequencyFilter(100, 366)}, 2000.0, 432.0f, 471.6f, 1.0f},
        {"outside: last band beyond the view is clamped", true, {FrequencyFilter(100, 5000)}, -1.0, 1066.0f,
         1105.6f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrequencyFilterData data;
        // The strength of the new band follows this flag: 1 when inclusive, 0 when not.
        data.inclusive = c.inclusive;
        data.bands = c.existing;
        data.addBandAt(linearFilterAxis(false), c.hz);
        ASSERT_EQ(data.bands.size(), c.existing.size() + 1);
        // The list is sorted by now; back() is the new band because each case places it above the
        // existing one.
        const FrequencyFilter& added = data.bands.back();
        EXPECT_NEAR(added.lowerFrequency, c.lower, 1e-3);
        EXPECT_NEAR(added.upperFrequency, c.upper, 1e-3);
        EXPECT_EQ(added.strength, c.strength);
        EXPECT_TRUE(added.enabled);
    }
    // The list is sorted afterwards.
    FrequencyFilterData data;
    data.bands = {FrequencyFilter(600, 700)};
    data.addBandAt(linearFilterAxis(false), 300.0);
    EXPECT_EQ(data.bands[0].lowerFrequency, 234.0f);
}

TEST_F(FrequencyFilterBandsTest, LayoutOfTheControls)
{
    struct Case
    {
        int32_t extent;
        // The direction in which the controls run, which is across the frequency axis: true goes
        // with a vertical axis, false with a horizontal one.
        bool horizontal;
        // When horizontal is false, the plus and delete buttons share the range 1 to 11. They
        // don't collide, because on a horizontal axis the plus button lies on the lower edge of a
        // band and the delete button on the upper.
        double inclusiveStart, exclusiveEnd, moveGripStart, moveGripEnd, deleteStart, deleteEnd, enableStart,
            enableEnd;
        int32_t sliderStart, sliderEnd;
    };
    // The move grip is 20 long and centred 36 past the middle: 200 + 36 = 236 for an extent of
    // 400, and 25 + 36 = 61 for 50, which is outside the view.
    const Case cases[] = {
        {400, true, 10, 32, 226, 246, 389, 399, 377, 387, 56, 166},
        {400, false, 1, 23, 226, 246, 1, 11, 13, 23, 229, 376},
        // Too small: 2 x grip half length more than the room, no slider.
        {50, true, 10, 32, 51, 71, 39, 49, 27, 37, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extent << (c.horizontal ? " horizontal" : " vertical"));
        FilterStrengthSliderGeometry layout;
        layout.updateLayout(c.extent, c.horizontal, 1.0);
        EXPECT_DOUBLE_EQ(layout.start, 5);
        EXPECT_DOUBLE_EQ(layout.end, c.extent - 6);
        EXPECT_DOUBLE_EQ(layout.inclusiveStart, c.inclusiveStart);
        EXPECT_DOUBLE_EQ(layout.inclusiveEnd, c.inclusiveStart + 10);
        EXPECT_DOUBLE_EQ(layout.exclusiveEnd, c.exclusiveEnd);
        EXPECT_DOUBLE_EQ(layout.moveGripStart, c.moveGripStart);
        EXPECT_DOUBLE_EQ(layout.moveGripEnd, c.moveGripEnd);
        EXPECT_DOUBLE_EQ(layout.deleteStart, c.deleteStart);
        EXPECT_DOUBLE_EQ(layout.deleteEnd, c.deleteEnd);
        EXPECT_DOUBLE_EQ(layout.enableStart, c.enableStart);
        EXPECT_DOUBLE_EQ(layout.enableEnd, c.enableEnd);
        EXPECT_EQ(layout.sliderStart, c.sliderStart);
        EXPECT_EQ(layout.sliderEnd, c.sliderEnd);
        // Without a slider there is no scale to convert with.
        if (c.sliderEnd == 0)
            continue;
        // Strength 0 at the scale's start (the bottom when flipped), 1 at
        // the centre mark; pixels and strengths map back and forth.
        EXPECT_NEAR(layout.pixelToStrength(c.horizontal ? c.sliderStart : c.sliderEnd), 0.0, 1e-9);
        EXPECT_DOUBLE_EQ(layout.strengthToPixel(1.0), layout.centreMark);
        EXPECT_NEAR(layout.pixelToStrength(layout.centreMark), 1.0, 0.06);
        // The allowed error grows with the strength, from 0.03 at 0.5 to 0.6 at 10.
        for (double strength : {0.5, 3.0, 10.0})
            EXPECT_NEAR(layout.pixelToStrength(layout.strengthToPixel(strength)), strength, strength * 0.06);
    }
}

TEST_F(FrequencyFilterBandsTest, HitTest)
{
    const LinLogConverter axis = linearFilterAxis(true);
    FilterStrengthSliderGeometry layout;
    layout.updateLayout(400, true, 1.0);
    DeviceContext context(axis);
    // Frequencies run along the height here, so the width has to equal the extent given to
    // updateLayout, and the height the pixel extent of the axis.
    context.width = 400;
    context.height = 500;
    context.filterGeometry = &layout;
    auto at = [&](double hz) { return axis.frequencyToCoordinate(hz); };

    struct Case
    {
        const char* name;
        std::vector<FrequencyFilter> bands;
        int across;
        int along;
        int32_t tolerance;
        FilterBandPart expected;
        int band;  // index of the band reported, -1 for none
    };
    const std::vector<FrequencyFilter> two = {FrequencyFilter(100, 200), FrequencyFilter(400, 600)};
    // Four pixels off the 600 Hz edge gives no part at a tolerance of 3, yet band 1 is still
    // reported. In the tie within a band, 500 and 520 Hz are 10 pixels apart, so the middle is 5
    // from both edges and just within the tolerance of 5.
    const Case cases[] = {
        {"upper edge", two, 300, at(600) + 1, 3, FilterBandPart::UpperEdge, 1},
        {"beyond the tolerance", two, 300, at(600) + 4, 3, FilterBandPart::None, 1},
        {"within a larger tolerance", two, 300, at(600) + 4, 4, FilterBandPart::UpperEdge, 1},
        {"upper grip", two, 200, at(600), 3, FilterBandPart::UpperGrip, 1},
        {"lower grip", two, 209, at(400), 3, FilterBandPart::LowerGrip, 1},
        {"buttons are on the upper edge only", two, 15, at(400), 3, FilterBandPart::LowerEdge, 1},
        {"plus button", two, 15, at(600), 3, FilterBandPart::InclusiveButton, 1},
        {"minus button", two, 25, at(600), 3, FilterBandPart::ExclusiveButton, 1},
        {"check box", two, 380, at(600), 3, FilterBandPart::EnableButton, 1},
        {"delete button", two, 395, at(600), 3, FilterBandPart::DeleteButton, 1},
        {"move-all grip", two, 236, at(200), 3, FilterBandPart::MoveAllGrip, 0},
        {"move-all grip needs two bands", {FrequencyFilter(400, 600)}, 236, at(600), 3, FilterBandPart::UpperEdge, 0},
        {"strength slider", two, 100, at(600), 3, FilterBandPart::StrengthSlider, 1},
        // The upper edge of one band on the lower edge of the next: the
        // later test wins.
        {"tie between bands", {FrequencyFilter(100, 200), FrequencyFilter(200, 300)}, 300, at(200), 3,
         FilterBandPart::LowerEdge, 1},
        {"tie between the edges of a band", {FrequencyFilter(500, 520)}, 300, (at(500) + at(520)) / 2, 5,
         FilterBandPart::LowerEdge, 0},
        {"empty list", {}, 300, 250, 3, FilterBandPart::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrequencyFilterData data;
        data.bands = c.bands;
        // A non-null start value shows that hitTest sets the pointer on every call, also for the
        // empty list, where it must become null. It is only compared, not followed.
        FrequencyFilter* band = reinterpret_cast<FrequencyFilter*>(1);
        EXPECT_EQ(data.hitTest(QPoint(c.across, c.along), context, band, c.tolerance), c.expected);
        // The pointer must lead into data.bands itself; an equal band in the list of the case
        // wouldn't do.
        EXPECT_EQ(band, c.band < 0 ? nullptr : &data.bands[static_cast<size_t>(c.band)]);
    }

    // A view too small for the slider never reports it, not even at 0.
    FilterStrengthSliderGeometry small;
    small.updateLayout(50, true, 1.0);
    context.width = 50;
    context.filterGeometry = &small;
    FrequencyFilterData data;
    data.bands = two;
    FrequencyFilter* band = nullptr;
    // The slider's start and end are both 0 in this layout, so a plain range check would take
    // position 0 for the slider.
    for (int across : {0, 1})
        EXPECT_EQ(data.hitTest(QPoint(across, at(600)), context, band), FilterBandPart::UpperEdge);
}

TEST_F(FrequencyFilterBandsTest, HitTestOnAHorizontalAxisPutsModeButtonsOnTheLowerEdge)
{
    const LinLogConverter axis = linearFilterAxis(false);
    FilterStrengthSliderGeometry layout;
    layout.updateLayout(400, false, 1.0);
    DeviceContext context(axis);
    // Here x runs along the frequencies and y across them, so it is the height that matches the
    // extent of the layout.
    context.width = 500;
    context.height = 400;
    context.filterGeometry = &layout;
    FrequencyFilterData data;
    data.bands = {FrequencyFilter(100, 200), FrequencyFilter(400, 600)};
    struct Case
    {
        double hz;
        int across;
        FilterBandPart expected;
    };
    // Position 300 lies within the slider's range of 229 to 376, yet at 600 Hz it is the plain
    // upper edge: on a horizontal axis the slider belongs to the lower edge.
    const Case cases[] = {
        {600, 3, FilterBandPart::DeleteButton},  {600, 20, FilterBandPart::EnableButton},
        {400, 3, FilterBandPart::InclusiveButton}, {400, 20, FilterBandPart::ExclusiveButton},
        {400, 300, FilterBandPart::StrengthSlider}, {600, 300, FilterBandPart::UpperEdge},
        {600, 236, FilterBandPart::MoveAllGrip},  {400, 200, FilterBandPart::LowerGrip},
        {400, 100, FilterBandPart::LowerEdge},
    };
    for (const Case& c : cases) {
        FrequencyFilter* band = nullptr;
        EXPECT_EQ(data.hitTest(QPoint(axis.frequencyToCoordinate(c.hz), c.across), context, band), c.expected)
            << c.hz << " Hz, across " << c.across;
    }
}

TEST_F(FrequencyFilterBandsTest, DrawingBands)
{
    const LinLogConverter axis = linearFilterAxis(true);
    FilterStrengthSliderGeometry layout;
    layout.updateLayout(400, true, 1.0);
    DeviceContext context(axis);
    context.width = 400;
    context.height = 500;
    context.filterGeometry = &layout;

    FrequencyFilterData data;
    data.bands = {FrequencyFilter(100, 200), FrequencyFilter(400, 600, 1.0f, false)};
    // Without a painter nothing is drawn (and nothing breaks).
    data.drawBands(context, true);

    RecordingPainter plain;
    context.painter = &plain;
    // Without the controls each band is a single rectangle, so a stroke has the same index as its
    // band.
    data.drawBands(context, false);
    ASSERT_EQ(plain.strokes.size(), 2u);
    const Stroke& first = plain.strokes[0];
    EXPECT_EQ(first.kind, 'r');
    EXPECT_FLOAT_EQ(first.x0, 3.0f);
    EXPECT_FLOAT_EQ(first.x1, 400 - 3.5f);
    EXPECT_FLOAT_EQ(first.y0, axis.frequencyToCoordinate(200));
    EXPECT_FLOAT_EQ(first.y1, axis.frequencyToCoordinate(100));
    EXPECT_EQ(first.line, tableRgba(ColorTable::FrequencyFilter, 220));
    EXPECT_EQ(plain.strokes[1].line, tableRgba(ColorTable::DisabledFrequencyFilter, 220));

    struct Case
    {
        const char* name;
        std::vector<FrequencyFilter> bands;
        int rects;  // grips, buttons, knob (and the move-all grip with two bands)
        int lines;  // X, plus, minus, check mark, slider track and ticks
    };
    // An enabled band takes 11 lines; a disabled one lacks the two of the check mark, leaving 9.
    // With two bands each also gets a move-all grip, so there are 2 x (7 + 1) = 16 rectangles.
    const Case cases[] = {
        {"one band", {FrequencyFilter(100, 200)}, 7, 2 + 2 + 1 + 2 + 4},
        {"one disabled band: no check mark", {FrequencyFilter(100, 200, 1.0f, false)}, 7, 2 + 2 + 1 + 4},
        {"two bands", {FrequencyFilter(100, 200), FrequencyFilter(400, 600)}, 16, 2 * 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter painter;
        // Each painter lives only in its own block, so the context has to be pointed at the
        // current one before drawBands.
        context.painter = &painter;
        FrequencyFilterData bands;
        bands.bands = c.bands;
        bands.drawBands(context, true);
        EXPECT_EQ(painter.count('r'), c.rects);
        EXPECT_EQ(painter.count('l'), c.lines);
    }

    // The hovered part of the selected band is framed.
    RecordingPainter hover;
    context.painter = &hover;
    FrequencyFilterData one;
    one.bands = {FrequencyFilter(100, 200)};
    one.setHover(&one.bands[0], FilterBandPart::DeleteButton, false);
    one.drawBands(context, true);
    const float u = static_cast<float>(axis.frequencyToCoordinate(200));
    // Finds the button by its corner, at the layout's delete position and 5 pixels before the
    // upper edge of the band. Asking for a rectangle keeps the lines of the X out of the search.
    auto deleteButton = std::find_if(hover.strokes.begin(), hover.strokes.end(), [&](const Stroke& s) {
        return s.kind == 'r' && s.x0 == static_cast<float>(layout.deleteStart) && s.y0 == u - 5.0f;
    });
    ASSERT_NE(deleteButton, hover.strokes.end());
    EXPECT_EQ(deleteButton->line, tableRgba(ColorTable::SizerHandleFrame, 255));
    // The stroke after the box is the first line of the X, which has its own red and not the frame
    // colour. This needs the X to be drawn directly after its box.
    EXPECT_EQ(std::next(deleteButton)->line, RecordingPainter::pack(210, 26, 26, 255));
}
