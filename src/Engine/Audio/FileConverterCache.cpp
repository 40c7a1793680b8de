/*
 * Turns audio and video files into 16-bit WAV copies, reserves files for exports and stores peak
 * data, all listed in a small index of keys and files. An index step runs as one unit in
 * lockedStep or discardEntry: take the lock file, load the index, change it, save it. Conversion
 * happens between such steps: getCacheFileName reserves an empty file, the audio goes into a
 * ".part" file, and a rename puts it in place. On failure discardEntry takes the reservation back.
 * An empty file therefore marks unfinished work, and findOrAddEntry replaces it when its key is
 * asked for again.
 */
#include "Audio/FileConverterCache.h"
#include "Audio/FFmpegDecoder.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SoundFile.h"
#include "Audio/WaveViewLoadListener.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Xml/AdvXMLParser.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <algorithm>
#include <exception>
#include <vector>

namespace
{
// One lock shared by both caches and every running instance.
const char* const lockName = "{D422CDA7-924F-459a-89D7-602C7EF973C9}.lock";
constexpr int wav16Format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Counted in frames, so a buffer needs this many times the channel count: 32768 samples for
// stereo. Progress and cancelling are also handled once per block.
constexpr sf_count_t copyBlockFrames = 16384;

// The suffix tests in convertFile compare with lower-case literals, so "Song.FLAC" has to arrive
// there as "flac".
QString lowerSuffix(const QString& path)
{
    return getFileSuffix(path).toLower();
}

// The comparison is exact, so the value must already be in lower case.
bool isOneOf(const QString& value, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (value == QLatin1String(name))
            return true;
    }
    return false;
}

// The result is a temporary; its constData() may be used only within the expression that makes the
// call, as the callers here do.
QByteArray narrowPath(const QString& path)
{
    return QFile::encodeName(path);
}

// Lossy decoders can overshoot full scale; their samples go through float
// into the clipping 16-bit writer, so an overshoot saturates instead of
// wrapping round to the opposite sign.
bool isLossySubtype(int format)
{
    // The mask drops the container bits: FLAC audio inside an Ogg container does not count as
    // lossy and is copied as shorts.
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS;
}

// Negative settings become 0 before the unsigned cast; -1 would otherwise turn into a limit of
// 2^64-1 entries.
uint64_t limitOf(int32_t value)
{
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}
}  // namespace

// --- Construction and settings ------------------------------------------------

FileConverterCache::FileConverterCache(Options::QuillonOptions* options, const QString& indexPath)
    : indexPath(indexPath), options(options)
{
    // Only the limit is set here. The index file is first read by the first locked step.
    maxEntries = limitOf(currentOptions().numCachedConvertedFiles);
}

FileConverterCache::~FileConverterCache() = default;

// Looked up on each call and not stored, so with a null options pointer the record that is current
// at that moment counts.
Options::QuillonOptions& FileConverterCache::currentOptions() const
{
    return options ? *options : Options::QuillonOptions::getCurrent();
}

// Only the limit changes; surplus entries and their files go at the next findOrAddEntry.
void FileConverterCache::refreshLimit()
{
    maxEntries = limitOf(currentOptions().numCachedConvertedFiles);
}

// PeakFileCache inherits this name, so the two kinds of index differ only in the file they are
// kept in.
QString FileConverterCache::getElementName() const
{
    return QStringLiteral("FileConverterCache");
}

void FileConverterCache::read(AdvXMLParser::Element& element)
{
    // The loaded list replaces the working copy; without the clear, each reload would append every
    // entry once more.
    entries.clear();
    const QString fileName = QStringLiteral("File");
    for (AdvXMLParser::XMLNode* child : element.getChildren()) {
        // The node type is tested before the static_cast below, which is valid only for element
        // nodes.
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != fileName)
            continue;
        auto* file = static_cast<AdvXMLParser::Element*>(child);
        CacheEntry entry;
        readString(file->findAttribute(QStringLiteral("id")), entry.id);
        readString(file->findAttribute(QStringLiteral("file")), entry.file);
        entries.push_back(entry);
    }
}

