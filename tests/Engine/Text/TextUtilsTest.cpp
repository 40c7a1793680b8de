/*
 * Checks the small text helpers: number and byte-size texts, trimming, removing and replacing,
 * ASCII lower case, digit tests and two tokenizers. Most tests run a table of inputs and expected
 * results through one helper and print the input when a case fails. Helpers that edit their
 * argument get a fresh copy for each case. Byte sizes take their unit texts from a string table,
 * for which UnitTable stands in here.
 */
#include "Text/StringTable.h"
#include "Text/TextUtils.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <climits>
#include <type_traits>

namespace {

// Number texts follow the calling thread's C locale; the tests that print
// numbers pin it to "C" (ThreadLocaleScope) so they read the same on every
// machine.

// A table that knows only the unit texts, spelled so that the test sees they
// come from the table.
class UnitTable : public StringTable
{
public:
    // Ids 7 and 8 are the megabyte and gigabyte units. Any other id gives "?", so a wrong lookup
    // shows up in the compared text.
    const QString* getEntry(int id) const override { return id == 7 ? &mb : id == 8 ? &gb : &other; }
    void getText(int id, QString& out) const override { out = *getEntry(id); }
    void getTextW(int id, QString& out) const override { out = *getEntry(id); }
    void formatTextW(int id, QString& out, FormatArgs args) const override
    {
        out = formatPrintf(*getEntry(id), args);
    }
    QString translateUserContent(const QString& text) override { return text; }
    void initTexts() override {}

private:
    QString mb = QStringLiteral("Mo");
    QString gb = QStringLiteral("Go");
    QString other = QStringLiteral("?");
};

// The table is destroyed only through its concrete class.
static_assert(!std::is_destructible<StringTable>::value, "StringTable must not be deletable through the base");

} // namespace

TEST(TextUtilsTest, IntToWideString)
{
    EXPECT_EQ(intToWideString(0), "0");
    EXPECT_EQ(intToWideString(-42), "-42");
    EXPECT_EQ(intToWideString(INT_MAX), "2147483647");
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negated the value
    // first would overflow.
    EXPECT_EQ(intToWideString(INT_MIN), "-2147483648");
}

