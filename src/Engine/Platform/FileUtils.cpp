#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Util/EngineHelpers.h"
#include "Util/Exceptions.h"
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QUrl>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
const QLatin1Char separator('/');

bool isRootPath(const QString& absoluteCleanPath)
{
    return absoluteCleanPath == QLatin1String("/");
}

// Follows no link: the entry itself.
bool lstatPath(const QString& path, struct stat& info)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lstat(name.constData(), &info) == 0;
}

// Creates the folder (0700) when missing and checks that it is safe to keep
// private files in: a real folder, not a link, owned by this user, writable
// by no one else. With tighten set, a folder of ours that others may read is
// made 0700.
bool preparePrivateFolder(const QString& path, bool tighten)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (isRootPath(folder))
        return false;

    struct stat info;
    if (!lstatPath(folder, info)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!lstatPath(folder, info))
            return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && tighten) {
        const QByteArray name = QFile::encodeName(folder);
        if (::chmod(name.constData(), 0700) == 0)
            info.st_mode &= ~static_cast<mode_t>(077);
    }
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The length of program and arguments joined with blanks, as one command line.
int commandLineLength(const QString& program, const QStringList& arguments)
{
    int length = program.size();
    for (const QString& argument : arguments)
        length += 1 + argument.size();
    return length;
}

QString commandLineText(const QString& program, const QStringList& arguments)
{
    QStringList parts;
    parts << program << arguments;
    return parts.join(QLatin1Char(' '));
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString a = withTrailingBackslash(normalizePath(path));
    const QString b = withTrailingBackslash(normalizePath(folder));
    return a.startsWith(b);
}

bool copyFolderContentsImpl(const QString& source, const QString& target, bool overwrite)
{
    const QString from = withTrailingBackslash(source);
    const QString to = withTrailingBackslash(target);

    // Hidden and system entries (sockets, devices, broken links) are left out.
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& file : files) {
        const QString targetFile = to + file.fileName();
        if (fileExists(targetFile)) {
            if (!overwrite)
                continue;
            if (!QFile::remove(targetFile))
                return false;
        }
        if (!QFile::copy(file.filePath(), targetFile))
            return false;
    }

    // Linked folders are not entered: a link back up the tree would never end.
    const QFileInfoList folders = QDir(from).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& folder : folders) {
        const QString targetFolder = to + folder.fileName();
        if (!QDir().mkpath(targetFolder))
            return false;
        if (!copyFolderContentsImpl(folder.filePath(), targetFolder, overwrite))
            return false;
    }
    return true;
}

QString decodeText(const QByteArray& bytes)
{
    struct Mark { const char* bytes; int size; const char* codec; };
    // UTF-32 first: its little-endian mark starts like the UTF-16 one.
    static const Mark marks[] = {
        {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
        {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
        {"\xEF\xBB\xBF", 3, "UTF-8"},
        {"\xFF\xFE", 2, "UTF-16LE"},
        {"\xFE\xFF", 2, "UTF-16BE"},
    };
    for (const Mark& mark : marks) {
        if (bytes.size() >= mark.size && std::memcmp(bytes.constData(), mark.bytes, mark.size) == 0) {
            QTextCodec* codec = QTextCodec::codecForName(mark.codec);
            if (!codec)
                break;
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            return codec->toUnicode(bytes.constData() + mark.size, bytes.size() - mark.size, &state);
        }
    }
    return QString::fromUtf8(bytes);
}
}

// --- Simple operations -------------------------------------------------------

bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool removeFile(const QString& path)
{
    return !path.isEmpty() && QFile::remove(path);
}

bool removeFolderRecursively(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (isRootPath(folder))
        return false;
    // A link to a folder would have the link's target emptied; refuse it.
    if (QFileInfo(folder).isSymLink())
        return false;
    // removeRecursively removes links inside as links and does not enter them.
    return QDir(folder).removeRecursively();
}

bool renameFile(const QString& from, const QString& to, bool replace)
{
    if (replace)
        QFile::remove(to);
    return QFile::rename(from, to);
}

bool createFolderForFile(const QString& filePath)
{
    if (filePath.isEmpty())
        return false;
    return QDir().mkpath(QFileInfo(getAbsoluteNativePath(filePath)).absolutePath());
}

QString withTrailingBackslash(const QString& path)
{
    if (path.endsWith(separator))
        return path;
    return path + separator;
}

QString withoutTrailingBackslash(const QString& path)
{
    if (path.endsWith(separator))
        return path.left(path.size() - 1);
    return path;
}

QString getAbsoluteNativePath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // cleanPath drops a trailing separator; a caller that gave one means a
    // folder, so it stays.
    if (path.endsWith(separator) && !absolute.endsWith(separator))
        absolute += separator;
    return QDir::toNativeSeparators(absolute);
}