// The list order is the eviction order, so writing front to back carries it over to the next
// process that loads the index.
void FileConverterCache::write(AdvXMLParser::Element& element)
{
    for (const CacheEntry& entry : entries) {
        AdvXMLParser::Element* file = element.addElement(QStringLiteral("File"));
        file->getOrAddAttribute(QStringLiteral("id"))->setText(entry.id);
        file->getOrAddAttribute(QStringLiteral("file"))->setText(entry.file);
    }
}

// --- Keys and folders ----------------------------------------------------------

QString FileConverterCache::makeCacheKey(const QString& path, bool withStamp)
{
    // absoluteFilePath does not resolve symbolic links, so one file reached through two paths has
    // two keys and two copies.
    const QFileInfo info(path);
    // File names are case-sensitive and may hold blanks: the path is kept as
    // it is, or two different files would share one cached copy.
    QString key = info.absoluteFilePath();
    if (withStamp) {
        const QDateTime modified = info.lastModified();
        // A missing file still gets a well-formed key with zeros, such as "/a/b.mp3|0|0".
        const qint64 milliseconds = modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
        // The separators keep the numbers apart from a name that ends in
        // digits ("take1" of 23 bytes against "take12" of 3 bytes).
        key += QLatin1Char('|') + QString::number(info.exists() ? info.size() : 0) + QLatin1Char('|') +
               QString::number(milliseconds);
    }
    return key;
}

QString FileConverterCache::getCacheFolder() const
{
    // An empty result means there is nowhere to put files; findOrAddEntry then reserves nothing
    // and removeCachedFile deletes nothing.
    const QString base = baseFolder.isEmpty() ? getTempFolder() : baseFolder;
    if (base.isEmpty())
        return QString();
    return withTrailingBackslash(base) + QLatin1String(conversionCacheFolderName) + QLatin1Char('/');
}

void FileConverterCache::removeCachedFile(const QString& file) const
{
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // canonicalFilePath resolves links and "..", and is empty for something that does not exist,
    // so the test below compares real locations.
    const QString real = info.canonicalFilePath();
    const QString folder = QFileInfo(getCacheFolder()).canonicalFilePath();
    if (real.isEmpty() || folder.isEmpty() || !info.isFile())
        return;
    // The trailing separator matters: without it a file in "/c/TnCacheOld/" would pass as lying
    // inside "/c/TnCache".
    if (!real.startsWith(withTrailingBackslash(folder)))
        return;
    removeFile(real);
}

// --- The locked index step ------------------------------------------------------

void FileConverterCache::loadIndex()
{
    // With no index file the entries in memory stay as they are, which is how a cache with an
    // empty indexPath keeps its list between steps.
    if (!indexPath.isEmpty() && fileExists(indexPath))
        loadFromFile(indexPath);
}

void FileConverterCache::saveIndex()
{
    if (!indexPath.isEmpty())
        saveToFile(indexPath);
}

