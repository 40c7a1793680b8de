/*
 * Checks how a FormantPathNode builds and changes its list of resonance filters, and how it is
 * stored as XML. Tests set up lists with resonanceFilter, call one of the setters and compare the
 * complete result through expectFilters. The first two filters matter most: they take the two
 * given frequencies and also supply the formant point. For the XML form, writtenNode gives a text
 * that is compared literally and then read into a second node.
 */
#include "Options/FormantPathNode.h"
#include "Xml/AdvXMLParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace {

ResonanceFilter resonanceFilter(bool enabled, double frequency, double bandwidth)
{
    ResonanceFilter filter;
    filter.enabled = enabled;
    filter.frequency = frequency;
    filter.bandwidth = bandwidth;
    return filter;
}

struct ExpectedFilter
{
    bool enabled;
    double frequency;
    double bandwidth;
};

// The size check comes first because the loop indexes both lists. ASSERT_EQ needs a void function
// and leaves only this helper, so the calling test carries on after a mismatch.
void expectFilters(const FormantPathNode& node, const std::vector<ExpectedFilter>& expected)
{
    ASSERT_EQ(node.filters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(node.filters[i].enabled, expected[i].enabled);
        EXPECT_DOUBLE_EQ(node.filters[i].frequency, expected[i].frequency);
        EXPECT_DOUBLE_EQ(node.filters[i].bandwidth, expected[i].bandwidth);
    }
}

QString compactNodeXml(const AdvXMLParser::Element& element)
{
    QString text;
    AdvXMLParser::XmlWriter writer(text, AdvXMLParser::XmlWriter::Compact);
    element.write(writer);
    return text;
}

// The element name comes from the document created here; the node's write only fills the element
// it is given with attributes and children.
QString writtenNode(const FormantPathNode& node)
{
    LocaleGuard guard;
    AdvXMLParser::Document document(QStringLiteral("Node"));
    node.write(*document.getRoot());
    return compactNodeXml(*document.getRoot());
}

} // namespace

