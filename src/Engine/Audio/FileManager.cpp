/*
 * Serves one document's audio from a map of open sound files and a segment table, turning
 * time-line requests into reads, conversions and copies. The constructor makes the conversion
 * policies once; selectRecordingPolicy and preparePlayback then point recordingPolicy and
 * playbackPolicy at the ones that fit the current format. Playback needs preparePlayback first,
 * after which renderPlayback and convertPlaybackBlock work through the chosen policy. Analysis
 * reads and edits hold the recursive store mutex, while renderPlayback takes no lock. loadedSource
 * and recordingSource point into the source map, so closing nulls them before the records are made
 * anew.
 */
#include "Audio/FileManager.h"
#include "Audio/FileManagerPolicies.h"
#include "Audio/Command.h"
#include "Audio/RecordingFormatSource.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include <QFile>
#include <QMutexLocker>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileManagerPolicies;

namespace
{
constexpr int64_t maxClampedFrames = 0x7FFFFFFF;
constexpr int32_t saveFirstBlockFrames = 4096;

// The library counts frames in 64 bits, the time line in 32. Negative counts become 0 and larger
// ones stop at the limit: 3,000,000,000 frames give 2,147,483,647 instead of wrapping to a
// negative length.
int32_t clampFrames(sf_count_t frames)
{
    return static_cast<int32_t>(std::max<sf_count_t>(0, std::min<sf_count_t>(frames, maxClampedFrames)));
}

// The float policy of a channel column (0 mono, 1 mixed, 2 left, 3 right).
int32_t floatPolicyOfColumn(int32_t column)
{
    switch (column) {
    case 0: return IndexFloatMono;
    case 2: return IndexFloatLeftOnly;
    case 3: return IndexFloatRightOnly;
    // Column 1 and any value outside the table end up here, so a policy index comes back for every
    // input.
    default: return IndexFloatStereo;
    }
}
}  // namespace

FileManager::FileManager(const RecordingFormatSource* deviceOptions, CommandHistory* commandHistory,
                         Options::QuillonOptions* options)
    : deviceOptions(deviceOptions),
      commandHistory(commandHistory),
      segmentTable(this),
      options(options ? options : &Options::QuillonOptions::getCurrent())
{
    createEmptyRecords();
    policies = createPolicies(this);
    // Both pointers start on a real policy, so the calls that go through them have a target before
    // any format is known.
    recordingPolicy = policies[Index16BitMono];
    playbackPolicy = policies[Index16BitMono];
}

FileManager::~FileManager()
{
    {
        // The inner block releases the lock before the members, the mutex among them, are
        // destroyed.
        QMutexLocker lock(&mutex);
        resetLocked();
        sources.clear();
        loadedSource = nullptr;
        recordingSource = nullptr;
        // Comes after the records are gone, since they delete their temp files themselves and the
        // folder is to be emptied last.
        removeTempFolder();
    }
    // The policies were created with a pointer to this store and are owned by it. They go last,
    // when no record or command is left that could use them.
    for (FileManagerPolicy* policy : policies)
        delete policy;
    policies.clear();
}

void FileManager::createEmptyRecords()
{
    // Indexing inserts the record when the id is missing. Map entries do not move when others are
    // added, so both pointers stay valid until their own entry is erased.
    loadedSource = &sources[loadedSourceId];
    recordingSource = &sources[recordingSourceId];
}

// The shared part of closing and destruction: commands destroyed now must
// not compact sources that are about to go anyway.
void FileManager::resetLocked()
{
    segmentTable.closing = true;
    // The commands go first, while the segment table and the source records they may refer to
    // still exist.
    if (commandHistory)
        commandHistory->clear();
    segmentTable.clear();
    // Each record resets itself on destruction, which deletes temp files.
    sources.clear();
    loadedSource = nullptr;
    recordingSource = nullptr;
    // The stamps already make every block unreachable; this gives back the
    // memory.
    decodedSpans.clear();
}

