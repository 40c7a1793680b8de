/*
 * Checks how a Profile loads, applies, copies and saves an XML document made of named sections. A
 * typical test binds small records with registerRecord, loads a text, lets readRegisteredRecords
 * carry child elements into the records and writeRegisteredRecords carry the records back into the
 * document, then compares the children or the text that comes out. Loading and applying are
 * separate steps, and CountingSection counts the calls that reach it so that a test can tell a
 * section merely noted from one applied. The current release version and the registered string
 * table are process-wide, so the order of loads and applies within a test matters.
 */
#include "Settings/Profile.h"
#include "Settings/SettingsSections.h"
#include "Platform/FileUtils.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "SettingsTestSupport.h"
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using AdvXMLParser::Element;

namespace {

// A section record: one attribute "value"; counts its reads.
class CountingSection : public LoadableFromXML
{
public:
    // With notDefault false the record claims to be at its default, and a profile is then expected
    // to leave it unwritten. An empty name makes a record that registerRecord does not enter in
    // the registry.
    explicit CountingSection(const QString& name, const QString& value = QString(), bool notDefault = true)
        : name(name), value(value), notDefault(notDefault) {}

    void read(Element& element) override
    {
        // Counted before the attribute is looked up, so a section without "value" counts as read
        // too.
        ++reads;
        readString(element.findAttribute(QStringLiteral("value")), value);
    }
    void write(Element& element) override
    {
        ++writes;
        element.getOrAddAttribute(QStringLiteral("value"))->setText(value);
    }
    bool isNotDefault() const override { return notDefault; }
    QString getElementName() const override { return name; }

    // Serves as the element name and so as the key under which the profile files this record.
    QString name;
    QString value;
    bool notDefault;
    int reads = 0;
    int writes = 0;
};

// A record with a double, to check numbers in a whole profile.
class NumberSection : public LoadableFromXML
{
public:
    double number = 0.0;
    void read(Element& element) override { readDouble(element.findAttribute(QStringLiteral("number")), number); }
    void write(Element& element) override { element.getOrAddAttribute(QStringLiteral("number"))->setDoubleValue(number); }
    // isNotDefault() is not overridden here, so the base class decides whether the record is
    // written; the file test relies on it being written.
    QString getElementName() const override { return QStringLiteral("Numbers"); }
};

// A string table that knows one translation; registered while it lives.
class TestStringTable : public StringTable
{
public:
    // Registers itself for the whole process, and the destructor sets null rather than the table
    // that was there before. Two instances must therefore not overlap, and a test that needs
    // translations has to create the table before it loads.
    TestStringTable() { setInstance(this); }
    ~TestStringTable() { setInstance(nullptr); }

    const QString* getEntry(int) const override { return &empty; }
    void getText(int, QString& out) const override { out.clear(); }
    void getTextW(int, QString& out) const override { out.clear(); }
    void formatTextW(int, QString& out, FormatArgs) const override { out.clear(); }
    QString translateUserContent(const QString& text) override
    {
        // A text without an entry comes back unchanged: with only "Voice" entered as "Stimme",
        // "Voice" gives "Stimme" and "Alto" gives "Alto".
        return translations.value(text, text);
    }
    void initTexts() override {}

    QHash<QString, QString> translations;
    QString empty;
};

// Missing parts come back as marker texts instead of stopping the test, so a failed comparison
// shows whether the child or just its attribute was absent. The cast relies on a node found by
// element name being an Element.
QString childAttributeValue(const Element& element, const QString& child, const QString& attribute)
{
    const AdvXMLParser::XMLNode* node = element.findChild(child);
    if (AdvXMLParser::isNull(node)) return QStringLiteral("<no child>");
    const AdvXMLParser::Attribute* a = static_cast<const Element*>(node)->findAttribute(attribute);
    return AdvXMLParser::isNull(a) ? QStringLiteral("<no attribute>") : a->getValue();
}

// Not a pure query: writing a profile out as text also adds a "ContentDescription" child to its
// document when there is none, so later checks of the child names see it. For a profile without a
// document the result is an empty string, because writeToText leaves its output alone.
QString profileText(Profile& profile, bool withVersion = true)
{
    QString out;
    profile.writeToText(out, withVersion);
    return out;
}

class ProfileTest : public SettingsFileFixture
{
};

// --- Loading and refusing ------------------------------------------------------

TEST_F(ProfileTest, RootNameAndVersionAreChecked)
{
    // The running version is 7. A root without releaseVersion leaves 7 in force after loading, an
    // older number such as 5 is accepted, and 8 or 9 is refused with code 10. A wrong root name
    // gives code 0.
    const struct {
        const char* text;
        int code;  // -1: accepted
        const char* message;
        // Expected currentReleaseVersion after the attempt. It is taken from the file even when
        // the file is then refused, so the row with version 8 leaves 8 behind.
        int version;
    } cases[] = {
        {"<Tonalis releaseVersion=\"7\"/>", -1, "", 7},
        {"<Profile releaseVersion=\"5\"/>", -1, "", 5},
        {"<Tonalis/>", -1, "", 7},
        {"<Options releaseVersion=\"7\"/>", 0, "<Options> is unexpected in this context", 7},
        {"<Tonalis releaseVersion=\"8\"/>", 10,
         "The file you are trying to load was created with a version of the program that is more recent than yours.", 8},
        // The version is checked before the name.
        {"<Options releaseVersion=\"9\"/>", 10,
         "The file you are trying to load was created with a version of the program that is more recent than yours.", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new profile for each row, so a null document after a refusal shows that nothing of the
        // refused text was kept. A profile that had loaded something before would still hold that.
        Profile profile;
        if (c.code < 0) {
            EXPECT_TRUE(profile.loadFromText(QString::fromLatin1(c.text)));
            ASSERT_NE(profile.getDocument(), nullptr);
        } else {
            try {
                profile.loadFromText(QString::fromLatin1(c.text));
                // ADD_FAILURE notes the missing exception and carries on, so the checks of the
                // document, the version and the locale count below still run for this row.
                ADD_FAILURE() << "no exception";
            } catch (const InvalidXMLException& e) {
                EXPECT_EQ(e.getCode(), c.code);
                EXPECT_EQ(e.getMessage(), QString::fromLatin1(c.message));
            }
            EXPECT_EQ(profile.getDocument(), nullptr);
        }
        EXPECT_EQ(LoadableFromXML::currentReleaseVersion, c.version);
        // Checked after both outcomes, because the path that leaves by an exception has to bring
        // the count back to 0 just as the normal return does.
        EXPECT_EQ(LocaleGuard::getCount(), 0);
    }
}

TEST_F(ProfileTest, RefusedTextKeepsThePreviousDocument)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("live"));
    Profile profile;
    profile.registerRecord(&a);
    profile.loadFromText(QStringLiteral("<Tonalis name=\"first\"><A value=\"1\"/><Unknown x=\"y\"/></Tonalis>"));
    // This first call already adds "ContentDescription" to the document, so the later calls in the
    // loop have nothing more to add and can be compared with it directly.
    const QString before = profileText(profile);

