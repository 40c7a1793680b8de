#include "Audio/ExportEncoders.h"
#include "Audio/FileConsolidation.h"
#include "Audio/FileConverterCache.h"
#include "Audio/FileManager.h"
#include "Audio/WaveComment.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Settings/Profile.h"
#include "Text/StringTable.h"
#include "Util/FrameNumberFormatter.h"
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool (*freeDiskSpaceQuery)(const QString&, quint64&) = nullptr;

bool queryFreeDiskSpace(const QString& folder, quint64& bytes)
{
    return freeDiskSpaceQuery ? freeDiskSpaceQuery(folder, bytes) : getFreeDiskSpace(folder, bytes);
}

int bytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 4;
    }
}

// The subtype a WAV file of the store may have; anything else follows the
// document's bit depth.
int wavSubtype(int format, int32_t bitDepthType)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32 ||
        subtype == SF_FORMAT_FLOAT)
        return subtype;
    return soundFileFormatForBitDepthType(bitDepthType) & SF_FORMAT_SUBMASK;
}

// Moves from over to in one step, so that to is either the old or the new
// file and never missing. Across volumes the file is first copied beside to.
bool replaceFileAtomically(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    if (errno != EXDEV) {
        Logger::logErrorWithSystemMessage(QStringLiteral("Could not move the rewritten file over '%s': "), to);
        return false;
    }
    QString sibling;
    for (int attempt = 0; attempt < 16 && sibling.isEmpty(); ++attempt) {
        const QString candidate = to + QStringLiteral(".") + randomString(8) + QStringLiteral(".tmp");
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            sibling = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (sibling.isEmpty()) {
        Logger::logErrorWithSystemMessage(QStringLiteral("Could not create a file beside '%s': "), to);
        return false;
    }
    QFile::remove(sibling);
    if (!QFile::copy(from, sibling) || ::rename(QFile::encodeName(sibling).constData(), target.constData()) != 0) {
        Logger::logErrorWithSystemMessage(QStringLiteral("Could not move the rewritten file over '%s': "), to);
        QFile::remove(sibling);
        return false;
    }
    QFile::remove(from);
    return true;
}

bool tableRefersTo(const SegmentTable& table, int32_t id)
{
    for (const SegmentEntry& e : table.mainList.entries)
        if (e.sourceId == id)
            return true;
    for (const auto& list : table.commandLists)
        for (const SegmentEntry& e : list.second.entries)
            if (e.sourceId == id)
                return true;
    return false;
}

// The comment a save into the file at path writes: the marker text, or
// without one the comment the file has, read before the library opens the
// file for writing (it forgets a long one); none when there is nothing to
// write.
std::optional<std::string> commentForSave(const QString* markerText, const QString& path)
{
    if (markerText)
        return markerText->toStdString();
    std::string kept = readWaveComment(path);
    if (kept.empty())
        return std::nullopt;
    return kept;
}

bool canOpenReadWrite(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    file.close();
    return true;
}
}  // namespace

void setFreeDiskSpaceQueryForTesting(bool (*query)(const QString& folder, quint64& bytes))
{
    freeDiskSpaceQuery = query;
}

// --- saving --------------------------------------------------------------------

bool FileManager::saveFile(const QString& path, FileConverterCache* cache, WaveViewLoadListener* progress,
                           Profile* markerDocument)
{
    QMutexLocker lock(&mutex);
    if (!hasLoadedFile() && !hasRecordingFile())
        return true;
    const QString target = path.isEmpty() ? filePath : path;
    if (target.isEmpty()) {
        Logger::logErrorString(QStringLiteral("Could not save: the document has no file name yet"));
        return false;
    }

    QString markerText;
    if (markerDocument) {
        try {
            markerDocument->writeRegisteredRecords(true, true);
            markerDocument->writeToText(markerText, true);
        } catch (const NMException& error) {
            Logger::printMessage(1, "Could not write the markers of %s: %s", target, error.getMessage());
            return false;
        } catch (const std::exception& error) {
            Logger::printMessage(1, "Could not write the markers of %s: %s", target, error.what());
            return false;
        }
    }
    const QString* text = markerDocument ? &markerText : nullptr;

    bool saved = false;
    try {
        if (getFileSuffix(target).toLower() == QLatin1String("wav"))
            saved = saveAsWav(target, progress, text);
        else
            saved = exportCompressedFile(target, cache, progress, text);
    } catch (const std::exception& error) {
        Logger::printMessage(1, "Could not save %s: %s", target, error.what());
        saved = false;
    }
    if (saved)
        filePath = target;
    return saved;
}

