/*
 * Checks a colour table whose entries have a name, a colour, flags and sometimes a line width,
 * together with the schemes that pair such a table with fonts. Most tests build a table from an
 * XML snippet or through setters, then compare its arrays, the static accessors or the text
 * written back. Two process-wide tables take part: the standard one, from which other tables may
 * start, and the current one, which the static accessors read. The fixture puts both at their
 * built-in state before each test and restores them afterwards. Colours are stored with red in the
 * low byte but written as red, green, blue, so the text A0B0C0 belongs to the value C0B0A0.
 */
#include "Settings/ColorTable.h"
#include "Settings/Profile.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "NumberedStringTableTestSupport.h"
#include "SettingsTestSupport.h"
#include "TestSupport.h"
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

using ColorTableInstance = ColorTable::ColorTableInstance;

namespace {

// Indices of the section titles within the table. They are listed here by hand, so the tests
// compare the table's own heading flags with an independent list; adding or moving an entry means
// updating these numbers.
const int headings[] = {0, 6, 18, 26, 32, 44, 48, 58, 62, 70, 75, 79, 83, 91, 96, 99};

bool isHeadingIndex(int index)
{
    for (int h : headings)
        if (h == index) return true;
    return false;
}

QString tableText(const QString& colors, const QString& version = QStringLiteral("7"))
{
    // The two-argument form of arg() replaces both markers in one pass, so a percent sign followed
    // by a digit inside the colours text is not taken for a marker.
    return QStringLiteral("<ColorTable releaseVersion=\"%1\">%2</ColorTable>").arg(version, colors);
}

// The "Color" children of the element: name -> (value, width or "-").
QStringList writtenEntries(const AdvXMLParser::Element& element)
{
    // Entries keep document order, which the tests on writing rely on. An entry without a width
    // looks like "Selected=060CEE/-", one with a width like "SelectionLine=FAFAFF/2.0". The tag
    // name is not compared, so an element child with another tag would show up as an extra entry.
    // Each element child must have a name and a value attribute, as only the width is tested for
    // null.
    QStringList entries;
    for (const AdvXMLParser::XMLNode* node : element.getChildren()) {
        // Children that are not elements must be passed over before the cast below, which does no
        // check of its own.
        if (!node->isType(AdvXMLParser::ElementNode)) continue;
        const auto* color = static_cast<const AdvXMLParser::Element*>(node);
        const AdvXMLParser::Attribute* width = color->findAttribute(QStringLiteral("width"));
        entries << color->findAttribute(QStringLiteral("name"))->getValue() + QLatin1Char('=') +
                       color->findAttribute(QStringLiteral("value"))->getValue() + QLatin1Char('/') +
                       (AdvXMLParser::isNull(width) ? QStringLiteral("-") : width->getValue());
    }
    return entries;
}

// The process-wide tables and the release version are shared by every test:
// each test gets them back as they were.
class ColorTableTest : public ::testing::Test
{
protected:
    // The copies are taken first, then both shared tables are overwritten in place with the
    // built-in defaults. Without this, a standard table changed by one test would leak into the
    // starting colours of the next.
    void SetUp() override
    {
        savedVersion = LoadableFromXML::currentReleaseVersion;
        savedStandard = ColorTable::getStandardInstance();
        savedCurrent = ColorTable::getInstance();
        ColorTable::getStandardInstance() = ColorTableInstance(false, false);
        ColorTable::getInstance() = ColorTableInstance(false, false);
    }
    void TearDown() override
    {
        // Assigning to the returned references restores the shared objects themselves, including
        // after a failed ASSERT, since the framework still runs TearDown then.
        ColorTable::getStandardInstance() = savedStandard;
        ColorTable::getInstance() = savedCurrent;
        LoadableFromXML::currentReleaseVersion = savedVersion;
    }

    int savedVersion = 0;
    // These tables are only placeholders until SetUp copies the shared ones into them; the
    // constructor arguments just give them a valid start.
    ColorTableInstance savedStandard{false, false};
    ColorTableInstance savedCurrent{false, false};
};

} // namespace