    // The three texts fail at different stages: the version, the root name and the parsing. Each
    // carries the name "second" and a B section, so a load that changed the profile before failing
    // would show in the name, in the found flags or in the text.
    const char* refused[] = {
        "<Tonalis releaseVersion=\"8\" name=\"second\"><B/></Tonalis>",
        "<Options name=\"second\"><B/></Options>",
        "<Tonalis name=\"second\"><B></Tonalis>",  // does not parse
    };
    for (const char* text : refused) {
        EXPECT_ANY_THROW(profile.loadFromText(QString::fromLatin1(text))) << text;
        EXPECT_EQ(profile.name, QStringLiteral("first"));
        EXPECT_TRUE(profile.isSectionFound(QStringLiteral("A")));
        EXPECT_FALSE(profile.isSectionFound(QStringLiteral("B")));
        EXPECT_EQ(profileText(profile), before);
    }
}

TEST_F(ProfileTest, NewerFileIsRefusedWithFileContextAndSaveKeepsTheOldDocument)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("old"));
    Profile profile;
    profile.registerRecord(&a);
    const QString first = path(QStringLiteral("first.tn"));
    writeBytes(first, "<Tonalis name=\"first\"><Keep one=\"1\"><Inner>text</Inner></Keep><A value=\"x\"/></Tonalis>");
    ASSERT_TRUE(profile.loadFromFile(first));
    // Loading leaves the record at "old"; this step is what brings in "x" from the file.
    profile.readRegisteredRecords(false);
    EXPECT_EQ(a.value, QStringLiteral("x"));

    const QString newer = path(QStringLiteral("newer.tn"));
    const QString rootLine = QStringLiteral("<Tonalis releaseVersion=\"8\" name=\"newer\">");
    writeBytes(newer, (declaration + rootLine + QStringLiteral("\n  <A value=\"new\"/>\n  <Other/>\n</Tonalis>\n"))
                          .toUtf8());
    try {
        profile.loadFromFile(newer);
        // FAIL leaves the test at once, since everything below presumes that the newer file was
        // refused and the first document is still held.
        FAIL() << "no exception";
    } catch (const InvalidXMLException& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Error in file '") + newer
                                      + QStringLiteral("' at line 2, position 0:\n") + rootLine
                                      + QStringLiteral("\nThe file you are trying to load was created with a "
                                                       "version of the program that is more recent than yours."));
    }
    // The refused file's version stays in the process-wide variable although its content was
    // dropped. The save below must nevertheless write 7 and not 8.
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 8);

    // Applying and saving after the refusal works on the first document.
    profile.readRegisteredRecords(false);
    EXPECT_EQ(a.value, QStringLiteral("x"));
    a.value = QStringLiteral("changed");
    // The first false limits writing to sections the document was found to hold, the second keeps
    // the present document instead of starting a new one. That is how the Keep element, which has
    // no record, reaches the saved file.
    profile.writeRegisteredRecords(false, false);
    const QString saved = path(QStringLiteral("saved.tn"));
    profile.saveToFile(saved);

    QString text;
    readTextFile(saved, text);
    // The attribute "name" was in the loaded root and keeps its place; those the root lacked
    // follow behind it. In a document built from scratch releaseVersion and build come first
    // instead.
    EXPECT_EQ(text, fileDeclaration + QStringLiteral("<Tonalis name=\"first\" tag=\"\" category=\"\" description=\"\" "
                                                 "releaseVersion=\"7\" build=\"Quillon not ported\" included=\"0\">\n"
                                                 "  <Keep one=\"1\">\n    <Inner>text</Inner>\n  </Keep>\n"
                                                 "  <A value=\"changed\"/>\n  <ContentDescription/>\n</Tonalis>"));
}

TEST_F(ProfileTest, ReleaseVersionWhileLoadingAndApplying)
{
    Profile profile;
    profile.loadFromText(QStringLiteral("<Tonalis/>"));
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 7);
    // Applying sets the version anew from the document's root, and here a missing attribute counts
    // as 0, not as 7. The same document thus gives 7 after loading and 0 after applying.
    profile.readRegisteredRecords(true);
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 0);

    profile.loadFromText(QStringLiteral("<Tonalis releaseVersion=\"4\"/>"));
    // Plays the part of some other load that changed the shared value in between. Applying must go
    // back to the document's own 4, or the records would be read under the wrong version.
    LoadableFromXML::currentReleaseVersion = 2;
    profile.readRegisteredRecords(true);
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 4);

    // Without a document nothing happens, the version included.
    Profile empty;
    empty.readRegisteredRecords(true);
    EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 4);
}

TEST_F(ProfileTest, EmptyTextDoesNotParse)
{
    Profile profile;
    EXPECT_THROW(profile.loadFromText(QString()), AdvXMLParser::ParsingException);
    // The two entry points report the same failure differently: loadFromText lets the parser's
    // exception out, tryLoadFromText turns it into false. Neither leaves a document behind.
    EXPECT_FALSE(profile.tryLoadFromText(QString()));
    EXPECT_EQ(profile.getDocument(), nullptr);
}

// --- Sections ------------------------------------------------------------------

