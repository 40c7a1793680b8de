/*
 * Exercises SoundFile, the FileFormatData record and SoundFileReader against real WAV files,
 * mostly written into a temporary directory. The usual path is to write a file with known samples,
 * close that handle so the header is complete, act on the file through a second SoundFile, and
 * read the result back with yet another handle. Sample values are computed from frame and channel,
 * or come from a stored signal, so an expected result can be worked out without trusting the code
 * under test. The record tests need no audio and go through XML elements instead.
 */
#include "Audio/SoundFile.h"
#include "Support/AudioTestSupport.h"
#include "Audio/AudioClipboard.h"
#include "TestSupport.h"
#include "../Settings/SettingsTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Each constant joins a container type and a sample subtype in one int. The helpers get the
// subtype back with SF_FORMAT_SUBMASK, so a format must be masked before it is compared with an
// SF_FORMAT_PCM_ value.
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int wav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
constexpr int wav32 = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
constexpr int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int wavDouble = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;

// googletest builds a new fixture for each test, so each test has a directory of its own and names
// such as "first.wav" can be used by several tests. Within one test a reused name still refers to
// the same file, which is why the loops remove it first.
class SoundFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // directory that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The name is taken as Latin-1, so this is meant for plain ASCII literals; the test of names
    // outside ASCII calls dir.filePath itself.
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Fills in the three fields the library needs to create a file. Call it before opening for
    // writing; after an open that reads a header, info holds that file's values and has to be set
    // again.
    static void setFormat(SoundFile& file, int format, int channels, int rate = 8000)
    {
        file.info.format = format;
        file.info.channels = channels;
        file.info.samplerate = rate;
    }

    QTemporaryDir dir;
};

// Compares raw bytes, so fields without a check of their own and any padding count as well. The
// reference is cleared with memset because an initialiser need not clear padding.
bool allZero(const SF_INFO& info)
{
    SF_INFO zero;
    std::memset(&zero, 0, sizeof(zero));
    return std::memcmp(&info, &zero, sizeof(zero)) == 0;
}

// A distinct integer sample for every (frame, channel), at the resolution of
// the subtype so that the file stores it exactly. The two extremes of 32-bit
// audio sit in frames 36 and 37, which most hole lists keep.
int32_t intSample(int subtype, int32_t frame, int channel)
{
    // Unsigned arithmetic wraps without undefined behaviour. Frame 0, channel 0 gives 1 *
    // 2654435761 = 0x9E3779B1. The factor 2 leaves room for two channels: a third would repeat
    // channel 0 of the next frame.
    uint32_t raw = (static_cast<uint32_t>(frame) * 2u + static_cast<uint32_t>(channel) + 1u) * 2654435761u;
    if (frame == 36)
        raw = channel == 0 ? 0x7FFFFFFFu : 0x80000000u;
    else if (frame == 37)
        raw = channel == 0 ? 0x80000000u : 0x7FFFFFFFu;
    // The library's int calls keep a narrower sample in the upper bits. Clearing the bits the file
    // cannot hold makes the value survive the round trip: 0x9E3779B1 becomes 0x9E370000 for 16
    // bits, and the maximum 0x7FFFFFFF becomes 0x7FFF0000.
    if (subtype == SF_FORMAT_PCM_16)
        raw &= 0xFFFF0000u;
    else if (subtype == SF_FORMAT_PCM_24)
        raw &= 0xFFFFFF00u;
    return static_cast<int32_t>(raw);
}

// Full scale and beyond: a float file keeps values an integer path would clip.
double doubleSample(int32_t frame, int channel)
{
    // Both signs appear at exactly full scale and beyond it, so clipping or wrapping on either
    // side shows up in the comparison.
    if (frame == 36)
        return channel == 0 ? 1.5 : -1.0;
    if (frame == 37)
        return channel == 0 ? 1.0 : -1.5;
    // The tiny last term is lost in single precision, so a double file copied by way of floats
    // would not compare equal. Long files also run far past full scale: frame 249999, channel 0 is
    // about 5154.2.
    return (frame * 2 + channel) / 97.0 - 0.4 + frame * 1e-13;
}

// Expects a file already open for writing with format and channels set in info. A fatal assertion
// in here ends only this helper, not the test that called it.
void writeFrames(SoundFile& file, int32_t frames)
{
    const int subtype = file.info.format & SF_FORMAT_SUBMASK;
    const int channels = file.info.channels;
    // Both floating-point subtypes are written from doubles, so any rounding to single precision
    // happens in the file and not before it. The integer subtypes go through int, which holds all
    // 32 bits exactly.
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        std::vector<double> samples;
        for (int32_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples.push_back(doubleSample(f, c));
        ASSERT_EQ(sf_writef_double(file.handle, samples.data(), frames), frames);
    } else {
        std::vector<int> samples;
        for (int32_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples.push_back(intSample(subtype, f, c));
        ASSERT_EQ(file.writef_int(samples.data(), frames), frames);
    }
}

// Compares frame `got` of a file with frame `original` of what was written.
void expectFrame(int format, const std::vector<int>& ints, const std::vector<double>& doubles, int channels,
                 int32_t got, int32_t original)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    for (int c = 0; c < channels; ++c) {
        // Samples are interleaved, so in a stereo file channel 1 of frame 3 sits at 3 * 2 + 1 = 7.
        const size_t index = static_cast<size_t>(got) * channels + c;
        // A double file must return the exact value, while a float file has stored it rounded, so
        // the expected value gets the same rounding. Only the vector that matches the subtype is
        // looked at; the other holds no samples.
        if (subtype == SF_FORMAT_DOUBLE)
            EXPECT_EQ(doubles[index], doubleSample(original, c)) << "frame " << got << " channel " << c;
        else if (subtype == SF_FORMAT_FLOAT)
            EXPECT_EQ(doubles[index], static_cast<double>(static_cast<float>(doubleSample(original, c))))
                << "frame " << got << " channel " << c;
        else
            EXPECT_EQ(ints[index], intSample(subtype, original, c)) << "frame " << got << " channel " << c;
    }
}

} // namespace

