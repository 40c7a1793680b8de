/*
 * Exercises the hotkey table, which holds up to ten key sequences for each command, and the named
 * presets built on it. Most tests fill a table through setKey or readChildren, then look at its
 * places with placesOf or at its XML with writtenChildren, which writes the table, parses the text
 * again and lists the elements. Profile names take dynamic commands from 185 on, in the order in
 * which they are read or assigned. The process-wide table and the registered profile manager are
 * shared state, so the tests restore or reset them.
 */
#include "Settings/HotkeyTable.h"
#include "Settings/CommandNameTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "SettingsTestSupport.h"
#include "TestSupport.h"
#include <QKeySequence>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

using AdvXMLParser::Element;
using Table = HotkeyTable::HotkeyTableInstance;

namespace {

constexpr int saveCommand = 5;
// The dynamic commands run from 185 to 227, one for each of at most 43 profiles.
constexpr int firstProfile = HotkeyTable::firstProfileCommand;

// The portable format spells keys the same way on each platform and in each language, so the
// expected texts can be fixed.
QKeySequence key(const char* portableText)
{
    return QKeySequence::fromString(QString::fromLatin1(portableText), QKeySequence::PortableText);
}

// Reads a table from "<HotkeyTable2>" + children + "</HotkeyTable2>".
void readChildren(Table& table, const QString& children)
{
    // A failing ASSERT leaves only this helper, not the calling test, and it compiles only in a
    // function that returns void.
    ASSERT_TRUE(table.loadFromText(QStringLiteral("<HotkeyTable2>") + children + QStringLiteral("</HotkeyTable2>")));
}

// The written table parsed again, to look at its elements.
std::unique_ptr<AdvXMLParser::Document> writeTableDocument(Table& table)
{
    return parse(writeText(table));
}

// Each child element of the root as "Tag name=value attr=value ...".
QStringList describeChildren(const Element& root)
{
    QStringList lines;
    for (const AdvXMLParser::XMLNode* node : root.getChildren()) {
        // Text and comments are child nodes too. They have to be skipped before the cast, which is
        // valid only for elements.
        if (!node->isType(AdvXMLParser::ElementNode)) continue;
        const Element* child = static_cast<const Element*>(node);
        QStringList parts{child->getName()};
        for (const AdvXMLParser::Attribute* a : child->getAttributes())
            parts << a->getName() + QLatin1Char('=') + a->getText();
        lines << parts.join(QLatin1Char(' '));
    }
    return lines;
}

QStringList writtenChildren(Table& table)
{
    // The parsed document is a temporary that lives until the end of this statement. The lines are
    // copies, so they may outlive it.
    return describeChildren(*writeTableDocument(table)->getRoot());
}

// The portable texts of a command's ten places ("" for an empty place).
QStringList placesOf(const Table& table, int command)
{
    // The list has ten entries even for a command without keys, so it can be compared directly
    // with the result of places.
    QStringList texts;
    for (int place = 0; place < HotkeyTable::keysPerCommand; ++place)
        texts << table.getKey(command, place).toString(QKeySequence::PortableText);
    return texts;
}

// Pads the given texts to ten entries: {"Ctrl+S", "F2"} is followed by eight empty ones. A
// comparison therefore also proves that the remaining places are empty.
QStringList places(std::initializer_list<const char*> first)
{
    QStringList texts;
    for (const char* text : first) texts << QString::fromLatin1(text);
    while (texts.size() < HotkeyTable::keysPerCommand) texts << QString();
    return texts;
}

// Counts over the whole table, which reveals a key stored under a command the test does not look
// at.
int countKeys(const Table& table)
{
    int count = 0;
    for (const QKeySequence& k : table.keys) count += k.isEmpty() ? 0 : 1;
    return count;
}

// Keeps HotkeyTable::profileManager null around each test, whatever a test
// registers.
class HotkeyTableTest : public ::testing::Test
{
protected:
    void SetUp() override { HotkeyTable::profileManager = nullptr; }
    // A test may register a manager that is a local object. It is destroyed before this runs, so
    // the pointer must not last into the next test.
    void TearDown() override { HotkeyTable::profileManager = nullptr; }

    // As a member it is created before SetUp and destroyed after TearDown, so it spans the whole
    // test. A test that needs another locale opens its own scope inside.
    ThreadLocaleScope cLocale;
};

} // namespace

// ---------------------------------------------------------------------------
// The fixed layout of the table

