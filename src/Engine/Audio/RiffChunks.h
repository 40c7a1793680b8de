#pragma once
#include <QtGlobal>
#include <cstdint>

class QIODevice;

// The chunk structure of RIFF/WAVE files, read straight from the bytes. The
// readers of WAVE comments, the mending of recordings that were never
// finished and the sound files' reading of such recordings share it. Nothing
// here writes; every function takes a device open for reading (and seekable)
// and leaves its position anywhere.

// One chunk header: the four-character id, where the header starts and the
// body size it gives (which may be wrong: the callers check it against what
// contains the chunk).
struct RiffChunk
{
    char id[4] = {};
    qint64 position = 0;
    uint32_t size = 0;

    bool is(const char* name) const;
    qint64 body() const { return position + 8; }
    // Chunks start on even offsets: an odd size is followed by a pad byte.
    qint64 next() const { return body() + static_cast<qint64>(size) + (size & 1u); }
};

// Reads the chunk header at position; false when the device has no 8 bytes
// there.
bool readRiffChunk(QIODevice& device, qint64 position, RiffChunk& chunk);

// Whether the device starts with "RIFF" <size> "WAVE"; riff receives the
// outer header.
bool readRiffWaveHeader(QIODevice& device, RiffChunk& riff);

// The chunk headers that lie inside [begin, end), one after the other as
// the sizes lead; a chunk whose size reaches past end is still handed out
// (the caller decides what a size that does not fit means), the walk then
// ends after it.
class RiffChunkWalker
{
public:
    RiffChunkWalker(QIODevice& device, qint64 begin, qint64 end) : device(device), position(begin), end(end) {}
    // The next chunk; false at the end or when its header cannot be read.
    bool next(RiffChunk& chunk);
    // Where the chunk after the last one handed out starts.
    qint64 nextPosition() const { return position; }

private:
    QIODevice& device;
    qint64 position;
    qint64 end;
};

// Where the samples of a WAVE file lie, as its header gives them and as the
// file holds them.
struct WaveDataExtent
{
    uint16_t formatTag = 0;       // of the fmt chunk: 1 PCM, 3 float, 0xFFFE extensible, ...
    uint32_t blockAlign = 0;      // bytes of one frame (of one block for compressed data)
    qint64 sizeField = 0;         // file offset of the data chunk's size
    qint64 start = 0;             // file offset of the first sample byte
    uint32_t headerBytes = 0;     // the data size the header gives
    // The data size that matches the file: when the data chunk is the
    // file's last, the whole blocks after start (at most what a RIFF size
    // can hold); otherwise the header's size. A header that holds exactly
    // the data and its pad byte keeps its size.
    uint32_t presentBytes = 0;
    bool dataIsLast = false;

    bool headerMatches() const { return presentBytes == headerBytes; }
    // The RIFF size of a file whose data chunk holds presentBytes and ends it.
    uint32_t presentRiffSize() const;
};

// Finds the fmt and data chunks of a RIFF/WAVE file of fileSize bytes. The
// data chunk counts as the last one unless its size is a real size (not 0,
// not 0xFFFFFFFF) and what follows it is a chain of well-formed chunks that
// reaches exactly the end of the file. False when the device holds no
// RIFF/WAVE file, no fmt chunk of at least 16 bytes comes before the data,
// or there is no data chunk.
bool findWaveData(QIODevice& device, qint64 fileSize, WaveDataExtent& extent);
