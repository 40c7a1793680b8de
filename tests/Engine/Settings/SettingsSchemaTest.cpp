/*
 * Drives SettingsSchema and SettingsSchemaManager in memory, with a one-value Setting in the role
 * of a settings section. A schema is built in order: its included bits are set, registerSection
 * binds a record and stores its description, and refreshFromSettings brings the embedded Profile
 * document and the tag up to date. Further tests follow that document through text, assignment and
 * import, and read values back by binding a new Setting to a copy. Section names come from
 * built-in English texts until a test constructs a SectionTextTable, so the point where that
 * happens matters.
 */
#include "Settings/Profile.h"
#include "Settings/SettingsSchema.h"
#include "Settings/SettingsSections.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "TestSupport.h"
#include <QHash>
#include <gtest/gtest.h>

using AdvXMLParser::Element;

namespace {

// Section texts come back as "text<id>"; user content is translated from a
// small table.
struct SectionTextTable : FakeStringTable
{
    // The prefix makes text 66 come back as "text66". Constructing the table is enough for
    // describeSections to use it, as the tests don't pass it along.
    SectionTextTable() { textPrefix = QStringLiteral("text"); }
};

// A bound setting: one value, described by its text.
class Setting : public LoadableFromXML
{
public:
    explicit Setting(const QString& elementName) : elementName(elementName) {}
    void read(Element& element) override { readInt(element.findAttribute(QStringLiteral("value")), value); }
    void write(Element& element) override { element.getOrAddAttribute(QStringLiteral("value"))->setIntValue(value); }
    QString getElementName() const override { return elementName; }
    QString getValueDescription() const override { return QStringLiteral("value %1").arg(value); }

    QString elementName;
    int32_t value = 0;
};

// The 64-bit one matters for high indexes such as bit(40) in the cases below: shifting a 32-bit
// int that far is undefined.
int64_t bit(int index)
{
    return int64_t(1) << index;
}

QString schemaText(LoadableFromXML& record)
{
    QString text;
    record.writeToText(text, false);
    return text;
}

// Updating a schema from the current settings, as the application does.
void update(SettingsSchema& schema, Setting& setting, int section)
{
    // The old text has to be taken first, because resetProfile discards the document that is part
    // of it. refreshFromSettings compares it with the new state and keeps the tag if nothing
    // changed. The section's bit must already be in included, or registerSection binds nothing and
    // its false result goes unnoticed here.
    const QString previous = schemaText(schema);
    schema.resetProfile();
    schema.registerSection(section, &setting);
    schema.refreshFromSettings(&previous);
}

class SettingsSchemaTest : public testing::Test
{
protected:
    ThreadLocaleScope locale;
};

} // namespace

TEST_F(SettingsSchemaTest, DefaultsAndElementName)
{
    SettingsSchema schema;
    EXPECT_FALSE(schema.readOnly);
    EXPECT_FALSE(schema.isDefault);
    EXPECT_TRUE(schema.isVisible);
    EXPECT_EQ(schema.included, 0);
    EXPECT_EQ(schema.contentDescription.size(), SettingsSections::count);
    EXPECT_EQ(schema.getElementName(), QStringLiteral("SettingsSchema"));
    EXPECT_TRUE(schema.isNotDefault());
    SettingsSchemaManager manager;
    EXPECT_EQ(manager.getElementName(), QStringLiteral("SettingsSchemaTable"));
}

TEST_F(SettingsSchemaTest, DescribeSections)
{
    // Table ids don't simply follow the bit numbers: bits 0 and 15 give 66 and 81, but bits 4, 5
    // and 6 give 72, 70 and 71. The joined order follows the bits. Three sections are still listed
    // by name, while four are replaced by one collective text.
    struct Case
    {
        int64_t bits;
        const char* withTable;
        const char* withoutTable;
    };
    const Case cases[] = {
        {0, "", ""},
        {bit(0) | bit(1), "text66+text67", "Frequency Scale+Time Zoom"},
        {bit(4) | bit(5) | bit(6), "text72+text70+text71", "Spectrum Colormap+Toolbars+All user settings"},
        {bit(15), "text81", "Aux Window Layout"},
        {bit(0) | bit(3) | bit(8) | bit(15), "text65", "many components"},
        {bit(16) | bit(40), "", ""},  // beyond the sixteen sections
    };
    // This loop runs before the table exists, so the built-in names are used; constructing the
    // table first would make it fail.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsSchema::describeSections(c.bits), QString::fromLatin1(c.withoutTable)) << c.bits;
    SectionTextTable table;
    for (const Case& c : cases)
        EXPECT_EQ(SettingsSchema::describeSections(c.bits), QString::fromLatin1(c.withTable)) << c.bits;
}

