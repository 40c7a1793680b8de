// The comment reader and writer walk the RIFF chunks themselves: the reader
// must find comments of any length wherever the writer put them and stay
// inside damaged files; the writer must leave one comment and every other
// byte that matters.
#include "Audio/FileManagerTestSupport.h"
#include "Audio/WaveComment.h"
#include <QtEndian>
#include <gtest/gtest.h>

using namespace FileManagerTestSupport;

namespace {

// A size of 0xFFFFFFFF stands for the body's real length. Another value is written as given, so a
// case can make a chunk lie about itself while its bytes stay whole. The pad byte is not counted:
// the body "abc" gives a size of 3 and 12 bytes in all.
QByteArray chunk(const char* id, const QByteArray& body, quint32 claimedSize = 0xFFFFFFFFu)
{
    QByteArray out(id, 4);
    char size[4];
    qToLittleEndian<quint32>(claimedSize == 0xFFFFFFFFu ? static_cast<quint32>(body.size()) : claimedSize, size);
    out.append(size, 4).append(body);
    // The pad follows the real body, not the claimed size, so a false size does not shift the
    // chunks behind it.
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// The size field counts the four bytes of "WAVE" and the chunks, but not the eight bytes in front
// of them. The parameter is signed and 64 bits wide, so that -1 can mean the true size and the
// unsigned 32-bit values stay free for false ones.
QByteArray riff(const QByteArray& chunks, qint64 claimedSize = -1)
{
    QByteArray out("RIFF");
    char size[4];
    qToLittleEndian<quint32>(static_cast<quint32>(claimedSize < 0 ? chunks.size() + 4 : claimedSize), size);
    return out.append(size, 4).append("WAVE").append(chunks);
}

QByteArray info(const QByteArray& entries)
{
    return chunk("LIST", QByteArray("INFO") + entries);
}

}  // namespace

TEST(WaveCommentTest, CommentsOfEveryLengthAreReadWhereverTheWriterPutThem)
{
    QTemporaryDir dir;
    QByteArray big;
    for (int i = 0; big.size() < 5000; ++i)
        big += "<Marker id=\"" + QByteArray::number(i) + "\" name=\"T\xc3\xb6n\"/>";
    // Lengths 1, 3 and 2047 are odd and 2048 is even, so comments are read with and without a pad
    // byte behind them. The long text also carries two-byte UTF-8 characters, which must come back
    // unchanged.
    const QByteArray texts[] = {"a", "odd", QByteArray(2047, 'x'), QByteArray(2048, 'y'), big};
    for (const QByteArray& text : texts) {
        for (bool first : {true, false}) {
            const QString path = dir.path() + QStringLiteral("/c.wav");
            // An odd data size: the data chunk gets a pad byte.
            ASSERT_TRUE(writeWavWithComment(path, text, 41, first));
            EXPECT_EQ(readWaveComment(path), text.toStdString()) << text.size() << (first ? " before" : " after");
        }
    }
}

TEST(WaveCommentTest, DamagedAndForeignFilesGiveWhatLiesInsideTheFileOrNothing)
{
    QTemporaryDir dir;
    const QByteArray fmt = chunk("fmt ", QByteArray(16, '\1'));
    const QByteArray data = chunk("data", QByteArray(6, '\0'));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::string expected;
    };
    // Where a size is false, the real end of the bytes decides. With a RIFF size of 4 the chunks
    // lie beyond the claimed end and "late" is still found; an entry claiming 4000 bytes gives the
    // 6 it has. A data chunk claiming 0x7FFFFFF0 bytes leaves no place for a next chunk, so the
    // result is empty.
    const Case cases[] = {
        {"plain", riff(fmt + data + info(chunk("INAM", "n") + chunk("ICMT", "hello"))), "hello"},
        {"trailing NULs are dropped", riff(fmt + info(chunk("ICMT", QByteArray("hi\0\0", 4))) + data), "hi"},
        {"RIFF size too small", riff(fmt + data + info(chunk("ICMT", "late")), 4), "late"},
        {"RIFF size too large", riff(fmt + data + info(chunk("ICMT", "cut")), 0x7FFFFFF0), "cut"},
        {"comment claims more than the list", riff(fmt + data + info(chunk("ICMT", "abcdef", 4000))), "abcdef"},
        {"data claims more than the file", riff(fmt + chunk("data", "xx", 0x7FFFFFF0) + info(chunk("ICMT", "no"))),
         ""},
        {"list claims more than the file", riff(fmt + chunk("LIST", "INFOICMT", 0x7FFFFFF0)), ""},
        {"other list types are skipped", riff(chunk("LIST", QByteArray("adtl") + chunk("ICMT", "no")) + data), ""},
        {"not a WAVE", QByteArray("RIFF\x10\0\0\0AVI ", 12) + chunk("ICMT", "no"), ""},
        {"not RIFF", QByteArray("OggS and more bytes"), ""},
        {"header cut short", QByteArray("RIFF\x04\0", 6), ""},
        {"empty", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        const QString path = dir.path() + QStringLiteral("/d.wav");
        ASSERT_TRUE(writeFileBytes(path, c.bytes));
        EXPECT_EQ(readWaveComment(path), c.expected) << c.name;
    }
    // A file that does not exist gives the same empty string as one without a comment, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(readWaveComment(dir.path() + QStringLiteral("/missing.wav")), std::string());
}

namespace {

// 8 kHz, 8-bit mono: a byte is a frame.
const QByteArray monoFormat = chunk("fmt ", QByteArray::fromHex("01000100401f0000401f00000100"
                                                                 "0800"));

// Where the samples of a WAVE file end (their pad byte left out).
qint64 samplesEnd(const QByteArray& bytes)
{
    // The search starts at 12, behind "RIFF", the size and "WAVE". It is a plain byte search and
    // needs a format chunk without the letters "data" in it. With the 24-byte format chunk and
    // three samples the id lies at 36 and the end is 36 + 8 + 3 = 47.
    const int data = bytes.indexOf("data", 12);
    return data < 0 ? -1 : data + 8 + qFromLittleEndian<quint32>(bytes.constData() + data + 4);
}

// The chunk (or INFO entry) that starts at position, with its pad byte.
QByteArray chunkAt(const QByteArray& bytes, int position)
{
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + position + 4);
    return bytes.mid(position, static_cast<int>(8 + size + (size & 1)));
}

}  // namespace