bool FileManager::reopenForWriting(SourceFile& source)
{
    source.file.close(false);
    if (source.file.open(source.path, SFM_RDWR))
        return true;
    Logger::logErrorWithReason(QStringLiteral("Could not open file for writing:"), source.path, sf_strerror(nullptr));
    // The time line still refers to the file: it must go on reading.
    if (!source.file.open(source.path, SFM_READ))
        Logger::logErrorWithReason(QStringLiteral("Could not open file for reading:"), source.path,
                                   sf_strerror(nullptr));
    return false;
}

bool FileManager::hasRoomForConsolidation(int32_t targetId, const QStringList& folders)
{
    const SourceFile* model = hasLoadedFile() ? loadedSource : recordingSource;
    const int64_t frameBytes = static_cast<int64_t>(std::max(1, model->file.info.channels)) *
                               bytesPerSample(model->file.info.format);
    // Everything a consolidation copies may end up on disk at once: the
    // rewritten target, the copies the undo history keeps and the displaced
    // frames. A little more for headers and the marker text.
    const int64_t needed = static_cast<int64_t>(countConsolidationFrames(segmentTable, targetId)) * frameBytes +
                           1024 * 1024;
    for (const QString& folder : folders) {
        quint64 free = 0;
        if (folder.isEmpty() || !queryFreeDiskSpace(folder, free))
            continue;
        if (static_cast<quint64>(needed) > free) {
            Logger::printMessage(1, "Could not save: %I64i bytes are needed in %s, %I64i are free", needed, folder,
                                 static_cast<int64_t>(free));
            return false;
        }
    }
    return true;
}

bool FileManager::finishWrittenFile(SourceFile& record, const std::string* comment)
{
    bool ok = true;
    if (record.file.close(false) != 0) {
        Logger::printMessage(1, "Could not write %s: %s", record.path, sf_strerror(nullptr));
        ok = false;
    }
    QString reason;
    if (ok && comment && !writeWaveComment(record.path, *comment, &reason)) {
        Logger::printMessage(1, "Could not store the markers in %s: %s", record.path, reason);
        ok = false;
    }
    if (!record.file.open(record.path, SFM_READ)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for reading:"), record.path,
                                   sf_strerror(nullptr));
        ok = false;
    }
    return ok;
}

bool FileManager::writeMarkerText(SoundFile& file, const QString* markerText)
{
    if (!markerText)
        return true;
    const QByteArray utf8 = markerText->toUtf8();
    if (sf_set_string(file.handle, SF_STR_COMMENT, utf8.constData()) != 0) {
        Logger::printMessage(1, "Could not store the markers in the file: %s", sf_strerror(file.handle));
        return false;
    }
    return true;
}

void FileManager::releaseFormerSource(int32_t oldId)
{
    if (!protectKeptReferences(segmentTable, oldId)) {
        // The undo history still refers to it: it stays a source.
        Logger::printMessage(1, "Source %i is kept: the undo history still needs frames of it", oldId);
        return;
    }
    segmentTable.holeRecords.erase(oldId);
    if (oldId == 0 || oldId == recordingSourceId) {
        // Ids 0 and 1 always have a record.
        sources[oldId].reset();
        sources[oldId].persistent = 0;
        return;
    }
    sources.erase(oldId);
}

