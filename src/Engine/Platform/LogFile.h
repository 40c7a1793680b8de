#pragma once
#include "Text/Conversions.h"
#include "Text/Format.h"
#include <QMutex>
#include <QString>
#include <atomic>
#include <cerrno>
#include <memory>

class QFile;

// The program's log: one file per user, written by one running instance only.
// A line passes when its level is at most the configured level. Any thread
// may write.
//
// Repeats: a text equal to the one written before it (whatever its level)
// is not written again but counted. When the count reaches 10, 100, 1000, ...
// and, with the final count, when another text comes, the log is flushed or
// closed or the process exits (exit, a return from main), a line tells it,
// at the level of the text repeated:
//   "(the message above was repeated N times)"
// So a flood of one message takes a handful of lines, and the last of them
// tells how many there were.
//
// Levels: 0 no logging, 1 error, 2 warning, 3 message, 4 event, 5 debug.
// File: UTF-16 little-endian with a byte-order mark, one line per entry:
//   "MM/DD/YY HH:MM:SS: " + tag + text + "\n"
class LogFile
{
public:
    // The process-wide log, created on first use (level 0, no file). It lives
    // until the process ends.
    static LogFile* instance();

    // Takes the log for this process and opens the file (started anew when
    // overwrite is set, appended to otherwise), then writes "Program started"
    // at level 3. Starting anew keeps the previous log, when it holds
    // anything, as path + ".1" (replacing an older one there), with its
    // permissions, which the new file gets too; when it cannot be moved
    // there, the new lines are appended to it instead. When another running
    // process has opened the same path, this process writes no file and
    // moves nothing; levels, repeats and the debug echo still work. With
    // level 0 no file is created or moved. Calling it again closes what an
    // earlier call opened first.
    void open(const QString& path, int level, bool overwrite);

    // Writes one line (see above). At configured level 5 the line is also
    // echoed to the standard output.
    void write(int level, const QString& text);

    // Writes the count of repeats not told yet, then flushes the file when
    // one is open (lines are flushed as they are written, so this is only a
    // safeguard).
    void flush();

    // The configured level; read and set by the engine and the options pages
    // at any time.
    int getLevel() const { return level.load(std::memory_order_relaxed); }
    void setLevel(int newLevel) { level.store(newLevel, std::memory_order_relaxed); }

    // True when this process writes the file.
    bool hasFile() const;
    QString getPath() const;

    // Closes the file, releases the instance lock and returns to the state
    // before the first open (level 0, no last text). For tests only.
    static void resetForTesting();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

private:
    LogFile();
    ~LogFile();
    void closeLocked();
    void writeLineLocked(int lineLevel, const QString& text);
    // The line telling the repeats of lastText, when it has any not told yet.
    void writeRepeatCountLocked();

    std::atomic<int> level{0};
    QString path;
    // The last text written and its level; hasLastText is false before the
    // first line (and after a reset), when no text, not even an empty one,
    // is a repeat.
    bool hasLastText = false;
    QString lastText;
    int lastLevel = 0;
    // Repeats of lastText since it was written, the count the last count
    // line told (0 for none), and the count that writes the next one.
    qint64 repeats = 0;
    qint64 toldRepeats = 0;
    qint64 nextRepeatReport = 10;
    std::unique_ptr<QFile> file;
    int lockFd = -1;   // holds the lock on path + ".lock" while open
    mutable QMutex mutex;
};

namespace Logger
{
// The application object as the log sees it.
class AppBase
{
public:
    virtual ~AppBase() = default;
    virtual QString loadString(int id) = 0;
    // Shows the text to the user (a modal message box).
    virtual void showMessage(const QString& text) = 0;
    // Tells the user without holding anything up (a line in the main
    // window's status bar); nothing where there is no such place.
    virtual void showNotice(const QString& text) { (void)text; }
};

// Attaches the application (null detaches it).
void setApplication(AppBase* application);

// Longest formatted text a line may carry; longer texts are cut.
constexpr int maxFormattedLength = 65535;

void logErrorString(const QString& text);
void logErrorNarrow(const char* text);
void logErrorWide(const QString& text);
// what + " '" + name + "'  Reason: " + reason, at level 1.
void logErrorWithReason(const QString& what, const QString& name, const char* reason);
void logWarningNarrow(const char* text);
void logMessageString(const QString& text);
void logMessageQString(const QString& text);
// Widened and trimmed.
void logMessageNarrow(const char* text);
void logMessageWide(const QString& text);
// Widened and trimmed, at level 5.
void logDebugNarrow(const char* text);

// The JACK library's messages, made to be its hooks:
//   jack_set_error_function(&Logger::logJackError);
//   jack_set_info_function(&Logger::logJackInfo);
// "JACK: " + the text trimmed, both at level 5 (without a server every
// probe of one gives a few errors),
// so a message JACK repeats is counted like any other. Called on JACK's
// threads and on whichever thread calls into JACK.
void logJackError(const char* text);
void logJackInfo(const char* text);

// Writes the text of the string id at level 1 and shows it to the user.
// Does nothing when no application is attached or no string table exists.
void showErrorById(int id);
// Hands the text to the attached application; nothing is logged.
void showMessage(const QString& text);
// Likewise, as a notice that holds nothing up (AppBase::showNotice).
void showNotice(const QString& text);
void flush();

namespace detail
{
bool passesLevel(int level);
// Cuts the text to maxFormattedLength (never inside a surrogate pair).
void cutFormatted(QString& text);
// Cuts the text and writes it.
void writeFormatted(int level, QString text);
// The system's text for errno value `code`, without a trailing line break.
QString systemErrorText(int code);
}

// printf-style lines. The level is tested before anything is formatted.
template <typename... Args>
void printMessage(int level, const char* format, const Args&... args)
{
    if (!detail::passesLevel(level))
        return;
    detail::writeFormatted(level, formatW(cStringToWideString(format), args...));
}

template <typename... Args>
void printMessageW(int level, const QString& format, const Args&... args)
{
    if (!detail::passesLevel(level))
        return;
    detail::writeFormatted(level, formatW(format, args...));
}

// The formatted text followed by the system's message for the calling
// thread's last error (errno), at level 1.
template <typename... Args>
void logErrorWithSystemMessage(const QString& format, const Args&... args)
{
    const int code = errno;   // before anything else can change it
    if (!detail::passesLevel(1))
        return;
    QString text = formatW(format, args...);
    detail::cutFormatted(text);
    LogFile::instance()->write(1, text + detail::systemErrorText(code));
}
}
