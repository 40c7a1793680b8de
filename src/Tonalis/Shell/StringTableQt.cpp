#include "Shell/StringTableQt.h"
#include "Platform/LogFile.h"
#include "Shell/StringTexts.h"
#include "Text/Format.h"
#include <QCoreApplication>

namespace {

// What a lookup outside the table yields: callers pass only ids the table
// holds, but a wrong id must not read past the vector. It is logged, since it
// is a fault of the caller.
const QString& missingEntry(int id)
{
    Logger::printMessage(1, "String id %d is outside the string table", id);
    static const QString empty;
    return empty;
}

// The bit count of an integer length modifier at pos, which it passes.
int integerBits(const QString& text, int& pos)
{
    const auto at = [&](int k) { return pos + k < text.size() ? text.at(pos + k).unicode() : 0; };
    if (at(0) == 'h' && at(1) == 'h') { pos += 2; return 8; }
    if (at(0) == 'h') { ++pos; return 16; }
    if (at(0) == 'l' && at(1) == 'l') { pos += 2; return 64; }
    if (at(0) == 'l' || at(0) == 'w') { ++pos; return 32; }
    if (at(0) == 'I' && at(1) == '6' && at(2) == '4') { pos += 3; return 64; }
    if (at(0) == 'I' && at(1) == '3' && at(2) == '2') { pos += 3; return 32; }
    if (at(0) == 'I' || at(0) == 'j' || at(0) == 'q' || at(0) == 'z' || at(0) == 't' || at(0) == 'L') {
        ++pos;
        return 64;
    }
    return 32;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

StringTableQt::StringTableQt()
{
    setInstance(this);
    initTexts();
}

StringTableQt::~StringTableQt()
{
    if (getInstance() == this)
        setInstance(nullptr);
}

const QString* StringTableQt::getEntry(int id) const
{
    if (id < 0 || id >= texts.size())
        return &missingEntry(id);
    return &texts.at(id);
}

void StringTableQt::getText(int id, QString& out) const
{
    out = *getEntry(id);
}

void StringTableQt::getTextW(int id, QString& out) const
{
    out = *getEntry(id);
}

void StringTableQt::formatTextW(int id, QString& out, FormatArgs args) const
{
    out = formatPrintf(*getEntry(id), args);
}

void StringTableQt::formatText(int id, QString& out, FormatArgs args) const
{
    // The program's formatter takes narrow texts for %s as UTF-8, which is
    // the Qt convention; the table's texts use no length modifiers, where the
    // two conventions would differ.
    out = formatPrintf(*getEntry(id), args);
}

QString StringTableQt::emptyText() const
{
    return QString();
}

QString StringTableQt::translateUserContent(const QString& text)
{
    return userContent.translateUserText(text);
}

void StringTableQt::initTexts()
{
    texts.clear(); // keeps the capacity, so a refill does not reallocate
    texts.reserve(stringTextCount);
    for (int id = 0; id < stringTextCount; ++id) {
        const char* source = stringTextSource(id);
        const QString translated = QCoreApplication::translate("StringTableQt", source);
        const QString english = QString::fromUtf8(source);
        if (translated != english && printfConversions(translated) != printfConversions(english)) {
            Logger::printMessage(2, "The translation of string %d asks for other arguments than the English text; "
                                    "the English text is used", id);
            texts.append(english);
            continue;
        }
        texts.append(translated);
    }
}

QStringList StringTableQt::printfConversions(const QString& text)
{
    // The grammar is the one formatPrintf reads, so that what counts here is
    // exactly what would take an argument there.
    QStringList conversions;
    const int n = text.size();
    int pos = 0;
    while (pos < n) {
        if (text.at(pos++) != QLatin1Char('%'))
            continue;
        if (pos < n && text.at(pos) == QLatin1Char('%')) {
            ++pos;
            continue;
        }
        QStringList taken;
        while (pos < n && QStringLiteral("-+ #0'").contains(text.at(pos)))
            ++pos;
        if (pos < n && text.at(pos) == QLatin1Char('*')) {
            ++pos;
            taken << QStringLiteral("i32");
        } else {
            while (pos < n && isAsciiDigit(text.at(pos)))
                ++pos;
        }
        if (pos < n && text.at(pos) == QLatin1Char('.')) {
            ++pos;
            if (pos < n && text.at(pos) == QLatin1Char('*')) {
                ++pos;
                taken << QStringLiteral("i32");
            } else {
                while (pos < n && isAsciiDigit(text.at(pos)))
                    ++pos;
            }
        }
        const int bits = integerBits(text, pos);
        if (pos >= n) {
            // Written as it stands, but a "*" before it has taken its argument.
            conversions << taken;
            break;
        }
        const ushort conversion = text.at(pos++).unicode();
        switch (conversion) {
        case 'd': case 'i':
            taken << QStringLiteral("i%1").arg(bits);
            break;
        case 'u': case 'x': case 'X': case 'o':
            taken << QStringLiteral("u%1").arg(bits);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            taken << QStringLiteral("f");
            break;
        case 'c': case 'C':
            taken << QStringLiteral("c");
            break;
        case 's': case 'S':
            taken << QStringLiteral("s");
            break;
        case 'p':
            taken << QStringLiteral("p");
            break;
        case 'n':
            taken << QStringLiteral("n");
            break;
        default:
            break; // not a conversion: written as it stands
        }
        conversions << taken;
    }
    return conversions;
}
