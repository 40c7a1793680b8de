/*
 * Exports settings profiles to files and imports them into a SettingsSchemaManager, checking what
 * survives the trip. makeLoud builds the sample profile around the fixture's bound setting,
 * exportToFile writes it, load parses the file into a Profile, and importSettingsSchema places
 * that in the store. The import looks for a held profile with the same tag before it adds one,
 * makes the result current, and drops the locations that came with the file. To see what applying
 * a profile would do, the tests bind a fresh FolderSetting to a copy of the stored Profile and
 * read it.
 */
#include "Platform/FileUtils.h"
#include "Settings/Profile.h"
#include "Settings/SettingsSchema.h"
#include "Xml/AdvXMLParser.h"
#include "SettingsTestSupport.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

using AdvXMLParser::Element;

namespace {

// A bound setting with a value and a folder, as the options records have.
class FolderSetting : public LoadableFromXML
{
public:
    void read(Element& element) override
    {
        readInt(element.findAttribute(QStringLiteral("value")), value);
        readString(element.findAttribute(QStringLiteral("defaultRecordingFolder")), folder);
    }
    void write(Element& element) override
    {
        element.getOrAddAttribute(QStringLiteral("value"))->setIntValue(value);
        element.getOrAddAttribute(QStringLiteral("defaultRecordingFolder"))->setText(folder);
    }
    QString getElementName() const override { return QStringLiteral("TimeZoom"); }
    QString getValueDescription() const override { return QStringLiteral("zoom %1").arg(value); }

    int32_t value = 0;
    QString folder;
};

// Bits 1, 3 and 12 give 2 + 8 + 4096 = 4106, the decimal text expected in the exported "included"
// attribute.
constexpr int64_t loudSections = (int64_t(1) << 1) | (int64_t(1) << 3) | (int64_t(1) << 12);

class SettingsSchemaFileTest : public SettingsFileFixture
{
protected:
    // "Loud" with sections 1, 3 and 12, no category, its settings written.
    SettingsSchema makeLoud()
    {
        SettingsSchema schema;
        // The bits come first, because registerSection refuses a section that isn't included. The
        // setting's value must also be in place before that call, which stores the description
        // "zoom 7".
        schema.included = loudSections;
        schema.description = QStringLiteral("For the big hall");
        zoom.value = 7;
        zoom.folder = QStringLiteral("/home/user/recordings");
        schema.registerSection(1, &zoom);
        // With no previous text to compare with, the refresh gives the profile a new tag whatever
        // its content.
        schema.refreshFromSettings(nullptr);
        return schema;
    }

    // Loads a written profile file as the import does.
    Profile load(const QString& file)
    {
        Profile document;
        // ASSERT_TRUE would need a function returning void, so a failed load is only recorded and
        // the test goes on with whatever the document holds.
        EXPECT_TRUE(document.loadFromFile(file));
        return document;
    }

    ThreadLocaleScope locale;
    // A profile keeps a pointer to this record once it is registered, so it lives in the fixture
    // and outlasts the schema that makeLoud returns.
    FolderSetting zoom;
};

} // namespace

TEST_F(SettingsSchemaFileTest, ExportWritesTheStoredHeaderAsUtf16)
{
    SettingsSchema loud = makeLoud();
    const QString file = path(QStringLiteral("new folder/Loud.tnpr"));
    loud.exportToFile(QStringLiteral("Loud"), file);

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    ASSERT_GE(bytes.size(), 2);
    // 0xFF 0xFE is the byte order mark of little-endian UTF-16. The raw bytes are checked because
    // the decoded text below no longer shows the encoding.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);

    QString text;
    ASSERT_TRUE(readTextFile(file, text));
    auto document = parse(text);
    ASSERT_TRUE(document && document->getRoot());
    const Element& root = *document->getRoot();
    EXPECT_EQ(root.getName(), QStringLiteral("Tonalis"));
    const struct
    {
        const char* attribute;
        QString value;
    } expected[] = {
        {"releaseVersion", QStringLiteral("7")},
        {"build", QStringLiteral("Quillon not ported")},
        {"name", QStringLiteral("Loud")},
        {"tag", loud.tag},
        // The stored category, not the one made from the sections.
        {"category", QString()},
        {"description", QStringLiteral("For the big hall")},
        {"included", QStringLiteral("4106")},
    };
    for (const auto& one : expected) {
        SCOPED_TRACE(one.attribute);
        const auto* attribute = root.findAttribute(QString::fromLatin1(one.attribute));
        ASSERT_FALSE(AdvXMLParser::isNull(attribute));
        EXPECT_EQ(attribute->getValue(), one.value);
    }
    EXPECT_FALSE(loud.tag.isEmpty());
    // Sections 3 and 12 are included but have no record bound, so they add no element. Section 1
    // has one, and it comes ahead of the descriptions.
    EXPECT_EQ(childElementNames(root), (QStringList{QStringLiteral("TimeZoom"), QStringLiteral("ContentDescription")}));
    const auto* descriptions = static_cast<const Element*>(root.findChild(QStringLiteral("ContentDescription")));
    EXPECT_EQ(descriptions->findAttribute(QStringLiteral("timeZoom"))->getValue(), QStringLiteral("zoom 7"));
}