TEST_F(HotkeyTableTest, NewTableHasNamesIdsHeadingsAndNoKeys)
{
    const Table table;
    EXPECT_EQ(countKeys(table), 0);
    EXPECT_TRUE(table.profileToIndex.empty());
    EXPECT_TRUE(table.indexToProfile.empty());

    // These 15 commands are titles that group the others. They have names and can hold keys like
    // the rest, but their keys are not written.
    const std::vector<int> headings{0, 14, 36, 58, 65, 91, 111, 116, 119, 126, 131, 151, 159, 174, 184};
    for (int c = 0; c < HotkeyTable::commandCount; ++c) {
        SCOPED_TRACE(c);
        // Text ids follow the command index: command 5 has 292 + 5 = 297.
        EXPECT_EQ(table.nameIds[c], 292 + c);
        const bool heading = std::find(headings.begin(), headings.end(), c) != headings.end();
        EXPECT_EQ(table.isHeading[c], heading);
        EXPECT_FALSE(table.profileSlotUsed[c]);
        EXPECT_FALSE(HotkeyTable::getXmlName(c).isEmpty());
        // Finding the same index again proves that no two commands share an XML name, which
        // reading needs to pick the right one.
        EXPECT_EQ(HotkeyTable::findCommandByXmlName(HotkeyTable::getXmlName(c)), c);
        // Every command id that is not "none" names a real main-window command.
        if (table.commandIds[c] != HotkeyTable::noCommandId) {
            EXPECT_FALSE(CommandNameTable::getName(table.commandIds[c]).isEmpty()) << table.commandIds[c];
        }
    }
    EXPECT_EQ(HotkeyTable::getXmlName(HotkeyTable::commandCount), QString());
    EXPECT_EQ(HotkeyTable::getXmlName(-1), QString());
    // The name in the table is "Save"; the lookup does not ignore case.
    EXPECT_EQ(HotkeyTable::findCommandByXmlName(QStringLiteral("save")), -1);
}

TEST_F(HotkeyTableTest, CommandsTriggerTheirMenuCommands)
{
    struct Case
    {
        int command;
        const char* xmlName;
        const char* commandName;  // nullptr: no menu command
    };
    const Case cases[] = {
        {1, "New", "ID_FILE_NEW"},
        {3, "Close", "ID_FILE_CLOSE"},
        {5, "Save", "ID_FILE_SAVE"},
        {11, "Screenshot Hotkey", "ID_TAKE_SCREENSHOT"},
        {24, "Select Add Left", "ID_SHIFTADDSELECTIONLEFT"},
        {44, "Staff View", "ID_VIEW_AMBITUSVIEW"},
        {92, "Rewind to start of file", "ID_TOOLS_REWIND_START_OF_FILE"},
        {102, "Forward to end of file", "ID_TOOLS_FORWARD_END_OF_FILE"},
        {104, "UseVideo", "ID_TOOLS_USE_VIDEO"},
        {105, "Loop playback", nullptr},
        {143, "Vertical Scale", nullptr},
        {144, "Horizontal Scale", nullptr},
        {160, "Larkspire Options", "ID_TOOLS_LARKSPIREOPTIONS"},
        {183, "Save Copy As Mp3", "ID_SAVE_COPY_AS_MP3"},
        {185, "SelectProfile00", "ID_PROFILES_PROFILE00"},
        {196, "SelectProfile11", "ID_PROFILES_PROFILE11"},
        {227, "SelectProfile42", "ID_PROFILES_PROFILE42"},
    };
    // The commands with nullptr have no entry in the menu but can still hold keys, so their id has
    // to be noCommandId instead of some menu id.
    const Table table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xmlName);
        EXPECT_EQ(HotkeyTable::getXmlName(c.command), QString::fromLatin1(c.xmlName));
        if (c.commandName) {
            EXPECT_EQ(CommandNameTable::getName(table.commandIds[c.command]), QString::fromLatin1(c.commandName));
        } else {
            EXPECT_EQ(table.commandIds[c.command], HotkeyTable::noCommandId);
        }
    }
    // Dynamic command 185 + k triggers id 195 + k.
    for (int k = 0; k < HotkeyTable::profileCommandCount; ++k)
        EXPECT_EQ(table.commandIds[firstProfile + k], 195 + k);
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(HotkeyTableTest, ReadsSaveWithTwoKeysAndWritesItBackIdentically)
{
    const QString element = QStringLiteral("<Hotkey name=\"Save\" value=\"Ctrl+S\" value1=\"F2\"/>");
    Table table;
    readChildren(table, element);
    EXPECT_EQ(placesOf(table, saveCommand), places({"Ctrl+S", "F2"}));
    EXPECT_EQ(countKeys(table), 2);

    const QString written = writeText(table);
    // The element comes back character for character, because its keys already stand in places 0
    // and 1 without a gap.
    EXPECT_TRUE(written.contains(element)) << written.toStdString();
    EXPECT_EQ(writtenChildren(table), QStringList{QStringLiteral("Hotkey name=Save value=Ctrl+S value1=F2")});
}

