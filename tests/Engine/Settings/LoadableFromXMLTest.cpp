/*
 * Tests the base class of settings records by writing small records to text and files, reading
 * them back and checking values and error messages. SampleRecord carries typed values and counts
 * its reads; AbRecord has a fixed output for comparing exact text. A load decodes, parses and
 * checks the release version before the record's read runs, so a refused text must leave the
 * fields alone. Loading also touches shared state, the static release version and the thread's
 * locale guard count, which tests check after success and failure. Later tests cover the value
 * readers, the exception messages and the guard itself.
 */
#include "Settings/LoadableFromXML.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "SettingsTestSupport.h"
#include "TestSupport.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <memory>
#include <mutex>
#include <thread>

using AdvXMLParser::Element;

namespace {

// A record with one value of each common kind.
class SampleRecord : public LoadableFromXML
{
public:
    // The starting values differ from the ones the tests load, so a field that was not read can be
    // told from one that was.
    int32_t count = 1;
    double ratio = 0.5;
    QString label = QStringLiteral("start");
    bool enabled = false;
    // Counts calls of read, which shows whether a refused text was stopped before the record saw
    // it. Comparing fields alone could not tell a skipped read from one that found nothing.
    int reads = 0;

    void read(Element& element) override
    {
        // No field is reset first, and the readers leave their target alone when the attribute is
        // missing. A second load therefore overlays the first one.
        ++reads;
        readInt(element.findAttribute(QStringLiteral("count")), count);
        readDouble(element.findAttribute(QStringLiteral("ratio")), ratio);
        readString(element.findAttribute(QStringLiteral("label")), label);
        readBoolValue(element.findAttribute(QStringLiteral("enabled")), enabled);
    }
    void write(Element& element) override
    {
        element.getOrAddAttribute(QStringLiteral("count"))->setIntValue(count);
        element.getOrAddAttribute(QStringLiteral("ratio"))->setDoubleValue(ratio);
        element.getOrAddAttribute(QStringLiteral("label"))->setText(label);
        element.getOrAddAttribute(QStringLiteral("enabled"))->setBoolValue(enabled);
    }
    QString getElementName() const override { return QStringLiteral("Sample"); }
};

// A record that writes the attributes a and b.
class AbRecord : public LoadableFromXML
{
public:
    void read(Element&) override {}
    void write(Element& element) override
    {
        // The values are constant and in a fixed order, so the tests can compare the whole output
        // and see where the release version lands among the attributes.
        element.getOrAddAttribute(QStringLiteral("a"))->setText(QStringLiteral("1"));
        element.getOrAddAttribute(QStringLiteral("b"))->setText(QStringLiteral("2"));
    }
    QString getElementName() const override { return QStringLiteral("Ab"); }
};

QByteArray readSavedBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array, so the caller has to check the size
    // before it looks at single bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// The calling thread's decimal separator as the C library formats numbers.
std::string decimalPoint()
{
    char buffer[32];
    // 1.5 prints as "1.5" or "1,5" depending on the locale in force on this thread, and the
    // character at index 1 is the separator.
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    return std::string(buffer).substr(1, 1);
}

// The first German locale (comma separator) the system has; a
// ThreadLocaleScope of the name is not valid when it has none.
const char* germanLocaleName()
{
    // The same locale has different spellings on different systems, so the names are tried in
    // turn. If none works the first name is returned anyway, and the caller finds out from
    // isValid() on its own scope.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (ThreadLocaleScope(name).isValid())  // switches and at once back
            return name;
    }
    return "de_DE.UTF-8";
}

class LoadableFromXMLTest : public SettingsFileFixture
{
};

// --- Writing -------------------------------------------------------------------

TEST_F(LoadableFromXMLTest, WriteToTextWithoutRootNamePutsVersionAfterTheRecordsAttributes)
{
    AbRecord record;
    // The old content shows that writeToText replaces the string and does not append to it.
    QString out = QStringLiteral("old");
    record.writeToText(out, true);
    EXPECT_EQ(out, declaration + QStringLiteral("<Ab a=\"1\" b=\"2\" releaseVersion=\"7\"/>"));

    auto document = parse(out);
    EXPECT_EQ(attributeNames(*document->getRoot()), QStringList({"a", "b", "releaseVersion"}));
}

TEST_F(LoadableFromXMLTest, WriteToTextWithRootNameNestsTheRecord)
{
    AbRecord record;
    QString out;
    // With a root name the record becomes a child of that root, and the version moves from the
    // record's element to the root. The record's own attributes stay as they are.
    const QString rootName = QStringLiteral("R");
    record.writeToText(out, true, &rootName);
    EXPECT_EQ(out, declaration + QStringLiteral("<R releaseVersion=\"7\">\n  <Ab a=\"1\" b=\"2\"/>\n</R>"));

    auto document = parse(out);
    const Element* root = document->getRoot();
    EXPECT_EQ(attributeNames(*root), QStringList({"releaseVersion"}));
    EXPECT_EQ(childElementNames(*root), QStringList({"Ab"}));
}

TEST_F(LoadableFromXMLTest, WriteToTextWithoutVersionFlagHasNoVersion)
{
    AbRecord record;
    QString out;
    record.writeToText(out, false);
    EXPECT_EQ(out, declaration + QStringLiteral("<Ab a=\"1\" b=\"2\"/>"));
}

TEST_F(LoadableFromXMLTest, BaseDefaults)
{
    AbRecord record;
    EXPECT_TRUE(record.isNotDefault());
    // The qualified call goes past the override in AbRecord and reaches the base class's own name.
    EXPECT_EQ(record.LoadableFromXML::getElementName(), QStringLiteral("Element"));
    EXPECT_TRUE(record.getValueDescription().isEmpty());
}