TEST_F(SettingsSchemaTest, CategoryOrSectionsAndTheManagersGrouping)
{
    SettingsSchema schema;
    schema.included = bit(1);
    EXPECT_EQ(schema.getCategoryOrSections(), QStringLiteral("Time Zoom"));
    SettingsSchemaManager manager;
    EXPECT_EQ(manager.getCategoryOrUncategorized(schema), QStringLiteral("Time Zoom"));
    schema.category = QStringLiteral("Mine");
    EXPECT_EQ(schema.getCategoryOrSections(), QStringLiteral("Mine"));
    // With neither a category nor an included section there is nothing to group by, so the manager
    // supplies a text of its own.
    SettingsSchema empty;
    EXPECT_EQ(manager.getCategoryOrUncategorized(empty), QStringLiteral("uncategorized"));
}

TEST_F(SettingsSchemaTest, SectionDescriptionOnlyForIncludedSections)
{
    SettingsSchema schema;
    schema.contentDescription[3] = QStringLiteral("three");
    schema.contentDescription[5] = QStringLiteral("five");
    schema.included = bit(5);
    EXPECT_TRUE(schema.getSectionDescription(3).isEmpty());
    EXPECT_EQ(schema.getSectionDescription(5), QStringLiteral("five"));
    // Sections run from 0 to 15, so 16 is the first index past the list and -1 lies before it.
    // Both must give an empty text instead of reaching outside the list.
    EXPECT_TRUE(schema.getSectionDescription(16).isEmpty());
    EXPECT_TRUE(schema.getSectionDescription(-1).isEmpty());
    schema.clearContent();
    EXPECT_TRUE(schema.getSectionDescription(5).isEmpty());
}

TEST_F(SettingsSchemaTest, DescriptionFirstLine)
{
    // The text is cut at the first line feed, carriage return or tab. A tab at the very start
    // therefore leaves nothing: "\tindented" becomes empty, while "a\tb" keeps "a".
    const std::pair<const char*, const char*> cases[] = {
        {"one line", "one line"}, {"first\nsecond", "first"}, {"first\r\nsecond", "first"},
        {"\tindented", ""},       {"a\tb", "a"},              {"", ""},
    };
    for (const auto& [description, expected] : cases) {
        SettingsSchema schema;
        schema.description = QString::fromLatin1(description);
        EXPECT_EQ(schema.getDescriptionFirstLine(), QString::fromLatin1(expected)) << description;
    }
}

TEST_F(SettingsSchemaTest, RegisterSectionBindsOnlyIncludedSections)
{
    Setting zoom(QStringLiteral("TimeZoom"));
    zoom.value = 4;
    SettingsSchema schema;
    EXPECT_FALSE(schema.registerSection(1, &zoom));
    EXPECT_TRUE(schema.profile.getRegistry().empty());
    EXPECT_TRUE(schema.contentDescription[1].isEmpty());

    schema.included = bit(1);
    EXPECT_FALSE(schema.registerSection(1, nullptr));
    EXPECT_FALSE(schema.registerSection(40, &zoom));
    ASSERT_TRUE(schema.registerSection(1, &zoom));
    EXPECT_EQ(schema.contentDescription[1], QStringLiteral("value 4"));
    ASSERT_EQ(schema.profile.getRegistry().count(QStringLiteral("TimeZoom")), 1u);
    // The registry holds the caller's own pointer, so a record must stay alive for as long as the
    // profile may use it.
    EXPECT_EQ(schema.profile.getRegistry().at(QStringLiteral("TimeZoom")).record, &zoom);

    Profile target;
    EXPECT_FALSE(schema.registerSectionInto(1, &zoom, nullptr));
    EXPECT_FALSE(schema.registerSectionInto(2, &zoom, &target));
    // The record would now be described as "value 9", so the unchanged "value 4" below shows that
    // binding into another profile leaves the schema's own description alone.
    zoom.value = 9;
    ASSERT_TRUE(schema.registerSectionInto(1, &zoom, &target));
    EXPECT_EQ(target.getRegistry().count(QStringLiteral("TimeZoom")), 1u);
    EXPECT_EQ(schema.contentDescription[1], QStringLiteral("value 4"));

    EXPECT_EQ(&schema.profileOrOwn(nullptr), &schema.profile);
    EXPECT_EQ(&schema.profileOrOwn(&target), &target);

    schema.resetProfile();
    EXPECT_TRUE(schema.profile.getRegistry().empty());
    EXPECT_EQ(schema.profile.getDocument(), nullptr);
}