TEST_F(HotkeyTableTest, ReadsElementsByTheRulesOfTheFormat)
{
    struct Case
    {
        const char* label;
        const char* children;
        int command;
        QStringList expected;
    };
    // Reading walks the attributes in document order. The first one is skipped by position,
    // whatever it is called; after that each non-blank attribute whose name starts with "value"
    // takes the next place, up to ten. The digits in the names have no effect: value9="F1"
    // followed by value="F2" fills places 0 and 1 in that order.
    const Case cases[] = {
        {"twelve values keep the first ten",
         "<Hotkey name=\"Save\" value=\"F1\" value1=\"F2\" value2=\"F3\" value3=\"F4\" value4=\"F5\" value5=\"F6\""
         " value6=\"F7\" value7=\"F8\" value8=\"F9\" value9=\"F10\" value10=\"F11\" value11=\"F12\"/>",
         saveCommand, places({"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"})},
        {"the first attribute is passed over even when it is a value",
         "<Hotkey value=\"F1\" name=\"Save\" value1=\"F2\"/>", saveCommand, places({"F2"})},
        {"the first attribute is passed over whatever its name",
         "<Hotkey id=\"7\" name=\"Save\" value=\"F3\"/>", saveCommand, places({"F3"})},
        {"blank and empty texts take no place",
         "<Hotkey name=\"Save\" value=\"   \" value1=\"\" value2=\"F4\"/>", saveCommand, places({"F4"})},
        {"only attributes starting with value count",
         "<Hotkey name=\"Save\" key=\"F5\" value7=\"F6\" valueX=\"F7\"/>", saveCommand, places({"F6", "F7"})},
        {"written numbers do not choose places",
         "<Hotkey name=\"Save\" value9=\"F1\" value=\"F2\"/>", saveCommand, places({"F1", "F2"})},
        {"a later element overwrites from place 0 and keeps the rest",
         "<Hotkey name=\"Save\" value=\"F1\" value1=\"F2\" value2=\"F3\"/><Hotkey name=\"Save\" value=\"F9\"/>",
         saveCommand, places({"F9", "F2", "F3"})},
        {"modifiers and named keys", "<Hotkey name=\"Open\" value=\"Ctrl+Shift+O\" value1=\"Alt+PgDown\"/>", 2,
         places({"Ctrl+Shift+O", "Alt+PgDown"})},
        {"a heading can be read", "<Hotkey name=\"File\" value=\"F8\"/>", 0, places({"F8"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Table table;
        readChildren(table, QString::fromLatin1(c.children));
        EXPECT_EQ(placesOf(table, c.command), c.expected);
        // The expected list minus its empty entries is the number of keys given, so for two keys
        // it is 10 - 8 = 2. An equal count shows that no other command received one.
        EXPECT_EQ(countKeys(table), c.expected.size() - c.expected.count(QString()));
    }
}

TEST_F(HotkeyTableTest, AnUnknownKeyTextTakesItsPlaceButIsNeverWritten)
{
    Table table;
    readChildren(table, QStringLiteral("<Hotkey name=\"Save\" value=\"Ctrl+Nonsense\" value1=\"F2\"/>"
                                       "<Hotkey name=\"Open\" value=\"Nonsense\"/>"));
    // Qt turns an unknown key name into a sequence that is not empty, so the place counts as taken
    // even though it has no readable text.
    EXPECT_FALSE(table.getKey(saveCommand, 0).isEmpty());
    EXPECT_EQ(table.getKey(saveCommand, 1), key("F2"));
    EXPECT_EQ(table.findFreeKeySlot(saveCommand), 2);
    EXPECT_FALSE(table.getKey(2, 0).isEmpty());
    // Nothing readable could be stored for it: no empty "value" is written.
    EXPECT_EQ(writtenChildren(table), QStringList{QStringLiteral("Hotkey name=Save value1=F2")});
}

TEST_F(HotkeyTableTest, IgnoresWhatNamesNoCommand)
{
    Table table;
    // Each entry fails one condition for being a binding, so a single key in the table would show
    // that a check is missing.
    readChildren(table, QStringLiteral(
        "<Hotkey name=\"save\" value=\"F1\"/>"             // names are exact
        "<Hotkey name=\"No Such Command\" value=\"F2\"/>"
        "<Hotkey value=\"F3\" value1=\"F4\"/>"            // no name at all
        "<Shortcut name=\"Save\" value=\"F5\"/>"          // another tag
        "<Profile value=\"F6\"/>"                         // a profile without a name
        "<Profile name=\"\" value=\"F7\"/>"
        "text <!-- comment -->"));
    EXPECT_EQ(countKeys(table), 0);
    EXPECT_TRUE(table.profileToIndex.empty());
}

TEST_F(HotkeyTableTest, ReadingStartsFromAnEmptyTable)
{
    Table table;
    table.setKey(3, 0, key("F1"));
    table.assignProfileSlot(QStringLiteral("Old"));
    table.setKey(firstProfile, 0, key("F2"));
    // Reading no children still has to clear all three kinds of content set above: plain keys, the
    // profile assignment and the keys of its dynamic command.
    readChildren(table, QString());
    EXPECT_EQ(countKeys(table), 0);
    EXPECT_TRUE(table.profileToIndex.empty());
    EXPECT_FALSE(table.profileSlotUsed[firstProfile]);
    EXPECT_EQ(writtenChildren(table), QStringList());
}

TEST_F(HotkeyTableTest, ProfileElementsTakeDynamicCommandsInDocumentOrder)
{
    // There are 44 profiles for 43 dynamic commands, so P0 to P42 take 185 to 227 and P43 finds
    // none left.
    QString children;
    for (int i = 0; i < 44; ++i)
        children += QStringLiteral("<Profile name=\"P%1\" value=\"Ctrl+%2\"/>").arg(i).arg(i % 10);
    Table table;
    readChildren(table, children);
    for (int i = 0; i < 43; ++i) {
        SCOPED_TRACE(i);
        const QString name = QStringLiteral("P%1").arg(i);
        EXPECT_EQ(table.findProfileCommandIndex(name), firstProfile + i);
        EXPECT_EQ(table.getProfileCommandName(firstProfile + i), name);
        EXPECT_TRUE(table.profileSlotUsed[firstProfile + i]);
        EXPECT_EQ(table.getKey(firstProfile + i, 0), key(QStringLiteral("Ctrl+%1").arg(i % 10).toLatin1()));
    }
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("P43")), HotkeyTable::noProfileCommand);
    // The key of P43 is dropped together with its profile, so it does not end up on another
    // command.
    EXPECT_EQ(countKeys(table), 43);
}

TEST_F(HotkeyTableTest, ARepeatedProfileReusesItsCommand)
{
    Table table;
    readChildren(table, QStringLiteral("<Profile name=\"Choir\" value=\"F1\" value1=\"F2\"/>"
                                       "<Profile name=\"Solo\" value=\"F3\"/>"
                                       "<Profile name=\"Choir\" value=\"F4\"/>"));
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Choir")), firstProfile);
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("Solo")), firstProfile + 1);
    // The second "Choir" element writes F4 into place 0 and leaves F2 in place 1, by the same rule
    // as a repeated Hotkey element.
    EXPECT_EQ(placesOf(table, firstProfile), places({"F4", "F2"}));
    EXPECT_EQ(table.profileToIndex.size(), 2u);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(HotkeyTableTest, WritesValueNamesByCountingWrittenPlaces)
{
    struct Case
    {
        const char* label;
        std::vector<int> usedPlaces;
        const char* expected;
    };
    // Only place 0 is written as plain "value". Later places are numbered from 1 in the order they
    // are written, skipping empty ones: places 0, 2 and 5 become value, value1 and value2, while
    // places 4 and 9 become value1 and value2 with no "value" at all.
    const Case cases[] = {
        {"only place 3", {3}, "Hotkey name=Save value1=F4"},
        {"places 0, 2 and 5", {0, 2, 5}, "Hotkey name=Save value=F1 value1=F3 value2=F6"},
        {"places 4 and 9", {4, 9}, "Hotkey name=Save value1=F5 value2=F10"},
        {"all ten", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "Hotkey name=Save value=F1 value1=F2 value2=F3 value3=F4 value4=F5 value5=F6 value6=F7 value7=F8"
         " value8=F9 value9=F10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Table table;
        QStringList packed;
        for (int place : c.usedPlaces) {
            // The key shows its place, F4 for place 3, so the output tells which place a value
            // came from.
            const QString text = QStringLiteral("F%1").arg(place + 1);
            table.setKey(saveCommand, place, key(text.toLatin1()));
            packed << text;
        }
        EXPECT_EQ(writtenChildren(table), QStringList{QString::fromLatin1(c.expected)});

        // Reading it back packs the sequences into places 0, 1, ...
        Table back;
        ASSERT_TRUE(back.loadFromText(writeText(table)));
        while (packed.size() < HotkeyTable::keysPerCommand) packed << QString();
        // The gaps are lost on the way: F1, F3 and F6 from places 0, 2 and 5 come back in places
        // 0, 1 and 2.
        EXPECT_EQ(placesOf(back, saveCommand), packed);
    }
}

TEST_F(HotkeyTableTest, AHoleAtPlaceZeroIsPackedByTheFirstReadAndThenStaysPut)
{
    Table table;
    table.setKey(saveCommand, 2, key("F3"));
    // Place 2 is the first written place after 0, so its key is named value1 and not value2.
    const QString first = writeText(table);
    EXPECT_TRUE(first.contains(QStringLiteral("<Hotkey name=\"Save\" value1=\"F3\"/>"))) << first.toStdString();

    Table packed;
    ASSERT_TRUE(packed.loadFromText(first));
    // The read moved F3 from place 2 to place 0, so its name changes once more, from value1 to
    // value. From here on, reading and writing give the same text.
    const QString second = writeText(packed);
    EXPECT_TRUE(second.contains(QStringLiteral("<Hotkey name=\"Save\" value=\"F3\"/>"))) << second.toStdString();
    Table again;
    ASSERT_TRUE(again.loadFromText(second));
    EXPECT_EQ(writeText(again), second);
}

TEST_F(HotkeyTableTest, WritesCommandsInOrderAndLeavesOutHeadingsAndEmptyCommands)
{
    Table table;
    table.setKey(0, 0, key("F8"));      // heading "File"
    table.setKey(184, 0, key("F9"));    // heading "Profiles"
    table.setKey(105, 1, key("L"));     // "Loop playback", no menu command
    table.setKey(saveCommand, 0, key("Ctrl+S"));
    table.setKey(1, 0, key("Ctrl+N"));
    table.setKey(190, 0, key("F6"));    // a dynamic command nobody was given
    // The output follows the command index 1, 5, 105, not the order of the calls. "L" stands in
    // place 1, so it is written as value1.
    EXPECT_EQ(writtenChildren(table), (QStringList{QStringLiteral("Hotkey name=New value=Ctrl+N"),
                                                   QStringLiteral("Hotkey name=Save value=Ctrl+S"),
                                                   QStringLiteral("Hotkey name=Loop playback value1=L")}));
}

TEST_F(HotkeyTableTest, WritesAssignedProfilesByTheirNamesWithoutAManager)
{
    Table table;
    table.assignProfileSlot(QStringLiteral("Choir & Solo"));
    table.assignProfileSlot(QStringLiteral("Empty"));  // no keys: not written
    table.setKey(firstProfile, 2, key("Ctrl+1"));
    // The dynamic command is written under the profile's name in a Profile element, not as
    // "SelectProfile00". Without a registered manager, being assigned is enough.
    EXPECT_EQ(writtenChildren(table), QStringList{QStringLiteral("Profile name=Choir & Solo value1=Ctrl+1")});
}

TEST_F(HotkeyTableTest, WritingTwiceIntoOneElementReplacesTheBindings)
{
    Table table;
    table.setKey(saveCommand, 0, key("Ctrl+S"));
    table.setKey(1, 0, key("Ctrl+N"));
    AdvXMLParser::Document document(QStringLiteral("HotkeyTable2"));
    Element& root = *document.getRoot();
    root.addElement(QStringLiteral("Note"));  // not a binding: kept
    table.write(root);
    table.setKey(1, 0, QKeySequence());
    // The second write has to remove the Hotkey elements of the first. "New" has lost its key by
    // now, so a leftover element would show.
    table.write(root);
    EXPECT_EQ(describeChildren(root),
              (QStringList{QStringLiteral("Note"), QStringLiteral("Hotkey name=Save value=Ctrl+S")}));
}

TEST_F(HotkeyTableTest, ReadingTheWrittenTextAndWritingAgainGivesTheSameText)
{
    Table table;
    readChildren(table, QStringLiteral(
        "<Hotkey name=\"Save\" value=\"Ctrl+S\" value1=\"F2\"/>"
        "<Hotkey name=\"Exit\" value=\"Alt+F4\" value1=\"Ctrl+Q\" value2=\"Meta+X\"/>"
        "<Hotkey name=\"Zoom in\" value=\"+\" value1=\"Ctrl++\" value2=\"Ctrl+Shift+=\"/>"
        "<Hotkey name=\"Send Email As Mp3\" value=\"Ctrl+Alt+Shift+M\"/>"
        "<Profile name=\"Ensemble &quot;A&quot; &lt;1&gt;\" value=\"Ctrl+F1\"/>"
        "<Profile name=\"Solo\" value=\"Ctrl+F2\" value1=\"Ctrl+F3\"/>"));
    // Place 6 leaves a gap after places 0 and 1. The key is written as value2 and comes back in
    // place 2.
    table.setKey(saveCommand, 6, key("Shift+F2"));
    table.setKey(2, 0, key("Ctrl+O"));
    // The comma is part of one sequence. Splitting the text at commas on reading would give two
    // separate keys.
    table.setKey(2, 4, key("Ctrl+O, Ctrl+P"));  // a two-step sequence
    const QString first = writeText(table);

    Table again;
    ASSERT_TRUE(again.loadFromText(first));
    // The texts agree after a single read because each command with keys has place 0 filled. With
    // a hole there, the names would still change once.
    EXPECT_EQ(writeText(again), first);
    EXPECT_EQ(placesOf(again, saveCommand), places({"Ctrl+S", "F2", "Shift+F2"}));
    EXPECT_EQ(again.getProfileCommandName(firstProfile), QStringLiteral("Ensemble \"A\" <1>"));
    EXPECT_EQ(placesOf(again, 2), places({"Ctrl+O", "Ctrl+O, Ctrl+P"}));
}

TEST_F(HotkeyTableTest, RoundTripDoesNotDependOnTheLocale)
{
    // Replaces the locale set by the fixture until the end of this test; being local, it is
    // destroyed before the fixture's scope.
    ThreadLocaleScope comma("de_DE.UTF-8");
    if (!comma.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Table table;
    table.setKey(saveCommand, 0, key("Ctrl+S"));
    table.setKey(firstProfile, 0, key("F5"));
    table.assignProfileSlot(QStringLiteral("Chor"));
    const QString first = writeText(table);
    EXPECT_TRUE(first.contains(QStringLiteral("<Hotkey name=\"Save\" value=\"Ctrl+S\"/>"))) << first.toStdString();
    Table again;
    ASSERT_TRUE(again.loadFromText(first));
    EXPECT_EQ(writeText(again), first);
}

// ---------------------------------------------------------------------------
// Key places and profile commands

TEST_F(HotkeyTableTest, FindFreeKeySlot)
{
    Table table;
    EXPECT_EQ(table.findFreeKeySlot(saveCommand), 0);
    table.setKey(saveCommand, 0, key("F1"));
    table.setKey(saveCommand, 2, key("F3"));
    // The first hole is found, not the place after the last key.
    EXPECT_EQ(table.findFreeKeySlot(saveCommand), 1);
    for (int place = 0; place < HotkeyTable::keysPerCommand; ++place) table.setKey(saveCommand, place, key("F4"));
    // -1 stands both for a full command and for a command outside the table.
    EXPECT_EQ(table.findFreeKeySlot(saveCommand), -1);
    EXPECT_EQ(table.findFreeKeySlot(-1), -1);
    EXPECT_EQ(table.findFreeKeySlot(HotkeyTable::commandCount), -1);
}

TEST_F(HotkeyTableTest, KeysOutsideTheTableAreEmptyAndIgnored)
{
    Table table;
    table.setKey(HotkeyTable::commandCount, 0, key("F1"));
    table.setKey(saveCommand, HotkeyTable::keysPerCommand, key("F1"));
    table.setKey(-1, 0, key("F1"));
    // An index one past the end must not run on into a neighbouring command, so the count covers
    // the whole table.
    EXPECT_EQ(countKeys(table), 0);
    EXPECT_TRUE(table.getKey(saveCommand, -1).isEmpty());
    EXPECT_TRUE(table.getKey(HotkeyTable::commandCount, 0).isEmpty());
}

TEST_F(HotkeyTableTest, RemoveKeySequenceEverywhere)
{
    Table table;
    table.setKey(1, 0, key("Ctrl+S"));
    table.setKey(saveCommand, 3, key("Ctrl+S"));
    table.setKey(200, 9, key("Ctrl+S"));
    table.setKey(saveCommand, 0, key("Ctrl+Shift+S"));
    // Only exactly equal sequences go, from whichever command and place they are in, including the
    // last place of dynamic command 200. Ctrl+Shift+S shares the key but not the modifiers and
    // stays.
    table.removeKeySequenceEverywhere(key("Ctrl+S"));
    EXPECT_EQ(countKeys(table), 1);
    EXPECT_EQ(table.getKey(saveCommand, 0), key("Ctrl+Shift+S"));
}

TEST_F(HotkeyTableTest, AssignProfileSlotTakesTheLowestFreeCommand)
{
    Table table;
    for (int i = 0; i < 3; ++i) table.assignProfileSlot(QStringLiteral("P%1").arg(i));
    // A second command for the same name would make the mapping from name to command ambiguous, so
    // the call changes nothing.
    table.assignProfileSlot(QStringLiteral("P1"));  // has one already
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("P1")), firstProfile + 1);
    EXPECT_EQ(table.profileToIndex.size(), 3u);

    table.releaseProfile(QStringLiteral("P1"));
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("P1")), HotkeyTable::noProfileCommand);
    EXPECT_EQ(table.getProfileCommandName(firstProfile + 1), QString());
    EXPECT_FALSE(table.profileSlotUsed[firstProfile + 1]);
    table.assignProfileSlot(QStringLiteral("New"));
    // The new profile fills the gap left by P1 at 186 instead of taking 188 behind P2.
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("New")), firstProfile + 1);

    table.assignProfileSlot(QString());  // an empty name is no profile
    EXPECT_EQ(table.findProfileCommandIndex(QString()), HotkeyTable::noProfileCommand);
    table.releaseProfile(QStringLiteral("Unknown"));  // nothing to free
    EXPECT_EQ(table.profileToIndex.size(), 3u);
}

