/*
 * Checks how a language index becomes a locale, a set of file names and the texts of the string
 * table. ManagerOnSystem stands in for the system locale, so index 0 gives the same result on any
 * machine. The fixture supplies a temporary folder for translator files and puts the default
 * QLocale back, because applyLanguage changes it for the whole process. The table tests follow a
 * fixed order: set the index, apply it, refill the table with initTexts, and only then read the
 * entries.
 */
#include "Platform/LogFile.h"
#include "Shell/LanguageManager.h"
#include "Shell/StringTableQt.h"
#include "Shell/WebHelp.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The German program translation the build compiles for these tests.
const QString builtTranslations = QStringLiteral(LUMO_TEST_BINARY_DIR "/translations/");

// A manager on a system whose locale the test chooses.
class ManagerOnSystem : public LanguageManager
{
public:
    // The base constructor runs before the member system exists, and a virtual call made there
    // would not reach the override below. The test's locale therefore counts only for calls made
    // after construction.
    explicit ManagerOnSystem(const QLocale& system, const QString& folder = QString())
        : LanguageManager(nullptr, folder), system(system)
    {
    }

protected:
    QLocale systemLocale() const override { return system; }

private:
    QLocale system;
};

class LanguageManagerTest : public testing::Test
{
protected:
    // Without this step a later test in the same process would start with the last locale applied
    // here, for instance pl_PL.
    void TearDown() override { QLocale::setDefault(previousDefault); }

    // A folder holding what the test copies there from the built translations.
    QString translatorFolder(const QStringList& copies)
    {
        // One German file serves for each target name, so {"tn_ru.qm"} gives a file with a Russian
        // name and German texts. QFile::copy does not overwrite, so a name may appear only once in
        // the list.
        for (const QString& copy : copies)
            EXPECT_TRUE(QFile::copy(builtTranslations + "tn_de_DE.qm", folder.filePath(copy))) << copy.toStdString();
        return folder.path() + "/";
    }

    // A default-constructed QLocale is a copy of the current default. The fixture is built before
    // the test body runs, so this holds the state from before any applyLanguage call.
    QLocale previousDefault;
    // Deleted with the fixture, which is after the managers and tables local to the test body are
    // gone.
    QTemporaryDir folder;
};

