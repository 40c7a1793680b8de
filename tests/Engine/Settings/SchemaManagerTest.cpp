/*
 * Checks how SchemaManager keeps a map of named preset records and one current preset through
 * loading, editing, writing and copying. A typical test reads a defaults text, lays a user text
 * over it inside an OverlayScope and then compares the manager's map, name sets and current
 * preset. The defaults have to be read first, because the overlay read decides name by name
 * against what the map already holds. currentName and currentSchema are checked as a pair: the
 * pointer must address the record inside the manager's own map. Two record types take part, since
 * a record without flags has to follow the rules for default presets.
 */
#include "Settings/LoadableFromXML.h"
#include "Settings/Profile.h"
#include "Settings/SchemaManager.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "TestSupport.h"
#include <QHash>
#include <gtest/gtest.h>
#include <memory>

using AdvXMLParser::Element;

namespace {

// A small preset record with the two flags and a category.
class TestPreset : public LoadableFromXML
{
public:
    // The int constructor suppresses the implicit default constructor, yet operator[] on the
    // manager's map needs one to create a record.
    TestPreset() = default;
    explicit TestPreset(int value) : value(value) {}

    // The "name" attribute is not read here, because a preset's name exists just as its key in the
    // manager's map and the record does not know it.
    void read(Element& element) override
    {
        readInt(element.findAttribute(QStringLiteral("value")), value);
        readBoolValue(element.findAttribute(QStringLiteral("readOnly")), readOnly);
        readBoolValue(element.findAttribute(QStringLiteral("isDefault")), isDefault);
        readString(element.findAttribute(QStringLiteral("category")), category);
    }
    // Adds the attributes to an element that may already carry some: the manager's "name" has to
    // come before these, which the write test checks.
    void write(Element& element) override
    {
        element.getOrAddAttribute(QStringLiteral("value"))->setIntValue(value);
        element.getOrAddAttribute(QStringLiteral("readOnly"))->setBoolValue(readOnly);
        element.getOrAddAttribute(QStringLiteral("isDefault"))->setBoolValue(isDefault);
        if (!category.isEmpty()) element.getOrAddAttribute(QStringLiteral("category"))->setText(category);
    }
    QString getElementName() const override { return QStringLiteral("TestPreset"); }

    int32_t value = 0;
    // Blocks deleting and renaming, and makes addSchema choose a new name instead of overwriting.
    // addSchema clears it on the copy it stores.
    bool readOnly = false;
    // Protects a preset from deletion and keeps it out of the written user text. In a user text
    // that carries a release version, an entry with this flag set is skipped.
    bool isDefault = false;
    QString category;
};

// A record without the flags: never read-only, always a default preset.
class PlainPreset : public LoadableFromXML
{
public:
    void read(Element& element) override { readInt(element.findAttribute(QStringLiteral("value")), value); }
    void write(Element& element) override { element.getOrAddAttribute(QStringLiteral("value"))->setIntValue(value); }
    QString getElementName() const override { return QStringLiteral("PlainPreset"); }