TEST_F(ProfileTest, FoundSectionsAndApplying)
{
    CountingSection a(QStringLiteral("A"));
    CountingSection b(QStringLiteral("B"), QStringLiteral("b-default"));
    Profile profile;
    profile.registerRecord(&a);
    profile.registerRecord(&b);
    // Together with D, which is neither registered nor in the text, this covers all four
    // combinations: A has a record and a child, B just a record, C just a child. The found flag
    // follows the child alone.
    profile.loadFromText(QStringLiteral("<Tonalis><A value=\"a1\"/><C value=\"c1\"/></Tonalis>"));

    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("A")));
    EXPECT_FALSE(profile.isSectionFound(QStringLiteral("B")));
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("C")));
    EXPECT_FALSE(profile.isSectionFound(QStringLiteral("D")));
    EXPECT_EQ(a.reads, 0);  // loading only notes the sections

    profile.readRegisteredRecords(false);
    EXPECT_EQ(a.reads, 1);
    EXPECT_EQ(a.value, QStringLiteral("a1"));
    EXPECT_EQ(b.reads, 0);

    // Applying can be repeated, since the document is still there: A is read a second time.
    // Passing true does not make B read either.
    profile.readRegisteredRecords(true);
    EXPECT_EQ(a.reads, 2);
    EXPECT_EQ(b.reads, 0);  // no child: B stays as it is
    EXPECT_EQ(b.value, QStringLiteral("b-default"));

    // A second file into the same profile recomputes the found flags.
    profile.loadFromText(QStringLiteral("<Profile><B value=\"b2\"/></Profile>"));
    EXPECT_FALSE(profile.isSectionFound(QStringLiteral("A")));
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("B")));
    profile.readRegisteredRecords(false);
    EXPECT_EQ(a.reads, 2);
    EXPECT_EQ(b.value, QStringLiteral("b2"));
}

TEST_F(ProfileTest, RepeatedSectionIsReadTwiceWhenApplyingAtOnce)
{
    CountingSection a(QStringLiteral("A"));
    Profile profile;
    profile.registerRecord(&a);
    auto document = parse(QStringLiteral("<Tonalis><A value=\"1\"/><A value=\"2\"/></Tonalis>"));
    // Applying while the document is read hands over each child as it is met, so the last one
    // wins: two reads, ending with "2". Applying afterwards gives "1", so the two ways differ for
    // a document with a repeated section.
    profile.readDocument(*document->getRoot(), true);
    EXPECT_EQ(a.reads, 2);
    EXPECT_EQ(a.value, QStringLiteral("2"));

    // Applying afterwards reads the first child only.
    profile.readRegisteredRecords(false);
    EXPECT_EQ(a.reads, 3);
    EXPECT_EQ(a.value, QStringLiteral("1"));
}

TEST_F(ProfileTest, Registering)
{
    CountingSection first(QStringLiteral("A"), QStringLiteral("first"));
    CountingSection second(QStringLiteral("A"), QStringLiteral("second"));
    // The braces are needed: with round brackets the line would declare a function taking a
    // function that returns QString, not a variable.
    CountingSection unnamed{QString()};
    Profile profile;
    // Loaded before any record is bound, so the registry has to hold a found flag for a section
    // that has no record yet. Registering then fills in the record of that same entry.
    profile.loadFromText(QStringLiteral("<Tonalis><A value=\"x\"/></Tonalis>"));
    profile.registerRecord(&first);
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("A")));  // registering keeps the found flag
    profile.registerRecord(&second);
    profile.registerRecord(&unnamed);
    profile.registerRecord(nullptr);

    // The second record replaced the first under the same name, while the record with an empty
    // name and the null pointer made no entry.
    ASSERT_EQ(profile.getRegistry().size(), 1u);
    // The registry holds the address of the record, not a copy. The record still belongs to the
    // caller and has to live as long as the profile may read or write through it.
    EXPECT_EQ(profile.getRegistry().at(QStringLiteral("A")).record, &second);
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("A")));
    profile.readRegisteredRecords(false);
    EXPECT_EQ(first.reads, 0);
    EXPECT_EQ(second.value, QStringLiteral("x"));
}

TEST_F(ProfileTest, RegistryIsOrderedByUtf16CodeUnits)
{
    // U+1F600 is stored as the surrogates D83D DE00, which sort before
    // U+FF21 by code unit but after it by code point.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const QString fullwidthA = QString::fromUtf16(u"\uFF21");
    // Held by pointer because the profile keeps the addresses: the vector may move its elements as
    // it grows, but the sections they point to stay where they are.
    std::vector<std::unique_ptr<CountingSection>> records;
    Profile profile;
    // The names are registered out of order, so the order of registration cannot produce the
    // expected result by chance.
    for (const QString& name : {QStringLiteral("b"), fullwidthA, QStringLiteral("AB"), emoji, QStringLiteral("B"),
                                QStringLiteral("A"), QStringLiteral("\u00e4")}) {
        records.push_back(std::make_unique<CountingSection>(name));
        profile.registerRecord(records.back().get());
    }
    // The first code units run 0041, 0041, 0042, 0062, 00E4, D83D, FF21, and "A" precedes "AB"
    // because a prefix sorts first. Ordering by code point would swap the last two, and ordering
    // without regard to case would bring "B" and "b" together as equals.
    const QStringList expected = {QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("B"), QStringLiteral("b"),
                                  QStringLiteral("\u00e4"), emoji, fullwidthA};
    QStringList order;
    for (const auto& entry : profile.getRegistry()) order << entry.first;
    EXPECT_EQ(order, expected);

    // No text was loaded, so this call has to make the document itself even though the second
    // argument does not ask for a new one. Its children then come out in registry order.
    profile.writeRegisteredRecords(true, false);
    EXPECT_EQ(childElementNames(*profile.getDocument()->getRoot()), expected);
}

// --- Saving --------------------------------------------------------------------