void FileManager::removeTempFolder()
{
    if (tempFolderPath.isEmpty())
        return;
    const QString folder = withoutTrailingBackslash(tempFolderPath);
    // Only a real folder of ours is emptied: never what a link points to.
    struct stat info;
    const QByteArray name = QFile::encodeName(folder);
    // lstat describes the name itself, not what a link leads to, so a link fails the folder test
    // below and is left alone. A folder that is already gone makes the call fail, and nothing is
    // logged.
    if (::lstat(name.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
            if (!removeFolderRecursively(folder))
                Logger::logErrorString(QStringLiteral("Could not remove temp folder ") + folder);
        } else {
            Logger::logErrorString(QStringLiteral("Temp folder is no longer a folder of this user; left alone: ") +
                                   folder);
        }
    }
    // Forgotten even when the removal failed, so a further call returns at once.
    tempFolderPath.clear();
}

int32_t FileManager::effectiveSampleRate() const
{
    // A rate of 0 marks a format that is not known yet; the input device's rate stands in for it.
    // The result is 0 when there is no device record either.
    if (format.sampleRate != 0)
        return format.sampleRate;
    return deviceOptions ? deviceOptions->getInputSamplingRate() : 0;
}

// --- WaveViewModelDataSource ---------------------------------------------------

int32_t FileManager::getNumFrames()
{
    QMutexLocker lock(&mutex);
    return segmentTable.getTotal();
}

int32_t FileManager::getNumChannels()
{
    return numChannels;
}

int32_t FileManager::getChannelSelection()
{
    return format.displayedChannelFormat;
}

// Frames outside the time line come back as silence, so past the first check the caller gets count
// frames, zeros included. With total 1000, two channels, start -10 and count 1020, the first 20
// floats are zeroed, start becomes 0 and count 1010; then the last 10 frames are zeroed and the
// policy reads 1000.
void FileManager::readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel)
{
    QMutexLocker lock(&mutex);
    const int32_t channels = singleChannel ? 1 : numChannels;
    // Returns with out untouched; with no channels there is no frame size to fill by.
    if (!out || count <= 0 || channels <= 0)
        return;
    const int32_t total = segmentTable.getTotal();
    if (total <= 0 || start >= total) {
        std::fill(out, out + static_cast<int64_t>(count) * channels, 0.0f);
        return;
    }
    if (start < 0) {
        // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
        const int32_t leading = static_cast<int32_t>(std::min<int64_t>(count, -static_cast<int64_t>(start)));
        std::fill(out, out + static_cast<int64_t>(leading) * channels, 0.0f);
        // The request ends before frame 0: start -100 with count 30 gives leading 30 and -70 here,
        // and the whole buffer is already silent.
        if (static_cast<int64_t>(start) + leading < 0)
            return;
        start += leading;
        out += static_cast<int64_t>(leading) * channels;
        count -= leading;
        if (count <= 0)
            return;
    }
    // Added in 64 bits, as start plus count may exceed the 32-bit range.
    if (static_cast<int64_t>(start) + count > total) {
        const int32_t inside = total - start;
        std::fill(out + static_cast<int64_t>(inside) * channels, out + static_cast<int64_t>(count) * channels, 0.0f);
        count = inside;
    }

    int32_t index = IndexFloatMono;
    if (numChannels >= 2) {
        if (!singleChannel) {
            index = IndexFloatStereo;
        } else {
            // Starts from the mixed column; displayed formats 2 and 4 pick the left channel, 3 and
            // 5 the right one.
            int32_t column = 1;
            if (format.displayedChannelFormat == 2 || format.displayedChannelFormat == 4)
                column = 2;
            else if (format.displayedChannelFormat == 3 || format.displayedChannelFormat == 5)
                column = 3;
            // The EGG reader takes the other channel of the pair.
            if (eggChannel)
                column = eggChannelSwap[column];
            index = floatPolicyOfColumn(column);
        }
    }
    // analysisScratch is used under the lock. Playback has a scratch buffer of its own, because it
    // runs without the lock and may overlap this read.
    policies[static_cast<size_t>(index)]->readFloatFrames(out, start, count, singleChannel, analysisScratch,
                                                          nullptr);
}

int32_t FileManager::getSampleRate()
{
    return effectiveSampleRate();
}

// --- PlaybackDataSource --------------------------------------------------------

