/*
 * Keeps the recorded and pasted audio of a store in temporary sound files inside a private folder.
 * createTempFolder has to succeed before prepareRecordingFile can open the recording source, and
 * that file has to be open before recorded blocks or silence can be appended. Each append writes
 * to the file, raises its frame count and then extends the segment table by the same number of
 * frames, so table and file stay aligned. Pasting from another store fills a fresh source file and
 * hands back its id. The store's mutex guards the shared sources, table and scratch buffer.
 */
#include "Audio/FileManager.h"
#include "Audio/FileManagerPolicies.h"
#include "Audio/DataCommands.h"
#include "Audio/RecordingRecovery.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileManagerPolicies;

namespace
{
// Largest value of a signed 32-bit integer, the type in which the segment table and AppendResult
// take frame positions.
constexpr int64_t maxRecordedFrames = 0x7FFFFFFF;
constexpr int32_t silenceChunkFrames = 10000;
constexpr int32_t pasteChunkFrames = 80000;
// Bounds the search for an unused name, for folders and files alike, so a run of collisions ends
// in failure instead of an endless loop.
constexpr int nameAttempts = 32;

// A real folder (not a link) owned by this user.
bool isOwnFolder(const QString& path)
{
    struct stat info;
    // The separator has to go: given a path that ends in a slash, lstat would follow a link and
    // describe its target instead of the link.
    const QByteArray name = QFile::encodeName(withoutTrailingBackslash(path));
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Creates the folder itself with mode 0700 and marks it as a store's folder
// (which alone the start-up's recovery and clean-up touch); false when it
// exists already (errno EEXIST) or cannot be made or marked (then it is
// removed again).
bool makePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(withoutTrailingBackslash(path));
    if (::mkdir(name.constData(), 0700) != 0)
        return false;
    if (markRecordingStoreFolder(path))
        return true;
    // Saved first because rmdir may overwrite errno, which the caller reads to choose between
    // another attempt and giving up.
    const int code = errno;
    ::rmdir(name.constData());
    // Callers take EEXIST to mean that the name is in use. By now mkdir has succeeded, so an
    // EEXIST from the marking step is turned into EIO and does not start a retry.
    errno = code == EEXIST ? EIO : code;
    return false;
}
}  // namespace

void FileManager::createTempFolder(const QString& baseFolder)
{
    QMutexLocker lock(&mutex);
    // Repeated calls keep the present folder, even with another baseFolder, as long as it still
    // exists as a real folder of this user.
    if (!tempFolderPath.isEmpty() && isOwnFolder(tempFolderPath))
        return;

    // An empty base would put the store's folder at the file-system root.
    const QString cleanBase =
        baseFolder.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(baseFolder));
    if (cleanBase.isEmpty() || cleanBase == QLatin1String("/")) {
        Logger::logErrorString(QStringLiteral("Could not create baseTempFolder ") + baseFolder);
        // With an empty path, createTempSoundFile and prepareRecordingFile refuse to work until a
        // later call succeeds.
        tempFolderPath.clear();
        return;
    }
    // The base is made private (0700) when it is missing. A base that exists
    // but is shared still works: the store's own folder below is private.
    if (!ensurePrivateFolder(cleanBase))
        Logger::logErrorString(QStringLiteral("Could not create baseTempFolder ") + baseFolder);

    QString candidate;
    bool created = false;
    // Only a name collision leads to another random name. Any other error, such as a base without
    // write permission, would hit the next name too, so the loop ends.
    for (int attempt = 0; attempt < nameAttempts && !created; ++attempt) {
        candidate = withTrailingBackslash(cleanBase) + randomString(10) + QLatin1Char('/');
        if (makePrivateFolder(candidate))
            created = true;
        else if (errno != EEXIST)
            break;
    }
    if (created && isOwnFolder(candidate)) {
        tempFolderPath = candidate;
        Logger::logMessageString(QStringLiteral("Created temp folder ") + tempFolderPath);
    } else {
        // Nothing is kept that the store did not make itself.
        tempFolderPath.clear();
        Logger::logErrorString(QStringLiteral("Could not create temp folder ") + candidate);
    }
}