TEST_F(ProfileTest, SavedSectionsFollowTheKeptChildrenInRegistryOrder)
{
    const QString text = QStringLiteral("<Tonalis><C/><A value=\"old\"/></Tonalis>");
    const struct {
        const char* name;
        bool registerB;
        // The first argument of writeRegisteredRecords. With true, a registered record is written
        // even if the document had no such section, which is how B appears in the second row; with
        // false, B is passed over in the third.
        bool all;
        QStringList order;
    } cases[] = {
        {"only A found", false, false, {"C", "A"}},
        {"A and B, all", true, true, {"C", "A", "B"}},
        {"A and B, found only", true, false, {"C", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSection a(QStringLiteral("A"), QStringLiteral("new"));
        CountingSection b(QStringLiteral("B"), QStringLiteral("b"));
        Profile profile;
        profile.registerRecord(&a);
        if (c.registerB) profile.registerRecord(&b);
        profile.loadFromText(text);
        profile.writeRegisteredRecords(c.all, false);
        const Element& root = *profile.getDocument()->getRoot();
        EXPECT_EQ(childElementNames(root), c.order);
        EXPECT_EQ(childAttributeValue(root, QStringLiteral("A"), QStringLiteral("value")), QStringLiteral("new"));
        // One save makes one write, although the section was in the document already.
        EXPECT_EQ(a.writes, 1);
    }
}

TEST_F(ProfileTest, RecordAtItsDefaultKeepsItsOldChild)
{
    // Both records claim to be at their default; D has a child in the document and E has none.
    // Everything is asked for below, so it is the default state and not the found flag that keeps
    // E out.
    CountingSection d(QStringLiteral("D"), QStringLiteral("new"), false);
    CountingSection e(QStringLiteral("E"), QStringLiteral("new"), false);
    Profile profile;
    profile.registerRecord(&d);
    profile.registerRecord(&e);
    profile.loadFromText(QStringLiteral("<Tonalis><D value=\"old\"/><C/></Tonalis>"));
    profile.writeRegisteredRecords(true, false);
    const Element& root = *profile.getDocument()->getRoot();
    // D also stays in front of C. A section that is really written goes behind the kept children,
    // so its place shows that the old child was not touched.
    EXPECT_EQ(childElementNames(root), QStringList({"D", "C"}));
    EXPECT_EQ(childAttributeValue(root, QStringLiteral("D"), QStringLiteral("value")), QStringLiteral("old"));
    EXPECT_EQ(d.writes, 0);
    EXPECT_EQ(e.writes, 0);
    // The found flags say what the document holds: the kept child, not the
    // record at its default that was never written.
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("D")));
    EXPECT_FALSE(profile.isSectionFound(QStringLiteral("E")));
}

TEST_F(ProfileTest, UnknownSectionsAreCarriedThroughUnchanged)
{
    // Escaped characters, nesting, an empty element and a comment are each something a careless
    // copy could lose or change.
    const QString unknown = QStringLiteral(
        "<Future mode=\"x&amp;y\"><Deep level=\"2\"><Deeper>text &lt;here&gt;</Deeper></Deep><Empty/></Future>"
        "<Noted><!--note--></Noted>");
    CountingSection a(QStringLiteral("A"), QStringLiteral("written"));
    Profile profile;
    profile.registerRecord(&a);
    profile.loadFromText(QStringLiteral("<Tonalis releaseVersion=\"7\" build=\"Quillon not ported\" name=\"n\" "
                                        "tag=\"t\" category=\"c\" description=\"d\" included=\"3\">")
                         + unknown + QStringLiteral("<A value=\"read\"/></Tonalis>"));
    // Applying first brings "read" into the record. Without this step the save would put the
    // record's own "written" in place of the value from the text.
    profile.readRegisteredRecords(false);
    profile.writeRegisteredRecords(false, false);
    const QString text = profileText(profile);
    const QString expectedStart =
        declaration
        + QStringLiteral("<Tonalis releaseVersion=\"7\" build=\"Quillon not ported\" name=\"n\" tag=\"t\" "
                         "category=\"c\" description=\"d\" included=\"3\">\n"
                         "  <Future mode=\"x&amp;y\">\n"
                         "    <Deep level=\"2\">\n"
                         "      <Deeper>text &lt;here&gt;</Deeper>\n"
                         "    </Deep>\n"
                         "    <Empty/>\n"
                         "  </Future>\n");
    const QString expectedEnd = QStringLiteral("  <A value=\"read\"/>\n"
                                               "  <ContentDescription/>\n"
                                               "</Tonalis>");
    // Only the start and the end are compared as text. The Noted section lies between them and is
    // checked below, through the reloaded document.
    EXPECT_TRUE(text.startsWith(expectedStart)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(expectedEnd)) << text.toStdString();

    // The comment of the unknown section is still there after a save and a
    // second load.
    Profile reloaded;
    reloaded.loadFromText(text);
    const AdvXMLParser::XMLNode* noted = reloaded.getDocument()->getRoot()->findChild(QStringLiteral("Noted"));
    ASSERT_FALSE(AdvXMLParser::isNull(noted));
    QStringList comments;
    for (const AdvXMLParser::XMLNode* node : static_cast<const Element*>(noted)->getChildren())
        if (node->isType(AdvXMLParser::CommentNode)) comments << node->getValue();
    EXPECT_EQ(comments, QStringList({"note"}));
    EXPECT_EQ(childElementNames(*reloaded.getDocument()->getRoot()),
              QStringList({"Future", "Noted", "A", "ContentDescription"}));
}

TEST_F(ProfileTest, FreshDocumentHasTheAttributesInOrder)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("1"));
    Profile profile;
    profile.registerRecord(&a);
    profile.name = QStringLiteral("My profile");
    profile.tag = QStringLiteral("{tag}");
    profile.category = QStringLiteral("cat");
    profile.description = QStringLiteral("a \"quoted\" text");
    // Lies outside the range of a 32-bit integer, whose lowest value is -2147483648, so the number
    // has to be held and written with 64 bits.
    profile.included = -5000000000LL;
    // Filled beforehand to tell an output left alone from one that was cleared.
    QString out = QStringLiteral("unchanged");
    profile.writeToText(out, true);
    EXPECT_EQ(out, QStringLiteral("unchanged"));  // no document yet

    profile.writeRegisteredRecords(true, true);
    EXPECT_EQ(profileText(profile),
              declaration
                  + QStringLiteral("<Tonalis releaseVersion=\"7\" build=\"Quillon not ported\" name=\"My profile\" "
                                   "tag=\"{tag}\" category=\"cat\" description=\"a &quot;quoted&quot; text\" "
                                   "included=\"-5000000000\">\n"
                                   "  <A value=\"1\"/>\n"
                                   "  <ContentDescription/>\n"
                                   "</Tonalis>"));

    Profile withoutVersion;
    withoutVersion.writeRegisteredRecords(true, true);
    // Without the version, both releaseVersion and build are left out. The descriptive attributes
    // are written even when they are empty.
    EXPECT_EQ(profileText(withoutVersion, false),
              declaration + QStringLiteral("<Tonalis name=\"\" tag=\"\" category=\"\" description=\"\" included=\"0\">\n"
                                           "  <ContentDescription/>\n</Tonalis>"));
}

TEST_F(ProfileTest, RecreateStartsFromAnEmptyDocument)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("1"));
    Profile profile;
    profile.registerRecord(&a);
    profile.loadFromText(QStringLiteral("<Profile><Old/><A value=\"0\"/></Profile>"));
    profile.writeRegisteredRecords(true, true);
    const Element& root = *profile.getDocument()->getRoot();
    // The new document gets the standard root name whatever the old root was called, and the
    // unknown child Old is lost with the old document. "ContentDescription" is missing here
    // because nothing has written this profile out as text.
    EXPECT_EQ(root.getName(), QStringLiteral("Tonalis"));
    EXPECT_EQ(childElementNames(root), QStringList({"A"}));
}

