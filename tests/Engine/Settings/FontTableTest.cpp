/*
 * Exercises the ten-slot font table: its defaults, reading and writing XML, conversion to and from
 * QFont, and the search for a size that fits a given height. Tests for reading wrap Font elements
 * with fontTableText, load them and compare the untouched slots with defaultSlots through
 * expectDefaults, so a change that leaks into another slot shows up. Tests for writing go through
 * writeText or a document, and some read the result back. The process-wide table is shared state,
 * and the test that edits it restores it from a copy.
 */
#include "Settings/FontTable.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "NumberedStringTableTestSupport.h"
#include "SettingsTestSupport.h"
#include "TestSupport.h"
#include <QFontMetrics>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct ExpectedSlot
{
    const char* name;
    const char* face;
    double size;
    bool bold;
};

// The index is the slot number, so the order of the rows matters: text ids, findSlot and the
// written order are compared against it.
const ExpectedSlot defaultSlots[FontTable::numFonts] = {
    {"SliderLabel", "VozudoroVedoVadaz3", 9.0, false},
    {"Scales", "Arial", 8.0, false},
    {"Piano", "Arial", 8.0, false},
    {"StaffView", "Verdana", 18.0, false},
    {"Markers", "Arial", 8.0, false},
    {"PitchDisplay", "VozudoroVedoVadaz3", 20.0, true},
    {"Vowel Chart", "Doulos SIL", 16.0, false},
    {"Harmonic Vowels", "Arial", 10.0, false},
    {"Analysis View", "Tahoma", 9.0, false},
    {"EGG Display", "Arial", 9.0, false},
};

// An empty fonts text gives a table element without children, which loads as pure defaults.
QString fontTableText(const QString& fonts, const QString& version = QStringLiteral("7"))
{
    return QStringLiteral("<FontTable releaseVersion=\"%1\">%2</FontTable>").arg(version, fonts);
}

// The default of -1 matches no index, so all ten slots are compared unless a caller leaves one
// out.
void expectDefaults(const FontTable::FontTableInstance& table, int except = -1)
{
    for (int i = 0; i < FontTable::numFonts; ++i) {
        if (i == except) continue;
        SCOPED_TRACE(defaultSlots[i].name);
        EXPECT_EQ(table.fonts[i].face, QString::fromLatin1(defaultSlots[i].face));
        EXPECT_EQ(table.fonts[i].size, defaultSlots[i].size);
        EXPECT_EQ(table.fonts[i].bold, defaultSlots[i].bold);
    }
}

} // namespace

TEST(FontTableTest, NewTableAndEmptyElementHoldTheDefaults)
{
    FontTable::FontTableInstance table;
    expectDefaults(table);
    for (int i = 0; i < FontTable::numFonts; ++i) {
        // Slot i has text id 180 + i, so slot 7 has 187.
        EXPECT_EQ(table.nameIds[i], 180 + i);
        EXPECT_EQ(FontTable::getSlotName(i), QString::fromLatin1(defaultSlots[i].name));
        EXPECT_EQ(FontTable::findSlot(QString::fromLatin1(defaultSlots[i].name)), i);
    }

    table.fonts[3] = FontTable::FontSpec(QStringLiteral("Changed"), 3.0, true);
    // Slot 3 was changed above. A load that only applied the fonts it finds would keep "Changed",
    // so loading has to reset the slots first.
    ASSERT_TRUE(table.loadFromText(fontTableText(QString())));
    expectDefaults(table);

    // A missing element (the null element) gives the defaults too.
    table.fonts[0].size = 99.0;
    table.read(AdvXMLParser::nullElement);
    expectDefaults(table);
}

// One reading case: the XML, the single slot it may change and the whole expected content of that
// slot, including the values that stay at their defaults.
struct FontReadCase
{
    const char* what;
    const char* fonts;   // "Font" elements inside the table
    int slot;            // the slot that changes, -1 for none
    const char* face;
    double size;
    bool bold;
};

class FontTableReadTest : public ::testing::TestWithParam<FontReadCase>
{
};

TEST_P(FontTableReadTest, ReadsOneSlot)
{
    const FontReadCase& c = GetParam();
    SCOPED_TRACE(c.what);
    FontTable::FontTableInstance table;
    // Reading starts from the defaults, whatever the table held.
    for (auto& font : table.fonts) font = FontTable::FontSpec(QStringLiteral("Old"), 1.0, false);
    ASSERT_TRUE(table.loadFromText(fontTableText(QString::fromUtf8(c.fonts))));
    // With slot -1 nothing is left out, so an ignored element has to leave all ten defaults in
    // place.
    expectDefaults(table, c.slot);
    if (c.slot >= 0) {
        EXPECT_EQ(table.fonts[c.slot].face, QString::fromUtf8(c.face));
        EXPECT_DOUBLE_EQ(table.fonts[c.slot].size, c.size);
        EXPECT_EQ(table.fonts[c.slot].bold, c.bold);
    }
}

