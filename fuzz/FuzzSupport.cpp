/*
 * Gives the fuzz targets their temp folder, input files and failure reports. A target names itself
 * first, then writes each input into the folder for a reader to open, and empties the folder
 * before the next one. The target name and the folder are the state shared by these functions. A
 * broken promise traps through finding, while a folder or file that cannot be made ends the
 * process with status 2.
 */
#include "FuzzSupport.h"
#include "Platform/LogFile.h"
#include "Settings/Profile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sndfile.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FuzzSupport {

namespace {
// Only the pointer is kept, so the name must outlive its use; a string literal does.
const char* targetName = "fuzz";

QTemporaryDir& folder()
{
    // Destroyed after main returns (libFuzzer ends a run with exit), which
    // removes the folder.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lumo-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "%s: cannot make a temp folder: %s\n", targetName,
                     qPrintable(dir.errorString()));
        std::exit(2);
    }
    return dir;
}
} // namespace

void finding(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", targetName, what);
    // A trap runs no exit handlers and flushes no streams, so the message has to be out before it.
    std::fflush(stderr);
    __builtin_trap();
}

void setTargetName(const char* name)
{
    targetName = name;
}

const QString& tempFolder()
{
    // Copied once, so the folder must stay in place for the whole run; clearTempFolder therefore
    // removes only what is inside.
    static const QString path = folder().path();
    return path;
}

QString tempPath(const QString& name)
{
    return tempFolder() + QLatin1Char('/') + name;
}

QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = tempPath(name);
    QFile file(path);
    // A short write counts as a failure too, so a reader never gets a truncated input. Zero bytes
    // make an empty file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        std::fprintf(stderr, "%s: cannot write %s\n", targetName, qPrintable(path));
        std::exit(2);
    }
    return path;
}

void clearTempFolder()
{
    QDir dir(tempFolder());
    // Hidden and System add dot files and broken links, which a plain listing leaves out;
    // NoDotAndDotDot keeps the folder itself and its parent out of the removal.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // isDir follows links, so a link to a folder is removed as a file and its destination
        // stays untouched.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void startTarget(const char* name)
{
    setTargetName(name);
    LogFile::instance()->setLevel(2);
}

int sampleBytes(int format)
{
    // The mask drops the container and byte order: WAV with PCM_16 gives 2, as does any other
    // container with PCM_16.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

QString settingsDocumentText(std::initializer_list<LoadableFromXML*> records)
{
    Profile document;
    for (LoadableFromXML* record : records)
        document.registerRecord(record);
    // The registered records have to be written into the document before it is turned into text.
    document.writeRegisteredRecords(true, true);
    QString text;
    document.writeToText(text, true);
    return text;
}

// Call this before the application object is constructed, because Qt picks its platform then. A
// variable set to an empty value counts as set.
void useOffscreenPlatform()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

} // namespace FuzzSupport
