/*
 * Checks a colour gradient from single segments up to a named table of gradients, covering
 * reading, writing, filling, editing and copying. Most tests build a model from a short XML text.
 * Where they need what reading would repair, such as a missing end slider or a position above 1.0,
 * they push sliders into the list directly. A fill is the turning point: it leaves behind the
 * cached segments that colorAt, getSegments and addSliderAt then work from, so those calls
 * describe the last fill and not later edits. The selection is a pointer to a slider inside the
 * model's own list, which is why the editing tests compare addresses as well as values.
 */
#include "Settings/ColorGradientModel.h"
#include "Xml/AdvXMLParser.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using AdvXMLParser::Element;

namespace {

// Packed colours hold red in the low byte, then green, then blue. The same values appear in
// decimal in the XML texts: 255 is red, 65280 is green and 16711680 is blue.
constexpr int32_t black = 0x000000;
constexpr int32_t white = 0xFFFFFF;
constexpr int32_t red = 0x0000FF;
constexpr int32_t green = 0x00FF00;
constexpr int32_t blue = 0xFF0000;
constexpr int32_t yellow = 0x00FFFF;
constexpr int32_t orange = 0x0080FF; // red 255, green 128

// A slider without its id. Ids come from a counter that runs on for the whole process, so expected
// values can name only position and colour.
struct PosColor
{
    double pos;
    int32_t color;
};

// Keeps the list order and does not sort by position, so a comparison of the result also checks
// where editing put a slider in the list.
std::vector<PosColor> slidersOf(const ColorGradientModel& model)
{
    std::vector<PosColor> result;
    for (const ColorGradientModel::Slider& slider : model.sliders)
        result.push_back({slider.pos, slider.color});
    return result;
}

// The size check must come first, because the loop indexes both vectors. A failed ASSERT leaves
// this helper only; the calling test runs on. EXPECT_DOUBLE_EQ allows a few units in the last
// place, which suits computed positions such as 1.0 / 3.0.
void expectSliders(const ColorGradientModel& model, const std::vector<PosColor>& expected)
{
    const std::vector<PosColor> actual = slidersOf(model);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].pos, expected[i].pos) << "slider " << i;
        EXPECT_EQ(actual[i].color, expected[i].color) << "slider " << i;
    }
}

// A gradient read from a "ColorGradient" text.
ColorGradientModel gradientFrom(const QString& text)
{
    ColorGradientModel model;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so cannot be
    // used in a function that returns a model.
    EXPECT_TRUE(model.loadFromText(text));
    return model;
}

// Both arguments go into the text as raw XML. An empty slider string still gives a usable model,
// since reading adds black at 0.0 and white at 1.0; several tests use that as a plain grey ramp.
ColorGradientModel gradientWithSliders(const QString& sliders, const QString& attributes = QString())
{
    return gradientFrom(QStringLiteral("<ColorGradient %1><Sliders>%2</Sliders></ColorGradient>")
                            .arg(attributes, sliders));
}

struct ExpectedEntry
{
    int index;
    int red, green, blue, alpha;
};

void expectEntries(const ColorLookupTable& table, const std::vector<ExpectedEntry>& expected)
{
    for (const ExpectedEntry& e : expected) {
        // Guards the indexing below. The cast turns a negative index into a huge one, so that
        // fails here too.
        ASSERT_LT(static_cast<size_t>(e.index), table.entries.size());
        const ColorLookupTable::Entry& entry = table.entries[static_cast<size_t>(e.index)];
        EXPECT_EQ(int(entry.red), e.red) << "entry " << e.index;
        EXPECT_EQ(int(entry.green), e.green) << "entry " << e.index;
        EXPECT_EQ(int(entry.blue), e.blue) << "entry " << e.index;
        EXPECT_EQ(int(entry.alpha), e.alpha) << "entry " << e.index;
    }
}

// Returns the first slider in list order at exactly this position, or null. The exact comparison
// works for values such as 0.25 or 0.5, which a double holds without rounding. The pointer refers
// into the model's list, so it can be passed to setSelected.
ColorGradientModel::Slider* sliderAt(ColorGradientModel& model, double pos)
{
    for (ColorGradientModel::Slider& slider : model.sliders)
        if (slider.pos == pos) return &slider;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- Segments

TEST(ColorGradientModelTest, SegmentRoundsHalfUpAndWrapsEachChannelToOneByte)
{
    // Red 0 -> 255 over [0, 1]; green 200 -> 100; blue stays 7.
    const ColorSegment segment(0.0, 1.0, 0x0007C800, 0x00076400 | 0xFF);
    // The deltas are signed and taken per channel as upper minus lower: 255 - 0 for red, 100 - 200
    // = -100 for green, 7 - 7 for blue. Kept as bytes, the falling green channel would turn into a
    // rising one.
    EXPECT_DOUBLE_EQ(segment.invWidth, 1.0);
    EXPECT_EQ(segment.dr, 255);
    EXPECT_EQ(segment.dg, -100);
    EXPECT_EQ(segment.db, 0);

    struct Case
    {
        double x;
        int red, green, blue;
    };
    const Case cases[] = {
        {0.0, 0, 200, 7},
        {1.0, 255, 100, 7},
        // 255 x 0.5 + 0.5 = 128.0 -> 128; 200 - 50 + 0.5 = 150.5 -> 150
        {0.5, 128, 150, 7},
        // beyond the segment: 0 + 510 + 0.5 -> 510 mod 256 = 254; 200 - 200 + 0.5 -> 0
        {2.0, 254, 0, 7},
        // before it: -255 + 0.5 = -254.5 -> -254 -> 2 (mod 256); 200 + 100 + 0.5 -> 300 -> 44
        {-1.0, 2, 44, 7},
    };
    for (const Case& c : cases) {
        const int32_t color = segment.colorAt(c.x);
        EXPECT_EQ(color & 0xFF, c.red) << "x " << c.x;
        EXPECT_EQ((color >> 8) & 0xFF, c.green) << "x " << c.x;
        EXPECT_EQ((color >> 16) & 0xFF, c.blue) << "x " << c.x;
        // Each channel has to be cut to its byte before packing. At x = 2.0 red reaches 510;
        // without the cut its ninth bit would land in green, which is expected to be 0 there.
        EXPECT_EQ(color & 0xFF000000, 0) << "x " << c.x;
    }
}

// A width of zero has no reciprocal, so invWidth holds 0 instead of infinity. The segment then has
// one colour for any x, even for 0.0, which lies below it.
TEST(ColorGradientModelTest, SegmentOfZeroWidthTakesItsUpperColour)
{
    const ColorSegment segment(0.5, 0.5, red, blue);
    EXPECT_EQ(segment.invWidth, 0.0);
    EXPECT_EQ(segment.colorAt(0.5), blue);
    EXPECT_EQ(segment.colorAt(0.0), blue);
}

// ------------------------------------------------------------ Construction

TEST(ColorGradientModelTest, NewGradientIsEmptyAndDefaultOneHoldsSevenSliders)
{
    const ColorGradientModel empty;
    EXPECT_TRUE(empty.sliders.empty());
    EXPECT_FALSE(empty.readOnly);
    EXPECT_FALSE(empty.isDefault);
    EXPECT_TRUE(empty.interpolateColors);
    EXPECT_EQ(empty.getSelected(), nullptr);
    EXPECT_TRUE(empty.linkedColors.overridesOnly);
    for (int i = 0; i < ColorTable::numEntries; ++i)
        EXPECT_EQ(empty.linkedColors.getColor(i), ColorTable::unsetColor) << "entry " << i;
    // A gradient counts as default by its isDefault flag, so an empty one is reported as not
    // default.
    EXPECT_TRUE(empty.isNotDefault());
    EXPECT_EQ(empty.getElementName(), QStringLiteral("ColorGradient"));

    const ColorGradientModel model(true);
    // The second black slider keeps the lowest 1/32 of the range flat black; the climb to blue
    // starts only at 0.03125.
    expectSliders(model, {{0.0, black}, {0.03125, black}, {0.0625, blue}, {0.125, green},
                          {0.25, yellow}, {0.5, orange}, {1.0, red}});
    EXPECT_TRUE(model.readOnly);
    EXPECT_TRUE(model.isDefault);
    EXPECT_TRUE(model.interpolateColors);
    EXPECT_FALSE(model.isNotDefault());
}

TEST(ColorGradientModelTest, LoadingTheDefaultLeavesTheReleaseVersionOfTheTextBeingRead)
{
    // The release version is a static member shared by whatever is being read, so it is put back
    // at the end for the tests that follow. The checks in between are EXPECTs, which do not return
    // early and so cannot skip that step.
    const int saved = LoadableFromXML::currentReleaseVersion;
    LoadableFromXML::currentReleaseVersion = 3;
    ColorGradientModel model;
    model.loadDefault();
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 3);
    EXPECT_EQ(model.sliders.size(), 7u);
    LoadableFromXML::currentReleaseVersion = saved;
}