// A profile written in this run (never loaded) knows its sections as one
// read from a file does: an applier that defaults the sections a document
// lacks would otherwise reset every section it had just written.
TEST_F(ProfileTest, WritingFromScratchMarksTheWrittenSectionsFound)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("1"));
    CountingSection b(QStringLiteral("B"), QStringLiteral("2"), false);
    Profile profile;
    profile.registerRecord(&a);
    profile.registerRecord(&b);
    // B claims to be at its default, so it is not written and its flag stays false even though its
    // record is bound.
    profile.writeRegisteredRecords(true, true);
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("A")));
    EXPECT_FALSE(profile.isSectionFound(QStringLiteral("B")));
    // A copy carries the flags with the document.
    const Profile copy(profile, true);
    EXPECT_TRUE(copy.isSectionFound(QStringLiteral("A")));
    // Written again from scratch without A's record bound, A is gone.
    Profile later;
    later.registerRecord(&b);
    later.loadFromText(QStringLiteral("<Tonalis><B value=\"x\"/></Tonalis>"));
    // Loading marked B as found. The new document lacks it, since the record is at its default,
    // and the flag has to go back to false with it.
    later.writeRegisteredRecords(true, true);
    EXPECT_FALSE(later.isSectionFound(QStringLiteral("B")));
}

TEST_F(ProfileTest, WriteRegisteredRecordsIntoAnElement)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("1"));
    CountingSection b(QStringLiteral("B"), QStringLiteral("2"));
    Profile profile;
    profile.registerRecord(&a);
    profile.registerRecord(&b);
    profile.loadFromText(QStringLiteral("<Tonalis><B/></Tonalis>"));
    const QString before = profileText(profile);

    AdvXMLParser::Document target(QStringLiteral("Holder"));
    Element& holder = *target.getRoot();
    holder.addElement(QStringLiteral("B"))->getOrAddAttribute(QStringLiteral("value"))->setText(QStringLiteral("old"));
    holder.addElement(QStringLiteral("Other"));
    // With false, the choice goes by the sections found in the profile's own document, which is B
    // alone, not by what the target holds. The target's old B, which stood before Other, gives way
    // to a new one behind it with the record's "2".
    profile.writeRegisteredRecordsInto(holder, false);
    EXPECT_EQ(childElementNames(holder), QStringList({"Other", "B"}));
    EXPECT_EQ(childAttributeValue(holder, QStringLiteral("B"), QStringLiteral("value")), QStringLiteral("2"));
    EXPECT_EQ(profileText(profile), before);

    // Now A is written too. The B from the previous call is replaced and not doubled, and the two
    // follow Other in registry order.
    profile.writeRegisteredRecordsInto(holder, true);
    EXPECT_EQ(childElementNames(holder), QStringList({"Other", "A", "B"}));
}

// --- Copies --------------------------------------------------------------------

TEST_F(ProfileTest, CopyWithoutDocumentKeepsTheFoundFlags)
{
    CountingSection a(QStringLiteral("A"), QStringLiteral("a"));
    CountingSection b(QStringLiteral("B"), QStringLiteral("b"));
    // Has to be registered before the load, because displayName is translated while the attributes
    // are read. The name itself keeps its untranslated text.
    TestStringTable table;
    table.translations.insert(QStringLiteral("Name"), QStringLiteral("Translated"));
    Profile source;
    source.registerRecord(&a);
    source.registerRecord(&b);
    source.loadFromText(QStringLiteral("<Tonalis name=\"Name\" tag=\"t\" category=\"c\" description=\"d\" "
                                       "included=\"5\"><ContentDescription timeZoom=\"2.0s\"/><A/><U/></Tonalis>"));
    EXPECT_EQ(source.displayName, QStringLiteral("Translated"));

    // False leaves the document behind but takes over the descriptive values, the registry with
    // its record pointers, and the found flags. The displayName is not carried over.
    Profile copy(source, false);
    EXPECT_EQ(copy.getDocument(), nullptr);
    EXPECT_EQ(copy.name, QStringLiteral("Name"));
    EXPECT_TRUE(copy.displayName.isEmpty());
    EXPECT_EQ(copy.tag, QStringLiteral("t"));
    EXPECT_EQ(copy.category, QStringLiteral("c"));
    EXPECT_EQ(copy.description, QStringLiteral("d"));
    EXPECT_EQ(copy.included, 5);
    EXPECT_EQ(copy.contentDescription.value(1), QStringLiteral("2.0s"));
    EXPECT_TRUE(copy.isSectionFound(QStringLiteral("A")));
    EXPECT_FALSE(copy.isSectionFound(QStringLiteral("B")));

    copy.tag = QStringLiteral("new tag");
    // The copy has no document and builds a new one, with the copied flags choosing the sections.
    // A was found and is written; B was not and is left out; U has no record and existed just in
    // the source's document, so it is gone.
    copy.writeRegisteredRecords(false, false);
    const Element& root = *copy.getDocument()->getRoot();
    EXPECT_EQ(root.getName(), QStringLiteral("Tonalis"));
    EXPECT_EQ(childElementNames(root), QStringList({"A"}));
    EXPECT_TRUE(profileText(copy).contains(QStringLiteral("tag=\"new tag\"")));
    EXPECT_TRUE(profileText(copy).contains(QStringLiteral("<ContentDescription timeZoom=\"2.0s\"/>")));
    // The source is untouched.
    EXPECT_EQ(childElementNames(*source.getDocument()->getRoot()), QStringList({"ContentDescription", "A", "U"}));
}

