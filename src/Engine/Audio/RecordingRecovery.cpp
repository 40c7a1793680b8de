#include "Audio/RecordingRecovery.h"
#include <algorithm>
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

uint32_t readU32(QFile& file, qint64 at, bool& ok)
{
    uchar bytes[4] = {};
    ok = ok && file.seek(at) && file.read(reinterpret_cast<char*>(bytes), 4) == 4;
    return qFromLittleEndian<quint32>(bytes);
}

bool writeU32(QFile& file, qint64 at, uint32_t value)
{
    uchar bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return file.seek(at) && file.write(reinterpret_cast<const char*>(bytes), 4) == 4;
}

// Whether [from, size) is a chain of well-formed chunks (an id of printable
// characters and a size that stays inside the file) reaching exactly the end:
// then it follows the data chunk, else it is samples the header left out.
bool chunksFill(QFile& file, qint64 from, qint64 size)
{
    qint64 at = from;
    while (at + 8 <= size) {
        char id[4] = {};
        bool ok = file.seek(at) && file.read(id, 4) == 4;
        const uint32_t chunkSize = readU32(file, at + 4, ok);
        if (!ok)
            return false;
        for (char c : id)
            if (c < 0x20 || c > 0x7E)
                return false;
        const qint64 next = at + 8 + static_cast<qint64>(chunkSize) + (chunkSize & 1u);
        if (next > size + 1)
            return false;
        at = next;
    }
    return at >= size;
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
    const qint64 size = file.size();
    char riff[12] = {};
    if (file.read(riff, 12) != 12 || qstrncmp(riff, "RIFF", 4) != 0 || qstrncmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool ok = true;
    uint32_t blockAlign = 0;
    qint64 at = 12;
    while (ok && at + 8 <= size) {
        char id[4] = {};
        ok = file.seek(at) && file.read(id, 4) == 4;
        const uint32_t chunkSize = readU32(file, at + 4, ok);
        if (!ok)
            return false;
        if (qstrncmp(id, "fmt ", 4) == 0 && chunkSize >= 16) {
            uchar align[2] = {};
            if (!file.seek(at + 8 + 12) || file.read(reinterpret_cast<char*>(align), 2) != 2)
                return false;
            blockAlign = qFromLittleEndian<quint16>(align);
        } else if (qstrncmp(id, "data", 4) == 0) {
            const qint64 start = at + 8;
            const qint64 end = start + static_cast<qint64>(chunkSize) + (chunkSize & 1u);
            // Chunks after the data: the sizes are what tells where it ends.
            if (chunkSize != 0 && chunkSize != 0xFFFFFFFFu && end < size && chunksFill(file, end, size))
                return false;
            if (blockAlign == 0)
                return false;
            const qint64 present = (size - start) / blockAlign * blockAlign;
            const qint64 limit = (0xFFFFFFFFll - (start - 8)) / blockAlign * blockAlign;
            const uint32_t dataSize = static_cast<uint32_t>(std::min(present, limit));
            const uint32_t riffSize = static_cast<uint32_t>(start - 8 + dataSize);
            bool sizesOk = true;
            if (readU32(file, at + 4, sizesOk) == dataSize && readU32(file, 4, sizesOk) == riffSize && sizesOk)
                return true;
            return writeU32(file, at + 4, dataSize) && writeU32(file, 4, riffSize) && file.flush();
        }
        at += 8 + static_cast<qint64>(chunkSize) + (chunkSize & 1u);
    }
    return false;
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