QString toNativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString getFileName(const QString& path, bool withSuffix)
{
    const QFileInfo info(path);
    return withSuffix ? info.fileName() : info.completeBaseName();
}

QString getFileSuffix(const QString& path)
{
    return QFileInfo(path).suffix();
}

void splitFolderAndBaseName(const QString& path, QString& folder, QString* baseName)
{
    const QFileInfo info(getAbsoluteNativePath(path));
    folder = toNativePath(info.absolutePath());
    if (baseName)
        *baseName = info.completeBaseName();
}

QString getParentFolder(const QString& path)
{
    QString folder;
    splitFolderAndBaseName(path, folder, nullptr);
    return withoutTrailingBackslash(folder);
}

QString replaceSuffix(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    QString result;
    if (!folder.isEmpty() && folder != QLatin1String("."))
        result = withTrailingBackslash(folder);
    return result + info.completeBaseName() + QLatin1Char('.') + suffix;
}

QString toLongPath(const QString& path)
{
    return path;
}

QString normalizePath(const QString& path)
{
    return toLongPath(getAbsoluteNativePath(path));
}

bool isSamePath(const QString& a, const QString& b)
{
    return withoutTrailingBackslash(normalizePath(a)) == withoutTrailingBackslash(normalizePath(b));
}

void splitPath(const QString& path, QString& drive, QString& folder, QString& name, QString& suffix)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    drive.clear();
    folder = withTrailingBackslash(info.absolutePath());
    name = info.completeBaseName();
    suffix = info.suffix();
}

// --- Folders -----------------------------------------------------------------

bool ensurePrivateFolder(const QString& path)
{
    return preparePrivateFolder(path, false);
}

QString getTempFolder()
{
    // /tmp is shared by every user: our folder there must really be ours.
    const QString shared = QDir::tempPath() + QStringLiteral("/lumoapp-") + QString::number(::geteuid());
    if (preparePrivateFolder(shared, true))
        return shared + separator;

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) {
        const QString fallback = cache + QStringLiteral("/lumoapp/tmp");
        if (preparePrivateFolder(fallback, true))
            return fallback + separator;
    }
    Logger::logErrorString(QStringLiteral("No private temporary folder could be made in ") + shared);
    return QString();
}

QString getDefaultRecordingTempBase()
{
    // Per user: a fixed folder in the shared /tmp could be made (or linked)
    // by anyone else first.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        return withTrailingBackslash(QDir::cleanPath(cache));
    return getTempFolder();
}

QStringList defaultProgramTempFolders()
{
    QStringList folders;
    const QString recordingBase = getDefaultRecordingTempBase();
    if (!recordingBase.isEmpty())
        folders << recordingBase + QLatin1String(recordingTempFolderName)
                << recordingBase + QLatin1String(conversionCacheFolderName);
    const QString tempBase = getTempFolder();
    if (!tempBase.isEmpty() && !isSamePath(tempBase, recordingBase))
        folders << tempBase + QLatin1String(conversionCacheFolderName);
    return folders;
}

