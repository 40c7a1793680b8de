/*
 * Exercises three records that live as XML: window dock layouts, tree expansion states and search
 * histories. Tests fill a record by hand or from inline XML, check its fields, then write it into
 * a Document and compare elements and attributes. Round trips load the written text into a second
 * record and compare the two texts, which covers the written values in one step. Some records are
 * given stale content before a load, to show that reading replaces a collection instead of adding
 * to it. The search tests also cover the bit fields that hold scope, file display and marker
 * visibility.
 */
#include "Options/AuxWindowLayout.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "../Settings/SettingsTestSupport.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using AdvXMLParser::Document;
using AdvXMLParser::Element;
using Options::AuxWindowLayout;
using Options::ExpansionState;

namespace {

// Keeps just the element children, in document order. The type test has to come before the
// static_cast, which does no checking of its own. The pointers refer to nodes of the tree, so the
// list is usable only while the document exists.
std::vector<Element*> childElements(const Element& element)
{
    std::vector<Element*> list;
    for (AdvXMLParser::XMLNode* child : element.getChildren())
        if (child->isType(AdvXMLParser::ElementNode)) list.push_back(static_cast<Element*>(child));
    return list;
}

// --- Dock layout -------------------------------------------------------------------

TEST(AuxWindowLayoutTest, UnknownDockGivesTheDefaultsWithoutBeingAdded)
{
    AuxWindowLayout layout;
    // A lookup through find must not create an entry: the record it returns holds defaults and
    // docks stays empty, so asking about an unknown dock never changes what gets written.
    const AuxWindowData& data = layout.find(QStringLiteral("MarkerDock"));
    EXPECT_EQ(data.dockArea, 2);
    EXPECT_EQ(data.left, 0);
    EXPECT_EQ(data.bottom, 0);
    EXPECT_FALSE(data.isFloating);
    EXPECT_FALSE(data.isVisible);
    EXPECT_FALSE(data.isTabified);
    EXPECT_FLOAT_EQ(data.relWidth, 0.0f);
    EXPECT_TRUE(layout.docks.empty());

    // Unlike find, getOrAdd stores an entry and hands back a reference to it, so the 8 assigned
    // through that reference shows up in the next find.
    AuxWindowData& added = layout.getOrAdd(QStringLiteral("MarkerDock"));
    EXPECT_EQ(added.dockArea, 2);
    added.dockArea = 8;
    EXPECT_EQ(layout.find(QStringLiteral("MarkerDock")).dockArea, 8);
    EXPECT_EQ(layout.docks.size(), 1u);
    // Changing one dock must not leak into the defaults served for other names: this one still
    // reports 2, not 8.
    EXPECT_EQ(layout.find(QStringLiteral("Other")).dockArea, 2);
}

TEST(AuxWindowLayoutTest, ReadsEveryChildAndLaterOnesOfTheSameNameOverride)
{
    AuxWindowLayout layout;
    // An entry from before the load, which must be gone afterwards because reading starts from an
    // empty collection.
    layout.getOrAdd(QStringLiteral("Stale"));
    readFrom(layout, QStringLiteral(
        "<AuxWindowLayout>"
        "<AuxWindowData name=\"Levels\" isFloating=\"true\" isVisible=\"true\" dockArea=\"1\" relWidth=\"0.25\""
        " relHeight=\"0.5\" zIndex=\"3\"><Rect l=\"10\" t=\"20\" r=\"110\" b=\"220\"/></AuxWindowData>"
        "<AuxWindowData name=\"Levels\" isVisible=\"false\" relPosX=\"0.125\"><Rect r=\"300\"/></AuxWindowData>"
        "<Whatever name=\"Markers\" isTabified=\"true\"/>"
        "</AuxWindowLayout>"));
    // Three children give two docks: the two "Levels" elements merge into one entry, and
    // "Whatever" counts as a dock because the element name is not checked.
    ASSERT_EQ(layout.docks.size(), 2u);
    EXPECT_EQ(layout.docks.count(QStringLiteral("Stale")), 0u);

    const AuxWindowData& levels = layout.find(QStringLiteral("Levels"));
    EXPECT_TRUE(levels.isFloating);
    // The second "Levels" overrides only what it states. isVisible goes from true to false, while
    // isFloating, dockArea and the sizes keep the values of the first.
    EXPECT_FALSE(levels.isVisible);
    EXPECT_EQ(levels.dockArea, 1);
    EXPECT_FLOAT_EQ(levels.relWidth, 0.25f);
    EXPECT_FLOAT_EQ(levels.relHeight, 0.5f);
    EXPECT_FLOAT_EQ(levels.relPosX, 0.125f);
    EXPECT_EQ(levels.zIndex, 3);
    EXPECT_EQ(levels.left, 10);
    EXPECT_EQ(levels.top, 20);
    // The merge also works edge by edge inside "Rect": the second one gives only r, so right
    // becomes 300 while 10, 20 and 220 remain from the first.
    EXPECT_EQ(levels.right, 300);
    EXPECT_EQ(levels.bottom, 220);

    // Without a "Rect" the rectangle stays at the defaults.
    const AuxWindowData& markers = layout.find(QStringLiteral("Markers"));
    EXPECT_TRUE(markers.isTabified);
    EXPECT_EQ(markers.right, 0);
    EXPECT_EQ(markers.dockArea, 2);
}

TEST(AuxWindowLayoutTest, WritesOneChildPerDockInNameOrder)
{
    AuxWindowLayout layout;
    AuxWindowData& b = layout.getOrAdd(QStringLiteral("b"));
    // The stored right and bottom are position plus size, 5 + 100 = 105 and 6 + 50 = 56.
    // QRect::right() would give 104 for the same rectangle, so the two conventions must not be
    // mixed.
    b.setRect(QPoint(5, 6), QSize(100, 50));
    b.relWidth = 0.5f;
    b.isVisible = true;
    layout.getOrAdd(QStringLiteral("B"));
    layout.getOrAdd(QStringLiteral("a"));

    LocaleGuard guard;
    Document document(QStringLiteral("AuxWindowLayout"));
    layout.write(*document.getRoot());
    const std::vector<Element*> children = childElements(*document.getRoot());
    ASSERT_EQ(children.size(), 3u);
    // Names sort by character code, not alphabetically: "B" (66) comes before "a" (97) and "b"
    // (98), although "b" was added first.
    EXPECT_EQ(children[0]->findAttribute(QStringLiteral("name"))->getValue(), QStringLiteral("B"));
    EXPECT_EQ(children[1]->findAttribute(QStringLiteral("name"))->getValue(), QStringLiteral("a"));
    EXPECT_EQ(children[2]->getName(), QStringLiteral("AuxWindowData"));
    // Fixes the text form of each kind of value: booleans as words, floats with at least one
    // decimal, integers plain. The edges are missing here because they go into a "Rect" child.
    const AttributeList expected = {
        {"name", "b"},         {"isTabified", "false"}, {"isFloating", "false"}, {"isVisible", "true"},
        {"dockArea", "2"},     {"relPosX", "0.0"},      {"relPosY", "0.0"},      {"relWidth", "0.5"},
        {"relHeight", "0.0"},  {"zIndex", "0"},
    };
    EXPECT_EQ(attributesOf(*children[2]), expected);
    const std::vector<Element*> rect = childElements(*children[2]);
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(rect[0]->getName(), QStringLiteral("Rect"));
    EXPECT_EQ(attributesOf(*rect[0]), (AttributeList{{"l", "5"}, {"t", "6"}, {"r", "105"}, {"b", "56"}}));

    AuxWindowLayout reread;
    reread.loadFromText(writeText(layout));
    EXPECT_EQ(writeText(reread), writeText(layout));
    EXPECT_EQ(layout.getElementName(), QStringLiteral("AuxWindowLayout"));
}

TEST(AuxWindowLayoutTest, RectanglesAreNormalisedAndConverted)
{
    AuxWindowData data;
    // A negative size extends left and up from the given point: 100 - 30 = 70 and 50 - 20 = 30.
    // The edges are swapped so that left stays below right and top below bottom.
    data.setRect(QPoint(100, 50), QSize(-30, -20));
    EXPECT_EQ(data.left, 70);
    EXPECT_EQ(data.right, 100);
    EXPECT_EQ(data.top, 30);
    EXPECT_EQ(data.bottom, 50);
    EXPECT_EQ(data.toRect(), QRect(70, 30, 30, 20));

    // Edges from a file far apart must not overflow.
    data.left = -2000000000;
    // The true distance is 4000000000, more than a 32-bit int can hold, so the width is held at
    // the largest int instead of wrapping to a negative number.
    data.right = 2000000000;
    EXPECT_EQ(data.toRect().width(), 2147483647);
}

// --- Tree expansion ----------------------------------------------------------------

TEST(AuxWindowLayoutTest, ExpansionNodesGrowWithExpandedEntries)
{
    ExpansionState state;
    readFrom(state, QStringLiteral("<ExpansionState2><Node name=\"Colors\" scrollPos=\"12\"><Nodes n3=\"0\"/></Node>"
                                   "</ExpansionState2>"));
    ExpansionState::Node& node = state.getNode(QStringLiteral("Colors"));
    // Only n3 is in the file. The list grows to four entries to reach it, and the positions
    // skipped on the way are filled with 1, which counts as expanded.
    EXPECT_EQ(node.states, (std::vector<int32_t>{1, 1, 1, 0}));
    EXPECT_EQ(node.scrollPos, 12);
    EXPECT_EQ(node.getState(3), 0);
    EXPECT_EQ(node.getState(0), 1);
    // Positions outside the list, beyond the end or negative, answer -1, so a caller can tell
    // "nothing stored" from a stored 0.
    EXPECT_EQ(node.getState(7), -1);
    EXPECT_EQ(node.getState(-1), -1);
}

TEST(AuxWindowLayoutTest, ExpansionIndicesAreReadLikeCNumbers)
{
    // Pairs the attributes of a "Nodes" element with the complete list expected after reading
    // them. The position is parsed from what follows the first character of the name, whatever
    // that character is, so x1 works like n1.
    struct Case
    {
        const char* attributes;
        std::vector<int32_t> states;
    };
    const Case cases[] = {
        {"n0x2=\"0\"", {1, 1, 0}},
        {"n010=\"0\"", {1, 1, 1, 1, 1, 1, 1, 1, 0}},  // octal 8
        {"n1=\"0\" n0=\"0\"", {0, 0}},
        {"n-1=\"0\"", {}},                              // no position
        {"n99999999999=\"0\"", {}},                     // too far to grow to
        {"n2=\"\"", {}},                                // no state
        {"n=\"0\" x1=\"0\"", {1, 0}},                   // a one-letter name names nothing
        {"nz=\"5\"", {5}},                              // no digits: position 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ExpansionState::Node node;
        // Eleven nines, more entries than any case produces. A nine left in the result would mean
        // that reading did not clear the old states first.
        node.states = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        readFrom(node, QStringLiteral("<Node><Nodes %1/></Node>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ(node.states, c.states);
    }
}

// The two fields treat absence differently: a missing scrollPos leaves the old 40 in place, while
// the states are emptied even when there is no "Nodes" child.
TEST(AuxWindowLayoutTest, ExpansionNodeKeepsScrollPositionWhenAbsent)
{
    ExpansionState::Node node;
    node.scrollPos = 40;
    node.states = {0, 1};
    readFrom(node, QStringLiteral("<Node/>"));
    EXPECT_EQ(node.scrollPos, 40);
    EXPECT_TRUE(node.states.empty());
}

TEST(AuxWindowLayoutTest, ExpansionWritesIndicesFromTheLastDown)
{
    ExpansionState state;
    ExpansionState::Node& node = state.getNode(QStringLiteral("Hotkeys"));
    // Setting position 2 in an empty list gives {1, 1, 1}; setting position 1 to 0 then gives {1,
    // 0, 1}.
    node.setState(2, 1);
    node.setState(1, 0);
    EXPECT_EQ(node.states, (std::vector<int32_t>{1, 0, 1}));
    // Positions below 0 or above maxIndex are ignored, so the list neither changes nor grows. That
    // bound keeps a single huge index from forcing a huge list.
    node.setState(-1, 0);
    node.setState(ExpansionState::Node::maxIndex + 1, 0);
    EXPECT_EQ(node.states.size(), 3u);
    node.scrollPos = 7;
    // Added after "Hotkeys" but expected first in the output, since trees are written in name
    // order.
    state.getNode(QStringLiteral("Analyzer"));

    {
        LocaleGuard guard;
        Document document(QStringLiteral("ExpansionState2"));
        state.write(*document.getRoot());
        const std::vector<Element*> trees = childElements(*document.getRoot());
        ASSERT_EQ(trees.size(), 2u);
        EXPECT_EQ(attributesOf(*trees[0]), (AttributeList{{"name", "Analyzer"}, {"scrollPos", "0"}}));
        EXPECT_EQ(attributesOf(*trees[1]), (AttributeList{{"name", "Hotkeys"}, {"scrollPos", "7"}}));
        const std::vector<Element*> nodes = childElements(*trees[1]);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0]->getName(), QStringLiteral("Nodes"));
        // Going from the highest index down lets a reader grow the list to its full length at the
        // first attribute; the remaining ones only overwrite entries.
        EXPECT_EQ(attributesOf(*nodes[0]), (AttributeList{{"n2", "1"}, {"n1", "0"}, {"n0", "1"}}));
    }

    ExpansionState reread;
    reread.getNode(QStringLiteral("Stale"));
    reread.loadFromText(writeText(state));
    // Count before calling getNode, because getNode adds a node for a name it does not find and
    // would change the size. Two trees means "Stale" was dropped.
    EXPECT_EQ(reread.trees.size(), 2u);
    EXPECT_EQ(reread.getNode(QStringLiteral("Hotkeys")).states, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(writeText(reread), writeText(state));
    EXPECT_EQ(state.getElementName(), QStringLiteral("ExpansionState2"));
}

// --- Search history ----------------------------------------------------------------

std::vector<std::pair<QString, uint32_t>> termsOf(const SearchHistoryData& history)
{
    // Flattens the history into pairs in list order, so one comparison checks terms, flags and
    // their sequence together.
    std::vector<std::pair<QString, uint32_t>> list;
    for (const SearchTerm& term : history.terms) list.emplace_back(term.term, term.flags);
    return list;
}

TEST(AuxWindowLayoutTest, SearchTermsCollapseWhileTypingAndMoveToTheEnd)
{
    SearchHistoryData history;
    history.addTerm(QStringLiteral("vow"), 1);
    // The last term "vow" is the beginning of "vowel", so it is replaced rather than followed by a
    // second entry. "ah" shares no beginning with "vowel" and is appended.
    history.addTerm(QStringLiteral("vowel"), 1);
    EXPECT_EQ(termsOf(history), (std::vector<std::pair<QString, uint32_t>>{{"vowel", 1}}));
    history.addTerm(QStringLiteral("ah"), 2);
    EXPECT_EQ(termsOf(history), (std::vector<std::pair<QString, uint32_t>>{{"vowel", 1}, {"ah", 2}}));
    // "vowel" is already stored but not last. The old entry is removed and a new one goes to the
    // end with the new flags, so no term appears twice.
    history.addTerm(QStringLiteral("vowel"), 3);
    EXPECT_EQ(termsOf(history), (std::vector<std::pair<QString, uint32_t>>{{"ah", 2}, {"vowel", 3}}));
    // Typing back over the last term also replaces it; the show bits are not kept.
    history.addTerm(QStringLiteral("vow"), 13);
    EXPECT_EQ(termsOf(history), (std::vector<std::pair<QString, uint32_t>>{{"ah", 2}, {"vow", 1}}));
}

TEST(AuxWindowLayoutTest, SearchHistoryKeepsTheFiftyNewestTerms)
{
    SearchHistoryData history;
    // Pushed straight into the list, bypassing the collapsing and trimming that addTerm does.
    for (int i = 0; i < 50; ++i) history.terms.push_back(SearchTerm{QStringLiteral("t%1x").arg(i), 1});
    history.addTerm(QStringLiteral("new"), 1);
    ASSERT_EQ(history.terms.size(), 50u);
    // The new term makes 51 entries, so the oldest, "t0x", is dropped.
    EXPECT_EQ(history.terms.front().term, QStringLiteral("t1x"));
    EXPECT_EQ(history.terms.back().term, QStringLiteral("new"));

    // A file may hold more; the next search brings the list back to 50.
    for (int i = 0; i < 30; ++i) history.terms.push_back(SearchTerm{QStringLiteral("u%1x").arg(i), 1});
    history.addTerm(QStringLiteral("again"), 1);
    ASSERT_EQ(history.terms.size(), 50u);
    EXPECT_EQ(history.terms.back().term, QStringLiteral("again"));
    // 50 + 30 entries and the new one make 81, so the 31 oldest go: "t1x" to "t31x". Trimming must
    // therefore remove as many as needed, not just one.
    EXPECT_EQ(history.terms.front().term, QStringLiteral("t32x"));
}

TEST(AuxWindowLayoutTest, SearchHistoryReadsAndWritesTerms)
{
    SearchHistoryData history;
    history.flags = 6;
    history.terms.push_back(SearchTerm{QStringLiteral("old"), 1});
    readFrom(history, QStringLiteral("<SearchTerms types=\"5\"><Term term=\"a &amp; b\" flags=\"2\"/>"
                                     "<Other term=\"skip\"/><Term flags=\"1\"/><Term term=\"c\"/></SearchTerms>"));
    // The file has no flags attribute, so the earlier 6 stays; types is given and becomes 5.
    EXPECT_EQ(history.flags, 6u);
    EXPECT_EQ(history.types, 5u);
    // The old term is replaced, and children not named "Term" are skipped, unlike in the dock
    // layout. A "Term" without a term attribute is kept with an empty text, and missing flags read
    // as 0.
    EXPECT_EQ(termsOf(history),
              (std::vector<std::pair<QString, uint32_t>>{{"a & b", 2}, {"", 1}, {"c", 0}}));

    {
        LocaleGuard guard;
        Document document(QStringLiteral("SearchTerms"));
        history.write(*document.getRoot());
        EXPECT_EQ(attributesOf(*document.getRoot()), (AttributeList{{"flags", "6"}, {"types", "5"}}));
        const std::vector<Element*> terms = childElements(*document.getRoot());
        ASSERT_EQ(terms.size(), 3u);
        EXPECT_EQ(attributesOf(*terms[0]), (AttributeList{{"term", "a & b"}, {"flags", "2"}}));
    }
    SearchHistoryData reread;
    reread.loadFromText(writeText(history));
    EXPECT_EQ(writeText(reread), writeText(history));
    EXPECT_EQ(history.getElementName(), QStringLiteral("SearchTerms"));
}

TEST(AuxWindowLayoutTest, SearchScopeAndShownFiles)
{
    const QString text = QStringLiteral("x");
    // Without search text the scope is 0 whatever the flags say. With text, only the two lowest
    // bits count, so 15 gives 15 & 3 = 3.
    EXPECT_EQ(SearchHistoryData::searchScope(3, QString()), 0);
    EXPECT_EQ(SearchHistoryData::searchScope(0, text), 0);
    EXPECT_EQ(SearchHistoryData::searchScope(1, text), 1);
    EXPECT_EQ(SearchHistoryData::searchScope(2, text), 2);
    EXPECT_EQ(SearchHistoryData::searchScope(15, text), 3);

    SearchHistoryData history;
    EXPECT_EQ(history.showFilesMode(), 2);
    // The mode sits in bits 4 and 8: 12 has both set and means mode 0, while 9 = 8 + 1 has only
    // the 8 and means mode 1.
    history.flags = 12;
    EXPECT_EQ(history.showFilesMode(), 0);
    history.flags = 9;
    EXPECT_EQ(history.showFilesMode(), 1);
    for (int mode : {0, 1, 2, 7}) {
        // Starts with the five lowest bits set. 0x13 is what remains without 4 and 8, so the check
        // fails if changing the mode touches any other bit. Mode 7 is unknown and reads back as 2.
        history.flags = 0x1F;
        history.setShowFilesMode(mode);
        EXPECT_EQ(history.flags, 0x13u | SearchHistoryData::showFilesBits(mode)) << mode;
        EXPECT_EQ(history.showFilesMode(), mode == 0 ? 0 : mode == 1 ? 1 : 2);
    }
}

TEST(AuxWindowLayoutTest, MarkerTypes)
{
    SearchHistoryData history;
    EXPECT_EQ(history.types, 7u);
    // Kinds do not map to bits in order: kind 1 has bit 4 and kind 5 has bit 2. Other kinds have
    // no bit and give 0.
    const std::pair<int, uint32_t> bits[] = {{0, 1}, {1, 4}, {5, 2}, {2, 0}, {-1, 0}};
    for (const auto& c : bits) EXPECT_EQ(SearchHistoryData::markerTypeBit(c.first), c.second) << c.first;

    history.types = 2;
    EXPECT_TRUE(history.hasVisibleMarkerTypes());
    EXPECT_FALSE(history.isMarkerTypeVisible(0));
    EXPECT_FALSE(history.isMarkerTypeVisible(1));
    EXPECT_TRUE(history.isMarkerTypeVisible(5));
    EXPECT_TRUE(history.isMarkerTypeVisible(3));  // other kinds always show
    // With anything visible the toggle clears all bits, 2 to 0; with nothing visible it sets all
    // three, 0 to 7. A partial selection is not restored.
    history.toggleAllMarkerTypes();
    EXPECT_EQ(history.types, 0u);
    EXPECT_FALSE(history.hasVisibleMarkerTypes());
    EXPECT_TRUE(history.isMarkerTypeVisible(3));
    history.toggleAllMarkerTypes();
    EXPECT_EQ(history.types, 7u);
    // The first argument is a mask of bits, not a marker kind: 5 clears bits 4 and 1, so 7 becomes
    // 2, and setting 4 then gives 6.
    history.setMarkerTypeBits(5, false);
    EXPECT_EQ(history.types, 2u);
    history.setMarkerTypeBits(4, true);
    EXPECT_EQ(history.types, 6u);
}

} // namespace
