// Settings files that do not load: kept aside under a "broken" name, never
// written over, told in a box of normal size and in one log line.
#include "Platform/LogFile.h"
#include "SettingsFilesTestSupport.h"
#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace SettingsFilesTestSupport;

namespace {

// A settings file as the program writes it (UTF-16LE with a byte-order
// mark), of the text's code units as they are, paired or not.
QByteArray brokenTestUtf16(const QString& text)
{
    // The bytes are put together by hand, low byte first, because a text encoder would replace an
    // unpaired surrogate. '<' (U+003C) becomes 3C 00, and a lone U+DC00 becomes 00 DC.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// Date and time digits, anchored at both ends: a name with a counter such as "-2" after the time
// does not match.
const QRegularExpression brokenNamePattern(QStringLiteral("^UserSettings\\.tn\\.broken-[0-9]{8}-[0-9]{6}$"));

// The names in the folder kept under a "broken" name of the file.
QStringList brokenCopiesIn(const QString& folder, const QString& fileName)
{
    // Hidden files are listed too, so a copy with the hidden attribute is still counted.
    return QDir(folder).entryList({fileName + QStringLiteral(".broken-*")}, QDir::Files | QDir::Hidden);
}

// The log's entries (after the time stamp) that contain the text.
QStringList logEntriesWith(const QString& logPath, const QString& part)
{
    QString text;
    // A log that does not exist yet counts as one without entries.
    if (QFile::exists(logPath)) readTextFile(logPath, text);
    QStringList found;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The first 19 characters are the time stamp; without them an entry starts at its level,
        // as in "(Error)   Settings file ...", and can be compared as a whole.
        if (line.contains(part)) found << line.mid(19);
    }
    return found;
}

} // namespace

class SettingsFilesBrokenTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        logPath = dir.path() + QStringLiteral("/test.log");
        // The log is one shared instance, so it is reset before this test's file is opened and
        // again in TearDown; otherwise entries of one test could reach the file of another.
        LogFile::resetForTesting();
        LogFile::instance()->open(logPath, 3, true);
    }
    void TearDown() override { LogFile::resetForTesting(); }

    // The folder path already ends in a separator, so the name is appended directly.
    QString userFile() const { return folders.userDataFolder + QStringLiteral("UserSettings.tn"); }

    QString logPath;
};

