/*
 * Tests how a set of frequency ranges gets its defaults, is read from and written to XML, is
 * recomputed for a display mode and is matched against a frequency. Loading replaces the range
 * list and brings derived values up to date; after fields are changed directly, updateRanges has
 * to be called before bounds, centres or colours are looked at. Mode 0 keeps the stored bounds,
 * mode 1 spreads them around the stored centre, and mode 2 first derives the centre from period
 * and octave. The last test works on process-wide objects, so it saves them and puts them back.
 */
#include "Options/AmbitusData.h"
#include "Settings/FrequencyColor.h"
#include "Settings/ColorTable.h"
#include "TestSupport.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <QHash>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using AdvXMLParser::Element;
using Options::AmbitusData;
using Range = Options::AmbitusData::Range;

namespace {


// One cent as a step in the natural logarithm: exp(cent * 1200) is 2, an octave, so distances in
// cents can be scaled in the exponent.
const double cent = std::log(2.0) / 1200.0;

// A frequency the given number of cents away from f.
float centsFrom(double f, double cents)
{
    // Negative cents go below f: 1200 cents from 330 gives 660, and -1200 gives 165. Narrowing to
    // float shifts the result by roughly 1e-4 cents at most, so distances are compared to within
    // 1e-3 and not exactly.
    return static_cast<float>(f * std::exp(cent * cents));
}

// A record in mode 1 with ranges centred on the given frequencies.
AmbitusData centredRanges(std::initializer_list<double> centres)
{
    // A new record already holds five voice ranges. They are cleared so that an index into the
    // list follows the order of the given centres.
    AmbitusData data;
    data.ranges.clear();
    for (double c : centres) {
        // The bounds can start at zero because updateRanges derives them from center below.
        Range range(QStringLiteral("r"), 0, 0, 0, 0, 0);
        range.center = c;
        data.ranges.push_back(range);
    }
    // The mode has to be set before updateRanges, since a new record is in mode 0, where that call
    // would leave the bounds at zero. With the default centRadius of 20, a centre of 440 gets
    // outer bounds near 434.95 and 445.11.
    data.displayMode = 1;
    data.updateRanges(false);
    return data;
}

} // namespace

TEST(AmbitusDataTest, FreshRecordHoldsTheFiveVoiceRanges)
{
    AmbitusData data;
    EXPECT_EQ(data.getElementName(), QStringLiteral("AmbitusData"));
    EXPECT_EQ(data.displayMode, 0);
    EXPECT_DOUBLE_EQ(data.centRadius, 20.0);
    EXPECT_EQ(data.rangeBorder, 3);
    EXPECT_TRUE(data.isDefault);
    EXPECT_FALSE(data.isNotDefault());
    EXPECT_FALSE(data.repeatAllOctaves);
    EXPECT_TRUE(data.showCentDistOnLabels);

    struct Expected
    {
        const char* name;
        double outerStart, innerStart, innerEnd, outerEnd;
        int32_t customColor;
    };
    // The rows follow the order of the record's own list, because the loop below pairs them up by
    // index.
    const Expected expected[] = {
        {"Bass", 73.4, 87.3, 294.0, 330.0, 0xFF968C},      {"Tenor", 124.0, 131.0, 494.0, 587.0, 0xFF968C},
        {"Alto", 147.0, 165.0, 784.0, 880.0, 0xFF968C},    {"Soprano", 220.0, 260.0, 1047.0, 1319.0, 0xFF968C},
        {"Overtones", 330.0, 392.0, 2349.0, 3520.0, 0x0080FF},
    };
    // Stops the test on a wrong count, so that the loop does not index past the end of the list.
    ASSERT_EQ(data.ranges.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        const Range& r = data.ranges[i];
        EXPECT_EQ(r.name, QLatin1String(expected[i].name));
        EXPECT_EQ(r.displayName, r.name);
        EXPECT_DOUBLE_EQ(r.outerStart, expected[i].outerStart);
        EXPECT_DOUBLE_EQ(r.innerStart, expected[i].innerStart);
        EXPECT_DOUBLE_EQ(r.innerEnd, expected[i].innerEnd);
        EXPECT_DOUBLE_EQ(r.outerEnd, expected[i].outerEnd);
        EXPECT_EQ(r.customColor, expected[i].customColor);
        EXPECT_EQ(r.color, Range::CustomColor);
        // A new record is in mode 0, which works from the stored bounds, so no centre has been
        // derived yet.
        EXPECT_EQ(r.center, 0.0);
    }

    data.isDefault = false;
    EXPECT_TRUE(data.isNotDefault());
}

