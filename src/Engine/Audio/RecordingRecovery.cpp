#include "Audio/RecordingRecovery.h"
#include "Audio/RiffChunks.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sndfile.h>
#include <unistd.h>

namespace {

bool writeU32(QFile& file, qint64 at, uint32_t value)
{
    uchar bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return file.seek(at) && file.write(reinterpret_cast<const char*>(bytes), 4) == 4;
}

// Frames a sound file opens with; -1 when libsndfile refuses it.
int64_t framesOf(const QString& path)
{
    SF_INFO info = {};
    SNDFILE* handle = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!handle)
        return -1;
    sf_close(handle);
    return info.frames;
}

// "Recovered recording 2026-12-15 22-30-05.wav", with " (2)" and on added
// until the name is free.
QString uniqueTarget(const QString& folder, const QDateTime& when)
{
    const QString stem = QStringLiteral("Recovered recording ") + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString name = folder + stem + QStringLiteral(".wav");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder + stem + QStringLiteral(" (%1).wav").arg(n);
    return name;
}

bool moveFile(const QString& from, const QString& to)
{
    if (QFile::rename(from, to))
        return true;
    // Another volume: copy, then remove the original.
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QFile::remove(from);
}

}  // namespace

bool mendWaveHeaderSizes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    WaveDataExtent data;
    if (!findWaveData(file, file.size(), data) || !data.dataIsLast)
        return false;
    RiffChunk riff;
    if (data.headerMatches() && readRiffChunk(file, 0, riff) && riff.size == data.presentRiffSize())
        return true;
    return writeU32(file, data.sizeField, data.presentBytes) && writeU32(file, 4, data.presentRiffSize()) &&
           file.flush();
}

std::vector<RecoveredRecording> recoverRecordings(const QString& tempFolder, const QString& targetFolder)
{
    std::vector<RecoveredRecording> kept;
    const QFileInfo folderInfo(tempFolder);
    if (tempFolder.isEmpty() || !folderInfo.isDir() || folderInfo.isSymLink() || folderInfo.ownerId() != ::getuid())
        return kept;
    bool targetReady = false;
    QDirIterator it(tempFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile() || info.ownerId() != ::getuid() || info.size() == 0)
            continue;
        // Mended in place first: the folder is cleared right after, so the
        // take's own file may be changed; an intact header stays as it is.
        mendWaveHeaderSizes(path);
        const int64_t frames = framesOf(path);
        if (frames < 1)
            continue;
        if (!targetReady && !(targetReady = ensurePrivateFolder(targetFolder))) {
            Logger::logErrorString(QStringLiteral("Could not make the folder for recovered recordings: ") +
                                   targetFolder);
            return kept;
        }
        const QString target = uniqueTarget(withTrailingBackslash(targetFolder), info.lastModified());
        if (!moveFile(path, target)) {
            Logger::printMessage(1, "Could not recover the recording %s to %s", path, target);
            continue;
        }
        Logger::printMessage(2, "Recovered recording %s (%I64i frames) from %s", target, frames, path);
        kept.push_back(RecoveredRecording{target, frames});
    }
    return kept;
}
