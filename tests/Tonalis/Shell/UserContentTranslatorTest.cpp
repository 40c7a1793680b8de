/*
 * Tests the translation of user-visible names through a comma-separated file, from the bytes on
 * disk to the answer for a single name. Each test writes a file into a temporary folder, loads it
 * and asks for names; a name without an entry comes back unchanged, and that is how a skipped line
 * shows. The translator also records what it was asked, and every load, even a failed one, drops
 * both the old entries and that record. While an overlay scope is alive, lookups neither translate
 * nor record.
 */
#include "Settings/LoadableFromXML.h"
#include "Shell/UserContentTranslator.h"
#include "TestSupport.h"
#include "Util/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

// Builds file content in a given encoding behind exactly the mark passed in, which may be empty.
// The codec name must be one that Qt knows, as the codec found for it is used at once.
QByteArray encoded(const QString& text, const char* codecName, const QByteArray& byteOrderMark)
{
    // The mark is the test's own: the codec must not add one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QChar* data = text.constData();
    return byteOrderMark + QTextCodec::codecForName(codecName)->fromUnicode(data, text.size(), &state);
}

QByteArray utf8(const char* text)
{
    // The text ends at its first zero byte. The UTF-32 marks in the table below contain zeros and
    // are therefore built with an explicit length.
    return QByteArray(text);
}

class UserContentTranslatorTest : public testing::Test
{
protected:
    // Returns only after the file is closed by its destructor, so the caller can load it straight
    // away. A second call with the same name replaces the content. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(UserContentTranslatorTest, ReadsTheCommaSeparatedFormat)
{
    const QString umlauts = QString::fromUtf8("Aufw\xC3\xA4rmen, leise");
    struct Lookup { QString name; QString expected; };
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<Lookup> lookups;
    };
    // A line makes an entry only if exactly two fields are left once the empty ones are dropped:
    // "Alto,,Alt" counts, "Alone," and "One,Two,Three" do not. A quote starts a new field even
    // without a comma, so Bass"Low, deep" gives "Bass" and "Low, deep". A lone CR ends a line as
    // well, and the last line needs no line end. The UTF-32 little-endian mark FF FE 00 00 begins
    // with the UTF-16 one, so the longer mark has to be recognised before the shorter.
    const Case cases[] = {
        {"the later of two lines wins, across an empty line",
         utf8("Warm-up,Einsingen\n\nWarm-up,Aufwaermen\n"), {{"Warm-up", "Aufwaermen"}}},
        {"a name with a comma and nothing else is ignored, so is a line of three fields",
         utf8("Alone,\nOne,Two,Three\nKept,Behalten\n"),
         {{"Alone", "Alone"}, {"One", "One"}, {"Kept", "Behalten"}}},
        {"a quoted name keeps its comma and loses its quotes",
         utf8("\"Soft, low\",Leise\n"), {{"Soft, low", "Leise"}, {"\"Soft", "\"Soft"}, {"Soft", "Soft"}}},
        {"two commas in a row still make two fields", utf8("Alto,,Alt\n"), {{"Alto", "Alt"}}},
        {"an empty pair of quotes is dropped", utf8("\"\",Tenor,\"\"Tenor (de)\n"), {{"Tenor", "Tenor (de)"}}},
        {"a quote inside an unquoted field opens a quoted one",
         utf8("Bass\"Low, deep\"\n"), {{"Bass", "Low, deep"}}},
        {"a quote left open runs to the end of the line", utf8("Open,\"Offen, ganz\n"), {{"Open", "Offen, ganz"}}},
        {"blanks belong to the fields", utf8(" Soprano , Sopran\n"), {{" Soprano ", " Sopran"}, {"Soprano", "Soprano"}}},
        {"keys are compared exactly", utf8("Chest Voice,Bruststimme\n"),
         {{"chest voice", "chest voice"}, {"Chest Voice ", "Chest Voice "}, {"Chest Voice", "Bruststimme"}}},
        {"CR LF and LF alone read the same", utf8("A,Eins\r\nB,Zwei\nC,Drei\rD,Vier\r\n\r\nE,Fuenf"),
         {{"A", "Eins"}, {"B", "Zwei"}, {"C", "Drei"}, {"D", "Vier"}, {"E", "Fuenf"}}},
        {"UTF-8 without a mark", QString("Warm-up,\"%1\"\n").arg(umlauts).toUtf8(), {{"Warm-up", umlauts}}},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + QString("Warm-up,\"%1\"\n").arg(umlauts).toUtf8(),
         {{"Warm-up", umlauts}}},
        {"UTF-16 little-endian", encoded(QString("Warm-up,\"%1\"\r\n").arg(umlauts), "UTF-16LE", "\xFF\xFE"),
         {{"Warm-up", umlauts}}},
        {"UTF-16 big-endian", encoded(QString("Warm-up,\"%1\"\r\n").arg(umlauts), "UTF-16BE", "\xFE\xFF"),
         {{"Warm-up", umlauts}}},
        {"UTF-32 little-endian",
         encoded(QString("Warm-up,\"%1\"\n").arg(umlauts), "UTF-32LE", QByteArray("\xFF\xFE\x00\x00", 4)),
         {{"Warm-up", umlauts}}},
        {"UTF-32 big-endian",
         encoded(QString("Warm-up,\"%1\"\n").arg(umlauts), "UTF-32BE", QByteArray("\x00\x00\xFE\xFF", 4)),
         {{"Warm-up", umlauts}}},
    };
    for (const Case& c : cases) {
        // A new translator for each case keeps the entries of one file from answering for the
        // next.
        UserContentTranslator translator;
        EXPECT_TRUE(translator.loadFromFile(writeFile("Translations.tn", c.file))) << c.what;
        for (const Lookup& lookup : c.lookups)
            EXPECT_EQ(translator.translateUserText(lookup.name), lookup.expected) << c.what << ": " << lookup.name.toStdString();
    }
}

