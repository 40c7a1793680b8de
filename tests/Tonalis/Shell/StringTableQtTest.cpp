/*
 * Exercises the table that holds the program's texts by number: reading an entry, filling it with
 * printf-style arguments, refilling all entries from the installed translators, and translating
 * names from user content. The texts are stored when the table is built and again by initTexts, so
 * a translator has an effect only if it is installed while one of these runs. A translation
 * replaces an English text only when it takes the same arguments, which printfConversions works
 * out. The table also registers itself as the one global instance, so each test keeps its table
 * local and lets it go at the end.
 */
#include "Platform/LogFile.h"
#include "Settings/LoadableFromXML.h"
#include "Shell/StringTableQt.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Number texts follow the calling thread's C locale; the tests that print
// numbers pin it to "C" (ThreadLocaleScope) so they read the same on every
// machine.


const QString eggHint = QStringLiteral(
    "Please change the channel display to \"L:Audio R:EGG\" or \"L:EGG R:Audio\" to view EGG content.");

} // namespace

// The ids run from 0 to 555, and the sample includes both ends. A text inserted or dropped in the
// middle shifts the later ids, which the rows spread over the table would show.
TEST(StringTableQtTest, HoldsEveryTextAtItsId)
{
    StringTableQt table;
    EXPECT_EQ(table.getTextCount(), 556);

    struct Case { int id; QString text; };
    const Case cases[] = {
        {0, "Mono"},
        {1, "Stereo"},
        {2, "%i channels"},
        {6, "%.1f %s remaining (%s)"},
        {7, "MB"},
        {8, "GB"},
        {24, "take %d"},
        {33, "Sound %d"},
        {64, "Imported Profile"},
        {101, "Display %1"},
        {166, "Tone Generator"},
        {180, "SliderLabel"},
        {190, "General"},
        {292, "File"},
        {477, "SelectProfile00"},
        {519, "SelectProfile42"},
        // Blanks at either end belong to the text.
        {91, "Long-Term Average Spectrum of<br/><strong>Selection</strong>  ("},
        {92, "Long-Term Average Spectrum of<br/><strong>Marker</strong>  "},
        {547, " dB"},
        {555, eggHint},
        {104, "The selected temp folder '%s' does not exist.\nWould you like to create it?"},
    };
    // The same entry is read in three ways that must agree: two copy it into the caller's string,
    // and getEntry returns a pointer to it.
    for (const Case& c : cases) {
        QString viaText;
        QString viaTextW;
        table.getText(c.id, viaText);
        table.getTextW(c.id, viaTextW);
        EXPECT_EQ(viaText, c.text) << c.id;
        EXPECT_EQ(viaTextW, c.text) << c.id;
        EXPECT_EQ(*table.getEntry(c.id), c.text) << c.id;
    }
}

// In UTF-8 the letter U+00FC is the two bytes C3 BC, but it has to arrive as one QChar. Read byte
// by byte as Latin-1 it would become two other characters, and both the search and the count below
// would fail.
TEST(StringTableQtTest, NonLatinLettersKeepTheirCodeUnits)
{
    StringTableQt table;
    QString german;
    table.getTextW(54, german);
    EXPECT_TRUE(german.startsWith("Die Datei tnMetaData.db stammt aus einer "));
    EXPECT_TRUE(german.contains(QString::fromUtf8("fr\xC3\xBCheren")));
    EXPECT_TRUE(german.contains(QString::fromUtf8("l\xC3\xB6sche")));
    EXPECT_EQ(german.count(QChar(0x00FC)), 1);
}

TEST(StringTableQtTest, RepeatedTextsAreSeparateEntries)
{
    StringTableQt table;
    for (int id : {152, 186, 260})
        EXPECT_EQ(*table.getEntry(id), "Vowel Chart") << id;
    // Pointers are compared here, not texts: equal wording must not make two ids share one string,
    // since code can hold on to the address of an entry.
    EXPECT_NE(table.getEntry(152), table.getEntry(186));
    EXPECT_NE(table.getEntry(186), table.getEntry(260));
}