QString getUserDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/Brannock Software/Larkspire Video Pro/");
    // The metadata database and the settings live here: a folder we make is
    // the user's alone. One that exists keeps the mode its owner gave it.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString getDocumentsFolder()
{
    return withoutTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString getPicturesFolder()
{
    return withoutTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void showInExplorer(const QString& path)
{
    if (!fileExists(path))
        return;
    // File browsers here take a folder, not a selection: open the file's folder.
    const QFileInfo info(getAbsoluteNativePath(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

// --- Names -------------------------------------------------------------------

QString randomString(int count)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr quint32 lastIndex = 61;
    constexpr quint32 mask = 63;   // smallest all-ones pattern covering 61

    if (count <= 0)
        return QString();

    TimeSeededRandom generator;
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        quint32 index;
        do {
            index = generator.next() & mask;
        } while (index > lastIndex);
        out += QLatin1Char(alphabet[index]);
    }
    return out;
}

QString createUuidText()
{
    return QUuid::createUuid().toString();
}

bool copyFolderContents(const QString& source, const QString& target, bool overwrite)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    // Copying into a folder of the source would copy the copies again.
    if (isInsideFolder(target, source))
        return false;
    return copyFolderContentsImpl(source, target, overwrite);
}

QString createUniqueFolder(const QString& base)
{
    // An empty base would put the folder at the file-system root.
    if (base.isEmpty())
        return QString();
    const QString prefix = withTrailingBackslash(base);
    QString candidate = prefix + randomString(10);
    while (fileExists(candidate))
        candidate = prefix + randomString(10);
    candidate += separator;
    QDir().mkpath(candidate);
    return candidate;
}

QString makeUniqueFileName(const QString& path)
{
    if (!fileExists(path))
        return path;
    QString drive, folder, name, suffix;
    splitPath(path, drive, folder, name, suffix);

    int digits = 0;
    while (digits < name.size() && name.at(name.size() - 1 - digits).isDigit()
           && name.at(name.size() - 1 - digits).unicode() < 128)
        ++digits;
    QString base = name.left(name.size() - digits);
    qint64 counter = 1;
    if (digits > 0) {
        bool ok = false;
        const qint64 number = name.rightRef(digits).toLongLong(&ok);
        if (ok && number < std::numeric_limits<qint64>::max())
            counter = number + 1;
        else
            base = name;   // too long to count: count on behind it
    }

    auto candidateFor = [&](qint64 n) {
        return drive + folder + base + QString::number(n) + QLatin1Char('.') + suffix;
    };
    QString candidate = candidateFor(counter);
    while (fileExists(candidate))
        candidate = candidateFor(++counter);
    return candidate;
}

QString getShortPathIfNonAscii(const QString& path, bool createIfMissing)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    bool ascii = true;
    for (QChar c : absolute) {
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return absolute;

    // Libraries here take UTF-8 paths, so no short form is needed; a missing
    // file still gives no path unless the caller wants it created.
    if (!QFileInfo::exists(absolute)) {
        if (!createIfMissing)
            return QString();
        QFile file(absolute);
        if (!file.open(QIODevice::ReadWrite))
            return QString();
        file.close();
    }
    return absolute;
}

QString createTempFileName(const QString& templatePath)
{
    QString pattern = templatePath;
    if (pattern.isEmpty()) {
        pattern = getTempFolder();
        if (pattern.isEmpty())
            return QString();
    }
    // A bare folder would give hidden names (".XXXXXX"); name the file itself.
    if (pattern.endsWith(separator))
        pattern += QStringLiteral("tmpXXXXXX");
    QTemporaryFile file(pattern);
    if (!file.open())
        return QString();
    return toNativePath(file.fileName());
}

bool getFreeDiskSpace(const QString& folder, quint64& bytes)
{
    const QStorageInfo storage(folder);
    if (!folder.isEmpty() && storage.isValid() && storage.isReady()) {
        bytes = static_cast<quint64>(storage.bytesAvailable());
        return true;
    }
    bytes = 0;
    struct statvfs info;
    const QByteArray name = QFile::encodeName(folder);
    if (!folder.isEmpty() && ::statvfs(name.constData(), &info) == 0) {
        bytes = static_cast<quint64>(info.f_bavail) * static_cast<quint64>(info.f_frsize);
        return true;
    }
    if (folder.isEmpty())
        errno = ENOENT;
    Logger::logErrorWithSystemMessage(QStringLiteral("Error calling getFreeDiskSpace for path '%s': "), folder);
    return false;
}

// --- Text files --------------------------------------------------------------

bool readTextFile(const QString& path, QString& text)
{
    if (!fileExists(path))
        throw IOException(QStringLiteral("ERROR: File does not exist: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("ERROR: Could not open file: ") + path + QStringLiteral(" for reading."));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOException(QStringLiteral("ERROR: Could not read file: ") + path + QStringLiteral(" (")
                          + file.errorString() + QStringLiteral(")."));
    text = decodeText(bytes);
    return true;
}

// --- Replacing files ---------------------------------------------------------

namespace
{
const QLatin1String replacementMarker(".lumosave-");
constexpr int replacementRandomLength = 8;
// Room for the marker and the random part within a file name's 255 bytes.
constexpr int replacementNameLimit = 200;

bool (*replaceStopQuery)(ReplaceStage) = nullptr;
std::atomic<bool> replaceStopped{false};

// The list entries of this process's running replacements, each held open
// with a lock: the clean-up of another instance leaves a temporary alone
// while its save runs. A crash releases the locks with the process.
QMutex pendingEntryMutex;
std::map<QString, int>& heldPendingEntries()
{
    static std::map<QString, int> entries;
    return entries;
}

// What a kill does to the locks: they go, the entries stay.
void releaseHeldPendingEntries()
{
    QMutexLocker lock(&pendingEntryMutex);
    for (const auto& entry : heldPendingEntries())
        ::close(entry.second);
    heldPendingEntries().clear();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void setReason(QString* failure, const QString& reason)
{
    if (failure)
        *failure = reason;
}

QString pendingReplacementFolder()
{
    const QString base = getUserDataFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("PendingSaves/");
}

// The list entry of one temporary: named by its path, holding the path.
QString pendingEntryOf(const QString& temporary)
{
    const QString folder = pendingReplacementFolder();
    if (folder.isEmpty())
        return QString();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(temporary), QCryptographicHash::Sha1);
    return folder + QString::fromLatin1(hash.toHex()) + QStringLiteral(".pending");
}

// fsync of an existing file or folder by path.
bool syncPath(const QString& path, bool folder, int& error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    error = synced ? 0 : errno;
    ::close(fd);
    return synced;
}

// Writes the whole buffer, retrying short writes; false with errno set.
bool writeAllBytes(int fd, const char* data, qint64 size)
{
    for (qint64 written = 0; written < size;) {
        const ssize_t count = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0) {
            errno = EIO;
            return false;
        }
        written += count;
    }
    return true;
}

// Lists the temporary as pending before it exists. A list that cannot be
// written only costs the clean-up after a crash: the save goes on.
void addPendingEntry(const QString& temporary)
{
    const QString entry = pendingEntryOf(temporary);
    if (entry.isEmpty() || !ensurePrivateFolder(pendingReplacementFolder()))
        return;
    const QByteArray name = QFile::encodeName(entry);
    const int fd = ::open(name.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Logger::logErrorWithSystemMessage(QStringLiteral("Could not list the temporary file '%s': "), temporary);
        return;
    }
    const QByteArray path = QFile::encodeName(temporary);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAllBytes(fd, path.constData(), path.size()) ||
        ::fsync(fd) != 0)
        Logger::logErrorWithSystemMessage(QStringLiteral("Could not list the temporary file '%s': "), temporary);
    QMutexLocker lock(&pendingEntryMutex);
    heldPendingEntries()[temporary] = fd;
}

void removePendingEntry(const QString& temporary)
{
    const QString entry = pendingEntryOf(temporary);
    if (!entry.isEmpty())
        QFile::remove(entry);
    QMutexLocker lock(&pendingEntryMutex);
    const auto held = heldPendingEntries().find(temporary);
    if (held != heldPendingEntries().end()) {
        ::close(held->second);
        heldPendingEntries().erase(held);
    }
}

// The file a replacement of path writes: the target of a link, so that the
// link stays.
QString resolvedReplacementTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            return resolved;
    }
    return getAbsoluteNativePath(path);
}
}  // namespace

