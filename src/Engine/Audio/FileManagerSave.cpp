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
    if (path.isEmpty())
        return std::nullopt;
    std::string kept = readWaveComment(path);
    if (kept.empty())
        return std::nullopt;
    return kept;
}

// "9.2 MB (9634201 bytes)": the figure a user reads and the exact one.
QString byteCountText(quint64 bytes)
{
    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    return QStringLiteral("%1 MB (%2 bytes)").arg(megabytes, 0, 'f', 1).arg(bytes);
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
    saveFailure.clear();
    if (!hasLoadedFile() && !hasRecordingFile())
        return true;
    const QString target = path.isEmpty() ? filePath : path;
    if (target.isEmpty()) {
        Logger::logErrorString(QStringLiteral("Could not save: the document has no file name yet"));
        saveFailure = QStringLiteral("The document has no file name yet.");
        return false;
    }

    QString markerText;
    if (markerDocument) {
        try {
            markerDocument->writeRegisteredRecords(true, true);
            markerDocument->writeToText(markerText, true);
        } catch (const NMException& error) {
            Logger::printMessage(1, "Could not write the markers of %s: %s", target, error.getMessage());
            saveFailure = QStringLiteral("The markers could not be written: ") + error.getMessage();
            return false;
        } catch (const std::exception& error) {
            Logger::printMessage(1, "Could not write the markers of %s: %s", target, error.what());
            saveFailure = QStringLiteral("The markers could not be written: ") + QString::fromUtf8(error.what());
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
        noteSaveFailure(QString::fromUtf8(error.what()));
        saved = false;
    }
    if (saved)
        filePath = target;
    return saved;
}

bool FileManager::hasRoomForSave(const QString& folder, int64_t needed)
{
    quint64 free = 0;
    // Unknown space counts as room: the write itself then tells.
    if (folder.isEmpty() || !queryFreeDiskSpace(folder, free))
        return true;
    if (static_cast<quint64>(needed) <= free)
        return true;
    Logger::printMessage(1, "Could not save: %I64i bytes are needed in %s, %I64i are free", needed, folder,
                         static_cast<int64_t>(free));
    saveFailure = QStringLiteral("There is not enough free space in %1: %2 are needed there, %3 are free.")
                      .arg(folder, byteCountText(static_cast<quint64>(needed)), byteCountText(free));
    return false;
}

int64_t FileManager::bytesOfSavedFile(int32_t frames) const
{
    const SourceFile* model = loadedSource && loadedSource->file.isOpen() ? loadedSource : recordingSource;
    const int format = model ? wavSubtype(model->file.info.format, this->format.bitDepthType) : SF_FORMAT_PCM_16;
    const int64_t frameBytes =
        static_cast<int64_t>(std::max(1, model ? model->file.info.channels : 1)) * bytesPerSample(format);
    // A little more for the header and the marker text.
    return static_cast<int64_t>(std::max(0, frames)) * frameBytes + 1024 * 1024;
}

bool FileManager::finishWrittenFile(SourceFile& record, const std::string* comment)
{
    bool ok = true;
    if (record.file.close(false) != 0) {
        Logger::printMessage(1, "Could not write %s: %s", record.path, sf_strerror(nullptr));
        noteSaveFailure(QString::fromUtf8(sf_strerror(nullptr)));
        ok = false;
    }
    QString reason;
    if (ok && comment && !writeWaveComment(record.path, *comment, &reason)) {
        Logger::printMessage(1, "Could not store the markers in %s: %s", record.path, reason);
        noteSaveFailure(QStringLiteral("The markers could not be stored: ") + reason);
        ok = false;
    }
    if (!record.file.open(record.path, SFM_READ)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for reading:"), record.path,
                                   sf_strerror(nullptr));
        noteSaveFailure(QString::fromUtf8(sf_strerror(nullptr)));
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

bool FileManager::holdsWholeLoadedFile() const
{
    // A file read through a corrected header is rewritten to fix it.
    const SegmentList& main = segmentTable.mainList;
    return writable != 0 && !loadedSource->converted && main.entries.size() == 1 &&
           main.entries[0].sourceId == loadedSourceId && main.entries[0].start == 0 &&
           main.entries[0].delta == 0 && main.total == loadedSource->file.info.frames;
}

void FileManager::noteSaveFailure(const QString& reason)
{
    // The first reason is the cause; later ones follow from it.
    if (saveFailure.isEmpty())
        saveFailure = reason;
}

bool FileManager::saveAsWav(const QString& path, WaveViewLoadListener* progress, const QString* markerText)
{
    QMutexLocker lock(&mutex);
    if (!hasLoadedFile() && !hasRecordingFile())
        return false;
    const QString target = getAbsoluteNativePath(path);
    const QString normalizedTarget = normalizePath(path);
    // The document's own file is replaced like any other; a file another
    // source of the time line reads cannot be: after the rename its name
    // would give the new file to everything that opens the source by name.
    bool replacesLoaded = false;
    for (const auto& entry : sources) {
        if (entry.second.path.isEmpty() || normalizePath(entry.second.path) != normalizedTarget)
            continue;
        if (entry.first != loadedSourceId) {
            Logger::printMessage(1, "Could not save into %s: the document reads audio from that file", path);
            saveFailure = QStringLiteral("The document reads audio from that file.");
            return false;
        }
        replacesLoaded = true;
    }
    if (replacesLoaded && holdsWholeLoadedFile() && commentForSave(markerText, loadedSource->path) ==
                                                        commentForSave(nullptr, loadedSource->path)) {
        // The file holds the time line and the comment already.
        return true;
    }
    // Nothing is written into the old file, so the folder needs room for
    // the whole new file beside it; the store's own folder needs none.
    if (!hasRoomForSave(getParentFolder(target), bytesOfSavedFile(segmentTable.getTotal())))
        return false;
    // Without marker text the document's file keeps the comment it has; a
    // file saved under a new name gets none.
    const std::optional<std::string> comment =
        commentForSave(markerText, replacesLoaded ? loadedSource->path : QString());
    return rewriteThroughTempFile(target, replacesLoaded, progress, comment ? &*comment : nullptr);
}

bool FileManager::rewriteThroughTempFile(const QString& target, bool replacesLoaded, WaveViewLoadListener* progress,
                                         const std::string* comment)
{
    QMutexLocker lock(&mutex);
    const int32_t oldId = loadedSourceId;
    QString temporary;
    const int32_t id = openReplacementSource(target, temporary);
    if (id < 0)
        return false;
    SourceFile& record = sources.at(id);

    saveTargetId = id;
    saveTargetWritten = false;
    bool ok = consolidateFile(segmentTable, id, progress);
    saveTargetId = -1;
    // A write that failed (a full disk, a size limit) says why until the
    // next call of the library on the handle.
    const auto checkWritten = [&]() {
        if (sf_error(record.file.handle) == SF_ERR_NO_ERROR)
            return;
        Logger::printMessage(1, "Could not write %s: %s", target, sf_strerror(record.file.handle));
        noteSaveFailure(QString::fromUtf8(sf_strerror(record.file.handle)));
        ok = false;
    };
    checkWritten();
    record.file.updateHeader();
    checkWritten();
    if (!ok)
        noteSaveFailure(QStringLiteral("The audio could not be copied into the new file."));
    if (ok && isReplaceStoppedForTesting(ReplaceStage::AfterData)) {
        noteSaveFailure(QStringLiteral("stopped for testing"));
        ok = false;
    }
    // The file is complete on disk now, not when the document closes.
    ok = ok && finishWrittenFile(record, comment);
    // After the rename the old file's name gives the new one: the frames of
    // it that only the undo history holds are copied away first, so that
    // nothing opens the old file by its name again.
    if (ok && replacesLoaded && !protectKeptReferences(segmentTable, oldId)) {
        noteSaveFailure(QStringLiteral("The audio the undo history needs could not be copied into %1.")
                            .arg(withoutTrailingBackslash(tempFolderPath)));
        ok = false;
    }
    QString reason;
    if (ok && !replaceFileAtomically(temporary, target, &reason)) {
        noteSaveFailure(reason);
        ok = false;
    }
    if (!ok) {
        // The document stays on its file. When the time line already reads
        // from the new file, it stays a temp source of the store (removed
        // with it); else it goes now.
        if (!tableRefersTo(segmentTable, id)) {
            record.deleteOnClose = 0;
            sources.erase(id);
            discardReplacementFile(temporary);
        }
        return false;
    }
    record.path = target;
    // The file is the user's now: never deleted with the store, never
    // compacted.
    record.deleteOnClose = 0;
    loadedSourceId = id;
    loadedSource = &record;
    releaseFormerSource(oldId);
    // The new file carries no chunk the library does not know.
    writable = 1;
    return true;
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
        saveFailure = QStringLiteral("Files of this type cannot be written.");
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
    // The cache copy and the encoded file (never larger) may be on disk at
    // once.
    const int64_t needed = bytesOfSavedFile(segmentTable.getTotal());
    if (!hasRoomForSave(getParentFolder(getAbsoluteNativePath(cachePath)), needed) ||
        !hasRoomForSave(getParentFolder(target), needed))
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

    // The encoder writes a new file beside the target, which replaces it
    // only once it is complete: a crash or a failed encode leaves the file
    // the user had.
    QString temporary;
    QString failure;
    const int descriptor = createReplacementFile(target, temporary, &failure);
    if (descriptor < 0) {
        noteSaveFailure(failure);
        return false;
    }
    ::close(descriptor);
    SoundFileReader reader(record.file);
    const int32_t frames = segmentTable.getTotal();
    const bool encoded =
        mp3 ? exportMp3(temporary, reader, frames, options->mp3PresetMode, progress)
            : exportOgg(temporary, reader, frames, vorbis, vorbis ? options->oggQuality : 0.0, progress, markerText);
    if (!encoded) {
        discardReplacementFile(temporary);
        noteSaveFailure(QStringLiteral("The file could not be encoded."));
        return false;
    }
    if (!replaceFileAtomically(temporary, target, &failure)) {
        noteSaveFailure(failure);
        discardReplacementFile(temporary);
        return false;
    }
    return true;
}

bool FileManager::getSavedFileInfo(SF_INFO& info)
{
    const SourceFile* model = hasLoadedFile() ? loadedSource : (hasRecordingFile() ? recordingSource : nullptr);
    if (!model)
        return false;
    info = model->file.info;
    info.frames = 0;
    info.sections = 0;
    info.seekable = 0;
    // Saved files are WAV whatever the document was read from.
    info.format = SF_FORMAT_WAV | wavSubtype(info.format, format.bitDepthType);
    return true;
}

SourceFile& FileManager::addWrittenSource(int32_t& id, const SF_INFO& info, uint8_t deleteOnClose)
{
    id = nextSourceId++;
    SourceFile& record = sources[id];
    record.reset();
    record.persistent = 0;
    record.deleteOnClose = deleteOnClose;
    record.converted = 0;
    record.file.info = info;
    return record;
}

int32_t FileManager::openNewSource(const QString& path)
{
    QMutexLocker lock(&mutex);
    SF_INFO info;
    if (!getSavedFileInfo(info))
        return -1;
    createFolderForFile(path);
    // An existing file is replaced, not written into with its own format.
    if (QFileInfo(path).exists()) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadWrite) || !existing.resize(0)) {
            Logger::printMessage(1, "Could not replace %s", path);
            return -1;
        }
    }
    int32_t id = -1;
    SourceFile& record = addWrittenSource(id, info, 0);
    if (!record.file.open(path, SFM_RDWR)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for writing:"), path, sf_strerror(nullptr));
        sources.erase(id);
        return -1;
    }
    record.path = path;
    return id;
}

int32_t FileManager::openReplacementSource(const QString& target, QString& temporary)
{
    QMutexLocker lock(&mutex);
    SF_INFO info;
    if (!getSavedFileInfo(info))
        return -1;
    createFolderForFile(target);
    QString reason;
    const int fd = createReplacementFile(target, temporary, &reason);
    if (fd < 0) {
        Logger::printMessage(1, "Could not save %s: %s", target, reason);
        noteSaveFailure(reason);
        return -1;
    }
    // Until the rename it is a temp file of the store.
    int32_t id = -1;
    SourceFile& record = addWrittenSource(id, info, 1);
    // The handle owns the descriptor from here on, also when this fails.
    if (!record.file.openDescriptor(fd, SFM_RDWR)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for writing:"), temporary,
                                   sf_strerror(nullptr));
        noteSaveFailure(QString::fromUtf8(sf_strerror(nullptr)));
        sources.erase(id);
        discardReplacementFile(temporary);
        return -1;
    }
    record.path = temporary;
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