// copyBlock reads behind its own write position in the same handle. That
// only works because a read-write handle keeps a read position and a write
// position of its own; this pins that property of the library.
TEST_F(SoundFileTest, ReadWriteHandleKeepsSeparateReadAndWritePositions)
{
    const QString file = path("positions.wav");
    {
        // The inner block ends the writer's life before the file is opened again, so the header on
        // disk already counts all 40 frames.
        SoundFile writer;
        setFormat(writer, wav32, 1);
        ASSERT_TRUE(writer.open(file, SFM_WRITE));
        std::vector<int> ramp(40);
        // In frame i the value is i * 1000 + 1, so a sample read back tells which frame it came
        // from, and no frame holds zero.
        for (int i = 0; i < 40; ++i)
            ramp[i] = i * 1000 + 1;
        ASSERT_EQ(writer.writef_int(ramp.data(), 40), 40);
    }

    // Uses the library directly, without SoundFile, because the property belongs to the library.
    SNDFILE* handle = nullptr;
    SF_INFO info = {};
    handle = sf_open(QFile::encodeName(file).constData(), SFM_RDWR, &info);
    ASSERT_NE(handle, nullptr);
    // Adding SFM_READ or SFM_WRITE to the seek mode moves just that one position. Reading starts
    // ten frames ahead of writing, as it would after a hole over frames 0 to 9.
    ASSERT_EQ(sf_seek(handle, 10, SEEK_SET | SFM_READ), 10);
    ASSERT_EQ(sf_seek(handle, 0, SEEK_SET | SFM_WRITE), 0);
    // Alternating reads and writes: each continues where the same kind of
    // operation stopped, not where the other one left the file.
    int block[5];
    // Four steps read frames 10 to 29 and write them to 0 to 19. In step 2 the read covers 20 to
    // 24 and the write 10 to 14, which were read in step 0, so no frame is overwritten before it
    // has been read.
    for (int step = 0; step < 4; ++step) {
        ASSERT_EQ(sf_readf_int(handle, block, 5), 5);
        EXPECT_EQ(block[0], (10 + step * 5) * 1000 + 1);
        ASSERT_EQ(sf_writef_int(handle, block, 5), 5);
    }
    // A seek by zero from the current position moves nothing and returns where that position is:
    // 10 + 20 frames read, 0 + 20 written.
    EXPECT_EQ(sf_seek(handle, 0, SEEK_CUR | SFM_READ), 30);
    EXPECT_EQ(sf_seek(handle, 0, SEEK_CUR | SFM_WRITE), 20);
    sf_close(handle);

    SoundFile reader;
    ASSERT_TRUE(reader.open(file, SFM_READ));
    std::vector<int> back(40);
    ASSERT_EQ(reader.readf_int(back.data(), 40), 40);
    // The first 20 frames now hold what was ten frames later, and the rest is untouched: frame 5
    // reads 15001, frame 25 still 25001.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(back[i], (i < 20 ? i + 10 : i) * 1000 + 1) << "frame " << i;
}

// One file length and the ranges to cut from it. A range includes its start and excludes its end,
// so {5, 8} removes frames 5, 6 and 7.
struct HoleCase
{
    const char* name;
    int32_t frames;
    std::vector<FrameRange> holes;
};

