#include "Audio/RiffChunks.h"
#include <QIODevice>
#include <QtEndian>
#include <algorithm>

namespace
{

bool sameId(const char* id, const char* name)
{
    return id[0] == name[0] && id[1] == name[1] && id[2] == name[2] && id[3] == name[3];
}

// Whether [from, end) is a chain of well-formed chunks (an id of printable
// characters and a size that stays inside the file) that reaches exactly the
// end: then it follows the data chunk, else it is samples the header left
// out.
bool chunksFill(QIODevice& device, qint64 from, qint64 end)
{
    RiffChunkWalker walker(device, from, end);
    RiffChunk chunk;
    while (walker.next(chunk)) {
        for (char c : chunk.id)
            if (c < 0x20 || c > 0x7E)
                return false;
        // A last chunk of odd size may lack its pad byte.
        if (chunk.next() > end + 1)
            return false;
    }
    // A header that could not be read inside the range, or a few bytes too
    // short for one, is no chain either.
    return walker.nextPosition() >= end;
}

}  // namespace

bool RiffChunk::is(const char* name) const
{
    return sameId(id, name);
}

bool readRiffChunk(QIODevice& device, qint64 position, RiffChunk& chunk)
{
    uchar bytes[8];
    if (position < 0 || !device.seek(position) || device.read(reinterpret_cast<char*>(bytes), 8) != 8)
        return false;
    for (int i = 0; i < 4; ++i)
        chunk.id[i] = static_cast<char>(bytes[i]);
    chunk.position = position;
    chunk.size = qFromLittleEndian<quint32>(bytes + 4);
    return true;
}

bool readRiffWaveHeader(QIODevice& device, RiffChunk& riff)
{
    char wave[4];
    return readRiffChunk(device, 0, riff) && riff.is("RIFF") && device.read(wave, 4) == 4 && sameId(wave, "WAVE");
}

bool RiffChunkWalker::next(RiffChunk& chunk)
{
    if (position + 8 > end || !readRiffChunk(device, position, chunk))
        return false;
    position = chunk.next();
    return true;
}

uint32_t WaveDataExtent::presentRiffSize() const
{
    // Everything after the RIFF header up to the data, then the data.
    return static_cast<uint32_t>(start - 8 + presentBytes);
}

bool findWaveData(QIODevice& device, qint64 fileSize, WaveDataExtent& extent)
{
    RiffChunk riff;
    if (!readRiffWaveHeader(device, riff))
        return false;
    extent = WaveDataExtent();
    RiffChunkWalker walker(device, 12, fileSize);
    RiffChunk chunk;
    while (walker.next(chunk)) {
        if (chunk.is("fmt ") && chunk.size >= 16) {
            uchar fields[14] = {};
            if (!device.seek(chunk.body()) || device.read(reinterpret_cast<char*>(fields), 14) != 14)
                return false;
            extent.formatTag = qFromLittleEndian<quint16>(fields);
            extent.blockAlign = qFromLittleEndian<quint16>(fields + 12);
            continue;
        }
        if (!chunk.is("data"))
            continue;
        if (extent.blockAlign == 0)
            return false;
        extent.sizeField = chunk.position + 4;
        extent.start = chunk.body();
        extent.headerBytes = chunk.size;
        const qint64 end = chunk.next();
        // Chunks after the data: the sizes are what tells where it ends.
        const bool realSize = chunk.size != 0 && chunk.size != 0xFFFFFFFFu;
        extent.dataIsLast = !(realSize && end < fileSize && chunksFill(device, end, fileSize));
        if (!extent.dataIsLast) {
            extent.presentBytes = extent.headerBytes;
            return true;
        }
        const qint64 after = std::max<qint64>(0, fileSize - extent.start);
        // Exactly the data and the pad byte of its odd size.
        if ((chunk.size & 1u) && after == static_cast<qint64>(chunk.size) + 1) {
            extent.presentBytes = extent.headerBytes;
            return true;
        }
        const qint64 align = extent.blockAlign;
        const qint64 limit = (0xFFFFFFFFll - (extent.start - 8)) / align * align;
        extent.presentBytes = static_cast<uint32_t>(std::min(after / align * align, limit));
        return true;
    }
    return false;
}
