#pragma once
#include "Audio/FileFormatData.h"
#include "Settings/LoadableFromXML.h"
#include "Util/FrameRange.h"
#include <QString>
#include <sndfile.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one owner of a libsndfile handle and its format record. Every sound
// file of the store, the exporters and the clipboard sits behind one.
class SoundFile
{
public:
    SoundFile();
    // Never shares a handle: a closed object with the other's format, to
    // prepare a new file like an existing one.
    SoundFile(const SoundFile& other);
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile();

    static SoundFile copyInfo(const SoundFile& other) { return SoundFile(other); }

    void resetInfo();
    int close(bool clearInfo);
    // mode: SFM_READ, SFM_WRITE or SFM_RDWR. For writing the caller fills
    // info first. Integer files opened for writing get float clipping, so a
    // full-scale float never wraps to the opposite sign.
    // A WAV file opened for reading whose data chunk is its last and whose
    // header gives another data size than the whole frames the file holds
    // (a recorder that died before finishing its header leaves 0, a file cut
    // short too large a size) is read with the frames it holds: the library
    // sees the header with the sizes corrected, the file itself is never
    // changed.
    bool open(const QString& path, int mode);
    bool openNarrow(const char* path, int mode);
    bool openVirtual(SF_VIRTUAL_IO* io, int mode, void* userData);
    // Opens an existing or new file through a descriptor the caller made
    // (O_CREAT|O_EXCL|O_NOFOLLOW); the object closes it.
    bool openDescriptor(int fd, int mode);

    bool isOpen() const { return handle != nullptr; }
    // Whether the open handle reads a file through a corrected header (see
    // open), and the frames that header gave (info.frames without one).
    bool hasCorrectedHeader() const { return corrected != nullptr; }
    int64_t getHeaderFrames() const { return corrected ? headerFrames : info.frames; }
    int truncate(int32_t frames);
    // Closes the holes (ascending, not overlapping) in place and truncates.
    // Samples move in the file's own type, so integer audio is copied exactly.
    void copyBlock(const std::vector<FrameRange>& holes);
    void updateHeader();
    std::string getLogInfo() const;
    bool getBitDepth(int& bits, bool& isFloat) const;

    // Names what the handle reads: it changes whenever that may change
    // (opening, closing, every write, truncation and hole closing through
    // this object, and markWritten), and no two contents of any object in
    // the process ever share a value, so decoded samples kept under a stamp
    // are current exactly while the stamp is. Writes that go past this
    // object straight to the handle must call markWritten.
    uint64_t contentStamp() const { return stamp.load(std::memory_order_acquire); }
    void markWritten();

    sf_count_t readf_short(short* buffer, sf_count_t frames);
    sf_count_t readf_int(int* buffer, sf_count_t frames);
    sf_count_t readf_float(float* buffer, sf_count_t frames);
    sf_count_t writef_short(const short* buffer, sf_count_t frames);
    sf_count_t writef_int(const int* buffer, sf_count_t frames);
    sf_count_t writef_float(const float* buffer, sf_count_t frames);

    SNDFILE* handle = nullptr;
    SF_INFO info;

private:
    // Closes an open handle before another open; info survives only when it
    // describes the file about to be created.
    void closeBeforeOpen(bool keepInfo);
    // Float clipping on integer files opened for writing.
    void prepareOpenedHandle(int mode);
    // Opens a WAV file through a corrected header when it needs one; false
    // (nothing open) when it does not or is no such file.
    bool openCorrected(const QString& path);
    int closeHandle();

    struct CorrectedSource;
    std::unique_ptr<CorrectedSource> corrected;
    int64_t headerFrames = 0;
    std::atomic<uint64_t> stamp;
};

// Whether the format's subtype is 8- to 32-bit integer PCM (whose samples
// copy between files of such subtypes without rounding).
bool isIntegerPcmSubtype(int format);

// The exporters' sequential reader over one sound file.
class FileManagerReader
{
public:
    virtual ~FileManagerReader();
    virtual int32_t getSampleRate() = 0;
    virtual int32_t getNumChannels() = 0;
    virtual void setFloatScaling(bool on) = 0;
    virtual void rewind() = 0;
    virtual sf_count_t readFloat(float* buffer, sf_count_t frames) = 0;
    virtual sf_count_t readShort(short* buffer, sf_count_t frames) = 0;
};

class SoundFileReader : public FileManagerReader
{
public:
    explicit SoundFileReader(SoundFile& file) : file(file) {}
    int32_t getSampleRate() override;
    int32_t getNumChannels() override;
    void setFloatScaling(bool on) override;
    void rewind() override;
    sf_count_t readFloat(float* buffer, sf_count_t frames) override;
    sf_count_t readShort(short* buffer, sf_count_t frames) override;

private:
    SoundFile& file;
};
