/*
 * Tests the path of audio through the system clipboard: a range of a file store becomes a WAV
 * image in memory, ends in an 8-byte tag, and is opened by a reader that copies it into a new
 * file. The fixture gives each test a temporary folder, a fresh log and an empty clipboard, and
 * its helpers build stores and paste images back. Other tests drive the in-memory file callbacks
 * directly or place images made elsewhere on the clipboard. The clipboard and the log are shared
 * by the whole process, so they are reset before and after each test.
 */
#include "Audio/AudioClipboard.h"
#include "Audio/FileManager.h"
#include "Support/AudioTestSupport.h"
#include "Devices/DeviceOptionsManager.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include "Util/FrameRange.h"
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString wavType = QStringLiteral("audio/wav");

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

// Puts bytes on the clipboard the way another program would.
void putOnClipboard(const QByteArray& bytes, const QString& type = wavType)
{
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    QMimeData* mime = new QMimeData;
    mime->setData(type, bytes);
    clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

QByteArray clipboardBytes()
{
    const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
    // A missing mime object and a missing WAV entry both give an empty array, which then fails the
    // callers' size checks.
    return mime ? mime->data(wavType) : QByteArray();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops at the first sample that is off, so that a long signal does not flood the output. The
// comparison is strict, so a tolerance of 0 asks for exact equality. The size check comes first
// because the loop indexes both vectors.
void expectNear(const std::vector<float>& got, const std::vector<float>& expected, float tolerance)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (std::fabs(got[i] - expected[i]) > tolerance) {
            ADD_FAILURE() << "sample " << i << ": " << got[i] << " instead of " << expected[i];
            return;
        }
}

class AudioClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        LogFile::resetForTesting();
        LogFile::instance()->open(dir.filePath(QStringLiteral("log/test.log")), 4, true);
        clipboard()->clear(QClipboard::Clipboard);
    }
    void TearDown() override
    {
        clipboard()->clear(QClipboard::Clipboard);
        // Runs before the fixture's members are destroyed, so the log is reset while its folder
        // still exists.
        LogFile::resetForTesting();
    }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // The log's lines after the time stamps.
    QStringList logLines() const
    {
        // Lines may still be held back by the logger, so they are flushed before the file is read.
        LogFile::instance()->flush();
        const QByteArray bytes = fileBytes(dir.filePath(QStringLiteral("log/test.log")));
        QString text;
        // Reading starts after the first two bytes and takes two bytes for a character, low byte
        // first. The bound i + 1 keeps an odd last byte from being read as half a character.
        for (int i = 2; i + 1 < bytes.size(); i += 2)
            text += QChar(qFromLittleEndian<quint16>(bytes.constData() + i));
        QStringList lines;
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(19);
        return lines;
    }

    // Searches the whole log of the running test, so a match does not tell which call wrote it. To
    // tie a message to one step, check that it is absent beforehand.
    bool logContains(const QString& part) const
    {
        for (const QString& line : logLines())
            if (line.contains(part))
                return true;
        return false;
    }

    // A store holding a generated file of the format.
    std::unique_ptr<FileManager> makeStore(int format, int channels, int rate, const std::vector<float>& samples)
    {
        // The counter gives each source its own name, so a test can make several stores without
        // overwriting a file that an earlier one has open.
        const QString file = dir.filePath(QStringLiteral("source%1.wav").arg(++stores));
        if (!AudioTestSupport::writeSoundFile(file, format, channels, rate, samples))
            return nullptr;
        // The store is given a pointer to a fixture member and therefore must not outlive the
        // test. A null result means that writing or opening the source failed, so callers assert
        // on it before use.
        auto store = std::make_unique<FileManager>(&deviceOptions, nullptr);
        store->createTempFolder(dir.filePath(QStringLiteral("store")));
        if (!store->openFile(file, false, nullptr, nullptr, nullptr))
            return nullptr;
        return store;
    }

    // The clipboard image opened in a reader and pasted into a new file of
    // the image's format.
    std::vector<float> pasteIntoNewFile(ClipboardReader& reader, SF_INFO* pastedInfo = nullptr)
    {
        // Fatal assertions need a function returning void, so this one records the failure and
        // returns an empty vector when the reader is not open. The reader belongs to the caller,
        // who can still inspect it after the paste.
        EXPECT_TRUE(ClipboardManager::openClipboardSoundFile(reader));
        if (!reader.isOpen())
            return {};
        SoundFile target = SoundFile::copyInfo(reader.getSoundFile());
        const QString file = dir.filePath(QStringLiteral("pasted%1.wav").arg(++pastes));
        EXPECT_TRUE(target.open(file, SFM_WRITE));
        EXPECT_TRUE(reader.copyInto(target));
        // Closing completes the WAV header, so it has to come before the file is read back.
        target.close(true);
        return AudioTestSupport::readSoundFile(file, pastedInfo);
    }

    QTemporaryDir dir;
    DeviceOptionsManager deviceOptions;
    int stores = 0;
    int pastes = 0;
};