// With os="osx" the size is multiplied by 0.75 after the attribute is read: 12 becomes 9.0, and an
// empty size still turns the default 8.0 into 6.0. Otherwise a negative size is a pixel height, so
// -16 gives 12.0, while on Mac the sign stays and -16 gives -12.0. An empty face, size or bold
// keeps the default, but a size without a leading number gives 0.0 and a bold text other than
// "true" gives false.
const FontReadCase fontReadCases[] = {
    {"face only keeps the size", R"(<Font name="Markers" face="Tahoma"/>)", 4, "Tahoma", 8.0, false},
    {"all attributes", R"(<Font name="Scales" face="DejaVu Sans" size="11.5" bold="true" os="win"/>)", 1,
     "DejaVu Sans", 11.5, true},
    {"Mac size", R"(<Font name="Piano" size="12" os="osx"/>)", 2, "Arial", 9.0, false},
    {"pixel height", R"(<Font name="Piano" size="-16"/>)", 2, "Arial", 12.0, false},
    {"pixel height rounds", R"(<Font name="Piano" size="-15" os="win"/>)", 2, "Arial", 11.0, false},
    {"pixel height half rounds up", R"(<Font name="Piano" size="-18"/>)", 2, "Arial", 13.0, false},
    {"negative Mac size stays negative", R"(<Font name="Piano" size="-16" os="osx"/>)", 2, "Arial", -12.0, false},
    {"os other than osx", R"(<Font name="Piano" size="12" os="OSX"/>)", 2, "Arial", 12.0, false},
    {"bold in capitals is false", R"(<Font name="PitchDisplay" bold="True"/>)", 5, "VozudoroVedoVadaz3", 20.0, false},
    {"bold true", R"(<Font name="Markers" bold="true"/>)", 4, "Arial", 8.0, true},
    {"empty bold keeps", R"(<Font name="PitchDisplay" bold=""/>)", 5, "VozudoroVedoVadaz3", 20.0, true},
    {"unparsable size", R"(<Font name="Markers" size="big"/>)", 4, "Arial", 0.0, false},
    {"leading number of size", R"(<Font name="Markers" size="10.25pt"/>)", 4, "Arial", 10.25, false},
    {"empty size keeps", R"(<Font name="Markers" size="" os="osx"/>)", 4, "Arial", 6.0, false},
    {"empty face keeps", R"(<Font name="Markers" face=""/>)", 4, "Arial", 8.0, false},
    {"name with blank", R"(<Font name="Vowel Chart" face="Gentium"/>)", 6, "Gentium", 16.0, false},
    {"later element wins", R"(<Font name="Markers" face="A"/><Font name="Markers" face="B"/>)", 4, "B", 8.0, false},
    {"truncated name ignored", R"(<Font name="Scale" face="X"/>)", -1, "", 0, false},
    {"name in other case ignored", R"(<Font name="scales" face="X"/>)", -1, "", 0, false},
    {"missing name ignored", R"(<Font face="X" size="30"/>)", -1, "", 0, false},
    {"other tags ignored", R"(<font name="Scales" face="X"/><Fonts name="Scales" face="X"/>)", -1, "", 0, false},
};

// Each row runs as its own test, and the trace text names the row when it fails.
INSTANTIATE_TEST_SUITE_P(FontTableRead, FontTableReadTest, ::testing::ValuesIn(fontReadCases));