TEST_F(HotkeyTableTest, NoMoreThan43ProfilesGetACommand)
{
    Table table;
    for (int i = 0; i < 43; ++i) table.assignProfileSlot(QStringLiteral("P%1").arg(i));
    table.assignProfileSlot(QStringLiteral("One too many"));
    // With no command left the profile is simply not assigned, and callers see noProfileCommand.
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("One too many")), HotkeyTable::noProfileCommand);
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("P42")), 227);
    table.releaseProfile(QStringLiteral("P10"));
    table.assignProfileSlot(QStringLiteral("One too many"));
    // Releasing P10 frees command 195, and the profile that was turned away before can now take
    // it.
    EXPECT_EQ(table.findProfileCommandIndex(QStringLiteral("One too many")), firstProfile + 10);
}

TEST_F(HotkeyTableTest, AReleasedCommandComesToTheNextProfileWithoutKeys)
{
    Table table;
    readChildren(table, QStringLiteral("<Profile name=\"Deleted\" value=\"Ctrl+1\" value1=\"Ctrl+2\"/>"
                                       "<Profile name=\"Kept\" value=\"Ctrl+3\"/>"));
    table.releaseProfile(QStringLiteral("Deleted"));
    // Releasing a profile also clears the keys of its command. Otherwise the next profile given
    // this command would inherit Ctrl+1 and Ctrl+2.
    EXPECT_EQ(placesOf(table, firstProfile), places({}));
    EXPECT_EQ(writtenChildren(table), QStringList{QStringLiteral("Profile name=Kept value=Ctrl+3")});

    table.assignProfileSlot(QStringLiteral("Newcomer"));
    ASSERT_EQ(table.findProfileCommandIndex(QStringLiteral("Newcomer")), firstProfile);
    EXPECT_EQ(table.findFreeKeySlot(firstProfile), 0);
    EXPECT_EQ(placesOf(table, firstProfile), places({}));
    // The release does not move the other profiles up: "Kept" stays on its own command with its
    // key.
    EXPECT_EQ(placesOf(table, firstProfile + 1), places({"Ctrl+3"}));
}