// The first id past the end is 556, as the table holds 0 to 555. Starting from "stale" shows that
// the output is cleared and not merely left alone. Even for a bad id getEntry returns a pointer
// that can be dereferenced.
TEST(StringTableQtTest, IdsOutsideTheTableGiveAnEmptyText)
{
    StringTableQt table;
    for (int id : {-1, 556, 100000}) {
        QString out = "stale";
        table.getText(id, out);
        EXPECT_TRUE(out.isEmpty()) << id;
        ASSERT_NE(table.getEntry(id), nullptr);
        EXPECT_TRUE(table.getEntry(id)->isEmpty());
    }
}

TEST(StringTableQtTest, RegistersItselfWhileItLives)
{
    // This holds only while no other string table is alive in the process, so a table kept by
    // another test would make it fail.
    EXPECT_EQ(StringTable::getInstance(), nullptr);
    {
        StringTableQt table;
        EXPECT_EQ(StringTable::getInstance(), static_cast<StringTable*>(&table));
        QString mono;
        StringTable::getInstance()->getText(0, mono);
        EXPECT_EQ(mono, "Mono");
    }
    EXPECT_EQ(StringTable::getInstance(), nullptr);
}

TEST(StringTableQtTest, IsAQtObjectNamedAsItsTranslationContext)
{
    StringTableQt table;
    // Translations are looked up under the class name as their context. Renaming the class would
    // cut the table off from every translation filed under the old name.
    EXPECT_STREQ(table.metaObject()->className(), "StringTableQt");
    EXPECT_EQ(table.parent(), nullptr);
    EXPECT_TRUE(table.emptyText().isEmpty());
}

TEST(StringTableQtTest, FormatsEntriesWithTheirArguments)
{
    ThreadLocaleScope cLocale;
    StringTableQt table;
    // The same formatting has to be reachable through the base class, which is how code that asks
    // for the global instance sees the table.
    StringTable& base = table;

    QString out;
    table.formatTextW(33, out, 7);
    EXPECT_EQ(out, "Sound 7");

    base.formatTextW(6, out, 1.5, QStringLiteral("MB"), QStringLiteral("00:10:00"));
    EXPECT_EQ(out, "1.5 MB remaining (00:10:00)");

    // The arguments can also be handed over as a ready list of FormatArg, here for "take %d".
    table.formatTextW(24, out, {FormatArg(3)});
    EXPECT_EQ(out, "take 3");

    // Wide text with letters outside Latin-1 passes through %s whole.
    const QString folder = QString::fromUtf8("/tmp/\xE6\x97\xA5\xE6\x9C\xAC");
    table.formatTextW(104, out, folder);
    EXPECT_EQ(out, "The selected temp folder '" + folder + "' does not exist.\nWould you like to create it?");
}

TEST(StringTableQtTest, FormatTextTakesNarrowUtf8ForPercentS)
{
    ThreadLocaleScope cLocale;
    StringTableQt table;
    QString out;
    // All three narrow kinds of string, a char pointer, a QByteArray and a std::string, go through
    // %s as UTF-8. The bytes C3 84 must come out as the single letter U+00C4.
    table.formatText(546, out, "Ctrl+\xC3\x84", QByteArray("Play"), std::string("Stop"));
    EXPECT_EQ(out, QString::fromUtf8("The hotkey 'Ctrl+\xC3\x84' is already used by the action 'Play'.\n"
                                     "Do you want to reassign the hotkey to the action 'Stop'?"));
    table.formatText(2, out, 2);
    EXPECT_EQ(out, "2 channels");
}