TEST(FontTableTest, ReadsSizesWithADecimalPointInACommaLocale)
{
    ThreadLocaleScope comma("de_DE.UTF-8");
    if (!comma.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    FontTable::FontTableInstance table;
    // Parsed with the decimal comma of this locale, "8.5" would end at the point and give 8. The
    // check on the written text guards the other direction, where "8,5" could appear.
    ASSERT_TRUE(table.loadFromText(fontTableText(QStringLiteral("<Font name=\"Scales\" size=\"8.5\"/>"))));
    EXPECT_EQ(table.fonts[1].size, 8.5);
    EXPECT_NE(writeText(table).indexOf(QStringLiteral("size=\"8.5\"")), -1);
}

TEST(FontTableTest, WritesTenFontsInSlotOrder)
{
    FontTable::FontTableInstance table;
    AdvXMLParser::Document document(QStringLiteral("FontTable"));
    {
        LocaleGuard guard;
        table.write(*document.getRoot());
    }
    const auto& children = document.getRoot()->getChildren();
    // This has to be an ASSERT, because the loop below indexes the children by slot number.
    ASSERT_EQ(children.size(), static_cast<size_t>(FontTable::numFonts));
    for (int i = 0; i < FontTable::numFonts; ++i) {
        SCOPED_TRACE(defaultSlots[i].name);
        // The cast relies on the new root holding only the elements that write added.
        const auto* font = static_cast<const AdvXMLParser::Element*>(children[i]);
        EXPECT_EQ(font->getName(), QStringLiteral("Font"));
        QStringList names;
        for (const AdvXMLParser::Attribute* a : font->getAttributes()) names << a->getName();
        // Comparing lists fixes the order of the attributes as well as their names.
        EXPECT_EQ(names, (QStringList{"name", "face", "size", "bold", "os"}));
        EXPECT_EQ(font->findAttribute(QStringLiteral("name"))->getValue(), QString::fromLatin1(defaultSlots[i].name));
        // The mark "win" makes a later read take the size unscaled. Marked "osx", a size of 20.0
        // would come back as 15.0.
        EXPECT_EQ(font->findAttribute(QStringLiteral("os"))->getValue(), QStringLiteral("win"));
    }
    const QString text = writeText(table);
    // A whole size keeps one decimal in the text: 20.0, not 20.
    EXPECT_NE(text.indexOf(QStringLiteral(
                  "<Font name=\"PitchDisplay\" face=\"VozudoroVedoVadaz3\" size=\"20.0\" bold=\"true\" os=\"win\"/>")),
              -1)
        << text.toStdString();
    EXPECT_NE(text.indexOf(QStringLiteral("name=\"SliderLabel\" face=\"VozudoroVedoVadaz3\" size=\"9.0\" bold=\"false\"")),
              -1);
}

TEST(FontTableTest, WrittenTextReadsBackToTheSameText)
{
    FontTable::FontTableInstance table;
    // The face holds characters that XML has to escape, and 10.125 needs three decimals. A writer
    // that left the quotes bare or rounded to one decimal would fail the comparison below.
    table.fonts[0] = FontTable::FontSpec(QStringLiteral("Face \"&<quoted>\""), 10.125, true);
    table.fonts[6] = FontTable::FontSpec(QStringLiteral("Gentium"), 0.5, false);
    table.fonts[9] = FontTable::FontSpec(QStringLiteral("DejaVu Sans"), 33.0, true);
    const QString first = writeText(table);

    FontTable::FontTableInstance copy;
    ASSERT_TRUE(copy.loadFromText(first));
    for (int i = 0; i < FontTable::numFonts; ++i) EXPECT_EQ(copy.fonts[i], table.fonts[i]) << i;
    EXPECT_EQ(writeText(copy), first);
}

TEST(FontTableTest, RewritingAnElementReplacesItsFonts)
{
    FontTable::FontTableInstance table;
    AdvXMLParser::Document document(QStringLiteral("FontTable"));
    LocaleGuard guard;
    table.write(*document.getRoot());
    table.fonts[2].face = QStringLiteral("Second");
    // The element already holds ten fonts from the first write. Adding without removing would
    // leave twenty.
    table.write(*document.getRoot());
    EXPECT_EQ(document.getRoot()->getChildren().size(), static_cast<size_t>(FontTable::numFonts));

    FontTable::FontTableInstance copy;
    copy.read(*document.getRoot());
    EXPECT_EQ(copy.fonts[2].face, QStringLiteral("Second"));
}

TEST(FontTableTest, ConvertsSlotsToAndFromQFont)
{
    const FontTable::FontSpec spec(QStringLiteral("DejaVu Sans"), 10.0, true);

    QFont font(QStringLiteral("Other"), 30);
    font.setItalic(true);
    font.setUnderline(true);
    // The second argument scales the point size: 10.0 * 1.2 = 12.0. Without a factor, toQFont
    // below gives the plain 10.0.
    spec.applyToQFont(font, 1.2);
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12.0);
    EXPECT_TRUE(font.bold());
    // The font is reset first: nothing of the old font survives.
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());

    const QFont plain = spec.toQFont();
    EXPECT_EQ(plain.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(plain.pointSizeF(), 10.0);
    EXPECT_TRUE(plain.bold());
    EXPECT_EQ(getFontHeight(plain), QFontMetrics(plain).height());

    FontTable::FontTableInstance table;
    QFont edited(QStringLiteral("DejaVu Serif"));
    edited.setPointSizeF(13.5);
    edited.setBold(false);
    // The default of slot 5 is 20.0 points and bold, so face, size and weight all have to change
    // here, while the other nine slots stay as they are.
    table.setFromQFont(5, edited);
    EXPECT_EQ(table.fonts[5], FontTable::FontSpec(QStringLiteral("DejaVu Serif"), 13.5, false));
    expectDefaults(table, 5);
}

