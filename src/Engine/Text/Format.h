#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

// One argument of a printf-style format. Every argument knows its own type,
// so a format and its arguments can never disagree in a way that reads stray
// memory: a string given for %d formats as 0, a number given for %s as an
// empty text.
class FormatArg
{
public:
    enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };

    template <typename T, typename std::enable_if<std::is_integral<T>::value && std::is_signed<T>::value, int>::type = 0>
    FormatArg(T v) : kind(Kind::Signed), i(static_cast<int64_t>(v)) {}
    template <typename T, typename std::enable_if<std::is_integral<T>::value && !std::is_signed<T>::value, int>::type = 0>
    FormatArg(T v) : kind(Kind::Unsigned), u(static_cast<uint64_t>(v)) {}
    template <typename T, typename std::enable_if<std::is_floating_point<T>::value, int>::type = 0>
    FormatArg(T v) : kind(Kind::Double), d(static_cast<double>(v)) {}
    template <typename T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
    FormatArg(T v) : kind(Kind::Signed), i(static_cast<int64_t>(v)) {}

    FormatArg(const QString& s) : kind(Kind::Wide), wide(s) {}
    FormatArg(QChar c) : kind(Kind::Unsigned), u(c.unicode()) {}
    FormatArg(const char* s) : kind(Kind::Narrow), narrow(s) {}
    FormatArg(const std::string& s) : kind(Kind::Narrow), narrow(s.data(), static_cast<int>(s.size())) {}
    FormatArg(const QByteArray& s) : kind(Kind::Narrow), narrow(s) {}
    FormatArg(const char16_t* s) : kind(Kind::Wide), wide(QString::fromUtf16(s)) {}
    FormatArg(const wchar_t* s) : kind(Kind::Wide), wide(s ? QString::fromWCharArray(s) : QString()) {}
    FormatArg(const void* p) : kind(Kind::Pointer), ptr(p) {}

    Kind getKind() const { return kind; }
    int64_t toInt64() const;
    uint64_t toUInt64() const;
    double toDouble() const;
    QString toText() const;
    const void* toPointer() const;

private:
    Kind kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0.0;
    QString wide;
    QByteArray narrow;
    const void* ptr = nullptr;
};

using FormatArgs = std::initializer_list<FormatArg>;

// Formats with the program's printf conventions, which are those of the
// Windows C runtime the settings and texts were written for:
//  - %s and %S take a text of either width (wide or narrow, UTF-8);
//  - %d %i %u %x %X %o without a length take 32 bits, so do "l" and "I32"
//    (long is 32-bit there); "ll", "I64", "j", "q", "z", "t" and "I" take
//    64 bits; "h" 16 and "hh" 8;
//  - %f %e %g %a follow the decimal separator of the calling thread's C
//    locale (see LocaleGuard);
//  - %c takes a character code, %p a pointer, %n writes nothing, "*" takes
//    the width or precision from the arguments.
// Missing arguments count as 0 or an empty text.
QString formatPrintf(const QString& format, FormatArgs args);

template <typename... Args>
QString formatW(const QString& format, const Args&... args)
{
    return formatPrintf(format, {FormatArg(args)...});
}