// The vowel chart sets the first two resonances; a short list is filled up
// to six with the usual resonances, the sixth left off.
TEST(FormantPathNodeTest, SetFormantsFillsUpAShortListAndSetsTheFirstTwo)
{
    // Frequencies of zero or below count as not given, so the last case keeps the usual 800 and
    // 1200 in the first two places.
    struct Case
    {
        const char* name;
        double f1, f2;
        std::vector<ExpectedFilter> expected;
    } cases[] = {
        {"300 / 2300",
         300.0,
         2300.0,
         {{true, 300, 50}, {true, 2300, 50}, {true, 2500, 50}, {true, 2700, 50}, {true, 2900, 50}, {false, 3500, 50}}},
        {"700 / 1100",
         700.0,
         1100.0,
         {{true, 700, 50}, {true, 1100, 50}, {true, 2500, 50}, {true, 2700, 50}, {true, 2900, 50}, {false, 3500, 50}}},
        {"none given",
         0.0,
         -1.0,
         {{true, 800, 50}, {true, 1200, 50}, {true, 2500, 50}, {true, 2700, 50}, {true, 2900, 50}, {false, 3500, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormantPathNode defaultNode;
        // The node is its own source here, so copying the source's resonances has to work when
        // both are the same object.
        defaultNode.setFormants(c.f1, c.f2, defaultNode);
        expectFilters(defaultNode, c.expected);
    }
}

// Another node's resonances are taken first; what it has is kept apart from
// the two frequencies and their bandwidth, enabled flags included.
TEST(FormantPathNodeTest, SetFormantsFromAnotherNodeCopiesItsResonancesFirst)
{
    FormantPathNode source;
    source.filters = {resonanceFilter(false, 500, 80), resonanceFilter(true, 1500, 90)};
    FormantPathNode node;
    node.filters = {resonanceFilter(true, 1, 1)};

    // The node's own filter is replaced by the source's two. 600 goes into the first with
    // bandwidth 50, which stays off; the 0 leaves the second at 1500 and 90. Places three to six
    // come from the usual resonances, and the source keeps its two.
    node.setFormants(600, 0, source);
    expectFilters(node, {{false, 600, 50}, {true, 1500, 90}, {true, 2500, 50}, {true, 2700, 50}, {true, 2900, 50},
                         {false, 3500, 50}});
    EXPECT_EQ(source.filters.size(), 2u);

    // Six or more resonances are not filled up.
    std::vector<ResonanceFilter> seven(7, resonanceFilter(false, 4000, 120));
    source.filters = seven;
    node.setFormants(400, 1900, source);
    ASSERT_EQ(node.filters.size(), 7u);
    EXPECT_FALSE(node.filters[0].enabled);
    EXPECT_DOUBLE_EQ(node.filters[1].frequency, 1900);
    EXPECT_DOUBLE_EQ(node.filters[6].frequency, 4000);
    EXPECT_DOUBLE_EQ(node.filters[6].bandwidth, 120);
}

TEST(FormantPathNodeTest, FormantPointNeedsTwoResonances)
{
    FormantPathNode node;
    EXPECT_EQ(node.getFormantPoint(), QPointF(0, 0));
    node.filters = {resonanceFilter(true, 700, 50)};
    EXPECT_EQ(node.getFormantPoint(), QPointF(0, 0));
    // The second resonance is off and still counts: the point depends on how many filters there
    // are, not on whether they are enabled.
    node.filters.push_back(resonanceFilter(false, 1100, 50));
    EXPECT_EQ(node.getFormantPoint(), QPointF(700, 1100));
}

TEST(FormantPathNodeTest, TimeFractionIsHeldToTheSound)
{
    // NaN compares false with every number, so a plain range check could let it through; it has to
    // end as 0. Infinity is held to 1 like any other value that is too large.
    const struct
    {
        double given, stored;
    } cases[] = {{0.3, 0.3}, {-0.5, 0.0}, {1.5, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {std::numeric_limits<double>::infinity(), 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        FormantPathNode node;
        node.setTimeFraction(c.given);
        EXPECT_DOUBLE_EQ(node.timeFraction, c.stored);
    }
}

TEST(FormantPathNodeTest, RulersSetUpToNineFrequencies)
{
    FormantPathNode node;
    node.filters = {resonanceFilter(true, 100, 10)};
    // The existing filter keeps its enabled flag but gets bandwidth 50 instead of 10. The second
    // has to be added for 1500 and starts switched off.
    node.setFormantsFromRulers({500, 1500});
    expectFilters(node, {{true, 500, 50}, {false, 1500, 50}});

    std::vector<float> lines;
    for (int i = 1; i <= 10; ++i) lines.push_back(100.0f * static_cast<float>(i));
    node.setFormantsFromRulers(lines);
    // Ten lines from 100 to 1000 fill nine filters; the tenth is dropped, so the last frequency is
    // 900.
    ASSERT_EQ(node.filters.size(), 9u);
    EXPECT_DOUBLE_EQ(node.filters[8].frequency, 900);
}

// The node's XML form: three attributes, and the resonances only when there
// are any; read back it is the same node, and reset makes it fresh.
TEST(FormantPathNodeTest, WritesItsFormAndReadsItBack)
{
    FormantPathNode node;
    EXPECT_EQ(writtenNode(node), QStringLiteral("<Node timeFraction=\"0.0\" smoothness=\"20.0\" color=\"0\"/>"));

    // These fractions are exact in binary, so the expected text is short and nothing is lost in
    // the round trip. The colour is the largest 32-bit unsigned value, which would come out as -1
    // if written as signed.
    node.timeFraction = 0.25;
    node.smoothness = 35.5;
    node.color = 4294967295u;
    // Listed with the higher frequency first: writing keeps the list order, and the sorting
    // happens only on reading.
    node.filters = {resonanceFilter(true, 2500, 90), resonanceFilter(false, 800.125, 50)};
    const QString text = writtenNode(node);
    EXPECT_EQ(text, QStringLiteral("<Node timeFraction=\"0.25\" smoothness=\"35.5\" color=\"4294967295\"><Filters>"
                                   "<Filter enabled=\"true\" frequency=\"2500.0\" bandwidth=\"90.0\"/>"
                                   "<Filter enabled=\"false\" frequency=\"800.125\" bandwidth=\"50.0\"/>"
                                   "</Filters></Node>"));

    FormantPathNode back;
    {
        LocaleGuard guard;
        // The parsed document is a temporary that ends with this statement, so the node must have
        // copied what it needs by then.
        back.read(*parse(text)->getRoot());
    }
    EXPECT_DOUBLE_EQ(back.timeFraction, 0.25);
    EXPECT_DOUBLE_EQ(back.smoothness, 35.5);
    EXPECT_EQ(back.color, 4294967295u);
    // Read back in ascending frequency.
    expectFilters(back, {{false, 800.125, 50}, {true, 2500, 90}});

    back.reset();
    // Comparing the written text checks all fields at once, including that the filter list is
    // empty again.
    EXPECT_EQ(writtenNode(back), QStringLiteral("<Node timeFraction=\"0.0\" smoothness=\"20.0\" color=\"0\"/>"));
}
