/*
 * Checks which settings files the loader picks from the user and resources folders, how their
 * contents are laid over each other and what it does with broken or absent files. Most tests walk
 * a table of cases: they delete the files of the case before, write new ones, load, and compare
 * the engine's options, the preset stores or the boxes shown. The engine and the stores live on
 * between the cases of a test, so leftovers must be reset, and in one place they are used on
 * purpose. Small helpers build the XML snippets.
 */
#include "Analysis/AnalysisView.h"
#include "Analysis/LinLogConverter.h"
#include "Options/AmbitusData.h"
#include "Options/IPAChartData.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/HotkeyTable.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Options/QuillonOptions.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include "SettingsFilesTestSupport.h"
#include "Shell/UserContentTranslator.h"
#include "Xml/AdvXMLParser.h"
#include <gtest/gtest.h>

using namespace SettingsFilesTestSupport;

namespace {

// A record that notes the "from" attribute of what it read.
class ProbeRecord : public LoadableFromXML
{
public:
    void read(AdvXMLParser::Element& element) override
    {
        // The attribute is read without a check, so the element must carry it, as the one from
        // probeText() does.
        from = element.findAttribute(QStringLiteral("from"))->getValue();
    }
    QString getElementName() const override { return QStringLiteral("Probe"); }
    QString from;
};

// The element name has to match what ProbeRecord::getElementName() returns.
QString probeText(const QString& from)
{
    return QStringLiteral("<Probe from=\"") + from + QStringLiteral("\"/>");
}

// The attributes are inserted as they stand, so callers write name="value" pairs with their
// quotes.
QString optionsSection(const QString& attributes)
{
    return QStringLiteral("<Options ") + attributes + QStringLiteral("/>");
}

} // namespace

// Keeps the temporary resources folder of the base fixture, so a test sees only the files that it
// writes itself.
class SettingsFilesTest : public SettingsFixture
{
};