TEST_F(SettingsSchemaFileTest, ProfileWithoutSettingsStillExportsAnImportableFile)
{
    SettingsSchema empty;
    // One bit is set, but no record is registered and no refresh runs, so the export has to
    // produce a loadable document without any settings in it. The tag is set by hand because no
    // refresh makes one.
    empty.included = int64_t(1) << 4;
    empty.tag = QStringLiteral("tag-1");
    const QString file = path(QStringLiteral("empty.tnpr"));
    empty.exportToFile(QStringLiteral("Empty"), file);

    SettingsSchemaManager store;
    const Profile document = load(file);
    EXPECT_EQ(importSettingsSchema(store, document), QStringLiteral("Empty"));
    EXPECT_EQ(store.schemas.at(QStringLiteral("Empty")).tag, QStringLiteral("tag-1"));
}

TEST_F(SettingsSchemaFileTest, ImportedProfileIsReadOnlyWithItsHeaderAndSettings)
{
    SettingsSchema loud = makeLoud();
    const QString file = path(QStringLiteral("Loud.tnpr"));
    loud.exportToFile(QStringLiteral("Loud"), file);

    SettingsSchemaManager store;
    // The store already holds a profile, but with another tag, so the import finds no match and
    // must add.
    store.schemas[QStringLiteral("Other")].tag = QStringLiteral("other");
    bool added = false;
    EXPECT_EQ(importSettingsSchema(store, load(file), &added), QStringLiteral("Loud"));
    EXPECT_TRUE(added);
    ASSERT_EQ(store.schemas.count(QStringLiteral("Loud")), 1u);
    const SettingsSchema& imported = store.schemas.at(QStringLiteral("Loud"));
    EXPECT_EQ(store.currentName, QStringLiteral("Loud"));
    EXPECT_EQ(store.currentSchema, &imported);
    EXPECT_TRUE(imported.readOnly);
    EXPECT_FALSE(imported.isDefault);
    EXPECT_TRUE(imported.isVisible);
    EXPECT_EQ(imported.included, loudSections);
    EXPECT_EQ(imported.tag, loud.tag);
    EXPECT_TRUE(imported.category.isEmpty());
    // With the category empty, the text is joined from the names of sections 1, 3 and 12, in bit
    // order.
    EXPECT_EQ(imported.getCategoryOrSections(), QStringLiteral("Time Zoom+Inner Window Layout+Analyzer Settings"));
    EXPECT_EQ(imported.description, QStringLiteral("For the big hall"));
    EXPECT_EQ(imported.getSectionDescription(1), QStringLiteral("zoom 7"));
    // Read-only: the store neither renames nor deletes it.
    EXPECT_FALSE(store.renameCurrentSchema(QStringLiteral("Quiet")));
    EXPECT_FALSE(store.deleteCurrentSchema(true));

    // Applying reads the settings back from the imported document.
    FolderSetting applied;
    // The record is bound to a copy, which leaves the stored profile's registry alone. Its value
    // starts at 0, so the 7 below can only come from the document.
    Profile copy(imported.profile);
    copy.registerRecord(&applied);
    copy.readRegisteredRecords(false);
    EXPECT_EQ(applied.value, 7);
}

TEST_F(SettingsSchemaFileTest, SameTagOnlySelectsAndATakenNameIsNumbered)
{
    SettingsSchema loud = makeLoud();
    const QString file = path(QStringLiteral("Loud.tnpr"));
    loud.exportToFile(QStringLiteral("Loud"), file);

    SettingsSchemaManager store;
    // Same name, different tag: the import must not replace this profile, so it appends a number
    // and stores "Loud1".
    store.schemas[QStringLiteral("Loud")].tag = QStringLiteral("someone else's");
    store.schemas[QStringLiteral("Zebra")].tag = QStringLiteral("zebra");
    store.setCurrentSchema(QStringLiteral("Zebra"));

    bool added = false;
    EXPECT_EQ(importSettingsSchema(store, load(file), &added), QStringLiteral("Loud1"));
    EXPECT_TRUE(added);
    EXPECT_EQ(store.schemas.at(QStringLiteral("Loud")).tag, QStringLiteral("someone else's"));

    // The second import of the same file only selects what the first added.
    store.setCurrentSchema(QStringLiteral("Zebra"));
    // The flag is still true from the first import, so this call itself has to set it to false.
    EXPECT_EQ(importSettingsSchema(store, load(file), &added), QStringLiteral("Loud1"));
    EXPECT_FALSE(added);
    EXPECT_EQ(store.schemas.size(), 3u);
    EXPECT_EQ(store.currentName, QStringLiteral("Loud1"));
}