TEST_F(HotkeyTableTest, CopiesAreIndependent)
{
    Table original;
    original.setKey(saveCommand, 0, key("Ctrl+S"));
    original.assignProfileSlot(QStringLiteral("Choir"));
    Table copy;
    // Assignment has to copy the keys and both profile mappings. Editing a preset or restoring a
    // saved table depends on the two objects sharing nothing.
    copy = original;
    copy.setKey(saveCommand, 0, key("F2"));
    copy.releaseProfile(QStringLiteral("Choir"));
    EXPECT_EQ(original.getKey(saveCommand, 0), key("Ctrl+S"));
    EXPECT_EQ(original.findProfileCommandIndex(QStringLiteral("Choir")), firstProfile);
    EXPECT_EQ(copy.findProfileCommandIndex(QStringLiteral("Choir")), HotkeyTable::noProfileCommand);
}

TEST_F(HotkeyTableTest, ProcessWideTableGivesFirstKeys)
{
    Table& table = HotkeyTable::getInstance();
    EXPECT_EQ(&table, &HotkeyTable::getInstance());
    // The table is shared by the whole process, so its content is saved here and put back at the
    // end of the test.
    const Table saved = table;
    table.clear();
    EXPECT_TRUE(HotkeyTable::getFirstKey(HotkeyTable::screenshotCommand).isEmpty());
    EXPECT_EQ(HotkeyTable::getFirstKeyText(HotkeyTable::screenshotCommand), QString());

    table.setKey(HotkeyTable::screenshotCommand, 0, key("Ctrl+Shift+P"));
    table.setKey(HotkeyTable::screenshotCommand, 1, key("F12"));
    table.setKey(227, 0, key("F11"));
    // The first key is the one in place 0; F12 in place 1 has no effect.
    EXPECT_EQ(HotkeyTable::getFirstKey(HotkeyTable::screenshotCommand), key("Ctrl+Shift+P"));
    // The text form is the native one, whose spelling depends on the platform, so it is compared
    // with Qt's own conversion and not with a fixed text.
    EXPECT_EQ(HotkeyTable::getFirstKeyText(HotkeyTable::screenshotCommand),
              key("Ctrl+Shift+P").toString(QKeySequence::NativeText));
    EXPECT_FALSE(HotkeyTable::getFirstKeyText(HotkeyTable::screenshotCommand).isEmpty());
    // 227 is the last dynamic command, while 228 and -1 below give an empty sequence.
    EXPECT_EQ(HotkeyTable::getFirstKey(227), key("F11"));
    EXPECT_TRUE(HotkeyTable::getFirstKey(228).isEmpty());
    EXPECT_TRUE(HotkeyTable::getFirstKey(-1).isEmpty());
    table = saved;
}