    int32_t value = 0;
};

using Manager = SchemaManager<TestPreset, IsCategorized, TranslateNames>;
using PlainManager = SchemaManager<PlainPreset, IsNotCategorized, TranslateNames>;

using TranslatingTable = FakeStringTable;

// The shipped defaults: A and B are default presets, X is hidden, the
// category order is given.
const QString defaultsText = QStringLiteral(
    "<TestPresetTable current=\"A\">"
    "  <TestPreset name=\"A\" value=\"1\" isDefault=\"true\" readOnly=\"true\" category=\"Shipped\"/>"
    "  <TestPreset name=\"B\" value=\"2\" isDefault=\"true\"/>"
    "  <TestPreset name=\"X\" value=\"3\" isDefault=\"true\"/>"
    "  <Other name=\"ignored\"/>"
    "  <Hidden a=\"X\"/>"
    "  <CategoryOrder z=\"Second\" a=\"First\"/>"
    "</TestPresetTable>");

// Puts the record straight into the map, bypassing addSchema: a record of the same name is
// overwritten, no unique name is made and the current preset does not change.
Manager& addPlain(Manager& manager, const QString& name, int value)
{
    manager.schemas[name] = TestPreset(value);
    return manager;
}

// Numbers the values from 1 in list order, so {"My", "Other"} gives My the value 1 and Other the
// value 2, by which the rename test tells the records apart. No preset is current afterwards; a
// test that needs one must call setCurrentSchema.
Manager managerWith(std::initializer_list<const char*> names)
{
    Manager manager;
    int value = 1;
    for (const char* name : names) addPlain(manager, QString::fromLatin1(name), value++);
    return manager;
}

// Turns the out parameter into a return value, so that the round-trip test can pass the text on to
// loadFromText.
QString writeToText(LoadableFromXML& record)
{
    QString text;
    record.writeToText(text, true);
    return text;
}

// Returns the first child element with the given "name", whatever its tag, or nullptr if there is
// none. The result points into the table and must not outlive it. Elements without a "name", such
// as the Hidden list, are visited too, so the search relies on findAttribute returning an object
// that can be dereferenced even then.
const Element* findPreset(const Element& table, const QString& name)
{
    for (AdvXMLParser::XMLNode* node : table.getChildren()) {
        // The static_cast below is valid just for element nodes, so other kinds of node have to be
        // passed over first.
        if (!node->isType(AdvXMLParser::ElementNode)) continue;
        const auto* element = static_cast<const Element*>(node);
        if (element->findAttribute(QStringLiteral("name"))->getValue() == name) return element;
    }
    return nullptr;
}

// gtest builds a new fixture for each test, so the locale scope, being a member, is in place
// before the test body starts and lasts until after it ends.
class SchemaManagerTest : public testing::Test
{
protected:
    ThreadLocaleScope locale;
};

} // namespace

// Without a constructor argument the table name is built from the record's own element name,
// "TestPreset" plus "Table". A name given to the constructor replaces it and must survive
// assignment.
TEST_F(SchemaManagerTest, ElementNameDefaultsToPresetNamePlusTable)
{
    Manager derived;
    EXPECT_EQ(derived.getElementName(), QStringLiteral("TestPresetTable"));
    Manager named(QStringLiteral("OwnTable"));
    EXPECT_EQ(named.getElementName(), QStringLiteral("OwnTable"));
    // Declared first and assigned afterwards, because "Manager copy = named" would run the copy
    // constructor and not the assignment operator.
    Manager copy;
    copy = named;
    EXPECT_EQ(copy.getElementName(), QStringLiteral("OwnTable"));
    EXPECT_TRUE(named.isNotDefault());
    EXPECT_TRUE(named.getValueDescription().isEmpty());
}