bool FileManager::saveAsWav(const QString& path, WaveViewLoadListener* progress, const QString* markerText)
{
    QMutexLocker lock(&mutex);
    if (!hasLoadedFile() && !hasRecordingFile())
        return false;
    const QString current = filePath.isEmpty() ? QString() : normalizePath(filePath);
    const QString target = normalizePath(path);
    const bool samePath = !current.isEmpty() && current == target;
    if (samePath && writable == 0)
        return rewriteThroughTempFile(progress, markerText);

    const int32_t oldId = loadedSourceId;
    int32_t targetId = -1;
    if (samePath) {
        targetId = loadedSourceId;
    } else {
        for (const auto& entry : sources) {
            if (!entry.second.path.isEmpty() && normalizePath(entry.second.path) == target) {
                targetId = entry.first;
                break;
            }
        }
        if (targetId == recordingSourceId) {
            Logger::printMessage(1, "Could not save into the recording file %s", path);
            return false;
        }
    }
    // A new source would get the next id, which nothing refers to yet.
    const int32_t countedId = targetId >= 0 ? targetId : nextSourceId;
    QStringList folders{getParentFolder(getAbsoluteNativePath(path))};
    if (!tempFolderPath.isEmpty())
        folders << tempFolderPath;
    if (!hasRoomForConsolidation(countedId, folders))
        return false;

    const bool created = targetId < 0;
    if (created) {
        targetId = openNewSource(path);
        if (targetId < 0)
            return false;
    }
    SourceFile& record = sources[targetId];
    // Written in place, the file must give the writing handle every frame
    // the time line was read from. One whose header gives other sizes now
    // (the file changed on disk meanwhile) is not even opened for writing:
    // the library would take the header's word for where the samples end.
    if (samePath && record.file.isOpen()) {
        SoundFile current;
        if (current.open(record.path, SFM_READ) &&
            (current.hasCorrectedHeader() || current.info.frames < record.file.info.frames)) {
            Logger::printMessage(1, "The header of %s no longer matches its samples: it is rewritten as a new file",
                                 path);
            current.close(true);
            return rewriteThroughTempFile(progress, markerText);
        }
    }
    const std::optional<std::string> comment = commentForSave(markerText, record.path);
    if (record.persistent && record.file.isOpen() && !reopenForWriting(record)) {
        if (targetId != oldId)
            sources.erase(targetId);
        return false;
    }
    if (!record.file.isOpen())
        return false;
    // The file is the user's now: never deleted with the store, never
    // compacted.
    record.deleteOnClose = 0;
    loadedSourceId = targetId;
    loadedSource = &record;

    bool ok = consolidateFile(segmentTable, loadedSourceId, progress);
    record.file.updateHeader();
    if (sf_error(record.file.handle) != SF_ERR_NO_ERROR) {
        Logger::printMessage(1, "Could not write %s: %s", path, sf_strerror(record.file.handle));
        ok = false;
    }
    // The file on disk is complete now, not when the document closes.
    ok = finishWrittenFile(record, comment ? &*comment : nullptr) && ok;
    if (loadedSourceId == oldId)
        return ok;
    if (!ok) {
        // The document stays on its file; the time line still reads from
        // the sources it had.
        loadedSourceId = oldId;
        loadedSource = &sources[oldId];
        if (created && !tableRefersTo(segmentTable, targetId)) {
            sources.erase(targetId);
            QFile::remove(path);
        }
        return false;
    }
    releaseFormerSource(oldId);
    // The new file carries no chunk the library does not know.
    writable = 1;
    return true;
}

bool FileManager::rewriteThroughTempFile(WaveViewLoadListener* progress, const QString* markerText)
{
    QMutexLocker lock(&mutex);
    if (!hasLoadedFile())
        return false;
    const QString documentPath = getAbsoluteNativePath(filePath);
    if (!canOpenReadWrite(documentPath))
        return false;
    QStringList folders{getParentFolder(documentPath)};
    if (!tempFolderPath.isEmpty())
        folders << tempFolderPath;
    if (!hasRoomForConsolidation(nextSourceId, folders))
        return false;

    const int32_t id = createSourceFile();
    if (id <= 0 || !hasSource(id) || !sources.at(id).file.isOpen()) {
        Logger::printMessage(1, "Could not save %s: no temp file could be made", documentPath);
        if (id > 0)
            sources.erase(id);
        return false;
    }
    SourceFile& record = sources.at(id);
    const std::optional<std::string> comment = commentForSave(markerText, documentPath);
    bool ok = consolidateFile(segmentTable, id, progress);
    record.file.updateHeader();
    if (ok && sf_error(record.file.handle) != SF_ERR_NO_ERROR) {
        Logger::printMessage(1, "Could not write %s: %s", record.path, sf_strerror(record.file.handle));
        ok = false;
    }
    ok = ok && finishWrittenFile(record, comment ? &*comment : nullptr);
    // The file is moved while it is still open: until the move has worked
    // the store keeps every handle, so a failure leaves the document (and
    // its undo history) on the rewritten temp file and the old file as it
    // was.
    if (!ok || !replaceFileAtomically(record.path, documentPath))
        return false;
    record.path = documentPath;
    record.deleteOnClose = 0;
    closeAll();
    return openFile(documentPath, true, nullptr, progress, nullptr);
}