// Runs each list of holes with each sample type and compares the file with a separately computed
// list of surviving frames, so both the number and the order of the frames are checked.
TEST_F(SoundFileTest, CopyBlockClosesHolesExactlyInEveryStoredType)
{
    // The lists are ascending and do not overlap, but may touch or be empty. An empty range such
    // as {3, 3} removes nothing, so that case keeps 35 of 40 frames; the long case keeps 250000 -
    // 1000 - 1 = 248999.
    const std::vector<HoleCase> cases = {
        {"two holes", 40, {{0, 10}, {20, 30}}},
        {"one hole inside", 40, {{5, 8}}},
        {"last hole reaches the end", 40, {{10, 12}, {30, 40}}},
        {"empty hole kept", 40, {{3, 3}, {20, 25}}},
        {"holes touching", 40, {{0, 5}, {5, 9}}},
        {"more than one chunk", 250000, {{1000, 2000}, {120000, 120001}}},
    };
    const int formats[] = {wav16, wav24, wav32, wavFloat, wavDouble};

    for (const HoleCase& test : cases) {
        for (int format : formats) {
            SCOPED_TRACE(testing::Message() << test.name << ", format 0x" << std::hex << format);
            const QString file = path("holes.wav");
            QFile::remove(file);
            const int channels = test.frames > 1000 ? 1 : 2;
            {
                SoundFile writer;
                setFormat(writer, format, channels);
                ASSERT_TRUE(writer.open(file, SFM_WRITE));
                writeFrames(writer, test.frames);
            }

            SoundFile editor;
            ASSERT_TRUE(editor.open(file, SFM_RDWR));
            editor.copyBlock(test.holes);
            // The handle stays open as long as at least one frame survives; when none does,
            // copyBlock closes it.
            ASSERT_TRUE(editor.isOpen());
            // The caller follows with truncate, which brings info up to date.
            EXPECT_EQ(editor.info.frames, test.frames);
            // Closing comes before the reader opens the file, so that the reader finds a finished
            // header with the new length.
            editor.close(true);

            // Element i is the original number of the frame expected at position i. One forward
            // pass is enough because the holes ascend. With {0, 5} and {5, 9}, frame 5 leaves the
            // first hole and is at once inside the second, so the first frame kept is 9.
            std::vector<int32_t> kept;
            size_t next = 0;
            for (int32_t f = 0; f < test.frames; ++f) {
                // Comparing with the excluded end also steps over an empty hole: at frame 3 the
                // range {3, 3} already counts as passed, and the frame is kept.
                while (next < test.holes.size() && f >= test.holes[next].end)
                    ++next;
                if (next < test.holes.size() && f >= test.holes[next].start)
                    continue;
                kept.push_back(f);
            }

            SoundFile reader;
            ASSERT_TRUE(reader.open(file, SFM_READ));
            ASSERT_EQ(reader.info.frames, static_cast<sf_count_t>(kept.size()));
            std::vector<int> ints(kept.size() * channels);
            std::vector<double> doubles(kept.size() * channels);
            // Reads with the same number type that writeFrames used for this subtype, so that the
            // read adds no conversion of its own.
            if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT || (format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE)
                ASSERT_EQ(sf_readf_double(reader.handle, doubles.data(), reader.info.frames), reader.info.frames);
            else
                ASSERT_EQ(reader.readf_int(ints.data(), reader.info.frames), reader.info.frames);
            for (size_t i = 0; i < kept.size(); ++i) {
                expectFrame(format, ints, doubles, channels, static_cast<int32_t>(i), kept[i]);
                // Keeps a long file from reporting every frame after a mismatch. HasFailure covers
                // the whole test, so after a failure in one combination the later ones compare
                // just their first frame.
                if (::testing::Test::HasFailure())
                    break;
            }
        }
    }
}

// States the expected samples as plain literals, independent of the sample helpers and of the loop
// that computes surviving frames.
TEST_F(SoundFileTest, CopyBlockTwoHolesInFortyFramesKeepsTheSpecimenLayout)
{
    // Frames 10-19 move to 0-9 and frames 30-39 to 10-19.
    const QString file = path("forty.wav");
    {
        SoundFile writer;
        setFormat(writer, wav32, 1);
        ASSERT_TRUE(writer.open(file, SFM_WRITE));
        std::vector<int> values(40);
        for (int i = 0; i < 40; ++i)
            values[i] = i;
        // The two extremes lie in the second kept stretch, which moves down by 20 frames: they
        // must turn up in frames 15 and 19 without losing a bit.
        values[35] = INT32_MAX;
        values[39] = INT32_MIN;
        ASSERT_EQ(writer.writef_int(values.data(), 40), 40);
    }
    SoundFile editor;
    ASSERT_TRUE(editor.open(file, SFM_RDWR));
    editor.copyBlock({{0, 10}, {20, 30}});
    editor.close(true);

    SoundFile reader;
    ASSERT_TRUE(reader.open(file, SFM_READ));
    ASSERT_EQ(reader.info.frames, 20);
    std::vector<int> back(20);
    ASSERT_EQ(reader.readf_int(back.data(), 20), 20);
    const std::vector<int> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       30, 31, 32, 33, 34, INT32_MAX, 36, 37, 38, INT32_MIN};
    EXPECT_EQ(back, expected);
}

// With nothing left to keep, copyBlock itself ends the editing session: the caller finds no open
// handle and must not go on to use one.
TEST_F(SoundFileTest, CopyBlockRemovingEveryFrameLeavesAClosedZeroedFile)
{
    // The same 40 frames are removed by one range and by two that touch, so the decision has to
    // rest on what remains and not on the shape of the list.
    const std::vector<std::vector<FrameRange>> lists = {{{0, 40}}, {{0, 20}, {20, 40}}};
    for (const auto& holes : lists) {
        const QString file = path("all.wav");
        QFile::remove(file);
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wav16, 2, 8000, AudioTestSupport::makeSignal(40, 2, 3)));
        SoundFile editor;
        ASSERT_TRUE(editor.open(file, SFM_RDWR));
        editor.copyBlock(holes);
        EXPECT_FALSE(editor.isOpen());
        EXPECT_TRUE(allZero(editor.info));
        SF_INFO info;
        // The editor's info is zero by now and says nothing about the disk, so the length is taken
        // from a separate read of the file.
        AudioTestSupport::readSoundFile(file, &info);
        EXPECT_EQ(info.frames, 0);
    }
}