TEST_F(ColorTableTest, BuiltInDefaults)
{
    // Two false arguments give a full table with the built-in values, whatever the standard table
    // holds.
    const ColorTableInstance table(false, false);
    struct Case { int index; const char* name; uint32_t value; uint32_t flags; float width; };
    // The sample mixes headings, plain colours, entries with a width and the one switch. Values
    // have red in the low byte: 0x00EE0C06 is red 06, green 0C, blue EE. Entries without the
    // HasWidth flag still hold a width of 1.
    const Case cases[] = {
        {0, "General", 0, ColorTable::Heading, 1.0f},
        {1, "Selected", 0x00EE0C06u, 0, 1.0f},
        {5, "SelectionLine", 0x00FFFAFAu, ColorTable::HasWidth, 2.0f},
        {13, "AverageSpectrumLine", 0x00FFFFFFu, ColorTable::HasWidth, 1.65f},
        {14, "PitchLine", 0x00F0B647u, ColorTable::HasWidth, 3.0f},
        {45, "RulerLine", 0x00E6FFE6u, ColorTable::HasWidth, 3.6f},
        {50, "Automatic Marker Colors", 1u, ColorTable::Switch, 1.0f},
        {52, "AutoMarkerEdgeLine", 0x002F6567u, ColorTable::HasWidth, 1.0f},
        {79, "Piano", 0, ColorTable::Heading, 1.0f},
        {84, "ShortTermAudioEGG Background", 0, 0, 1.0f},
        {97, "ExportAreaFrameLine", 0x0000FFFFu, ColorTable::HasWidth, 3.0f},
        {101, "Note Combo High", 0x00B9BBFFu, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorTable::getEntryName(c.index), QString::fromLatin1(c.name));
        // Name and index must lead to each other in both directions, because documents identify
        // entries by name while the code uses indices.
        EXPECT_EQ(ColorTable::findEntry(QString::fromLatin1(c.name)), c.index);
        EXPECT_EQ(table.values[c.index], c.value);
        EXPECT_EQ(table.entryFlags[c.index], c.flags);
        EXPECT_EQ(table.widths[c.index], c.width);
    }
    int headingCount = 0;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        // Text ids run in step with the indices, starting at 190. The display name test depends on
        // this: entry 28 uses text 218.
        EXPECT_EQ(table.nameIds[i], 190 + i);
        EXPECT_EQ(table.isHeading(i), isHeadingIndex(i)) << i;
        // Built-in colours have a zero top byte, whereas a colour read from text gets FF there.
        // Many expected values below differ in just this byte.
        EXPECT_EQ(table.values[i] >> 24, 0u) << i;
        if (table.isHeading(i)) ++headingCount;
    }
    EXPECT_EQ(headingCount, 16);
    EXPECT_FALSE(table.overridesOnly);
    // Index 102 is one past the last named entry and gives an empty name instead of failing.
    // Lookup by name is case-sensitive and answers -1 when nothing matches.
    EXPECT_EQ(ColorTable::getEntryName(102), QString());
    EXPECT_EQ(ColorTable::findEntry(QStringLiteral("selected")), -1);
}

TEST_F(ColorTableTest, TablesStartFromTheStandardTable)
{
    ColorTable::getStandardInstance().setColor(1, 0x00123456u);
    ColorTable::getStandardInstance().setWidth(3, 4.5f);

    // The second constructor argument chooses the start: true copies the standard table as it is
    // now, false takes the built-in colours and ignores the change just made.
    EXPECT_EQ(ColorTableInstance(false, true).values[1], 0x00123456u);
    EXPECT_EQ(ColorTableInstance(false, false).values[1], 0x00EE0C06u);

    ColorTableInstance& current = ColorTable::getInstance();
    // Spoils an entry first, so the check on colour 2 proves that loading resets the table before
    // applying the document, rather than merely adding to what was there.
    current.setColor(2, 0u);
    ASSERT_TRUE(current.loadFromText(tableText(QString())));
    EXPECT_EQ(ColorTable::getColor(1), 0x00123456u);
    EXPECT_EQ(ColorTable::getColor(2), 0x00060CEEu);
    EXPECT_EQ(ColorTable::getWidth(3), 4.5f);

    // A missing element gives the standard table as well.
    current.setColor(1, 0u);
    current.read(AdvXMLParser::nullElement);
    EXPECT_EQ(ColorTable::getColor(1), 0x00123456u);
}

TEST_F(ColorTableTest, EmptyElementGivesTheBuiltInColours)
{
    // Same reset as in the previous test, but with an unchanged standard table, so the result
    // equals the built-in colours. The zero written first makes sure the value really comes from
    // the load.
    ColorTableInstance& current = ColorTable::getInstance();
    current.setColor(1, 0u);
    ASSERT_TRUE(current.loadFromText(tableText(QString())));
    EXPECT_EQ(ColorTable::getColor(1), 0x00EE0C06u);
    // The stored 0x00EE0C06 comes apart as red 06, green 0C, blue EE. Alpha is 255 although the
    // top byte is zero.
    EXPECT_EQ(ColorTable::getQColor(1), QColor(0x06, 0x0C, 0xEE, 255));
}

struct ColorReadCase
{
    const char* what;
    const char* colors;  // "Color" elements
    // Entry that the snippet should change, or -1 if it should change none. With -1 the value and
    // width below are not looked at.
    int index;
    uint32_t value;
    float width;         // expected width of the entry
};

// Takes the parameter interface alone because the base fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class ColorTableReadTest : public ColorTableTest, public ::testing::WithParamInterface<ColorReadCase>
{
};