void setReplaceStopForTesting(bool (*stop)(ReplaceStage stage))
{
    replaceStopQuery = stop;
    replaceStopped = false;
}

bool isReplaceStoppedForTesting(ReplaceStage stage)
{
    if (replaceStopped)
        return true;
    if (!replaceStopQuery || !replaceStopQuery(stage))
        return false;
    replaceStopped = true;
    releaseHeldPendingEntries();
    return true;
}

bool isReplacementFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.lumosave-[A-Za-z0-9]{%1}$")
                                                .arg(replacementRandomLength));
    return pattern.match(name).hasMatch();
}

int createReplacementFile(const QString& target, QString& temporary, QString* failure)
{
    temporary.clear();
    if (target.isEmpty()) {
        setReason(failure, systemReason(ENOENT));
        return -1;
    }
    const QString resolved = resolvedReplacementTarget(target);
    struct stat existing;
    const bool exists = lstatPath(resolved, existing);
    if (exists && !S_ISREG(existing.st_mode)) {
        setReason(failure, systemReason(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL));
        return -1;
    }
    QString folder;
    QString name;
    splitFolderAndBaseName(resolved, folder, nullptr);
    name = fileNameOf(resolved).left(replacementNameLimit);
    const QString prefix = withTrailingBackslash(folder) + QLatin1Char('.') + name + replacementMarker;
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        const QString candidate = prefix + randomString(replacementRandomLength);
        addPendingEntry(candidate);
        const QByteArray encoded = QFile::encodeName(candidate);
        const int fd = ::open(encoded.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The new file gets the permissions the user gave the old one.
            if (exists)
                ::fchmod(fd, existing.st_mode & 07777);
            temporary = candidate;
            return fd;
        }
        error = errno;
        removePendingEntry(candidate);
    }
    setReason(failure, systemReason(error));
    Logger::printMessage(1, "Could not create a file beside %s: %s", resolved, systemReason(error));
    return -1;
}