// The string table is never handed to the manager, so it has to exist before the text is read.
// Names without an entry pass through unchanged, as "B" and "Second" do.
TEST_F(SchemaManagerTest, ReadDefaultsTranslatesNamesAndTakesListsAndCurrent)
{
    TranslatingTable table;
    table.translations.insert(QStringLiteral("A"), QStringLiteral("A (de)"));
    table.translations.insert(QStringLiteral("First"), QStringLiteral("Erste"));

    Manager manager;
    ASSERT_TRUE(manager.loadFromText(defaultsText));

    // The text has four elements with a "name", but "Other" does not match the record's element
    // name and is dropped. X counts although it is hidden: hiding leaves the record in the map.
    ASSERT_EQ(manager.schemas.size(), 3u);
    EXPECT_EQ(manager.schemas.at(QStringLiteral("B")).value, 2);
    EXPECT_EQ(manager.getDisplayName(QStringLiteral("A")), QStringLiteral("A (de)"));
    EXPECT_EQ(manager.getDisplayName(QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(manager.getDisplayName(QStringLiteral("unknown")), QStringLiteral("unknown"));
    EXPECT_FALSE(manager.isNotHidden(QStringLiteral("X")));
    EXPECT_TRUE(manager.isNotHidden(QStringLiteral("A")));
    // Attribute names do not matter; document order does.
    EXPECT_EQ(manager.categoryOrder, (QStringList{QStringLiteral("Second"), QStringLiteral("Erste")}));
    EXPECT_EQ(manager.currentName, QStringLiteral("A"));
    ASSERT_NE(manager.currentSchema, nullptr);
    // Compares addresses, not contents, since a pointer to an equal copy would miss later edits of
    // the record in the map.
    EXPECT_EQ(manager.currentSchema, &manager.schemas.at(QStringLiteral("A")));
}

// With a release version in the user text, the flag on the user's entry decides, not the one on
// the stored record. B is marked default there and keeps the shipped value 2. A is a shipped
// default but comes with isDefault="false", so its value goes from 1 to 10.
TEST_F(SchemaManagerTest, UserFileOfRecentReleaseSkipsDefaultsAndReplacesTheRest)
{
    TranslatingTable table;
    table.translations.insert(QStringLiteral("B"), QStringLiteral("B (de)"));
    Manager manager;
    manager.loadFromText(defaultsText);

    const QString userText = QStringLiteral(
        "<TestPresetTable releaseVersion=\"7\" current=\"C\">"
        "  <TestPreset name=\"B\" value=\"20\" isDefault=\"true\"/>"
        "  <TestPreset name=\"New\" value=\"30\" isDefault=\"true\"/>"
        "  <TestPreset name=\"C\" value=\"40\"/>"
        "  <TestPreset name=\"A\" value=\"10\" isDefault=\"false\"/>"
        "</TestPresetTable>");
    {
        // The overlay lasts as long as this object, hence the extra block. Without it the read
        // would rebuild the records from the user text alone, and the shipped B and X would be
        // gone.
        LoadableFromXML::OverlayScope overlay;
        manager.loadFromText(userText);
    }

    EXPECT_EQ(manager.schemas.at(QStringLiteral("B")).value, 2);      // shipped content kept
    EXPECT_EQ(manager.schemas.count(QStringLiteral("New")), 0u);      // marked default: skipped
    EXPECT_EQ(manager.schemas.at(QStringLiteral("C")).value, 40);
    EXPECT_EQ(manager.schemas.at(QStringLiteral("A")).value, 10);     // replaced
    EXPECT_EQ(manager.getDisplayName(QStringLiteral("B")), QStringLiteral("B (de)"));
    EXPECT_EQ(manager.getDisplayName(QStringLiteral("C")), QStringLiteral("C"));
    EXPECT_FALSE(manager.isNotHidden(QStringLiteral("X")));           // hidden names stay in overlay
    // The user text has no CategoryOrder element, which must leave the list from the defaults as
    // it was.
    EXPECT_EQ(manager.categoryOrder.size(), 2);
    EXPECT_EQ(manager.currentName, QStringLiteral("C"));
    EXPECT_EQ(manager.currentSchema, &manager.schemas.at(QStringLiteral("C")));
}

// Here the existing names decide, not the flags: B is in the map and keeps 2 although the user's
// entry is not marked default, while C is new and is added with 40. The "current" attribute
// applies all the same.
TEST_F(SchemaManagerTest, UserFileWithoutReleaseVersionAddsOnlyNewNames)
{
    // Read as the application does: the manager is a section of a settings
    // document without "releaseVersion", which counts as 0.
    Manager manager;
    manager.loadFromText(defaultsText);
    Profile profile;
    // The profile works on this very manager through the pointer, so the manager must outlive it.
    // It does, as locals are destroyed in reverse order of declaration.
    profile.registerRecord(&manager);
    ASSERT_TRUE(profile.loadFromText(QStringLiteral(
        "<Tonalis><TestPresetTable current=\"B\">"
        "<TestPreset name=\"B\" value=\"20\"/><TestPreset name=\"C\" value=\"40\"/>"
        "</TestPresetTable></Tonalis>")));
    {
        LoadableFromXML::OverlayScope overlay;
        profile.readRegisteredRecords(false);
    }
    EXPECT_EQ(manager.schemas.at(QStringLiteral("B")).value, 2);
    EXPECT_EQ(manager.schemas.at(QStringLiteral("C")).value, 40);
    EXPECT_EQ(manager.currentName, QStringLiteral("B"));
}

// Covers how hidden and unhidden names combine over several reads and how this affects the choice
// of the current preset. In the first text K stands last but sorts before M and X, so it becomes
// current.
TEST_F(SchemaManagerTest, UnhiddenNamesCancelHiddenOnesAndHiddenCurrentIsIgnored)
{
    Manager manager;
    manager.loadFromText(QStringLiteral(
        "<TestPresetTable current=\"X\">"
        "<TestPreset name=\"X\"/><TestPreset name=\"M\"/><TestPreset name=\"K\"/>"
        "<Hidden h0=\"X\" h1=\"Y\"/></TestPresetTable>"));
    // "current" names a hidden preset: the first preset in map order is taken.
    EXPECT_EQ(manager.currentName, QStringLiteral("K"));

    {
        // The overlay text has no presets of its own, so X is still the record from the first
        // read. The Unhidden child must take effect before "current" is resolved, or X would be
        // rejected again.
        LoadableFromXML::OverlayScope overlay;
        manager.loadFromText(QStringLiteral(
            "<TestPresetTable releaseVersion=\"7\" current=\"X\"><Unhidden u=\"X\"/></TestPresetTable>"));
    }
    EXPECT_TRUE(manager.isNotHidden(QStringLiteral("X")));
    // Y has no record at all: a name can be hidden without a preset that bears it.
    EXPECT_FALSE(manager.isNotHidden(QStringLiteral("Y")));
    EXPECT_EQ(manager.currentName, QStringLiteral("X"));

    // Unhidden names survive a fresh read of the defaults and still apply.
    manager.loadFromText(QStringLiteral(
        "<TestPresetTable><TestPreset name=\"X\"/><Hidden h0=\"X\"/><Unhidden h0=\"Z\"/></TestPresetTable>"));
    EXPECT_TRUE(manager.isNotHidden(QStringLiteral("X")));
    // The set holds X from the earlier overlay and Z from this text, so reading adds to the
    // unhidden names instead of replacing them.
    EXPECT_EQ(manager.unhiddenNames.size(), 2u);
}

// A read that yields no presets creates one under the default name, read-only and with the
// record's initial values. The unknown "Gone" then gives way to it as the current preset.
TEST_F(SchemaManagerTest, ReadingWithoutPresetsCreatesTheDefaultPreset)
{
    Manager manager;
    // Has to be set before the read, since that is when the missing preset is created.
    manager.setDefaultSchemaName(QStringLiteral("Standard"));
    manager.loadFromText(QStringLiteral("<TestPresetTable current=\"Gone\"/>"));
    ASSERT_EQ(manager.schemas.size(), 1u);
    const TestPreset& standard = manager.schemas.at(QStringLiteral("Standard"));
    EXPECT_TRUE(standard.readOnly);
    EXPECT_EQ(standard.value, 0);
    EXPECT_EQ(manager.currentName, QStringLiteral("Standard"));
    EXPECT_EQ(manager.currentSchema, &standard);

    PlainManager plain;
    plain.setDefaultSchemaName(QStringLiteral("Standard"));
    plain.loadFromText(QStringLiteral("<PlainPresetTable/>"));
    ASSERT_EQ(plain.schemas.size(), 1u);
    // PlainPreset has no readOnly member, so isReadOnly must compile without one and answer false.
    EXPECT_FALSE(PlainManager::isReadOnly(plain.schemas.at(QStringLiteral("Standard"))));
    EXPECT_EQ(plain.currentName, QStringLiteral("Standard"));

    // Without a default name nothing is created and nothing is current.
    Manager empty;
    empty.loadFromText(QStringLiteral("<TestPresetTable/>"));
    EXPECT_TRUE(empty.schemas.empty());
    EXPECT_EQ(empty.currentSchema, nullptr);
}

// A plain read replaces the records, so the old pointer cannot be kept. The name is what survives:
// it is looked up again in the new map, and the first preset is taken if it is no longer there.
TEST_F(SchemaManagerTest, ReadingTheDefaultsAgainFindsTheCurrentPresetAgain)
{
    Manager manager;
    manager.loadFromText(defaultsText);
    manager.setCurrentSchema(QStringLiteral("B"));
    // The records are rebuilt; the current one must be the new record.
    manager.loadFromText(QStringLiteral(
        "<TestPresetTable><TestPreset name=\"B\" value=\"5\"/><TestPreset name=\"Q\"/></TestPresetTable>"));
    EXPECT_EQ(manager.currentName, QStringLiteral("B"));
    ASSERT_EQ(manager.currentSchema, &manager.schemas.at(QStringLiteral("B")));
    EXPECT_EQ(manager.currentSchema->value, 5);

    // A current preset that the new defaults lack gives way to the first one.
    manager.loadFromText(QStringLiteral("<TestPresetTable><TestPreset name=\"Q\"/></TestPresetTable>"));
    EXPECT_EQ(manager.currentName, QStringLiteral("Q"));
    EXPECT_EQ(manager.currentSchema, &manager.schemas.at(QStringLiteral("Q")));
}

// The result tells whether the current preset changed, not whether the name exists: choosing "a" a
// second time gives false, just like a missing name, and a failed call leaves the selection alone.
TEST_F(SchemaManagerTest, SetCurrentSchemaReportsChanges)
{
    Manager manager = managerWith({"a", "b"});
    EXPECT_TRUE(manager.setCurrentSchema(QStringLiteral("a")));
    EXPECT_FALSE(manager.setCurrentSchema(QStringLiteral("a")));
    EXPECT_FALSE(manager.setCurrentSchema(QStringLiteral("missing")));
    EXPECT_EQ(manager.currentName, QStringLiteral("a"));
    EXPECT_FALSE(manager.setCurrentSchema(QStringLiteral("A")));  // exact comparison
    EXPECT_TRUE(manager.setCurrentSchema(QStringLiteral("b")));
    EXPECT_EQ(manager.currentSchema, &manager.schemas.at(QStringLiteral("b")));
}

// A free name comes back unchanged. Otherwise the trailing digits are read as a number and counted
// up until the name is free, or counting starts at 1 if there are none. With Take7 and Take8
// taken, "Take7" gives "Take9". Leading zeros are lost: "Take 010" becomes "Take 11". Digits too
// large for a number are kept as text and get a 1 appended.
TEST_F(SchemaManagerTest, MakeUniqueNameCountsTheTrailingDecimalNumberUp)
{
    struct Case
    {
        // Slots without an initializer become null pointers, which the loop below skips.
        const char* taken[3];
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {{"Other"}, "Free", "Free"},
        {{"Standard"}, "Standard", "Standard1"},
        {{"Standard", "Standard1"}, "Standard", "Standard2"},
        {{"Profile 2"}, "Profile 2", "Profile 3"},
        {{"New profile"}, "New profile", "New profile1"},
        {{"12"}, "12", "13"},
        {{"a1"}, "a1", "a2"},
        {{"Take 010"}, "Take 010", "Take 11"},   // decimal, not octal
        {{"Take 08"}, "Take 08", "Take 9"},
        {{"Take7", "Take8"}, "Take7", "Take9"},
        {{"Preset9"}, "Preset9", "Preset10"},
        {{"x99999999999999999999"}, "x99999999999999999999", "x999999999999999999991"},
    };
    for (const Case& c : cases) {
        // A new manager for each case keeps the names taken in one case from affecting the next.
        Manager manager;
        for (const char* taken : c.taken)
            if (taken) addPlain(manager, QString::fromLatin1(taken), 0);
        EXPECT_EQ(manager.makeUniqueName(QString::fromLatin1(c.name)), QString::fromLatin1(c.expected)) << c.name;
    }
}

// Follows the name and the flags through a series of calls, each building on the presets left by
// the one before. The last argument allows overwriting, which a protected preset still refuses.
TEST_F(SchemaManagerTest, AddSchemaCopiesMakesCurrentAndClearsFlags)
{
    Manager manager;
    TestPreset shipped(7);
    shipped.readOnly = true;
    shipped.isDefault = true;
    manager.schemas[QStringLiteral("Standard")] = shipped;
    manager.setCurrentSchema(QStringLiteral("Standard"));

    // Copying a protected preset under its own name twice.
    ASSERT_TRUE(manager.addSchema(QStringLiteral("Standard"), *manager.currentSchema, true));
    // Overwriting was allowed, but Standard is protected, so the copy went to the next free name.
    // The source was a record in the very map that grew.
    EXPECT_EQ(manager.currentName, QStringLiteral("Standard1"));
    ASSERT_TRUE(manager.addSchema(QStringLiteral("Standard"), manager.schemas.at(QStringLiteral("Standard")), true));
    EXPECT_EQ(manager.currentName, QStringLiteral("Standard2"));
    const TestPreset& copy = manager.schemas.at(QStringLiteral("Standard2"));
    EXPECT_EQ(copy.value, 7);
    EXPECT_FALSE(copy.readOnly);
    EXPECT_FALSE(copy.isDefault);
    EXPECT_EQ(manager.currentSchema, &copy);
    EXPECT_TRUE(manager.schemas.at(QStringLiteral("Standard")).readOnly);  // the original stays

    // With overwrite an editable preset is replaced, without it a new name is made.
    ASSERT_TRUE(manager.addSchema(QStringLiteral("Standard1"), TestPreset(9), true));
    // Standard1 lost its flags when it was added, so it counts as editable and is replaced in
    // place.
    EXPECT_EQ(manager.currentName, QStringLiteral("Standard1"));
    EXPECT_EQ(manager.schemas.at(QStringLiteral("Standard1")).value, 9);
    // Without overwriting, counting starts from the taken Standard1, passes Standard2 and ends at
    // Standard3.
    ASSERT_TRUE(manager.addSchema(QStringLiteral("Standard1"), TestPreset(10), false));
    EXPECT_EQ(manager.currentName, QStringLiteral("Standard3"));

    const size_t count = manager.schemas.size();
    // An empty name is refused before anything changes: neither the number of presets nor the
    // current one may differ afterwards.
    EXPECT_FALSE(manager.addSchema(QString(), TestPreset(1), true));
    EXPECT_EQ(manager.schemas.size(), count);
    EXPECT_EQ(manager.currentName, QStringLiteral("Standard3"));
}

// The preset before the deleted one becomes current. Just the first has none before it, so
// deleting "a" moves on to "b".
TEST_F(SchemaManagerTest, DeleteMakesTheNeighbourCurrent)
{
    struct Case
    {
        const char* deleted;
        const char* successor;
    };
    const Case cases[] = {{"a", "b"}, {"b", "a"}, {"c", "b"}};
    for (const Case& c : cases) {
        Manager manager = managerWith({"a", "b", "c"});
        manager.setCurrentSchema(QString::fromLatin1(c.deleted));
        ASSERT_TRUE(manager.deleteCurrentSchema(false)) << c.deleted;
        EXPECT_EQ(manager.schemas.count(QString::fromLatin1(c.deleted)), 0u);
        EXPECT_EQ(manager.currentName, QString::fromLatin1(c.successor)) << c.deleted;
        EXPECT_EQ(manager.currentSchema, &manager.schemas.at(manager.currentName));
    }
}

// Passing true lifts the ban on deleting the last preset and nothing else: the flags still block
// deletion, and with no current preset the call fails.
TEST_F(SchemaManagerTest, DeleteRefusesProtectedMissingAndLastPresets)
{
    Manager manager = managerWith({"only"});
    manager.setCurrentSchema(QStringLiteral("only"));
    EXPECT_FALSE(manager.deleteCurrentSchema(false));
    EXPECT_EQ(manager.schemas.size(), 1u);
    EXPECT_TRUE(manager.deleteCurrentSchema(true));
    EXPECT_TRUE(manager.schemas.empty());
    EXPECT_TRUE(manager.currentName.isEmpty());
    EXPECT_EQ(manager.currentSchema, nullptr);
    EXPECT_FALSE(manager.deleteCurrentSchema(true));  // nothing current

    // Each round sets one of the two flags, which shows that either is enough by itself to refuse.
    for (int flag = 0; flag < 2; ++flag) {
        Manager guarded = managerWith({"a", "b"});
        TestPreset& a = guarded.schemas.at(QStringLiteral("a"));
        (flag == 0 ? a.readOnly : a.isDefault) = true;
        guarded.setCurrentSchema(QStringLiteral("a"));
        EXPECT_FALSE(guarded.deleteCurrentSchema(true)) << flag;
        EXPECT_EQ(guarded.schemas.size(), 2u);
        EXPECT_EQ(guarded.currentName, QStringLiteral("a"));
    }

    // Records without flags count as default presets.
    PlainManager plain;
    // operator[] is used for its side effect of inserting a default-constructed record.
    plain.schemas[QStringLiteral("p")];
    plain.schemas[QStringLiteral("q")];
    plain.setCurrentSchema(QStringLiteral("p"));
    EXPECT_FALSE(plain.deleteCurrentSchema(true));
    EXPECT_FALSE(plain.renameCurrentSchema(QStringLiteral("r")));
}

// Renaming to the current name must succeed without counting up, so "My" does not become "My1"
// because of itself. A name held by another preset is made unique instead of overwriting that
// preset.
TEST_F(SchemaManagerTest, RenameMovesTheCurrentPreset)
{
    Manager manager = managerWith({"My", "Other"});
    manager.setCurrentSchema(QStringLiteral("My"));
    ASSERT_TRUE(manager.renameCurrentSchema(QStringLiteral("My")));
    EXPECT_EQ(manager.schemas.size(), 2u);
    EXPECT_EQ(manager.currentName, QStringLiteral("My"));

    ASSERT_TRUE(manager.renameCurrentSchema(QStringLiteral("Other")));
    EXPECT_EQ(manager.currentName, QStringLiteral("Other1"));
    EXPECT_EQ(manager.schemas.count(QStringLiteral("My")), 0u);
    // The value 1 shows that the renamed record moved with its content, and the 2 below that Other
    // was not touched.
    EXPECT_EQ(manager.schemas.at(QStringLiteral("Other1")).value, 1);
    EXPECT_EQ(manager.schemas.at(QStringLiteral("Other")).value, 2);
    EXPECT_EQ(manager.currentSchema, &manager.schemas.at(QStringLiteral("Other1")));

    ASSERT_TRUE(manager.renameCurrentSchema(QStringLiteral("Renamed")));
    EXPECT_EQ(manager.currentName, QStringLiteral("Renamed"));
    EXPECT_EQ(manager.schemas.size(), 2u);

    EXPECT_FALSE(manager.renameCurrentSchema(QString()));
    EXPECT_EQ(manager.currentName, QStringLiteral("Renamed"));

    // Writes through currentSchema into the record in the map, so the manager sees the flag on the
    // next call.
    manager.currentSchema->readOnly = true;
    EXPECT_FALSE(manager.renameCurrentSchema(QStringLiteral("Again")));
    EXPECT_EQ(manager.currentName, QStringLiteral("Renamed"));
}

// The expected element combines the state read from the defaults with changes made through
// addSchema and directly on the name sets. Mine is "current" because addSchema selects what it
// adds.
TEST_F(SchemaManagerTest, WriteGivesUserPresetsWithNameFirstCurrentAndNameLists)
{
    Manager manager;
    manager.loadFromText(defaultsText);
    ASSERT_TRUE(manager.addSchema(QStringLiteral("Mine"), TestPreset(5), false));
    manager.hiddenNames.insert(QStringLiteral("Y"));
    manager.unhiddenNames.insert(QStringLiteral("U"));

    // A root element has no parent, so the library's null element takes that place.
    Element root(QStringLiteral("TestPresetTable"), &AdvXMLParser::nullElement);
    manager.write(root);

    ASSERT_EQ(findPreset(root, QStringLiteral("A")), nullptr);  // default presets are not written
    const Element* mine = findPreset(root, QStringLiteral("Mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->getName(), QStringLiteral("TestPreset"));
    // TestPreset::write starts with "value", so the manager has to set "name" ahead of the
    // record's own attributes.
    EXPECT_EQ(mine->getAttributes().front()->getName(), QStringLiteral("name"));
    EXPECT_EQ(mine->findAttribute(QStringLiteral("value"))->getValue(), QStringLiteral("5"));
    EXPECT_EQ(root.findAttribute(QStringLiteral("current"))->getValue(), QStringLiteral("Mine"));

    const auto* hidden = static_cast<const Element*>(root.findChild(QStringLiteral("Hidden")));
    // findChild reports a missing child with a null object and not with nullptr, so a comparison
    // with nullptr would prove nothing here.
    ASSERT_FALSE(AdvXMLParser::isNull(hidden));
    ASSERT_EQ(hidden->getAttributes().size(), 2u);
    // The attribute names are just numbered. X comes from the defaults and Y was added above, and
    // they appear in sorted order.
    EXPECT_EQ(hidden->findAttribute(QStringLiteral("h0"))->getValue(), QStringLiteral("X"));
    EXPECT_EQ(hidden->findAttribute(QStringLiteral("h1"))->getValue(), QStringLiteral("Y"));
    const auto* unhidden = static_cast<const Element*>(root.findChild(QStringLiteral("Unhidden")));
    EXPECT_EQ(unhidden->findAttribute(QStringLiteral("h0"))->getValue(), QStringLiteral("U"));
    // The manager does hold a category order from the defaults, but it is not part of what gets
    // written.
    EXPECT_TRUE(AdvXMLParser::isNull(root.findChild(QStringLiteral("CategoryOrder"))));

    // Nothing to list: no lists, and "current" even when empty.
    Manager empty;
    Element emptyRoot(QStringLiteral("TestPresetTable"), &AdvXMLParser::nullElement);
    empty.write(emptyRoot);
    EXPECT_TRUE(emptyRoot.getChildren().empty());
    EXPECT_FALSE(AdvXMLParser::isNull(emptyRoot.findAttribute(QStringLiteral("current"))));
}

// The written text leaves out default presets, so A, B and X return through the defaults and Mine
// through the overlay. Together both reads must rebuild the saved state.
TEST_F(SchemaManagerTest, WrittenUserTextReadOverTheDefaultsGivesTheSameManager)
{
    Manager saved;
    saved.loadFromText(defaultsText);
    saved.addSchema(QStringLiteral("Mine"), TestPreset(5), false);
    saved.schemas.at(QStringLiteral("Mine")).category = QStringLiteral("Own");
    // Hides a shipped preset on top of X, so the list read back has to join the one from the
    // defaults.
    saved.hiddenNames.insert(QStringLiteral("B"));
    const QString userText = writeToText(saved);

    Manager restored;
    restored.loadFromText(defaultsText);
    {
        LoadableFromXML::OverlayScope overlay;
        restored.loadFromText(userText);
    }
    EXPECT_EQ(restored.hiddenNames, saved.hiddenNames);
    EXPECT_EQ(restored.currentName, QStringLiteral("Mine"));
    // The loop looks up just the saved names and would not notice extra presets in the restored
    // manager; comparing the sizes first rules those out.
    ASSERT_EQ(restored.schemas.size(), saved.schemas.size());
    for (const auto& [name, preset] : saved.schemas) {
        // Ends the test before at() can throw on a missing name.
        ASSERT_EQ(restored.schemas.count(name), 1u) << name.toStdString();
        EXPECT_EQ(restored.schemas.at(name).value, preset.value);
        EXPECT_EQ(restored.schemas.at(name).category, preset.category);
    }
}

// Records without flags count as default presets and are normally left out of the output. Setting
// writeDefaultPresets is what makes the manager write them.
TEST_F(SchemaManagerTest, WriteDefaultPresetsWritesRecordsWithoutFlags)
{
    PlainManager plain;
    plain.schemas[QStringLiteral("p")].value = 3;
    Element without(QStringLiteral("PlainPresetTable"), &AdvXMLParser::nullElement);
    plain.write(without);
    EXPECT_TRUE(without.getChildren().empty());

    plain.writeDefaultPresets = true;
    Element with(QStringLiteral("PlainPresetTable"), &AdvXMLParser::nullElement);
    plain.write(with);
    const Element* p = findPreset(with, QStringLiteral("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->findAttribute(QStringLiteral("value"))->getValue(), QStringLiteral("3"));
}

// Copying the pointer as it is would leave it aimed at the source's map, so the copy must find its
// current record in its own map. Assignment also leaves some settings behind: fallbackCategory and
// writeDefaultPresets keep the target's values.
TEST_F(SchemaManagerTest, CopyAssignmentPointsIntoItsOwnMap)
{
    Manager source = managerWith({"a", "b"});
    source.setCurrentSchema(QStringLiteral("b"));
    source.hiddenNames.insert(QStringLiteral("a"));
    source.categoryOrder.append(QStringLiteral("First"));
    source.defaultName = QStringLiteral("Standard");
    source.fallbackCategory = QStringLiteral("Fallback");
    source.writeDefaultPresets = true;

    Manager copy;
    copy = source;
    EXPECT_EQ(copy.currentName, QStringLiteral("b"));
    EXPECT_EQ(copy.currentSchema, &copy.schemas.at(QStringLiteral("b")));
    EXPECT_NE(copy.currentSchema, source.currentSchema);
    EXPECT_EQ(copy.hiddenNames, source.hiddenNames);
    EXPECT_EQ(copy.categoryOrder, source.categoryOrder);
    EXPECT_EQ(copy.defaultName, QStringLiteral("Standard"));
    EXPECT_TRUE(copy.fallbackCategory.isEmpty());
    EXPECT_FALSE(copy.writeDefaultPresets);

    // The copy constructor is a separate path from assignment and needs the same care with the
    // pointer.
    Manager constructed(source);
    EXPECT_EQ(constructed.currentSchema, &constructed.schemas.at(QStringLiteral("b")));

    Manager& self = copy;
    // Self-assignment must not empty the map before copying from it; both records and the pointer
    // have to survive.
    copy = self;
    EXPECT_EQ(copy.currentSchema, &copy.schemas.at(QStringLiteral("b")));
    EXPECT_EQ(copy.schemas.size(), 2u);
}

// An empty category gives the fixed word "uncategorized", here with no fallbackCategory set; a
// category of the preset's own is returned as it is.
TEST_F(SchemaManagerTest, CategoryFallsBackToUncategorized)
{
    Manager manager;
    TestPreset preset;
    EXPECT_EQ(manager.getCategoryOrUncategorized(preset), QStringLiteral("uncategorized"));
    preset.category = QStringLiteral("Voice");
    EXPECT_EQ(manager.getCategoryOrUncategorized(preset), QStringLiteral("Voice"));
}
