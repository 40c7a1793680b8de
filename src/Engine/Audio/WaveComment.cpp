#include "Audio/WaveComment.h"
#include "Audio/RiffChunks.h"
#include <QFile>
#include <algorithm>
#include <cstdint>

namespace
{
// Larger comments are not marker documents; refusing them bounds the memory
// a damaged or hostile file can make the reader take.
constexpr qint64 maxCommentBytes = 16 * 1024 * 1024;

// Looks for ICMT inside the body [begin, end) of a LIST/INFO chunk.
bool findCommentInInfo(QFile& file, qint64 begin, qint64 end, std::string& out)
{
    RiffChunkWalker walker(file, begin, end);
    RiffChunk entry;
    while (walker.next(entry)) {
        if (!entry.is("ICMT"))
            continue;
        // An entry that claims more than its list holds is cut at the
        // list's end rather than read past it.
        const qint64 size = std::min<qint64>(entry.size, end - entry.body());
        if (size > maxCommentBytes || !file.seek(entry.body()))
            return false;
        QByteArray bytes = file.read(size);
        if (bytes.size() != size)
            return false;
        while (!bytes.isEmpty() && bytes.back() == '\0')
            bytes.chop(1);
        out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        return true;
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
    RiffChunk riff;
    if (fileSize < 12 || !readRiffWaveHeader(file, riff))
        return {};
    // The RIFF size is often wrong either way: too large in a file cut
    // short, too small in one whose writer appended chunks without fixing
    // it. It is checked only for being a size at all; the chunks are walked
    // up to the real end of the file, each one checked against it. A chunk
    // that claims more than the file holds (a "data" chunk of a file that
    // was never finished, for example) ends the walk.
    if (riff.size < 4)
        return {};

    std::string comment;
    RiffChunkWalker walker(file, 12, fileSize);
    RiffChunk chunk;
    while (walker.next(chunk)) {
        const qint64 available = fileSize - chunk.body();
        if (!chunk.is("LIST") || chunk.size < 4 || available < 4)
            continue;
        char type[4];
        if (!file.seek(chunk.body()) || file.read(type, 4) != 4 || qstrncmp(type, "INFO", 4) != 0)
            continue;
        const qint64 listEnd = chunk.body() + std::min<qint64>(chunk.size, available);
        if (findCommentInInfo(file, chunk.body() + 4, listEnd, comment))
            return comment;
    }
    return {};
}