// The help file name resetHelpFile picks, found from its log line.
QString helpFileNameLogged(const QLocale& locale)
{
    QTemporaryDir programFolder;
    // Both help files exist, though empty, so the result depends on the locale and not on which
    // file happens to be there.
    for (const char* name : {"TonalisEN.chm", "TonalisDE.chm"}) {
        QFile file(programFolder.filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    const QString logPath = programFolder.filePath("log.txt");
    // The log is opened before resetHelpFile so that its line lands in this file. It is reset
    // before the file is read and before the temporary folder disappears.
    LogFile::instance()->open(logPath, 3, true);
    resetHelpFile(programFolder.path(), locale);
    LogFile::resetForTesting();
    // Exactly one matching entry counts. None or several give an empty string, which no case
    // expects, so the comparison in the caller fails.
    const QStringList lines = readLogEntries(logPath).filter("Helpfile was set to ");
    if (lines.size() != 1)
        return QString();
    // Each entry starts with its level's tag.
    const QString prefix = "Helpfile was set to " + programFolder.path() + "/";
    // The prefix is searched for and not expected at position 0, because of the tag. What follows
    // the folder is the result, such as "TonalisDE.chm". If the folder is not in the line, the
    // whole line is returned and shows up in the failure message.
    const int at = lines.first().indexOf(prefix);
    return at >= 0 ? lines.first().mid(at + prefix.size()) : lines.first();
}

} // namespace

TEST_F(LanguageManagerTest, ChoiceGivesLocaleAndFiles)
{
    struct Case {
        const char* system;
        // 0 follows the system and 1 to 4 name a fixed language. Values outside that range, here 5
        // and -1, give en_US even on a German system.
        int index;
        // A system locale in a supported language keeps its country: de_AT stays de_AT, while
        // index 2 gives de_DE.
        const char* locale;
        const char* translations;
        const char* helpFile;
        // Depends on the language and not the country, so de_AT counts as well as de_DE. A German
        // help file alone is not enough: ru_RU gets one and is still false.
        bool german;
    };
    const Case cases[] = {
        // A system language the program does not speak gives English.
        {"fr_FR", 0, "en_US", "TranslationsEN.tn", "TonalisEN.chm", false},
        // Russian has program texts of its own, but English names and German help.
        {"ru_RU", 0, "ru_RU", "TranslationsEN.tn", "TonalisDE.chm", false},
        {"de_AT", 0, "de_AT", "TranslationsDE.tn", "TonalisDE.chm", true},
        {"pl_PL", 0, "pl_PL", "TranslationsPL.tn", "TonalisDE.chm", false},
        {"en_GB", 0, "en_GB", "TranslationsEN.tn", "TonalisEN.chm", false},
        {"fr_FR", 1, "en_US", "TranslationsEN.tn", "TonalisEN.chm", false},
        {"fr_FR", 2, "de_DE", "TranslationsDE.tn", "TonalisDE.chm", true},
        {"ru_RU", 3, "pl_PL", "TranslationsPL.tn", "TonalisDE.chm", false},
        {"de_DE", 4, "ru_RU", "TranslationsEN.tn", "TonalisDE.chm", false},
        {"de_DE", 5, "en_US", "TranslationsEN.tn", "TonalisEN.chm", false},
        {"de_DE", -1, "en_US", "TranslationsEN.tn", "TonalisEN.chm", false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh manager that is gone at the end of the round, so no index carries
        // over.
        ManagerOnSystem manager{QLocale(c.system)};
        manager.setLanguageIndex(c.index);
        // The locale follows from the index alone; applyLanguage need not run first, and the
        // default locale stays untouched here.
        const QLocale locale = manager.getLocale();
        EXPECT_EQ(locale.name(), c.locale) << c.system << " " << c.index;
        EXPECT_EQ(LanguageManager::translationsFileName(locale), c.translations) << c.system << " " << c.index;
        EXPECT_EQ(helpFileNameLogged(locale), c.helpFile) << c.system << " " << c.index;
        EXPECT_EQ(manager.isGerman(), c.german) << c.system << " " << c.index;
    }
}

TEST_F(LanguageManagerTest, TheInstanceIsTheLiveManager)
{
    // This holds only while no manager is alive, so one left over from an earlier test would
    // already fail here.
    EXPECT_EQ(LanguageManager::instance(), nullptr);
    {
        // The inner scope ends the manager's life before the last check, which shows that its
        // destruction clears the instance.
        LanguageManager manager;
        EXPECT_EQ(LanguageManager::instance(), &manager);
        EXPECT_EQ(manager.getLanguageIndex(), 0);
        // The list names indices 0 to 3. Index 4, Russian, is a valid choice but has no entry
        // here.
        EXPECT_EQ(manager.getLanguageNames(), QStringList({"Use system language", "English", "German", "Polish"}));
    }
    EXPECT_EQ(LanguageManager::instance(), nullptr);
}

TEST_F(LanguageManagerTest, StoredChoiceOutsideTheTableReadsAsSystemLanguage)
{
    struct Case { QVariant stored; int index; };
    // Text that holds a number is accepted, so "2" reads as 2, while "German" is no number and
    // reads as 0. The range ends at 4: 4 is kept, 5 and -1 become 0.
    const Case cases[] = {
        {QVariant(), 0}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}, {"2", 2}, {"German", 0},
    };
    const QString path = folder.filePath("settings.conf");
    for (const Case& c : cases) {
        {
            // The scope closes this object, and so writes the file, before loadSetting reads it.
            // clear() removes the value from the round before.
            QSettings settings(path, QSettings::IniFormat);
            settings.clear();
            // An invalid QVariant means that the key is missing, so nothing is written.
            if (c.stored.isValid())
                settings.setValue("application/language", c.stored);
        }
        LanguageManager manager;
        // No case expects 1, so a 0 afterwards was set by loadSetting and is not just the old
        // value.
        manager.setLanguageIndex(1);
        QSettings settings(path, QSettings::IniFormat);
        manager.loadSetting(settings);
        EXPECT_EQ(manager.getLanguageIndex(), c.index) << c.stored.toString().toStdString();
    }

    LanguageManager manager;
    manager.setLanguageIndex(3);
    {
        // Closed before the file is opened again below, so the check reads what was really stored.
        QSettings settings(path, QSettings::IniFormat);
        manager.saveSetting(settings);
    }
    QSettings written(path, QSettings::IniFormat);
    EXPECT_EQ(written.value("application/language").toInt(), 3);
}

TEST_F(LanguageManagerTest, ToggleGoesToEnglishExceptFromEnglish)
{
    struct Case { int chosen; int toggled; };
    // Only English (1) goes to German (2). The system language (0) goes to English whatever that
    // language is, since the function gets nothing but the index.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(LanguageManager::toggledLanguageIndex(c.chosen), c.toggled) << c.chosen;
}

TEST_F(LanguageManagerTest, ApplyingGermanTranslatesTheTableOnce)
{
    // The system is French, so German texts can only come from index 2.
    ManagerOnSystem manager(QLocale("fr_FR"), translatorFolder({"tn_de_DE.qm"}));
    StringTableQt table;
    manager.setLanguageIndex(2);

    EXPECT_TRUE(manager.applyLanguage());
    table.initTexts();
    EXPECT_EQ(QLocale().name(), "de_DE");
    EXPECT_EQ(*table.getEntry(0), "Einkanal");
    EXPECT_EQ(*table.getEntry(24), "Aufnahme %d");
    EXPECT_EQ(*table.getEntry(33), "Sound %d"); // "Klang %s" asks for a text where a number comes
    EXPECT_EQ(*table.getEntry(1), "Stereo");
    // The count is the same here and after the switch back to English: translating replaces texts
    // and neither adds nor drops entries.
    EXPECT_EQ(table.getTextCount(), 556);
    EXPECT_EQ(manager.getLanguageNames().at(2), "Deutsch");

    // The same choice again changes nothing, and the translation stays.
    EXPECT_FALSE(manager.applyLanguage());
    table.initTexts();
    EXPECT_EQ(*table.getEntry(0), "Einkanal");

    // English has no translator file: the texts go back to the source.
    manager.setLanguageIndex(1);
    // True although the folder holds no English file. The result tells that the language changed,
    // not that a translator was found.
    EXPECT_TRUE(manager.applyLanguage());
    table.initTexts();
    EXPECT_EQ(QLocale().name(), "en_US");
    EXPECT_EQ(*table.getEntry(0), "Mono");
    EXPECT_EQ(*table.getEntry(24), "take %d");
    EXPECT_EQ(table.getTextCount(), 556);
}

TEST_F(LanguageManagerTest, TranslatorFilesAreFoundByTheirShorterNames)
{
    // "tn_ru_RU" is not there; Qt's search falls back to "tn_ru". (The file
    // holds the German test texts: what counts is that it was installed.)
    ManagerOnSystem manager(QLocale("ru_RU"), translatorFolder({"tn_ru.qm"}));
    StringTableQt table;
    // No index was set, so the initial 0 takes the system locale, ru_RU.
    EXPECT_TRUE(manager.applyLanguage());
    table.initTexts();
    EXPECT_EQ(QLocale().name(), "ru_RU");
    EXPECT_EQ(*table.getEntry(0), "Einkanal");

    // Polish has none at all: silently English.
    manager.setLanguageIndex(3);
    EXPECT_TRUE(manager.applyLanguage());
    table.initTexts();
    // The locale becomes Polish even without Polish texts. The table must also lose the German
    // ones, so the earlier translator may not stay installed.
    EXPECT_EQ(QLocale().name(), "pl_PL");
    EXPECT_EQ(*table.getEntry(0), "Mono");
}