// ---------------------------------------------------------------------------
// Profile commands with a registered settings-profile manager

TEST_F(HotkeyTableTest, ARegisteredManagerDecidesWhichProfileCommandsCount)
{
    Table table;
    readChildren(table, QStringLiteral("<Profile name=\"Choir\" value=\"F5\"/>"
                                       "<Profile name=\"Gone\" value=\"F6\"/>"));
    EXPECT_EQ(table.getProfileForCommand(firstProfile), nullptr);  // no manager yet
    // Without a manager there is no list of existing profiles to compare with, so both assigned
    // names are written.
    EXPECT_EQ(writtenChildren(table), (QStringList{QStringLiteral("Profile name=Choir value=F5"),
                                                   QStringLiteral("Profile name=Gone value=F6")}));

    SettingsSchemaManager manager(QStringLiteral("SettingsSchemaTable"));
    manager.schemas[QStringLiteral("Choir")] = SettingsSchema();
    manager.schemas[QStringLiteral("gone")] = SettingsSchema();  // names are exact
    // The pointer refers to a local object, so it is valid only until the end of this test;
    // TearDown resets it.
    HotkeyTable::profileManager = &manager;

    // The result is the manager's own entry and not a copy, so the addresses are compared.
    EXPECT_EQ(table.getProfileForCommand(firstProfile), &manager.schemas[QStringLiteral("Choir")]);
    EXPECT_EQ(table.getProfileForCommand(firstProfile + 1), nullptr);
    EXPECT_EQ(table.getProfileForCommand(firstProfile + 2), nullptr);  // not assigned
    EXPECT_EQ(table.getProfileForCommand(saveCommand), nullptr);
    EXPECT_EQ(table.getProfileForCommand(HotkeyTable::commandCount), nullptr);

    // Keys on a command nobody was given stay unwritten with a manager too.
    table.setKey(firstProfile + 5, 0, key("F7"));
    // "Gone" is still assigned but left out, because the manager only knows "gone". The key on
    // command 190 has no profile name it could be written under.
    EXPECT_EQ(writtenChildren(table), QStringList{QStringLiteral("Profile name=Choir value=F5")});
}