TEST(AmbitusDataTest, WritesAttributesInOrderAndOneRangeChildPerRange)
{
    ThreadLocaleScope locale;
    AmbitusData data;
    // Keeps Bass and Tenor, so the first child checked below is Bass, with its outerEnd of 330.
    data.ranges.resize(2);
    // displayName now differs from name, so its text would show up in the output if it were
    // written. It can be left out of the file because loading rebuilds it from name.
    data.ranges[1].displayName = QStringLiteral("never written");
    auto document = parse(writeText(data));
    const Element& root = *document->getRoot();
    EXPECT_EQ(attributeNames(root),
              QStringList({"category", "description", "rangeBorder", "readOnly", "isDefault", "isVisible",
                           "displayVoiceRanges", "displayNoteLines", "showCentDistOnLabels", "displayMode",
                           "centRadius", "repeatAllOctaves"}));

    std::vector<const Element*> children;
    // Child nodes may be of other kinds than elements. The type is tested first because
    // static_cast does no check of its own.
    for (const AdvXMLParser::XMLNode* child : root.getChildren())
        if (child->isType(AdvXMLParser::ElementNode)) children.push_back(static_cast<const Element*>(child));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->getName(), QStringLiteral("Range"));
    EXPECT_EQ(attributeNames(*children[0]),
              QStringList({"name", "center", "period", "octave", "customColor", "outerStart", "innerStart",
                           "innerEnd", "outerEnd", "color"}));
    // Colours are written as plain decimal numbers: 0xFF968C is 255 * 65536 + 150 * 256 + 140 =
    // 16750220.
    EXPECT_EQ(children[0]->findAttribute(QStringLiteral("customColor"))->getValue(), QStringLiteral("16750220"));
    EXPECT_EQ(children[0]->findAttribute(QStringLiteral("outerEnd"))->getValue(), QStringLiteral("330.0"));
    EXPECT_FALSE(writeText(data).contains(QStringLiteral("never written")));
}

TEST(AmbitusDataTest, ReadReplacesTheRangesButResetsNothingElse)
{
    AmbitusData data;
    // 7, 35 and true differ from the 3, 20 and false of a new record, so a reset during the read
    // would show up.
    data.rangeBorder = 7;
    data.readOnly = false;
    data.centRadius = 35.0;
    data.repeatAllOctaves = true;
    data.category = QStringLiteral("old");
    data.displayMode = 2;

    data.loadFromText(QStringLiteral("<AmbitusData/>"));
    EXPECT_TRUE(data.ranges.empty());
    EXPECT_EQ(data.rangeBorder, 7);
    EXPECT_FALSE(data.readOnly);
    EXPECT_DOUBLE_EQ(data.centRadius, 35.0);
    EXPECT_TRUE(data.repeatAllOctaves);
    // Category and description are always replaced; an absent displayMode
    // gives 0 unless overlaying.
    EXPECT_EQ(data.category, QString());
    EXPECT_EQ(data.displayMode, 0);

    // The read above left 0, so a non-zero mode has to be put back before it can be seen to
    // survive.
    data.displayMode = 2;
    {
        // Overlay reading lasts as long as this object. The closing brace ends it, so the reads in
        // the loop below are plain ones again.
        LoadableFromXML::OverlayScope overlay;
        data.loadFromText(QStringLiteral("<AmbitusData/>"));
    }
    EXPECT_EQ(data.displayMode, 2);

    const struct
    {
        const char* value;
        int32_t expected;
    } modes[] = {{"1", 1}, {"2", 2}, {"3", 0}, {"-1", 0}, {"", 0}};
    // One record serves all rows, so "3" is read while the mode is still 2 from the row before.
    // The expected 0 shows that a value outside 0 to 2 falls back and does not keep the old mode.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.value);
        data.loadFromText(QStringLiteral("<AmbitusData displayMode=\"%1\"/>").arg(QLatin1String(m.value)));
        EXPECT_EQ(data.displayMode, m.expected);
    }
}