TEST_F(SettingsFilesTest, LooksInTheAllowedFoldersUserFolderFirst)
{
    // inUser and inResources say where the file lies, allowResources and allowUser where the
    // loader may look. An empty from means that nothing was read.
    struct Case {
        const char* name;
        bool inUser, inResources, allowResources, allowUser;
        bool read;
        const char* from;
        bool userPathSet;
    };
    const Case cases[] = {
        {"both there, both allowed: the user's", true, true, true, true, true, "user", true},
        {"only resources there", false, true, true, true, true, "resources", true},
        {"user only allowed, file only in resources", false, true, false, true, false, "", true},
        {"resources only allowed, file in both", true, true, true, false, true, "resources", false},
        {"nowhere", false, false, true, true, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folders are shared by all cases, so files of the case before have to go. Removing a
        // file that is not there merely returns false.
        QFile::remove(folders.userDataFolder + "probe.tn");
        QFile::remove(folders.resourcesFolder + "probe.tn");
        if (c.inUser) writeUser("probe.tn", probeText("user"));
        if (c.inResources) writeResource("probe.tn", probeText("resources"));
        // A fresh record for each case: its empty from would otherwise still hold what an earlier
        // case read.
        ProbeRecord record;
        // The marker shows whether the loader set the path at all; with the user folder not
        // allowed, it must stay.
        QString userPath = "untouched";
        // The resources flag comes before the user flag; swapping the two would still compile.
        EXPECT_EQ(loadXmlSettingsFile(folders, "probe.tn", userPath, record, c.allowResources, c.allowUser), c.read);
        EXPECT_EQ(record.from, QString(c.from));
        // The user path is known even when the user's file is missing: it is
        // where the file will be written.
        EXPECT_EQ(userPath, c.userPathSet ? folders.userDataFolder + "probe.tn" : QString("untouched"));
    }
}

TEST_F(SettingsFilesTest, UserSettingsOverlayTheDefaultsAndErrorsLetLoadingGoOn)
{
    // The user files in the cases set fewer options than this one, so a value of 7, 0.75 or 3000
    // after loading shows that the defaults came through.
    const QString defaults = settingsText(optionsSection("levelMeterUpdateFreq=\"7\" insertSilenceLength=\"0.75\"")
                                          + "<LinLog requiredMax=\"3000\"/>");
    // Ends right after an equals sign, in the middle of a tag, so it cannot be parsed as XML.
    const QString broken = QStringLiteral("<Tonalis releaseVersion=\"7\"><Options levelMeterUpdateFreq=");
    struct Case {
        const char* name;
        // The text for each of the two file names in each of the two folders; an empty one means
        // that the file is not written.
        QString resourceDefaults, resourceUser, userDefaults, userSettings;
        // 0 stands for "not checked". It is used with broken defaults, where no file gives this
        // option a value.
        int level;
        double silence;
        // Tells whether the user's file was read. Defaults that loaded well do not count, so it is
        // false when only they were there.
        bool loaded;
        const char* brokenFile;  // in the user folder, or "res/..."; empty: no box
    };
    const Case cases[] = {
        {"user file with one option changes only that option", defaults, {}, {},
         settingsText(optionsSection("levelMeterUpdateFreq=\"3\"")), 3, 0.75, true, ""},
        {"a user file among the resources is never read", defaults,
         settingsText(optionsSection("levelMeterUpdateFreq=\"3\"")), {}, {}, 7, 0.75, false, ""},
        {"a defaults file in the user folder is never read", defaults, {},
         settingsText(optionsSection("levelMeterUpdateFreq=\"9\" insertSilenceLength=\"2\"")), {}, 7, 0.75, false, ""},
        {"a broken user file: box, the defaults stay", defaults, {}, {}, broken, 7, 0.75, false, "UserSettings.tn"},
        {"broken defaults: box, the user file is still read", broken, {}, {},
         settingsText(optionsSection("insertSilenceLength=\"1.5\"")), 0, 1.5, true, "res/DefaultSettings.tn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"DefaultSettings.tn", "UserSettings.tn"}) {
            QFile::remove(folders.userDataFolder + name);
            QFile::remove(folders.resourcesFolder + name);
        }
        if (!c.resourceDefaults.isEmpty()) writeResource("DefaultSettings.tn", c.resourceDefaults);
        if (!c.resourceUser.isEmpty()) writeResource("UserSettings.tn", c.resourceUser);
        if (!c.userDefaults.isEmpty()) writeUser("DefaultSettings.tn", c.userDefaults);
        if (!c.userSettings.isEmpty()) writeUser("UserSettings.tn", c.userSettings);
        // Values from an earlier case must not pass for loaded ones.
        engine->getOptions().levelMeterUpdateFreq = 1;
        engine->getOptions().insertSilenceLength = 0.0;

        // Only a case that expects a box asks for a picture of it.
        BoxAnswerer answerer(QString(c.brokenFile).isEmpty() ? QString() : QStringLiteral("SettingsFiles-error-box"));
        const LoadedUserSettings loaded = load();

        Options::QuillonOptions& options = engine->getOptions();
        if (c.level > 0) {
            EXPECT_EQ(options.levelMeterUpdateFreq, c.level);
        }
        EXPECT_DOUBLE_EQ(options.insertSilenceLength, c.silence);
        EXPECT_EQ(loaded.loaded, c.loaded);
        EXPECT_EQ(loaded.path, folders.userDataFolder + "UserSettings.tn");
        // Only the good defaults hold the LinLog section, so the case with broken defaults has no
        // value to compare.
        if (c.resourceDefaults == defaults) {
            EXPECT_DOUBLE_EQ(engine->getLinLogConverter().requiredMax, 3000.0);
        }
        // Nothing read outside the overlay: the flag is off again.
        EXPECT_FALSE(LoadableFromXML::isOverlayMode());
        // Cases without a broken file end here; what follows looks at the one box.
        if (QString(c.brokenFile).isEmpty()) {
            EXPECT_TRUE(answerer.boxes.empty());
            continue;
        }
        ASSERT_EQ(answerer.boxes.size(), 1u);
        const ShownBox& box = answerer.boxes[0];
        EXPECT_EQ(box.title, "ERROR");
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        // The "res/" prefix only picks the folder and is cut off by mid(4):
        // "res/DefaultSettings.tn" becomes "DefaultSettings.tn" in the resources folder.
        const QString brokenPath = QString(c.brokenFile).startsWith("res/")
                                       ? folders.resourcesFolder + QString(c.brokenFile).mid(4)
                                       : folders.userDataFolder + c.brokenFile;
        EXPECT_TRUE(box.text.startsWith("Error opening " + brokenPath + ":\r\n")) << box.text.toStdString();
        // The text must go on after the heading line, which means that the box also gives a
        // reason.
        EXPECT_GT(box.text.size(), ("Error opening " + brokenPath + ":\r\n").size());
    }
}

TEST_F(SettingsFilesTest, SliderLayoutFromTheUserFolderFirst)
{
    // The slider set reads nothing yet; a broken file shows which one the
    // loader chose.
    const QString broken = QStringLiteral("<Tonalis><SliderData");
    // boxPath is the file expected to be opened; empty means that no box may appear.
    struct Case { const char* name; bool inUser, inResources; QString boxPath; };
    const Case cases[] = {
        {"both: the user's", true, true, folders.userDataFolder + "DefaultSliderLayout.tn"},
        {"only the resources'", false, true, folders.resourcesFolder + "DefaultSliderLayout.tn"},
        {"none: silent", false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folders.userDataFolder + "DefaultSliderLayout.tn");
        QFile::remove(folders.resourcesFolder + "DefaultSliderLayout.tn");
        if (c.inUser) writeUser("DefaultSliderLayout.tn", broken);
        if (c.inResources) writeResource("DefaultSliderLayout.tn", broken);
        BoxAnswerer answerer;
        load();
        if (c.boxPath.isEmpty()) {
            EXPECT_TRUE(answerer.boxes.empty());
        } else {
            // Exactly one box, also when both copies are broken: after the user's file fails, the
            // loader does not go on to the one in the resources.
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_TRUE(answerer.boxes[0].text.startsWith("Error opening " + c.boxPath + ":\r\n"));
        }
    }
}

namespace {

// The number of rows serves as a mark: giving one scheme two rows lets a test tell from the size
// of the table which scheme is current.
QString toolbarScheme(const QString& name, const QString& extra = QString(), int rows = 1)
{
    QString text = "<ToolbarSchema name=\"" + name + "\" " + extra + "><Toolbars>";
    // Each toolbar holds a single row, so the rows in the loaded table equal the rows asked for.
    for (int i = 0; i < rows; ++i) text += "<Toolbar><Row><Tool id=\"ID_FILE_NEW\" showIcon=\"true\"/></Row></Toolbar>";
    return text + "</Toolbars></ToolbarSchema>";
}

// The description tells two profiles of the same name apart, such as "shipped" and "user's". Extra
// takes further attributes, for example isDefault="true".
QString profileScheme(const QString& name, const QString& description, const QString& extra = QString())
{
    return "<SettingsSchema name=\"" + name + "\" description=\"" + description + "\" " + extra + "/>";
}

// Gives the names in the store's own iteration order, unsorted, because that order is itself under
// test.
QStringList toolbarNames()
{
    QStringList names;
    for (const auto& entry : getToolbarSchemaManager().schemas) names.append(entry.first);
    return names;
}

} // namespace

TEST_F(SettingsFilesTest, PresetStoresFromDefaultsAndUserFile)
{
    // userVersion is the releaseVersion written into the user file and matters only when user is
    // not empty. currentRows is the size of the current toolbar scheme's table.
    struct Case {
        const char* name;
        QString defaults;
        QString user;
        int userVersion;
        QStringList toolbarNames;  // in listing order
        QString currentToolbar;
        int currentRows;
        QString profile;           // a settings profile to look at
        QString profileDescription; // empty: not in the store
    };
    const Case cases[] = {
        {"a toolbar table without schemes holds an empty Standard", "<ToolbarSchemaTable/>", {}, 7,
         {"Standard"}, "Standard", 0, {}, {}},
        {"schemes in name order, code units: capitals first",
         "<ToolbarSchemaTable current=\"beta\">" + toolbarScheme("beta") + toolbarScheme("Zulu")
             + toolbarScheme("Alpha") + "</ToolbarSchemaTable>", {}, 7,
         {"Alpha", "Zulu", "beta"}, "beta", 1, {}, {}},
        {"a current name the store lacks keeps the current scheme",
         "<ToolbarSchemaTable current=\"Zulu\">" + toolbarScheme("Alpha") + toolbarScheme("Zulu", "", 2)
             + "</ToolbarSchemaTable>",
         "<ToolbarSchemaTable current=\"Missing\"/>", 7, {"Alpha", "Zulu"}, "Zulu", 2, {}, {}},
        // The store held "Zulu" before; the new defaults have no such scheme.
        {"a current name nobody holds: the first in name order",
         "<ToolbarSchemaTable current=\"Missing\">" + toolbarScheme("Yankee") + toolbarScheme("Alpha", "", 2)
             + "</ToolbarSchemaTable>", {}, 7, {"Alpha", "Yankee"}, "Alpha", 2, {}, {}},
        {"release 1: a profile of a name already loaded stays the default one",
         "<SettingsSchemaTable>" + profileScheme("Lab", "shipped") + "</SettingsSchemaTable>",
         "<SettingsSchemaTable>" + profileScheme("Lab", "user's") + "</SettingsSchemaTable>", 1,
         {"Standard"}, "Standard", 0, "Lab", "shipped"},
        {"release 7: a user preset marked isDefault is skipped",
         "<SettingsSchemaTable>" + profileScheme("Lab", "shipped") + "</SettingsSchemaTable>",
         "<SettingsSchemaTable>" + profileScheme("Extra", "user's", "isDefault=\"true\"") + "</SettingsSchemaTable>",
         7, {"Standard"}, "Standard", 0, "Extra", {}},
        {"release 7: the user's own preset is added",
         "<SettingsSchemaTable>" + profileScheme("Lab", "shipped") + "</SettingsSchemaTable>",
         "<SettingsSchemaTable>" + profileScheme("Mine", "user's") + "</SettingsSchemaTable>", 7,
         {"Standard"}, "Standard", 0, "Mine", "user's"},
    };
    // The order of the cases counts: the one with a current name that nobody holds relies on the
    // case before it having left "Zulu" as the current scheme.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folders.userDataFolder + "UserSettings.tn");
        // The defaults are written anew for each case, while the user file is removed first and
        // comes back only if the case has one.
        writeResource("DefaultSettings.tn", settingsText(c.defaults));
        if (!c.user.isEmpty()) writeUser("UserSettings.tn", settingsText(c.user, c.userVersion));
        BoxAnswerer answerer;
        load();
        EXPECT_TRUE(answerer.boxes.empty());

        ToolbarSchemaManager& toolbars = getToolbarSchemaManager();
        EXPECT_EQ(toolbarNames(), c.toolbarNames);
        EXPECT_EQ(toolbars.currentName, c.currentToolbar);
        // Fatal, because the next line goes through the pointer.
        ASSERT_NE(toolbars.currentSchema, nullptr);
        EXPECT_EQ(static_cast<int>(toolbars.currentSchema->table.rows.size()), c.currentRows);
        // The main window builds from the table the current scheme filled.
        EXPECT_EQ(static_cast<int>(ToolbarTable::getInstance().rows.size()), c.currentRows);
        if (!c.profile.isEmpty()) {
            const auto& profiles = getSettingsSchemaManager().schemas;
            const auto it = profiles.find(c.profile);
            // An empty description means that the profile must not be in the store at all, not
            // that its description is empty.
            if (c.profileDescription.isEmpty()) {
                EXPECT_TRUE(it == profiles.end());
            } else {
                ASSERT_TRUE(it != profiles.end());
                // The description shows which copy won. For "Lab" under release 1 it must still be
                // "shipped", although the user file brings a profile of that name.
                EXPECT_EQ(it->second.description, c.profileDescription);
            }
        }
    }
}