// A WAV image in memory made by the library, as another program would copy it.
QByteArray makeWavImage(int format, int channels, int rate, const std::vector<int>& samples)
{
    // Four bytes a sample hold any integer or float subtype used here, and 4096 more leave room
    // for the headers: 200 samples get 4896 bytes. The array must not be resized while the file is
    // open, because memory.data points into it.
    QByteArray bytes(static_cast<int>(samples.size() * 4 + 4096), '\0');
    MemorySoundFile memory;
    memory.capacity = bytes.size();
    memory.data = bytes.data();
    SoundFile file;
    file.info.format = format;
    file.info.channels = channels;
    file.info.samplerate = rate;
    if (!file.openVirtual(ClipboardManager::getVirtualIO(), SFM_WRITE, &memory))
        return QByteArray();
    // The library counts in frames, so the interleaved samples are divided by the channels: 10
    // values in stereo are 5 frames.
    file.writef_int(samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    file.close(true);
    // The length is final once the file is closed, since closing can still write to the header.
    // The cut removes the unused rest of the buffer.
    bytes.truncate(static_cast<int>(memory.length));
    return bytes;
}

} // namespace

// ------------------------------------------------------------- virtual I/O

TEST_F(AudioClipboardTest, MemoryFileSeeksAndReadsInsideItsContent)
{
    QByteArray bytes("0123456789");
    MemorySoundFile file;
    // Length bounds reading and seeking from the end, capacity bounds writing. Both are 10 here
    // because the buffer is full of content.
    file.length = file.capacity = bytes.size();
    file.data = bytes.data();
    SF_VIRTUAL_IO* io = ClipboardManager::getVirtualIO();
    EXPECT_EQ(io->get_filelen(&file), 10);

    const struct
    {
        sf_count_t from;
        sf_count_t offset;
        int whence;
        sf_count_t expected;   // the result; -1 leaves the position
        // In the table, 10 - 8 from the end gives 2, and 10 + 5 gives 15: a position past the end
        // is allowed. Targets below zero, such as 3 - 4 or 10 - 11, return -1. An unknown whence
        // of 99 returns the current position 3 without moving.
        sf_count_t position;
    } seeks[] = {
        {0, 4, SEEK_SET, 4, 4},   {4, 3, SEEK_CUR, 7, 7},    {7, -2, SEEK_CUR, 5, 5},
        {5, -8, SEEK_END, 2, 2},  {2, 5, SEEK_END, 15, 15},  {3, 6, 99, 3, 3},
        {3, -4, SEEK_CUR, -1, 3}, {3, -11, SEEK_END, -1, 3}, {3, -1, SEEK_SET, -1, 3},
    };
    for (const auto& seek : seeks) {
        SCOPED_TRACE(testing::Message() << seek.from << " " << seek.offset << " whence " << seek.whence);
        file.position = seek.from;
        EXPECT_EQ(io->seek(seek.offset, seek.whence, &file), seek.expected);
        EXPECT_EQ(io->tell(&file), seek.position);
    }

    char buffer[16] = {};
    file.position = 7;
    EXPECT_EQ(io->read(buffer, 8, &file), 3);   // only what is left
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.position, 10);
    EXPECT_EQ(io->read(buffer, 8, &file), 0);
    // Five bytes past the end the remainder would be 10 - 15 = -5; the read must report 0 and not
    // use that as a count.
    file.position = 15;
    EXPECT_EQ(io->read(buffer, 8, &file), 0);
}