// Takes no lock itself; the callers here hold the mutex. On success the file is open for reading
// and writing and name holds its path. Once the file exists on disk name is set, so after a failed
// open it still holds the path of the file just deleted; go by the return value.
bool FileManager::createTempSoundFile(SoundFile& file, const SF_INFO& info, QString& name, bool take)
{
    name.clear();
    if (tempFolderPath.isEmpty())
        return false;
    // The folder may have been removed behind the store's back.
    if (!isOwnFolder(tempFolderPath) && !(makePrivateFolder(tempFolderPath) && isOwnFolder(tempFolderPath)))
        return false;

    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QString candidate =
            createTempFileName(take ? tempFolderPath
                                    : tempFolderPath + QLatin1String(storeSourceFilePrefix) + QStringLiteral("XXXXXX"));
        if (candidate.isEmpty())
            return false;
        const QByteArray encoded = QFile::encodeName(candidate);
        // Exclusive: never a file or link someone else put at the name.
        const int fd = ::open(encoded.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Another file took the name between its choice and the open, so a new one is tried.
            // Other errors end the search.
            if (errno == EEXIST)
                continue;
            return false;
        }
        name = candidate;
        file.close(true);
        file.info = info;
        // The given info may be copied from a source that already holds audio. The new file is
        // empty, and later writes add to this count, so it has to start at 0.
        file.info.frames = 0;
        file.info.sections = 0;
        file.info.seekable = 0;
        // The handle owns the descriptor from here on, also when this fails.
        if (file.openDescriptor(fd, SFM_RDWR))
            return true;
        ::unlink(encoded.constData());
        return false;
    }
    return false;
}

bool FileManager::prepareRecordingFile()
{
    QMutexLocker lock(&mutex);
    // An open recording file is kept, so further recording continues at its end. Only the policy
    // is chosen again.
    if (recordingSource->file.isOpen()) {
        selectRecordingPolicy();
        return true;
    }
    if (tempFolderPath.isEmpty()) {
        Logger::logErrorString(QStringLiteral("Could not open a tempfile for recording: the store has no temp folder"));
        return false;
    }

    recordingSource->file.close(true);
    // Has to come before the SF_INFO is filled, which takes its channel count from the chosen
    // policy.
    selectRecordingPolicy();

    SF_INFO info = {};
    info.samplerate = effectiveSampleRate();
    info.channels = recordingPolicy->numChannels();
    // Taken from the bit depth and not from the policy, because 24-bit data runs through a float
    // policy whose own format word would not be 24-bit.
    info.format = soundFileFormatForBitDepthType(sampleFormatCode);

    recordingSource->reset();
    recordingSource->persistent = 0;
    recordingSource->deleteOnClose = 1;
    recordingSource->converted = 0;
    QString name;
    if (!createTempSoundFile(recordingSource->file, info, name, true)) {
        Logger::printMessage(1, "Could not open tempfile %s for recording: %s", name, sf_strerror(nullptr));
        recordingSource->file.close(true);
        return false;
    }
    recordingSource->path = name;
    return true;
}