TEST(AmbitusDataTest, RangeValuesAndColourSource)
{
    struct Case
    {
        const char* attributes;
        bool overlay;
        int32_t color;
    };
    // Values 0 to 2 are kept, and the others become 0 even while overlaying. A missing or empty
    // value gives 0 in a plain read but 2 in an overlay read, where the newly added range keeps
    // what it holds at that point.
    const Case cases[] = {
        {"color=\"0\"", false, 0}, {"color=\"1\"", false, 1}, {"color=\"2\"", false, 2},
        {"color=\"7\"", false, 0}, {"color=\"-1\"", false, 0}, {"", false, 0},
        {"", true, 2},             {"color=\"\"", true, 2},   {"color=\"7\"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + (c.overlay ? " (overlay)" : ""));
        AmbitusData data;
        // A scope object declared under the if would end with it, so a pointer holds it until the
        // end of the iteration. Rows without overlay leave it null.
        std::unique_ptr<LoadableFromXML::OverlayScope> overlay;
        if (c.overlay) overlay = std::make_unique<LoadableFromXML::OverlayScope>();
        data.loadFromText(QStringLiteral("<AmbitusData><Range %1/></AmbitusData>").arg(QLatin1String(c.attributes)));
        // The record began with five ranges, so a size of 1 shows that the list is replaced and
        // not appended to, in overlay reads too.
        ASSERT_EQ(data.ranges.size(), 1u);
        EXPECT_EQ(data.ranges[0].color, c.color);
    }

    // A bare range starts from its own values, not from a default range.
    AmbitusData data;
    data.loadFromText(QStringLiteral("<AmbitusData><Range/><Range name=\"B\" outerStart=\"\" innerStart=\"2.5\" "
                                     "customColor=\"-1\" octave=\"-2\"/></AmbitusData>"));
    ASSERT_EQ(data.ranges.size(), 2u);
    const Range& bare = data.ranges[0];
    EXPECT_EQ(bare.name, QString());
    EXPECT_DOUBLE_EQ(bare.outerStart, 0.0);
    EXPECT_DOUBLE_EQ(bare.innerStart, 0.1);
    EXPECT_DOUBLE_EQ(bare.innerEnd, 0.9);
    EXPECT_DOUBLE_EQ(bare.outerEnd, 1.0);
    EXPECT_EQ(bare.customColor, 0);
    const Range& named = data.ranges[1];
    EXPECT_EQ(named.name, QStringLiteral("B"));
    // The empty outerStart gives the same 0 as the missing one of the bare range.
    EXPECT_DOUBLE_EQ(named.outerStart, 0.0);
    EXPECT_DOUBLE_EQ(named.innerStart, 2.5);
    // Negative values are stored as they are, without masking or clamping.
    EXPECT_EQ(named.customColor, -1);
    EXPECT_EQ(named.octave, -2);
}

TEST(AmbitusDataTest, NamesAreTranslatedForDisplay)
{
    // The record is never handed this table, so creating it is what puts its translations into
    // effect. It has to exist before the load, because names are translated while reading.
    FakeStringTable table;
    table.translations.insert(QStringLiteral("Bass"), QStringLiteral("Basso"));
    table.translations.insert(QStringLiteral("Voices"), QStringLiteral("Voci"));

    AmbitusData data;
    data.loadFromText(QStringLiteral("<AmbitusData category=\"Voices\"><Range name=\"Bass\"/></AmbitusData>"));
    // The category is replaced by its translation, whereas a range keeps the text of the file in
    // name and holds the translation in displayName.
    EXPECT_EQ(data.category, QStringLiteral("Voci"));
    ASSERT_EQ(data.ranges.size(), 1u);
    EXPECT_EQ(data.ranges[0].name, QStringLiteral("Bass"));
    EXPECT_EQ(data.ranges[0].displayName, QStringLiteral("Basso"));

    table.translations.insert(QStringLiteral("Bass"), QStringLiteral("Basse"));
    // name is still the key "Bass", so the changed table yields "Basse" without reading the XML
    // again. The old displayName "Basso" could not serve as a key, since the table has no entry
    // for it.
    data.retranslateNames();
    EXPECT_EQ(data.ranges[0].displayName, QStringLiteral("Basse"));

    // Passing true also puts the translated text into name, even in mode 0. From then on name no
    // longer holds the key "Bass", so pass false where the names must stay translatable.
    data.updateRanges(true);
    EXPECT_EQ(data.ranges[0].name, QStringLiteral("Basse"));
}

TEST(AmbitusDataTest, ModeOneSpreadsEveryRangeAroundItsCentre)
{
    AmbitusData data = centredRanges({440.0});
    const Range& r = data.ranges[0];
    // The inner bounds collapse onto the centre and the outer ones move away by the default 20
    // cents: 440 * 2^(-20/1200) is about 434.946, and 440 * 2^(20/1200) is about 445.113.
    EXPECT_DOUBLE_EQ(r.innerStart, 440.0);
    EXPECT_DOUBLE_EQ(r.innerEnd, 440.0);
    EXPECT_NEAR(r.outerStart, 434.95, 0.005);
    EXPECT_NEAR(r.outerEnd, 445.11, 0.005);

    Range range(QStringLiteral("x"), 1, 2, 3, 4, 5);
    range.center = 100.0;
    // The argument is the distance in cents to either side, and the result is the new lower bound.
    // 1200 cents is an octave, so a centre of 100 gives 50 and 200 in place of the bounds passed
    // to the constructor.
    EXPECT_DOUBLE_EQ(range.setFromCenter(1200.0), 50.0);
    EXPECT_DOUBLE_EQ(range.outerEnd, 200.0);

    // Mode 0 leaves the bounds alone.
    AmbitusData plain;
    // The centre is 0 here, so spreading the bounds around it would wipe out the 73.4.
    plain.updateRanges(false);
    EXPECT_DOUBLE_EQ(plain.ranges[0].outerStart, 73.4);
}

// The centre is period x 2^octave up to octave 0, and (1 / period) x 2^octave
// from octave 1 on.
TEST(AmbitusDataTest, ModeTwoDerivesCentreAndColourFromPeriodAndOctave)
{
    struct Case
    {
        double period;
        int32_t octave;
        double center;
    };
    // Period 0.5 at octave 3 gives (1 / 0.5) * 8 = 16, and period 3 at octave -2 gives 3 / 4 =
    // 0.75. Period 2 gives 2 at octave 0 but 1 at octave 1, where the inverse takes over. A zero
    // or negative period yields centre 0 on both sides of that switch, which also avoids dividing
    // by zero.
    const Case cases[] = {
        {0.5, 3, 16.0}, {2.0, -1, 1.0}, {2.0, 0, 2.0},  {2.0, 1, 1.0}, {0.25, 1, 8.0},
        {3.0, -2, 0.75}, {0.0, 3, 0.0}, {-1.0, 2, 0.0}, {-1.0, -2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " octave " << c.octave);
        AmbitusData data;
        data.ranges.resize(1);
        data.ranges[0].period = c.period;
        data.ranges[0].octave = c.octave;
        // Mode 2 has to be in place before updateRanges. Mode 1 would use the stored centre and
        // ignore period and octave.
        data.displayMode = 2;
        data.updateRanges(false);
        const Range& r = data.ranges[0];
        EXPECT_DOUBLE_EQ(r.center, c.center);
        EXPECT_DOUBLE_EQ(r.innerStart, c.center);
        EXPECT_DOUBLE_EQ(r.outerEnd, c.center * std::exp(cent * 20.0));
        if (c.center > 0) {
            // The two limits span exactly one octave, with the upper end excluded, so a positive
            // centre has just one octave multiple between them. For 1 Hz that is 2^49, about
            // 5.63e14.
            EXPECT_GE(r.colorFrequency, 3.8e14);
            EXPECT_LT(r.colorFrequency, 7.6e14);
            // Rounding the logarithm and raising 2 to it gives the ratio back only if the ratio is
            // a power of two. The exact comparison works because doubling a double changes nothing
            // but its exponent.
            EXPECT_EQ(r.colorFrequency / c.center, std::exp2(std::round(std::log2(r.colorFrequency / c.center))));
            EXPECT_EQ(static_cast<uint32_t>(r.customColor), frequencyToColor(r.colorFrequency));
            // Keeps the comparison above from passing merely because both colours are 0.
            EXPECT_NE(r.customColor, 0);
        } else {
            // Doubling 0 never reaches the band, so such a range has no colour frequency and
            // colour 0.
            EXPECT_EQ(r.colorFrequency, 0.0);
            EXPECT_EQ(r.customColor, 0);
        }
    }
}

TEST(AmbitusDataTest, ModeTwoSortsByColourFrequency)
{
    // 3.8e14 Hz is 1.35 x 2^48: a centre raised by octaves lands at
    // 1.5 x 2^48 (0.75 Hz), 2 x 2^48 (1 Hz) and 2.5 x 2^48 (2.5 Hz).
    AmbitusData data;
    // No updateRanges call follows: the load itself derives the centres and colour frequencies and
    // sorts the list.
    data.loadFromText(QStringLiteral("<AmbitusData displayMode=\"2\">"
                                     "<Range name=\"b\" period=\"1\" octave=\"0\"/>"    // 1 Hz
                                     "<Range name=\"d\" period=\"0.8\" octave=\"1\"/>"  // 2.5 Hz
                                     "<Range name=\"a\" period=\"3\" octave=\"-2\"/>"   // 0.75 Hz
                                     "<Range name=\"c\" period=\"0\" octave=\"0\"/>"    // none
                                     "</AmbitusData>"));
    ASSERT_EQ(data.ranges.size(), 4u);
    QStringList order;
    for (const Range& r : data.ranges) order << r.name;
    // The range without a centre has colour frequency 0 and therefore comes first.
    EXPECT_EQ(order, QStringList({"c", "a", "b", "d"}));
}

// Ranges centred on 220 and 330 Hz, a fifth (702 cents) apart.
TEST(AmbitusDataTest, MatchFrequency)
{
    // Lies far outside the 20 cent radius, so it cannot be mistaken for a distance that
    // matchFrequency wrote.
    const float sentinelCents = 123.0f;
    struct Case
    {
        const char* what;
        float frequency;
        bool repeatAllOctaves;
        bool showCentDist;
        int32_t rangeIndex;
        float cents;  // sentinelCents: not written
    };
    // Positive cents mean above the centre. With octaves repeated, the distance is taken to the
    // nearest octave of the centre: 1205 becomes 5, 1195 becomes 1195 - 1200 = -5, and -2405
    // becomes -5. Without a match the index is set to -1, but cents stays as it was.
    const Case cases[] = {
        {"5 cents above the second centre", centsFrom(330, 5), false, true, 1, 5.0f},
        {"12 cents below the first centre", centsFrom(220, -12), false, true, 0, -12.0f},
        {"30 cents away is beyond the radius", centsFrom(330, 30), false, true, -1, sentinelCents},
        {"just inside the radius", centsFrom(330, 19.999), false, true, 1, 19.999f},
        {"an octave and 5 cents above, octaves repeated", centsFrom(330, 1205), true, true, 1, 5.0f},
        {"an octave less 5 cents above, octaves repeated", centsFrom(330, 1195), true, true, 1, -5.0f},
        {"two octaves and 5 cents below, octaves repeated", centsFrom(220, -2405), true, true, 0, -5.0f},
        {"an octave and 5 cents above, octaves not repeated", centsFrom(330, 1205), false, true, -1,
         sentinelCents},
        {"close, but cent distances are not shown", centsFrom(330, 5), false, false, -1, sentinelCents},
        {"no frequency", 0.0f, false, true, -1, sentinelCents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AmbitusData data = centredRanges({220.0, 330.0});
        // Both flags take effect at the moment of matching, so they can be changed after
        // updateRanges without another update.
        data.repeatAllOctaves = c.repeatAllOctaves;
        data.showCentDistOnLabels = c.showCentDist;
        // 42 is neither -1 nor an index of the two ranges, so a missing write would be seen.
        int32_t rangeIndex = 42;
        float cents = sentinelCents;
        int32_t colour = -7;
        const int32_t result = data.matchFrequency(c.frequency, rangeIndex, cents, colour);
        // The colour is that of the incoming frequency, not of the matched range. It comes back by
        // both routes even when nothing matches or the frequency is 0.
        EXPECT_EQ(static_cast<uint32_t>(result), frequencyToColor(c.frequency));
        EXPECT_EQ(colour, result);
        EXPECT_EQ(rangeIndex, c.rangeIndex);
        EXPECT_NEAR(cents, c.cents, 1e-3);
    }
}

TEST(AmbitusDataTest, MatchFrequencyLeavesIndexAndCentsAloneInModeZero)
{
    AmbitusData data;
    // A failed match in mode 1 sets the index to -1, but mode 0 writes neither index nor cents, so
    // a caller has to initialise both. The colour is still delivered.
    int32_t rangeIndex = 42;
    float cents = 3.5f;
    int32_t colour = 0;
    EXPECT_EQ(static_cast<uint32_t>(data.matchFrequency(100.0f, rangeIndex, cents, colour)), frequencyToColor(100.0));
    EXPECT_EQ(static_cast<uint32_t>(colour), frequencyToColor(100.0));
    EXPECT_EQ(rangeIndex, 42);
    EXPECT_EQ(cents, 3.5f);
}

TEST(AmbitusDataTest, MatchFrequencyPrefersTheEarlierRangeOnEqualDistance)
{
    // The range at 1000 Hz pushes the equal pair to indices 1 and 2, so the expected 1 cannot be
    // confused with the start of the list.
    AmbitusData data = centredRanges({1000.0, 300.0, 300.0});
    int32_t rangeIndex = 42;
    float cents = 0;
    int32_t colour = 0;
    data.matchFrequency(centsFrom(300, 3), rangeIndex, cents, colour);
    EXPECT_EQ(rangeIndex, 1);

    // An octave apart with octaves repeated: both lie 3 cents away.
    AmbitusData octaves = centredRanges({1000.0, 600.0, 300.0});
    octaves.repeatAllOctaves = true;
    // The frequency, about 300.5 Hz, lies 1197 cents below 600, which folds to 3, the same as its
    // distance from 300. The range at 600 comes first in the list and wins, although 300 is nearer
    // without folding.
    octaves.matchFrequency(centsFrom(300, 3), rangeIndex, cents, colour);
    EXPECT_EQ(rangeIndex, 1);
    EXPECT_NEAR(cents, 3.0f, 1e-3);
}

TEST(AmbitusDataTest, RangeColourComesFromItsSource)
{
    Range range(QStringLiteral("x"), 1, 2, 3, 4, 0x123456);
    EXPECT_EQ(range.name, QStringLiteral("x"));
    EXPECT_EQ(range.displayName, QStringLiteral("x"));
    // A range built by this constructor takes its colour from the last argument until its colour
    // source is changed.
    EXPECT_EQ(range.getColor(), 0x123456);
    range.color = Range::VoiceColor;
    // The table's value is cut to its low 24 bits, so whatever lies above them is dropped and the
    // result cannot be negative.
    EXPECT_EQ(range.getColor(), static_cast<int32_t>(ColorTable::getColor(ColorTable::RangeVoice) & 0xFFFFFF));
    range.color = Range::OvertoneColor;
    EXPECT_EQ(range.getColor(), static_cast<int32_t>(ColorTable::getColor(ColorTable::RangeOvertone) & 0xFFFFFF));
}

TEST(AmbitusDataTest, ReadingTheWrittenTextAndWritingAgainGivesTheSameText)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        AmbitusData data;
        data.category = QStringLiteral("Choir");
        // The ampersand has to be escaped in an XML attribute and turned back on reading, or the
        // two texts would differ.
        data.description = QStringLiteral("Four voices & more");
        data.rangeBorder = 5;
        data.isDefault = false;
        data.displayNoteLines = false;
        data.centRadius = 33.3;
        data.repeatAllOctaves = true;
        data.displayMode = mode;
        data.ranges[0].color = Range::VoiceColor;
        data.ranges[1].color = Range::OvertoneColor;
        for (size_t i = 0; i < data.ranges.size(); ++i) {
            data.ranges[i].center = 100.0 * (i + 1);
            // With octaves from -1 to 3, both forms of the mode 2 centre rule are used: the first
            // range gives 0.001 / 2 = 0.0005, and the last gives (1 / 0.005) * 8 = 1600.
            data.ranges[i].period = 0.001 * (i + 1);
            data.ranges[i].octave = static_cast<int32_t>(i) - 1;
        }
        // Reading brings bounds, colours and order up to date by itself. The source has to be in
        // that state before it is written, or the second text would differ from the first in modes
        // 1 and 2.
        data.updateRanges(false);
        const QString first = writeText(data);

        AmbitusData read;
        read.loadFromText(first);
        EXPECT_EQ(writeText(read), first);
        EXPECT_EQ(read.ranges.size(), data.ranges.size());
    }
}