// A refused list must leave the file as it was and the handle open. The pair {10, 20}, {15, 25}
// starts with a range that is valid by itself, so the whole list has to be judged before the first
// frame moves.
TEST_F(SoundFileTest, CopyBlockRefusesHoleListsThatWouldOverwriteKeptFrames)
{
    const std::vector<std::vector<FrameRange>> lists = {
        {{10, 20}, {15, 25}},   // overlapping
        {{20, 30}, {0, 10}},    // descending
        {{30, 50}},             // beyond the end
        {{-5, 3}},              // before the start
        {{12, 8}},              // reversed
    };
    // Float samples stored in a float file come back bit for bit, so the signals can be compared
    // with plain equality.
    const std::vector<float> signal = AudioTestSupport::makeSignal(40, 1, 9);
    for (const auto& holes : lists) {
        // Names the first range in failure messages; front() needs a list with at least one
        // element, which holds for all of these.
        SCOPED_TRACE(holes.front().toString().toStdString());
        const QString file = path("refused.wav");
        QFile::remove(file);
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wavFloat, 1, 8000, signal));
        SoundFile editor;
        ASSERT_TRUE(editor.open(file, SFM_RDWR));
        editor.copyBlock(holes);
        EXPECT_TRUE(editor.isOpen());
        editor.close(true);
        EXPECT_EQ(AudioTestSupport::readSoundFile(file), signal);
    }
}

// No holes at all means all frames stay, so unlike the removal of every frame this leaves the
// handle open.
TEST_F(SoundFileTest, EmptyHoleListChangesNothing)
{
    const QString file = path("none.wav");
    const std::vector<float> signal = AudioTestSupport::makeSignal(40, 2, 4);
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wavFloat, 2, 8000, signal));
    SoundFile editor;
    ASSERT_TRUE(editor.open(file, SFM_RDWR));
    editor.copyBlock({});
    EXPECT_TRUE(editor.isOpen());
    editor.close(true);
    EXPECT_EQ(AudioTestSupport::readSoundFile(file), signal);
}

// +1.0 written as float into a 32-bit file wraps to -2^31 and 1.5 wraps in
// every integer width, unless the handle clips. Every way of opening an
// integer file for writing must set that up.
TEST_F(SoundFileTest, IntegerFilesOpenedForWritingClipFloatsInsteadOfWrapping)
{
    enum class Way { Path, PathReadWrite, Narrow, Descriptor, DescriptorReadWrite, Memory };
    const struct
    {
        const char* name;
        Way way;
    } ways[] = {{"open write", Way::Path},           {"open read-write", Way::PathReadWrite},
                {"openNarrow write", Way::Narrow},   {"openDescriptor write", Way::Descriptor},
                {"openDescriptor read-write", Way::DescriptorReadWrite}, {"openVirtual write", Way::Memory}};
    // Read as int, a 16-bit sample fills the upper 16 bits, so the maximum is 32767 * 65536 =
    // 2147418112, and for 24 bits 8388607 * 256 = 2147483392. The negative limit has no lower bits
    // set and is INT32_MIN in each width.
    const struct
    {
        int format;
        int positiveFull;   // expected from sf_readf_int
        int negativeFull;
    } formats[] = {{wav16, 32767 << 16, INT32_MIN}, {wav24, 8388607 << 8, INT32_MIN}, {wav32, INT32_MAX, INT32_MIN}};
    // 1.0 is the edge case, since scaled to 32 bits it is 2^31, one more than INT32_MAX. 1.5 and
    // -1.5 lie clearly outside, and 0.25 shows that ordinary values keep their sign.
    const float input[] = {1.0f, 1.5f, -1.5f, 0.25f};

    for (const auto& way : ways) {
        for (const auto& format : formats) {
            SCOPED_TRACE(testing::Message() << way.name << ", format 0x" << std::hex << format.format);
            const QString file = path("clip.wav");
            // A leftover file would change the test: read-write would open it instead of creating
            // a new one, and the descriptor cases would fail because of O_EXCL.
            QFile::remove(file);
            QByteArray image(4096, '\0');
            // The record points into image without owning it. Both are declared outside the
            // writer's block because the reader later uses the same bytes.
            MemorySoundFile memory;
            memory.capacity = image.size();
            memory.data = image.data();

            {
                SoundFile writer;
                setFormat(writer, format.format, 1);
                bool opened = false;
                switch (way.way) {
                case Way::Path:
                    opened = writer.open(file, SFM_WRITE);
                    break;
                // The file does not exist at this point, so read-write creates it and depends on
                // the format set above, just as plain writing does.
                case Way::PathReadWrite:
                    opened = writer.open(file, SFM_RDWR);
                    break;
                case Way::Narrow:
                    opened = writer.openNarrow(QFile::encodeName(file).constData(), SFM_WRITE);
                    break;
                case Way::Descriptor:
                case Way::DescriptorReadWrite: {
                    // The descriptor is opened for reading and writing in both cases; only the
                    // mode passed on differs. There is no close here, because openDescriptor takes
                    // the descriptor over.
                    const int fd = ::open(QFile::encodeName(file).constData(),
                                          O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR, 0600);
                    ASSERT_GE(fd, 0);
                    opened = writer.openDescriptor(fd, way.way == Way::Descriptor ? SFM_WRITE : SFM_RDWR);
                    break;
                }
                case Way::Memory:
                    opened = writer.openVirtual(ClipboardManager::getVirtualIO(), SFM_WRITE, &memory);
                    break;
                }
                // With a null handle the library reports the error of the last open that failed,
                // the only source left when there is no handle to ask.
                ASSERT_TRUE(opened) << sf_strerror(nullptr);
                ASSERT_EQ(writer.writef_float(input, 4), 4);
            }

            SoundFile reader;
            if (way.way == Way::Memory) {
                // Writing has moved the position in the shared record. It must go back to the
                // start, or the reader would look for the header behind it.
                memory.position = 0;
                ASSERT_TRUE(reader.openVirtual(ClipboardManager::getVirtualIO(), SFM_READ, &memory));
            } else {
                ASSERT_TRUE(reader.open(file, SFM_READ));
            }
            int back[4] = {};
            ASSERT_EQ(reader.readf_int(back, 4), 4);
            EXPECT_EQ(back[0], format.positiveFull);
            EXPECT_EQ(back[1], format.positiveFull);
            EXPECT_EQ(back[2], format.negativeFull);
            // Only the sign is checked, because the exact stored value depends on how the library
            // scales and rounds.
            EXPECT_GT(back[3], 0);
        }
    }
}

