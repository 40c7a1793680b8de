#pragma once
#include "Audio/SoundFile.h"
#include <QByteArray>
#include <sndfile.h>
#include <cstdint>

class RecordingDestination;
class ClipboardReader;
struct FrameRange;

// A WAV image in memory, read and written through libsndfile's virtual I/O.
// The bytes belong to the QByteArray that holds them.
struct MemorySoundFile
{
    int64_t position = 0;   // current offset in bytes
    int64_t length = 0;     // bytes of valid content
    int64_t capacity = 0;   // size of the buffer
    char* data = nullptr;
};

// Selections travel on the system clipboard as complete WAV images of the
// type "audio/wav". Every image written here ends in a 64-bit tag, so that a
// session can tell its own copy (pasted from the copy command's segment
// list) from audio another program put there (decoded into a new source).
namespace ClipboardManager
{
extern const char* const mimeType;   // "audio/wav"
// Largest image a copy makes, in bytes.
constexpr int64_t maxImageSize = 214748364;
constexpr int32_t chunkFrames = 4096;

// The callbacks over a MemorySoundFile (user data). Reads and writes never
// leave the buffer: a write past its end is cut to what fits and logged.
SF_VIRTUAL_IO* getVirtualIO();

// (milliseconds since midnight) x 2^32 + the hash of a new QUuid.
uint64_t makeTag();

// Puts frames [range.start, range.end) of the store on the clipboard, with
// the comment as the WAV file's comment string. The clipboard is cleared
// first, also when the copy fails. The tag is stored whenever it was made,
// also when a later step fails. False for an empty range, too large an image
// (see maxImageSize), no clipboard, a store without a file format, or a
// failed write.
bool copyToClipboard(RecordingDestination* store, const FrameRange& range, uint64_t* tag, const char* comment);

// The clipboard's "audio/wav" bytes, with the memory file over them (offset
// 0, length and capacity the size). False without a clipboard or such data.
bool fetchClipboardAudio(QByteArray& bytes, MemorySoundFile& file);

// Whether the clipboard holds "audio/wav" data; the tag is its last 8 bytes
// (little-endian), or 0 when it holds fewer.
bool hasClipboardAudio(uint64_t* tag);

// Opens the clipboard's image in the reader. False (with a log line) when
// there is no audio, the library cannot read it, or its format is unusable:
// not one or two channels, no sample rate, more than 0x7FFFFFFF frames, or
// more frames than the image's bytes can hold.
bool openClipboardSoundFile(ClipboardReader& reader);
}

// Reads one pasted clipboard image. Clipboard audio may come from any
// program, so the format is checked when the image is opened and again
// before it is copied.
class ClipboardReader
{
public:
    ClipboardReader();
    ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    // The last 8 bytes of the data (little-endian), or 0 when it holds fewer.
    uint64_t getTag() const;

    bool isOpen() const { return soundFile.isOpen(); }
    const SoundFile& getSoundFile() const { return soundFile; }
    int32_t getSampleRate() const { return soundFile.info.samplerate; }
    int32_t getNumChannels() const { return soundFile.info.channels; }
    // Checked against 0x7FFFFFFF when the image was opened.
    int32_t getNumFrames() const { return static_cast<int32_t>(soundFile.info.frames); }

    // Whether the image can be pasted into a session of that channel count
    // and sample rate without conversion.
    bool isCompatibleWith(int32_t channels, int32_t rate) const;

    // Copies every frame of the image into the target, which must be open
    // for writing with the image's channel count, then completes its header.
    // False (with a log line) when nothing is open, the channel counts
    // differ, or a read or write comes up short.
    bool copyInto(SoundFile& target);

    // Whether an image of that format and dataSize bytes can be pasted: one
    // or two channels, a positive rate, at most 0x7FFFFFFF frames, and no more
    // frames than the bytes can hold in the subtype. Logs why not.
    static bool isUsableImage(const SF_INFO& info, int64_t dataSize);

private:
    friend bool ClipboardManager::openClipboardSoundFile(ClipboardReader& reader);

    QByteArray bytes;
    SF_VIRTUAL_IO io;
    SoundFile soundFile;
    MemorySoundFile* memoryFile;
};
