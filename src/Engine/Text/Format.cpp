/*
 * Formats printf-style text from typed arguments. formatPrintf walks the format once, copies plain
 * text and parses each conversion into flags, width, precision and bit count. Numbers and pointers
 * then go through cFormat to the C library, while texts and characters are padded here as QString,
 * so they keep characters Latin-1 lacks. Arguments are taken strictly in order: a "*" width first,
 * then a "*" precision, then the value.
 */
#include "Text/Format.h"
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

int64_t FormatArg::toInt64() const
{
    switch (kind) {
    case Kind::Signed: return i;
    case Kind::Unsigned: return static_cast<int64_t>(u);
    case Kind::Double:
        if (std::isnan(d)) return 0;
        // The limit is 2^63, which a double holds exactly although the largest int64_t is one
        // less. Values at or beyond it, infinity included, are clamped, since casting them would
        // be undefined.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    case Kind::Pointer: return static_cast<int64_t>(reinterpret_cast<intptr_t>(ptr));
    default: return 0;
    }
}

uint64_t FormatArg::toUInt64() const
{
    if (kind == Kind::Unsigned) return u;
    // A negative value wraps modulo 2^64, so -1 becomes all one bits; formatPrintf then cuts it to
    // the conversion's size, and %x gives ffffffff.
    return static_cast<uint64_t>(toInt64());
}

double FormatArg::toDouble() const
{
    switch (kind) {
    case Kind::Signed: return static_cast<double>(i);
    case Kind::Unsigned: return static_cast<double>(u);
    case Kind::Double: return d;
    default: return 0.0;
    }
}

QString FormatArg::toText() const
{
    if (kind == Kind::Wide) return wide;
    if (kind == Kind::Narrow) return QString::fromUtf8(narrow);
    return QString();
}

const void* FormatArg::toPointer() const
{
    if (kind == Kind::Pointer) return ptr;
    return reinterpret_cast<const void*>(static_cast<intptr_t>(toInt64()));
}

namespace {

// Formats one numeric conversion with the C library into a growing buffer.
template <typename T>
QString cFormat(const std::string& spec, T value)
{
    char small[256];
    // snprintf returns the full length without the terminating NUL, even when the buffer is too
    // small. A result of 255 characters still fits; from 256 on, the text is formatted again into
    // a buffer of n + 1 bytes.
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return QString();
    if (n < static_cast<int>(sizeof small)) return QString::fromLatin1(small, n);
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    return QString::fromLatin1(big.data(), n);
}

QString pad(const QString& text, int width, bool left)
{
    // This also covers width -1, meaning no width was given. Text longer than the width is never
    // cut.
    if (width <= text.size()) return text;
    const QString fill(width - text.size(), QLatin1Char(' '));
    return left ? text + fill : fill + text;
}

} // namespace

