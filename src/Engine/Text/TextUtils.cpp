#include "Text/TextUtils.h"
#include "Text/Format.h"
#include "Text/StringTable.h"

namespace {

const int maxDoubleTextLength = 50;
const QString whitespace = QStringLiteral(" \t\r\n");

bool isWhitespace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
        || c == QLatin1Char('\n');
}

// First position at or after from whose character is not in set, or -1.
int findFirstNotOf(const QString& text, const QString& set, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (!set.contains(text.at(i)))
            return i;
    }
    return -1;
}

// First position at or after from whose character is in set, or -1.
int findFirstOf(const QString& text, const QString& set, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (set.contains(text.at(i)))
            return i;
    }
    return -1;
}

QString unitText(StringTable* table, int id, const char* fallback)
{
    // Reports are also written before the user interface exists (or after it
    // is gone); they then fall back to the English unit.
    if (!table)
        return QString::fromLatin1(fallback);
    QString text;
    table->getTextW(id, text);
    return text;
}

} // namespace

QString intToWideString(int value)
{
    return formatW(QStringLiteral("%d"), value);
}

QString doubleToWideString(double value, int decimals)
{
    return formatW(QStringLiteral("%.*f"), decimals, value).left(maxDoubleTextLength);
}

QString intToHex8(int value)
{
    return formatW(QStringLiteral("%08x"), static_cast<quint32>(value));
}

QString formatByteSize(StringTable* table, quint64 bytes)
{
    const double megabytes = static_cast<double>(bytes) / 1048576.0;
    const double gigabytes = megabytes / 1024.0;
    if (gigabytes > 1.0)
        return doubleToWideString(gigabytes, 1) + QLatin1Char(' ') + unitText(table, 8, "GB");
    return doubleToWideString(megabytes, 1) + QLatin1Char(' ') + unitText(table, 7, "MB");
}

QString trimWhitespace(const QString& text)
{
    int first = 0;
    int last = text.size();
    while (first < last && isWhitespace(text.at(first)))
        ++first;
    while (last > first && isWhitespace(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

void removeWhitespace(QString& text)
{
    removeChars(text, whitespace);
}

void removeChars(QString& text, const QString& characters)
{
    if (characters.isEmpty())
        return;
    int out = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!characters.contains(c))
            text[out++] = c;
    }
    text.truncate(out);
}

void replaceAll(QString& text, const QString& search, const QString& replacement, bool all)
{
    // An empty search text would match everywhere and, with all set, never
    // stop.
    if (search.isEmpty())
        return;
    // The replacement counts up to its first NUL character.
    const int nul = replacement.indexOf(QChar(0));
    const QString insert = nul < 0 ? replacement : replacement.left(nul);

    // Every search starts again at the beginning, so a replacement may form a
    // new occurrence with the text around it. When the replacement itself
    // holds the search text that would never end; the search then goes on
    // after each inserted replacement instead.
    const bool restartAtBeginning = !insert.contains(search);
    int from = 0;
    for (;;) {
        const int at = text.indexOf(search, from);
        if (at < 0)
            return;
        text.replace(at, search.size(), insert);
        if (!all)
            return;
        from = restartAtBeginning ? 0 : at + insert.size();
    }
}

QString toLowerCase(const QString& text)
{
    QString result = text;
    toLowerCaseInPlace(result);
    return result;
}

void toLowerCaseInPlace(QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 'A' && c <= 'Z')
            text[i] = QChar(static_cast<ushort>(c - 'A' + 'a'));
    }
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int tokenizeString(const QString& text, const QString& delimiters, QStringList& tokens)
{
    tokens.clear();
    int start = findFirstNotOf(text, delimiters, 0);
    while (start >= 0) {
        int end = findFirstOf(text, delimiters, start);
        if (end < 0)
            end = text.size();
        tokens.append(text.mid(start, end - start));
        start = findFirstNotOf(text, delimiters, end);
    }
    return tokens.size();
}

int tokenizeQuoted(const QString& text, const QString& delimiters, QStringList& tokens)
{
    if (text.isEmpty())
        return 0;
    tokens.clear();
    const QChar quote(QLatin1Char('"'));
    const QString stops = delimiters + quote;

    int start = findFirstNotOf(text, delimiters, 0);
    while (start >= 0) {
        const bool quoted = text.at(start) == quote;
        // -1 when the token runs to the end of the text.
        const int end = quoted ? text.indexOf(quote, start + 1) : findFirstOf(text, stops, start);
        QString token;
        if (quoted)
            token = end < 0 ? text.mid(start + 1) : text.mid(start + 1, end - start - 1);
        else
            token = end < 0 ? text.mid(start) : text.mid(start, end - start);
        if (!token.isEmpty())
            tokens.append(token);
        if (end < 0)
            break;
        start = findFirstNotOf(text, delimiters, quoted ? end + 1 : end);
    }
    return tokens.size();
}