bool FileManager::renderPlayback(void* out, int32_t sampleCount, int32_t& position)
{
    // The audio thread: no lock; only the playback handles are read.
    const int32_t total = segmentTable.getTotal();
    // playbackChannels is 0 until preparePlayback has succeeded, and it is the divisor below.
    if (playbackChannels <= 0 || !playbackPolicy || !out)
        return false;
    // sampleCount covers all channels: 1024 samples at two channels are 512 frames.
    const int32_t frames = sampleCount / playbackChannels;
    const int64_t left = static_cast<int64_t>(total) - position;
    // With total 1000 and position 900, a request for 512 frames gives 100. A position past the
    // end makes left negative and n 0. The part of out behind n frames is not written here.
    const int32_t n = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(frames, left)));
    if (n > 0) {
        playbackPolicy->readFrames(out, n, position, playbackScratch);
        position += n;
    }
    // False as soon as the end is reached, even when this very call still delivered frames.
    return position < total;
}

void FileManager::convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                                       const WavePlaybackFadeBuffer& fadeBuffer)
{
    if (playbackPolicy)
        playbackPolicy->copyFadeBlock(out, frames, offset, fadeBuffer);
}

bool FileManager::setPlaybackRange(const FrameRange&)
{
    return false;
}

bool FileManager::preparePlayback()
{
    // This lock does not hold back renderPlayback, which reads the policy and channel count
    // without it. The call therefore belongs before playback starts pulling.
    QMutexLocker lock(&mutex);
    // Without channels there is no layout to play (and nothing to divide by).
    if (format.numChannels <= 0)
        return false;
    int32_t index;
    if (playbackSampleKind == 2) {
        index = floatPolicyOfColumn(format.displayedChannelColumn());
    } else {
        const int32_t column = format.displayedChannelColumn();
        const int32_t bitDepth = playbackSampleKind == 1
                                     ? 0
                                     : (format.sampleRate != 0 ? format.bitDepthType
                                                               : (deviceOptions ? deviceOptions->getInputBitDepthType() : 0));
        const int32_t kind = bitDepth == 0 ? 0 : (bitDepth == 2 ? 1 : 2);
        // Three policies per channel column: column 2 with bit depth type 2 has kind 1 and gives 2
        // x 3 + 1 = 7. The limit of 3 on the column keeps the index at 11 or below.
        index = std::min(column, 3) * 3 + kind;
    }
    playbackPolicy = policies[static_cast<size_t>(index)];
    const int32_t channels = format.playbackChannels();
    // The submask leaves only the sample encoding, without container type and byte order.
    const bool isFloat = (playbackPolicy->soundFileFormat() & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    playbackFormat.set(channels, effectiveSampleRate(), playbackPolicy->bitsPerSample(), isFloat);
    playbackFrameBytes = playbackFormat.bytesPerFrame;
    playbackChannels = channels;
    return true;
}

// --- RecordingDestination: simple accessors -----------------------------------

int32_t FileManager::bytesToFrames(int32_t bytes)
{
    // The frame size is the recording policy's, so the answer is right only after
    // selectRecordingPolicy has followed the latest format.
    return recordingPolicy->bytesToFrames(bytes);
}

int32_t FileManager::getPlaybackFrameSize()
{
    return playbackFrameBytes;
}

bool FileManager::convertRecordedToFloat(const void* src, int32_t bytes, float* dst, int32_t frames)
{
    return recordingPolicy->convertToFloat(src, bytes, dst, frames);
}

const QString& FileManager::getFilePath()
{
    return filePath;
}

bool FileManager::needsSaveAs()
{
    return openedFromFile != 0 || writable == 0;
}

const PlaybackFormat* FileManager::getPlaybackFormat()
{
    return &playbackFormat;
}

const SampleFormatInfo* FileManager::getAudioFormat()
{
    return &format;
}

bool FileManager::hasLoadedFile()
{
    return loadedSource && loadedSource->file.isOpen();
}

bool FileManager::hasRecordingFile()
{
    return recordingSource && recordingSource->file.isOpen();
}

bool FileManager::hasVideo()
{
    return videoFlag != 0;
}

SegmentTable* FileManager::getSegmentTable()
{
    return &segmentTable;
}

QRecursiveMutex* FileManager::getMutex()
{
    return &mutex;
}

QRecursiveMutex* FileManager::getStoreMutex()
{
    // The same mutex as getMutex hands out. It is recursive, so a thread that holds it can call
    // the locking methods of the store without blocking itself.
    return &mutex;
}

void FileManager::setHasVideo()
{
    videoFlag = 1;
}

bool FileManager::isDifferentPath(const QString& path)
{
    // An empty path does not count as different while the document has a path.
    if (path.isEmpty() && !filePath.isEmpty())
        return false;
    return !isSamePath(filePath, path);
}

int32_t FileManager::getSourceLength(int32_t id)
{
    QMutexLocker lock(&mutex);
    const auto it = sources.find(id);
    if (it == sources.end())
        return 0;
    return clampFrames(it->second.file.info.frames);
}

int32_t FileManager::getRecordingSourceId()
{
    return recordingSourceId;
}

bool FileManager::setChannelSelection(int32_t value)
{
    return format.setDisplayedChannelFormat(value);
}

bool FileManager::hasFileFormat(int32_t rate, int32_t channels)
{
    int32_t fileRate = 0;
    int32_t fileChannels = 0;
    return getFileFormat(&fileRate, &fileChannels, nullptr, nullptr) && fileRate == rate && fileChannels == channels;
}

SoundFile* FileManager::getLoadedSoundFile()
{
    // Needs loadedSource to be set; it is null from resetLocked until createEmptyRecords has run.
    return &loadedSource->file;
}

QString FileManager::getTempFolderPath()
{
    return tempFolderPath;
}

// Brings the store back to its state before any file: the old records go first, then the ids
// return to 0, 1 and 2, and only then are the empty records made under them. The sample rate of 0
// makes effectiveSampleRate and selectRecordingPolicy use the device options again. The temp
// folder is kept; the destructor removes it.
void FileManager::closeAll()
{
    QMutexLocker lock(&mutex);
    resetLocked();
    filePath.clear();
    openedFromFile = 0;
    writable = 1;
    loadedSourceId = 0;
    recordingSourceId = 1;
    nextSourceId = 2;
    createEmptyRecords();
    numChannels = 0;
    // The displayed channel format is the user's choice and stays.
    format.sampleRate = 0;
    format.bitDepthType = 0;
    format.numChannels = 0;
    format.channelFormat = 0;
}

// --- FileManagerBase -------------------------------------------------------------

void FileManager::applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes)
{
    QMutexLocker lock(&mutex);
    // getSourceSoundFile marks the file as written before the blocks move, so decoded blocks of
    // the old layout are not used again.
    getSourceSoundFile(id)->copyBlock(holes);
}