QString formatPrintf(const QString& format, FormatArgs argList)
{
    const FormatArg* args = argList.begin();
    const int argCount = static_cast<int>(argList.size());
    int next = 0;
    // Stands in for missing arguments. Being a number, it gives 0 to numeric conversions and an
    // empty text to %s.
    static const FormatArg none(0);
    auto take = [&]() -> const FormatArg& { return next < argCount ? args[next++] : none; };

    QString out;
    out.reserve(format.size() + 16);
    const int n = format.size();
    int pos = 0;
    while (pos < n) {
        const QChar c = format.at(pos);
        if (c != QLatin1Char('%')) {
            out += c;
            ++pos;
            continue;
        }
        // The start is remembered so that an unfinished or unknown conversion can be copied out
        // unchanged.
        const int specStart = pos++;
        if (pos < n && format.at(pos) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++pos;
            continue;
        }
        std::string flags;
        while (pos < n && QStringLiteral("-+ #0'").contains(format.at(pos)))
            flags += static_cast<char>(format.at(pos++).unicode());
        bool leftAlign = flags.find('-') != std::string::npos;

        int width = -1;
        if (pos < n && format.at(pos) == QLatin1Char('*')) {
            ++pos;
            width = static_cast<int>(take().toInt64());
            // A negative "*" width means left alignment: -8 becomes width 8 with '-'. Both
            // leftAlign and flags are updated because pad uses the first and the C library the
            // second. The smallest int has no positive counterpart, so it becomes 0.
            if (width < 0) {
                leftAlign = true;
                if (flags.find('-') == std::string::npos) flags += '-';
                width = width == std::numeric_limits<int>::min() ? 0 : -width;
            }
        } else {
            while (pos < n && format.at(pos).isDigit() && format.at(pos).unicode() < 128) {
                width = (width < 0 ? 0 : width) * 10 + (format.at(pos).unicode() - '0');
                // Capping after each digit keeps the next multiplication by ten within int,
                // however many digits the format holds.
                if (width > 100000) width = 100000;
                ++pos;
            }
        }
        int precision = -1;
        if (pos < n && format.at(pos) == QLatin1Char('.')) {
            ++pos;
            // A point without digits means precision 0, so "%.f" prints no decimals.
            precision = 0;
            if (pos < n && format.at(pos) == QLatin1Char('*')) {
                ++pos;
                precision = static_cast<int>(take().toInt64());
                // A negative "*" precision counts as not given.
                if (precision < 0) precision = -1;
            } else {
                while (pos < n && format.at(pos).isDigit() && format.at(pos).unicode() < 128) {
                    precision = precision * 10 + (format.at(pos).unicode() - '0');
                    if (precision > 100000) precision = 100000;
                    ++pos;
                }
            }
        }
        // Length modifier: the number of bits an integer conversion takes.
        int bits = 32;
        // Yields 0 past the end, so the tests below need no bounds checks. Longer modifiers must
        // be tested before their prefixes: "hh" before "h", and "I64" before "I".
        auto at = [&](int k) { return pos + k < n ? format.at(pos + k).unicode() : 0; };
        if (at(0) == 'h' && at(1) == 'h') { bits = 8; pos += 2; }
        else if (at(0) == 'h') { bits = 16; ++pos; }
        else if (at(0) == 'l' && at(1) == 'l') { bits = 64; pos += 2; }
        else if (at(0) == 'l' || at(0) == 'w') { bits = 32; ++pos; }
        else if (at(0) == 'I' && at(1) == '6' && at(2) == '4') { bits = 64; pos += 3; }
        else if (at(0) == 'I' && at(1) == '3' && at(2) == '2') { bits = 32; pos += 3; }
        else if (at(0) == 'I' || at(0) == 'j' || at(0) == 'q' || at(0) == 'z' || at(0) == 't') { bits = 64; ++pos; }
        else if (at(0) == 'L') { bits = 64; ++pos; }

        if (pos >= n) {
            // An unfinished conversion at the end is written as it stands.
            out += format.mid(specStart);
            break;
        }
        // A non-ASCII character becomes '?', which no case matches, so the default branch copies
        // the original text.
        const char conv = static_cast<char>(format.at(pos).unicode() < 128 ? format.at(pos).unicode() : '?');
        ++pos;

        // The length modifier is left out here. Integers are first cut to their size and then
        // always passed as 64 bits with "ll": "%6hd" with 70000 gives 4464, printed through
        // "%6lld".
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);

        switch (conv) {
        case 'd':
        case 'i': {
            int64_t v = take().toInt64();
            if (bits == 8) v = static_cast<int8_t>(v);
            else if (bits == 16) v = static_cast<int16_t>(v);
            else if (bits == 32) v = static_cast<int32_t>(v);
            out += cFormat(spec + "lld", static_cast<long long>(v));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            // Cutting to an unsigned type drops the sign extension of a negative argument: "%hhx"
            // with -1 gives ff.
            uint64_t v = take().toUInt64();
            if (bits == 8) v = static_cast<uint8_t>(v);
            else if (bits == 16) v = static_cast<uint16_t>(v);
            else if (bits == 32) v = static_cast<uint32_t>(v);
            out += cFormat(spec + "ll" + conv, static_cast<unsigned long long>(v));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // The value is always a double, so a written "L" must not reach the C library, which
            // would expect a long double.
            out += cFormat(spec + conv, take().toDouble());
            break;
        case 'c':
        case 'C': {
            // A text argument gives its first character, or nothing when empty; a number is cut to
            // one 16-bit code unit.
            const FormatArg& a = take();
            QString ch;
            if (a.getKind() == FormatArg::Kind::Wide || a.getKind() == FormatArg::Kind::Narrow)
                ch = a.toText().left(1);
            else
                ch = QString(QChar(static_cast<ushort>(a.toUInt64())));
            out += pad(ch, width, leftAlign);
            break;
        }
        case 's':
        case 'S': {
            QString text = take().toText();
            // Precision cuts before the width pads: "%5.2s" with "abc" gives three spaces and
            // "ab".
            if (precision >= 0 && precision < text.size()) text.truncate(precision);
            out += pad(text, width, leftAlign);
            break;
        }
        case 'p':
            out += cFormat(spec + "p", take().toPointer());
            break;
        case 'n':
            // The argument is still consumed, so that later conversions get the arguments meant
            // for them.
            take();
            break;
        default:
            // Unknown conversion: keep the text as it was written.
            out += format.mid(specStart, pos - specStart);
            break;
        }
    }
    return out;
}
