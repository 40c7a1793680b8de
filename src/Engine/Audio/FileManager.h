#pragma once
#include "Audio/DataSources.h"
#include "Audio/DecodedSpanCache.h"
#include "Audio/FileManagerBase.h"
#include "Audio/SegmentTable.h"
#include "Audio/SourceFile.h"
#include "Audio/AudioFormat.h"
#include <QRecursiveMutex>
#include <QString>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class FileManagerPolicy;

// The audio store of one open document. Audio is never loaded into memory:
// the store keeps libsndfile handles on its source files (0 the document's
// file, 1 the recording temp file, 2 and up temp files of edits and pastes)
// and a segment table that maps every time-line frame onto (source, frame).
// Analysis reads, the recording tick, edits and compaction run under the
// store mutex; playback pulls through second, read-only handles without it.
// Analysis reads keep recently decoded blocks of the sources (a bounded
// DecodedSpanCache under the store mutex), named by the content stamps of
// the source files, so that no edit, recording append or save can ever let
// a read see samples from before it.
// Every operation reports failure by its result and a log line.
class FileManager : public RecordingDestination, public FileManagerBase
{
public:
    // options: the record read by exports; the current options record when
    // null. Neither argument is owned; commandHistory may be null.
    FileManager(const RecordingFormatSource* deviceOptions, CommandHistory* commandHistory,
                Options::QuillonOptions* options = nullptr);
    ~FileManager() override;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // --- WaveViewModelDataSource
    int32_t getNumFrames() override;
    int32_t getNumChannels() override;
    int32_t getChannelSelection() override;
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override;
    int32_t getSampleRate() override;