TEST(StringTableQtTest, RefillFollowsTheInstalledTranslators)
{
    StringTableQt table;
    // The address is taken before the refill, so that the later comparison can show that pointers
    // handed out earlier stay good.
    const QString* mono = table.getEntry(0);
    // Three texts of the table, plus one text of another context that must
    // not leak into the table.
    TableTranslator translator({{"StringTableQt", "Mono", QStringLiteral("Einkanal")},
                                {"StringTableQt", "Sound %d", QStringLiteral("Klang %d")},
                                {"StringTableQt", "Markers", QString::fromUtf8("Markierungen \xC3\xBC")},
                                {"OtherContext", "Stereo", QStringLiteral("wrong context")}});
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    table.initTexts();
    // The translator is taken out before anything is checked. What the checks find must therefore
    // have been stored by initTexts and cannot come from a lookup at reading time.
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(table.getTextCount(), 556);
    EXPECT_EQ(table.getEntry(0), mono); // refilled in place
    struct Case { int id; QString text; };
    // Ids 128, 184 and 357 all hold "Markers". The lookup goes by the English text and not by the
    // id, so one translation fills all three.
    const Case cases[] = {
        {0, "Einkanal"},
        {33, "Klang %d"},
        {128, QString::fromUtf8("Markierungen \xC3\xBC")},
        {184, QString::fromUtf8("Markierungen \xC3\xBC")},
        {357, QString::fromUtf8("Markierungen \xC3\xBC")},
        {1, "Stereo"}, // translated only in another context
        {190, "General"},
        {555, eggHint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(*table.getEntry(c.id), c.text) << c.id;

    QString out;
    table.formatTextW(33, out, 7);
    EXPECT_EQ(out, "Klang 7");

    // Back to English once the translator is gone.
    table.initTexts();
    EXPECT_EQ(*table.getEntry(0), "Mono");
    EXPECT_EQ(table.getTextCount(), 556);
}

TEST(StringTableQtTest, TranslatesUserContentThroughItsTranslator)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("TranslationsDE.tn");
    {
        // The inner block closes the file, which writes out its buffer, before the table reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Warm-up,Einsingen\nBlank,\n");
    }
    StringTableQt table;
    ASSERT_TRUE(table.getUserContentTranslator().loadFromFile(path));
    StringTable& base = table;

    {
        // While this scope lives, names come back as stored and are not recorded, even "Warm-up",
        // which the loaded file knows. It has to end before the lookups below.
        LoadableFromXML::OverlayScope overlay;
        EXPECT_EQ(base.translateUserContent("Warm-up"), "Warm-up");
        EXPECT_TRUE(table.getUserContentTranslator().getQueried().isEmpty());
    }

    EXPECT_EQ(base.translateUserContent("Warm-up"), "Einsingen");
    EXPECT_EQ(base.translateUserContent("My preset"), "My preset");
    EXPECT_EQ(base.translateUserContent("Blank"), "Blank"); // a line without translation is no entry
    EXPECT_EQ(base.translateUserContent("Warm-up"), "Einsingen");

    // The record holds each name once however often it was asked for, with an empty value where no
    // translation was found.
    const QMap<QString, QString> expected = {{"Blank", ""}, {"My preset", ""}, {"Warm-up", "Einsingen"}};
    EXPECT_EQ(table.getUserContentTranslator().getQueried(), expected);
}

namespace {

// A display language whose translations ask for other arguments than the
// English texts, next to ones that keep them.
class PlaceholderTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file counts as empty, and installTranslator reports failure
    // for an empty one. The assertion in the test below would then stop it.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // A null string tells Qt that this translator has nothing, so that it goes on to the next
        // one and at last to the source text.
        if (std::strcmp(context, "StringTableQt") != 0)
            return QString();
        for (const auto& entry : entries) {
            if (entry.first == sourceText)
                return entry.second;
        }
        return QString();
    }
    // Pairs of English text and translation, replaced for each case while the translator object
    // stays the same.
    std::vector<std::pair<QString, QString>> entries;
};

} // namespace