bool replaceFileAtomically(const QString& temporary, const QString& target, QString* failure)
{
    const QString resolved = resolvedReplacementTarget(target);
    int error = 0;
    if (!syncPath(temporary, false, error)) {
        setReason(failure, systemReason(error));
        Logger::printMessage(1, "Could not write %s to the disk: %s", temporary, systemReason(error));
        return false;
    }
    if (isReplaceStoppedForTesting(ReplaceStage::BeforeRename)) {
        setReason(failure, QStringLiteral("stopped for testing"));
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(resolved).constData()) != 0) {
        error = errno;
        setReason(failure, systemReason(error));
        Logger::printMessage(1, "Could not move the rewritten file over %s: %s", resolved, systemReason(error));
        return false;
    }
    removePendingEntry(temporary);
    // Without this the rename may be lost with the power, leaving the old
    // name on the disk: not worse than before the save, so only logged.
    if (!syncPath(getParentFolder(resolved), true, error))
        Logger::printMessage(1, "Could not write the folder of %s to the disk: %s", resolved, systemReason(error));
    return true;
}

void discardReplacementFile(const QString& temporary)
{
    // A test's stop leaves what a crash would leave.
    if (temporary.isEmpty() || replaceStopped)
        return;
    QFile::remove(temporary);
    removePendingEntry(temporary);
}

int removeLeftoverReplacementFiles()
{
    const QString folder = pendingReplacementFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    int removed = 0;
    const QStringList entries = QDir(folder).entryList({QStringLiteral("*.pending")}, QDir::Files | QDir::Hidden);
    for (const QString& entryName : entries) {
        const QString entry = folder + entryName;
        const int fd = ::open(QFile::encodeName(entry).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A save of a running instance holds its entry.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray bytes(4096, '\0');
        const ssize_t count = ::read(fd, bytes.data(), static_cast<size_t>(bytes.size()));
        bytes.resize(static_cast<int>(std::max<ssize_t>(0, count)));
        const QString listed = QFile::decodeName(bytes);
        struct stat info;
        // Only a file this program made: the entry could be damaged or
        // planted, so the name, the owner and the kind must all fit.
        if (!listed.isEmpty() && QFileInfo(listed).isAbsolute() && isReplacementFileName(fileNameOf(listed)) &&
            lstatPath(listed, info) && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            if (QFile::remove(listed)) {
                ++removed;
                Logger::printMessage(2, "Removed %s, left by a save that did not finish", listed);
            }
        }
        QFile::remove(entry);
        ::close(fd);
    }
    return removed;
}

// --- Text files (writing) --------------------------------------------------

void writeTextFile(const QString& path, const QString& text)
{
    // The text goes to a temporary file beside the target, which replaces the
    // target only once everything is written and on the disk: a full disk or
    // a crash midway leaves the old file as it was.
    QString temporary;
    const int fd = createReplacementFile(path, temporary);
    if (fd < 0)
        throw IOException(QStringLiteral("ERROR: Could not open file: ") + path + QStringLiteral(" for writing."));

    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append('\xFF').append('\xFE');
    const int start = bytes.size();
    bytes.resize(start + text.size() * 2);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + start);

    const auto fail = [&](const QString& reason) {
        discardReplacementFile(temporary);
        throw IOException(QStringLiteral("ERROR: Could not write file: ") + path + QStringLiteral(" (") + reason
                          + QStringLiteral(")."));
    };
    // Block by block, so that a test can stop the write after the first.
    constexpr qint64 blockBytes = 4096;
    for (qint64 written = 0; written < bytes.size(); written += blockBytes) {
        const qint64 count = std::min<qint64>(blockBytes, bytes.size() - written);
        if (!writeAllBytes(fd, bytes.constData() + written, count)) {
            const int error = errno;
            ::close(fd);
            fail(systemReason(error));
        }
        if (written == 0 && isReplaceStoppedForTesting(ReplaceStage::AfterFirstBlock)) {
            ::close(fd);
            fail(QStringLiteral("stopped for testing"));
        }
    }
    if (::close(fd) != 0)
        fail(systemReason(errno));
    if (isReplaceStoppedForTesting(ReplaceStage::AfterData))
        fail(QStringLiteral("stopped for testing"));
    QString reason;
    if (!replaceFileAtomically(temporary, path, &reason))
        fail(reason);
}

// --- Outside programs --------------------------------------------------------

int runProcess(const QString& program, const QStringList& arguments, bool wait, int timeoutMs)
{
    if (commandLineLength(program, arguments) >= 1000)
        return -1;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The child shares no terminal with this program.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    auto reportFailure = [&]() {
        const QByteArray line = (QStringLiteral("Could not create process: ")
                                 + commandLineText(program, arguments) + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
        return -1;
    };

    if (!wait)
        return process.startDetached() ? 0 : reportFailure();

    process.start();
    if (!process.waitForStarted())
        return reportFailure();
    if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
