#pragma once
// Small helpers shared by the test programs.
#include "Platform/DpiScale.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QtEndian>
#include <locale.h>
#include <sys/resource.h>
#include <csignal>
#include <cstring>
#include <vector>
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

// A string table for engine tests: registers itself as the process-wide table
// for its lifetime. The text of id n is textPrefix followed by n when a
// prefix is set, else empty; user texts are translated through the
// translations map.
class FakeStringTable : public StringTable
{
public:
    FakeStringTable() { setInstance(this); }
    ~FakeStringTable() { setInstance(nullptr); }
    FakeStringTable(const FakeStringTable&) = delete;
    FakeStringTable& operator=(const FakeStringTable&) = delete;

    const QString* getEntry(int) const override { return &empty; }
    void getText(int id, QString& out) const override
    {
        if (textPrefix.isEmpty())
            out.clear();
        else
            out = textPrefix + QString::number(id);
    }
    void getTextW(int id, QString& out) const override { getText(id, out); }
    void formatTextW(int, QString& out, FormatArgs) const override { out.clear(); }
    QString translateUserContent(const QString& text) override { return translations.value(text, text); }
    void initTexts() override {}

    QString textPrefix;
    QHash<QString, QString> translations;
    QString empty;
};

// A string table whose texts are real printf formats: the text of id n is
// texts[n] (empty when unset), formatted by the program's formatter.
class PrintfStringTable : public FakeStringTable
{
public:
    void getText(int id, QString& out) const override { out = texts.value(id); }
    void getTextW(int id, QString& out) const override { out = texts.value(id); }
    void formatTextW(int id, QString& out, FormatArgs args) const override { out = formatPrintf(texts.value(id), args); }

    QHash<int, QString> texts;
};

// The program's texts of the slider drags' undo steps (string id 40 + kind).
inline void addSliderDragTexts(PrintfStringTable& strings)
{
    strings.texts.insert(43, QStringLiteral("Change note slider pitch"));
    strings.texts.insert(44, QStringLiteral("Move note slider"));
    strings.texts.insert(45, QStringLiteral("Resize note slider"));
    strings.texts.insert(47, QStringLiteral("Change number of overtones"));
    strings.texts.insert(48, QStringLiteral("Change number of undertones"));
}

// The entries of a log file (UTF-16 little-endian after a byte-order mark):
// each line's text after its "MM/DD/YY HH:MM:SS: " time stamp.
inline QStringList readLogEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QString text;
    for (int i = 2; i + 1 < bytes.size(); i += 2)
        text += QChar(qFromLittleEndian<quint16>(bytes.constData() + i));
    QStringList entries;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        entries << line.mid(19);
    return entries;
}

// Sets (or, without a value, unsets) an environment variable while it
// lives; the variable as it was, set or not, comes back afterwards. The
// name must outlive the scope (a literal).
class EnvironmentVariableScope
{
public:
    EnvironmentVariableScope(const char* name, const QByteArray& value) : EnvironmentVariableScope(name)
    {
        qputenv(name, value);
    }
    explicit EnvironmentVariableScope(const char* name)
        : name(name), old(qgetenv(name)), had(qEnvironmentVariableIsSet(name))
    {
        qunsetenv(name);
    }
    ~EnvironmentVariableScope()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    EnvironmentVariableScope(const EnvironmentVariableScope&) = delete;
    EnvironmentVariableScope& operator=(const EnvironmentVariableScope&) = delete;

private:
    const char* name;
    QByteArray old;
    bool had;
};

// Points the user data folder (XDG_DATA_HOME: the recordings, the log,
// the recovered takes) at folder while it lives.
class UserDataFolder
{
public:
    explicit UserDataFolder(const QString& folder) : variable("XDG_DATA_HOME", QFile::encodeName(folder)) {}

private:
    EnvironmentVariableScope variable;
};

// Widgets made while it lives see the resolution given; the one before
// comes back afterwards.
class ScopedDpi
{
public:
    explicit ScopedDpi(int dpi)
        : oldX(DpiScale::instance()->getLogicalDpiX()), oldY(DpiScale::instance()->getLogicalDpiY())
    {
        DpiScale::setDpiForTesting(dpi, dpi);
    }
    ~ScopedDpi() { DpiScale::setDpiForTesting(oldX, oldY); }
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    int oldX, oldY;
};

// Lets every file this process writes stop at limit bytes, with the signal
// of an overlong file ignored so that the write fails instead (as on a full
// disk); both come back afterwards.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = limit;
        valid = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isValid() const { return valid; }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
    bool valid = false;
};

// A display language that knows a few texts: each entry translates one
// source text in one context (a null context: in every context). Texts it
// does not know stay in the source language.
class TableTranslator : public QTranslator
{
public:
    struct Entry
    {
        const char* context;
        const char* source;
        QString translation;
    };
    explicit TableTranslator(std::vector<Entry> entries) : entries(std::move(entries)) {}
    bool isEmpty() const override { return entries.empty(); }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        for (const Entry& entry : entries)
            if ((!entry.context || std::strcmp(context, entry.context) == 0) && std::strcmp(source, entry.source) == 0)
                return entry.translation;
        return QString();
    }

private:
    std::vector<Entry> entries;
};
