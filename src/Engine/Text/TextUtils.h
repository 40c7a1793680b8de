#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class StringTable;

// Small text helpers shared by every subsystem. They keep no state and may be
// called from any thread. The conversions between wide and narrow text are in
// Text/Conversions.h.

// The value printed with "%d".
QString intToWideString(int value);
// The value printed with "%.*f" and the given number of decimals, at most 50
// characters. The decimal separator follows the calling thread's C locale.
QString doubleToWideString(double value, int decimals);
// The 32 bits of the value as eight lower-case hexadecimal digits
// (-1 gives "ffffffff").
QString intToHex8(int value);
// A size for reports: "<megabytes> MB" with one decimal, or "<gigabytes> GB"
// once it is above 1 GiB; the unit texts are ids 7 and 8 of the table.
QString formatByteSize(StringTable* table, quint64 bytes);

// A copy without leading and trailing blanks, tabs, carriage returns and line
// feeds.
QString trimWhitespace(const QString& text);
// Removes every blank, tab, carriage return and line feed, in place.
void removeWhitespace(QString& text);
// Removes, in place, every character of text that occurs in characters.
void removeChars(QString& text, const QString& characters);
// Replaces the first occurrence of search (or every one, when all is set) by
// replacement, each search starting again at the beginning of the text. An
// empty search text changes nothing.
void replaceAll(QString& text, const QString& search, const QString& replacement, bool all);

// Lower-cases the way the C runtime's tolower does in the "C" locale: only
// the letters A to Z change; every other character, Latin-1 letters such as
// "Ä" included, stays as it is.
QString toLowerCase(const QString& text);
void toLowerCaseInPlace(QString& text);

// True for the ten decimal digits 0 to 9 only.
bool isDigit(QChar c);

// Clears tokens, then appends every maximal run of characters that are not
// delimiters. Returns the number of tokens; tokens are never empty.
int tokenizeString(const QString& text, const QString& delimiters, QStringList& tokens);
// As tokenizeString, but a token that begins with a double quote runs to the
// next double quote and is stored without the quotes; empty tokens are
// dropped. An empty text returns 0 and leaves tokens as they were.
int tokenizeQuoted(const QString& text, const QString& delimiters, QStringList& tokens);