// ---------------------------------------------------------------------------
// HotkeySchema

TEST_F(HotkeyTableTest, SchemaReadsItsTableAndFlags)
{
    HotkeySchema schema;
    EXPECT_FALSE(schema.readOnly);
    EXPECT_FALSE(schema.isDefault);
    // The table of a preset sits in a "Hotkeys2" child, unlike the "HotkeyTable2" root of a table
    // read on its own.
    ASSERT_TRUE(schema.loadFromText(QStringLiteral(
        "<HotkeySchema name=\"Standard\" readOnly=\"true\" isDefault=\"true\">"
        "<Hotkeys2><Hotkey name=\"Save\" value=\"Ctrl+S\"/></Hotkeys2>"
        "<Hotkeys2><Hotkey name=\"Open\" value=\"Ctrl+O\"/></Hotkeys2>"
        "</HotkeySchema>")));
    EXPECT_TRUE(schema.readOnly);
    EXPECT_TRUE(schema.isDefault);
    EXPECT_EQ(schema.table.getKey(saveCommand, 0), key("Ctrl+S"));
    EXPECT_EQ(countKeys(schema.table), 1);  // only the first "Hotkeys2" counts

    schema.clear();
    EXPECT_EQ(countKeys(schema.table), 0);
    // Clearing empties only the keys; the flags of the preset stay as they were read.
    EXPECT_TRUE(schema.readOnly);
}

