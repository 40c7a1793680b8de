/*
 * Salvages takes from the marked store folders of a temporary folder and moves them to a folder
 * the user keeps. Folders are found by their marker, then each candidate file in them has its WAV
 * sizes mended in place, is opened with libsndfile to count its frames, and is moved only when it
 * has at least one. Mending has to come before counting, since the count depends on the sizes in
 * the header. A failed move is reported through errno, so every helper turns errno into text
 * before making another system call.
 */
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
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
    // libsndfile wants the format field zero when a file is opened for reading, hence the cleared
    // struct.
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
    // exists() follows links and is false for a dangling one, so links are asked for separately;
    // otherwise the rename in moveTake would replace the link. Two takes last changed in the same
    // second get "... 22-30-05.wav" and "... 22-30-05 (2).wav", as the first has been moved before
    // the second name is chosen.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder + stem + QStringLiteral(" (%1).wav").arg(n);
    return name;
}

// The system's text for errno (EIO when the call left none).
QString lastSystemError()
{
    return Logger::detail::systemErrorText(errno != 0 ? errno : EIO);
}

// Copies the take into a new file at to (never through a link, never over a
// file) and syncs it; on failure the copy is removed again and reason gets
// the system's text.
bool copyTake(const QByteArray& from, const QByteArray& to, QString& reason)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        reason = lastSystemError();
        return false;
    }
    // O_EXCL makes the open fail when the name exists, so the unlink at the end can only remove a
    // file created here.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // Taken before close, which may change errno.
        reason = lastSystemError();
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may accept less than it was given: with 65536 bytes read and 4096 written, the
        // next round offers the remaining 61440 from buffer + 4096.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                // A write of 0 bytes sets no errno, so one is supplied; else the reason could name
                // an older error.
                if (put == 0)
                    errno = EIO;
                ok = false;
            } else {
                done += put;
            }
        }
        if (!ok)
            break;
    }
    // Some file systems tell of a full disk only when the data goes out.
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (!ok)
        reason = lastSystemError();
    // close can still report a failed write. Its error counts only when nothing failed earlier, so
    // that the first reason is kept.
    if (::close(out) != 0 && ok) {
        reason = lastSystemError();
        ok = false;
    }
    ::close(in);
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

// Tries a rename, which needs no room for a second copy, and copies only when the two paths lie on
// different file systems (EXDEV). Any other error leaves the take where it is.
bool moveTake(const QString& from, const QString& to, QString& reason)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    errno = 0;
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    if (errno != EXDEV) {
        reason = lastSystemError();
        return false;
    }
    // Another volume: copy, then remove the original. A copy that is whole
    // counts as kept even when the original cannot go (the clean-up removes
    // its folder).
    if (!copyTake(source, target, reason))
        return false;
    ::unlink(source.constData());
    return true;
}

}  // namespace

const char* const recordingStoreMarkerName = ".TnStore";
const char* const storeSourceFilePrefix = "src";

bool markRecordingStoreFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(withTrailingBackslash(folder) + QLatin1String(recordingStoreMarkerName));
    // Fails when the marker already exists, so a folder can be marked only once.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

bool isRecordingStoreFolder(const QString& path)
{
    struct stat info;
    // The trailing slash has to go: lstat on "name/" would follow a link and describe the folder
    // behind it.
    const QByteArray folder = QFile::encodeName(withoutTrailingBackslash(path));
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const QByteArray marker = QFile::encodeName(withTrailingBackslash(path) + QLatin1String(recordingStoreMarkerName));
    return ::lstat(marker.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

QStringList findRecordingStoreFolders(const QString& tempFolder)
{
    QStringList found;
    struct stat info;
    const QByteArray folder = QFile::encodeName(withoutTrailingBackslash(tempFolder));
    // The same test as for a store folder, but without a marker, which only the folders inside
    // carry.
    if (tempFolder.isEmpty() || ::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return found;
    const QDir dir(tempFolder);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                            QDir::Name);
    for (const QString& name : names) {
        const QString path = withTrailingBackslash(dir.absoluteFilePath(name));
        if (isRecordingStoreFolder(path))
            found << path;
    }
    return found;
}


// Example: samples start at byte 44, a frame is 4 bytes and 1002 bytes follow. The data size
// becomes 1000 and the RIFF size 44 - 8 + 1000 = 1036; the 2 bytes of the broken frame stay in the
// file but are not counted.
bool mendWaveHeaderSizes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    WaveDataExtent data;
    if (!findWaveData(file, file.size(), data) || !data.dataIsLast)
        return false;
    RiffChunk riff;
    // Both sizes must be right for the file to be left unwritten; a correct data size with a stale
    // RIFF size is still mended.
    if (data.headerMatches() && readRiffChunk(file, 0, riff) && riff.size == data.presentRiffSize())
        return true;
    return writeU32(file, data.sizeField, data.presentBytes) && writeU32(file, 4, data.presentRiffSize()) &&
           file.flush();
}

std::vector<RecoveredRecording> recoverRecordings(const QString& tempFolder, const QString& targetFolder,
                                                  std::vector<UnrecoveredRecording>* unrecovered)
{
    std::vector<RecoveredRecording> kept;
    // The target folder is made when the first take worth keeping turns up, so a start with
    // nothing to recover creates none. It is tried once; a failure is remembered and becomes the
    // reason for every later take.
    bool targetTried = false;
    QString targetFailure;
    for (const QString& store : findRecordingStoreFolders(tempFolder)) {
        const QDir dir(store);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QString& name : names) {
            if (name == QLatin1String(recordingStoreMarkerName) || name.startsWith(QLatin1String(storeSourceFilePrefix)))
                continue;
            const QString path = dir.absoluteFilePath(name);
            const QFileInfo info(path);
            if (info.isSymLink() || !info.isFile() || info.ownerId() != ::geteuid() || info.size() == 0)
                continue;
            // Mended in place first: the folder is cleared right after, so the
            // take's own file may be changed; an intact header stays as it is.
            mendWaveHeaderSizes(path);
            // The result of mending is not asked for: a file that could not be mended is still
            // kept if libsndfile finds frames in it.
            const int64_t frames = framesOf(path);
            if (frames < 1)
                continue;
            if (!targetTried) {
                targetTried = true;
                // Cleared so that a failure that sets no errno is reported as EIO, not as some
                // earlier error.
                errno = 0;
                if (!ensurePrivateFolder(targetFolder)) {
                    targetFailure = lastSystemError();
                    Logger::printMessage(1, "Could not make the folder for recovered recordings %s: %s", targetFolder,
                                         targetFailure);
                }
            }
            // Not empty when the target folder could not be made; the move is then skipped and the
            // take listed as unrecovered.
            QString reason = targetFailure;
            const QString target = uniqueTarget(withTrailingBackslash(targetFolder), info.lastModified());
            if (reason.isEmpty() && moveTake(path, target, reason)) {
                Logger::printMessage(2, "Recovered recording %s (%I64i frames) from %s", target, frames, path);
                kept.push_back(RecoveredRecording{target, frames});
                continue;
            }
            Logger::printMessage(1, "Could not recover the recording %s to %s: %s", path, target, reason);
            if (unrecovered)
                unrecovered->push_back(UnrecoveredRecording{path, reason});
        }
    }
    return kept;
}
