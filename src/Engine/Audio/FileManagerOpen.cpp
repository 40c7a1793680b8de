#include "Audio/FFmpegDecoder.h"
#include "Audio/FileConverterCache.h"
#include "Audio/FileManager.h"
#include "Audio/FileManagerPolicies.h"
#include "Audio/WaveComment.h"
#include "Audio/RecordingFormatSource.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Settings/Profile.h"
#include "Xml/XmlParser.h"
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <exception>

namespace
{
constexpr int wavMajorFormatBit = 0x10000;
constexpr sf_count_t maxOpenFrames = 0x7FFFFFFF;

double placeholderFrameCountAsDouble(int32_t rate, double duration)
{
    return std::ceil(static_cast<double>(rate) * duration);
}

int32_t placeholderFrameCount(int32_t rate, double duration)
{
    return static_cast<int32_t>(placeholderFrameCountAsDouble(rate, duration));
}

// The silent time line of a video must fit the int32 frame positions.
bool placeholderFits(int32_t rate, double duration, const QString& path)
{
    if (placeholderFrameCountAsDouble(rate, duration) <= static_cast<double>(maxOpenFrames))
        return true;
    Logger::printMessage(1, "The file %s cannot be opened because it is too large.", path);
    return false;
}

// Loads the marker text into the document and lets its records read it; a
// text that does not parse is only a warning.
void loadMarkerDocument(Profile& document, const QString& text, const QString& path)
{
    QString problem;
    try {
        document.loadFromText(text);
        document.readRegisteredRecords(true);
        return;
    } catch (const AdvXMLParser::ParsingException& error) {
        problem = error.getErrorText();
    } catch (const NMException& error) {
        problem = error.getMessage();
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
    }
    Logger::printMessage(2, "Could not parse xml content of file %s: '%s'", path, problem);
}
}  // namespace

QString getOpenableFileExtensions(QString& out, std::set<QString>* extensions)
{
    std::set<QString> own;
    std::set<QString>& set = extensions ? *extensions : own;
    for (const char* name : {"mp3", "wma", "ogg", "oga", "kep", "tnpr"})
        set.insert(QString::fromLatin1(name));

    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(int));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info = {};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info)) == 0 && info.extension)
            set.insert(QString::fromLatin1(info.extension));
    }

    // The decoder's list has a few names in capitals ("A64"); the dialog
    // filter is lower case, so the set is too, and holds each name once.
    std::set<QString> decoderNames;
    getFfmpegFormatNames(decoderNames);
    for (const QString& name : decoderNames)
        set.insert(name.toLower());

    for (const char* name : {"png", "gif", "jpg", "jpeg", "pcx"})
        set.insert(QString::fromLatin1(name));
    const QStringList imageTypes =
        QStringLiteral("bmp,jpeg,jpg,ljpg,pam,pbm,pcx,pgm,pgmyuv,png,ppm,sgi,tif,tiff,txt,jp2,xml")
            .split(QLatin1Char(','));
    for (const QString& name : imageTypes)
        set.insert(name);

    out.clear();
    if (extensions)
        return out;
    QStringList patterns;
    for (const QString& extension : set)
        patterns << QStringLiteral("*.") + extension;
    out = patterns.join(QLatin1Char(' '));
    return out;
}