    // --- PlaybackDataSource
    bool renderPlayback(void* out, int32_t sampleCount, int32_t& position) override;
    void convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                              const WavePlaybackFadeBuffer& fadeBuffer) override;
    bool setPlaybackRange(const FrameRange& range) override;

    // --- RecordingDestination
    void syncFiles(bool reopen) override;
    int32_t bytesToFrames(int32_t bytes) override;
    int32_t getPlaybackFrameSize() override;
    bool convertRecordedToFloat(const void* src, int32_t bytes, float* dst, int32_t frames) override;
    void appendRecordedData(const void* data, int32_t bytes, AppendResult* result) override;
    void appendSilence(int32_t frames) override;
    const QString& getFilePath() override;
    bool needsSaveAs() override;
    const PlaybackFormat* getPlaybackFormat() override;
    const SampleFormatInfo* getAudioFormat() override;
    // False while the format has no channels.
    bool preparePlayback() override;
    void adoptCurrentFileFormat() override;
    void adoptSoundFileFormat(SoundFile& file) override;
    void setAudioFormat(const SampleFormatInfo& format) override;
    bool hasLoadedFile() override;
    bool hasRecordingFile() override;
    bool hasVideo() override;
    SegmentTable* getSegmentTable() override;
    QRecursiveMutex* getMutex() override;
    bool openFile(const QString& path, bool openedFromFile, FileConverterCache* cache, WaveViewLoadListener* progress,
                  Profile* markerDocument) override;
    QString getOpenFailureReason() override { return openFailure; }
    void setHasVideo() override;
    bool saveFile(const QString& path, FileConverterCache* cache, WaveViewLoadListener* progress,
                  Profile* markerDocument) override;
    QString getSaveFailureReason() override { return saveFailure; }
    bool isDifferentPath(const QString& path) override;
    int32_t getSourceLength(int32_t id) override;
    int32_t getRecordingSourceId() override;
    bool getFileInfo(int textId, FrameNumberFormatter* timeFormat, StringTable* strings, QString& out) override;
    bool getFileFormat(int32_t* rate, int32_t* channels, int32_t* bits, bool* isFloat) override;
    bool getFileFormatCode(int32_t* rate, int32_t* channels, int32_t* code) override;
    bool setChannelSelection(int32_t value) override;
    bool hasFileFormat(int32_t rate, int32_t channels) override;
    SoundFile* getLoadedSoundFile() override;
    QString getTempFolderPath() override;
    void closeAll() override;
    // Makes the store's private folder <base>/<10 letters and digits>/ (mode
    // 0700) once, with the marker of recordingStoreMarkerName in it
    // (RecordingRecovery.h); an empty base is refused.
    void createTempFolder(const QString& baseFolder) override;
    bool prepareRecordingFile() override;
    // -1 when source is no store, differs in channels or rate, or the new
    // source cannot be made or written.
    int32_t copyFromFileManager(RecordingDestination* source,
                                const FileManagerCommands::DataCommand* copyCommand) override;

    // --- FileManagerBase
    void applyBlockMoves(int32_t id, const std::vector<FrameRange>& holes) override;
    // A new temp source in the format of the loaded (or recording) file; 0
    // when neither is open. The handle of the returned id may still be
    // closed when the file could not be made.
    int32_t createSourceFile() override;
    void copyFrames(int32_t srcId, int32_t srcFrame, int32_t dstId, int32_t dstFrame, int32_t count,
                    TransferProgress* progress) override;
    SourceFile* getSourceForWrite(int32_t id) override;
    bool isSourceModified(int32_t id) override;
    void truncateSource(int32_t id, int32_t frames) override;
    void getSourceLengths(std::map<int32_t, int32_t>& lengths, int32_t& nextId) override;
    QRecursiveMutex* getStoreMutex() override;

    // --- The store's own
    // Main handle of the record; an unknown id gets an empty record. The
    // callers write through it, so it counts as written (its decoded blocks
    // are dropped).
    SoundFile* getSourceSoundFile(int32_t id);
    // The record; an unknown id gives a shared empty record (nothing is
    // inserted).
    SourceFile& findSource(int32_t id);
    SourceFile& getRecordingSource();
    SourceFile& getLoadedSource();
    bool hasSource(int32_t id) const;
    // Picks the recording policy from the format (or the device options
    // while the format has no rate); numChannels follows it.
    bool selectRecordingPolicy();
    // 0 to 11 (channel column x 3 + sample kind); null outside.
    FileManagerPolicy* getPolicy(int32_t index);
    FileManagerPolicy* getRecordingPolicy() { return recordingPolicy; }
    FileManagerPolicy* getPlaybackPolicy() { return playbackPolicy; }
    int32_t getSampleFormatCode() const { return sampleFormatCode; }
    int32_t getLoadedSourceId() const { return loadedSourceId; }
    int32_t getNextSourceId() const { return nextSourceId; }
    Options::QuillonOptions* getOptions() const { return options; }
    const RecordingFormatSource* getDeviceOptions() const { return deviceOptions; }
    bool isWritable() const { return writable != 0; }
    bool isOpenedFromFile() const { return openedFromFile != 0; }
    // The decoded blocks of the analysis reads; only under the store mutex.
    DecodedSpanCache& getDecodedSpans() { return decodedSpans; }

    // --- Saving and export (FileManagerSave.cpp); markerText is the marker
    // document's text or null. Each holds the store mutex. A saved WAV file
    // gets the marker text as its comment; without marker text the
    // document's own file keeps the comment it had. Afterwards the store has
    // the file open read-only. A failure leaves its reason for
    // getSaveFailureReason.
    // Consolidates the time line into a temporary beside the WAV file at
    // path and renames it over that file (see replaceFileAtomically): the
    // document's own file or another one is never written into, so a crash
    // or a full disk leaves it as it was. Refused before anything is written
    // when the folder has no room for the whole new file, or when another
    // source of the time line reads the file at path. The new file becomes
    // the document's; the undo history keeps working.
    bool saveAsWav(const QString& path, WaveViewLoadListener* progress, const QString* markerText);
    // Consolidates into a cache file of its own for this export and encodes
    // it into path (mp3, ogg, oga, flac); the cache copy becomes the
    // document's source.
    bool exportCompressedFile(const QString& path, FileConverterCache* cache, WaveViewLoadListener* progress,
                              const QString* markerText);
    // A new source opened read-write at path in the document's format as a
    // WAV file; -1 on failure or when no format is known. For the store's
    // own files (the conversion cache): one there already is emptied. Files
    // the user named go through saveAsWav.
    int32_t openNewSource(const QString& path);
    // The free-space text of the recording settings: "" when the free space
    // of the folder cannot be found out.
    static void getFreeSpaceText(StringTable* strings, const QString& folder, int64_t bytesPerSecond, QString& out);
    static void formatFreeSpaceText(StringTable* strings, quint64 bytes, int64_t bytesPerSecond, QString& out);