TEST_F(LoadableFromXMLTest, ValuesSurviveTextRoundTripWithDecimalPoint)
{
    // A comma locale on this thread must not leak into the settings text.
    ThreadLocaleScope german(germanLocaleName());

    // The last value needs 17 significant digits. Doubles of this size lie about 1.5e-8 apart, so
    // the 16 digits 123456789.0000001 would read back as a neighbouring double and fail the exact
    // comparison below.
    const double values[] = {0.1, 1234.5678, -2.5, 1e-9, 123456789.000000119};
    for (double value : values) {
        SampleRecord written;
        written.ratio = value;
        written.count = -17;
        // The characters <, & and the double quote have a meaning in XML, so the label comes back
        // unchanged only if the writer escapes them and the parser undoes it.
        written.label = QStringLiteral("a<b & \"c\"");
        written.enabled = true;
        QString text;
        written.writeToText(text, true);
        // Nothing else in the record contains a comma, so one in the text could only come from a
        // number written with the wrong decimal separator.
        EXPECT_FALSE(text.contains(QLatin1Char(','))) << text.toStdString();

        SampleRecord read;
        ASSERT_TRUE(read.loadFromText(text));
        EXPECT_EQ(read.ratio, value) << text.toStdString();
        EXPECT_EQ(read.count, -17);
        EXPECT_EQ(read.label, written.label);
        EXPECT_TRUE(read.enabled);
    }
    if (german.isValid()) {
        // The guard's end returns the thread to the process-wide locale.
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
    }
    // Both writing and loading must have given back their guards by now, or later code on this
    // thread would keep running in the guard's locale.
    EXPECT_EQ(LocaleGuard::getCount(), 0);
}

TEST_F(LoadableFromXMLTest, SaveToFileWritesUtf16WithBomAndCreatesFolders)
{
    SampleRecord written;
    written.count = 42;
    written.ratio = 0.25;
    // The snowman lies outside Latin-1, so the label would not survive a detour through an 8-bit
    // Latin-1 string.
    written.label = QStringLiteral("\u00e9t\u00e9 \u2603");
    // Neither a nor a/b has been made by this test, so saveToFile has to create both levels.
    const QString file = path(QStringLiteral("a/b/settings.tn"));
    written.saveToFile(file);

    const QByteArray bytes = readSavedBytes(file);
    // A fatal check, because the lines below index the first four bytes.
    ASSERT_GE(bytes.size(), 4);
    // FF FE is the byte order mark of little-endian UTF-16. The first character must then follow
    // with its low byte first, which for '<' means 3C 00.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    EXPECT_EQ(bytes[2], '<');
    EXPECT_EQ(bytes[3], '\0');
    QString expected;
    written.writeToText(expected, true);
    // The text as written, but its declaration names the encoding the file
    // is in, so that a standard XML reader takes the file too.
    ASSERT_TRUE(expected.startsWith(declaration));
    // Just the declaration at the start is exchanged, so the rest of the file must match the
    // in-memory text character by character.
    expected.replace(0, declaration.size(), fileDeclaration);
    // The two bytes of the mark are skipped, and the remaining byte count is halved because
    // fromUtf16 expects a length in 16-bit units.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const ushort*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
              expected);
    // An independent parser confirms that the declared encoding fits the bytes. On a system
    // without xmllint this step is left out and the test still passes.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (!xmllint.isEmpty()) {
        QProcess check;
        check.start(xmllint, {QStringLiteral("--noout"), file});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    }

    SampleRecord read;
    EXPECT_TRUE(read.loadFromFile(file));
    EXPECT_EQ(read.count, 42);
    EXPECT_EQ(read.ratio, 0.25);
    EXPECT_EQ(read.label, written.label);
}

TEST_F(LoadableFromXMLTest, Utf8FilesWithAndWithoutBomAreRead)
{
    // The letters ü and ß take two bytes each in UTF-8, so reading the file in an 8-bit encoding
    // would give a longer, different label.
    const QByteArray body = QStringLiteral("<Sample count=\"9\" label=\"gr\u00fc\u00df\"/>").toUtf8();
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"plain.tn", body},
        {"bom.tn", QByteArray("\xEF\xBB\xBF") + body},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        writeBytes(file, c.bytes);
        SampleRecord record;
        EXPECT_TRUE(record.loadFromFilePath(file)) << c.name;
        EXPECT_EQ(record.count, 9) << c.name;
        EXPECT_EQ(record.label, QStringLiteral("gr\u00fc\u00df")) << c.name;
    }
}

TEST_F(LoadableFromXMLTest, SaveToUnwritablePathThrowsIOException)
{
    // A regular file stands where a folder would be needed, so the folder cannot be created.
    // Unlike a permission bit, this also stops a privileged user.
    const QString blocker = path(QStringLiteral("file"));
    writeBytes(blocker, "x");
    SampleRecord record;
    EXPECT_THROW(record.saveToFile(blocker + QStringLiteral("/inside.tn")), IOException);
}

// --- Loading -------------------------------------------------------------------