TEST_F(SettingsFilesBrokenTest, BrokenUserSettingsAreKeptByteForByteAndFreshOnesWrittenBeside)
{
    // The shipped defaults say 7 and the valid user file says 3, so the value in the engine after
    // a load tells which of the two is in force.
    writeResource("DefaultSettings.tn", settingsText("<Options levelMeterUpdateFreq=\"7\"/>"));
    const QByteArray valid =
        settingsText("<Options levelMeterUpdateFreq=\"3\" insertSilenceLength=\"1.5\"/><LinLog requiredMax=\"3000\"/>")
            .toUtf8();
    QByteArray garbage;
    // Fixed bytes, the same in each run: 7, 158, 53 and so on. As 151 is odd, every 256 steps pass
    // through all byte values, control characters and zero included.
    for (int i = 0; i < 3000; ++i) garbage.append(char((i * 151 + 7) % 256));
    QByteArray nested = "<?xml version=\"1.0\"?>\n";
    for (int i = 0; i < 200000; ++i) nested.append("<a>");

    // Each row gives the file's bytes and what the box must say about them. In the UTF-16 row,
    // "3000" becomes "30" and a low surrogate with no high one before it.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;  // the start of the reason; null for a file that loads
        const char* because; // a part of the reason
    } cases[] = {
        {"a valid file", valid, nullptr, nullptr},
        {"garbage bytes", garbage, "Line ", ", position "},
        {"a valid file cut in the middle", valid.left(valid.size() / 2), "Line 3, position ", ": "},
        {"an empty file", QByteArray(), "The file is empty.", ""},
        {"200,000 nested elements", nested, "Line 2, position ", ": Elements are nested too deeply"},
        {"invalid UTF-16", brokenTestUtf16(QString::fromUtf8(valid).replace(QStringLiteral("3000"),
                                                                           QStringLiteral("30") + QChar(0xDC00))),
         "Line 3, position ", ": The text is not valid UTF-16: the character U+DC00 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder of the last round's kept copy and newly saved settings. With a copy
        // left over, the count below would be wrong, and two rounds within one second would
        // compete for the same broken name.
        for (const QString& name : QDir(folders.userDataFolder).entryList(QDir::Files))
            QFile::remove(folders.userDataFolder + name);
        {
            // The inner block closes the file before the load, so all bytes are on disk and no
            // open handle stands in the way of a rename.
            QFile file(userFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        }
        // The log grows over all rounds, so the new entry is found by comparing with the count
        // before the load.
        const int loggedBefore = logEntriesWith(logPath, QStringLiteral("did not load")).size();

        std::vector<ShownBox> boxes;
        LoadedUserSettings loaded;
        {
            // The answerer has to live while load() runs, as the boxes appear during that call.
            // Its list is copied out before the block ends and destroys it.
            BoxAnswerer answerer(c.reason ? QStringLiteral("SettingsFilesBroken-") + QString::fromLatin1(c.name).replace(' ', '-')
                                          : QString());
            loaded = load();
            boxes = answerer.boxes;
        }
        // The path is reported for a file that did not load as well, because the save further down
        // writes to it.
        EXPECT_EQ(loaded.path, userFile());
        const QStringList copies = brokenCopiesIn(folders.userDataFolder, QStringLiteral("UserSettings.tn"));
        if (!c.reason) {
            EXPECT_TRUE(loaded.loaded);
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(copies.isEmpty()) << "a file that loads stays where it is";
            EXPECT_EQ(readBytes(userFile()), c.bytes);
            // 3 comes from the user's file; the defaults would have given 7.
            EXPECT_EQ(engine->getOptions().levelMeterUpdateFreq, 3);
            continue;
        }
        EXPECT_FALSE(loaded.loaded);
        EXPECT_EQ(engine->getOptions().levelMeterUpdateFreq, 7) << "the defaults are in force";

        // Kept under its broken name, byte for byte; nothing left in its place.
        ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        EXPECT_TRUE(brokenNamePattern.match(copies[0]).hasMatch()) << copies[0].toStdString();
        const QString kept = folders.userDataFolder + copies[0];
        EXPECT_EQ(readBytes(kept), c.bytes);
        // The file was moved, not copied, so its old name is free for the settings saved below.
        EXPECT_FALSE(QFile::exists(userFile()));

        // One box of normal size, in plain text: where the file went, why,
        // and how it begins.
        ASSERT_EQ(boxes.size(), 1u);
        const ShownBox& box = boxes[0];
        EXPECT_EQ(box.title, QStringLiteral("ERROR"));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_LE(box.size.width(), 800);
        EXPECT_LE(box.size.height(), 600);
        const QString head = QStringLiteral("Error opening ") + userFile() + QStringLiteral(":\r\n");
        ASSERT_TRUE(box.text.startsWith(head + QLatin1String(c.reason))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("The file was kept as ") + kept + QStringLiteral(".")))
            << box.text.toStdString();
        // The text stays short whatever the file's size, even for the 600,000 bytes of nested
        // elements.
        EXPECT_LT(box.text.size(), 1200);
        // The reason is what stands between the heading and the next line feed. The log entry
        // below must repeat it word for word.
        const QString reasonLine = box.text.mid(head.size()).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(reasonLine.contains(QLatin1String(c.because))) << reasonLine.toStdString();
        // More than the fixed part must be there: for ", position " with its 11 characters, the
        // line needs at least 16. The empty file has no such part, and its sentence alone is long
        // enough.
        EXPECT_GT(reasonLine.size(), int(qstrlen(c.because)) + 4) << "the parser's words";
        QString text;
        readTextFile(kept, text);
        // The expected excerpt is made from the kept file with the function that
        // SettingsTextExcerptTest checks on its own, so here only its place in the box is in
        // question.
        const QString excerpt = settingsTextExcerpt(text);
        EXPECT_LE(excerpt.size(), 200);
        for (const QChar ch : excerpt) {
            EXPECT_FALSE(ch.category() == QChar::Other_Control || ch.isSurrogate()) << int(ch.unicode());
        }
        // An empty file has nothing to quote, so the heading must be missing too.
        const int excerptAt = box.text.indexOf(QStringLiteral("The file begins with:\n"));
        if (text.isEmpty()) {
            EXPECT_EQ(excerptAt, -1);
        } else {
            ASSERT_GE(excerptAt, 0) << box.text.toStdString();
            // The heading is 22 characters long with its line feed. Line feeds after it can only
            // come from wrapping, since the excerpt holds its own line ends as escapes; taking
            // them out gives the excerpt back.
            EXPECT_EQ(box.text.mid(excerptAt + 22).remove(QLatin1Char('\n')), excerpt);
        }

        // The reason goes to the log, in one line.
        const QStringList logged = logEntriesWith(logPath, QStringLiteral("did not load"));
        ASSERT_EQ(logged.size(), loggedBefore + 1);
        EXPECT_EQ(logged.last(), QStringLiteral("(Error)   Settings file '") + userFile() + QStringLiteral("' did not load (kept as '")
                                     + kept + QStringLiteral("'): ") + reasonLine);

        // The settings written at exit go beside the kept file.
        QString tag = loaded.tag;
        // Saves to the path the load reported, which is free since the move, and then checks that
        // the kept copy did not change.
        EXPECT_TRUE(saveUserSettings(loaded.path, tag, global));
        EXPECT_TRUE(readSettings(userFile()).contains(QStringLiteral("<Tonalis ")));
        EXPECT_EQ(readBytes(kept), c.bytes);
    }
}