// Loads one snippet into the current table and compares the whole table, not just the named entry,
// so a value that lands on a wrong index is caught too.
TEST_P(ColorTableReadTest, ReadsOneEntry)
{
    const ColorReadCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ColorTableInstance& current = ColorTable::getInstance();
    ASSERT_TRUE(current.loadFromText(tableText(QString::fromUtf8(c.colors))));
    // The load starts from the standard table, which SetUp has set to the built-in state, so
    // untouched entries must equal these defaults.
    const ColorTableInstance defaults(false, false);
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        // An index of -1 never matches here, so the rows for ignored elements compare the entire
        // table with the defaults.
        if (i == c.index) continue;
        EXPECT_EQ(ColorTable::getColor(i), defaults.values[i]) << i;
        EXPECT_EQ(ColorTable::getWidth(i), defaults.widths[i]) << i;
    }
    if (c.index >= 0) {
        EXPECT_EQ(ColorTable::getColor(c.index), c.value);
        EXPECT_EQ(ColorTable::getWidth(c.index), c.width);
    }
}

// Digits are taken in pairs, red first, and the top byte becomes FF except for the switch entry.
// "00ff80" gives red 00, green FF, blue 80, hence 0xFF80FF00. "abc" splits into AB and C, giving
// 0xFF000CAB. In "12G456" the second pair cannot be read, and blue stays zero as well although 56
// follows. A missing value attribute keeps the colour, while an empty one gives black; an empty
// width keeps the width, while an unreadable one gives 0.
const ColorReadCase colorReadCases[] = {
    {"lower-case hex", R"(<Color name="Selected" value="00ff80"/>)", 1, 0xFF80FF00u, 1.0f},
    {"upper-case hex", R"(<Color name="Selected" value="A0B0C0"/>)", 1, 0xFFC0B0A0u, 1.0f},
    {"switch off has no top byte", R"(<Color name="Automatic Marker Colors" value="000000"/>)", 50, 0u, 1.0f},
    {"switch on", R"(<Color name="Automatic Marker Colors" value="010000"/>)", 50, 1u, 1.0f},
    {"no hex digit gives black", R"(<Color name="Selected" value="zz"/>)", 1, 0xFF000000u, 1.0f},
    {"empty value gives black", R"(<Color name="Selected" value=""/>)", 1, 0xFF000000u, 1.0f},
    {"bad second field", R"(<Color name="Selected" value="12G456"/>)", 1, 0xFF000012u, 1.0f},
    {"short value", R"(<Color name="Selected" value="abc"/>)", 1, 0xFF000CABu, 1.0f},
    {"one digit", R"(<Color name="Selected" value="7"/>)", 1, 0xFF000007u, 1.0f},
    {"extra digits ignored", R"(<Color name="Selected" value="11223344"/>)", 1, 0xFF332211u, 1.0f},
    {"missing value keeps the colour", R"(<Color name="Selected"/>)", 1, 0x00EE0C06u, 1.0f},
    {"width", R"(<Color name="SelectionLine" value="010203" width="2.5"/>)", 5, 0xFF030201u, 2.5f},
    {"missing width keeps", R"(<Color name="SelectionLine" value="010203"/>)", 5, 0xFF030201u, 2.0f},
    {"empty width keeps", R"(<Color name="SelectionLine" value="010203" width=""/>)", 5, 0xFF030201u, 2.0f},
    {"leading number of width", R"(<Color name="RulerLine" value="FFFFFF" width="0.75px"/>)", 45, 0xFFFFFFFFu, 0.75f},
    {"unparsable width", R"(<Color name="RulerLine" value="FFFFFF" width="wide"/>)", 45, 0xFFFFFFFFu, 0.0f},
    {"width of a plain colour ignored", R"(<Color name="Selected" value="000000" width="5"/>)", 1, 0xFF000000u, 1.0f},
    {"heading accepted", R"(<Color name="Piano" value="123456"/>)", 79, 0xFF563412u, 1.0f},
    {"later element wins", R"(<Color name="Playing" value="111111"/><Color name="Playing" value="222222"/>)", 2,
     0xFF222222u, 1.0f},
    {"name with blanks", R"(<Color name="Aux Font" value="0000FF"/>)", 78, 0xFFFF0000u, 1.0f},
    {"truncated name ignored", R"(<Color name="Selecte" value="FFFFFF"/>)", -1, 0, 0},
    {"name in other case ignored", R"(<Color name="selected" value="FFFFFF"/>)", -1, 0, 0},
    {"missing name ignored", R"(<Color value="FFFFFF" width="9"/>)", -1, 0, 0},
    {"other tags ignored", R"(<color name="Selected" value="FFFFFF"/><Colors name="Selected" value="FFFFFF"/>)", -1,
     0, 0},
};

INSTANTIATE_TEST_SUITE_P(ColorTableRead, ColorTableReadTest, ::testing::ValuesIn(colorReadCases));