// Follows info and the handle separately: copyInfo takes over info alone, and the argument of
// close decides whether info outlives the handle.
TEST_F(SoundFileTest, ConstructionCopyAndCloseFollowTheOwnershipRules)
{
    SoundFile fresh;
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_TRUE(allZero(fresh.info));
    // Closing an object that has no handle counts as success, so callers need not ask isOpen
    // first.
    EXPECT_EQ(fresh.close(true), 0);

    const QString file = path("own.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wav24, 2, 22050, AudioTestSupport::makeSignal(100, 2, 1)));
    SoundFile original;
    ASSERT_TRUE(original.open(file, SFM_READ));

    // A copy never shares the handle, only the format.
    SoundFile copy = SoundFile::copyInfo(original);
    EXPECT_FALSE(copy.isOpen());
    EXPECT_EQ(copy.info.format, wav24);
    EXPECT_EQ(copy.info.channels, 2);
    EXPECT_EQ(copy.info.samplerate, 22050);
    // The frame count is part of what is copied, although the copy has no file behind it.
    EXPECT_EQ(copy.info.frames, 100);

    // close(false) gives up the handle but keeps the description of the file; close(true), further
    // down, clears it as well. The object can be opened again after either.
    EXPECT_EQ(original.close(false), 0);
    EXPECT_FALSE(original.isOpen());
    EXPECT_EQ(original.info.format, wav24);
    ASSERT_TRUE(original.open(file, SFM_READ));
    EXPECT_EQ(original.close(true), 0);
    EXPECT_TRUE(allZero(original.info));

    // Dirties info on a closed object, so resetInfo is seen to work without a handle and not just
    // as a part of close.
    original.info.channels = 3;
    original.resetInfo();
    EXPECT_TRUE(allZero(original.info));
}

TEST_F(SoundFileTest, DestructionClosesAndCompletesTheFile)
{
    const QString file = path("scope.wav");
    const std::vector<float> signal = AudioTestSupport::makeSignal(300, 2, 5);
    {
        // There is no explicit close, so the end of the block has to write out the samples and
        // finish the header. Counts are in frames: 300 stereo frames are 600 values.
        SoundFile writer;
        setFormat(writer, wavFloat, 2);
        ASSERT_TRUE(writer.open(file, SFM_WRITE));
        ASSERT_EQ(writer.writef_float(signal.data(), 300), 300);
    }
    EXPECT_EQ(AudioTestSupport::readSoundFile(file), signal);
}

// Opening a second file must drop the first handle without wiping info, since the caller has
// already put the format of the new file there.
TEST_F(SoundFileTest, OpenForWritingKeepsTheCallersFormatWhenAnotherFileWasOpen)
{
    const QString first = path("first.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(first, wav16, 1, 8000, AudioTestSupport::makeSignal(10, 1, 1)));

    for (int mode : {SFM_WRITE, SFM_RDWR}) {
        SCOPED_TRACE(mode);
        // Each mode gets a name that does not exist yet. Read-write on an existing file would take
        // the format from its header and not from the caller.
        const QString second = path(mode == SFM_WRITE ? "second-w.wav" : "second-rw.wav");
        SoundFile file;
        ASSERT_TRUE(file.open(first, SFM_READ));
        // Has to follow the first open, which filled info with the values of first.wav.
        setFormat(file, wavFloat, 2, 48000);
        ASSERT_TRUE(file.open(second, mode)) << sf_strerror(nullptr);
        EXPECT_EQ(file.info.format, wavFloat);
        EXPECT_EQ(file.info.channels, 2);
        EXPECT_EQ(file.info.samplerate, 48000);
        const std::vector<float> signal = AudioTestSupport::makeSignal(20, 2, 2);
        ASSERT_EQ(file.writef_float(signal.data(), 20), 20);
        file.close(true);
        SF_INFO info;
        EXPECT_EQ(AudioTestSupport::readSoundFile(second, &info), signal);
        EXPECT_EQ(info.format, wavFloat);
    }
}

TEST_F(SoundFileTest, ReopeningAnExistingFileIgnoresTheFormatOfTheFileBefore)
{
    // A format left over from the file before (here raw 16-bit, 3 channels)
    // would make the library take a WAV file for raw data.
    const QString first = path("first.wav");
    const QString second = path("second.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(first, wav16, 1, 8000, AudioTestSupport::makeSignal(10, 1, 1)));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(second, wav32, 2, 44100, AudioTestSupport::makeSignal(30, 2, 2)));
    // Here read-write meets a file that exists, so the header decides, whereas in the test above
    // it created one and the caller's format counted. open has to tell the two situations apart.
    for (int mode : {SFM_READ, SFM_RDWR}) {
        SCOPED_TRACE(mode);
        SoundFile file;
        ASSERT_TRUE(file.open(first, SFM_READ));
        setFormat(file, SF_FORMAT_RAW | SF_FORMAT_PCM_16, 3, 5);
        ASSERT_TRUE(file.open(second, mode));
        EXPECT_EQ(file.info.format, wav32);
        EXPECT_EQ(file.info.channels, 2);
        EXPECT_EQ(file.info.frames, 30);
    }
}

TEST_F(SoundFileTest, OpenForReadingAMissingFileFailsAndLeavesInfoAlone)
{
    SoundFile file;
    // A recognisable value in an otherwise zero info shows whether the failed open wrote to it.
    file.info.samplerate = 1234;
    EXPECT_FALSE(file.open(path("missing.wav"), SFM_READ));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.info.samplerate, 1234);
}

TEST_F(SoundFileTest, PathsOutsideAsciiOpenForWritingAndReading)
{
    const QString file = dir.filePath(QStringLiteral("Stimmübung äöü.wav"));
    const std::vector<float> signal = AudioTestSupport::makeSignal(64, 1, 8);
    {
        SoundFile writer;
        setFormat(writer, wavFloat, 1);
        ASSERT_TRUE(writer.open(file, SFM_WRITE));
        ASSERT_EQ(writer.writef_float(signal.data(), 64), 64);
    }
    // Asks Qt for the same name. A writer and a reader that both converted the path wrongly would
    // still agree with each other; this check would notice.
    EXPECT_TRUE(QFile::exists(file));
    SoundFile reader;
    ASSERT_TRUE(reader.open(file, SFM_READ));
    std::vector<float> back(64);
    ASSERT_EQ(reader.readf_float(back.data(), 64), 64);
    EXPECT_EQ(back, signal);
}

TEST_F(SoundFileTest, DescriptorBelongsToTheFileOnceHandedOver)
{
    const QString file = path("fd.wav");
    const int fd = ::open(QFile::encodeName(file).constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    SoundFile writer;
    setFormat(writer, wav16, 2, 44100);
    ASSERT_TRUE(writer.openDescriptor(fd, SFM_RDWR));
    const std::vector<float> signal = AudioTestSupport::makeSignal(50, 2, 6);
    ASSERT_EQ(writer.writef_float(signal.data(), 50), 50);
    writer.close(true);
    // F_GETFD fails on a number that is no longer open. The check comes right after the close
    // because the next file opened could be given the same number.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);   // closed with the handle

    SF_INFO info;
    // 50 frames of 2 channels are 100 samples. Only the amount is compared, as 16-bit storage
    // rounds the float values.
    EXPECT_EQ(AudioTestSupport::readSoundFile(file, &info).size(), 100u);
    EXPECT_EQ(info.frames, 50);
    EXPECT_EQ(info.samplerate, 44100);

    // A descriptor of data the library cannot read is closed as well.
    const QString junk = path("junk.wav");
    const int junkFd = ::open(QFile::encodeName(junk).constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(junkFd, 0);
    ASSERT_EQ(::write(junkFd, "not a sound file at all", 23), 23);
    // The write left the offset behind the last byte. Without going back, the open would fail for
    // want of data and not because of what the data is.
    ASSERT_EQ(::lseek(junkFd, 0, SEEK_SET), 0);
    SoundFile reader;
    EXPECT_FALSE(reader.openDescriptor(junkFd, SFM_READ));
    EXPECT_EQ(::fcntl(junkFd, F_GETFD), -1);

    // -1 is what a failed ::open returns, so passing its result straight on ends in an ordinary
    // failure.
    EXPECT_FALSE(reader.openDescriptor(-1, SFM_READ));
}

// truncate counts in frames and returns 0 on success. Cutting to 60 stereo frames must leave the
// first 60 * 2 = 120 values exactly as they were.
TEST_F(SoundFileTest, TruncateCutsTheFileAndUpdatesTheFrameCount)
{
    const QString file = path("cut.wav");
    const std::vector<float> signal = AudioTestSupport::makeSignal(100, 2, 7);
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wavFloat, 2, 8000, signal));
    SoundFile editor;
    ASSERT_TRUE(editor.open(file, SFM_RDWR));
    EXPECT_EQ(editor.truncate(60), 0);
    EXPECT_EQ(editor.info.frames, 60);
    editor.close(true);
    EXPECT_EQ(AudioTestSupport::readSoundFile(file), std::vector<float>(signal.begin(), signal.begin() + 120));

    // Without a handle nothing can be cut; info follows all the same.
    SoundFile closed;
    EXPECT_NE(closed.truncate(10), 0);
    EXPECT_EQ(closed.info.frames, 10);
}

// The writer stays open throughout. A WAV header states the length of the data, so another handle
// learns of the new frames only once that header has been rewritten.
TEST_F(SoundFileTest, UpdateHeaderMakesWrittenFramesVisibleToOtherReaders)
{
    const QString file = path("live.wav");
    SoundFile writer;
    setFormat(writer, wav16, 1);
    ASSERT_TRUE(writer.open(file, SFM_RDWR));
    const std::vector<float> signal = AudioTestSupport::makeSignal(500, 1, 11);
    ASSERT_EQ(writer.writef_float(signal.data(), 500), 500);
    writer.updateHeader();

    SF_INFO info;
    const std::vector<float> back = AudioTestSupport::readSoundFile(file, &info);
    EXPECT_EQ(info.frames, 500);
    EXPECT_EQ(back.size(), 500u);

    SoundFile closed;
    closed.updateHeader();   // nothing open: nothing happens
}

TEST_F(SoundFileTest, LogInfoHoldsTheLibrarysHeaderReport)
{
    const QString file = path("log.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wav16, 1, 8000, AudioTestSupport::makeSignal(10, 1, 1)));
    SoundFile reader;
    ASSERT_TRUE(reader.open(file, SFM_READ));
    const std::string log = reader.getLogInfo();
    EXPECT_NE(log.find("RIFF"), std::string::npos) << log;
    EXPECT_NE(log.find("data"), std::string::npos) << log;
    // The report is text copied out of a buffer; a zero byte in the string would mean that unused
    // buffer space was taken along.
    EXPECT_EQ(log.find('\0'), std::string::npos);

    // Without a handle the text is the report of the last failed open.
    const QString junk = path("junk.wav");
    QFile bytes(junk);
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    bytes.write("no header in here");
    bytes.close();
    // This object has never had a handle, so the text can only come from what the library keeps
    // about the failed open.
    SoundFile broken;
    EXPECT_FALSE(broken.open(junk, SFM_READ));
    EXPECT_NE(broken.getLogInfo().find("junk.wav"), std::string::npos) << broken.getLogInfo();
}

TEST_F(SoundFileTest, BitDepthComesFromTheWavBitAndTheSubtype)
{
    // The container is tested by one bit, not by equality: W64 has 0x0B where WAV has 0x01 and
    // shares that bit, while AIFF with 0x02 does not. If the bit is set but the subtype is
    // unsupported, the result is false and isFloat is still cleared.
    const struct
    {
        int format;
        bool result;
        int bits;
        bool isFloat;
    } cases[] = {
        // isFloat starts true; bits starts at -1.
        {wav16, true, 16, false},
        {wav24, true, 24, false},
        {wav32, true, 32, false},
        {wavFloat, true, 32, true},
        {SF_FORMAT_W64 | SF_FORMAT_PCM_24, true, 24, false},   // 0x0B0000 has the bit too
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, false, -1, false},
        {wavDouble, false, -1, false},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, -1, true},    // bit clear: nothing changes
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false, -1, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << test.format);
        // No file is opened here: the answer depends on info.format alone.
        SoundFile file;
        file.info.format = test.format;
        int bits = -1;
        bool isFloat = true;
        EXPECT_EQ(file.getBitDepth(bits, isFloat), test.result);
        EXPECT_EQ(bits, test.bits);
        EXPECT_EQ(isFloat, test.isFloat);
    }

    // The same from a real file.
    const QString file = path("depth.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wav24, 1, 8000, AudioTestSupport::makeSignal(10, 1, 1)));
    SoundFile reader;
    ASSERT_TRUE(reader.open(file, SFM_READ));
    // Both variables start with values other than the expected ones, so the call has to assign
    // each of them.
    int bits = 0;
    bool isFloat = true;
    EXPECT_TRUE(reader.getBitDepth(bits, isFloat));
    EXPECT_EQ(bits, 24);
    EXPECT_FALSE(isFloat);
}

// ------------------------------------------------------------ FileFormatData

TEST(FileFormatDataTest, ChannelTypeReadsOnlyKnownFormats)
{
    // 0, 3, 4 and 5 are taken as they are, while -1, 6 and 99 become 7. Text that is no number
    // reads as 0. A missing or empty attribute gives 7 in a normal read, but under an overlay
    // leaves the record's value alone.
    const struct
    {
        const char* attribute;   // null: no attribute at all
        bool overlay;
        int32_t expected;       // the record starts at 2
    } cases[] = {
        {"3", false, 3},   {"0", false, 0},      {"5", false, 5},  {"6", false, 7},
        {"-1", false, 7},  {"abc", false, 0},    {"", false, 7},   {nullptr, false, 7},
        {nullptr, true, 2}, {"", true, 2},       {"4", true, 4},   {"99", true, 7},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.attribute ? test.attribute : "(none)") << " overlay "
                                        << test.overlay);
        // A null entry builds an element without the attribute, which is a different input from an
        // attribute with empty text.
        const QString text = test.attribute
                                 ? QStringLiteral("<FileFormat channelType=\"%1\"/>").arg(QLatin1String(test.attribute))
                                 : QStringLiteral("<FileFormat/>");
        auto document = parse(text);
        ASSERT_TRUE(document);
        FileFormatData record;
        // No normal read in the table expects 2, so finding it afterwards means that the read left
        // the field untouched.
        record.channelType = 2;
        if (test.overlay) {
            // The overlay applies through the lifetime of this object, so the read must stay
            // inside the same block; the next case then starts without it.
            LoadableFromXML::OverlayScope overlay;
            record.read(*document->getRoot());
        } else {
            record.read(*document->getRoot());
        }
        EXPECT_EQ(record.channelType, test.expected);
    }
}