void FileConverterCache::findOrAddEntry(const QString& key, QString& path, bool& isNew, bool alwaysNew)
{
    // path is filled in as the very last action, so an empty path tells the caller that no file
    // was obtained, whichever way this method ended.
    path.clear();
    QString file;
    if (!alwaysNew) {
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&key](const CacheEntry& entry) { return entry.id == key; });
        if (found != entries.end()) {
            // The name is copied before the erase invalidates the iterator. Taking the entry out
            // here and appending it below makes it the newest, so the least recently used entries
            // are trimmed first.
            file = found->file;
            entries.erase(found);
        }
    }

    const QString folder = getCacheFolder();
    const QString folderReal = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(file);
    const QString fileReal = file.isEmpty() ? QString() : info.canonicalFilePath();
    const bool inside = !fileReal.isEmpty() && !folderReal.isEmpty() && fileReal.startsWith(withTrailingBackslash(folderReal));
    QString id = key;
    // A size of 0 is a reservation that was not completed, so it does not count as a hit.
    if (inside && info.isFile() && info.size() > 0) {
        isNew = false;
    } else {
        // A reservation nobody finished (or a file outside the folder, which
        // is only dropped from the index) makes way for a new file.
        if (inside)
            removeCachedFile(file);
        if (folder.isEmpty() || !ensurePrivateFolder(withoutTrailingBackslash(folder))) {
            Logger::printMessage(1, "Could not create cache folder %s", folder);
            return;
        }
        // Created at once, exclusively and private: another instance cannot
        // be handed the same name.
        QTemporaryFile reserved(folder + QStringLiteral("tmpXXXXXX"));
        // Otherwise the destructor of reserved would delete the file at the end of this block, and
        // with it the hold on the name.
        reserved.setAutoRemove(false);
        if (!reserved.open()) {
            Logger::printMessage(1, "Could not create cache file in %s", folder);
            return;
        }
        // The unique name exists only once the file has been opened.
        file = reserved.fileName();
        reserved.close();
        isNew = true;
        // Each reservation of its own gets an id of its own, so that looking
        // the key up never finds it again.
        if (alwaysNew)
            id = key + QLatin1Char('|') + fileNameOf(file);
    }
    entries.push_back(CacheEntry{id, file});

    // The newest entry always stays, whatever the limit.
    const size_t limit = static_cast<size_t>(std::max<uint64_t>(maxEntries, 1));
    // The oldest entry is at the front: with a limit of 3 and the entries a, b, c, d, the file of
    // a is deleted and b, c, d remain. As the limit is at least 1, the entry just appended is not
    // reached.
    while (entries.size() > limit) {
        removeCachedFile(entries.front().file);
        entries.erase(entries.begin());
    }
    path = file;
}

QString FileConverterCache::getLockPath(const QString& indexPath)
{
    QString folder;
    if (!indexPath.isEmpty())
        folder = withTrailingBackslash(getParentFolder(indexPath));
    else
        folder = getTempFolder();
    // A folder of "/" counts as none, so the lock file is not put in the root. Indexes in the same
    // folder share one lock, since the file name is fixed.
    return folder.isEmpty() || folder == QLatin1String("/") ? QString() : folder + QLatin1String(lockName);
}

namespace
{
// The cross-process hold on the index for one step.
class IndexLock
{
public:
    IndexLock(const QString& indexPath, int timeout) : lock(FileConverterCache::getLockPath(indexPath))
    {
        const QString path = FileConverterCache::getLockPath(indexPath);
        // Without a usable path no lock is attempted and locked stays false, so the step is
        // refused.
        if (path.isEmpty())
            return;
        // QLockFile cannot create its file in a folder that does not exist.
        createFolderForFile(path);
        locked = lock.tryLock(timeout);
    }
    ~IndexLock()
    {
        if (locked)
            lock.unlock();
    }
    bool isLocked() const { return locked; }

private:
    // Not recursive: a step started inside another would wait for its own process until the
    // time-out. That is why discardEntry is called only after getCacheFileName has returned.
    QLockFile lock;
    bool locked = false;
};
}  // namespace

bool FileConverterCache::lockedStep(const QString& key, QString& path, bool& isNew, bool alwaysNew)
{
    path.clear();
    // Declared outside the try block, so the handlers below still hold the lock while they delete
    // the index file.
    IndexLock lock(indexPath, lockTimeout);
    if (!lock.isLocked()) {
        Logger::logErrorString(QStringLiteral("Could not lock cache data file access"));
        return false;
    }
    try {
        loadIndex();
        // Works on a copy so that the caller's isNew changes only when a path was obtained.
        bool reservedNew = isNew;
        findOrAddEntry(key, path, reservedNew, alwaysNew);
        if (!path.isEmpty())
            isNew = reservedNew;
        // Saved even when path is empty, because findOrAddEntry may have dropped an entry before
        // it failed. If the save throws, path and isNew are already set and the caller still gets
        // its file.
        saveIndex();
    } catch (const NMException& error) {
        Logger::logErrorString(error.getMessage());
        // The next step starts with an empty index.
        if (!indexPath.isEmpty())
            removeFile(indexPath);
    } catch (const std::exception& error) {
        Logger::logErrorNarrow(error.what());
        if (!indexPath.isEmpty())
            removeFile(indexPath);
    }
    return !path.isEmpty();
}