TEST_F(ColorTableTest, AccessorsSplitTheValue)
{
    // Parsed and directly set colours are both covered, since they differ in the top byte and
    // getQColor must treat them alike.
    ColorTableInstance& current = ColorTable::getInstance();
    ASSERT_TRUE(current.loadFromText(tableText(QStringLiteral("<Color name=\"Selected\" value=\"00ff80\"/>"))));
    EXPECT_EQ(ColorTable::getColor(1), 0xFF80FF00u);
    const QColor color = ColorTable::getQColor(1);
    EXPECT_EQ(color.red(), 0);
    EXPECT_EQ(color.green(), 255);
    EXPECT_EQ(color.blue(), 128);
    EXPECT_EQ(color.alpha(), 255);

    // Setters store the value as given: no top byte is added.
    current.setColor(7, 0x00332211u);
    EXPECT_EQ(ColorTable::getColor(7), 0x00332211u);
    EXPECT_EQ(ColorTable::getQColor(7), QColor(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(current.getQColor(7), QColor(0x11, 0x22, 0x33, 255));
    // Only the top byte is set here, and it must influence neither the colour parts nor alpha, so
    // the result is opaque black.
    current.setColor(7, 0xAB000000u);
    EXPECT_EQ(ColorTable::getQColor(7), QColor(0, 0, 0, 255));

    // Entry 50 is the switch. Its state lives in the colour value itself, 0 for off and 1 for on,
    // so getColor and getFlag look at the same number.
    current.setFlag(50, false);
    EXPECT_EQ(ColorTable::getColor(50), 0u);
    EXPECT_FALSE(ColorTable::getFlag(50));
    current.setFlag(50, true);
    EXPECT_EQ(ColorTable::getColor(50), 1u);
    EXPECT_TRUE(ColorTable::getFlag(50));
    // The flag looks at the low byte only.
    current.setColor(50, 0xFFFFFF00u);
    EXPECT_FALSE(ColorTable::getFlag(50));

    current.setWidth(10, 2.25f);
    EXPECT_EQ(ColorTable::getWidth(10), 2.25f);
}

TEST_F(ColorTableTest, PitchLineWidthDependsOnTheReleaseVersion)
{
    // SpectrumLine serves as a control: its width has to come through at any version, which shows
    // that the special treatment is confined to PitchLine.
    const QString pitch = QStringLiteral("<Color name=\"PitchLine\" value=\"47B6F0\" width=\"1.0\"/>"
                                         "<Color name=\"SpectrumLine\" value=\"7979FF\" width=\"2.5\"/>");
    struct Case { const char* version; float pitchWidth; };
    // The limit lies between 5 and 6. Below it the 1.0 in the text is passed over and the width
    // becomes 3.0; from 6 on the written 1.0 counts.
    const Case cases[] = {{"5", 3.0f}, {"1", 3.0f}, {"6", 1.0f}, {"7", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ColorTableInstance table(false, true);
        ASSERT_TRUE(table.loadFromText(tableText(pitch, QString::fromLatin1(c.version))));
        EXPECT_EQ(table.widths[ColorTable::PitchLine], c.pitchWidth);
        EXPECT_EQ(table.widths[ColorTable::SpectrumLine], 2.5f);
    }

    // An old document without a PitchLine element leaves the width alone.
    ColorTable::getStandardInstance().setWidth(ColorTable::PitchLine, 1.5f);
    ColorTableInstance table(false, true);
    ASSERT_TRUE(table.loadFromText(tableText(QString(), QStringLiteral("5"))));
    EXPECT_EQ(table.widths[ColorTable::PitchLine], 1.5f);

    // In a settings document without a version the version counts as 0.
    Profile profile;
    ColorTableInstance registered(false, true);
    profile.registerRecord(&registered);
    ASSERT_TRUE(profile.loadFromText(QStringLiteral("<Profile><ColorTable>%1</ColorTable></Profile>").arg(pitch)));
    profile.readRegisteredRecords(true);
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 0);
    // Version 0 is below the limit, so the width in the text is passed over. The colour is still
    // taken from the element: 47B6F0 becomes 0xFFF0B647.
    EXPECT_EQ(registered.widths[ColorTable::PitchLine], 3.0f);
    EXPECT_EQ(registered.values[ColorTable::PitchLine], 0xFFF0B647u);
}

TEST_F(ColorTableTest, WritesEveryEntryButTheHeadings)
{
    ColorTableInstance table(false, false);
    AdvXMLParser::Document document(QStringLiteral("ColorTable"));
    {
        // Where this file calls write() on an element directly, it holds a LocaleGuard for the
        // duration, here in a block of its own that ends before the result is examined.
        LocaleGuard guard;
        table.write(*document.getRoot());
    }
    const QStringList entries = writtenEntries(*document.getRoot());
    ASSERT_EQ(entries.size(), ColorTable::numEntries - 16);
    // Counts written entries only, while i runs over the whole table. Headings advance i but not
    // the position, so the loop proves that entries are written in index order with no gap besides
    // the headings.
    int position = 0;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        if (isHeadingIndex(i)) continue;
        EXPECT_TRUE(entries[position].startsWith(ColorTable::getEntryName(i) + QLatin1Char('='))) << i;
        ++position;
    }
    // Covers the forms a written entry can take: no width for plain colours, at least one decimal
    // for whole widths (2.0), short decimals as they are (1.65), and the switch with its 1 in the
    // red pair.
    for (const char* expected : {"Selected=060CEE/-", "PlaybackPositionLine=40FF40/1.0", "SelectionLine=FAFAFF/2.0",
                                 "AverageSpectrumLine=FFFFFF/1.65", "RulerLine=E6FFE6/3.6",
                                 "Automatic Marker Colors=010000/-", "Note Combo High=FFBBB9/-"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(expected))) << expected;

    // Child 2 has to be an element that carries a width, otherwise the attribute list compared
    // below would end at "value". The check fixes the order of the attributes.
    const auto* first = static_cast<const AdvXMLParser::Element*>(document.getRoot()->getChildren().at(2));
    QStringList names;
    for (const AdvXMLParser::Attribute* a : first->getAttributes()) names << a->getName();
    EXPECT_EQ(names, (QStringList{"name", "value", "width"}));

    table.setFlag(50, false);
    // The FF in the top byte must not reach the text: 0xFFABCDEF is written from the low byte up
    // as EFCDAB.
    table.setColor(2, 0xFFABCDEFu);
    // The float nearest to 0.1 is not exact; the text must still be the short 0.1 and not a long
    // run of digits.
    table.setWidth(13, 0.1f);
    document.getRoot()->deleteChildren();
    {
        LocaleGuard guard;
        table.write(*document.getRoot());
    }
    const QStringList changed = writtenEntries(*document.getRoot());
    EXPECT_TRUE(changed.contains(QStringLiteral("Automatic Marker Colors=000000/-")));
    EXPECT_TRUE(changed.contains(QStringLiteral("Playing=EFCDAB/-")));
    EXPECT_TRUE(changed.contains(QStringLiteral("AverageSpectrumLine=FFFFFF/0.1")));
}

TEST_F(ColorTableTest, WrittenTextReadsBackToTheSameText)
{
    // Compares text with text instead of table with table, because one difference is expected: the
    // colour given to the heading "Piano" is read but not written, so the copy does not receive
    // it. Lower-case digits come back in upper case.
    ColorTableInstance table(false, true);
    ASSERT_TRUE(table.loadFromText(tableText(QStringLiteral(
        "<Color name=\"Selected\" value=\"00ff80\"/><Color name=\"Piano\" value=\"123456\"/>"
        "<Color name=\"RulerLine\" value=\"010101\" width=\"0.333333\"/>"
        "<Color name=\"Automatic Marker Colors\" value=\"000000\"/>"))));
    table.setWidth(10, 12.5f);
    const QString first = writeText(table);
    EXPECT_EQ(first.indexOf(QStringLiteral("\"Piano\"")), -1);
    EXPECT_NE(first.indexOf(QStringLiteral("name=\"Selected\" value=\"00FF80\"")), -1);

    ColorTableInstance copy(false, true);
    ASSERT_TRUE(copy.loadFromText(first));
    EXPECT_EQ(writeText(copy), first);
    EXPECT_EQ(copy.values[1], 0xFF80FF00u);
    // Six decimals survive the trip through text and give the same float again.
    EXPECT_EQ(copy.widths[45], 0.333333f);
    EXPECT_EQ(copy.widths[10], 12.5f);
}

TEST_F(ColorTableTest, WidthsUseADecimalPointInACommaLocale)
{
    ThreadLocaleScope comma("de_DE.UTF-8");
    // Without the locale installed the decimal separator would stay a point and the test would
    // prove nothing, so it is skipped instead of passing.
    if (!comma.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ColorTableInstance table(false, false);
    const QString text = writeText(table);
    EXPECT_NE(text.indexOf(QStringLiteral("width=\"1.65\"")), -1);
    EXPECT_EQ(text.indexOf(QStringLiteral("1,65")), -1);
    ColorTableInstance copy(false, true);
    // Reading is tested as well as writing: a parser that followed the comma locale would stop at
    // the point and give 2 instead of 2.75.
    ASSERT_TRUE(copy.loadFromText(tableText(QStringLiteral("<Color name=\"RulerLine\" value=\"0\" width=\"2.75\"/>"))));
    EXPECT_EQ(copy.widths[45], 2.75f);
}

TEST_F(ColorTableTest, OverrideTableHoldsOnlyWhatItRead)
{
    // With the first argument true the table starts with unsetColor in each entry instead of real
    // colours, so it can later tell which colours were actually given.
    ColorTableInstance overrides(true, true);
    for (uint32_t value : overrides.values) EXPECT_EQ(value, ColorTable::unsetColor);
    // The blank after "Color" matters: without it the search would also match the ColorTable
    // element itself.
    EXPECT_EQ(writeText(overrides).indexOf(QStringLiteral("<Color ")), -1);

    ASSERT_TRUE(overrides.loadFromText(tableText(QStringLiteral(
        "<Color name=\"Background\" value=\"102030\"/>"
        "<Color name=\"SpectrumLine\" value=\"405060\" width=\"7.0\"/>"))));
    EXPECT_TRUE(overrides.overridesOnly);
    EXPECT_EQ(overrides.values[ColorTable::Background], 0xFF302010u);
    // Unlike an ordinary table, this one does not fall back to the standard colours on loading;
    // entries absent from the document stay unset.
    EXPECT_EQ(overrides.values[ColorTable::Selected], ColorTable::unsetColor);

    // Unset entries are skipped in writing, so only the two that were read appear. The width is
    // written too, although laying the table over another does not use it.
    auto document = parse(writeText(overrides));
    EXPECT_EQ(writtenEntries(*document->getRoot()),
              (QStringList{"Background=102030/-", "SpectrumLine=405060/7.0"}));

    // Laid over a scheme's table it changes those two colours only, and no
    // width.
    ColorTableInstance scheme(false, false);
    scheme.setColor(1, 0x00111111u);
    // A snapshot by value, needed because overlay changes the scheme in place.
    const ColorTableInstance before = scheme;
    scheme.overlay(overrides);
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        EXPECT_EQ(scheme.widths[i], before.widths[i]) << i;
        if (i == ColorTable::Background || i == ColorTable::SpectrumLine) continue;
        EXPECT_EQ(scheme.values[i], before.values[i]) << i;
    }
    EXPECT_EQ(scheme.values[ColorTable::Background], 0xFF302010u);
    EXPECT_EQ(scheme.values[ColorTable::SpectrumLine], 0xFF605040u);
    EXPECT_FALSE(scheme.overridesOnly);

    // applyWithOverrides changes the current table, not the scheme's.
    before.applyWithOverrides(overrides);
    EXPECT_EQ(ColorTable::getColor(1), 0x00111111u);
    EXPECT_EQ(ColorTable::getColor(ColorTable::Background), 0xFF302010u);
    EXPECT_EQ(before.values[ColorTable::Background], 0x00060606u);
    EXPECT_FALSE(ColorTable::getInstance().overridesOnly);

    // The current table laid over with itself-derived overrides.
    ColorTable::getInstance().applyWithOverrides(ColorTableInstance(true, true));
    EXPECT_EQ(ColorTable::getColor(ColorTable::Background), 0xFF302010u);
}

TEST_F(ColorTableTest, RewritingAnElementDropsStaleEntries)
{
    ColorTableInstance overrides(true, true);
    overrides.setColor(ColorTable::Playing, 0x00010203u);
    AdvXMLParser::Document document(QStringLiteral("ColorTable"));
    // Stays in force to the end of the test and so covers both writes.
    LocaleGuard guard;
    overrides.write(*document.getRoot());
    // Setting an entry to unsetColor takes it out of the overrides. The second write goes to the
    // same element, where "Playing" is still present from the first, so write() has to clear old
    // entries and not just add new ones.
    overrides.setColor(ColorTable::Playing, ColorTable::unsetColor);
    overrides.setColor(ColorTable::Selected, 0x00040506u);
    overrides.write(*document.getRoot());
    EXPECT_EQ(writtenEntries(*document.getRoot()), (QStringList{"Selected=060504/-"}));
}

TEST_F(ColorTableTest, DisplayNamesComeFromTheStringTable)
{
    // With no string table in place the display name falls back to the entry's key. Once the
    // numbered table exists, entry 28 shows text 190 + 28 = 218, so the order of these statements
    // matters.
    EXPECT_EQ(ColorTable::getDisplayName(28), QStringLiteral("Range Voice"));
    NumberedStringTable strings;
    EXPECT_EQ(ColorTable::getDisplayName(28), QStringLiteral("text 218"));
    // Settings texts keep the key.
    ColorTableInstance table(false, false);
    EXPECT_NE(writeText(table).indexOf(QStringLiteral("name=\"Range Voice\"")), -1);
    EXPECT_EQ(writeText(table).indexOf(QStringLiteral("text ")), -1);
}

// --- Schemes ----------------------------------------------------------------

TEST_F(ColorTableTest, NewSchemeHoldsTheStandardColoursAndDefaultFonts)
{
    // Changed before the scheme is built, since a new scheme takes the standard colours at
    // construction.
    ColorTable::getStandardInstance().setColor(1, 0x00ABCDEFu);
    const FontAndColorSchema scheme;
    EXPECT_EQ(scheme.colorTable.values[1], 0x00ABCDEFu);
    EXPECT_FALSE(scheme.colorTable.overridesOnly);
    EXPECT_EQ(scheme.fontTable.fonts[5].face, QStringLiteral("VozudoroVedoVadaz3"));
    EXPECT_FALSE(scheme.isStandard);
    EXPECT_FALSE(scheme.readOnly);
    EXPECT_FALSE(scheme.isDefault);
    EXPECT_EQ(scheme.getElementName(), QStringLiteral("FontAndColorSchema"));
    EXPECT_TRUE(scheme.isNotDefault());

    FontAndColorSchema changed;
    changed.colorTable.setColor(1, 0u);
    changed.fontTable.fonts[0].size = 99.0;
    changed.readOnly = true;
    // Resets colours and fonts only. The read-only flag set just before must survive.
    changed.setDefaults();
    EXPECT_EQ(changed.colorTable.values[1], 0x00ABCDEFu);
    EXPECT_EQ(changed.fontTable.fonts[0].size, 9.0);
    EXPECT_TRUE(changed.readOnly);
}

TEST_F(ColorTableTest, SchemeWritesColoursFontsAndTwoFlags)
{
    FontAndColorSchema scheme;
    scheme.colorTable.setColor(1, 0x00C0B0A0u);
    scheme.colorTable.setWidth(13, 4.0f);
    scheme.fontTable.fonts[3] = FontTable::FontSpec(QStringLiteral("DejaVu Sans"), 14.5, true);
    // Set on purpose although it is not written: the attribute list below must hold only the other
    // two flags, and the copy must come back with isStandard false.
    scheme.isStandard = true;
    scheme.readOnly = true;
    scheme.isDefault = false;

    const QString text = writeText(scheme);
    auto document = parse(text);
    const AdvXMLParser::Element* root = document->getRoot();
    QStringList attributes;
    for (const AdvXMLParser::Attribute* a : root->getAttributes()) attributes << a->getName();
    EXPECT_EQ(attributes, (QStringList{"readOnly", "isDefault"}));
    QStringList children;
    for (const AdvXMLParser::XMLNode* node : root->getChildren())
        if (node->isType(AdvXMLParser::ElementNode)) children << node->getName();
    EXPECT_EQ(children, (QStringList{"Colors", "Fonts"}));
    EXPECT_NE(text.indexOf(QStringLiteral("name=\"Selected\" value=\"A0B0C0\"")), -1);
    EXPECT_NE(text.indexOf(QStringLiteral("name=\"AverageSpectrumLine\" value=\"FFFFFF\" width=\"4.0\"")), -1);

    FontAndColorSchema copy;
    ASSERT_TRUE(copy.loadFromText(text));
    // The colour was set without a top byte and comes back with FF there. The final text
    // comparison still holds because that byte is not written.
    EXPECT_EQ(copy.colorTable.values[1], 0xFFC0B0A0u);
    EXPECT_EQ(copy.colorTable.widths[13], 4.0f);
    EXPECT_EQ(copy.fontTable.fonts[3], scheme.fontTable.fonts[3]);
    EXPECT_TRUE(copy.readOnly);
    EXPECT_FALSE(copy.isDefault);
    EXPECT_FALSE(copy.isStandard);
    // Reading an ordinary scheme leaves the standard table alone.
    EXPECT_EQ(ColorTable::getStandardInstance().values[1], 0x00EE0C06u);
    EXPECT_EQ(writeText(copy), text);
}

TEST_F(ColorTableTest, SchemeWithoutChildrenGetsStandardColoursAndDefaultFonts)
{
    ColorTable::getStandardInstance().setColor(2, 0x00010101u);
    FontAndColorSchema scheme;
    // Colours, a font and a flag are all moved away from their defaults, which shows that missing
    // children cause a reset while a missing attribute leaves the flag as it was.
    scheme.colorTable.setColor(2, 0x00FFFFFFu);
    scheme.fontTable.fonts[1].face = QStringLiteral("Changed");
    scheme.readOnly = true;
    ASSERT_TRUE(scheme.loadFromText(QStringLiteral("<FontAndColorSchema isDefault=\"true\"/>")));
    EXPECT_EQ(scheme.colorTable.values[2], 0x00010101u);
    EXPECT_EQ(scheme.fontTable.fonts[1].face, QStringLiteral("Arial"));
    EXPECT_TRUE(scheme.readOnly);  // absent: unchanged
    EXPECT_TRUE(scheme.isDefault);

    // "yes" does not count as true and turns the flag off, whereas an empty attribute is treated
    // like an absent one.
    ASSERT_TRUE(scheme.loadFromText(QStringLiteral("<FontAndColorSchema readOnly=\"yes\" isDefault=\"\"/>")));
    EXPECT_FALSE(scheme.readOnly);
    EXPECT_TRUE(scheme.isDefault);  // empty: unchanged
}

TEST_F(ColorTableTest, StandardSchemeReplacesTheStandardTableWhileADocumentIsRead)
{
    // The order of the three schemes is the point of this document. "Before" is read while the
    // standard table is still built-in, "Standard" then replaces that table, and "Second" starts
    // from the replacement.
    const QString text = QStringLiteral(
        "<FontAndColorTable releaseVersion=\"7\" current=\"Second\">"
        "<FontAndColorSchema name=\"Before\"><Colors/></FontAndColorSchema>"
        "<FontAndColorSchema name=\"Standard\" isStandard=\"true\" readOnly=\"true\" isDefault=\"true\">"
        "<Colors><Color name=\"Selected\" value=\"A0B0C0\"/></Colors></FontAndColorSchema>"
        "<FontAndColorSchema name=\"Second\"><Colors><Color name=\"Playing\" value=\"010203\"/></Colors>"
        "<Fonts><Font name=\"Piano\" face=\"DejaVu Sans\"/></Fonts></FontAndColorSchema>"
        "</FontAndColorTable>");
    FontAndColorSchemaManager manager(QStringLiteral("FontAndColorTable"));
    ASSERT_TRUE(manager.loadFromText(text));
    ASSERT_EQ(manager.schemas.size(), 3u);

    EXPECT_EQ(ColorTable::getStandardInstance().values[1], 0xFFC0B0A0u);
    const FontAndColorSchema& second = manager.schemas.at(QStringLiteral("Second"));
    // "Second" does not mention this entry. It gets A0B0C0 from the standard table that the scheme
    // before it installed, and adds only its own colour for "Playing".
    EXPECT_EQ(second.colorTable.values[1], 0xFFC0B0A0u);
    EXPECT_EQ(second.colorTable.values[2], 0xFF030201u);
    EXPECT_EQ(second.fontTable.fonts[2].face, QStringLiteral("DejaVu Sans"));
    // A scheme read before keeps what it read.
    EXPECT_EQ(manager.schemas.at(QStringLiteral("Before")).colorTable.values[1], 0x00EE0C06u);
    EXPECT_TRUE(manager.schemas.at(QStringLiteral("Standard")).isStandard);
    ASSERT_NE(manager.currentSchema, nullptr);
    EXPECT_EQ(manager.currentName, QStringLiteral("Second"));

    // Written back, isStandard is gone and the built-in scheme is left out.
    QString out;
    manager.writeToText(out, false);
    EXPECT_EQ(out.indexOf(QStringLiteral("isStandard")), -1);
    EXPECT_EQ(out.indexOf(QStringLiteral("name=\"Standard\"")), -1);
    EXPECT_NE(out.indexOf(QStringLiteral("<FontAndColorSchema name=\"Second\"")), -1);
    EXPECT_NE(out.indexOf(QStringLiteral("current=\"Second\"")), -1);
}

TEST_F(ColorTableTest, ProcessWideSchemeManager)
{
    FontAndColorSchemaManager& manager = getFontAndColorSchemaManager();
    EXPECT_EQ(&manager, &getFontAndColorSchemaManager());
    EXPECT_EQ(manager.getElementName(), QStringLiteral("FontAndColorTable"));
    EXPECT_TRUE(FontAndColorSchemaManager::hasFlags);

    // Built-in or read-only schemes cannot be deleted.
    FontAndColorSchemaManager local(QStringLiteral("FontAndColorTable"));
    FontAndColorSchema scheme;
    ASSERT_TRUE(local.addSchema(QStringLiteral("Mine"), scheme, false));
    local.schemas.at(QStringLiteral("Mine")).readOnly = true;
    EXPECT_FALSE(local.deleteCurrentSchema(true));
}

// Making a scheme current installs its colours, with the overrides laid
// over them when there are any, and its fonts; the scheme itself does not
// change.
TEST_F(ColorTableTest, MakingASchemeCurrentInstallsItsColoursAndFonts)
{
    // The fixture saves the colour tables but not the fonts, so this test keeps its own copy and
    // puts it back in the last statement. The checks in between are EXPECT ones, because a failed
    // ASSERT would return early and skip that.
    const FontTable::FontTableInstance savedFonts = FontTable::getInstance();
    FontAndColorSchema scheme;
    scheme.colorTable.setColor(ColorTable::Selected, 0x102030u);
    scheme.colorTable.setColor(ColorTable::Playing, 0x405060u);
    scheme.fontTable.fonts[FontTable::Piano] = FontTable::FontSpec(QStringLiteral("Serif"), 13.5, true);
    // Only "Playing" is set in the overrides, so "Selected" must show the scheme's colour in both
    // cases.
    ColorTableInstance overrides(true);
    overrides.setColor(ColorTable::Playing, 0xAABBCCu);
    const struct {
        const char* name;
        const ColorTableInstance* overrides;
        uint32_t playing;
    } cases[] = {{"no overrides", nullptr, 0x405060u}, {"linked colours over", &overrides, 0xAABBCCu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh tables for each case, so that the second cannot pass on what the first one
        // installed.
        ColorTable::getInstance() = ColorTableInstance(false, false);
        FontTable::getInstance() = FontTable::FontTableInstance();
        scheme.makeCurrent(c.overrides);
        EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), 0x102030u);
        EXPECT_EQ(ColorTable::getColor(ColorTable::Playing), c.playing);
        // Asks the scheme's own table, which must keep 0x405060 even when the current table shows
        // the override 0xAABBCC.
        EXPECT_EQ(scheme.colorTable.getColor(ColorTable::Playing), 0x405060u);
        EXPECT_EQ(FontTable::getFont(FontTable::Piano), FontTable::FontSpec(QStringLiteral("Serif"), 13.5, true));
    }
    FontTable::getInstance() = savedFonts;
}