TEST_F(LoadableFromXMLTest, ReleaseVersionDecidesWhetherTheTextIsRead)
{
    // The program's own version is 7 here. A higher number is refused, an equal or lower one is
    // read, and a missing or empty one counts as 7. Spaces around the number are ignored, so " 6 "
    // gives 6. In the refused rows count stays at its default of 1.
    const struct {
        const char* text;
        bool throws;
        int version;
        int count;
    } cases[] = {
        {"<Sample releaseVersion=\"8\" count=\"5\"/>", true, 8, 1},
        {"<Sample releaseVersion=\"12345\" count=\"5\"/>", true, 12345, 1},
        {"<Sample releaseVersion=\"7\" count=\"5\"/>", false, 7, 5},
        {"<Sample count=\"5\"/>", false, 7, 5},
        {"<Sample releaseVersion=\"3\" count=\"5\"/>", false, 3, 5},
        {"<Sample releaseVersion=\"\" count=\"5\"/>", false, 7, 5},
        {"<Sample releaseVersion=\" 6 \" count=\"5\"/>", false, 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 2, a number that no row expects, shows that the load itself sets the
        // static version. Without this a row could pass on what the row before it left behind.
        LoadableFromXML::currentReleaseVersion = 2;
        SampleRecord record;
        if (c.throws) {
            try {
                record.loadFromText(QString::fromLatin1(c.text));
                // ADD_FAILURE does not leave the function, so the remaining rows still run.
                ADD_FAILURE() << "no exception";
            } catch (const InvalidXMLException& e) {
                EXPECT_EQ(e.getCode(), 10);
                EXPECT_EQ(e.getMessage(), QStringLiteral("The file you are trying to load was created with a "
                                                         "version of the program that is more recent than yours."));
            }
            // The version check comes before read, so a newer text cannot leave the record half
            // filled.
            EXPECT_EQ(record.reads, 0);
        } else {
            EXPECT_TRUE(record.loadFromText(QString::fromLatin1(c.text)));
            EXPECT_EQ(record.reads, 1);
        }
        EXPECT_EQ(record.count, c.count);
        // The text's version is stored even when the load is refused: after the first row the
        // static holds 8, not 7.
        EXPECT_EQ(LoadableFromXML::currentReleaseVersion, c.version);
        EXPECT_EQ(LocaleGuard::getCount(), 0);
    }
}

TEST_F(LoadableFromXMLTest, ChildNameSelectsTheChildOrNothing)
{
    // The root has a count of its own, so reading the wrong element would show as 1000. Of the two
    // Sample children the first is taken, which gives 3.
    const QString text = QStringLiteral("<Root count=\"1000\"><Other count=\"2\"/><Sample count=\"3\"/>"
                                        "<Sample count=\"4\"/></Root>");
    const QString present = QStringLiteral("Sample");
    const QString absent = QStringLiteral("Missing");

    SampleRecord withChild;
    EXPECT_TRUE(withChild.loadFromText(text, &present));
    EXPECT_EQ(withChild.count, 3);

    SampleRecord withoutChild;
    // A missing child is not an error: the load returns true and read is not called, so a caller
    // cannot learn from the result whether something was read.
    EXPECT_TRUE(withoutChild.loadFromText(text, &absent));
    EXPECT_EQ(withoutChild.reads, 0);
    EXPECT_EQ(withoutChild.count, 1);
}

TEST_F(LoadableFromXMLTest, RootNameIsNotChecked)
{
    // The record calls itself Sample, yet a root named Anything is read as well. Callers that care
    // about the element name have to check it themselves.
    SampleRecord record;
    EXPECT_TRUE(record.loadFromText(QStringLiteral("<Anything count=\"4\"/>")));
    EXPECT_EQ(record.count, 4);
}

TEST_F(LoadableFromXMLTest, ReadingOverlaysOnlyWhatTheTextHolds)
{
    SampleRecord record;
    // count and label come from the first text and ratio from the second, which would otherwise
    // have put count back to 1. For a clean state use a new record.
    record.loadFromText(QStringLiteral("<Sample count=\"4\" label=\"first\"/>"));
    record.loadFromText(QStringLiteral("<Sample ratio=\"2.5\"/>"));
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(record.label, QStringLiteral("first"));
    EXPECT_EQ(record.ratio, 2.5);
}

TEST_F(LoadableFromXMLTest, LengthLimitsTheParsedText)
{
    const QString text = QStringLiteral("<Sample count=\"4\"/>garbage");
    SampleRecord record;
    // 19 is the length of the element alone, so the parser does not get to see the garbage behind
    // it.
    EXPECT_TRUE(record.loadFromText(text, nullptr, 19));
    EXPECT_EQ(record.count, 4);

    SampleRecord nul;
    // A NUL character ends the text as well, even when no length is passed.
    EXPECT_TRUE(nul.loadFromText(QStringLiteral("<Sample count=\"6\"/>") + QChar(0) + QStringLiteral("junk")));
    EXPECT_EQ(nul.count, 6);

    SampleRecord whole;
    // Without a limit the characters after the root element are a parsing error, which shows that
    // the two loads above really stopped early.
    EXPECT_THROW(whole.loadFromText(text), AdvXMLParser::ParsingException);
}

TEST_F(LoadableFromXMLTest, EmptyAndBrokenTexts)
{
    SampleRecord record;
    // An empty text is reported by the return value and not by an exception. A text that begins
    // with a NUL counts as empty too, although its QString is not.
    EXPECT_FALSE(record.loadFromText(QString()));
    EXPECT_FALSE(record.loadFromText(QString(QChar(0)) + QStringLiteral("<Sample/>")));
    EXPECT_EQ(record.reads, 0);
    EXPECT_THROW(record.loadFromText(QStringLiteral("<Sample")), AdvXMLParser::ParsingException);
    EXPECT_EQ(LocaleGuard::getCount(), 0);

    // The two functions answer differently for an empty text: loadFromText returns false because
    // nothing was read, tryLoadFromText returns true because nothing failed.
    EXPECT_TRUE(record.tryLoadFromText(QString()));
    // Here a parsing error and a version that is too new both turn into false, where loadFromText
    // would throw.
    EXPECT_FALSE(record.tryLoadFromText(QStringLiteral("<Sample")));
    EXPECT_FALSE(record.tryLoadFromText(QStringLiteral("<Sample releaseVersion=\"9\"/>")));
    EXPECT_TRUE(record.tryLoadFromText(QStringLiteral("<Sample count=\"8\"/>")));
    EXPECT_EQ(record.count, 8);
}

TEST_F(LoadableFromXMLTest, ExceptionFromReadReleasesTheGuard)
{
    // Overriding read is enough, because the base class supplies the other members.
    class Throwing : public LoadableFromXML
    {
    public:
        void read(Element&) override { throw NMException(QStringLiteral("bad")); }
    } record;
    // The exception leaves read while the load holds its locale guard, so the guard must be
    // released during unwinding. A count left at 1 would keep the thread in the guard's locale.
    EXPECT_THROW(record.loadFromText(QStringLiteral("<x/>")), NMException);
    EXPECT_EQ(LocaleGuard::getCount(), 0);
    EXPECT_FALSE(record.tryLoadFromText(QStringLiteral("<x/>")));
}

TEST_F(LoadableFromXMLTest, DocumentReleaseVersion)
{
    // A missing, empty or unreadable version gives 0 here, unlike in a load, where a missing one
    // counts as the program's own. Negative numbers are passed on as they are.
    const struct { const char* text; int version; } cases[] = {
        {"<a releaseVersion=\"5\"/>", 5},
        {"<a/>", 0},
        {"<a releaseVersion=\"\"/>", 0},
        {"<a releaseVersion=\"x\"/>", 0},
        {"<a releaseVersion=\"-3\"/>", -3},
    };
    for (const auto& c : cases) {
        auto document = parse(QString::fromLatin1(c.text));
        EXPECT_EQ(LoadableFromXML::getDocumentReleaseVersion(*document), c.version) << c.text;
    }
    // A document without a root element must be handled too and gives 0.
    AdvXMLParser::Document empty;
    EXPECT_EQ(LoadableFromXML::getDocumentReleaseVersion(empty), 0);
}

// --- Files and their error messages --------------------------------------------

TEST_F(LoadableFromXMLTest, NewerFileGetsFileContextInItsMessage)
{
    const QString file = path(QStringLiteral("newer.tn"));
    writeBytes(file, (declaration + QStringLiteral("<Sample releaseVersion=\"8\" count=\"5\"/>\n")).toUtf8());
    SampleRecord record;
    try {
        record.loadFromFile(file);
        FAIL() << "no exception";
    } catch (const InvalidXMLException& e) {
        // The message names the file and the place, quotes the line and ends with the reason. The
        // quoted line stops before its line feed.
        EXPECT_EQ(e.getMessage(), QStringLiteral("Error in file '") + file
                                      + QStringLiteral("' at line 2, position 0:\n"
                                                       "<Sample releaseVersion=\"8\" count=\"5\"/>\n"
                                                       "The file you are trying to load was created with a version "
                                                       "of the program that is more recent than yours."));
        EXPECT_EQ(e.getLine(), 2);
        EXPECT_EQ(e.getColumn(), 0);
        EXPECT_EQ(e.getOffset(), declaration.size());
    }
    EXPECT_EQ(record.reads, 0);
    EXPECT_EQ(record.count, 1);
}

TEST_F(LoadableFromXMLTest, ParsingErrorsBecomeInvalidXmlWithTheLine)
{
    const struct {
        const char* text;
        const char* expected;  // after the file name
    } cases[] = {
        // On the first line the computed start of the line is -1: it is raised to 0.
        {"<a x=1/>", "' at line 1, position 7:\n<a x=1/>\nInvalid value of the attribute"},
        {"<a>\n<b>\n<c x=1/></b></a>", "' at line 3, position 6:\n<c x=1/></b></a>\nInvalid value of the attribute"},
        {"<a>\n<b/>\n</c>\n</a>\n", "' at line 3, position 3:\n</c>\nThe end tag has not the same name as the start tag"},
    };
    for (const auto& c : cases) {
        const QString file = path(QStringLiteral("broken.tn"));
        writeBytes(file, QByteArray(c.text));
        SampleRecord record;
        try {
            record.loadFromFile(file);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const InvalidXMLException& e) {
            EXPECT_EQ(e.getMessage(), QStringLiteral("XML Parsing Error in file '") + file + QString::fromLatin1(c.expected));
            // For parsing errors the place stands in the message alone and the getters stay 0.
            // Code that wants the line as a number cannot rely on getLine() here.
            EXPECT_EQ(e.getLine(), 0);
            EXPECT_EQ(e.getOffset(), 0);
        }
    }
}

TEST_F(LoadableFromXMLTest, TextsThatAreNotValidUtf16AreRefusedWithThePlace)
{
    // The UTF-16 forms of a file hand every code unit through as it is; a
    // surrogate without its other half must not be read, nor written back.
    const auto utf16le = [](const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        // The loop goes by 16-bit code unit, so half of a pair is written out unchanged. UTF-8 has
        // no valid form for such a half, which is why these files are UTF-16.
        for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    };
    const auto utf16be = [](const QString& text) {
        QByteArray bytes("\xFE\xFF", 2);
        for (const QChar c : text) bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return bytes;
    };
    // Together, in this order, the two units stand for one character: 0x10000 + 0x34 * 0x400 +
    // 0x11E = U+1D11E. Either one alone, or both swapped, is invalid.
    const QChar high(0xD834), low(0xDD1E);
    const struct {
        const char* name;
        QByteArray bytes;
        int line, column;
        const char* unit;
    } cases[] = {
        {"a lone high surrogate in a value (LE)",
         utf16le(QStringLiteral("<Sample label=\"a") + high + QStringLiteral("b\" count=\"5\"/>")), 1, 17, "D834"},
        {"a lone low surrogate on the second line (BE)",
         utf16be(QStringLiteral("<Sample\n count=\"5\" label=\"") + low + QStringLiteral("\"/>")), 2, 19, "DD1E"},
        {"a high surrogate at the very end",
         utf16le(QStringLiteral("<Sample count=\"5\"/>") + high), 1, 20, "D834"},
        {"a pair in the wrong order",
         utf16le(QStringLiteral("<Sample label=\"") + low + high + QStringLiteral("\"/>")), 1, 16, "DD1E"},
    };
    const QString file = path(QStringLiteral("unpaired.tn"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, c.bytes);
        SampleRecord record;
        try {
            record.loadFromFile(file);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidXMLException& e) {
            const QString place = QStringLiteral("Line %1, position %2: ").arg(c.line).arg(c.column);
            // getReason() gives the place and the cause without the file name, while getMessage()
            // also names the file.
            EXPECT_EQ(e.getReason(), place + QStringLiteral("The text is not valid UTF-16: the character U+")
                                         + QLatin1String(c.unit)
                                         + QStringLiteral(" is half of a surrogate pair without its other half."));
            EXPECT_TRUE(e.getMessage().startsWith(QStringLiteral("Invalid text in file '") + file
                                                  + QStringLiteral("' at line %1, position %2:\n").arg(c.line).arg(c.column)))
                << e.getMessage().toStdString();
            // Unlike for parsing errors, the getters hold the place here, the same one as in the
            // text.
            EXPECT_EQ(e.getLine(), c.line);
            EXPECT_EQ(e.getColumn(), c.column);
        }
        // The whole text is checked before parsing, so a bad unit at the very end, as in the third
        // row, still keeps the record untouched.
        EXPECT_EQ(record.reads, 0);
        EXPECT_EQ(record.count, 1);
    }

    // A proper pair is a character like any other.
    writeBytes(file, utf16le(QStringLiteral("<Sample label=\"") + high + low + QStringLiteral("\" count=\"5\"/>")));
    SampleRecord record;
    EXPECT_TRUE(record.loadFromFile(file));
    // The pair arrives as two QChars in the order in which they were written.
    EXPECT_EQ(record.label, QString(high) + low);
    EXPECT_EQ(record.count, 5);
}

TEST_F(LoadableFromXMLTest, ReasonSaysWhatIsWrongInOneLineWithoutTheText)
{
    const QString longLine = QStringLiteral("<Sample label=\"") + QString(5000, QLatin1Char('x'));
    const struct {
        const char* name;
        QString text;
        QString reason;
    } cases[] = {
        {"a cut file", declaration + longLine, QStringLiteral("Line 2, position 5015: Unexpected end of document")},
        {"a newer file", declaration + QStringLiteral("<Sample releaseVersion=\"8\"/>"),
         QStringLiteral("Line 2, position 0: The file you are trying to load was created with a version of the "
                        "program that is more recent than yours.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("reason.tn"));
        writeBytes(file, c.text.toUtf8());
        SampleRecord record;
        try {
            record.loadFromFile(file);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidXMLException& e) {
            EXPECT_EQ(e.getReason(), c.reason);
            EXPECT_FALSE(e.getReason().contains(QLatin1Char('\n')));
        }
    }
    // Without a place there is only the text.
    Element element(QStringLiteral("Options"), nullptr);
    EXPECT_EQ(InvalidXMLException(&element, 0, QString()).getReason(),
              QStringLiteral("<Options> is unexpected in this context"));
}

TEST_F(LoadableFromXMLTest, MissingFileThrowsIOException)
{
    SampleRecord record;
    // A missing file is reported as an IOException from both functions and not as invalid XML, so
    // callers can tell "not there" from "not readable as settings".
    EXPECT_THROW(record.loadFromFile(path(QStringLiteral("missing.tn"))), IOException);
    EXPECT_THROW(record.loadFromFilePath(path(QStringLiteral("missing.tn"))), IOException);
}

TEST_F(LoadableFromXMLTest, LoadFromFileWithFallbackSaysWhatItRead)
{
    const QString good = path(QStringLiteral("good.tn"));
    const QString fallback = path(QStringLiteral("fallback.tn"));
    const QString broken = path(QStringLiteral("broken.tn"));
    const QString brokenFallback = path(QStringLiteral("brokenFallback.tn"));
    const QString missing = path(QStringLiteral("missing.tn"));
    writeBytes(good, "<Sample count=\"10\"/>");
    writeBytes(fallback, "<Sample count=\"20\"/>");
    // The tag is not closed, so this file fails in the parser. The broken fallback below is
    // well-formed and fails on its version instead, which covers both kinds of failure.
    writeBytes(broken, "<Sample count=\"30\"");
    writeBytes(brokenFallback, "<Sample releaseVersion=\"8\" count=\"40\"/>");

    using Outcome = LoadableFromXML::LoadOutcome;
    // The fallback is used just when the primary does not exist. A missing primary writes no error
    // to the log, even with no fallback given, but a fallback that was named and is missing does.
    // In the failed rows count keeps its default of 1.
    const struct {
        const char* name;
        QString primary;
        const QString* fallbackPath;
        Outcome outcome;
        int count;
        const char* logged;  // a part of the logged error, or null for no log line
    } cases[] = {
        {"good primary", good, &fallback, Outcome::Primary, 10, nullptr},
        {"missing primary", missing, &fallback, Outcome::Fallback, 20, nullptr},
        {"missing primary, no fallback", missing, nullptr, Outcome::Failed, 1, nullptr},
        // A broken primary must not silently turn into the fallback.
        {"broken primary", broken, &fallback, Outcome::Failed, 1, "XML Parsing Error in file '"},
        {"broken fallback", missing, &brokenFallback, Outcome::Failed, 1, "more recent than yours"},
        {"missing fallback", missing, &missing, Outcome::Failed, 1, "missing.tn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString logPath = path(QStringLiteral("test.log"));
        // Each row gets its own log, opened before the load so that an error written during it is
        // caught.
        LogFile::instance()->open(logPath, 1, true);
        SampleRecord record;
        EXPECT_EQ(record.loadFromFileWithFallback(c.primary, c.fallbackPath), c.outcome);
        EXPECT_EQ(record.count, c.count);
        // The log has to be closed before the test reads the file, and the file is removed at the
        // end of the row so that an old error cannot satisfy the next one.
        LogFile::resetForTesting();

        QString log;
        // If no log file was created, the string stays empty, which suits the rows that expect no
        // error.
        if (QFile::exists(logPath)) readTextFile(logPath, log);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("(Error)"))) << log.toStdString();
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("(Error)"))) << log.toStdString();
        }
        QFile::remove(logPath);
    }
}