TEST(WaveCommentTest, AWrittenCommentReplacesTheOldOneAfterTheSamplesAndKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/w.wav");
    const QByteArray& fmt = monoFormat;
    const QByteArray samples("\x01\x02\x03", 3);
    const QByteArray data = chunk("data", samples);
    const QByteArray cue = chunk("cue ", QByteArray(4, '\0'));  // no cue points
    const QByteArray big = markerLikeComment(80000);
    struct Case
    {
        const char* name;
        QByteArray before;
        QByteArray text;
        std::string other;  // the chunks and entries that must stay beside the comment
    };
    // The second case keeps 11 bytes of the data chunk, its 8-byte header and 3 samples. The file
    // then ends at an odd position, and a chunk added behind it has to be aligned first.
    const Case cases[] = {
        {"no strings", riff(fmt + data), "new", ""},
        {"odd data without its pad byte", riff(fmt + chunk("data", samples).left(11)), "new", ""},
        {"old comment and other entries", riff(fmt + data + info(chunk("INAM", "n") + chunk("ICMT", "old"))),
         "new", "INAM"},
        {"other chunks stay", riff(fmt + data + cue + info(chunk("ICMT", "old")) + chunk("zzzz", "abc")), big,
         "cue ,zzzz"},
        {"empty text removes the comment", riff(fmt + data + info(chunk("ICMT", "old") + chunk("IART", "a"))), "",
         "IART"},
        {"empty text and no other entries", riff(fmt + data + info(chunk("ICMT", "old"))), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileBytes(path, c.before));
        QString failure;
        ASSERT_TRUE(writeWaveComment(path, c.text.toStdString(), &failure)) << failure.toStdString();
        const QByteArray after = readFileBytes(path);
        EXPECT_EQ(readWaveComment(path), c.text.toStdString());
        // An old entry left beside the new one would make the count 2, even if the reader still
        // returned the right text.
        EXPECT_EQ(after.count("ICMT"), c.text.isEmpty() ? 0 : 1);
        EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 4), static_cast<quint32>(after.size() - 8));
        // Everything from "WAVE" to the samples' end is untouched.
        const qint64 end = samplesEnd(c.before);
        // The comparison starts at 8 because the RIFF size in bytes 4 to 7 changes with the length
        // of the file.
        EXPECT_EQ(after.mid(8, end - 8), c.before.mid(8, end - 8));
        std::string kept;
        for (const char* id : {"cue ", "zzzz", "INAM", "IART"}) {
            // The ids are joined in the order of this loop, not of the file, and looked for behind
            // the samples. An entry that got lost, or one that should be gone, changes the joined
            // text.
            const int at = after.indexOf(id, end);
            if (at >= 0) {
                kept += (kept.empty() ? "" : ",") + std::string(id);
                EXPECT_EQ(chunkAt(after, at), chunkAt(c.before, c.before.indexOf(id))) << id;
            }
        }
        EXPECT_EQ(kept, c.other);
        // The library still reads the samples of the rewritten file.
        SF_INFO info = {};
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.frames, 3);
        sf_close(file);
    }
}

TEST(WaveCommentTest, AFileWhoseSamplesCannotBeFoundIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/w.wav");
    const QByteArray& fmt = monoFormat;
    // In the first two cases the size in the data header does not match the six bytes that follow:
    // 600 is too many, 0 too few. The end of the samples is then unknown, and so is the place for
    // a comment.
    const QByteArray cases[] = {
        riff(fmt + chunk("data", QByteArray(6, '\0'), 600)),  // header gives more than the file holds
        riff(fmt + chunk("data", QByteArray(6, '\0'), 0)),    // an unfinished header
        QByteArray("RIFF\x10\0\0\0AVI ", 12) + chunk("data", "xx"),
        QByteArray("not a sound file"),
    };
    for (const QByteArray& bytes : cases) {
        ASSERT_TRUE(writeFileBytes(path, bytes));
        QString failure;
        EXPECT_FALSE(writeWaveComment(path, "text", &failure));
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_EQ(readFileBytes(path), bytes);
    }
    EXPECT_FALSE(writeWaveComment(dir.path() + QStringLiteral("/missing/w.wav"), "text"));
    // A good sound file is put back first, so that the refusal below can come from the length of
    // the text alone, 16 MiB.
    ASSERT_TRUE(writeFileBytes(path, riff(fmt + chunk("data", QByteArray(6, '\0')))));
    EXPECT_FALSE(writeWaveComment(path, std::string(16 * 1024 * 1024, 'x')));
}