bool FileManager::exportCompressedFile(const QString& path, FileConverterCache* cache, WaveViewLoadListener* progress,
                                       const QString* markerText)
{
    QMutexLocker lock(&mutex);
    if (!hasLoadedFile() && !hasRecordingFile())
        return false;
    const QString target = getShortPathIfNonAscii(path, true);
    if (target.isEmpty())
        return false;
    const QString ext = getFileSuffix(path).toLower();
    const bool mp3 = ext == QLatin1String("mp3");
    const bool vorbis = ext == QLatin1String("ogg") || ext == QLatin1String("oga");
    const bool flac = ext == QLatin1String("flac");
    if (!mp3 && !vorbis && !flac) {
        Logger::printMessage(1, "Could not save %s: files of this type cannot be written", path);
        return false;
    }
    if (!cache)
        return false;

    // Every export gets a cache file of its own: the copy that another
    // document (or an earlier export) uses as its live source is never
    // written again.
    QString cachePath;
    if (!cache->getExportCacheFile(path, cachePath) || cachePath.isEmpty())
        return false;
    const int32_t oldId = loadedSourceId;
    QStringList folders{getParentFolder(getAbsoluteNativePath(cachePath)), getParentFolder(target)};
    if (!hasRoomForConsolidation(nextSourceId, folders))
        return false;
    if (!canOpenReadWrite(target))
        return false;

    const int32_t id = openNewSource(cachePath);
    if (id < 0)
        return false;
    SourceFile& record = sources.at(id);
    record.converted = 1;
    loadedSourceId = id;
    loadedSource = &record;

    bool ok = consolidateFile(segmentTable, id, progress);
    ok = writeMarkerText(record.file, markerText) && ok;
    record.file.updateHeader();
    if (ok && sf_error(record.file.handle) != SF_ERR_NO_ERROR) {
        Logger::printMessage(1, "Could not write %s: %s", cachePath, sf_strerror(record.file.handle));
        ok = false;
    }
    if (!ok) {
        loadedSourceId = oldId;
        loadedSource = &sources[oldId];
        if (!tableRefersTo(segmentTable, id))
            sources.erase(id);
        return false;
    }
    releaseFormerSource(oldId);

    SoundFileReader reader(record.file);
    const int32_t frames = segmentTable.getTotal();
    if (mp3)
        return exportMp3(path, reader, frames, options->mp3PresetMode, progress);
    return exportOgg(path, reader, frames, vorbis, vorbis ? options->oggQuality : 0.0, progress, markerText);
}

int32_t FileManager::openNewSource(const QString& path)
{
    QMutexLocker lock(&mutex);
    const SourceFile* model = hasLoadedFile() ? loadedSource : (hasRecordingFile() ? recordingSource : nullptr);
    if (!model)
        return -1;
    SF_INFO info = model->file.info;
    info.frames = 0;
    info.sections = 0;
    info.seekable = 0;
    // Saved files are WAV whatever the document was read from.
    info.format = SF_FORMAT_WAV | wavSubtype(info.format, format.bitDepthType);

    createFolderForFile(path);
    // An existing file is replaced, not written into with its own format.
    if (QFileInfo(path).exists()) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadWrite) || !existing.resize(0)) {
            Logger::printMessage(1, "Could not replace %s", path);
            return -1;
        }
    }

    const int32_t id = nextSourceId++;
    SourceFile& record = sources[id];
    record.reset();
    record.persistent = 0;
    record.deleteOnClose = 0;
    record.converted = 0;
    record.file.info = info;
    if (!record.file.open(path, SFM_RDWR)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for writing:"), path, sf_strerror(nullptr));
        sources.erase(id);
        return -1;
    }
    record.path = path;
    return id;
}