TEST_F(AudioClipboardTest, MemoryFileWritesNeverLeaveTheBuffer)
{
    QByteArray bytes(12, 'x');
    // These five bytes lie directly behind the 12 that the memory file may use, so a write that
    // runs over would show up in the final comparison.
    bytes.append("GUARD");
    MemorySoundFile file;
    file.capacity = 12;
    file.data = bytes.data();
    SF_VIRTUAL_IO* io = ClipboardManager::getVirtualIO();

    EXPECT_EQ(io->write("abcd", 4, &file), 4);
    EXPECT_EQ(file.length, 4);
    file.position = 2;
    EXPECT_EQ(io->write("ZZ", 2, &file), 2);
    EXPECT_EQ(file.length, 4);   // only the largest offset written counts
    EXPECT_FALSE(logContains(QStringLiteral("ClipboardManager write exceeded buffer length")));

    // From position 8 four of the nine bytes fit. Bytes 4 to 7 were never written and keep their
    // 'x', yet the length becomes 12 because it follows the largest offset reached.
    file.position = 8;
    EXPECT_EQ(io->write("123456789", 9, &file), 4);   // cut to what fits
    EXPECT_EQ(file.position, 12);
    EXPECT_EQ(file.length, 12);
    EXPECT_EQ(io->write("more", 4, &file), 0);
    EXPECT_EQ(bytes, QByteArray("abZZxxxx1234GUARD"));
    EXPECT_TRUE(logContains(QStringLiteral("ClipboardManager write exceeded buffer length")));
}

// ------------------------------------------------------------------- copy

TEST_F(AudioClipboardTest, TenSecondsOfStereoWithACommentMakeATaggedImage)
{
    const int32_t frames = 441000;
    const std::vector<float> signal = AudioTestSupport::makeSignal(frames, 2, 21);
    auto store = makeStore(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, signal);
    ASSERT_TRUE(store);
    const std::string comment(2000, 'm');

    uint64_t tag = 0;
    ASSERT_TRUE(ClipboardManager::copyToClipboard(store.get(), FrameRange(0, frames), &tag, comment.c_str()));

    const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->formats(), QStringList{wavType});
    const QByteArray bytes = clipboardBytes();
    // 441000 frames * 2 channels * 4 bytes = 3528000, plus 1024 and the 2000 characters of the
    // comment, make 3531024. Four bytes a sample are reserved even though the image holds 16-bit
    // samples, so the audio ends well before the tag in the last eight bytes.
    ASSERT_EQ(bytes.size(), 3531024);
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + bytes.size() - 8), tag);

    uint64_t seen = 0;
    EXPECT_TRUE(ClipboardManager::hasClipboardAudio(&seen));
    EXPECT_EQ(seen, tag);
    EXPECT_TRUE(ClipboardManager::hasClipboardAudio(nullptr));

    // Pasted back, the image gives the audio and the comment.
    ClipboardReader reader;
    SF_INFO info;
    const std::vector<float> pasted = pasteIntoNewFile(reader, &info);
    EXPECT_EQ(reader.getTag(), tag);
    EXPECT_EQ(reader.getNumFrames(), frames);
    EXPECT_EQ(reader.getNumChannels(), 2);
    EXPECT_EQ(reader.getSampleRate(), 44100);
    EXPECT_EQ(reader.getSoundFile().info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const char* imageComment = sf_get_string(reader.getSoundFile().handle, SF_STR_COMMENT);
    ASSERT_TRUE(imageComment);
    EXPECT_EQ(std::string(imageComment), comment);
    EXPECT_EQ(info.frames, frames);
    // Every pass of a 16-bit value through float can move it by one step.
    expectNear(pasted, signal, 3.0f / 32768.0f);

    // Another program's copy has another tag.
    putOnClipboard(QByteArray(64, '\x11'));
    // These 64 bytes are no WAV image, but the check looks at the type and the last eight bytes
    // without opening it. The tag read has 0x11111111 = 286331153 in its upper half, more than the
    // 86400000 milliseconds of a day, so it cannot equal a tag made by makeTag.
    EXPECT_TRUE(ClipboardManager::hasClipboardAudio(&seen));
    EXPECT_NE(seen, tag);
}