namespace {

// The fit of a point size as fitToHeight builds its fonts.
bool fits(const QString& face, double points, double height)
{
    QFont font;
    font.setFamily(face);
    font.setPointSizeF(points);
    // QFontMetrics gives the height in whole pixels, so a bound of 14.5 admits the same fonts as
    // 14.
    return QFontMetrics(font).height() <= height;
}

// The sizes fitToHeight tries, in order: the height (at least 1), then every
// whole number below the truncated height down to 1.
std::vector<double> searchOrder(double height)
{
    // For 5.5 the order is 5.5, 4, 3, 2, 1: the truncated 5 itself is not tried. For 1.5 it is 1.5
    // alone, because 1 - 1 = 0 ends the loop at once.
    std::vector<double> order{height >= 1.0 ? height : 1.0};
    for (long n = static_cast<long>(std::trunc(std::max(height, 0.0))) - 1; n >= 1; --n) order.push_back(n);
    return order;
}

} // namespace

TEST(FontTableTest, FitToHeightTakesTheFirstSizeThatFits)
{
    // Pixel sizes depend on the installed faces: the check is the search
    // itself, the first fitting size of the search order, else the last.
    for (const QString& face : {QStringLiteral("DejaVu Sans"), QStringLiteral("VozudoroVedoVadaz3")}) {
        const FontTable::FontSpec spec(face, 72.0, true);  // size and weight of the slot are not used
        for (double height : {0.25, 1.0, 1.5, 2.0, 3.0, 5.5, 7.25, 9.0, 11.0, 14.0, 14.5, 17.0, 20.75, 27.0, 33.9}) {
            SCOPED_TRACE(face.toStdString() + " height " + std::to_string(height));
            const std::vector<double> order = searchOrder(height);
            // Starting from the last size covers the case where nothing fits; the loop replaces it
            // with the first size that does.
            double expected = order.back();
            for (double size : order) {
                if (fits(face, size, height)) {
                    expected = size;
                    break;
                }
            }
            QFont font(QStringLiteral("Other"), 50);
            font.setItalic(true);
            spec.fitToHeight(font, height);
            EXPECT_EQ(font.family(), face);
            // The slot is bold and the font was italic before the call, yet the result is neither:
            // only the face is taken from the slot.
            EXPECT_FALSE(font.bold());
            EXPECT_FALSE(font.italic());
            EXPECT_DOUBLE_EQ(font.pointSizeF(), expected);
            EXPECT_GE(font.pointSizeF(), 1.0);
            // If even the last size is too tall, the height bound cannot hold, so it is checked
            // only when the expected size fits.
            if (fits(face, expected, height)) {
                EXPECT_LE(QFontMetrics(font).height(), height);
            }
        }
    }
}

TEST(FontTableTest, FitToHeightStopsAtOnePoint)
{
    const FontTable::FontSpec spec(QStringLiteral("DejaVu Sans"), 9.0, false);
    QFont font;

    // A line of a 1-point font is at least one pixel high: nothing fits
    // below that, and the smallest size is kept, also for heights of 0 or
    // less, which QFont itself would refuse.
    for (double height : {1.0, 0.5, 0.0, -7.0, std::nan("")}) {
        spec.fitToHeight(font, height);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 1.0) << height;
    }
    // Larger heights end on a size that fits.
    spec.fitToHeight(font, 90.0);
    EXPECT_LE(QFontMetrics(font).height(), 90);
    // The lower bound catches a search that runs on to a tiny size although larger ones fit.
    EXPECT_GT(QFontMetrics(font).height(), 45);
}

TEST(FontTableTest, ProcessWideTableAndDisplayNames)
{
    FontTable::FontTableInstance& instance = FontTable::getInstance();
    EXPECT_EQ(&FontTable::getFont(4), &instance.fonts[4]);
    // The instance outlives this test, so without the copy later tests in the same process would
    // see the changed face.
    const FontTable::FontTableInstance saved = instance;
    FontTable::getFont(4).face = QStringLiteral("Changed");
    EXPECT_EQ(FontTable::getInstance().fonts[4].face, QStringLiteral("Changed"));
    instance = saved;

    EXPECT_EQ(instance.getElementName(), QStringLiteral("FontTable"));
    EXPECT_TRUE(instance.isNotDefault());

    EXPECT_EQ(FontTable::getDisplayName(7), QStringLiteral("Harmonic Vowels"));
    {
        // While this string table exists, the name comes from text id 180 + 7 = 187. Before it was
        // created, the slot name served as the fallback.
        NumberedStringTable strings;
        EXPECT_EQ(FontTable::getDisplayName(7), QStringLiteral("text 187"));
    }
    // Slot 10 is one past the end and has no name. Finding a slot needs the full name, so a
    // leading part such as "Harmonic" matches nothing.
    EXPECT_EQ(FontTable::getSlotName(10), QString());
    EXPECT_EQ(FontTable::findSlot(QStringLiteral("Harmonic")), -1);
}