// --- Readers -------------------------------------------------------------------

TEST_F(LoadableFromXMLTest, ReadersConvertAttributeValues)
{
    // The readers are called directly here, without a load around them that would hold the guard.
    // The test has to hold one itself, or the number results would depend on the thread's locale.
    LocaleGuard guard;
    auto document = parse(QStringLiteral(
        "<r i=\" -12 \" u=\"-1\" d=\"1.25e3\" comma=\"1,5\" f=\"0.1\" big=\"1e300\" t=\"true\" T=\"True\" one=\"1\""
        " s=\" text \" ref=\"a&amp;b\"><n> 12 </n><m>3<!-- c --></m></r>"));
    Element& root = *document->getRoot();
    auto attribute = [&](const char* name) { return root.findAttribute(QString::fromLatin1(name)); };

    int32_t i = 5;
    LoadableFromXML::readInt(attribute("i"), i);
    EXPECT_EQ(i, -12);
    readIntValue(attribute("u"), i);
    EXPECT_EQ(i, -1);
    uint32_t u = 0;
    LoadableFromXML::readUnsigned(attribute("u"), u);
    // "-1" wraps around to 2^32 - 1 and is not refused, so a caller that needs a range has to
    // check it after reading.
    EXPECT_EQ(u, 4294967295u);
    double d = 0;
    LoadableFromXML::readDouble(attribute("d"), d);
    EXPECT_EQ(d, 1250.0);
    LoadableFromXML::readDouble(attribute("comma"), d);
    // Conversion stops at the first character that does not fit: "1,5" gives 1 and not 1.5,
    // without an error.
    EXPECT_EQ(d, 1.0);  // inside the guard only "." separates
    float f = 0;
    LoadableFromXML::readFloat(attribute("f"), f);
    EXPECT_EQ(f, 0.1f);
    LoadableFromXML::readFloat(attribute("big"), f);
    // 1e300 is beyond the range of float. The result is infinity, not the 0.1 from the read
    // before, so the target does change.
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    bool b = false;
    readBoolValue(attribute("t"), b);
    EXPECT_TRUE(b);
    readBoolValue(attribute("T"), b);
    // Only the exact text "true" gives true. "True" and "1" set the flag to false; they do not
    // leave it as it was, which is why b is set to true before the last read.
    EXPECT_FALSE(b);
    b = true;
    readBoolValue(attribute("one"), b);
    EXPECT_FALSE(b);
    QString s;
    LoadableFromXML::readString(attribute("s"), s);
    // Spaces at both ends are removed, so a text whose outer spaces matter cannot be kept in such
    // an attribute.
    EXPECT_EQ(s, QStringLiteral("text"));
    LoadableFromXML::readString(attribute("ref"), s);
    EXPECT_EQ(s, QStringLiteral("a&b"));

    // Elements are read by their (trimmed) value.
    LoadableFromXML::readInt(root.findChild(QStringLiteral("n")), i);
    EXPECT_EQ(i, 12);
    LoadableFromXML::readInt(root.findChild(QStringLiteral("m")), i);
    // The comment after the digit is not part of the element's value.
    EXPECT_EQ(i, 3);
}