bool FileConverterCache::getCacheFileName(const QString& key, QString& path, bool& isNew)
{
    return lockedStep(key, path, isNew, false);
}

void FileConverterCache::discardEntry(const QString& key)
{
    IndexLock lock(indexPath, lockTimeout);
    // After a time-out the entry and its empty file stay behind; the next request for the key
    // replaces them because of the size of 0.
    if (!lock.isLocked()) {
        Logger::logErrorString(QStringLiteral("Could not lock cache data file access"));
        return;
    }
    try {
        loadIndex();
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&key](const CacheEntry& entry) { return entry.id == key; });
        if (found != entries.end()) {
            removeCachedFile(found->file);
            entries.erase(found);
        }
        saveIndex();
    } catch (const NMException& error) {
        // Unlike in lockedStep, the index file is left in place after an error.
        Logger::logErrorString(error.getMessage());
    } catch (const std::exception& error) {
        Logger::logErrorNarrow(error.what());
    }
}

bool FileConverterCache::getExportCacheFile(const QString& targetPath, QString& cachedPath)
{
    // No stamp, since the export is about to change the target. The stored id also gets the
    // reserved file's name, for example "/m/a.ogg|tmpAbC123".
    const QString key = makeCacheKey(targetPath, false);
    bool isNew = true;
    // The result is not passed on; the caller has to test cachedPath for being empty.
    lockedStep(key, cachedPath, isNew, true);
    return true;
}

// --- Conversion -----------------------------------------------------------------

bool FileConverterCache::copyToWav(const QString& source, const QString& target, WaveViewLoadListener* progress,
                                   std::string* comment, QString* failure)
{
    // The source is opened first, so an unreadable one leaves an existing target untouched. No
    // handle exists after a failed open, hence sf_strerror with a null pointer.
    SoundFile input;
    if (!input.open(source, SFM_READ)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for reading:"), source, sf_strerror(nullptr));
        if (failure)
            *failure = QString::fromUtf8(sf_strerror(nullptr));
        return false;
    }
    removeFile(target);
    SoundFile output;
    output.info = SF_INFO{};
    output.info.samplerate = input.info.samplerate;
    output.info.channels = input.info.channels;
    output.info.format = wav16Format;
    if (!output.open(target, SFM_WRITE)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for writing:"), target, sf_strerror(nullptr));
        return false;
    }

    // The string returned by sf_get_string belongs to the input handle, so it is copied. The
    // caller's comment is set before the audio is copied, and left alone when the source has none.
    std::string text;
    const char* found = sf_get_string(input.handle, SF_STR_COMMENT);
    if (found)
        text = found;
    if (found && comment)
        *comment = text;

    const int channels = input.info.channels;
    const bool viaFloat = isLossySubtype(input.info.format);
    std::vector<short> shorts;
    std::vector<float> floats;
    if (viaFloat)
        floats.resize(static_cast<size_t>(copyBlockFrames * channels));
    else
        shorts.resize(static_cast<size_t>(copyBlockFrames * channels));
    if (progress)
        progress->beginActionById(61);

    // A source of 0 frames skips the loop, which also avoids dividing by zero, and yields a valid
    // WAV without audio.
    const sf_count_t total = input.info.frames;
    sf_count_t done = 0;
    bool ok = true;
    while (done < total) {
        // 40000 frames are copied as 16384, 16384 and 7232, reported as 40.96, 81.92 and 100
        // percent.
        const sf_count_t wanted = std::min(copyBlockFrames, total - done);
        const sf_count_t got = viaFloat ? input.readf_float(floats.data(), wanted) : input.readf_short(shorts.data(), wanted);
        // A source that yields fewer frames than it announced ends the copy.
        if (got <= 0) {
            Logger::printMessage(1, "Could not read %s: it ends before its announced length", source);
            if (failure)
                *failure = QStringLiteral("it ends before its announced length");
            ok = false;
            break;
        }
        const sf_count_t written = viaFloat ? output.writef_float(floats.data(), got) : output.writef_short(shorts.data(), got);
        if (written < got) {
            Logger::logErrorWithReason(QStringLiteral("Could not write file:"), target, sf_strerror(output.handle));
            ok = false;
            break;
        }
        // Advances by what was really read, so a short but non-empty read just leads to another
        // round.
        done += got;
        // A false result is the user's cancel. It counts as a failed copy even after the last
        // block, and failure gets no text.
        if (progress && !progress->reportProgress(static_cast<double>(done) * 100.0 / static_cast<double>(total))) {
            ok = false;
            break;
        }
    }
    // Must come before the close, while the output handle is still there to take the string.
    if (ok && found)
        sf_set_string(output.handle, SF_STR_COMMENT, text.c_str());
    input.close(false);
    output.close(false);
    if (!ok)
        removeFile(target);
    return ok;
}