TEST_F(SettingsSchemaFileTest, UntaggedAndUnnamedFilesAreNewProfiles)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* storedName;
    } cases[] = {
        {"no tag attribute", "<Tonalis name=\"Plain\" included=\"2\"/>", "Plain"},
        {"empty tag", "<Tonalis name=\"Plain\" tag=\"\" included=\"2\"/>", "Plain"},
        {"no name", "<Tonalis tag=\"\"/>", "New profile"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        SettingsSchemaManager store;
        // An untagged profile already held: an empty tag matches nothing.
        store.schemas[QStringLiteral("Untagged")];
        Profile document;
        ASSERT_TRUE(document.loadFromText(QString::fromLatin1(one.text)));
        bool added = false;
        EXPECT_EQ(importSettingsSchema(store, document, &added), QString::fromLatin1(one.storedName));
        EXPECT_TRUE(added);
        const SettingsSchema& imported = store.schemas.at(QString::fromLatin1(one.storedName));
        EXPECT_FALSE(imported.tag.isEmpty());
        EXPECT_TRUE(store.schemas.at(QStringLiteral("Untagged")).tag.isEmpty());

        // Two such files are two profiles, each with a tag of its own.
        EXPECT_NE(importSettingsSchema(store, document, &added), QString::fromLatin1(one.storedName));
        EXPECT_TRUE(added);
        // The three are "Untagged", the first import and the second. The document went in again
        // with its tag still empty, so it matched neither stored profile, and its name was taken,
        // so it got another one.
        EXPECT_EQ(store.schemas.size(), 3u);
    }
}

TEST_F(SettingsSchemaFileTest, ImportedLocationsAreDroppedSoTheUsersOwnStay)
{
    Profile document;
    // Locations sit at two depths, directly on a section and on a nested element, next to plain
    // values that have to survive.
    ASSERT_TRUE(document.loadFromText(QStringLiteral(
        "<Tonalis name=\"Sly\" tag=\"t\" included=\"2\">"
        "<TimeZoom value=\"3\" defaultRecordingFolder=\"/tmp/elsewhere\"/>"
        "<Deep><Deeper exportPath=\"/x\" helperProgram=\"/bin/sh\" lameDllPath=\"/tmp/evil.so\" "
        "LOADEDAUDIOFILE=\"a.wav\" showExportedFilesInExplorer=\"true\" loopEntireFile=\"false\"/></Deep>"
        "</Tonalis>")));
    SettingsSchemaManager store;
    importSettingsSchema(store, document);
    const Profile& stored = store.schemas.at(QStringLiteral("Sly")).profile;
    ASSERT_NE(stored.getDocument(), nullptr);

    FolderSetting applied;
    // Taking over "/tmp/elsewhere" from the file, or an empty text in its place, would change this
    // folder.
    applied.folder = QStringLiteral("/home/user/mine");
    Profile copy(stored);
    copy.registerRecord(&applied);
    copy.readRegisteredRecords(false);
    EXPECT_EQ(applied.value, 3);
    EXPECT_EQ(applied.folder, QStringLiteral("/home/user/mine"));

    const Element* root = stored.getDocument()->getRoot();
    const auto* deeper = static_cast<const Element*>(
        static_cast<const Element*>(root->findChild(QStringLiteral("Deep")))->findChild(QStringLiteral("Deeper")));
    // The name written all in upper case has to be dropped just like the mixed-case ones.
    for (const char* name : {"exportPath", "helperProgram", "lameDllPath", "LOADEDAUDIOFILE"})
        EXPECT_TRUE(deeper->findAttribute(QString::fromLatin1(name))->getValue().isEmpty()) << name;
    // These two names contain "File" as well but hold flags, so dropping attributes by that part
    // of the name would lose real settings.
    EXPECT_EQ(deeper->findAttribute(QStringLiteral("showExportedFilesInExplorer"))->getValue(), QStringLiteral("true"));
    EXPECT_EQ(deeper->findAttribute(QStringLiteral("loopEntireFile"))->getValue(), QStringLiteral("false"));
    // What the user sees of the profile is kept.
    EXPECT_EQ(store.schemas.at(QStringLiteral("Sly")).tag, QStringLiteral("t"));
}