void FileManager::appendRecordedData(const void* data, int32_t bytes, AppendResult* result)
{
    QMutexLocker lock(&mutex);
    SoundFile& file = recordingSource->file;
    // Position of the block's first frame, read before the write raises the count.
    const int32_t start = static_cast<int32_t>(std::min<int64_t>(std::max<sf_count_t>(0, file.info.frames), maxRecordedFrames));
    int64_t written = 0;
    int writeError = 0;
    const int32_t frames = recordingPolicy->bytesToFrames(bytes);
    if (frames > 0 && file.isOpen()) {
        // Frame positions are 32-bit: a take may not grow past them.
        if (file.info.frames + frames > maxRecordedFrames || static_cast<int64_t>(segmentTable.getTotal()) + frames > maxRecordedFrames) {
            Logger::logErrorString(QStringLiteral("Recorded block not written: the recording has reached its "
                                                  "greatest length"));
        } else {
            // Cleared so that a short write cannot report an error left over from an earlier call.
            errno = 0;
            written = recordingPolicy->writeFrames(data, bytes, recordingScratch);
            if (written != frames) {
                // Taken before anything else can change it.
                writeError = errno != 0 ? errno : EIO;
                Logger::printMessage(1, "Only %I64i of %i recorded frames could be written: %s", written, frames,
                                     sf_strerror(file.handle));
            }
            if (written > 0) {
                // The length grows before the table is told: it derives the
                // source position from it.
                file.info.frames += written;
                // Gets the frames really written, not those asked for, so a short write leaves no
                // segment pointing past the file's end.
                segmentTable.appendFrames(recordingSourceId, static_cast<int32_t>(written));
            }
            // The header on disk always tells how much is there, so a crash
            // leaves a readable file with every completed block.
            sf_command(file.handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        }
    }
    // Filled in on refusal and failure too. With 1000 frames in the file and 500 of 512 written,
    // the block runs from 1000 to 1500, appendedFrames is 500 and writeError is not 0. A block
    // refused for length gives 0 frames and writeError 0.
    if (result) {
        const int32_t n = static_cast<int32_t>(written);
        result->totalFrames = segmentTable.getTotal();
        result->appendedFrames = n;
        result->recordedEnd = start + n;
        result->appendedStart = start;
        result->appendedEnd = start + n;
        result->writeError = writeError;
    }
}

void FileManager::appendSilence(int32_t frames)
{
    QMutexLocker lock(&mutex);
    SoundFile& file = recordingSource->file;
    if (frames <= 0 || !file.isOpen() || file.info.channels <= 0)
        return;
    // Silence that does not fit is refused as a whole, not shortened.
    if (file.info.frames + frames > maxRecordedFrames || static_cast<int64_t>(segmentTable.getTotal()) + frames > maxRecordedFrames) {
        Logger::logErrorString(QStringLiteral("Silence not appended: the recording has reached its greatest length"));
        return;
    }
    // Shorts serve every file format, since libsndfile converts them and zero stays zero. A stereo
    // file needs 20000 samples per chunk. The buffer is shared with appendRecordedData, so the
    // mutex has to be held.
    short* zeros = scratchAs<short>(recordingScratch, static_cast<size_t>(file.info.channels) * silenceChunkFrames);
    std::fill(zeros, zeros + static_cast<size_t>(file.info.channels) * silenceChunkFrames, short(0));

    int64_t written = 0;
    int32_t remaining = frames;
    while (remaining > 0) {
        // 25000 frames go out as 10000, 10000 and 5000.
        const int32_t chunk = std::min(remaining, silenceChunkFrames);
        const sf_count_t got = std::max<sf_count_t>(0, file.writef_short(zeros, chunk));
        written += got;
        if (got != chunk) {
            Logger::printMessage(1, "Only %I64i of %i frames of silence could be written: %s", written, frames,
                                 sf_strerror(file.handle));
            break;
        }
        remaining -= chunk;
    }
    // The table covers what the file holds, so later appends stay aligned.
    if (written > 0) {
        file.info.frames += written;
        segmentTable.appendFrames(recordingSourceId, static_cast<int32_t>(written));
    }
    sf_command(file.handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

// Closes the playback handle of every source. With reopen, those whose main file is open get a new
// one that sees the audio written since.
void FileManager::syncFiles(bool reopen)
{
    QMutexLocker lock(&mutex);
    for (auto& entry : sources) {
        SourceFile& source = entry.second;
        source.playbackFile.close(true);
        if (!reopen || !source.file.isOpen())
            continue;
        // Has to precede the open below: a new handle learns the file's length from the header on
        // disk.
        source.file.updateHeader();
        if (!source.playbackFile.open(source.path, SFM_READ))
            Logger::logErrorWithReason(QStringLiteral("Could not sync playbackfile:"), source.path,
                                       sf_strerror(nullptr));
    }
}

// Makes an empty temporary source with the layout of the loaded file or, without one, of the
// recording. Returns 0 when there is neither. If the file cannot be created the id is still
// returned, so callers have to check that the source's file is open.
int32_t FileManager::createSourceFile()
{
    QMutexLocker lock(&mutex);
    const int32_t id = nextSourceId++;
    SourceFile& record = sources[id];
    const SourceFile* model = hasLoadedFile() ? loadedSource : (hasRecordingFile() ? recordingSource : nullptr);
    if (!model)
        return 0;
    const SF_INFO info = model->file.info;
    record.reset();
    record.persistent = 0;
    record.deleteOnClose = 1;
    record.converted = 0;
    QString name;
    if (createTempSoundFile(record.file, info, name, false))
        record.path = name;
    else
        Logger::printMessage(1, "Could not create temp source file %s: %s", name, sf_strerror(nullptr));
    return id;
}

// Copies the command's range into a new source and returns its id, or -1 on failure. The segment
// table is left alone. The two stores' mutexes are taken in turn and never held together here, so
// two stores pasting from each other cannot block one another.
int32_t FileManager::copyFromFileManager(RecordingDestination* source,
                                         const FileManagerCommands::DataCommand* copyCommand)
{
    FileManager* other = dynamic_cast<FileManager*>(source);
    if (!other || !copyCommand || !copyCommand->segmentList) {
        Logger::logErrorString(QStringLiteral("Could not paste audio: the copy does not come from an audio store"));
        return -1;
    }
    const FrameRange range = copyCommand->range;
    const SegmentList& list = *copyCommand->segmentList;
    int32_t channels = 0;
    int32_t rate = 0;
    {
        QMutexLocker lock(other->getMutex());
        channels = other->getNumChannels();
        rate = other->getSampleRate();
    }
    if (channels <= 0 || channels > 2 || range.end <= range.start) {
        Logger::logErrorString(QStringLiteral("Could not paste audio: the copy holds no audio"));
        return -1;
    }

    const int32_t newId = createSourceFile();
    SoundFile* target = nullptr;
    {
        QMutexLocker lock(&mutex);
        target = newId > 0 && hasSource(newId) ? &sources.at(newId).file : nullptr;
        if (!target || !target->isOpen()) {
            Logger::logErrorString(QStringLiteral("Could not paste audio: no temp source could be made"));
            if (newId > 0)
                sources.erase(newId);
            return -1;
        }
        // Samples move as they are: a different layout or rate would be
        // misread (and over-read).
        if (target->info.channels != channels || target->info.samplerate != rate) {
            Logger::printMessage(1,
                                 "Could not paste audio with %i channels at %i Hz into a document with %i channels "
                                 "at %i Hz",
                                 channels, rate, target->info.channels, target->info.samplerate);
            sources.erase(newId);
            return -1;
        }
    }

    // The reader belongs to the other store and so reads through that store's handles.
    FileManagerPolicy* reader = other->getPolicy(channels == 1 ? IndexFloatMono : IndexFloatStereo);
    std::vector<float> buffer(static_cast<size_t>(channels) * pasteChunkFrames);
    std::vector<uint8_t> scratch;
    // A range from 1000 to 201000 is moved in chunks of 80000, 80000 and 40000 frames.
    for (int32_t position = range.start; position < range.end;) {
        const int32_t chunk = std::min(range.end - position, pasteChunkFrames);
        {
            // The other store's analysis threads read its files too.
            QMutexLocker lock(other->getMutex());
            // Passing the command's list reads the audio as it was arranged for the copy, not
            // through the other store's main list. Gaps arrive as zeros, so each chunk is always
            // full length.
            reader->readFloatFrames(buffer.data(), position, chunk, false, scratch, &list);
        }
        QMutexLocker lock(&mutex);
        const sf_count_t written = std::max<sf_count_t>(0, target->writef_float(buffer.data(), chunk));
        target->info.frames += written;
        if (written != chunk) {
            Logger::printMessage(1, "Could not paste audio: only %I64i of %i frames written: %s", written, chunk,
                                 sf_strerror(target->handle));
            // A partial paste is not kept: the whole new source is dropped.
            sources.erase(newId);
            return -1;
        }
        position += chunk;
    }
    {
        QMutexLocker lock(&mutex);
        // Brings the length in the header on disk up to date once all chunks are written.
        sf_command(target->handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    return newId;
}