bool FileConverterCache::convertFile(FileConverterCache* cache, const QString& path, QString& convertedPath,
                                     WaveViewLoadListener* progress, uint8_t* hasVideo, std::string* markerText,
                                     double* duration, QString* failure)
{
    convertedPath.clear();
    if (!cache)
        return false;
    return cache->convertFile(path, convertedPath, progress, hasVideo, markerText, duration, failure);
}

bool FileConverterCache::convertFile(const QString& path, QString& convertedPath, WaveViewLoadListener* progress,
                                     uint8_t* hasVideo, std::string* markerText, double* duration,
                                     QString* failure)
{
    // hasVideo, markerText and duration are not reset: a cache hit on a FLAC file writes none of
    // them, so the caller sets its own defaults.
    convertedPath.clear();
    if (failure)
        failure->clear();
    const QString shortPath = getShortPathIfNonAscii(path, false);
    if (shortPath.isEmpty())
        return false;
    Logger::printMessage(3, "FileConverterCache::convertFile %s as %s", path, shortPath);
    const QString key = makeCacheKey(shortPath, true);
    const QString ext = lowerSuffix(path);

    // One open of the source serves the probe and the conversion: a file the
    // decoder cannot read is refused once, with one reason.
    FFmpegDecoder decoder;
    // Returns false so that an early exit can return the call itself; after a failed decode it is
    // called just to record the reason.
    auto decoderFailed = [&]() {
        if (failure)
            *failure = decoder.getLastError();
        return false;
    };
    // These are opened before the cache is asked, so video flag and duration are filled in on a
    // hit too, and an unreadable file fails before anything is reserved.
    if (ext == QLatin1String("mp4") || ext == QLatin1String("mp3")) {
        if (!decoder.open(narrowPath(shortPath).constData()))
            return decoderFailed();
        if (hasVideo)
            *hasVideo = decoder.getVideoStream() >= 0 ? 1 : 0;
        if (duration)
            *duration = decoder.getDuration();
        // A sound file kept beside a video is used as its audio.
        const QString beside = path + QStringLiteral(".wav");
        // The suffix is appended to the full name: "clip.mp4" looks for "clip.mp4.wav". That file
        // is returned directly and does not enter the index.
        if (decoder.isVideoWithoutAudio() && fileExists(beside)) {
            convertedPath = beside;
            return true;
        }
    }

    bool isNew = true;
    QString cachedPath;
    if (!getCacheFileName(key, cachedPath, isNew))
        return false;   // no target: nothing can be converted (logged)
    const QString cachedShort = getShortPathIfNonAscii(cachedPath, true);

    if (!isNew) {
        // Probes only when the caller wants the flag and the decoder was not opened above. A
        // failed open leaves the flag as it was and does not spoil the hit.
        if (hasVideo && !decoder.isOpen() && !isOneOf(ext, {"ogg", "oga", "flac", "mp3", "wmv"})) {
            if (decoder.open(narrowPath(shortPath).constData()))
                *hasVideo = decoder.getVideoStream() >= 0 ? 1 : 0;
            decoder.close();
        }
        convertedPath = cachedPath;
        return true;
    }

    // The copy is written beside its final name and moved there only when
    // complete: a copy that is there and not empty is always whole, whether
    // this conversion is cancelled, fails or the program stops midway.
    createFolderForFile(cachedPath);
    // Being in the same folder, the part file can be moved into place by a plain rename. partShort
    // is the same file under the name handed to the decoder.
    const QString partPath = cachedPath + QStringLiteral(".part");
    const QString partShort = cachedShort.isEmpty() ? QString() : cachedShort + QStringLiteral(".part");
    bool converted = false;
    bool videoWithoutAudio = false;
    if (isOneOf(ext, {"ogg", "oga", "flac"})) {
        converted = copyToWav(path, partPath, progress, markerText, failure);
    } else if (!partShort.isEmpty()) {
        if (!decoder.isOpen() && !decoder.open(narrowPath(shortPath).constData())) {
            // The reservation is already in the index at this point, so leaving early has to take
            // it back.
            discardEntry(key);
            removeFile(partPath);
            return decoderFailed();
        }
        const bool video = decoder.getVideoStream() >= 0;
        if (hasVideo)
            *hasVideo = video ? 1 : 0;
        if (duration)
            *duration = decoder.getDuration();
        converted = decoder.decodeToSoundFile(narrowPath(partShort).constData(), progress);
        if (!converted)
            decoderFailed();
        decoder.close();
        // Keeps a cancelled decode from being reported below as a video without audio.
        const bool cancelled = progress && progress->isCancelled();
        videoWithoutAudio = !converted && !cancelled && hasVideo && video;
    }

    // The rename puts the finished copy in place of the empty reservation. If it fails, the copy
    // is thrown away like a failed conversion.
    if (converted && renameFile(partPath, cachedPath, true)) {
        convertedPath = cachedPath;
        return true;
    }
    // The part file is not listed in the index, so discardEntry would not delete it.
    removeFile(partPath);
    discardEntry(key);
    // A video whose audio could not be decoded still opens (as silence of
    // its length); there is no copy to hand back.
    return videoWithoutAudio;
}

