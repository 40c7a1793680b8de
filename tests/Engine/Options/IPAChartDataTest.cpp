/*
 * Pins down how a vowel chart record behaves when it is built, written to XML, read back, copied
 * and loaded from the shipped settings. Text goes through chartFrom into a chart whose fields are
 * compared, or a chart goes through written into a document whose attributes and children are
 * compared. Round trips join the two routes by reading a written root into a second chart. The
 * tests build their own charts, and the last one also needs a settings file from the source tree.
 */
#include "Options/IPAChartData.h"
#include "TestSupport.h"
#include "Xml/AdvXMLParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using AdvXMLParser::Element;
using Vowel = IPAChartData::Vowel;

namespace {

// Starts from a default-built chart, so whatever the text leaves out shows a new chart's value and
// not an earlier one. A test that needs earlier state calls readFrom on the result again.
IPAChartData chartFrom(const QString& text)
{
    IPAChartData chart;
    readFrom(chart, text);
    return chart;
}

// The chart written into an "IPAChart" element, as its document.
std::unique_ptr<AdvXMLParser::Document> written(IPAChartData& chart)
{
    // Built before the write and alive until the return, so the numbers are formatted while it
    // holds. The expected texts carry a decimal point, as in "1090.25".
    LocaleGuard guard;
    auto document = std::make_unique<AdvXMLParser::Document>(chart.getElementName());
    // The chart fills the root element itself and adds no element of its own below it, which is
    // why callers look for the attributes directly on the root.
    chart.write(*document->getRoot());
    return document;
}

} // namespace

TEST(IPAChartDataTest, NewChartIsEmptyAndNamesItsElements)
{
    IPAChartData chart;
    EXPECT_EQ(chart.getElementName(), QStringLiteral("IPAChart"));
    EXPECT_TRUE(chart.description.isEmpty());
    EXPECT_TRUE(chart.category.isEmpty());
    EXPECT_TRUE(chart.vowels.empty());
    EXPECT_FALSE(chart.readOnly);
    EXPECT_FALSE(chart.isDefault);
    // Written whatever it holds, even as shipped.
    chart.isDefault = true;
    EXPECT_TRUE(chart.isNotDefault());
    EXPECT_EQ(getIPAChartSchemaManager().getElementName(), QStringLiteral("IPAChartTable"));
    EXPECT_TRUE(IPAChartSchemaManager::isCategorized);
}