// ------------------------------------------------------------------ Reading

TEST(ColorGradientModelTest, ReadingCompletesTheEndsWithBlackAndWhite)
{
    struct Case
    {
        const char* name;
        QString text;
        std::vector<PosColor> expected;
    };
    // Reading orders the sliders by position, then adds black at 0.0 and white at 1.0 where no
    // slider stands there. A slider without attributes counts as black at 0.0 and so serves as the
    // low end itself. Elements with another name inside "Sliders", and a "Slider" directly under
    // the root, are passed over.
    const Case cases[] = {
        {"no children", QStringLiteral("<ColorGradient/>"), {{0.0, black}, {1.0, white}}},
        {"sorted and completed",
         QStringLiteral("<ColorGradient><Sliders><Slider pos=\"0.5\" color=\"255\"/>"
                        "<Slider pos=\"0.25\" color=\"16711680\"/></Sliders></ColorGradient>"),
         {{0.0, black}, {0.25, blue}, {0.5, red}, {1.0, white}}},
        {"ends present",
         QStringLiteral("<ColorGradient><Sliders><Slider pos=\"1.0\" color=\"65280\"/>"
                        "<Slider pos=\"0.0\" color=\"255\"/></Sliders></ColorGradient>"),
         {{0.0, red}, {1.0, green}}},
        {"no pos and no colour",
         QStringLiteral("<ColorGradient><Sliders><Slider/><Slider pos=\"0.5\"/></Sliders></ColorGradient>"),
         {{0.0, black}, {0.5, black}, {1.0, white}}},
        {"other elements ignored",
         QStringLiteral("<ColorGradient><Sliders><Knob pos=\"0.5\" color=\"255\"/></Sliders>"
                        "<Slider pos=\"0.5\" color=\"255\"/></ColorGradient>"),
         {{0.0, black}, {1.0, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColorGradientModel model = gradientFrom(c.text);
        expectSliders(model, c.expected);
        EXPECT_TRUE(model.interpolateColors);
    }
}

TEST(ColorGradientModelTest, ReadingSortsStablySlidersAtOnePositionKeepTheirOrder)
{
    // Colours 1, 3 and 4 share 0.5 and must come out in that order. The order matters beyond
    // looks: among sliders at one position it decides which colours the neighbouring segments
    // start and end with.
    const ColorGradientModel model = gradientWithSliders(QStringLiteral(
        "<Slider pos=\"0.5\" color=\"1\"/><Slider pos=\"0.25\" color=\"2\"/>"
        "<Slider pos=\"0.5\" color=\"3\"/><Slider pos=\"0.5\" color=\"4\"/>"
        "<Slider pos=\"0.25\" color=\"5\"/>"));
    expectSliders(model, {{0.0, black}, {0.25, 2}, {0.25, 5}, {0.5, 1}, {0.5, 3}, {0.5, 4}, {1.0, white}});
}

TEST(ColorGradientModelTest, ReadingResetsTheSlidersAndReadsTheFlags)
{
    // Starts from the built-in gradient and a linked colour that is already set, so that anything
    // reading fails to replace would show up below.
    ColorGradientModel model(true);
    model.linkedColors.setColor(ColorTable::Background, 0x123456);
    ASSERT_TRUE(model.loadFromText(QStringLiteral(
        "<ColorGradient interpolateColors=\"false\" readOnly=\"TRUE\">"
        "<Sliders><Slider pos=\"0.5\" color=\"255\"/></Sliders>"
        "<LinkedColors><Color name=\"Background\" value=\"112233\"/></LinkedColors>"
        "</ColorGradient>")));
    expectSliders(model, {{0.0, black}, {0.5, red}, {1.0, white}});
    EXPECT_FALSE(model.interpolateColors);
    EXPECT_FALSE(model.readOnly); // only "true" is true
    EXPECT_TRUE(model.isDefault); // absent: left as it was
    // The attribute text is hexadecimal with red first, while the stored value has red in the low
    // byte: "112233" becomes 0x332211. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(model.linkedColors.getColor(ColorTable::Background) & 0xFFFFFFu, 0x332211u);
    EXPECT_EQ(model.linkedColors.getColor(ColorTable::Selected), ColorTable::unsetColor);

    // Without "LinkedColors" every linked colour is unset again.
    ASSERT_TRUE(model.loadFromText(QStringLiteral("<ColorGradient/>")));
    EXPECT_EQ(model.linkedColors.getColor(ColorTable::Background), ColorTable::unsetColor);
    // The first text set this to false. A missing interpolateColors goes back to true, unlike a
    // missing isDefault, which keeps its former value.
    EXPECT_TRUE(model.interpolateColors);
}

TEST(ColorGradientModelTest, PositionsOutsideTheRangeAreKeptToIt)
{
    // -0.5 becomes 0.0 and 1.7 becomes 1.0. The moved sliders then are the ends, so neither black
    // nor white is added.
    const ColorGradientModel model = gradientWithSliders(QStringLiteral(
        "<Slider pos=\"-0.5\" color=\"255\"/><Slider pos=\"1.7\" color=\"65280\"/>"
        "<Slider pos=\"0.4\" color=\"16711680\"/>"));
    expectSliders(model, {{0.0, red}, {0.4, blue}, {1.0, green}});
}

TEST(ColorGradientModelTest, SlidersAtOnePositionFillWithoutUndefinedColours)
{
    struct Case
    {
        const char* name;
        QString sliders;
        int32_t colorAtZero; // what the first entry shows
    };
    const Case cases[] = {
        // All three clamp onto 0.0; the zero-width segments take their upper colours.
        {"all below the range",
         QStringLiteral("<Slider pos=\"-1\" color=\"255\"/><Slider pos=\"-2\" color=\"65280\"/>"
                        "<Slider pos=\"-3\" color=\"16711680\"/>"),
         green},
        {"two at 0.0",
         QStringLiteral("<Slider pos=\"0\" color=\"255\"/><Slider pos=\"0\" color=\"16711680\"/>"), blue},
        {"all beyond the range",
         QStringLiteral("<Slider pos=\"2\" color=\"255\"/><Slider pos=\"3\" color=\"65280\"/>"), black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorGradientModel model = gradientWithSliders(c.sliders);
        ColorLookupTable table(64, 0);
        model.fillLookupTable(table, 0, 0.0f);
        ASSERT_EQ(table.entries.size(), 64u);
        const ColorLookupTable::Entry& first = table.entries[0];
        EXPECT_EQ(int(first.red), c.colorAtZero & 0xFF);
        EXPECT_EQ(int(first.green), (c.colorAtZero >> 8) & 0xFF);
        EXPECT_EQ(int(first.blue), (c.colorAtZero >> 16) & 0xFF);
        // The first segment that reaches 0.0 decides, and the table must agree with colorAt on it.
        // With red and blue both at 0.0 that is the zero-width segment red to blue, which gives
        // blue. With three sliders there it is the segment ending at the second one, hence green.
        EXPECT_EQ(model.colorAt(0.0), c.colorAtZero);
        // An infinite reciprocal multiplied by a distance of 0 gives a value that is not a number,
        // and converting that to an integer channel is undefined.
        for (const ColorSegment& segment : model.getSegments())
            EXPECT_TRUE(std::isfinite(segment.invWidth));
    }

    // Two sliders at 0.5: the colour steps there instead of going undefined.
    ColorGradientModel model = gradientWithSliders(
        QStringLiteral("<Slider pos=\"0.5\" color=\"255\"/><Slider pos=\"0.5\" color=\"16711680\"/>"));
    ColorLookupTable table(4, 0);
    model.fillLookupTable(table, 0, 0.0f);
    // The segment black to red is the first to reach 0.5, so the shared position itself still
    // shows red. Blue begins just above it.
    EXPECT_EQ(model.colorAt(0.5), red);
    // t = 0.75 lies on the segment blue -> white: 255 x 0.5 + 0.5 -> 128
    expectEntries(table, {{2, 255, 0, 0, 255}, {3, 128, 128, 255, 255}});
}

// ------------------------------------------------------------------ Writing

TEST(ColorGradientModelTest, DefaultGradientWritesSevenSlidersAndReadsBackToTheSameText)
{
    ColorGradientModel model(true);
    AdvXMLParser::Document document(QStringLiteral("ColorGradient"));
    Element* root = document.getRoot();
    {
        // Here write is called directly on an element instead of through writeToText, so the test
        // holds the guard itself while positions are turned into text.
        LocaleGuard guard;
        model.write(*root);
    }
    EXPECT_EQ(root->findAttribute(QStringLiteral("readOnly"))->getValue(), QStringLiteral("true"));
    EXPECT_EQ(root->findAttribute(QStringLiteral("isDefault"))->getValue(), QStringLiteral("true"));
    EXPECT_EQ(root->findAttribute(QStringLiteral("interpolateColors"))->getValue(), QStringLiteral("true"));
    auto* sliders = static_cast<Element*>(root->findChild(QStringLiteral("Sliders")));
    ASSERT_FALSE(AdvXMLParser::isNull(sliders));
    // Whole positions keep a decimal, "0.0" and "1.0". The others are powers of two, which have
    // short exact decimal forms.
    const QStringList positions = {"0.0", "0.03125", "0.0625", "0.125", "0.25", "0.5", "1.0"};
    // Colours are written as the decimal value of the packed number. Orange is 0x0080FF, that is
    // 128 x 256 + 255 = 33023.
    const QStringList colors = {"0", "0", "16711680", "65280", "65535", "33023", "255"};
    ASSERT_EQ(sliders->getChildren().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        auto* slider = static_cast<Element*>(sliders->findChild(QStringLiteral("Slider"), i));
        EXPECT_EQ(slider->findAttribute(QStringLiteral("pos"))->getValue(), positions[i]);
        EXPECT_EQ(slider->findAttribute(QStringLiteral("color"))->getValue(), colors[i]);
    }
    auto* linked = static_cast<Element*>(root->findChild(QStringLiteral("LinkedColors")));
    // The element is written even when no linked colour is set; it then has neither children nor
    // attributes.
    ASSERT_FALSE(AdvXMLParser::isNull(linked));
    EXPECT_TRUE(linked->isEmpty());
    EXPECT_TRUE(linked->getAttributes().empty());

    QString first;
    model.writeToText(first, false);
    ColorGradientModel again;
    ASSERT_TRUE(again.loadFromText(first));
    QString second;
    again.writeToText(second, false);
    // Comparing the two texts covers the flags as well as the sliders, since readOnly and
    // isDefault have to be read back as true to be written the same way.
    EXPECT_EQ(second, first);
}

TEST(ColorGradientModelTest, WritesPointNumbersAndReadsThemUnderACommaLocale)
{
    // This locale uses a decimal comma. Number conversion that followed it would write "0,375", or
    // stop reading "0.375" at the point and yield 0.
    ThreadLocaleScope german("de_DE.UTF-8");
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";

    // The colour -1 has all 32 bits set. It must stay a signed number through reading and writing;
    // masking it to three bytes would turn it into 16777215.
    ColorGradientModel model = gradientWithSliders(QStringLiteral("<Slider pos=\"0.375\" color=\"-1\"/>"),
                                                   QStringLiteral("interpolateColors=\"false\""));
    expectSliders(model, {{0.0, black}, {0.375, -1}, {1.0, white}});
    model.linkedColors.setColor(ColorTable::Selected, 0x0000FF);
    QString text;
    model.writeToText(text, false);
    EXPECT_TRUE(text.contains(QStringLiteral("pos=\"0.375\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("color=\"-1\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("interpolateColors=\"false\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"Selected\""))) << text.toStdString();

    ColorGradientModel again;
    ASSERT_TRUE(again.loadFromText(text));
    expectSliders(again, {{0.0, black}, {0.375, -1}, {1.0, white}});
    EXPECT_FALSE(again.interpolateColors);
    EXPECT_EQ(again.linkedColors.getColor(ColorTable::Selected) & 0xFFFFFFu, 0x0000FFu);
}

// Such a gradient does not come back empty: reading a text without "Sliders" adds the black and
// white ends.
TEST(ColorGradientModelTest, AGradientWithoutSlidersWritesNoSlidersElement)
{
    ColorGradientModel model;
    AdvXMLParser::Document document(QStringLiteral("ColorGradient"));
    model.write(*document.getRoot());
    EXPECT_TRUE(AdvXMLParser::isNull(document.getRoot()->findChild(QStringLiteral("Sliders"))));
    EXPECT_FALSE(AdvXMLParser::isNull(document.getRoot()->findChild(QStringLiteral("LinkedColors"))));
}

// ------------------------------------------------------------------ Filling

TEST(ColorGradientModelTest, DefaultGradientFillsTheInterpolatedTable)
{
    ColorGradientModel model(true);
    // The table has 4096 entries, of which the first 96 form the floor. That leaves 4000 for the
    // gradient itself.
    ColorLookupTable table(4096, 96);
    // Floor colour red 0x80, green 0x40, blue 0x20.
    model.fillLookupTable(table, 0x204080u, 0.0f);
    ASSERT_EQ(table.entries.size(), 4096u);
    // One segment between each pair of neighbours: seven sliders give six.
    EXPECT_EQ(model.getSegments().size(), 6u);

    // Entry 96 + i shows t = i / 4000. Sliders: 0 black, 0.03125 black,
    // 0.0625 blue, 0.125 green, 0.25 yellow, 0.5 orange (255, 128, 0), 1 red.
    // Floor entry i: f = i / 96, channel = floor + f x (0 - floor) + 0.5
    // truncated, alpha = f x 255 rounded half up.
    expectEntries(table, {
        {0, 128, 64, 32, 0},       // f = 0
        // f = 1/6: 128 - 21.33 + 0.5 = 107.17; 64 - 10.67 + 0.5 = 53.83;
        // 32 - 5.33 + 0.5 = 27.17; alpha 42.5 -> 43 (half up, not to even)
        {16, 107, 53, 27, 43},
        {48, 64, 32, 16, 128},     // f = 0.5: 64.5, 32.5, 16.5; alpha 127.5 -> 128
        // f = 95/96: 1.83, 1.17, 0.83; alpha 252.34
        {95, 1, 1, 0, 252},
        {96, 0, 0, 0, 255},        // t = 0
        {221, 0, 0, 0, 255},       // t = 0.03125: still black
        // t = 0.0315: (0.0315 - 0.03125) x 32 = 0.008; blue 255 x 0.008 + 0.5 = 2.54
        {222, 0, 0, 2, 255},
        {346, 0, 0, 255, 255},     // t = 0.0625: pure blue
        // t = 0.09375: halfway blue -> green: 127.5 + 0.5 = 128 for both
        {471, 0, 128, 128, 255},
        {596, 0, 255, 0, 255},     // t = 0.125: green; blue 255 - 255 + 0.5 -> 0
        {2096, 255, 128, 0, 255},  // t = 0.5: 255 - 127 + 0.5 = 128.5 -> 128
        {3096, 255, 64, 0, 255},   // t = 0.75: 128 - 64 + 0.5 = 64.5 -> 64
        // t = 0.99975: green 128 - 128 x 0.9995 + 0.5 = 0.56 -> 0
        {4095, 255, 0, 0, 255},
    });

    // The cache answers colorAt until the next fill.
    EXPECT_EQ(model.colorAt(0.0625), blue);
    EXPECT_EQ(model.colorAt(1.0), red);
    // No segment covers a position below the first slider, and colorAt answers 0 for it.
    EXPECT_EQ(model.colorAt(-0.1), 0);
}

// The fill walks the segments once; every entry must still show what
// colorAt gives at its position, also where sliders share a position, lie
// outside 0..1 or leave the segments out of order (a position that is not
// a number).
TEST(ColorGradientModelTest, InterpolatedFillAgreesWithColorAtEverywhere)
{
    struct Case
    {
        const char* name;
        std::vector<PosColor> sliders; // in list order; the fill sorts them
        int32_t size;
        int32_t floorCount;
    };
    const Case cases[] = {
        {"the built-in map", {{0.0, black}, {0.03125, black}, {0.0625, blue}, {0.125, green}, {0.25, yellow},
                              {0.5, orange}, {1.0, red}}, 590, 0},
        {"sliders sharing positions", {{0.0, red}, {0.25, green}, {0.25, blue}, {0.25, white}, {0.75, yellow},
                                       {0.75, black}, {1.0, orange}}, 64, 7},
        {"sliders outside 0..1", {{-0.5, red}, {0.3, green}, {1.5, blue}}, 100, 0},
        {"starting above 0", {{0.4, red}, {0.6, green}}, 50, 3},
        {"one slider", {{0.5, red}}, 10, 0},
        {"a position that is not a number", {{0.0, red}, {0.5, green}, {NAN, blue}, {0.75, white}, {1.0, black}},
         40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorGradientModel model;
        // Pushing directly skips what reading does, so the positions stay unsorted, may lie
        // outside 0..1, and no end sliders are added.
        for (const PosColor& slider : c.sliders)
            model.sliders.push_back({ColorGradientModel::nextSliderId(), slider.pos, slider.color});
        ColorLookupTable table(c.size, c.floorCount);
        model.fillLookupTable(table, 0, 0.0f);
        const int32_t count = c.size - c.floorCount;
        for (int32_t i = 0; i < count; ++i) {
            // The position is formed by the same double division that gives an entry its place, i
            // / count. A slightly different formula could fall on the other side of a slider and
            // report a mismatch where two colours meet.
            const int32_t expected = model.colorAt(static_cast<double>(i) / count);
            const ColorLookupTable::Entry& entry = table.entries[static_cast<size_t>(c.floorCount + i)];
            // Only the three colour bytes are rebuilt, so the comparison also requires the top
            // byte of colorAt's result to be 0. Alpha is left out.
            EXPECT_EQ(entry.red | (entry.green << 8) | (entry.blue << 16), expected) << "entry " << i;
        }
    }
}

TEST(ColorGradientModelTest, DefaultGradientFillsTheStepwiseTable)
{
    ColorGradientModel model(true);
    // The flag is looked at when the table is filled, so changing it on a finished model is enough
    // to switch modes.
    model.interpolateColors = false;
    ColorLookupTable table(4096, 96);
    model.fillLookupTable(table, 0x204080u, 0.0f);
    ASSERT_EQ(table.entries.size(), 4096u);
    // A stepwise fill works without segments and leaves the cache empty. That is why colorAt gives
    // 0 even at 0.5, where the orange slider stands.
    EXPECT_TRUE(model.getSegments().empty());
    EXPECT_EQ(model.colorAt(0.5), 0);

    // Entry 96 + i: the colour of the slider before the first one at or
    // above t = i / 4000.
    expectEntries(table, {
        {0, 128, 64, 32, 255},
        {95, 128, 64, 32, 255},
        {96, 0, 0, 0, 255},     // t = 0: the first slider's colour
        {346, 0, 0, 0, 255},    // t = 0.0625 reaches the blue slider: the one before is black
        {347, 0, 0, 255, 255},  // just above: blue
        {596, 0, 0, 255, 255},  // t = 0.125: still blue
        {597, 0, 255, 0, 255},
        {4095, 255, 128, 0, 255}, // below 1.0: orange
    });
}

TEST(ColorGradientModelTest, AlphaRampCountsInSinglePrecision)
{
    // Black to white makes each channel 255 x t + 0.5 truncated, so the colours are easy to follow
    // while alpha changes. The ramp fades alpha alone: entry 1 keeps its colour 3 with alpha 5.
    ColorGradientModel model = gradientWithSliders(QStringLiteral(""));
    ColorLookupTable table(100, 0);

    // The last argument is the fraction of the table that fades in: 0.5 x 100 gives 50 ramp
    // entries, and from entry 50 on alpha is 255.
    model.fillLookupTable(table, 0, 0.5f);
    // 50 ramp entries: alpha = i / 50 x 255 rounded half up.
    expectEntries(table, {{0, 0, 0, 0, 0},
                          {1, 3, 3, 3, 5},       // 5.1; colour 255 x 0.01 + 0.5 = 3.05
                          {5, 13, 13, 13, 26},   // 25.5 -> 26
                          {49, 125, 125, 125, 250},
                          {50, 128, 128, 128, 255},
                          {99, 252, 252, 252, 255}});

    // 100 x 0.015f is exactly 1.5 in single precision: two ramp entries.
    // (In double the product is 1.49999997 and there would be one.)
    model.fillLookupTable(table, 0, 0.015f);
    EXPECT_EQ(int(table.entries[0].alpha), 0);
    EXPECT_EQ(int(table.entries[1].alpha), 128); // 0.5 x 255 = 127.5 -> 128
    EXPECT_EQ(int(table.entries[2].alpha), 255);

    // A fraction above 1 ramps the whole table and writes nothing beyond it.
    model.fillLookupTable(table, 0, 3.0f);
    // 3.0 x 100 would be 300 ramp entries. The count is held to the 100 that exist, so entry 99 is
    // still part of the ramp and does not reach 255.
    EXPECT_EQ(table.entries.size(), 100u);
    EXPECT_EQ(int(table.entries[99].alpha), 252); // 0.99 x 255 = 252.45
}

TEST(ColorGradientModelTest, FillKeepsToTablesOfOddSizes)
{
    ColorGradientModel model(true);
    struct Case
    {
        int32_t size;
        int32_t floorCount;
    };
    // The pairs cover an empty table, a floor as long as the table or longer, a negative size and
    // a negative floor count. A negative size counts as 0, and a floor of 20 must not write past a
    // table of 10.
    const Case cases[] = {{0, 0}, {0, 96}, {1, 0}, {10, 20}, {10, 10}, {-5, 2}, {5, -3}};
    for (const Case& c : cases) {
        ColorLookupTable table(c.size, c.floorCount);
        model.fillLookupTable(table, 0x00FF00u, 0.5f);
        EXPECT_EQ(table.entries.size(), static_cast<size_t>(std::max(c.size, 0)))
            << c.size << "/" << c.floorCount;
    }

    // Every entry a floor entry: stepwise, the whole table holds the floor colour.
    ColorLookupTable table(10, 20);
    // In stepwise mode the floor is opaque and of one colour. An interpolated fill would fade the
    // same entries from alpha 0 instead.
    model.interpolateColors = false;
    model.fillLookupTable(table, 0x00FF00u, 0.0f);
    expectEntries(table, {{0, 0, 255, 0, 255}, {9, 0, 255, 0, 255}});

    // An empty gradient (never read) fills black.
    ColorGradientModel empty;
    ColorLookupTable small(4, 2);
    empty.fillLookupTable(small, 0x0000FFu, 0.0f);
    // Floor entry 1 has f = 1/2: red is 255 - 127.5 + 0.5 = 128, and alpha 127.5 rounds up to 128.
    // Behind the floor the missing sliders leave opaque black.
    expectEntries(small, {{0, 255, 0, 0, 0}, {1, 128, 0, 0, 128}, {2, 0, 0, 0, 255}, {3, 0, 0, 0, 255}});
}

// ------------------------------------------------------------------ Editing

TEST(ColorGradientModelTest, FindSliderAtTakesTheNearestCentreInsideTheHandle)
{
    ColorGradientModel model = gradientWithSliders(
        QStringLiteral("<Slider pos=\"0.25\" color=\"1\"/><Slider pos=\"0.5\" color=\"2\"/>"));
    // Two sliders from the text plus the two ends that reading added. The references below rely on
    // that order.
    ASSERT_EQ(model.sliders.size(), 4u);
    auto it = model.sliders.begin();
    ColorGradientModel::Slider& a = *it++; // 0.0
    ColorGradientModel::Slider& b = *it++; // 0.25
    ColorGradientModel::Slider& c = *it++; // 0.5
    // Sets the handle's rectangle and centre line by hand. The centre is a field of its own and
    // need not be the middle of the rectangle.
    auto setHandle = [](ColorGradientModel::Slider& s, int l, int t, int r, int bottom, int cy) {
        s.left = l;
        s.top = t;
        s.right = r;
        s.bottom = bottom;
        s.centerY = cy;
    };
    setHandle(a, 0, 100, 20, 120, 110);
    setHandle(b, 0, 90, 20, 115, 102);
    setHandle(c, 0, 90, 20, 115, 98); // same distance as b from y 100

    struct Case
    {
        int x, y;
        const ColorGradientModel::Slider* expected;
    };
    // A point must lie inside the rectangle, edges included; among the handles that contain it,
    // the vertical distance to centerY decides. At y = 97 slider c is 1 away and b is 5 away, so c
    // wins. At y = 100 slider a is hit too, but its centre is 10 away.
    const Case cases[] = {
        {10, 100, &b},  // b and c both 2 away: the first in list order
        {10, 97, &c},
        {10, 118, &a},  // only a reaches 118
        {0, 120, &a},   // corner, edges included
        {20, 120, &a},
        {21, 110, nullptr},
        {10, 121, nullptr},
        {10, 89, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(model.findSliderAt(QPoint(k.x, k.y)), k.expected) << k.x << "," << k.y;

    // A handle whose centre is 1000 pixels or more away does not count.
    setHandle(b, 0, 0, 20, 3000, 2100);
    // The centre is at 2100, so y = 1100 is exactly 1000 away and is refused, while y = 1101 is
    // 999 away and accepted, though both points lie inside the rectangle.
    EXPECT_EQ(model.findSliderAt(QPoint(10, 1100)), nullptr);
    EXPECT_EQ(model.findSliderAt(QPoint(10, 1101)), &b);
}

TEST(ColorGradientModelTest, AddSliderAtTakesTheColourOfTheLastFill)
{
    ColorGradientModel model = gradientWithSliders(QStringLiteral(""));
    ColorLookupTable table(16, 0);
    model.fillLookupTable(table, 0, 0.0f);

    // The point has to miss all handles, or an existing slider would be returned. A slider that
    // has not been laid out has its handle at 0, so (-50, -50) is clear of it.
    ColorGradientModel::Slider* added = model.addSliderAt(0.5, QPoint(-50, -50));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(model.sliders.size(), 3u);
    EXPECT_EQ(&model.sliders.back(), added);
    EXPECT_EQ(model.getSelected(), added);
    EXPECT_DOUBLE_EQ(added->pos, 0.5);
    EXPECT_EQ(added->color, 0x808080); // 255 x 0.5 + 0.5 = 128 per channel
    EXPECT_EQ(added->left, 0);
    EXPECT_EQ(added->centerY, 0);

    // On an existing handle nothing is added.
    added->left = -60;
    added->right = -40;
    added->top = -60;
    added->bottom = -40;
    added->centerY = -50;
    // Clearing the selection first shows that hitting a handle returns the slider without
    // selecting it. The position 0.9 passed along is ignored.
    model.setSelected(nullptr);
    EXPECT_EQ(model.addSliderAt(0.9, QPoint(-45, -45)), added);
    EXPECT_EQ(model.sliders.size(), 3u);
    EXPECT_EQ(model.getSelected(), nullptr);

    // After a stepwise fill the cache is empty: a new slider starts black.
    model.interpolateColors = false;
    model.fillLookupTable(table, 0, 0.0f);
    EXPECT_EQ(model.addSliderAt(0.75, QPoint(500, 500))->color, black);
}

TEST(ColorGradientModelTest, DeleteSelectedKeepsTheEndsAndSelectsTheFollower)
{
    ColorGradientModel model = gradientWithSliders(
        QStringLiteral("<Slider pos=\"0.25\" color=\"1\"/><Slider pos=\"0.5\" color=\"2\"/>"));

    // Sliders at exactly 0.0 and 1.0 cannot be deleted, and the attempt leaves them selected.
    for (double end : {0.0, 1.0}) {
        model.setSelected(sliderAt(model, end));
        model.deleteSelected();
        EXPECT_EQ(model.sliders.size(), 4u);
        EXPECT_EQ(model.getSelected(), sliderAt(model, end));
    }

    model.setSelected(sliderAt(model, 0.25));
    model.deleteSelected();
    expectSliders(model, {{0.0, black}, {0.5, 2}, {1.0, white}});
    EXPECT_EQ(model.getSelected(), sliderAt(model, 0.5));

    // The last slider in list order has no follower.
    model.sliders.push_back({ColorGradientModel::nextSliderId(), 0.75, 3});
    // This slider was appended behind the one at 1.0. Its position 0.75 is lower, but the follower
    // is sought in list order, so nothing is left to select.
    model.setSelected(&model.sliders.back());
    model.deleteSelected();
    EXPECT_EQ(model.getSelected(), nullptr);
    EXPECT_EQ(model.sliders.size(), 3u);

    model.deleteSelected(); // nothing selected: nothing happens
    EXPECT_EQ(model.sliders.size(), 3u);
}

TEST(ColorGradientModelTest, DragOntoAnEndAndBackRestoresTheEndColour)
{
    ColorGradientModel model = gradientWithSliders(QStringLiteral(
        "<Slider pos=\"0\" color=\"255\"/><Slider pos=\"0.5\" color=\"65280\"/>"
        "<Slider pos=\"1\" color=\"16711680\"/>"));
    // Starts a drag with no end colour remembered. The calls to moveSelected that follow act as
    // one drag and share that memory.
    model.clearDragState();
    model.setSelected(sliderAt(model, 0.5));

    model.moveSelected(0.6);
    expectSliders(model, {{0.0, red}, {0.6, green}, {1.0, blue}});

    // A target beyond 1.0 counts as the end. The end slider takes the dragged green, the dragged
    // slider disappears, the selection passes to the end slider, and the overwritten blue is
    // remembered.
    model.moveSelected(1.2);
    expectSliders(model, {{0.0, red}, {1.0, green}});
    EXPECT_EQ(model.getSelected(), &model.sliders.back());
    EXPECT_TRUE(model.isEndColorSaved());
    EXPECT_EQ(model.getSavedEndColor(), blue);

    model.moveSelected(0.7);
    // Moving back inside gives the end its blue again and appends a new green slider. It stands
    // behind 1.0 in the list, because moving does not sort.
    expectSliders(model, {{0.0, red}, {1.0, blue}, {0.7, green}});
    EXPECT_EQ(model.getSelected(), &model.sliders.back());
    EXPECT_FALSE(model.isEndColorSaved());

    // Pushed onto the low end this time.
    model.moveSelected(-0.1);
    expectSliders(model, {{0.0, green}, {1.0, blue}});
    EXPECT_EQ(model.getSelected(), &model.sliders.front());
    EXPECT_EQ(model.getSavedEndColor(), red);
}

// A slider beyond an end (as a double-click above the bar adds one) is last
// in position order; pushed onto that end it still merges into the slider
// at exactly the end. Without one there it has nothing to merge into.
TEST(ColorGradientModelTest, ASliderBeyondAnEndMergesIntoTheSliderAtTheEnd)
{
    struct Case
    {
        const char* name;
        std::vector<PosColor> sliders; // the first is dragged
        double target;
        std::vector<PosColor> after;   // in position order
        double selectedPos;            // NAN: the dragged slider stays selected
        int32_t savedEndColor;
    };
    // In the first case red at 1.003 is pushed to 1.01: the slider at 1.0 turns red, its white is
    // remembered, and four sliders become three. Where two share an end, the outer one is
    // overwritten: the last at 1.0, the first at 0.0. The other keeps its colour.
    const Case cases[] = {
        {"above 1.0, pushed further up", {{1.003, red}, {0.0, black}, {0.5, green}, {1.0, white}}, 1.01,
         {{0.0, black}, {0.5, green}, {1.0, red}}, 1.0, white},
        {"above 1.0, pushed onto 1.0", {{1.003, red}, {0.0, black}, {1.0, white}}, 1.0,
         {{0.0, black}, {1.0, red}}, 1.0, white},
        {"below 0.0, pushed further down", {{-0.01, blue}, {0.0, black}, {1.0, white}}, -0.5,
         {{0.0, blue}, {1.0, white}}, 0.0, black},
        {"of two sliders at 1.0 the last takes it", {{1.2, red}, {0.0, black}, {1.0, green}, {1.0, white}}, 2.0,
         {{0.0, black}, {1.0, green}, {1.0, red}}, 1.0, white},
        {"of two sliders at 0.0 the first takes it", {{-0.2, red}, {0.0, green}, {0.0, black}, {1.0, white}}, 0.0,
         {{0.0, red}, {0.0, black}, {1.0, white}}, 0.0, green},
        {"no slider at 1.0: the outermost one stays", {{1.003, red}, {0.0, black}, {0.5, green}}, 1.1,
         {{0.0, black}, {0.5, green}, {1.003, red}}, NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorGradientModel model;
        // Reading would bring 1.003 back to 1.0 and add missing ends, so these lists can only be
        // built by hand.
        for (const PosColor& slider : c.sliders)
            model.sliders.push_back({ColorGradientModel::nextSliderId(), slider.pos, slider.color});
        model.setSelected(&model.sliders.front());
        model.clearDragState();
        model.moveSelected(c.target);
        expectSliders(model, c.after);
        ASSERT_NE(model.getSelected(), nullptr);
        // NAN never compares equal, not even to itself, so the marker must be tested with isnan.
        if (std::isnan(c.selectedPos)) {
            // With nothing to merge into, the slider does not follow the target either: it stays
            // at 1.003, not at 1.1.
            EXPECT_DOUBLE_EQ(model.getSelected()->pos, c.sliders.front().pos);
            EXPECT_FALSE(model.isEndColorSaved());
            continue;
        }
        EXPECT_EQ(model.getSelected()->pos, c.selectedPos);
        EXPECT_EQ(model.getSelected()->color, c.sliders.front().color);
        EXPECT_TRUE(model.isEndColorSaved());
        EXPECT_EQ(model.getSavedEndColor(), c.savedEndColor);
    }
}

TEST(ColorGradientModelTest, EndSlidersNeverMove)
{
    ColorGradientModel model = gradientWithSliders(QStringLiteral(""));
    ColorGradientModel::Slider* low = &model.sliders.front();
    model.setSelected(low);
    // The low end ignores its own position, values outside the range, the opposite end and a value
    // that is not a number. None of them may split off a slider or change the selection.
    for (double x : {0.0, -1.0, 1.0, 2.0, std::nan("")}) {
        model.moveSelected(x);
        expectSliders(model, {{0.0, black}, {1.0, white}});
        EXPECT_EQ(model.getSelected(), low);
    }
    // Inside the range a new slider splits off with the end's colour.
    model.moveSelected(0.2);
    expectSliders(model, {{0.0, black}, {1.0, white}, {0.2, black}});
    EXPECT_EQ(model.getSelected(), &model.sliders.back());
    // low is read after a slider was added, so the list has to keep its elements in place when it
    // grows. The differing id shows that the end was not moved but a new slider made.
    EXPECT_NE(model.sliders.back().id, low->id);

    ColorGradientModel none;
    none.moveSelected(0.5); // nothing selected
    EXPECT_TRUE(none.sliders.empty());
}

TEST(ColorGradientModelTest, ReverseAndSpaceEvenly)
{
    ColorGradientModel model = gradientWithSliders(
        QStringLiteral("<Slider pos=\"0.2\" color=\"2\"/><Slider pos=\"0.1\" color=\"1\"/>"));
    // List: 0.0 black, 0.1 (1), 0.2 (2), 1.0 white.
    model.reverseColors();
    // Positions stay and only the colours change places, the first with the last and so on
    // inwards.
    expectSliders(model, {{0.0, white}, {0.1, 2}, {0.2, 1}, {1.0, black}});

    model.spaceEvenly();
    // With n sliders, the one of rank i goes to i / (n - 1), here thirds for four sliders. The
    // first and last thus land exactly on 0.0 and 1.0.
    expectSliders(model, {{0.0, white}, {1.0 / 3.0, 2}, {2.0 / 3.0, 1}, {1.0, black}});

    // Sorting comes first: rank, not list position, decides.
    model.sliders.push_back({ColorGradientModel::nextSliderId(), 0.05, 7});
    model.spaceEvenly();
    // The slider appended at 0.05 has rank 1 of five after sorting and so lands on 1 / 4. By list
    // position it would have ended up at 1.0.
    expectSliders(model, {{0.0, white}, {0.25, 7}, {0.5, 2}, {0.75, 1}, {1.0, black}});

    // A single slider would make n - 1 zero, so it has to stay where it is.
    ColorGradientModel one;
    one.sliders.push_back({ColorGradientModel::nextSliderId(), 0.4, 1});
    one.spaceEvenly();
    one.reverseColors();
    expectSliders(one, {{0.4, 1}});
}

// ------------------------------------------------------ Copies and state

TEST(ColorGradientModelTest, SliderIdsComeFromOneProcessWideCounter)
{
    const ColorGradientModel first(true);
    const ColorGradientModel second(true);
    std::set<int32_t> ids;
    int32_t previous = 0;
    for (const ColorGradientModel* model : {&first, &second})
        for (const ColorGradientModel::Slider& slider : model->sliders) {
            // Ids keep rising from the first model into the second, so no two of the 2 x 7 sliders
            // share one. Starting from 0 also requires them to be positive.
            EXPECT_GT(slider.id, previous);
            previous = slider.id;
            ids.insert(slider.id);
        }
    EXPECT_EQ(ids.size(), 14u);
    EXPECT_GT(ColorGradientModel::nextSliderId(), previous);

    // A copy keeps the ids.
    const ColorGradientModel copy(first);
    // An id therefore identifies a slider within one model; the same id can turn up again in a
    // copy.
    auto a = first.sliders.begin();
    for (const ColorGradientModel::Slider& slider : copy.sliders)
        EXPECT_EQ(slider.id, (a++)->id);
}

TEST(ColorGradientModelTest, AssignmentCopiesContentButNotSelectionOrDragState)
{
    ColorGradientModel source = gradientWithSliders(QStringLiteral("<Slider pos=\"0.5\" color=\"255\"/>"),
                                                    QStringLiteral("readOnly=\"true\" isDefault=\"true\""));
    source.linkedColors.setColor(ColorTable::Playing, 0x010203);
    ColorLookupTable table(8, 0);
    source.fillLookupTable(table, 0, 0.0f);
    source.setSelected(sliderAt(source, 0.5));
    source.moveSelected(1.5); // saves the end colour
    ASSERT_TRUE(source.isEndColorSaved());

    ColorGradientModel target;
    target.setSelected(nullptr);
    target = source;
    // The source's selection points into its own list. Copied over, it would leave the target
    // editing a slider of another model.
    EXPECT_EQ(target.getSelected(), nullptr);
    EXPECT_FALSE(target.isEndColorSaved());
    EXPECT_TRUE(target.readOnly);
    EXPECT_TRUE(target.isDefault);
    EXPECT_EQ(target.linkedColors.getColor(ColorTable::Playing), 0x010203u);
    // The cached segments are copied along with the content, so the target can answer colorAt
    // without being filled first.
    EXPECT_EQ(target.getSegments().size(), source.getSegments().size());
    EXPECT_EQ(target.colorAt(0.25), source.colorAt(0.25));
    expectSliders(target, {{0.0, black}, {1.0, red}});

    // The target's own drag state survives an assignment.
    target.setSelected(&target.sliders.back());
    // The selected slider is the end at 1.0. Moving it inside appends a new slider, which is then
    // the last in the list and is selected again below.
    target.moveSelected(0.5); // splits off, nothing saved
    target.setSelected(&target.sliders.back());
    target.moveSelected(1.0); // merges: saves
    ASSERT_TRUE(target.isEndColorSaved());
    const int32_t saved = target.getSavedEndColor();
    // The assigned gradient has never been dragged, yet the remembered end colour stays: drag
    // state belongs to the object and not to its content.
    target = ColorGradientModel(true);
    EXPECT_TRUE(target.isEndColorSaved());
    EXPECT_EQ(target.getSavedEndColor(), saved);
}

TEST(ColorGradientModelTest, ResetKeepsTheFlagsAndLinkedColours)
{
    ColorGradientModel model(true);
    model.interpolateColors = false;
    model.linkedColors.setColor(ColorTable::Playing, 0x010203);
    model.setSelected(&model.sliders.front());
    model.reset();
    EXPECT_TRUE(model.sliders.empty());
    EXPECT_TRUE(model.getSegments().empty());
    EXPECT_EQ(model.getSelected(), nullptr);
    // Interpolation is the exception among the flags: it was false and goes back to true, while
    // readOnly and isDefault stay set on a gradient that is now empty.
    EXPECT_TRUE(model.interpolateColors);
    EXPECT_TRUE(model.readOnly);
    EXPECT_TRUE(model.isDefault);
    EXPECT_EQ(model.linkedColors.getColor(ColorTable::Playing), 0x010203u);
}

// ------------------------------------------------------------- The manager

TEST(ColorGradientModelTest, ManagerKeepsGradientsByNameAndWritesOnlyUserOnes)
{
    ColorGradientManager manager;
    EXPECT_EQ(manager.getElementName(), QStringLiteral("ColorGradientTable"));
    // Gradients are stored under their name attribute, and "current" picks the one that
    // currentSchema points to. "Standard" has both preset flags and "Mine" neither, which decides
    // what is written below.
    ASSERT_TRUE(manager.loadFromText(QStringLiteral(
        "<ColorGradientTable current=\"Mine\">"
        "<ColorGradient name=\"Standard\" readOnly=\"true\" isDefault=\"true\">"
        "<Sliders><Slider pos=\"0.5\" color=\"255\"/></Sliders></ColorGradient>"
        "<ColorGradient name=\"Mine\" interpolateColors=\"false\"/>"
        "</ColorGradientTable>")));
    ASSERT_EQ(manager.schemas.size(), 2u);
    ASSERT_NE(manager.currentSchema, nullptr);
    EXPECT_EQ(manager.currentName, QStringLiteral("Mine"));
    EXPECT_FALSE(manager.currentSchema->interpolateColors);
    expectSliders(manager.schemas.at(QStringLiteral("Standard")), {{0.0, black}, {0.5, red}, {1.0, white}});

    QString text;
    manager.writeToText(text, false);
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"Mine\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("name=\"Standard\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("interpolateColors=\"false\""))) << text.toStdString();
}

TEST(ColorGradientModelTest, DefaultsWithoutGradientsGiveTheBuiltInMapAsReadOnlyStandard)
{
    // An empty map under "Standard" would paint every level black.
    ColorGradientManager manager;
    // The name must be set before loading, because a table without gradients stores the built-in
    // one under it.
    manager.setDefaultSchemaName(QStringLiteral("Standard"));
    ASSERT_TRUE(manager.loadFromText(QStringLiteral("<ColorGradientTable/>")));
    ASSERT_EQ(manager.schemas.size(), 1u);
    ASSERT_EQ(manager.currentName, QStringLiteral("Standard"));
    ColorGradientModel& standard = manager.schemas.at(QStringLiteral("Standard"));
    // currentSchema points at the entry inside schemas and not at a copy, so an edit through one
    // is seen through the other, and removing the entry would leave the pointer dangling.
    EXPECT_EQ(manager.currentSchema, &standard);
    EXPECT_TRUE(standard.readOnly);

    ColorGradientModel builtIn(true);
    expectSliders(standard, slidersOf(builtIn));
    QString standardText, builtInText;
    standard.writeToText(standardText, false);
    builtIn.writeToText(builtInText, false);
    EXPECT_EQ(standardText, builtInText) << "flags, interpolation and linked colours too";

    // Being a default preset, it is made again at the next start rather
    // than written to the user's file.
    QString written;
    manager.writeToText(written, false);
    EXPECT_FALSE(written.contains(QStringLiteral("name=\"Standard\""))) << written.toStdString();
}
