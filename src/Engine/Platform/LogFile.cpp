#include "Platform/LogFile.h"
#include "Platform/FileUtils.h"
#include "Text/StringTable.h"
#include "Text/TextUtils.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
const char* tagOf(int level)
{
    switch (level) {
    case 0: return "(NoLogging) ";
    case 1: return "(Error)   ";
    case 2: return "(Warning) ";
    case 3: return "(Message) ";
    case 4: return ",Event,";
    case 5: return "(Debug)   ";
    default: return "";
    }
}

void appendTwoDigits(QString& out, int value)
{
    out += QChar(u'0' + (value / 10) % 10);
    out += QChar(u'0' + value % 10);
}

// "MM/DD/YY HH:MM:SS" in local time, always with ASCII digits.
QString dateTimeText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    QString out;
    out.reserve(17);
    appendTwoDigits(out, d.month());
    out += u'/';
    appendTwoDigits(out, d.day());
    out += u'/';
    appendTwoDigits(out, d.year() % 100);
    out += u' ';
    appendTwoDigits(out, t.hour());
    out += u':';
    appendTwoDigits(out, t.minute());
    out += u':';
    appendTwoDigits(out, t.second());
    return out;
}

QByteArray toUtf16LE(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// Takes an exclusive lock on lockPath that the kernel releases when this
// process ends, however it ends; so a crashed instance never leaves the log
// taken. Returns the descriptor holding the lock, or -1 when another process
// holds it (or the lock file cannot be made, in which case writing the log
// file would most likely fail as well).
int takeInstanceLock(const QString& lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves the log of the run before to path + ".1", so that a run that
// crashed leaves its record for one more start; an empty log is left where it
// is and keeps an older ".1". The new log is made with the previous one's
// permissions (the log is private). False when the previous log is still at
// path: it must then be appended to, not emptied.
bool keepPreviousRunLog(const QString& path)
{
    const QFileInfo previous(path);
    if (!previous.exists() || previous.size() == 0)
        return true;
    const QString kept = path + QStringLiteral(".1");
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    QFile::remove(kept);
    if (!QFile::rename(path, kept))
        return false;
    QFile fresh(path);
    if (fresh.open(QIODevice::WriteOnly))
        fresh.setPermissions(permissions);
    return true;
}

std::atomic<Logger::AppBase*> attachedApplication{nullptr};
}

LogFile::LogFile() = default;
LogFile::~LogFile() = default;

LogFile* LogFile::instance()
{
    // Never destroyed: threads may still log while static objects go away.
    static LogFile* const log = new LogFile();
    return log;
}

void LogFile::closeLocked()
{
    writeRepeatCountLocked();
    if (file) {
        file->flush();
        file->close();
        file.reset();
    }
    if (lockFd >= 0) {
        ::close(lockFd);   // releases the lock
        lockFd = -1;
    }
}

void LogFile::open(const QString& newPath, int newLevel, bool overwrite)
{
    // The log stays open until the process ends: its exit is where the
    // count of a flood still going on is told.
    static const bool exitHookRegistered = std::atexit([] { LogFile::instance()->flush(); }) == 0;
    (void)exitHookRegistered;
    {
        QMutexLocker locker(&mutex);
        closeLocked();
        path = newPath;
        setLevel(newLevel);

        // The lock is taken even at level 0, so that a later instance does
        // not start writing a log this one owns.
        if (newPath.isEmpty())
            return;
        createFolderForFile(newPath);
        lockFd = takeInstanceLock(newPath + QStringLiteral(".lock"));
        if (lockFd < 0 || newLevel <= 0)
            return;

        if (overwrite && !keepPreviousRunLog(newPath))
            overwrite = false;
        std::unique_ptr<QFile> f(new QFile(newPath));
        const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                         | (overwrite ? QIODevice::Truncate : QIODevice::Append);
        if (!f->open(mode))
            return;   // lines are lost; there is nowhere to report it
        // The byte-order mark belongs only at the start of the file; appending
        // to an existing log continues its text.
        if (f->size() == 0) {
            static const char bom[2] = {'\xFF', '\xFE'};
            f->write(bom, 2);
        }
        file = std::move(f);
    }
    write(3, QStringLiteral("Program started"));
}

void LogFile::write(int lineLevel, const QString& text)
{
    if (lineLevel > getLevel())
        return;

    QMutexLocker locker(&mutex);
    if (hasLastText && text == lastText) {
        ++repeats;
        if (repeats == nextRepeatReport) {
            writeRepeatCountLocked();
            // Past the largest power of ten a count can reach the counting
            // goes on, and only the final count is told.
            nextRepeatReport = nextRepeatReport <= std::numeric_limits<qint64>::max() / 10
                                   ? nextRepeatReport * 10
                                   : std::numeric_limits<qint64>::max();
        }
        return;
    }
    writeRepeatCountLocked();
    writeLineLocked(lineLevel, text);
    hasLastText = true;
    lastText = text;
    lastLevel = lineLevel;
    repeats = 0;
    toldRepeats = 0;
    nextRepeatReport = 10;
}

void LogFile::writeLineLocked(int lineLevel, const QString& text)
{
    const QString line = dateTimeText() + QStringLiteral(": ") + QLatin1String(tagOf(lineLevel)) + text
                         + QLatin1Char('\n');
    if (getLevel() == 5) {
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
        std::fflush(stdout);
    }
    if (file) {
        file->write(toUtf16LE(line));
        file->flush();
    }
}

void LogFile::writeRepeatCountLocked()
{
    if (repeats == toldRepeats)
        return;
    writeLineLocked(lastLevel, repeats == 1 ? QStringLiteral("(the message above was repeated 1 time)")
                                            : QStringLiteral("(the message above was repeated %1 times)").arg(repeats));
    toldRepeats = repeats;
}

void LogFile::flush()
{
    QMutexLocker locker(&mutex);
    writeRepeatCountLocked();
    if (file)
        file->flush();
}

bool LogFile::hasFile() const
{
    QMutexLocker locker(&mutex);
    return file != nullptr;
}

QString LogFile::getPath() const
{
    QMutexLocker locker(&mutex);
    return path;
}

void LogFile::resetForTesting()
{
    LogFile* log = instance();
    QMutexLocker locker(&log->mutex);
    log->closeLocked();
    log->path.clear();
    log->hasLastText = false;
    log->lastText.clear();
    log->lastLevel = 0;
    log->repeats = 0;
    log->toldRepeats = 0;
    log->nextRepeatReport = 10;
    log->setLevel(0);
}

namespace Logger
{
void setApplication(AppBase* application)
{
    attachedApplication.store(application);
}

void logErrorString(const QString& text) { LogFile::instance()->write(1, text); }
void logErrorNarrow(const char* text) { LogFile::instance()->write(1, cStringToWideString(text)); }
void logErrorWide(const QString& text) { LogFile::instance()->write(1, text); }

void logErrorWithReason(const QString& what, const QString& name, const char* reason)
{
    LogFile::instance()->write(1, what + QStringLiteral(" '") + name + QStringLiteral("'  Reason: ")
                                      + cStringToWideString(reason));
}

void logWarningNarrow(const char* text) { LogFile::instance()->write(2, cStringToWideString(text)); }
void logMessageString(const QString& text) { LogFile::instance()->write(3, text); }
void logMessageQString(const QString& text) { LogFile::instance()->write(3, text); }

void logMessageNarrow(const char* text)
{
    if (detail::passesLevel(3))
        LogFile::instance()->write(3, trimWhitespace(cStringToWideString(text)));
}

void logMessageWide(const QString& text) { LogFile::instance()->write(3, text); }

void logDebugNarrow(const char* text)
{
    if (detail::passesLevel(5))
        LogFile::instance()->write(5, trimWhitespace(cStringToWideString(text)));
}

void logJackError(const char* text)
{
    // At debug level: without a server every probe of one gives a few of
    // them, which the log of a user without JACK does not need.
    if (detail::passesLevel(5))
        LogFile::instance()->write(5, QStringLiteral("JACK: ") + trimWhitespace(cStringToWideString(text)));
}

void logJackInfo(const char* text)
{
    if (detail::passesLevel(5))
        LogFile::instance()->write(5, QStringLiteral("JACK: ") + trimWhitespace(cStringToWideString(text)));
}

void showErrorById(int id)
{
    if (!attachedApplication.load())
        return;
    StringTable* table = StringTable::getInstance();
    if (!table)
        return;
    QString text;
    table->getTextW(id, text);
    LogFile::instance()->write(1, text);
    showMessage(text);
}

void showMessage(const QString& text)
{
    if (AppBase* application = attachedApplication.load())
        application->showMessage(text);
}

void showNotice(const QString& text)
{
    if (AppBase* application = attachedApplication.load())
        application->showNotice(text);
}

void flush() { LogFile::instance()->flush(); }

namespace detail
{
bool passesLevel(int level)
{
    return level <= LogFile::instance()->getLevel();
}

void cutFormatted(QString& text)
{
    if (text.size() <= maxFormattedLength)
        return;
    int length = maxFormattedLength;
    // Half a surrogate pair would be an invalid character at the end.
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    text.truncate(length);
}

void writeFormatted(int level, QString text)
{
    cutFormatted(text);
    LogFile::instance()->write(level, text);
}

QString systemErrorText(int code)
{
    // strerrordesc_np names only the codes the system knows; strerror_r would
    // make up an "Unknown error" text of its own for the others.
    if (!strerrordesc_np(code))
        return formatW(QStringLiteral("Unknown error 0x%0lX"), static_cast<quint32>(code));
    char buffer[256];
    const char* message = strerror_r(code, buffer, sizeof buffer);
    QString text = QString::fromLocal8Bit(message ? message : "");
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    }
    return text;
}
}
}