// --- texts -----------------------------------------------------------------------

bool FileManager::getFileInfo(int textId, FrameNumberFormatter* timeFormat, StringTable* strings, QString& out)
{
    out.clear();
    if (!strings)
        return false;
    if (!hasLoadedFile() && !hasRecordingFile()) {
        strings->getTextW(553, out);
        return false;
    }
    const SourceFile& source = hasLoadedFile() ? *loadedSource : *recordingSource;

    QString channels;
    if (source.file.info.channels == 1)
        strings->getTextW(0, channels);
    else if (source.file.info.channels == 2)
        strings->getTextW(1, channels);
    else
        strings->formatTextW(2, channels, source.file.info.channels);

    QString bits;
    if (format.bitDepthType >= 0 && format.bitDepthType <= 3)
        strings->getTextW(12 + format.bitDepthType, bits);

    const int32_t rate = source.file.info.samplerate;
    const int32_t frames = getNumFrames();
    const int seconds = rate > 0 ? frames / rate : 0;
    QString length;
    int unit = 3;
    if (timeFormat && timeFormat->getType()) {
        timeFormat->getType()->formatWhole(length, 100, seconds, false);
        unit = 3 + std::max(0, std::min(2, timeFormat->getTypeIndex()));
    } else {
        length = QString::number(seconds);
    }
    QString unitText;
    strings->getTextW(unit, unitText);
    length += QLatin1Char(' ') + unitText;

    const QString documentPath = filePath.isEmpty() ? source.path : filePath;
    // The text is rich text: a folder or name holding "<" or "&" must show
    // as written, not as markup.
    const QString folder =
        withTrailingBackslash(getParentFolder(getAbsoluteNativePath(documentPath))).toHtmlEscaped();
    const QString name = getFileName(documentPath, true).toHtmlEscaped();

    // Whole divisions, as the file-information window always showed them.
    quint64 size = static_cast<quint64>(std::max<qint64>(0, QFileInfo(documentPath).size()));
    int divisions = 0;
    while (size > 1023 && divisions < 3) {
        size >>= 10;
        ++divisions;
    }
    static const char* const units[] = {" Bytes", " kB", " MB", " GB"};
    const QString sizeText =
        QString::number(static_cast<double>(size), 'f', 1) + QString::fromLatin1(units[divisions]);
    const QString framesText = QString::number(frames);

    strings->formatTextW(textId, out, folder, name, rate, bits, channels, length, framesText, sizeText);
    return true;
}

void FileManager::formatFreeSpaceText(StringTable* strings, quint64 bytes, int64_t bytesPerSecond, QString& out)
{
    out.clear();
    if (!strings)
        return;
    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const double gigabytes = megabytes / 1024.0;
    double value = megabytes;
    QString unit;
    if (gigabytes > 1.0) {
        value = gigabytes;
        strings->getTextW(8, unit);
    } else {
        strings->getTextW(7, unit);
    }
    // No rate (nothing chosen yet) leaves no recording time.
    const int64_t seconds = bytesPerSecond > 0 ? static_cast<int64_t>(bytes / static_cast<quint64>(bytesPerSecond)) : 0;
    const int32_t minutes = static_cast<int32_t>(std::min<int64_t>(seconds / 60, 0x7FFFFFFF));
    QString time;
    // From 120 minutes on the hours form: the one-hour form would say "1
    // hour and 60 minutes".
    if (minutes >= 120)
        strings->formatTextW(9, time, minutes / 60, minutes % 60);
    else if (minutes > 60)
        strings->formatTextW(10, time, minutes - 60);
    else
        strings->formatTextW(11, time, minutes);
    strings->formatTextW(6, out, value, unit, time);
}

void FileManager::getFreeSpaceText(StringTable* strings, const QString& folder, int64_t bytesPerSecond, QString& out)
{
    out.clear();
    quint64 bytes = 0;
    if (queryFreeDiskSpace(folder, bytes))
        formatFreeSpaceText(strings, bytes, bytesPerSecond, out);
}