TEST_F(SettingsFilesTest, EveryStoreStartsWithTheDefaultPresetName)
{
    // No defaults file at all: each store gets its reset preset "Standard".
    load();
    // These five stores are checked by the name of their current preset, so loading must also have
    // selected it.
    EXPECT_EQ(getToolbarSchemaManager().currentName, "Standard");
    EXPECT_EQ(getHotkeySchemaManager().currentName, "Standard");
    EXPECT_EQ(getSettingsSchemaManager().currentName, "Standard");
    EXPECT_EQ(getColorGradientSchemaManager().currentName, "Standard");
    EXPECT_EQ(getFontAndColorSchemaManager().currentName, "Standard");
    // For these four stores the check is on the default name, not on the current one.
    EXPECT_EQ(getIPAChartSchemaManager().defaultName, "Standard");
    EXPECT_EQ(getAnalysisViewSchemaManager().defaultName, "Standard");
    EXPECT_EQ(getToneGeneratorSchemaManager().defaultName, "Standard");
    EXPECT_EQ(getAmbitusSchemaManager().defaultName, "Standard");
}

TEST_F(SettingsFilesTest, TranslationsOfTheLanguageUserFolderFirst)
{
    // The file name ends in the language's two-letter code, and each line pairs an original text
    // with its translation, parted by a comma.
    writeResource("TranslationsDE.tn", "Standard,Standard (Vorgabe)\n");
    writeResource("TranslationsEN.tn", "Standard,Default\n");
    writeResource("TranslationsPL.tn", "Standard,Domyslny\n");
    writeUser("TranslationsPL.tn", "Standard,Moj\n");
    // Polish has a file in both folders, and the user's "Moj" must win over "Domyslny". Russian
    // has none, so it gets the English "Default".
    struct Case { QLocale::Language language; const char* translation; };
    const Case cases[] = {
        {QLocale::German, "Standard (Vorgabe)"},
        {QLocale::Polish, "Moj"},
        {QLocale::English, "Default"},
        {QLocale::Russian, "Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QLocale::languageToString(c.language).toStdString());
        // A new translator for each case, so that a translation from the case before cannot pass
        // for a loaded one.
        UserContentTranslator translator;
        loadTranslations(folders, QLocale(c.language), translator);
        EXPECT_EQ(translator.getTranslations().value("Standard"), QString(c.translation));
    }

    // A missing file leaves what the translator held.
    QFile::remove(folders.resourcesFolder + "TranslationsDE.tn");
    UserContentTranslator translator;
    loadTranslations(folders, QLocale(QLocale::English), translator);
    // Started just before the German load, so the empty list below speaks for that call: a
    // language without a file is not reported as an error.
    BoxAnswerer answerer;
    loadTranslations(folders, QLocale(QLocale::German), translator);
    EXPECT_EQ(translator.getTranslations().value("Standard"), "Default");
    EXPECT_TRUE(answerer.boxes.empty());
}
