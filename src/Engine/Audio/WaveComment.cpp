#include "Audio/WaveComment.h"
#include "Audio/RiffChunks.h"
#include <QFile>
#include <QtEndian>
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

bool isInfoList(QFile& file, const RiffChunk& chunk)
{
    char type[4];
    return chunk.is("LIST") && chunk.size >= 4 && file.seek(chunk.body()) && file.read(type, 4) == 4 &&
           qstrncmp(type, "INFO", 4) == 0;
}

// Appends the bytes [begin, end) of the file and the pad byte an odd length
// needs; false when they cannot be read.
bool appendPadded(QFile& file, qint64 begin, qint64 end, QByteArray& out)
{
    if (!file.seek(begin))
        return false;
    const QByteArray bytes = file.read(end - begin);
    if (bytes.size() != end - begin)
        return false;
    out += bytes;
    if (bytes.size() % 2)
        out += '\0';
    return true;
}

// The entries other than comments of the INFO list whose entries lie in
// [begin, end); an entry that claims more than the list holds ends them.
bool appendInfoEntries(QFile& file, qint64 begin, qint64 end, QByteArray& out)
{
    RiffChunkWalker walker(file, begin, end);
    RiffChunk entry;
    while (walker.next(entry)) {
        // Only a last entry of odd size may lack its pad byte.
        if (entry.next() > end + 1)
            break;
        if (!entry.is("ICMT") && !appendPadded(file, entry.position, std::min(entry.next(), end), out))
            return false;
    }
    return true;
}

QByteArray sizedChunk(const char* id, const QByteArray& body)
{
    char size[4];
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), size);
    QByteArray out = QByteArray(id, 4) + QByteArray(size, 4) + body;
    if (body.size() % 2)
        out += '\0';
    return out;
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

bool writeWaveComment(const QString& path, const std::string& text, QString* failure)
{
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    // With its NUL the entry must stay within what the reader takes.
    if (static_cast<qint64>(text.size()) >= maxCommentBytes)
        return fail(QStringLiteral("a comment of %1 bytes is too large").arg(text.size()));
    QFile file(path);
    // Unbuffered: a full disk shows at the write that meets it.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return fail(file.errorString());
    const qint64 fileSize = file.size();
    WaveDataExtent data;
    if (!findWaveData(file, fileSize, data))
        return fail(QStringLiteral("it is no WAVE file"));
    // Only a header that gives the samples the file holds tells where the
    // chunks after them begin.
    if (!data.headerMatches())
        return fail(QStringLiteral("its data size does not match the samples it holds"));

    const qint64 samplesEnd = data.start + data.headerBytes;
    QByteArray tail;
    if (data.headerBytes % 2)
        tail += '\0';
    QByteArray entries;
    if (!data.dataIsLast) {
        RiffChunkWalker walker(file, samplesEnd + tail.size(), fileSize);
        RiffChunk chunk;
        while (walker.next(chunk)) {
            // The last chunk may lack its pad byte.
            const qint64 end = std::min(chunk.next(), fileSize);
            const bool read = isInfoList(file, chunk)
                                  ? appendInfoEntries(file, chunk.body() + 4,
                                                      std::min(chunk.body() + chunk.size, fileSize), entries)
                                  : appendPadded(file, chunk.position, end, tail);
            if (!read)
                return fail(file.errorString());
        }
    }
    if (!text.empty())
        entries += sizedChunk("ICMT", QByteArray(text.data(), static_cast<int>(text.size())) + '\0');
    if (!entries.isEmpty())
        tail += sizedChunk("LIST", QByteArray("INFO") + entries);

    const qint64 newSize = samplesEnd + tail.size();
    if (newSize - 8 > static_cast<qint64>(0xFFFFFFFFu))
        return fail(QStringLiteral("the file would grow beyond the 4 GB a WAVE file can hold"));
    char riffSize[4];
    qToLittleEndian<quint32>(static_cast<quint32>(newSize - 8), riffSize);
    if (!file.seek(samplesEnd) || file.write(tail) != tail.size() || !file.resize(newSize) || !file.seek(4) ||
        file.write(riffSize, 4) != 4)
        return fail(file.errorString());
    return true;
}