TEST_F(ProfileTest, CopyWithDocumentAndAssignmentCloneTheDocument)
{
    Profile source;
    source.loadFromText(QStringLiteral("<Tonalis name=\"src\"><X a=\"1\"/></Tonalis>"));
    // Without a second argument the document is copied along. It must be a copy of its own, since
    // two profiles sharing one document would see each other's writes.
    Profile copy(source);
    ASSERT_NE(copy.getDocument(), nullptr);
    EXPECT_NE(copy.getDocument(), source.getDocument());
    EXPECT_EQ(profileText(copy), profileText(source));

    Profile assigned;
    assigned.loadFromText(QStringLiteral("<Tonalis name=\"other\"><Y/></Tonalis>"));
    assigned.displayName = QStringLiteral("kept");
    assigned = source;
    EXPECT_EQ(assigned.name, QStringLiteral("src"));
    // Assignment leaves the target's displayName as it was, unlike the name beside it.
    EXPECT_EQ(assigned.displayName, QStringLiteral("kept"));
    ASSERT_NE(assigned.getDocument(), nullptr);
    EXPECT_NE(assigned.getDocument(), source.getDocument());
    // profileText above added "ContentDescription" to the source.
    EXPECT_EQ(childElementNames(*assigned.getDocument()->getRoot()), QStringList({"X", "ContentDescription"}));
    EXPECT_TRUE(assigned.isSectionFound(QStringLiteral("X")));
    EXPECT_FALSE(assigned.isSectionFound(QStringLiteral("Y")));

    // Assigning through the reference makes this an assignment to itself. The document must stay
    // the same object: dropping the old one before copying would destroy the very thing to be
    // copied.
    Profile& alias = assigned;
    const AdvXMLParser::Document* document = assigned.getDocument();
    assigned = alias;
    EXPECT_EQ(assigned.getDocument(), document);

    // Assigning an empty profile takes away the document as well as the registry, so no record
    // remains bound.
    assigned = Profile();
    EXPECT_EQ(assigned.getDocument(), nullptr);
    EXPECT_TRUE(assigned.getRegistry().empty());
}

// --- Descriptive attributes ----------------------------------------------------

TEST_F(ProfileTest, DescriptiveAttributesAreReadAndTranslated)
{
    TestStringTable table;
    table.translations.insert(QStringLiteral("Default"), QStringLiteral("Standard"));
    table.translations.insert(QStringLiteral("Voice"), QStringLiteral("Stimme"));
    table.translations.insert(QStringLiteral("About"), QStringLiteral("Über"));
    Profile profile;
    profile.included = 99;
    // The name and the tag hold the same text to show the difference: the name stays as written
    // with its translation in displayName, and the tag is not translated at all. Category and
    // description are themselves replaced by their translations.
    profile.loadFromText(QStringLiteral("<Tonalis name=\"Default\" category=\"Voice\" description=\"About\" "
                                        "tag=\"Default\" included=\"-5000000000\"/>"));
    EXPECT_EQ(profile.name, QStringLiteral("Default"));
    EXPECT_EQ(profile.displayName, QStringLiteral("Standard"));
    EXPECT_EQ(profile.category, QStringLiteral("Stimme"));
    EXPECT_EQ(profile.description, QStringLiteral("Über"));
    EXPECT_EQ(profile.tag, QStringLiteral("Default"));
    EXPECT_EQ(profile.included, -5000000000LL);

    // Missing attributes read as empty; included stays.
    profile.loadFromText(QStringLiteral("<Tonalis included=\"\"/>"));
    EXPECT_TRUE(profile.name.isEmpty());
    EXPECT_TRUE(profile.displayName.isEmpty());
    EXPECT_TRUE(profile.tag.isEmpty());
    EXPECT_EQ(profile.included, -5000000000LL);
}

TEST_F(ProfileTest, ContentDescription)
{
    Profile profile;
    profile.loadFromText(QStringLiteral("<Tonalis><ContentDescription timeZoom=\"3.5s\" bogus=\"x\" "
                                        "auxWindowLayout=\"aux\" colorMap=\"\"/></Tonalis>"));
    // One entry for each row of SettingsSections, at the same index: timeZoom is 1 and
    // auxWindowLayout is 15. The unknown attribute "bogus" adds no entry, and the empty colorMap
    // cannot be told from a missing one.
    ASSERT_EQ(profile.contentDescription.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const QString expected = i == 1 ? QStringLiteral("3.5s") : i == 15 ? QStringLiteral("aux") : QString();
        EXPECT_EQ(profile.contentDescription.at(i), expected) << i;
    }

    profile.loadFromText(QStringLiteral("<Tonalis/>"));
    // Compares with sixteen empty strings: a document without the section clears the earlier
    // entries but keeps the size of the list.
    EXPECT_EQ(profile.contentDescription, QStringList(QVector<QString>(16).toList()));

    // Writing: only non-empty entries are set; an empty entry leaves the
    // section's existing attribute alone; entries beyond 16 are not written.
    profile.loadFromText(QStringLiteral("<Tonalis><ContentDescription frequencyScale=\"kept\" timeZoom=\"old\"/></Tonalis>"));
    // By index these are frequencyScale, timeZoom and colorMap. The cleared entry 0 leaves "kept"
    // in the document, entry 1 turns "old" into "new", and entry 4 adds an attribute. Clearing an
    // entry is therefore no way to remove its attribute.
    profile.contentDescription[0].clear();
    profile.contentDescription[1] = QStringLiteral("new");
    profile.contentDescription[4] = QStringLiteral("map");
    profile.contentDescription.append(QStringLiteral("seventeenth"));
    const QString text = profileText(profile);
    EXPECT_TRUE(text.contains(QStringLiteral("<ContentDescription frequencyScale=\"kept\" timeZoom=\"new\" "
                                             "colorMap=\"map\"/>")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("seventeenth")));
}

TEST(SettingsSectionsTest, Table)
{
    const char* names[] = {"frequencyScale", "timeZoom", "analyzerDisplayType", "innerWindowLayout", "colorMap",
                           "toolbars", "allUserSettings", "uiFontsAndColors", "keyboardShortcuts", "sliderSettings",
                           "sliderLayout", "rulersAndFilters", "analyzerSettings", "fundamentalRanges",
                           "analysisView", "auxWindowLayout"};
    // The ids cannot be computed from the index: 66 plus the index holds except for rows 4, 5 and
    // 6, which have 72, 70 and 71.
    const int ids[] = {66, 67, 68, 69, 72, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81};
    ASSERT_EQ(SettingsSections::count, 16);
    for (int i = 0; i < SettingsSections::count; ++i) {
        EXPECT_EQ(SettingsSections::get(i).index, i);
        EXPECT_EQ(SettingsSections::attributeName(i), QString::fromLatin1(names[i]));
        EXPECT_EQ(SettingsSections::textId(i), ids[i]);
        EXPECT_EQ(SettingsSections::indexOf(QString::fromLatin1(names[i])), i);
    }
    // An index outside 0 to 15 gives an empty name or -1 instead of reading past the table. The
    // lookup by name is case-sensitive, so "TimeZoom" is not found.
    EXPECT_TRUE(SettingsSections::attributeName(16).isEmpty());
    EXPECT_EQ(SettingsSections::textId(-1), -1);
    EXPECT_EQ(SettingsSections::indexOf(QStringLiteral("TimeZoom")), -1);
}