bool checkSoundFile(const QString& path, double* duration, uint8_t* writable, QString* failure)
{
    Logger::printMessage(3, "Checking soundfile %s", path);
    const QString suffix = getFileSuffix(path).toLower();
    for (const char* compressed : {"mp3", "ogg", "oga", "flac", "wma"}) {
        if (suffix == QLatin1String(compressed))
            return false;
    }

    SoundFile file;
    if (!file.open(path, SFM_READ)) {
        if (failure)
            *failure = QString::fromUtf8(sf_strerror(nullptr));
        return false;
    }
    // One bit of the whole format word decides, not the major type.
    if (!(file.info.format & wavMajorFormatBit))
        return false;
    if (file.info.frames > maxOpenFrames) {
        Logger::printMessage(1, "The file %s cannot be opened because it is too large.", path);
        return false;
    }
    if (duration)
        *duration = file.info.samplerate > 0 ? static_cast<double>(file.info.frames) / file.info.samplerate : 0.0;
    if (writable) {
        *writable = 1;
        static const QRegularExpression unknownChunk(
            QStringLiteral("^\\*\\*\\*\\s\\w{4}\\s:\\s\\d+\\s\\(unknown marker\\)$"),
            QRegularExpression::MultilineOption);
        const QString log = QString::fromUtf8(file.getLogInfo().c_str());
        const QRegularExpressionMatch match = unknownChunk.match(log);
        if (match.hasMatch()) {
            Logger::printMessage(3, "Found unknown header: %s. Opening file as read-only.", match.captured(0));
            *writable = 0;
        }
    }
    return true;
}

bool FileManager::openFile(const QString& path, bool openedFromFileArgument, FileConverterCache* cache,
                           WaveViewLoadListener* progress, Profile* markerDocument)
{
    openFailure.clear();
    if (!fileExists(path))
        return false;

    // Everything is worked out in locals first, so that a file that cannot
    // be opened leaves the store as it was.
    uint8_t fileWritable = 0;
    uint8_t fileHasVideo = 0;
    bool converted = false;
    bool placeholder = false;
    double duration = 0.0;
    QString openPath = path;
    std::string markerText;

    QString soundFileFailure;
    if (!checkSoundFile(path, &duration, &fileWritable, &soundFileFailure)) {
        openFailure = soundFileFailure;
        if (!cache)
            return false;
        // The converter's decoder has the last word on a file the library
        // refused.
        QString convertedPath;
        QString conversionFailure;
        if (!FileConverterCache::convertFile(cache, path, convertedPath, progress, &fileHasVideo,
                                             markerDocument ? &markerText : nullptr, &duration,
                                             &conversionFailure)) {
            if (!conversionFailure.isEmpty())
                openFailure = conversionFailure;
            return false;
        }
        double convertedDuration = 0.0;
        if (checkSoundFile(convertedPath, &convertedDuration, &fileWritable)) {
            openPath = convertedPath;
            converted = true;
            duration = std::min(duration, convertedDuration);
        } else if (fileHasVideo && duration > 0.0 && duration <= 2147483647.0) {
            // A video whose audio could not be converted: silence of its length.
            placeholder = true;
        } else {
            return false;
        }
    }

    // The silent time line of a video must fit the int32 frame positions; a
    // longer one is refused like a file that is too large, before anything of
    // the store is touched (the emptied store records at the device options'
    // rate).
    if (placeholder && !placeholderFits(deviceOptions ? deviceOptions->getInputSamplingRate() : 0, duration, path))
        return false;

    // From here on analysis threads must not see a half-set store.
    QMutexLocker lock(&mutex);
    closeAll();
    videoFlag = fileHasVideo;

    if (placeholder) {
        if (!prepareRecordingFile())
            return false;
        const int32_t rate = effectiveSampleRate();
        if (!placeholderFits(rate, duration, path)) {
            closeAll();
            return false;
        }
        segmentTable.resetToSource(getRecordingSourceId(), placeholderFrameCount(rate, duration));
        openedFromFile = 1;
        return true;
    }

    writable = fileWritable;
    SourceFile& loaded = getLoadedSource();
    loaded.file.info.format = 0;
    loaded.reset();
    loaded.persistent = 1;
    loaded.deleteOnClose = 0;
    loaded.converted = 0;
    if (!loaded.file.open(openPath, SFM_READ)) {
        Logger::logErrorWithReason(QStringLiteral("Could not open file for reading:"), openPath, sf_strerror(nullptr));
        openFailure = QString::fromUtf8(sf_strerror(nullptr));
        closeAll();
        return false;
    }
    loaded.path = openPath;
    Logger::printMessage(3, "Opened file %s.\nSndfile Log: %s", openPath, loaded.file.getLogInfo());
    if (loaded.file.hasCorrectedHeader()) {
        Logger::printMessage(2, "%s: header said %I64i frames, file holds %I64i", openPath,
                             loaded.file.getHeaderFrames(), static_cast<int64_t>(loaded.file.info.frames));
        // Written in place, the file would be taken by its header again:
        // a save writes a new file and moves it over this one.
        writable = 0;
    }

    if (loaded.file.info.frames > maxOpenFrames || loaded.file.info.channels > 2) {
        Logger::showErrorById(loaded.file.info.frames > maxOpenFrames ? 52 : 53);
        // Nothing of a refused file stays open: the store is empty again.
        closeAll();
        return false;
    }

    Logger::printMessage(3, "Opened file %s", path);
    openedFromFile = openedFromFileArgument ? 1 : 0;
    filePath = path;
    loaded.converted = converted ? 1 : 0;
    numChannels = loaded.file.info.channels;
    segmentTable.resetToSource(getLoadedSourceId(), static_cast<int32_t>(loaded.file.info.frames));

    if (markerDocument) {
        QString text;
        if (!markerText.empty()) {
            text = QString::fromUtf8(markerText.c_str());
        } else {
            // The WAVE comment is read from the file itself, whatever its
            // length; other types keep what the sound-file library reads.
            const std::string comment = readWaveComment(openPath);
            if (!comment.empty())
                text = QString::fromUtf8(comment.c_str(), static_cast<int>(comment.size()));
            else if (const char* libraryComment = sf_get_string(loaded.file.handle, SF_STR_COMMENT))
                text = QString::fromUtf8(libraryComment);
        }
        if (!text.isEmpty())
            loadMarkerDocument(*markerDocument, text, path);
    }

    adoptCurrentFileFormat();
    format.displayedChannelFormat = format.numChannels == 2 ? 1 : 0;
    selectRecordingPolicy();
    return true;
}