TEST_F(SettingsSchemaTest, TagChangesExactlyWhenTheContentChanges)
{
    Setting zoom(QStringLiteral("TimeZoom"));
    SettingsSchema schema;
    schema.included = bit(1);

    update(schema, zoom, 1);
    const QString first = schema.tag;
    EXPECT_FALSE(first.isEmpty());

    // The value is still 0, so the rebuilt text equals the previous one and the tag stays. With 3
    // the text differs and a new tag is made.
    update(schema, zoom, 1);
    EXPECT_EQ(schema.tag, first);

    zoom.value = 3;
    update(schema, zoom, 1);
    EXPECT_NE(schema.tag, first);
    EXPECT_EQ(schema.getSectionDescription(1), QStringLiteral("value 3"));

    // Without a previous text the tag is always renewed.
    const QString third = schema.tag;
    schema.refreshFromSettings(nullptr);
    EXPECT_NE(schema.tag, third);
}

TEST_F(SettingsSchemaTest, ReadFlagsIncludedAndTexts)
{
    SectionTextTable table;
    // The category is translated while it is read, so the schema ends up with "Stimme", not the
    // "Voice" in the text.
    table.translations.insert(QStringLiteral("Voice"), QStringLiteral("Stimme"));
    SettingsSchema schema;
    schema.isVisible = true;
    schema.tag = QStringLiteral("old-tag");
    // The 5 and "old-tag" are leftovers that the load must not touch, as the text has neither
    // attribute.
    schema.included = 5;
    ASSERT_TRUE(schema.loadFromText(QStringLiteral(
        "<SettingsSchema readOnly=\"true\" category=\"Voice\" description=\"Two\nlines\"/>")));
    EXPECT_TRUE(schema.readOnly);
    EXPECT_TRUE(schema.isVisible);  // missing: unchanged
    EXPECT_EQ(schema.included, 5);
    EXPECT_EQ(schema.category, QStringLiteral("Stimme"));
    EXPECT_EQ(schema.tag, QStringLiteral("old-tag"));
    EXPECT_EQ(schema.contentDescription.size(), SettingsSections::count);

    // isVisible starts as true, so false shows that the attribute was applied. Unlike the
    // lower-case "true" given to readOnly above, an empty text, "True" and "1" all count as false.
    for (const char* value : {"", "True", "1"}) {
        SettingsSchema flagged;
        flagged.loadFromText(QStringLiteral("<SettingsSchema isVisible=\"%1\"/>").arg(QString::fromLatin1(value)));
        EXPECT_FALSE(flagged.isVisible) << value;
    }

    // A tag that is present but empty is cleared, whereas the missing one above kept its old
    // value. The number is one above the lowest 64-bit value, so a narrower parse would lose it.
    schema.loadFromText(QStringLiteral("<SettingsSchema included=\"-9223372036854775807\" tag=\"\"/>"));
    EXPECT_EQ(schema.included, -9223372036854775807LL);
    EXPECT_TRUE(schema.tag.isEmpty());
    EXPECT_TRUE(schema.category.isEmpty());  // missing texts read as empty
}

TEST_F(SettingsSchemaTest, WrittenSchemaReadsBackWithItsDocument)
{
    Setting zoom(QStringLiteral("TimeZoom"));
    zoom.value = 6;
    SettingsSchema schema;
    schema.included = bit(1) | bit(8);
    schema.category = QStringLiteral("Cat");
    schema.description = QStringLiteral("Desc");
    schema.isVisible = false;
    schema.registerSection(1, &zoom);
    schema.refreshFromSettings(nullptr);

    const QString text = schemaText(schema);
    SettingsSchema copy;
    ASSERT_TRUE(copy.loadFromText(text));
    EXPECT_EQ(copy.included, schema.included);
    EXPECT_EQ(copy.category, QStringLiteral("Cat"));
    EXPECT_EQ(copy.description, QStringLiteral("Desc"));
    EXPECT_EQ(copy.tag, schema.tag);
    EXPECT_FALSE(copy.isVisible);
    EXPECT_EQ(copy.getSectionDescription(1), QStringLiteral("value 6"));
    EXPECT_TRUE(copy.profile.isSectionFound(QStringLiteral("TimeZoom")));
    // Reading fills in the embedded document's empty header attributes;
    // from then on the text is stable.
    const QString again = schemaText(copy);
    SettingsSchema second;
    second.loadFromText(again);
    EXPECT_EQ(schemaText(second), again);

    // Applying: bind a record to a copy of the embedded document and read.
    Setting applied(QStringLiteral("TimeZoom"));
    Profile working(copy.profile);
    ASSERT_TRUE(copy.registerSectionInto(1, &applied, &working));
    working.readRegisteredRecords(true);
    EXPECT_EQ(applied.value, 6);
}