TEST(AmbitusDataTest, NumbersUseADecimalPointInACommaLocale)
{
    ThreadLocaleScope german("de_DE.UTF-8");
    // Without the locale there would be no decimal comma to guard against and the test would prove
    // nothing.
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    AmbitusData data;
    data.centRadius = 12.5;
    const QString text = writeText(data);
    EXPECT_TRUE(text.contains(QStringLiteral("centRadius=\"12.5\"")));
    AmbitusData read;
    read.loadFromText(text);
    EXPECT_DOUBLE_EQ(read.centRadius, 12.5);
    // This value comes from the text, since reading replaced the default ranges. Parsing that
    // followed the locale would stop at the point and give 73.
    EXPECT_DOUBLE_EQ(read.ranges[0].outerStart, 73.4);
}

TEST(AmbitusDataTest, TheProcessWideProfileStoreAndTheActiveProfile)
{
    AmbitusSchemaManager& store = getAmbitusSchemaManager();
    // Repeated calls must hand out the same object; with a copy, whatever is loaded through one
    // reference would be missing from the next.
    EXPECT_EQ(&store, &getAmbitusSchemaManager());
    EXPECT_EQ(store.getElementName(), QStringLiteral("AmbitusDataTable"));
    EXPECT_TRUE(AmbitusSchemaManager::isCategorized);
    EXPECT_TRUE(AmbitusSchemaManager::hasFlags);
    Options::AmbitusData& active = getActiveAmbitusData();
    EXPECT_EQ(&active, &getActiveAmbitusData());
    // The store and the active profile are shared by the whole process, so full copies are kept to
    // restore what other tests in the same run start from.
    const AmbitusSchemaManager storeBefore = store;
    const AmbitusData activeBefore = active;

    ThreadLocaleScope locale;
    const QString text = QStringLiteral(
        "<AmbitusDataTable current=\"Choir\">"
        "<AmbitusData name=\"Standard\" category=\"Voices\" readOnly=\"true\" isDefault=\"true\"/>"
        "<AmbitusData name=\"Choir\" category=\"Mine\" isDefault=\"false\" readOnly=\"false\" displayMode=\"1\">"
        "<Range name=\"Low\" center=\"110\"/><Range name=\"High\" center=\"440\"/></AmbitusData>"
        "</AmbitusDataTable>");
    ASSERT_TRUE(store.loadFromText(text));
    ASSERT_EQ(store.schemas.size(), 2u);
    // The current attribute picks the profile by name and sets this pointer, which is dereferenced
    // from here on, so null ends the test.
    ASSERT_NE(store.currentSchema, nullptr);
    EXPECT_EQ(store.currentName, QStringLiteral("Choir"));
    EXPECT_EQ(store.getCategoryOrUncategorized(*store.currentSchema), QStringLiteral("Mine"));
    ASSERT_EQ(store.currentSchema->ranges.size(), 2u);

    // Choosing a profile copies it into the active one; the copy is its own.
    active = *store.currentSchema;
    EXPECT_EQ(active.ranges.size(), 2u);
    EXPECT_EQ(active.ranges[1].name, QStringLiteral("High"));
    active.ranges.clear();
    EXPECT_EQ(store.currentSchema->ranges.size(), 2u);

    // Only the profile of its own is written back.
    QString out;
    store.writeToText(out, false);
    // In a table the name is written directly after the element name, while a record written on
    // its own has no name attribute. Choir is marked neither default nor read-only; Standard is
    // marked as both and is left out.
    EXPECT_NE(out.indexOf(QStringLiteral("<AmbitusData name=\"Choir\"")), -1);
    EXPECT_EQ(out.indexOf(QStringLiteral("name=\"Standard\"")), -1);

    store = storeBefore;
    active = activeBefore;
}
