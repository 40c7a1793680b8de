// The comment reader walks the RIFF chunks itself: it must find comments of
// any length wherever the writer put them, and stay inside damaged files.
#include "Audio/FileManagerTestSupport.h"
#include "Audio/WaveComment.h"
#include <QtEndian>
#include <gtest/gtest.h>

using namespace FileManagerTestSupport;

namespace {

QByteArray chunk(const char* id, const QByteArray& body, quint32 claimedSize = 0xFFFFFFFFu)
{
    QByteArray out(id, 4);
    char size[4];
    qToLittleEndian<quint32>(claimedSize == 0xFFFFFFFFu ? static_cast<quint32>(body.size()) : claimedSize, size);
    out.append(size, 4).append(body);
    if (body.size() % 2)
        out.append('\0');
    return out;
}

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
        ASSERT_TRUE(writeBytes(path, c.bytes));
        EXPECT_EQ(readWaveComment(path), c.expected) << c.name;
    }
    EXPECT_EQ(readWaveComment(dir.path() + QStringLiteral("/missing.wav")), std::string());
}