private:
    // The one path of every WAV save: consolidates into a new source on a
    // temporary beside target, ends its write (comment included), copies
    // away what the undo history needs of the loaded source when
    // replacesLoaded (its file is the target) and renames the temporary
    // over target; then the new source is the document's and the former
    // one is released. Until the rename nothing is written into target. On
    // failure the document stays on its sources: the temporary goes, unless
    // the time line already reads from it (then it is a temp source of the
    // store until it closes).
    bool rewriteThroughTempFile(const QString& target, bool replacesLoaded, WaveViewLoadListener* progress,
                                const std::string* comment);
    // A new source on a fresh replacement temporary of target (see
    // createReplacementFile) in the document's format as a WAV file,
    // deleted when the store closes; -1 on failure or when no format is
    // known.
    int32_t openReplacementSource(const QString& target, QString& temporary);
    // The format record of a WAV file a save writes (the loaded or the
    // recording file's format); false when neither is open.
    bool getSavedFileInfo(SF_INFO& info);
    // A new source record of the store (the next id) with the format, not
    // opened yet.
    SourceFile& addWrittenSource(int32_t& id, const SF_INFO& info, uint8_t deleteOnClose);
    // Whether the volume of the folder has room for needed bytes (unknown
    // space counts as room); else the reason names folder, bytes needed and
    // free.
    bool hasRoomForSave(const QString& folder, int64_t needed);
    // Bytes of a WAV file of frames frames in the format a save writes,
    // with room for the header and the marker text.
    int64_t bytesOfSavedFile(int32_t frames) const;
    // Whether the time line is the loaded file, all of it, as it lies on
    // disk (a save into it has nothing to write).
    bool holdsWholeLoadedFile() const;
    // Keeps the reason of a failing save unless an earlier one is kept.
    void noteSaveFailure(const QString& reason);
    // After the document moved onto another source: copies away what the
    // undo history still needs of the old one and drops it.
    void releaseFormerSource(int32_t oldId);
    // Marker text into the comment through the library (the export's cache
    // copy).
    bool writeMarkerText(SoundFile& file, const QString* markerText);
    // Ends the write of a saved WAV file: closes its main handle, so that
    // the library has written all it keeps, sets the comment (when given)
    // with the store's own RIFF code and opens the file read-only again. A
    // handle left read-write would, when it closes, rewrite the file's
    // strings from what the library read, which lacks a long comment. False
    // (with a log line) when any step fails.
    bool finishWrittenFile(SourceFile& record, const std::string* comment);
    void resetLocked();
    void createEmptyRecords();
    int32_t effectiveSampleRate() const;
    // Creates a new file exclusively in the temp folder and opens it
    // read-write through its descriptor with the format in info; name
    // receives the path that was tried (empty when none). A take's file is
    // named as takes always were; any other (take false) begins with
    // storeSourceFilePrefix, so that recovery after a crash leaves it out.
    bool createTempSoundFile(SoundFile& file, const SF_INFO& info, QString& name, bool take);
    void removeTempFolder();

    QString filePath;
    QString openFailure;
    QString saveFailure;
    // The source a save writes while it runs (-1 otherwise), and whether
    // its first block is written: a test may stop the save there.
    int32_t saveTargetId = -1;
    bool saveTargetWritten = false;
    SourceFile* loadedSource = nullptr;
    QString tempFolderPath;
    std::map<int32_t, SourceFile> sources;
    int32_t nextSourceId = 2;
    int32_t loadedSourceId = 0;
    int32_t recordingSourceId = 1;
    SourceFile* recordingSource = nullptr;
    int32_t sampleFormatCode = 0;
    int32_t numChannels = 0;
    int32_t playbackFrameBytes = 0;
    int32_t playbackChannels = 0;
    QRecursiveMutex mutex;
    uint8_t openedFromFile = 0;
    uint8_t writable = 1;
    uint8_t videoFlag = 0;
    PlaybackFormat playbackFormat;
    SampleFormatInfo format;
    const RecordingFormatSource* deviceOptions = nullptr;
    CommandHistory* commandHistory = nullptr;
    SegmentTable segmentTable;
    FileManagerPolicy* recordingPolicy = nullptr;
    FileManagerPolicy* playbackPolicy = nullptr;
    std::vector<FileManagerPolicy*> policies;
    std::vector<uint8_t> playbackScratch;
    std::vector<uint8_t> analysisScratch;
    std::vector<uint8_t> recordingScratch;
    std::vector<uint8_t> copyScratch;
    DecodedSpanCache decodedSpans;
    Options::QuillonOptions* options = nullptr;
    int32_t playbackSampleKind = 2;
};

// Makes the store of a new session; with an options record, that record
// becomes the one the store's exports read.
class FileManagerCreator : public RecordingDestination::Creator
{
public:
    RecordingDestination* create(Options::QuillonOptions* options, const RecordingFormatSource* deviceOptions,
                                 CommandHistory* commandHistory) override;
};

// Tests only: replaces the free-disk-space query the saving checks use
// (null restores getFreeDiskSpace).
void setFreeDiskSpaceQueryForTesting(bool (*query)(const QString& folder, quint64& bytes));

// Installs a process-wide FileManagerCreator (the first installed creator
// wins).
void installDefaultRecordingDestinationCreator();

// The file types the open dialogs accept. With a set the extensions go into
// it and the text is empty; without one the text (also stored in out) is a
// dialog filter: "*.ext" for each, in ascending order, separated by blanks.
QString getOpenableFileExtensions(QString& out, std::set<QString>* extensions = nullptr);

// Whether libsndfile can open the file directly (compressed types always go
// through the conversion cache). duration receives the length in seconds;
// writable is cleared when the file holds a chunk the library does not know;
// failure receives the library's reason when it cannot open the file.
bool checkSoundFile(const QString& path, double* duration = nullptr, uint8_t* writable = nullptr,
                    QString* failure = nullptr);
