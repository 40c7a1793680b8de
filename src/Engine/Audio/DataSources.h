#pragma once
#include "Audio/AudioFormat.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>

class QRecursiveMutex;
class SoundFile;
class SegmentTable;
class Profile;
class FileConverterCache;
class WaveViewLoadListener;
class FrameNumberFormatter;
class StringTable;
class RecordingFormatSource;
class CommandHistory;
namespace Options { class QuillonOptions; }
namespace FileManagerCommands { class DataCommand; }

// Float frames of any range of a time line, for analysis and views.
class WaveViewModelDataSource
{
public:
    virtual ~WaveViewModelDataSource() = default;
    virtual int32_t getNumFrames() = 0;
    virtual int32_t mapFramePosition(int32_t frame) { return frame; }
    virtual int32_t getNumChannels() = 0;
    virtual int32_t getChannelSelection() = 0;
    // count frames from start (interleaved unless one channel is asked for);
    // frames outside the time line read as zeros.
    virtual void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel,
                                 bool eggChannel) = 0;
    virtual int32_t getSampleRate() = 0;
};

// Analysis reads: count frames of the selected channel from start into out
// (count floats). The range may reach beyond what a 32-bit frame position
// can name (windows centred near either end of the axis); such frames read
// as zeros, the rest go through readFloatFrames in as few calls as possible.
void readSelectedChannelFrames(WaveViewModelDataSource& source, float* out, int64_t start, int64_t count);

// What the audio thread pulls from.
class PlaybackDataSource : public WaveViewModelDataSource
{
public:
    // sampleCount counts samples, not frames; false once position reached the end.
    virtual bool renderPlayback(void* out, int32_t sampleCount, int32_t& position) = 0;
    virtual void convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                                      const WavePlaybackFadeBuffer& fadeBuffer) = 0;
    virtual bool setPlaybackRange(const FrameRange& range) = 0;
};

// Filled by appendRecordedData for the recording tick; ranges count frames
// of the recording file.
struct AppendResult
{
    int32_t totalFrames = 0;
    int32_t appendedFrames = 0;
    int32_t recordedStart = 0;
    int32_t recordedEnd = 0;
    int32_t appendedStart = 0;
    int32_t appendedEnd = 0;
    // The system's error number when the file took fewer frames than the
    // block held (ENOSPC, EFBIG, EIO, ...; EIO when the system gave none),
    // else 0. What was written before stays in the take.
    int writeError = 0;
};

// The audio store of one session as the engine sees it.
class RecordingDestination : public PlaybackDataSource
{
public:
    // Makes the store of a new session.
    class Creator
    {
    public:
        virtual ~Creator() = default;
        virtual RecordingDestination* create(Options::QuillonOptions* options, const RecordingFormatSource* deviceOptions,
                                             CommandHistory* commandHistory) = 0;
    };
    // The first installed creator wins.
    static void installCreator(Creator* creator);
    static Creator* getCreator();

    virtual void syncFiles(bool reopen) = 0;
    virtual int32_t bytesToFrames(int32_t bytes) = 0;
    virtual int32_t getPlaybackFrameSize() = 0;
    virtual bool convertRecordedToFloat(const void* src, int32_t bytes, float* dst, int32_t frames) = 0;
    virtual int32_t reserved() { return 0; }
    virtual void appendRecordedData(const void* data, int32_t bytes, AppendResult* result) = 0;
    virtual void appendSilence(int32_t frames) = 0;
    virtual const QString& getFilePath() = 0;
    virtual bool needsSaveAs() = 0;
    virtual const PlaybackFormat* getPlaybackFormat() = 0;
    virtual const SampleFormatInfo* getAudioFormat() = 0;
    virtual bool preparePlayback() = 0;
    virtual void adoptCurrentFileFormat() = 0;
    virtual void adoptSoundFileFormat(SoundFile& file) = 0;
    virtual void setAudioFormat(const SampleFormatInfo& format) = 0;
    virtual bool hasLoadedFile() = 0;
    virtual bool hasRecordingFile() = 0;
    virtual bool hasVideo() = 0;
    virtual SegmentTable* getSegmentTable() = 0;
    virtual QRecursiveMutex* getMutex() = 0;
    virtual bool openFile(const QString& path, bool openedFromFile, FileConverterCache* cache,
                          WaveViewLoadListener* progress, Profile* markerDocument) = 0;
    // Why the last openFile failed, in the words of the decoder that refused
    // the file; empty after a success or when no decoder gave a reason.
    virtual QString getOpenFailureReason() { return QString(); }
    virtual void setHasVideo() = 0;
    virtual bool saveFile(const QString& path, FileConverterCache* cache, WaveViewLoadListener* progress,
                          Profile* markerDocument) = 0;
    // Why the last saveFile failed, in words the user can read (the system's
    // reason, or what the free space lacks); empty after a success.
    virtual QString getSaveFailureReason() { return QString(); }
    virtual bool isDifferentPath(const QString& path) = 0;
    virtual int32_t getSourceLength(int32_t id) = 0;
    virtual int32_t getRecordingSourceId() = 0;
    virtual bool getFileInfo(int textId, FrameNumberFormatter* timeFormat, StringTable* strings, QString& out) = 0;
    virtual bool getFileFormat(int32_t* rate, int32_t* channels, int32_t* bits, bool* isFloat) = 0;
    virtual bool getFileFormatCode(int32_t* rate, int32_t* channels, int32_t* code) = 0;
    virtual bool setChannelSelection(int32_t value) = 0;
    virtual bool hasFileFormat(int32_t rate, int32_t channels) = 0;
    virtual SoundFile* getLoadedSoundFile() = 0;
    virtual QString getTempFolderPath() = 0;
    virtual void closeAll() = 0;
    virtual void createTempFolder(const QString& baseFolder) = 0;
    virtual bool prepareRecordingFile() = 0;
    // Imports the audio a copy command of another store kept; the new
    // source id, or -1.
    virtual int32_t copyFromFileManager(RecordingDestination* source,
                                        const FileManagerCommands::DataCommand* copyCommand) = 0;
};