// There is no result: an unknown source, a closed file or a failed seek leaves a log line and
// copies nothing.
void FileManager::copyFrames(int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame, int32_t count,
                             TransferProgress* progress)
{
    QMutexLocker lock(&mutex);
    if (count <= 0)
        return;
    if (!hasSource(srcId) || !hasSource(dstId)) {
        Logger::printMessage(1, "Could not copy frames: unknown source %i or %i", srcId, dstId);
        return;
    }
    SoundFile& source = sources.at(srcId).file;
    SoundFile& target = sources.at(dstId).file;
    if (!source.isOpen() || !target.isOpen()) {
        Logger::printMessage(1, "Could not copy frames from source %i to source %i: a file is not open", srcId,
                             dstId);
        return;
    }
    // Read and write positions are moved separately, so source and target may be the same
    // read-write file.
    if (sf_seek(source.handle, srcFrame, SEEK_SET | SFM_READ) < 0 ||
        sf_seek(target.handle, dstFrame, SEEK_SET | SFM_WRITE) < 0) {
        Logger::printMessage(1, "Could not copy frames from source %i to source %i: %s", srcId, dstId,
                             sf_strerror(source.handle));
        return;
    }
    if (dstId == saveTargetId) {
        // A save's first block goes alone, so that a test can stop the save
        // right after it; a stopped save writes nothing more.
        if (saveTargetWritten && isReplaceStoppedForTesting(ReplaceStage::AfterFirstBlock))
            return;
        // The first copy of a save is split: 10,000 frames go as 4096 and then 5904.
        // copyFileToFile is given no position, so the second part continues where the first left
        // both handles. A short first part, a stop or nothing left over ends the call here.
        if (!saveTargetWritten) {
            saveTargetWritten = true;
            const int32_t first = std::min(count, saveFirstBlockFrames);
            if (recordingPolicy->copyFileToFile(source, target, first, progress, copyScratch) != first ||
                isReplaceStoppedForTesting(ReplaceStage::AfterFirstBlock) || first == count)
                return;
            count -= first;
        }
    }
    recordingPolicy->copyFileToFile(source, target, count, progress, copyScratch);
}