// --- Peak files -----------------------------------------------------------------

PeakFileCache::PeakFileCache(Options::QuillonOptions* options, const QString& indexPath)
    : FileConverterCache(options, indexPath)
{
    // Replaces the limit set by the base constructor: a setting of 20 gives 100. The product is
    // 64-bit and cannot overflow.
    maxEntries = 5 * limitOf(currentOptions().numCachedConvertedFiles);
}

bool PeakFileCache::loadOrBuildPeaks(const QString& sourcePath, PeakPyramid& peaks, WaveViewLoadListener* progress)
{
    const QString key = makeCacheKey(sourcePath, true);
    bool isNew = true;
    QString peakPath;
    // The result can be ignored because an empty peakPath says the same.
    getCacheFileName(key, peakPath, isNew);
    // A cached file that cannot be read falls through to the build, and its slot is then written
    // again.
    if (!peakPath.isEmpty() && !isNew && peaks.readPeakFile(peakPath))
        return true;
    if (!peaks.build(progress)) {
        // Only a fresh reservation is taken back; an entry that was there before stays in the
        // index.
        if (!peakPath.isEmpty() && isNew)
            discardEntry(key);
        return false;
    }
    if (!peakPath.isEmpty()) {
        createFolderForFile(peakPath);
        // A failed write is only logged, since the peaks in memory are complete and usable.
        if (!peaks.writePeakFile(peakPath))
            Logger::printMessage(1, "Could not write peak file %s", peakPath);
    }
    return true;
}