TEST_F(HotkeyTableTest, SchemaFlagsChangeOnlyWhereGiven)
{
    struct Case
    {
        const char* attributes;
        bool before;
        bool expected;
    };
    // A missing attribute keeps the value from before. One that is present sets the flag, and only
    // the exact text "true" gives true, so "TRUE" and "1" turn a true flag off.
    const Case cases[] = {
        {"", true, true},
        {"", false, false},
        {" readOnly=\"true\" isDefault=\"true\"", false, true},
        {" readOnly=\"false\" isDefault=\"false\"", true, false},
        {" readOnly=\"TRUE\" isDefault=\"1\"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        HotkeySchema schema;
        schema.readOnly = c.before;
        schema.isDefault = c.before;
        // The key is there to prove that the table is reset on each load, although a missing flag
        // is not.
        schema.table.setKey(saveCommand, 0, key("F1"));
        ASSERT_TRUE(schema.loadFromText(QStringLiteral("<HotkeySchema") + QString::fromLatin1(c.attributes)
                                        + QStringLiteral("/>")));
        EXPECT_EQ(schema.readOnly, c.expected);
        EXPECT_EQ(schema.isDefault, c.expected);
        EXPECT_EQ(countKeys(schema.table), 0);  // no "Hotkeys2": an empty table
    }
}

TEST_F(HotkeyTableTest, SchemaWritesTableAndFlagsAndReadsThemBack)
{
    HotkeySchema schema;
    schema.isDefault = true;
    schema.table.setKey(saveCommand, 0, key("Ctrl+S"));
    schema.table.setKey(saveCommand, 1, key("F2"));
    const QString text = writeText(schema);
    // The preset does not write a name itself. In the manager's XML each preset has one, and there
    // it serves as the key of the schemas map.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<HotkeySchema readOnly=\"false\" isDefault=\"true\">")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Hotkey name=\"Save\" value=\"Ctrl+S\" value1=\"F2\"/>")))
        << text.toStdString();

    HotkeySchema back;
    ASSERT_TRUE(back.loadFromText(text));
    EXPECT_FALSE(back.readOnly);
    EXPECT_TRUE(back.isDefault);
    EXPECT_EQ(placesOf(back.table, saveCommand), places({"Ctrl+S", "F2"}));
    EXPECT_EQ(writeText(back), text);
}

TEST_F(HotkeyTableTest, SchemaManagerKeepsHotkeyPresets)
{
    HotkeySchemaManager& global = getHotkeySchemaManager();
    EXPECT_EQ(&global, &getHotkeySchemaManager());
    EXPECT_EQ(global.getElementName(), QStringLiteral("HotkeySchemaTable"));

    // Loading replaces the presets, so the test works on a copy and leaves the process-wide
    // manager as it was.
    HotkeySchemaManager manager = global;
    const QString text = QStringLiteral(
        "<HotkeySchemaTable current=\"Mine\">"
        "<HotkeySchema name=\"Mine\" readOnly=\"false\" isDefault=\"false\">"
        "<Hotkeys2><Hotkey name=\"Save\" value=\"Ctrl+S\" value1=\"F2\"/>"
        "<Profile name=\"Choir\" value=\"Ctrl+1\"/></Hotkeys2></HotkeySchema>"
        "<HotkeySchema name=\"Other\" readOnly=\"true\" isDefault=\"false\">"
        "<Hotkeys2/></HotkeySchema>"
        "</HotkeySchemaTable>");
    ASSERT_TRUE(manager.loadFromText(text));
    ASSERT_EQ(manager.schemas.size(), 2u);
    // The attribute current="Mine" selects the preset. This has to be an ASSERT, because the
    // pointer is dereferenced below.
    ASSERT_NE(manager.currentSchema, nullptr);
    EXPECT_EQ(manager.currentName, QStringLiteral("Mine"));
    EXPECT_EQ(manager.currentSchema->table.getKey(saveCommand, 1), key("F2"));
    // Each preset has its own table with its own profile assignments, so "Choir" takes the first
    // dynamic command here, whatever the process-wide table holds.
    EXPECT_EQ(manager.currentSchema->table.findProfileCommandIndex(QStringLiteral("Choir")), firstProfile);
    EXPECT_TRUE(manager.schemas[QStringLiteral("Other")].readOnly);

    const QString first = writeText(manager);
    // The second copy also starts from the untouched global manager, so its text can only come
    // from what was loaded.
    HotkeySchemaManager again = global;
    ASSERT_TRUE(again.loadFromText(first));
    EXPECT_EQ(writeText(again), first);
    EXPECT_TRUE(first.contains(QStringLiteral("<Profile name=\"Choir\" value=\"Ctrl+1\"/>"))) << first.toStdString();
}