TEST_F(LoadableFromXMLTest, EmptyValuesAndMissingNodes)
{
    auto document = parse(QStringLiteral("<r empty=\"\" blank=\"  \"><e/></r>"));
    Element& root = *document->getRoot();
    const AdvXMLParser::XMLNode* emptyValue = root.findAttribute(QStringLiteral("empty"));
    const AdvXMLParser::XMLNode* blankValue = root.findAttribute(QStringLiteral("blank"));
    const AdvXMLParser::XMLNode* missing = root.findAttribute(QStringLiteral("missing"));
    const AdvXMLParser::XMLNode* emptyElement = root.findChild(QStringLiteral("e"));
    const AdvXMLParser::XMLNode* missingElement = root.findChild(QStringLiteral("x"));
    // An attribute made in memory without a value has no children: it is empty.
    Element built(QStringLiteral("built"), nullptr);
    // The attribute exists but has no text node beneath it, unlike a parsed empty="", which has
    // one empty text. The readers treat the two differently.
    const AdvXMLParser::XMLNode* noChildren = built.getOrAddAttribute(QStringLiteral("v"));

    const struct {
        const char* name;
        const AdvXMLParser::XMLNode* node;
        bool numbersChange;  // a parsed empty value has one empty text: numbers read 0
    } cases[] = {
        {"empty value", emptyValue, true},
        {"blank value", blankValue, true},
        {"missing attribute", missing, false},
        {"null pointer", nullptr, false},
        {"empty element", emptyElement, false},
        {"missing element", missingElement, false},
        {"attribute without children", noChildren, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values are neither 0 nor false nor empty, so a reader that writes to its
        // target can be told from one that leaves it alone.
        int32_t i = 5;
        uint32_t u = 5;
        double d = 5;
        float f = 5;
        bool b = true;
        QString s = QStringLiteral("kept");
        LoadableFromXML::readInt(c.node, i);
        readIntValue(c.node, i);
        LoadableFromXML::readUnsigned(c.node, u);
        LoadableFromXML::readDouble(c.node, d);
        LoadableFromXML::readFloat(c.node, f);
        readBoolValue(c.node, b);
        LoadableFromXML::readString(c.node, s);
        EXPECT_EQ(i, c.numbersChange ? 0 : 5);
        EXPECT_EQ(u, c.numbersChange ? 0u : 5u);
        EXPECT_EQ(d, c.numbersChange ? 0.0 : 5.0);
        EXPECT_EQ(f, c.numbersChange ? 0.0f : 5.0f);
        // The flag follows the numbers: an empty or blank value sets it to false, and a missing
        // node leaves it true.
        EXPECT_EQ(b, !c.numbersChange);
        EXPECT_EQ(s, QStringLiteral("kept"));  // an empty value never clears a text
    }
}

// --- InvalidXMLException -------------------------------------------------------

TEST_F(LoadableFromXMLTest, InvalidXmlMessagesFillNameAndText)
{
    auto document = parse(QStringLiteral("<a>\n  <Color/></a>"));
    const AdvXMLParser::XMLNode* color = document->getRoot()->findChild(QStringLiteral("Color"));
    // The templates take the element's name, the passed text, both or neither. Code 7 puts the
    // text between the brackets and does not use the name, and code 9 is a fixed sentence, so its
    // text can be empty.
    const struct { int code; const char* text; const char* message; } cases[] = {
        {0, "", "<Color> is unexpected in this context"},
        {0, " here", "<Color> is unexpected in this context here"},
        {1, "x", "Invalid Reference: The element <Color> referred to x which does not exist"},
        {4, "blue", "The Color type 'blue' is unknown"},
        {5, "n", "The name 'n' for the element 'Color' can only occur once in this context"},
        {6, "p", "<Color> cannot be a child of <p> in this context."},
        {7, "q", "XML Validation Error: The element <q> is not defined in the XML schema."},
        {8, "w", "XML Validation Error: The attribute with the name \"w\" is not defined as a child of <Color>."},
        {9, "", "Repeated <Character> element. If one of your characters is the background, rename the "
                "<Character> tag of that one into <Background>!"},
    };
    for (const auto& c : cases) {
        const InvalidXMLException e(color, c.code, QString::fromLatin1(c.text));
        EXPECT_EQ(e.getMessage(), QString::fromLatin1(c.message)) << c.code;
        EXPECT_EQ(e.getCode(), c.code);
        EXPECT_EQ(e.getLine(), 2);
        EXPECT_EQ(e.getColumn(), 2);
        EXPECT_EQ(e.getOffset(), 6);
    }
    // The text looks like a placeholder itself. It must come out as given, so inserted text may
    // not be searched for placeholders again.
    const InvalidXMLException e(color, 4, QStringLiteral("%e"));
    EXPECT_EQ(e.getMessage(), QStringLiteral("The Color type '%e' is unknown"));
    // The standard-exception part holds an empty text; what() gives the message.
    EXPECT_STREQ(e.std::runtime_error::what(), "");
    EXPECT_STREQ(e.what(), "The Color type '%e' is unknown");
    // Exceptions may be copied while they are thrown and caught, so a copy has to carry the
    // message and the place along.
    const InvalidXMLException copy(e);
    EXPECT_EQ(copy.getMessage(), e.getMessage());
    EXPECT_EQ(copy.getOffset(), 6);
}

TEST_F(LoadableFromXMLTest, FileContextOfAnElementBuiltInMemory)
{
    Element element(QStringLiteral("Options"), nullptr);
    // An element that was not parsed has no place in a text, so line and position are 0 and the
    // excerpt is the first line.
    InvalidXMLException e(&element, 0, QString());
    e.addFileContext(QStringLiteral("/x/y.tn"), QStringLiteral("first\nsecond"));
    EXPECT_EQ(e.getMessage(), QStringLiteral("Error in file '/x/y.tn' at line 0, position 0:\nfirst\n"
                                             "<Options> is unexpected in this context"));
    // what() has to follow the change made by addFileContext and must not return the shorter
    // message from construction.
    EXPECT_STREQ(e.what(), "Error in file '/x/y.tn' at line 0, position 0:\nfirst\n"
                           "<Options> is unexpected in this context");
}

TEST_F(LoadableFromXMLTest, FileContextExcerptEdges)
{
    // The excerpt starts at offset minus column: 4 - 0 = 4 gives "def", 9 - 1 = 8 lies behind the
    // four characters and gives nothing, and 0 - 5 is raised to 0. In the third row the line feed
    // found at index 0 does not end the excerpt, which would otherwise be empty.
    const struct { const char* text; int offset; int column; const char* excerpt; } cases[] = {
        {"abc\ndef\nghi", 4, 0, "def"},
        {"abc\ndef", 4, 0, "def"},        // no line feed after: to the end
        {"\nabc", 0, 1, "\nabc"},         // the line feed is the first character: to the end
        {"abc\n", 9, 1, ""},              // start beyond the end
        {"abc", 0, 5, "abc"},             // start below 0 is raised to 0
    };
    for (const auto& c : cases) {
        const AdvXMLParser::ParsingException p(1, 3, c.column, c.offset);
        const InvalidXMLException e(p, QStringLiteral("f"), QString::fromLatin1(c.text));
        EXPECT_EQ(e.getMessage(), QStringLiteral("XML Parsing Error in file 'f' at line 3, position ")
                                      + QString::number(c.column) + QStringLiteral(":\n")
                                      + QString::fromLatin1(c.excerpt) + QStringLiteral("\nUnexpected end of document"))
            << c.text;
    }
}

// --- LocaleGuard ---------------------------------------------------------------

TEST(LocaleGuardTest, NestedGuardsSwitchOnceAndReturnToTheGlobalLocale)
{
    ThreadLocaleScope german(germanLocaleName());  // a comma locale on this thread only
    const locale_t before = uselocale(static_cast<locale_t>(nullptr));

    EXPECT_EQ(LocaleGuard::getCount(), 0);
    {
        LocaleGuard outer;
        EXPECT_EQ(LocaleGuard::getCount(), 1);
        EXPECT_EQ(decimalPoint(), ".");
        // The handle is remembered so that the checks below can tell "the same locale object" from
        // "another one that also uses a point".
        const locale_t inGuard = uselocale(static_cast<locale_t>(nullptr));
        EXPECT_NE(inGuard, LC_GLOBAL_LOCALE);
        EXPECT_NE(inGuard, before);
        {
            LocaleGuard inner;
            EXPECT_EQ(LocaleGuard::getCount(), 2);
            // The inner guard raises the count and leaves the locale alone. Ending it must not
            // switch back either, since the outer guard still needs the point.
            EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), inGuard);
        }
        EXPECT_EQ(LocaleGuard::getCount(), 1);
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), inGuard);
        EXPECT_EQ(decimalPoint(), ".");
    }
    EXPECT_EQ(LocaleGuard::getCount(), 0);
    // The end of the last guard sets the process-wide locale and not the one found at the start. A
    // thread that had its own locale before, as here, has to set it again.
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);

    // An extra release does not drive the count below 0.
    LocaleGuard::release();
    EXPECT_EQ(LocaleGuard::getCount(), 0);
    // If the extra release had left the count at -1, this acquire would bring it to 0 and not to
    // 1.
    LocaleGuard::acquire();
    EXPECT_EQ(LocaleGuard::getCount(), 1);
    LocaleGuard::release();
    EXPECT_EQ(LocaleGuard::getCount(), 0);
}