SourceFile* FileManager::getSourceForWrite(int32_t id)
{
    SourceFile& record = findSource(id);
    // The shared empty record of unknown ids never becomes persistent.
    if (hasSource(id))
        record.persistent = 1;
    return &record;
}

bool FileManager::isSourceModified(int32_t id)
{
    // The flag is set by getSourceForWrite, so a source counts as modified once it was handed out
    // for writing, whether or not anything was written.
    return findSource(id).persistent != 0;
}

void FileManager::truncateSource(int32_t id, int32_t frames)
{
    QMutexLocker lock(&mutex);
    const auto it = sources.find(id);
    if (it == sources.end() || !it->second.file.isOpen()) {
        Logger::printMessage(1, "Could not truncate source %i: no open file", id);
        return;
    }
    it->second.file.truncate(frames);
}

void FileManager::getSourceLengths(std::map<int32_t, int32_t>& lengths, int32_t& nextId)
{
    // Lengths and next id are taken under one lock, so that they describe the same moment. Old
    // entries of the caller's map are dropped.
    QMutexLocker lock(&mutex);
    lengths.clear();
    for (const auto& entry : sources)
        lengths[entry.first] = clampFrames(entry.second.file.info.frames);
    nextId = nextSourceId;
}

// --- The store's own ---------------------------------------------------------------

SoundFile* FileManager::getSourceSoundFile(int32_t id)
{
    // Unlike findSource, this inserts a record for an unknown id, so it is no way to test whether
    // a source exists; hasSource is.
    SoundFile* file = &sources[id].file;
    // Some callers write past the object, straight to the library handle.
    file->markWritten();
    return file;
}

SourceFile& FileManager::findSource(int32_t id)
{
    const auto it = sources.find(id);
    if (it != sources.end())
        return it->second;
    // One record serves every unknown id in every store of the process. Anything written into it
    // would show up in later lookups, so callers must treat it as read-only.
    static SourceFile empty;
    return empty;
}

SourceFile& FileManager::getRecordingSource()
{
    return *recordingSource;
}

SourceFile& FileManager::getLoadedSource()
{
    return *loadedSource;
}

bool FileManager::hasSource(int32_t id) const
{
    return sources.find(id) != sources.end();
}

// The rate decides where the format comes from: non-zero means the document's own format, 0 the
// device options, and zeros when there are none. numChannels is taken from the chosen policy, so
// it must not be set apart from it.
bool FileManager::selectRecordingPolicy()
{
    QMutexLocker lock(&mutex);
    const bool haveFormat = format.sampleRate != 0;
    sampleFormatCode = haveFormat ? format.bitDepthType : (deviceOptions ? deviceOptions->getInputBitDepthType() : 0);
    const int32_t channelFormat =
        haveFormat ? format.channelFormat : (deviceOptions ? deviceOptions->getInputChannelFormat() : 0);
    const bool toneGenerator = deviceOptions && deviceOptions->isToneGeneratorInput();
    // Tone generator input takes row 3 whatever the bit depth: with code 2 the row is 3, while
    // sampleFormatCode still says 2.
    const int32_t row = toneGenerator ? 3 : sampleFormatCode;
    recordingPolicy = policies[static_cast<size_t>(selectPolicyIndex(row, channelFormat))];
    numChannels = recordingPolicy->numChannels();
    return true;
}

FileManagerPolicy* FileManager::getPolicy(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(policies.size()))
        return nullptr;
    // The store keeps ownership and deletes the policy in its destructor, so the pointer must not
    // outlive the store.
    return policies[static_cast<size_t>(index)];
}

// --- Creator ---------------------------------------------------------------------

RecordingDestination* FileManagerCreator::create(Options::QuillonOptions* options, const RecordingFormatSource* deviceOptions,
                                                 CommandHistory* commandHistory)
{
    // The creator keeps no pointer to the new store. Null options are passed on, and the
    // constructor then takes the current options record.
    return new FileManager(deviceOptions, commandHistory, options);
}

void installDefaultRecordingDestinationCreator()
{
    // Static because installCreator is given its address, which must stay valid after this
    // function returns. Repeated calls offer the same object.
    static FileManagerCreator creator;
    RecordingDestination::installCreator(&creator);
}