TEST_F(SettingsSchemaTest, CopiesOwnTheirDocuments)
{
    Setting zoom(QStringLiteral("TimeZoom"));
    SettingsSchema schema;
    schema.included = bit(1);
    schema.registerSection(1, &zoom);
    schema.refreshFromSettings(nullptr);

    SettingsSchema copy;
    copy = schema;
    ASSERT_NE(copy.profile.getDocument(), nullptr);
    EXPECT_NE(copy.profile.getDocument(), schema.profile.getDocument());
    EXPECT_EQ(schemaText(copy), schemaText(schema));
    // Discarding the original's document must leave the copy's tree intact, which would fail if
    // the two shared one.
    schema.resetProfile();
    ASSERT_NE(copy.profile.getDocument(), nullptr);
    const Element* root = copy.profile.getDocument()->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(AdvXMLParser::isNull(root->findChild(QStringLiteral("TimeZoom"))));
}

TEST_F(SettingsSchemaTest, ImportAndExportThroughTheEmbeddedDocument)
{
    SettingsSchema schema;
    schema.included = bit(2);
    schema.category = QStringLiteral("C");
    schema.description = QStringLiteral("D");
    schema.tag = QStringLiteral("T");
    schema.contentDescription[2] = QStringLiteral("view");
    // No record is bound, so the schema's state has to travel through the export in the header and
    // the section descriptions.
    schema.profile.writeRegisteredRecords(true, true);
    schema.syncProfileHeader(QStringLiteral("Exported"));

    QString exported;
    schema.profile.writeToText(exported, true);
    Profile loaded;
    ASSERT_TRUE(loaded.loadFromText(exported));
    EXPECT_EQ(loaded.name, QStringLiteral("Exported"));

    // The constructor takes its fields from the loaded profile and makes its own copy of the
    // document. The flags readOnly and isVisible come out with their default values.
    SettingsSchema imported(loaded);
    EXPECT_EQ(imported.included, bit(2));
    EXPECT_EQ(imported.category, QStringLiteral("C"));
    EXPECT_EQ(imported.description, QStringLiteral("D"));
    EXPECT_EQ(imported.tag, QStringLiteral("T"));
    EXPECT_EQ(imported.getSectionDescription(2), QStringLiteral("view"));
    EXPECT_FALSE(imported.readOnly);
    EXPECT_TRUE(imported.isVisible);
    ASSERT_NE(imported.profile.getDocument(), nullptr);
    EXPECT_NE(imported.profile.getDocument(), loaded.getDocument());
}

TEST_F(SettingsSchemaTest, ManagerKeepsProfilesByName)
{
    SettingsSchemaManager manager;
    ASSERT_TRUE(manager.loadFromText(QStringLiteral(
        "<SettingsSchemaTable current=\"Two\">"
        "<SettingsSchema name=\"One\" included=\"2\"><ContentDescription timeZoom=\"5 s\"/></SettingsSchema>"
        "<SettingsSchema name=\"Two\" included=\"8\" isDefault=\"true\"/>"
        "</SettingsSchemaTable>")));
    ASSERT_EQ(manager.schemas.size(), 2u);
    EXPECT_EQ(manager.schemas.at(QStringLiteral("One")).getSectionDescription(1), QStringLiteral("5 s"));
    EXPECT_EQ(manager.currentName, QStringLiteral("Two"));
    // "Two" is current and marked as default, and the manager refuses to delete it even though it
    // isn't read-only.
    EXPECT_FALSE(manager.deleteCurrentSchema(true));

    Element root(QStringLiteral("SettingsSchemaTable"), &AdvXMLParser::nullElement);
    manager.write(root);
    // Two profiles were loaded but one is written: the default profile is left out and "One"
    // remains.
    ASSERT_EQ(root.getChildren().size(), 1u);
    const auto* one = static_cast<const Element*>(root.getChildren().front());
    EXPECT_EQ(one->getAttributes().front()->getValue(), QStringLiteral("One"));
}