// --- Documents from elements ---------------------------------------------------

TEST_F(ProfileTest, ReadDocumentCopiesAForeignElement)
{
    CountingSection a(QStringLiteral("A"));
    Profile profile;
    profile.registerRecord(&a);
    auto source = parse(QStringLiteral("<Outer><Embedded name=\"e\" included=\"6\">\n  <A value=\" v \"/>\n"
                                       "  <!-- note -->\n  <![CDATA[ raw ]]>\n</Embedded></Outer>"));
    Element& embedded = *static_cast<Element*>(source->getRoot()->findChild(QStringLiteral("Embedded")));
    profile.read(embedded);
    // The foreign document is destroyed before the checks, so a profile that had kept pointers
    // into it would now be reading freed memory.
    source.reset();  // the profile holds its own copy

    EXPECT_EQ(a.reads, 0);
    EXPECT_EQ(profile.name, QStringLiteral("e"));
    EXPECT_EQ(profile.included, 6);
    EXPECT_TRUE(profile.isSectionFound(QStringLiteral("A")));
    const Element& root = *profile.getDocument()->getRoot();
    // This way in does not check the root name: "Embedded" is kept, while loadFromText would
    // refuse a root like "Options".
    EXPECT_EQ(root.getName(), QStringLiteral("Embedded"));
    // Everything but elements became trimmed text.
    QStringList texts;
    for (const AdvXMLParser::XMLNode* node : root.getChildren()) {
        if (node->isType(AdvXMLParser::TextNode)) texts << node->getText();
        EXPECT_FALSE(node->isType(AdvXMLParser::CommentNode));
        EXPECT_FALSE(node->isType(AdvXMLParser::CDataNode));
    }
    // In order: the blanks before A, those after it, the comment, the blanks after the comment,
    // the CDATA section and the last line break. Blank pieces shrink to empty strings but still
    // count as nodes. Attribute values are trimmed as well, so " v " becomes "v".
    EXPECT_EQ(texts, QStringList({"", "", "note", "", "raw", ""}));
    EXPECT_EQ(childAttributeValue(root, QStringLiteral("A"), QStringLiteral("value")), QStringLiteral("v"));

    // With apply the records read at once.
    auto again = parse(QStringLiteral("<Tonalis><A value=\"w\"/></Tonalis>"));
    profile.readDocument(*again->getRoot(), true);
    EXPECT_EQ(a.reads, 1);
    EXPECT_EQ(a.value, QStringLiteral("w"));

    // The document's own root is taken as it is.
    const AdvXMLParser::Document* document = profile.getDocument();
    // Copying here would replace the document that owns the element being read, so the profile has
    // to notice its own root and keep the same object.
    profile.readDocument(*profile.getDocument()->getRoot(), false);
    EXPECT_EQ(profile.getDocument(), document);
}

TEST_F(ProfileTest, WriteCopiesTheDocumentIntoAnEmptyElement)
{
    Profile profile;
    AdvXMLParser::Document target(QStringLiteral("Holder"));
    Element& empty = *target.getRoot()->addElement(QStringLiteral("Description"));
    profile.write(empty);  // no document: nothing
    EXPECT_TRUE(empty.getAttributes().empty());

    profile.loadFromText(QStringLiteral("<Tonalis name=\"n\"><Part x=\"1\"><Sub/></Part></Tonalis>"));
    profile.write(empty);
    EXPECT_EQ(childAttributeValue(*target.getRoot(), QStringLiteral("Description"), QStringLiteral("name")),
              QStringLiteral("n"));
    EXPECT_EQ(childElementNames(empty), QStringList({"Part"}));
    EXPECT_EQ(childAttributeValue(empty, QStringLiteral("Part"), QStringLiteral("x")), QStringLiteral("1"));

    Element& full = *target.getRoot()->addElement(QStringLiteral("Full"));
    full.addElement(QStringLiteral("Existing"));
    // An element that already has a child is left alone altogether: neither children nor
    // attributes are merged into it.
    profile.write(full);
    EXPECT_EQ(childElementNames(full), QStringList({"Existing"}));
    EXPECT_TRUE(full.getAttributes().empty());

    // Into its own root: nothing changes.
    const QString before = profileText(profile);
    Element& root = *profile.getDocument()->getRoot();
    // The root already has content, so it is the target and the source at once and has to come
    // through unchanged.
    profile.write(root);
    EXPECT_EQ(profileText(profile), before);
}

TEST_F(ProfileTest, NestedProfileRecordRoundTrip)
{
    // A Profile is itself a record: saved as the child of another document
    // and read back from it.
    Profile inner;
    inner.loadFromText(QStringLiteral("<Tonalis name=\"inner\"><Part x=\"1\"/></Tonalis>"));
    QString text;
    const QString rootName = QStringLiteral("Outer");
    // The qualified call picks the base class version, which puts the record as a child under a
    // root of the given name. Profile's own writeToText makes the document's root the root of the
    // text, and it also writes the included attribute and the "ContentDescription" child that are
    // absent here.
    inner.LoadableFromXML::writeToText(text, true, &rootName);
    EXPECT_EQ(text, declaration + QStringLiteral("<Outer releaseVersion=\"7\">\n  <Tonalis name=\"inner\" tag=\"\" "
                                                 "category=\"\" description=\"\">\n    <Part x=\"1\"/>\n"
                                                 "  </Tonalis>\n</Outer>"));

    Profile read;
    const QString childName = QStringLiteral("Tonalis");
    // Here too the base class version is meant: it finds the record in the child with the given
    // name and hands that to Profile::read, so Outer is not refused as a root name.
    EXPECT_TRUE(read.LoadableFromXML::loadFromText(text, &childName));
    EXPECT_EQ(read.name, QStringLiteral("inner"));
    EXPECT_TRUE(read.isSectionFound(QStringLiteral("Part")));
}

// --- Files ---------------------------------------------------------------------