// Frequencies are written "%.6f" with the zeros cut (one decimal kept) and
// read back to the same float, however many digits the float needs.
TEST(IPAChartDataTest, FrequenciesAreWrittenShortAndReadBackExactly)
{
    // 730 formats as 730.000000 and is cut to "730.0". 2250.3 has no exact float: the nearest one
    // is 2250.300048828125, which six decimals turn into 2250.300049 with no zero to cut, and that
    // text still lies closest to the same float.
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {
        {730.0f, "730.0"},        {1090.25f, "1090.25"}, {250.0f, "250.0"}, {312.5f, "312.5"},
        {2250.5f, "2250.5"},      {300.0f, "300.0"},     {0.0f, "0.0"},     {2250.3f, "2250.300049"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IPAChartData chart;
        // Both frequencies get the same value, so one row covers the two attributes.
        chart.vowels.push_back(Vowel{QStringLiteral("a"), c.value, c.value});
        auto document = written(chart);
        const Element& vowel = *static_cast<Element*>(document->getRoot()->findChild(QStringLiteral("Vowel")));
        EXPECT_EQ(attributesOf(vowel), (AttributeList{{"c", "a"}, {"f1", c.text}, {"f2", c.text}}));

        IPAChartData back;
        back.read(*document->getRoot());
        ASSERT_EQ(back.vowels.size(), 1u);
        // An exact comparison on purpose of the rule above: EXPECT_FLOAT_EQ would accept a
        // neighbouring float and hide a lost digit.
        EXPECT_EQ(back.vowels[0].f1, c.value);
        EXPECT_EQ(back.vowels[0].f2, back.vowels[0].f1);
    }
}

// The whole record: attribute order, the flags, and the vowels in list
// order; reading it back gives the same record.
TEST(IPAChartDataTest, RecordRoundTripsInOrder)
{
    IPAChartData chart;
    chart.description = QStringLiteral("Adult averages");
    chart.category = QStringLiteral("IPA");
    chart.readOnly = true;
    // U+0251 lies outside Latin-1, so the round trip also covers symbols that need real Unicode
    // handling.
    chart.vowels = {{QStringLiteral("i"), 280.0f, 2250.0f}, {QStringLiteral("\u0251"), 750.0f, 940.0f}};
    auto document = written(chart);
    const Element& root = *document->getRoot();
    // The list is compared in order. isDefault is false here and still appears, so a flag is not
    // left out for being off.
    EXPECT_EQ(attributesOf(root), (AttributeList{{"description", "Adult averages"},
                                                 {"category", "IPA"},
                                                 {"readOnly", "true"},
                                                 {"isDefault", "false"}}));
    EXPECT_EQ(childElementNames(root), (QStringList{"Vowel", "Vowel"}));

    // Written again into the same element: the vowels are not doubled.
    chart.vowels.pop_back();
    // The element still holds two vowels from the first write. Appending the one that is left
    // would make three children; the write has to clear the old ones first.
    chart.write(*document->getRoot());
    EXPECT_EQ(childElementNames(root), (QStringList{"Vowel"}));
    chart.vowels.push_back({QStringLiteral("\u0251"), 750.0f, 940.0f});
    chart.write(*document->getRoot());

    IPAChartData back;
    back.read(*document->getRoot());
    EXPECT_EQ(back.description, chart.description);
    EXPECT_EQ(back.category, chart.category);
    EXPECT_TRUE(back.readOnly);
    EXPECT_FALSE(back.isDefault);
    ASSERT_EQ(back.vowels.size(), 2u);
    EXPECT_EQ(back.vowels[1].symbol, QStringLiteral("\u0251"));
    EXPECT_EQ(back.vowels[1].f1, 750.0f);
    EXPECT_EQ(back.vowels[1].f2, 940.0f);

    // An empty chart writes no child at all. The temporary document lives until the end of the
    // statement, so its root is still valid while the names are collected.
    IPAChartData empty;
    EXPECT_TRUE(childElementNames(*written(empty)->getRoot()).isEmpty());
}

// What a hand-edited file may hold: reading never fails, missing values
// keep defaults and malformed numbers become 0.
TEST(IPAChartDataTest, ReadingTakesWhatTheFileHolds)
{
    // In " 1200.5Hz" the leading space is skipped and reading stops at the H, which gives 1200.5,
    // while "abc" has no leading number and gives 0. The element name is not checked, so V counts
    // as a vowel too. A vowel without c gets an empty symbol.
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<Vowel> vowels;
        bool readOnly;
        bool isDefault;
    } cases[] = {
        {"no children", "<IPAChart readOnly=\"true\" isDefault=\"true\"/>", {}, true, true},
        {"any element is a vowel, text and comments are not",
         "<IPAChart>text<V c=\"e\" f1=\"400\" f2=\"2100\"/><!-- x --><Vowel c=\"o\"/></IPAChart>",
         {{"e", 400.0f, 2100.0f}, {"o", 0.0f, 0.0f}}, false, false},
        {"numbers as far as they go",
         "<IPAChart><Vowel c=\"a\" f1=\"abc\" f2=\" 1200.5Hz\"/><Vowel f1=\"\" f2=\"-3\"/></IPAChart>",
         {{"a", 0.0f, 1200.5f}, {"", 0.0f, -3.0f}}, false, false},
        {"flags: other case and other texts clear", "<IPAChart readOnly=\"TRUE\" isDefault=\"1\"/>", {}, false,
         false},
        {"f1 above f2 is kept", "<IPAChart><Vowel c=\"x\" f1=\"2000\" f2=\"500\"/></IPAChart>",
         {{"x", 2000.0f, 500.0f}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IPAChartData chart = chartFrom(QString::fromUtf8(c.text));
        // Stops the test on a wrong count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(chart.vowels.size(), c.vowels.size());
        for (size_t i = 0; i < c.vowels.size(); ++i) {
            EXPECT_EQ(chart.vowels[i].symbol, c.vowels[i].symbol);
            EXPECT_EQ(chart.vowels[i].f1, c.vowels[i].f1);
            EXPECT_EQ(chart.vowels[i].f2, c.vowels[i].f2);
        }
        EXPECT_EQ(chart.readOnly, c.readOnly);
        EXPECT_EQ(chart.isDefault, c.isDefault);
        EXPECT_TRUE(chart.description.isEmpty());
    }
}

// A second read replaces the vowels (it does not append) and leaves flags
// it does not name alone; texts it does not name become empty.
TEST(IPAChartDataTest, SecondReadReplacesTheVowels)
{
    IPAChartData chart = chartFrom(QStringLiteral(
        "<IPAChart description=\"d\" readOnly=\"true\"><Vowel c=\"i\"/><Vowel c=\"u\"/></IPAChart>"));
    // Appending would leave three vowels here. readOnly is absent from this text and stays true,
    // while the absent description is emptied: flags and texts follow different rules.
    readFrom(chart, QStringLiteral("<IPAChart isDefault=\"true\"><Vowel c=\"a\"/></IPAChart>"));
    ASSERT_EQ(chart.vowels.size(), 1u);
    EXPECT_EQ(chart.vowels[0].symbol, QStringLiteral("a"));
    EXPECT_TRUE(chart.readOnly);
    EXPECT_TRUE(chart.isDefault);
    EXPECT_TRUE(chart.description.isEmpty());
}

// Shipped texts appear in the user-interface language; they are written
// back as held.
TEST(IPAChartDataTest, DescriptionAndCategoryAreTranslated)
{
    // Nothing below receives the table, so it has to exist and be filled before the read, which is
    // when the texts are translated.
    FakeStringTable table;
    table.translations.insert(QStringLiteral("Vowels"), QStringLiteral("Vokale"));
    table.translations.insert(QStringLiteral("Adult"), QStringLiteral("Erwachsene"));
    IPAChartData chart = chartFrom(QStringLiteral("<IPAChart description=\"Adult\" category=\"Vowels\"/>"));
    EXPECT_EQ(chart.description, QStringLiteral("Erwachsene"));
    EXPECT_EQ(chart.category, QStringLiteral("Vokale"));
    // Index 0 is the description, the first attribute in writing order. The translated text is
    // what comes out; the write does not go back to "Adult".
    EXPECT_EQ(attributesOf(*written(chart)->getRoot())[0].second, QStringLiteral("Erwachsene"));
}

TEST(IPAChartDataTest, CopiesAreIndependentAndSelfAssignmentKeepsAll)
{
    IPAChartData chart = chartFrom(QStringLiteral(
        "<IPAChart description=\"d\" category=\"c\" readOnly=\"true\"><Vowel c=\"i\" f1=\"280\" f2=\"2250\"/>"
        "</IPAChart>"));
    // Assigning through a reference makes this a self-assignment. An operator that emptied its own
    // vowels before copying would end up with none.
    IPAChartData& alias = chart;
    chart = alias;
    ASSERT_EQ(chart.vowels.size(), 1u);
    EXPECT_EQ(chart.vowels[0].f2, 2250.0f);
    EXPECT_EQ(chart.description, QStringLiteral("d"));
    EXPECT_TRUE(chart.readOnly);

    IPAChartData copy;
    copy = chart;
    chart.vowels.clear();
    chart.category.clear();
    ASSERT_EQ(copy.vowels.size(), 1u);
    EXPECT_EQ(copy.category, QStringLiteral("c"));
    EXPECT_TRUE(copy.readOnly);
}

// The chart we ship: one read-only default preset, current, whose vowels
// all lie where the chart can show them (F1 below F2, both in the ranges a
// chart can be set to) and whose symbols are distinct.
TEST(IPAChartDataTest, ShippedChartIsAUsableDefault)
{
    // The macro has to expand to a string literal, since it is joined with the file name at
    // compile time.
    QFile file(QStringLiteral(LUMO_SOURCE_RESOURCES "/DefaultSettings.tn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());

    IPAChartSchemaManager store(QStringLiteral("IPAChartTable"));
    const QString name = store.getElementName();
    ASSERT_TRUE(store.loadFromText(text, &name));
    // Checked before at() below, which needs the key to be present. On failure the message shows
    // which name was current.
    ASSERT_NE(store.schemas.count(store.currentName), 0u) << store.currentName.toStdString();
    const IPAChartData& chart = store.schemas.at(store.currentName);
    EXPECT_TRUE(chart.readOnly);
    EXPECT_TRUE(chart.isDefault);
    EXPECT_FALSE(chart.description.isEmpty());
    ASSERT_GE(chart.vowels.size(), 12u);
    QSet<QString> symbols;
    for (const Vowel& vowel : chart.vowels) {
        SCOPED_TRACE(vowel.symbol.toStdString());
        EXPECT_FALSE(vowel.symbol.isEmpty());
        // Has to come before the insert, or every symbol would be found as its own duplicate.
        EXPECT_FALSE(symbols.contains(vowel.symbol));
        symbols.insert(vowel.symbol);
        // The two ranges overlap between 500 and 1000, so they do not imply the order of the pair:
        // 900 and 600 would pass both and fail only the last check.
        EXPECT_GE(vowel.f1, 200.0f);
        EXPECT_LE(vowel.f1, 1000.0f);
        EXPECT_GE(vowel.f2, 500.0f);
        EXPECT_LE(vowel.f2, 2800.0f);
        EXPECT_LT(vowel.f1, vowel.f2);
    }
}
