#pragma once
// Small helpers shared by the test programs.
#include <QString>
#include <locale.h>
#include <ostream>

// gtest prints a QString as its text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Switches the calling thread to a C locale for the scope (number texts
// follow the thread's locale), and back afterwards. isValid() is false when
// the named locale is not installed.
class ThreadLocaleScope
{
public:
    explicit ThreadLocaleScope(const char* name = "C")
        : locale(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr)))
    {
        if (locale)
            previous = uselocale(locale);
    }
    ~ThreadLocaleScope()
    {
        if (locale) {
            uselocale(previous);
            freelocale(locale);
        }
    }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

    bool isValid() const { return locale != static_cast<locale_t>(nullptr); }

private:
    locale_t locale;
    locale_t previous = static_cast<locale_t>(nullptr);
};
