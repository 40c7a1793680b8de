#include "Audio/WaveComment.h"
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>

namespace
{
// Larger comments are not marker documents; refusing them bounds the memory
// a damaged or hostile file can make the reader take.
constexpr qint64 maxCommentBytes = 16 * 1024 * 1024;

struct ChunkHeader
{
    char id[4];
    quint32 size;
};

bool readHeader(QFile& file, qint64 position, ChunkHeader& header)
{
    uchar bytes[8];
    if (!file.seek(position) || file.read(reinterpret_cast<char*>(bytes), 8) != 8)
        return false;
    for (int i = 0; i < 4; ++i)
        header.id[i] = static_cast<char>(bytes[i]);
    header.size = qFromLittleEndian<quint32>(bytes + 4);
    return true;
}

bool isId(const char* id, const char* name)
{
    return id[0] == name[0] && id[1] == name[1] && id[2] == name[2] && id[3] == name[3];
}

// Chunks start on even offsets; an odd size is followed by one pad byte.
qint64 paddedSize(quint32 size)
{
    return static_cast<qint64>(size) + (size & 1u);
}

// Looks for ICMT inside the body [begin, end) of a LIST/INFO chunk.
bool findCommentInInfo(QFile& file, qint64 begin, qint64 end, std::string& out)
{
    qint64 position = begin;
    while (position + 8 <= end) {
        ChunkHeader header;
        if (!readHeader(file, position, header))
            return false;
        const qint64 body = position + 8;
        const qint64 available = end - body;
        if (isId(header.id, "ICMT")) {
            // An entry that claims more than its list holds is cut at the
            // list's end rather than read past it.
            qint64 size = std::min<qint64>(header.size, available);
            if (size > maxCommentBytes)
                return false;
            QByteArray bytes = file.read(size);
            if (bytes.size() != size)
                return false;
            while (!bytes.isEmpty() && bytes.back() == '\0')
                bytes.chop(1);
            out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
            return true;
        }
        if (static_cast<qint64>(header.size) > available)
            return false;
        position = body + paddedSize(header.size);
    }
    return false;
}
}  // namespace

std::string readWaveComment(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 fileSize = file.size();
    ChunkHeader riff;
    char wave[4];
    if (fileSize < 12 || !readHeader(file, 0, riff) || !isId(riff.id, "RIFF") || file.read(wave, 4) != 4 ||
        !isId(wave, "WAVE"))
        return {};
    // The RIFF size is often wrong either way: too large in a file cut
    // short, too small in one whose writer appended chunks without fixing
    // it. It is checked only for being a size at all; the chunks are walked
    // up to the real end of the file, each one checked against it.
    if (riff.size < 4)
        return {};
    const qint64 end = fileSize;

    std::string comment;
    qint64 position = 12;
    while (position + 8 <= end) {
        ChunkHeader header;
        if (!readHeader(file, position, header))
            break;
        const qint64 body = position + 8;
        const qint64 available = end - body;
        if (isId(header.id, "LIST") && header.size >= 4 && available >= 4) {
            char type[4];
            if (file.read(type, 4) == 4 && isId(type, "INFO")) {
                const qint64 listEnd = body + std::min<qint64>(header.size, available);
                if (findCommentInInfo(file, body + 4, listEnd, comment))
                    return comment;
            }
        }
        // A chunk that claims more than the file holds ends the walk (a
        // "data" chunk of a file that was never finished, for example).
        if (static_cast<qint64>(header.size) > available)
            break;
        position = body + paddedSize(header.size);
    }
    return {};
}