TEST_F(ProfileTest, FilesAreWrittenAsUtf16AndReadInAnyUnicodeForm)
{
    NumberSection numbers;
    // Has no exact binary form and is saved as 1234.567800000000034. Those 19 significant digits
    // are more than the 17 needed to identify a double, which is why the value read back can be
    // compared for equality.
    numbers.number = 1234.5678;
    Profile profile;
    profile.registerRecord(&numbers);
    profile.name = QStringLiteral("Gr\u00fc\u00dfe");
    profile.writeRegisteredRecords(true, true);
    const QString file = path(QStringLiteral("dir/profile.tnpr"));
    profile.saveToFile(file);

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    QString utf16Text;
    readTextFile(file, utf16Text);
    EXPECT_TRUE(utf16Text.contains(QStringLiteral("number=\"1234.567800000000034\""))) << utf16Text.toStdString();

    const QByteArray utf8 = utf16Text.toUtf8();
    writeBytes(path(QStringLiteral("plain.tn")), utf8);
    // EF BB BF is the byte order mark of UTF-8. The same text is stored with and without it, and
    // both files have to load like the UTF-16 one.
    writeBytes(path(QStringLiteral("bom.tn")), QByteArray("\xEF\xBB\xBF") + utf8);
    for (const char* name : {"dir/profile.tnpr", "plain.tn", "bom.tn"}) {
        SCOPED_TRACE(name);
        // Starts at 0.0 in each round, so the expected number can only have come from the file.
        NumberSection readBack;
        Profile loaded;
        loaded.registerRecord(&readBack);
        EXPECT_TRUE(loaded.loadFromFile(path(QString::fromLatin1(name))));
        loaded.readRegisteredRecords(false);
        EXPECT_EQ(readBack.number, 1234.5678);
        EXPECT_EQ(loaded.name, QStringLiteral("Gr\u00fc\u00dfe"));
        EXPECT_EQ(LoadableFromXML::currentReleaseVersion, 7);
    }
}

TEST_F(ProfileTest, FallbackLoading)
{
    const QString fallback = path(QStringLiteral("default.tn"));
    writeBytes(fallback, "<Tonalis name=\"fallback\"/>");
    Profile profile;
    EXPECT_EQ(profile.loadFromFileWithFallback(path(QStringLiteral("missing.tn")), &fallback),
              LoadableFromXML::LoadOutcome::Fallback);
    EXPECT_EQ(profile.name, QStringLiteral("fallback"));

    const QString wrongRoot = path(QStringLiteral("wrong.tn"));
    writeBytes(wrongRoot, "<Options name=\"wrong\"/>");
    // This file exists but has the wrong root, and the answer is Failed, not Fallback. The name
    // below could not tell the two apart, since the profile still carries "fallback" from the load
    // before; the outcome does.
    EXPECT_EQ(profile.loadFromFileWithFallback(wrongRoot, &fallback), LoadableFromXML::LoadOutcome::Failed);
    EXPECT_EQ(profile.name, QStringLiteral("fallback"));
}

} // namespace

TEST_F(ProfileTest, SavingALoadedFileAgainKeepsItsLayoutAndValues)
{
    // A saved file loaded and saved again must not grow: the line breaks and
    // indentation between elements are the writer's own, while the text of a
    // value (even one of blanks, with preserve) stays as it is.
    CountingSection a(QStringLiteral("A"), QStringLiteral("written"));
    Profile first;
    first.registerRecord(&a);
    first.loadFromText(QStringLiteral("<Tonalis>\n  <Future>\n    <Value xml:space=\"preserve\">  7 </Value>\n"
                                      "    <Blank xml:space=\"preserve\">  </Blank>\n  </Future>\n"
                                      "  <ContentDescription/>\n</Tonalis>"));
    // The loaded text has no A, but with true the bound record is written all the same. The first
    // save therefore differs from the input, and the comparison is between the first and the
    // second save.
    first.writeRegisteredRecords(true, false);
    const QString once = profileText(first);

    Profile second;
    // The same record serves both profiles. It is not applied in between, so it still holds
    // "written" and cannot make the two saves differ.
    second.registerRecord(&a);
    second.loadFromText(once);
    second.writeRegisteredRecords(true, false);
    const QString twice = profileText(second);
    EXPECT_EQ(twice, once);
    EXPECT_TRUE(twice.contains(QStringLiteral("<Value xml:space=\"preserve\">  7 </Value>"))) << twice.toStdString();
    EXPECT_TRUE(twice.contains(QStringLiteral("<Blank xml:space=\"preserve\">  </Blank>"))) << twice.toStdString();
}

// Load and save again, three times over: the second and third saves must be
// the same text for any document the parser accepts, and a section written
// twice comes out once, with the copy that was in force.
TEST_F(ProfileTest, LoadAndSaveAgainIsAFixedPoint)
{
    const struct
    {
        const char* name;
        QString text;
        int sectionsA;       // "A" elements in the saves
        QString valueOfA;    // the value in force after each load
    } cases[] = {
        {"text between sections", QStringLiteral("<Tonalis>x<A value=\"1\"/>  y z \n<B/></Tonalis>"), 1, "1"},
        {"a section written twice", QStringLiteral("<Tonalis><A value=\"0.5\"/><A value=\"0.3\"/></Tonalis>"), 1,
         "0.5"},
        {"nested mixed text", QStringLiteral("<Tonalis><Future>\n  a <V>1</V> b\n</Future><A value=\"2\"/></Tonalis>"), 1,
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.text;
        QStringList saves;
        for (int round = 0; round < 3; ++round) {
            // Record and profile are new in each round, so nothing but the saved text passes from
            // one round to the next.
            CountingSection a(QStringLiteral("A"));
            Profile profile;
            profile.registerRecord(&a);
            ASSERT_TRUE(profile.loadFromText(text));
            profile.readRegisteredRecords(false);
            EXPECT_EQ(a.value, c.valueOfA) << "round " << round;
            profile.writeRegisteredRecords(false, false);
            text = profileText(profile);
            saves << text;
            // Counts opening tags with an attribute; the written section has its "value", so the
            // blank after the name is there, and elements whose names merely begin with A are not
            // counted.
            EXPECT_EQ(text.count(QStringLiteral("<A ")), c.sectionsA) << text.toStdString();
        }
        // The first save is left out of the comparison because it may still rearrange the input,
        // for example by moving a written section behind the kept ones. From the second save on,
        // the text has to stand still.
        EXPECT_EQ(saves[2], saves[1]) << saves[1].toStdString() << "\n---\n" << saves[2].toStdString();
    }
}