TEST(TextUtilsTest, DoubleToWideStringRoundsAsTheCRuntime)
{
    ThreadLocaleScope cLocale;
    struct Case { double value; int decimals; const char* expected; };
    // Rounding works on the exact stored binary value. 0.49999999999999994 must give 0, though
    // adding 0.5 and cutting off would give 1; 1.25 is stored exactly, so it is a true half and
    // goes to the even 1.2.
    const Case cases[] = {
        {2.5, 0, "2"},      // halves go to the even neighbour
        {3.5, 0, "4"},
        {0.5, 0, "0"},
        {-0.5, 0, "-0"},
        {0.49999999999999994, 0, "0"},
        {1.005, 2, "1.00"}, // 1.005 is stored a little below
        {1.25, 1, "1.2"},
        {-7.0, 3, "-7.000"},
        {123.456, 1, "123.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doubleToWideString(c.value, c.decimals), QString::fromLatin1(c.expected))
            << c.value << " with " << c.decimals << " decimals";
}

TEST(TextUtilsTest, DoubleToWideStringKeepsAtMostFiftyCharacters)
{
    ThreadLocaleScope cLocale;
    // 1e300 has 301 digits before the decimal point, 304 characters with ".00", so the limit cuts
    // the text and the first 50 are kept.
    const QString text = doubleToWideString(1e300, 2);
    EXPECT_EQ(text.size(), 50);
    EXPECT_TRUE(text.startsWith("1000000000"));
}

TEST(TextUtilsTest, IntToHex8)
{
    struct Case { int value; const char* expected; };
    // Always eight lower-case digits, padded with zeros; negative values show their 32-bit two's
    // complement pattern, so -1 is all f.
    const Case cases[] = {
        {255, "000000ff"},
        {-1, "ffffffff"},
        {0, "00000000"},
        {0x1234ABCD, "1234abcd"},
        {INT_MIN, "80000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intToHex8(c.value), QString::fromLatin1(c.expected)) << c.value;
}

TEST(TextUtilsTest, FormatByteSize)
{
    ThreadLocaleScope cLocale;
    UnitTable table;
    // 64-bit from the start, since products such as 2048 * gib (2^41) do not fit in 32 bits.
    const quint64 kib = 1024;
    const quint64 mib = 1024 * kib;
    const quint64 gib = 1024 * mib;
    struct Case { quint64 bytes; const char* expected; };
    // Sizes up to and including 1 GiB are divided by 1024 * 1024, larger ones by 1024 times that.
    // So one more byte turns 1024.0 Mo into 1.0 Go, and beyond that no larger unit takes over.
    const Case cases[] = {
        {0, "0.0 Mo"},
        {512 * kib, "0.5 Mo"},
        {mib, "1.0 Mo"},
        {gib, "1024.0 Mo"},     // exactly 1 GiB is not above 1 GiB
        {gib + 1, "1.0 Go"},
        {gib + gib / 2, "1.5 Go"},
        {2048 * gib, "2048.0 Go"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatByteSize(&table, c.bytes), QString::fromLatin1(c.expected)) << c.bytes;
}

TEST(TextUtilsTest, FormatByteSizeWithoutTableUsesEnglishUnits)
{
    ThreadLocaleScope cLocale;
    EXPECT_EQ(formatByteSize(nullptr, 512 * 1024), "0.5 MB");
    // The ull suffix matters: 3 * 1024^3 is 3221225472, more than an int can hold.
    EXPECT_EQ(formatByteSize(nullptr, 3ull * 1024 * 1024 * 1024), "3.0 GB");
}

TEST(TextUtilsTest, TrimWhitespace)
{
    struct Case { QString text; QString expected; };
    // Only the ends are trimmed, so the two blanks between a and b stay, and a text made up of
    // nothing but such characters becomes empty.
    const Case cases[] = {
        {" \t\r\n a  b \r\n\t ", "a  b"},
        {"   ", ""},
        {" \t\r\n", ""},
        {"", ""},
        {"ab", "ab"},
        // Only blank, tab, CR and LF count; other spacing stays.
        {QString("\va") + QChar(0x00A0), QString("\va") + QChar(0x00A0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trimWhitespace(c.text), c.expected) << c.text.toStdString();
}

TEST(TextUtilsTest, RemoveWhitespaceAndChars)
{
    QString text = " a\tb c\r\n";
    removeWhitespace(text);
    EXPECT_EQ(text, "abc");

    // The vertical tab and the no-break space are not among the four characters that count, so the
    // text comes back as it was.
    QString keepsOtherSpacing = QString("a\vb") + QChar(0x00A0);
    removeWhitespace(keepsOtherSpacing);
    EXPECT_EQ(keepsOtherSpacing, QString("a\vb") + QChar(0x00A0));

    QString name = "-my_file-name__";
    // The second argument is a set of single characters, not a text to find: each hyphen and
    // underscore goes, wherever it stands.
    removeChars(name, "-_");
    EXPECT_EQ(name, "myfilename");

    QString unchanged = "a-b";
    removeChars(unchanged, "");
    EXPECT_EQ(unchanged, "a-b");
}

TEST(TextUtilsTest, ReplaceAll)
{
    struct Case { QString text; QString search; QString replacement; bool all; QString expected; };
    // With all set to false only the first match is replaced. In the "aabb" case the first removal
    // leaves "ab", which the next search finds, so nothing remains. The same restart would never
    // finish when the replacement contains the search text, hence the single pass there.
    const Case cases[] = {
        {"aXbXc", "X", "--", true, "a--b--c"},
        {"aXbXc", "X", "--", false, "a--bXc"},
        {"abc", "X", "--", true, "abc"},
        {"aXbXc", "X", "", true, "abc"},
        // Each search starts again at the beginning: removing "ab" from "aabb"
        // forms a new "ab".
        {"aabb", "ab", "", true, ""},
        // A replacement that holds the search text ends after one pass.
        {"aXbX", "X", "XX", true, "aXXbXX"},
        // An empty search text changes nothing.
        {"abc", "", "-", true, "abc"},
        {"abc", "", "-", false, "abc"},
        // The replacement counts up to its first NUL character.
        {"aXb", "X", QString("-") + QChar(0) + "+", true, "a-b"},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        replaceAll(text, c.search, c.replacement, c.all);
        EXPECT_EQ(text, c.expected) << c.text.toStdString() << " / " << c.search.toStdString();
    }
}

TEST(TextUtilsTest, LowerCaseChangesOnlyAsciiLetters)
{
    // The capital umlauts stay as they are. "@" and "[" are the characters right before A and
    // right after Z, so they catch a range that is one too wide.
    const QString mixed = QString::fromUtf8("ABC xyz \xC3\x84\xC3\x96\xC3\x9C 123 [@Z]");
    const QString expected = QString::fromUtf8("abc xyz \xC3\x84\xC3\x96\xC3\x9C 123 [@z]");
    EXPECT_EQ(toLowerCase(mixed), expected);
    QString inPlace = mixed;
    toLowerCaseInPlace(inPlace);
    EXPECT_EQ(inPlace, expected);
}

TEST(TextUtilsTest, IsDigitOnlyForTheTenDecimalDigits)
{
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(isDigit(QLatin1Char(c))) << c;
    // "/" and ":" sit directly beside 0 and 9. The Arabic-Indic and full-width digits are decimal
    // digits in Unicode, so a test such as QChar::isDigit would accept them.
    const QChar others[] = {QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('a'), QLatin1Char(' '),
                            QChar(0x0661) /* Arabic-Indic one */, QChar(0xFF11) /* full-width one */,
                            QChar(0x00B2) /* superscript two */};
    for (QChar c : others)
        EXPECT_FALSE(isDigit(c)) << c.unicode();
}

TEST(TextUtilsTest, TokenizeString)
{
    struct Case { QString text; QString delimiters; QStringList expected; };
    // Each character of the delimiter text separates on its own, and a run of them counts as one
    // break, so no empty tokens appear.
    const Case cases[] = {
        {"a, b,,c", " ,", {"a", "b", "c"}},
        {"  lead and trail  ", " ", {"lead", "and", "trail"}},
        {"whole", " ,", {"whole"}},
        {" , ,", " ,", {}},
        {"a\"b c\"", " ", {"a\"b", "c\""}}, // quotes mean nothing here
        {"", " ", {}},
    };
    for (const Case& c : cases) {
        // The old content must vanish, so a tokenizer that only appended would fail. The return
        // value is the number of tokens.
        QStringList tokens = {"stale"};
        EXPECT_EQ(tokenizeString(c.text, c.delimiters, tokens), c.expected.size()) << c.text.toStdString();
        EXPECT_EQ(tokens, c.expected) << c.text.toStdString();
    }
}

TEST(TextUtilsTest, TokenizeQuoted)
{
    struct Case { QString text; QStringList expected; };
    // A quote starts a new token even in the middle of a word, and delimiters between quotes
    // belong to the token. The quotes themselves are dropped, and an empty pair yields no token.
    const Case cases[] = {
        {"a, \"b c\",d", {"a", "b c", "d"}},
        {"ab\"cd ef\"", {"ab", "cd ef"}},
        {"\"\"", {}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"x,y\", \"\", z", {"x,y", "z"}},
        {"a \"b, c", {"a", "b, c"}}, // a missing closing quote runs to the end
        {"\"", {}},
        {" , ", {}},
        {"plain", {"plain"}},
    };
    for (const Case& c : cases) {
        QStringList tokens = {"stale"};
        EXPECT_EQ(tokenizeQuoted(c.text, " ,", tokens), c.expected.size()) << c.text.toStdString();
        EXPECT_EQ(tokens, c.expected) << c.text.toStdString();
    }
}

TEST(TextUtilsTest, TokenizersTreatAnEmptyTextDifferently)
{
    // tokenizeQuoted leaves the list untouched for an empty text, while a text of delimiters
    // alone, as in the test above, does clear it. A caller that reuses a list has to go by the
    // returned count of 0.
    QStringList quoted = {"kept", "as it was"};
    EXPECT_EQ(tokenizeQuoted("", " ,", quoted), 0);
    EXPECT_EQ(quoted, QStringList({"kept", "as it was"}));

    QStringList plain = {"emptied"};
    EXPECT_EQ(tokenizeString("", " ,", plain), 0);
    EXPECT_TRUE(plain.isEmpty());
}