TEST_F(UserContentTranslatorTest, RecordsEveryLookupUntilTheNextLoad)
{
    UserContentTranslator translator;
    const QString path = writeFile("TranslationsDE.tn", "Warm-up,Einsingen\nBass,Bass (de)\n");
    ASSERT_TRUE(translator.loadFromFile(path));

    {
        // The user's own settings are read with the switch on: even known
        // names come back as stored, and nothing is recorded.
        LoadableFromXML::OverlayScope userSettings;
        EXPECT_EQ(translator.translateUserText("Warm-up"), "Warm-up");
        EXPECT_TRUE(translator.getQueried().isEmpty());
    }

    EXPECT_EQ(translator.translateUserText("Warm-up"), "Einsingen");
    EXPECT_EQ(translator.translateUserText("My preset"), "My preset");
    EXPECT_EQ(translator.translateUserText("Warm-up"), "Einsingen");
    // "Bass" was loaded but never asked for, so it is missing here; "My preset" was asked for but
    // has no translation, so its value is empty.
    const QMap<QString, QString> queried = {{"My preset", ""}, {"Warm-up", "Einsingen"}};
    EXPECT_EQ(translator.getQueried(), queried);

    // A new load starts from nothing: the old language's entries and the
    // record are gone.
    ASSERT_TRUE(translator.loadFromFilePath(writeFile("TranslationsPL.tn", "Bass,Bas\n")));
    // Only the new file's entry may be left. "Bass" changes its translation, and "Warm-up", known
    // to the first file alone, is gone.
    const QMap<QString, QString> loaded = {{"Bass", "Bas"}};
    EXPECT_EQ(translator.getTranslations(), loaded);
    EXPECT_TRUE(translator.getQueried().isEmpty());
    EXPECT_EQ(translator.translateUserText("Warm-up"), "Warm-up");
}

TEST_F(UserContentTranslatorTest, UnreadableFilesThrowAndLeaveNothing)
{
    const QString missing = folder.filePath("TranslationsXX.tn");
    const QString notAFile = folder.filePath("AFolder.tn");
    ASSERT_TRUE(QDir(folder.path()).mkdir("AFolder.tn"));

    struct Case { QString path; QString message; };
    // A folder passes the test for existence and fails only when it is opened, hence the two
    // different messages.
    const Case cases[] = {
        {missing, "ERROR: File does not exist: " + missing},
        {notAFile, "ERROR: Could not open file: " + notAFile + " for reading."},
    };
    for (const Case& c : cases) {
        UserContentTranslator translator;
        // A good load and a lookup come first, so that there are entries and a record for the
        // failed load to clear. On a new translator the checks for emptiness would prove nothing.
        ASSERT_TRUE(translator.loadFromFile(writeFile("Translations.tn", "Warm-up,Einsingen\n")));
        translator.translateUserText("Warm-up");
        try {
            translator.loadFromFile(c.path);
            ADD_FAILURE() << "no exception for " << c.path.toStdString();
        } catch (const IOException& error) {
            EXPECT_EQ(error.getMessage(), c.message);
        }
        EXPECT_TRUE(translator.getTranslations().isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(translator.getQueried().isEmpty()) << c.path.toStdString();
        // This lookup comes last because it is recorded itself and would spoil the check of the
        // empty record above.
        EXPECT_EQ(translator.translateUserText("Warm-up"), "Warm-up");
    }
}