// A translation is accepted when its list of conversions equals the English one in kind, number
// and order. "Klang %s" gives s where "Sound %d" gives i32, so the English text stays; "%5i" still
// gives i32, so it is taken. Without this check a formatter could read an argument as the wrong
// type or ask for one that was never passed.
TEST(StringTableQtTest, TakesOnlyTranslationsWithTheEnglishConversions)
{
    struct Case { int id; const char* translation; const char* expected; };
    const Case cases[] = {
        {33, "Klang %s", "Sound %d"},                                 // another kind
        {24, "Aufnahme %d von %d", "take %d"},                        // one more
        {24, "Aufnahme", "take %d"},                                  // one less
        {6, "%s verbleibend: %.1f (%s)", "%.1f %s remaining (%s)"},   // another order
        {2, "%lli Kan\xC3\xA4le", "%i channels"},                      // another integer size
        {7, "% sicher MB", "MB"},                                     // "% s" is a conversion with a flag
        {8, "%*s GB", "GB"},                                          // a width taken from the arguments
        {0, "Einkanal", "Einkanal"},                                  // nothing to format
        {7, "100 % MB", "100 % MB"},                                  // "% M" is no conversion
        {2, "%5i Kan\xC3\xA4le%%", "%5i Kan\xC3\xA4le%%"},             // widths and "%%" do not count
        {6, "%.2f %S verbleibend (%s)", "%.2f %S verbleibend (%s)"},  // %S is %s, precisions are free
        {9, "%i Stunden und %i Minuten", "%i Stunden und %i Minuten"},
        {101, "Anzeige %1", "Anzeige %1"},                            // Qt's positional argument
    };
    PlaceholderTranslator translator;
    for (const Case& c : cases) {
        // A fresh table, built while no translator is installed, holds the English text that the
        // next line needs as its key. A table kept from the case before could hold a translation
        // there.
        StringTableQt table;
        translator.entries = {{*table.getEntry(c.id), QString::fromUtf8(c.translation)}};
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
        table.initTexts();
        QCoreApplication::removeTranslator(&translator);
        EXPECT_EQ(*table.getEntry(c.id), QString::fromUtf8(c.expected)) << c.id << " " << c.translation;
        EXPECT_EQ(table.getTextCount(), 556);
    }
}

// The list names the arguments that a format takes, in the order it takes them. In "%-8.*f|%*d"
// the star of the precision takes an i32 before the f, and the star of the width takes another
// before the last i32. "%%", "%1" and the unknown "%q" take nothing, while a star at the end of
// the text still counts although no conversion letter follows.
TEST(StringTableQtTest, ConversionsFollowTheFormattersReading)
{
    struct Case { QString text; QStringList conversions; };
    // "%ld" counts as 32 bits, whatever the size of long on the machine that runs the test.
    const Case cases[] = {
        {"plain", {}},
        {"%d %i %u %x %o", {"i32", "i32", "u32", "u32", "u32"}},
        {"%hhd %hd %ld %lld %I64d %I32u %zu", {"i8", "i16", "i32", "i64", "i64", "u32", "u64"}},
        {"%f %.1f %e %g %a", {"f", "f", "f", "f", "f"}},
        {"%s %S %ls %c %p %n", {"s", "s", "s", "c", "p", "n"}},
        {"%-8.*f|%*d", {"i32", "f", "i32", "i32"}},
        {"50%% %1 %q", {}},
        {"ends with %", {}},
        {"ends with %*", {"i32"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringTableQt::printfConversions(c.text), c.conversions) << c.text.toStdString();
}

TEST(StringTableQtTest, AnIdOutsideTheTableIsLogged)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath("log.txt");
    LogFile::instance()->open(logPath, 3, true);
    {
        StringTableQt table;
        QString out = "stale";
        table.getText(556, out);
        EXPECT_TRUE(out.isEmpty());
        // A valid id follows the bad one, so the single entry expected below also shows that
        // ordinary reads are not logged.
        table.getText(0, out);
        EXPECT_EQ(out, "Mono");
    }
    // The log is a process-wide object, so it is reset before its file is read and before the
    // temporary folder is deleted.
    LogFile::resetForTesting();
    const QStringList entries = readLogEntries(logPath);
    const QStringList logged = entries.filter("String id");
    ASSERT_EQ(logged.size(), 1) << entries.join("\n").toStdString();
    EXPECT_TRUE(logged.first().endsWith("String id 556 is outside the string table")) << logged.first().toStdString();
}