bool FileManager::getFileFormat(int32_t* rate, int32_t* channels, int32_t* bits, bool* isFloat)
{
    SourceFile* source = nullptr;
    if (hasLoadedFile())
        source = loadedSource;
    else if (hasRecordingFile())
        source = recordingSource;
    if (!source)
        return false;
    if (rate)
        *rate = source->file.info.samplerate;
    if (channels)
        *channels = source->file.info.channels;
    if (bits) {
        int fileBits = 0;
        bool fileFloat = false;
        if (source->file.getBitDepth(fileBits, fileFloat)) {
            *bits = fileBits;
            if (isFloat)
                *isFloat = fileFloat;
        } else {
            *bits = recordingPolicy->bitsPerSample();
            if (isFloat)
                *isFloat = false;
        }
    }
    return true;
}

bool FileManager::getFileFormatCode(int32_t* rate, int32_t* channels, int32_t* code)
{
    int32_t bits = 16;
    bool isFloat = false;
    if (!getFileFormat(rate, channels, &bits, &isFloat))
        return false;
    if (code)
        *code = bitDepthTypeFromSampleWidth(bits, isFloat);
    return true;
}

void FileManager::adoptCurrentFileFormat()
{
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t code = 0;
    if (getFileFormatCode(&rate, &channels, &code))
        format.set(rate, code, channels, deviceOptions ? deviceOptions->getInputChannelFormat() : 0);
}

void FileManager::adoptSoundFileFormat(SoundFile& file)
{
    if (segmentTable.getTotal() != 0)
        return;
    int bits = 16;
    bool isFloat = false;
    if (!file.getBitDepth(bits, isFloat)) {
        bits = 16;
        isFloat = false;
    }
    format.set(file.info.samplerate, bitDepthTypeFromSampleWidth(bits, isFloat), file.info.channels, 1);
}

void FileManager::setAudioFormat(const SampleFormatInfo& record)
{
    if (segmentTable.getTotal() != 0)
        return;
    format = record;
}