TEST_F(AudioClipboardTest, ImageSubtypeFollowsTheStoresFileFormat)
{
    const struct
    {
        const char* name;
        int storeFormat;
        int channels;
        int imageFormat;
        float tolerance;
    } cases[] = {
        {"16-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3.0f / 32768.0f},
        {"24-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1e-6f},
        {"32-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1e-6f},
        {"float mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<float> signal = AudioTestSupport::makeSignal(10000, test.channels, 5);
        auto store = makeStore(test.storeFormat, test.channels, 22050, signal);
        ASSERT_TRUE(store);
        // A part from the middle: frames 1234 to 9000.
        ASSERT_TRUE(ClipboardManager::copyToClipboard(store.get(), FrameRange(1234, 9000), nullptr, nullptr));
        // 7766 frames in mono take 31064 bytes, with the 1024 extra 32088. Without a comment
        // nothing else is added.
        EXPECT_EQ(clipboardBytes().size(), (9000 - 1234) * test.channels * 4 + 1024);

        ClipboardReader reader;
        SF_INFO info;
        const std::vector<float> pasted = pasteIntoNewFile(reader, &info);
        EXPECT_EQ(reader.getSoundFile().info.format, test.imageFormat);
        EXPECT_EQ(reader.getSampleRate(), 22050);
        EXPECT_EQ(sf_get_string(reader.getSoundFile().handle, SF_STR_COMMENT), nullptr);
        // The signal is interleaved, so frame 1234 begins at index 1234 * channels.
        const std::vector<float> part(signal.begin() + 1234 * test.channels, signal.begin() + 9000 * test.channels);
        expectNear(pasted, part, test.tolerance);
    }
}

TEST_F(AudioClipboardTest, FullScaleSamplesKeepTheirSignInAnIntegerImage)
{
    // A positive full-scale float written into a 32-bit image without
    // clipping comes back as the most negative value.
    const std::vector<float> signal = {1.0f, -1.0f, 0.5f, 1.0f};
    auto store = makeStore(SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 8000, signal);
    ASSERT_TRUE(store);
    ASSERT_TRUE(ClipboardManager::copyToClipboard(store.get(), FrameRange(0, 4), nullptr, nullptr));

    ClipboardReader reader;
    ASSERT_TRUE(ClipboardManager::openClipboardSoundFile(reader));
    EXPECT_EQ(reader.getSoundFile().info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_32);
    // Reading as integers shows the stored values directly; a float conversion on the way back
    // could blur the two extremes.
    int back[4] = {};
    ASSERT_EQ(sf_readf_int(reader.getSoundFile().handle, back, 4), 4);
    // Floats just below 2^31 are 128 apart, so the clipped value may end at INT32_MAX - 127
    // instead of INT32_MAX. The limit of 256 allows for that and still rejects a flipped sign.
    EXPECT_GT(back[0], INT32_MAX - 256);
    EXPECT_EQ(back[1], INT32_MIN);
    EXPECT_GT(back[3], INT32_MAX - 256);
}

TEST_F(AudioClipboardTest, CopiesThatCannotSucceedClearTheClipboardAndFail)
{
    auto store = makeStore(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, AudioTestSupport::makeSignal(100, 2, 1));
    ASSERT_TRUE(store);
    FileManager emptyStore(&deviceOptions, nullptr);

    // tagMade tells how far a copy gets. An empty or reversed range is turned down before the tag
    // is written, so the caller's value survives; the other failures come after it. The return
    // value, not a changed tag, therefore tells whether a copy succeeded.
    const struct
    {
        const char* name;
        RecordingDestination* store;
        FrameRange range;
        bool tagMade;
    } cases[] = {
        {"empty range", store.get(), FrameRange(50, 50), false},
        {"reversed range", store.get(), FrameRange(60, 50), false},
        // 30,000,000 stereo frames need 240,001,024 bytes.
        {"too large", store.get(), FrameRange(0, 30000000), true},
        {"store without a file", &emptyStore, FrameRange(0, 10), true},
        {"no store", nullptr, FrameRange(0, 10), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Foreign text goes on first, so the test can see that a failed copy clears it instead of
        // leaving the old content to be pasted.
        putOnClipboard("earlier text", QStringLiteral("text/plain"));
        uint64_t tag = 12345;
        EXPECT_FALSE(ClipboardManager::copyToClipboard(test.store, test.range, &tag, "comment"));
        const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
        EXPECT_TRUE(!mime || mime->formats().isEmpty());
        EXPECT_FALSE(ClipboardManager::hasClipboardAudio(nullptr));
        EXPECT_EQ(tag != 12345, test.tagMade);
    }
}

TEST_F(AudioClipboardTest, SeekingEightBytesBeforeTheEndReachesTheTag)
{
    auto store = makeStore(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, AudioTestSupport::makeSignal(500, 1, 2));
    ASSERT_TRUE(store);
    uint64_t tag = 0;
    ASSERT_TRUE(ClipboardManager::copyToClipboard(store.get(), FrameRange(0, 500), &tag, "x"));

    QByteArray bytes;
    MemorySoundFile file;
    ASSERT_TRUE(ClipboardManager::fetchClipboardAudio(bytes, file));
    EXPECT_EQ(file.position, 0);
    // The length covers the whole clipboard array, including the tag behind the audio. If it ended
    // with the WAV data, seeking from the end would miss the tag.
    EXPECT_EQ(file.length, bytes.size());
    EXPECT_EQ(file.capacity, bytes.size());
    SF_VIRTUAL_IO* io = ClipboardManager::getVirtualIO();
    EXPECT_EQ(io->seek(-8, SEEK_END, &file), bytes.size() - 8);
    unsigned char last[8];
    ASSERT_EQ(io->read(last, 8, &file), 8);
    EXPECT_EQ(qFromLittleEndian<quint64>(last), tag);
}

TEST_F(AudioClipboardTest, TagsJoinTheTimeOfDayWithAFreshHash)
{
    const uint64_t first = ClipboardManager::makeTag();
    const uint64_t second = ClipboardManager::makeTag();
    EXPECT_NE(first, second);
    // The upper 32 bits hold milliseconds since midnight, below 24 * 60 * 60 * 1000 = 86400000.
    // Two tags made within the same millisecond agree there, so the lower half has to tell them
    // apart.
    EXPECT_LT(first >> 32, 86400000u);
    EXPECT_LT(second >> 32, 86400000u);
}

// ------------------------------------------------------------------ paste

TEST_F(AudioClipboardTest, ShortOrUnreadableClipboardDataGivesNoAudio)
{
    // Five bytes cannot hold an eight-byte tag. The type is still there, so the answer is true,
    // but the tag is set to 0 and the earlier 99 does not remain.
    putOnClipboard(QByteArray("abcde"));
    uint64_t tag = 99;
    EXPECT_TRUE(ClipboardManager::hasClipboardAudio(&tag));
    EXPECT_EQ(tag, 0u);

    ClipboardReader reader;
    EXPECT_FALSE(ClipboardManager::openClipboardSoundFile(reader));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.getTag(), 0u);
    EXPECT_TRUE(logContains(QStringLiteral("Could not open soundfile from clipboard: ")));

    SoundFile target;
    // A reader that failed to open has nothing to copy and must say so, even before the target is
    // looked at as a file.
    EXPECT_FALSE(reader.copyInto(target));

    putOnClipboard("some text", QStringLiteral("text/plain"));
    EXPECT_FALSE(ClipboardManager::hasClipboardAudio(&tag));
    EXPECT_FALSE(ClipboardManager::openClipboardSoundFile(reader));
}

TEST_F(AudioClipboardTest, ForeignIntegerImagePastesBitForBit)
{
    // Another program's 32-bit image: every bit must reach a 32-bit file.
    std::vector<int> samples = {INT32_MAX, INT32_MIN, 123456789, -987654321, 1, -1};
    // The product is formed in unsigned arithmetic, where overflow wraps around; in int it would
    // be undefined. With the six values above this gives 10006 samples, an even number, so they
    // fill 5003 stereo frames.
    for (int i = 0; i < 10000; ++i)
        samples.push_back(static_cast<int>(static_cast<uint32_t>(i) * 2654435761u));
    putOnClipboard(makeWavImage(SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 96000, samples));

    ClipboardReader reader;
    ASSERT_TRUE(ClipboardManager::openClipboardSoundFile(reader));
    EXPECT_TRUE(reader.isCompatibleWith(2, 96000));
    // The copy must pass integers through. A float has 24 significant bits and would turn
    // 123456789 into 123456792.
    SoundFile target = SoundFile::copyInfo(reader.getSoundFile());
    const QString file = path("pasted32.wav");
    ASSERT_TRUE(target.open(file, SFM_WRITE));
    ASSERT_TRUE(reader.copyInto(target));
    target.close(true);

    SoundFile check;
    ASSERT_TRUE(check.open(file, SFM_READ));
    std::vector<int> back(samples.size());
    ASSERT_EQ(check.readf_int(back.data(), static_cast<sf_count_t>(samples.size() / 2)),
              static_cast<sf_count_t>(samples.size() / 2));
    EXPECT_EQ(back, samples);
}

TEST_F(AudioClipboardTest, CopyIntoRefusesTargetsThatDoNotFit)
{
    putOnClipboard(makeWavImage(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, std::vector<int>(200, 1 << 20)));
    ClipboardReader reader;
    ASSERT_TRUE(ClipboardManager::openClipboardSoundFile(reader));

    // A mono target.
    SoundFile mono;
    mono.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    mono.info.channels = 1;
    mono.info.samplerate = 44100;
    // Rate and subtype match the image, so the channel count is what makes this copy fail.
    ASSERT_TRUE(mono.open(path("mono.wav"), SFM_WRITE));
    EXPECT_FALSE(reader.copyInto(mono));
    EXPECT_TRUE(logContains(QStringLiteral("2 channels into a file of 1")));

    // A target that takes no writes: the short write is a failure.
    const QString readOnly = path("readonly.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(readOnly, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                                 AudioTestSupport::makeSignal(10, 2, 1)));
    SoundFile reading;
    // This file has the two channels of the image, so it passes the channel check and the copy
    // fails at the write itself.
    ASSERT_TRUE(reading.open(readOnly, SFM_READ));
    EXPECT_FALSE(reader.copyInto(reading));

    // The reader still pastes into a proper target, twice.
    for (int round = 0; round < 2; ++round) {
        SoundFile target = SoundFile::copyInfo(reader.getSoundFile());
        const QString file = dir.filePath(QStringLiteral("good%1.wav").arg(round));
        ASSERT_TRUE(target.open(file, SFM_WRITE));
        EXPECT_TRUE(reader.copyInto(target));
        target.close(true);
        SF_INFO info;
        EXPECT_EQ(AudioTestSupport::readSoundFile(file, &info).size(), 200u);
    }
}

TEST_F(AudioClipboardTest, ImagesOfUnusableFormatsAreRefused)
{
    // A real three-channel image opens in the library but not as a paste.
    putOnClipboard(makeWavImage(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, std::vector<int>(300, 0)));
    ClipboardReader reader;
    EXPECT_FALSE(ClipboardManager::openClipboardSoundFile(reader));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(logContains(QStringLiteral("Clipboard audio refused: 3 channels")));

    // Formats the library might report for a damaged or hostile image.
    const struct
    {
        const char* name;
        int format;
        int channels;
        int rate;
        sf_count_t frames;
        int64_t bytes;
        bool usable;
    } cases[] = {
        {"stereo 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000, 4044, true},
        {"mono float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 1000, 4000, true},
        {"no channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 44100, 0, 44, false},
        {"six channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, 10, 164, false},
        {"no rate", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0, 10, 64, false},
        {"negative rate", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, -44100, 10, 64, false},
        {"more than int32 frames", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 0x80000000LL, 0x90000000LL, false},
        {"more frames than bytes", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 1000, 5999, false},
        {"exactly enough bytes", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 1000, 6000, true},
        {"double needs 8 bytes", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, 1000, 7999, false},
        {"compressed", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000, 1280, 320, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SF_INFO info = {};
        info.format = test.format;
        info.channels = test.channels;
        info.samplerate = test.rate;
        info.frames = test.frames;
        EXPECT_EQ(ClipboardReader::isUsableImage(info, test.bytes), test.usable);
    }
}

TEST_F(AudioClipboardTest, CompatibilityNeedsTheSameChannelsAndRate)
{
    putOnClipboard(makeWavImage(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, std::vector<int>(10, 0)));
    ClipboardReader reader;
    // A reader with nothing open matches no format, and the last case below shows that zero
    // channels and rate do not act as a wildcard.
    EXPECT_FALSE(reader.isCompatibleWith(1, 48000));   // nothing open yet
    ASSERT_TRUE(ClipboardManager::openClipboardSoundFile(reader));
    const struct
    {
        int32_t channels;
        int32_t rate;
        bool compatible;
    } cases[] = {{1, 48000, true}, {2, 48000, false}, {1, 44100, false}, {0, 0, false}};
    for (const auto& test : cases)
        EXPECT_EQ(reader.isCompatibleWith(test.channels, test.rate), test.compatible)
            << test.channels << " channels, " << test.rate << " Hz";

    // Opening again reads what the clipboard holds now.
    putOnClipboard(makeWavImage(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, std::vector<int>(10, 0)));
    ASSERT_TRUE(ClipboardManager::openClipboardSoundFile(reader));
    EXPECT_TRUE(reader.isCompatibleWith(2, 44100));
    // Ten samples in stereo are 5 frames; the mono image had 10, so this also shows that the
    // second open replaced the first.
    EXPECT_EQ(reader.getNumFrames(), 5);
}