TEST_F(SettingsFilesBrokenTest, OnlyFilesOfTheUserFolderAreMovedAside)
{
    // Shipped files are not the user's to lose, and the program never writes
    // them: a broken one is told about and left in place.
    const QByteArray broken = "<Tonalis releaseVersion=\"7\"><Options levelMeterUpdateFreq=";
    // The same cut-off text goes into a shipped file and into a file of the user's folder, so the
    // folder alone decides what happens to each.
    writeResource("DefaultSettings.tn", QString::fromUtf8(broken));
    writeUser("DefaultSliderLayout.tn", QString::fromUtf8(broken));
    BoxAnswerer answerer;
    load();
    // The checks below rely on the order: the box for the settings comes first, the one for the
    // slider layout second. Stopping here also keeps the indexing within the list.
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(readBytes(folders.resourcesFolder + "DefaultSettings.tn"), broken);
    EXPECT_TRUE(brokenCopiesIn(folders.resourcesFolder, QStringLiteral("DefaultSettings.tn")).isEmpty());
    EXPECT_FALSE(answerer.boxes[0].text.contains(QStringLiteral("kept as")));
    // The user's own slider layout is kept aside like the user's settings.
    const QStringList copies = brokenCopiesIn(folders.userDataFolder, QStringLiteral("DefaultSliderLayout.tn"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(folders.userDataFolder + copies[0]), broken);
    EXPECT_TRUE(answerer.boxes[1].text.startsWith(QStringLiteral("Error opening ") + folders.userDataFolder
                                                  + QStringLiteral("DefaultSliderLayout.tn:\r\n")));
    EXPECT_TRUE(answerer.boxes[1].text.contains(QStringLiteral("kept as ") + folders.userDataFolder + copies[0]));
}

TEST_F(SettingsFilesBrokenTest, KeptNamesNeverReplaceAnotherFile)
{
    const QString path = folders.userDataFolder + QStringLiteral("UserSettings.tn");
    // A fixed time makes the broken name predictable: 4 March 2026, 05:06:07 gives
    // "broken-20260304-050607".
    const QDateTime start(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString first = path + QStringLiteral(".broken-20260304-050607");
    writeText(first, QStringLiteral("kept at an earlier start of the same second"));

    // The order of the steps matters. The plain name is taken from the start, so the first move
    // gets "-2"; that file stays, so the next move finds both names taken and gets "-3".
    const struct { const char* content; QString expected; } steps[] = {
        {"second", first + QStringLiteral("-2")},
        {"third", first + QStringLiteral("-3")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.content);
        writeText(path, QString::fromLatin1(step.content));
        EXPECT_EQ(keepBrokenSettingsFile(path, start), step.expected);
        EXPECT_EQ(readBytes(step.expected), QByteArray(step.content));
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(readBytes(first), QByteArray("kept at an earlier start of the same second"));

    QString error;
    // The last step moved the file away, so there is nothing at the path: the result is an empty
    // name, and the error text is filled in.
    EXPECT_EQ(keepBrokenSettingsFile(path, start, &error), QString()) << "nothing there to keep";
    EXPECT_FALSE(error.isEmpty());
}

TEST(SettingsTextExcerptTest, ControlCharactersAreEscapedAndTheLengthKept)
{
    // Together the two halves are one character, U+1D11E; either half alone is invalid and has to
    // be escaped.
    const QChar high(0xD834), low(0xDD1E);
    // Line ends and tabs get short escapes, other control characters up to U+00FF two hex digits,
    // the rest four. The limit of 200 counts the characters of the result, and nothing is cut in
    // half: after 198 characters a four-character "\x01" would reach 202 and is dropped, and after
    // 199 a surrogate pair would reach 201.
    const struct {
        const char* name;
        QString text;
        QString excerpt;
    } cases[] = {
        {"line ends and tabs", QStringLiteral("<a>\r\n\t<b/>"), QStringLiteral("<a>\\r\\n\\t<b/>")},
        {"other control characters", QString(QChar(1)) + QChar(0x1B) + QChar(0x7F) + QChar(0x85),
         QStringLiteral("\\x01\\x1B\\x7F\\x85")},
        {"line separators", QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\\u2028\\u2029")},
        {"unpaired surrogates", QString(high) + QStringLiteral("x") + low, QStringLiteral("\\uD834x\\uDD1E")},
        {"a pair is kept whole", QString(high) + low + QStringLiteral("\u00FC"), QString(high) + low + QStringLiteral("\u00FC")},
        {"long text: 200 characters", QString(300, QLatin1Char('x')), QString(200, QLatin1Char('x'))},
        {"an escape that does not fit is left out", QString(198, QLatin1Char('x')) + QChar(1),
         QString(198, QLatin1Char('x'))},
        {"a pair that does not fit is left out", QString(199, QLatin1Char('x')) + high + low,
         QString(199, QLatin1Char('x'))},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsTextExcerpt(c.text), c.excerpt);
    }
}