TEST(LocaleGuardTest, OtherThreadsKeepTheirLocale)
{
    const std::string globalPoint = decimalPoint();  // this thread runs in the global locale
    // A null name asks for the current locale without changing it. The result is copied into a
    // string at once because a later setlocale call may overwrite it.
    const char* globalName = std::setlocale(LC_NUMERIC, nullptr);
    const std::string globalNameBefore = globalName ? globalName : "";

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex: 0 at the start, 1 once the holder has its guard, 2 when the holder may
    // let it go.
    int stage = 0;
    std::string otherPoint;
    // -1 cannot be mistaken for the expected count of 0 if the observer did not write its result.
    int otherCount = -1;

    std::thread holder([&] {
        LocaleGuard guard;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stage = 1;
        }
        changed.notify_all();
        std::unique_lock<std::mutex> lock(mutex);
        // The holder keeps its guard until stage 2, so the observations below fall within the
        // guard's lifetime. The predicate also covers a notification sent before the wait began.
        changed.wait(lock, [&] { return stage == 2; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stage == 1; });
    }
    // While the holder has its guard, a third thread and this one still use
    // the global locale.
    std::thread observer([&] {
        otherPoint = decimalPoint();
        otherCount = LocaleGuard::getCount();
    });
    // Joining makes the observer's two plain variables visible here without a lock.
    observer.join();
    // These are EXPECT checks for a reason: a fatal one would return while the holder is still
    // joinable, and destroying a joinable std::thread ends the process.
    EXPECT_EQ(otherPoint, globalPoint);
    // The count belongs to the thread, so the holder's guard does not show up in another one.
    EXPECT_EQ(otherCount, 0);
    EXPECT_EQ(decimalPoint(), globalPoint);
    EXPECT_EQ(LocaleGuard::getCount(), 0);
    const char* nameNow = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(std::string(nameNow ? nameNow : ""), globalNameBefore);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set after the checks, since from here on the holder may release its guard at any moment.
        stage = 2;
    }
    changed.notify_all();
    // The holder uses the mutex, the condition variable and stage by reference, so it has to
    // finish before they go out of scope.
    holder.join();

    // Under a comma locale (LC_ALL=de_DE.UTF-8) the global separator is ","
    // and must have stayed so.
    if (globalNameBefore.rfind("de_DE", 0) == 0) {
        EXPECT_EQ(otherPoint, ",");
    }
}

} // namespace