TEST(FileFormatDataTest, WritesChannelTypeAndReadsItBack)
{
    FileFormatData record;
    EXPECT_EQ(record.channelType, 7);
    for (int32_t value : {0, 4, 7}) {
        record.channelType = value;
        AdvXMLParser::Document document(QStringLiteral("FileFormat"));
        record.write(*document.getRoot());
        record.write(*document.getRoot());   // the second write replaces, never adds
        const AttributeList attributes = attributesOf(*document.getRoot());
        ASSERT_EQ(attributes.size(), 1u);
        EXPECT_EQ(attributes[0].first, QStringLiteral("channelType"));
        EXPECT_EQ(attributes[0].second, QString::number(value));
        FileFormatData back;
        // 1 is neither the default nor one of the values written, so a read that did nothing could
        // not pass.
        back.channelType = 1;
        back.read(*document.getRoot());
        EXPECT_EQ(back.channelType, value);
    }
}

// ----------------------------------------------------------- SoundFileReader

TEST_F(SoundFileTest, ReaderReadsRewindsAndScalesFloatFilesOnRequest)
{
    const QString file = path("reader.wav");
    std::vector<float> signal(200);
    // Even positions are negative, odd ones positive, and each fifth value is doubled. The first
    // sample is therefore -0.25 * 2 = -0.5, which is also the peak that the scaled read below
    // relies on.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (i % 2 ? 0.25f : -0.25f) * (i % 5 == 0 ? 2.0f : 1.0f);
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, wavFloat, 2, 32000, signal));
    SoundFile sound;
    ASSERT_TRUE(sound.open(file, SFM_READ));
    SoundFileReader reader(sound);
    EXPECT_EQ(reader.getSampleRate(), 32000);
    EXPECT_EQ(reader.getNumChannels(), 2);

    std::vector<float> floats(200);
    ASSERT_EQ(reader.readFloat(floats.data(), 100), 100);
    EXPECT_EQ(floats, signal);
    // At the end of the file a read returns 0 frames, which is how a caller knows to stop.
    EXPECT_EQ(reader.readFloat(floats.data(), 100), 0);

    // The reads so far have used up the file, so each further look at the first frame needs a
    // rewind.
    reader.rewind();
    // One frame holds a value for each channel, so a stereo read of one frame needs room for two
    // shorts.
    short plain[2];
    ASSERT_EQ(reader.readShort(plain, 1), 1);
    // Unscaled, integer reads of a float file take the values as they are
    // (-0.5 becomes 0); scaled, the file's peak (0.5) becomes full scale.
    EXPECT_EQ(plain[0], 0);
    reader.setFloatScaling(true);
    reader.rewind();
    short scaled[2];
    ASSERT_EQ(reader.readShort(scaled, 1), 1);
    // -0.5 divided by the peak 0.5 is -1.0, close to -32768 as a short; the bound leaves room for
    // rounding.
    EXPECT_LT(scaled[0], -32000);
    reader.setFloatScaling(false);
    reader.rewind();
    short again[2];
    ASSERT_EQ(reader.readShort(again, 1), 1);
    EXPECT_EQ(again[0], plain[0]);

    // An integer file ignores the request.
    const QString pcm = path("reader16.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(pcm, wav16, 1, 8000, {0.5f}));
    SoundFile sound16;
    ASSERT_TRUE(sound16.open(pcm, SFM_READ));
    SoundFileReader reader16(sound16);
    reader16.setFloatScaling(true);
    short half = 0;
    ASSERT_EQ(reader16.readShort(&half, 1), 1);
    // 0.5 * 32768 is 16384. Had scaling been applied, this single sample would be its own peak and
    // come back near 32767.
    EXPECT_NEAR(half, 16384, 1);
}
