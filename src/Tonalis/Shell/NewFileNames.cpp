#include "Shell/NewFileNames.h"
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSystemSemaphore>
#include <unistd.h>

namespace {

// The last number handed out in this process: the default when a stored
// day has lost its number.
int lastFileNumber = 0;

// System semaphores are seen by every user of the machine; each user counts
// his own files, so the key carries the user's id.
QString semaphoreKey()
{
    return QStringLiteral("{38E70B3B-34CC-4CC9-9526-14A624E9320F}-%1").arg(getuid());
}

// The semaphore is opened once and kept for good: the process that made a
// system semaphore removes it, and its key file, when its object goes, and
// an instance still waiting on it would then make a new one under another
// key and count beside the others unguarded.
QSystemSemaphore& counterSemaphore()
{
    static QSystemSemaphore* semaphore = new QSystemSemaphore(semaphoreKey(), 1, QSystemSemaphore::Open);
    return *semaphore;
}

// Holds the semaphore for its lifetime.
class SemaphoreLock
{
public:
    SemaphoreLock() : semaphore(counterSemaphore())
    {
        held = semaphore.acquire();
        // Without the semaphore the name is still made, only not guarded
        // against another instance counting at the same moment.
        if (!held)
            qWarning("new-file counter unguarded: %s", qPrintable(semaphore.errorString()));
    }
    ~SemaphoreLock()
    {
        if (held)
            semaphore.release();
    }
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;

private:
    QSystemSemaphore& semaphore;
    bool held = false;
};

// The settings store re-reads its file on sync only when the file's size or
// modification time has changed, but file times advance only with the
// kernel's clock tick: a count written by another instance within the same
// tick, at the same size ("FileNum=11" after "FileNum=10"), would go
// unnoticed and the number be handed out twice. So every write moves the
// file's time strictly past the one it had before.
void moveFileTimePast(const QString& path, const QDateTime& before)
{
    if (!before.isValid())
        return;
    QFile file(path);
    const QDateTime written = QFileInfo(path).lastModified();
    if (written > before || !file.open(QIODevice::ReadOnly))
        return;
    file.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
}

} // namespace

QString nextNewFileName()
{
    QSettings settings;
    return nextNewFileName(settings, QDate::currentDate());
}

QString nextNewFileName(QSettings& settings, const QDate& today)
{
    const SemaphoreLock lock;
    // Another instance may have counted since this store last read the file.
    settings.sync();
    const QDateTime before = QFileInfo(settings.fileName()).lastModified();
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    settings.beginGroup(QStringLiteral("Settings"));
    int number = 0;
    if (settings.value(QStringLiteral("LastDate"), QString()).toString() == day)
        number = settings.value(QStringLiteral("FileNum"), lastFileNumber).toInt();
    lastFileNumber = number + 1;
    settings.setValue(QStringLiteral("FileNum"), lastFileNumber);
    settings.setValue(QStringLiteral("LastDate"), day);
    settings.endGroup();
    // Written out while the semaphore is held, so the next instance reads it.
    settings.sync();
    moveFileTimePast(settings.fileName(), before);
    return QStringLiteral("lumo%1_%2").arg(day).arg(lastFileNumber, 2, 10, QLatin1Char('0'));
}
