/*
 * Checks a summary of an audio time line in five levels, holding maximum, minimum and rms for
 * blocks of 256 to 65536 frames, against values worked out from the samples themselves. A test
 * puts a signal into an in-memory source, builds a pyramid over it, changes the source's samples
 * and then tells the pyramid which range changed; the source comes first because the pyramid reads
 * new frames from it. Block values are compared either with plain statistics within a small rms
 * tolerance or bit for bit with a second, freshly built pyramid. The source counts the frames it
 * hands out, so a count reset just before a step tells what that step cost. Peak files, drawing
 * columns, recording and kept undo states are checked by the same means.
 */
#include "Audio/PeakPyramid.h"
#include "Support/AudioTestSupport.h"
#include "Audio/DataSources.h"
#include "Audio/WaveViewLoadListener.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

using AudioTestSupport::RecordingSink;

namespace {

// A time line held in memory; one value per frame means channel 0. Counts
// what is read so that tests can tell a patch from a rebuild.
class PyramidMemorySource : public WaveViewModelDataSource
{
public:
    // Values are interleaved frame by frame. The default is an empty mono time line, which the
    // recording test fills bit by bit. A channel count of zero would divide by zero in
    // getNumFrames.
    explicit PyramidMemorySource(std::vector<float> values = {}, int channelCount = 1)
        : samples(std::move(values)), channels(channelCount)
    {
    }

    // Worked out from the vector at each call, so a test that inserts or erases samples changes
    // the length without further notice. Values that do not fill a whole frame are dropped by the
    // division.
    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size() / static_cast<size_t>(channels)); }
    int32_t getNumChannels() override { return channels; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return 44100; }
    // Frames before the start or past the end come out as zeros, negative starts included. The
    // buffer needs count values for a single channel, count times channels otherwise.
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool) override
    {
        ++reads;
        // Counts the frames asked for, even those outside the time line; the narrow column test
        // relies on this.
        framesRead += count;
        const int64_t frames = getNumFrames();
        for (int32_t i = 0; i < count; ++i) {
            // Widened before the addition, so a start near the int32 limit cannot overflow.
            const int64_t frame = static_cast<int64_t>(start) + i;
            const bool inside = frame >= 0 && frame < frames;
            // A single-channel read takes channel 0, in line with getChannelSelection.
            for (int c = 0; c < (singleChannel ? 1 : channels); ++c) {
                const float v = inside ? samples[static_cast<size_t>(frame * channels + c)] : 0.0f;
                // One value per frame is packed tightly, otherwise the frame's channels lie side
                // by side. Frame 3, channel 1 of a stereo read goes to index 7.
                out[singleChannel ? i : static_cast<int64_t>(i) * channels + c] = v;
            }
        }
    }

    // Needed after build, which reads the audio itself and would hide what the step under test
    // reads.
    void resetCounts()
    {
        reads = 0;
        framesRead = 0;
    }

    // Public because the tests play the editor and change it directly. The pyramid is not told by
    // this; the matching patch call has to follow.
    std::vector<float> samples;
    int channels;
    int reads = 0;
    // In frames, not values: a stereo frame counts once.
    int64_t framesRead = 0;
};


// Kept apart from getBlockSize so that the pyramid's own sizes are checked too. Four blocks of one
// level make up one of the next.
const uint32_t blockSizes[PeakPyramid::levelCount] = {256, 1024, 4096, 16384, 65536};

std::vector<float> mono(int32_t frames, uint32_t seed)
{
    return AudioTestSupport::makeSignal(frames, 1, seed);
}

// The pyramid holds one value per frame, so for a stereo source this is the signal its blocks have
// to match.
std::vector<float> channel0(const PyramidMemorySource& source)
{
    std::vector<float> out;
    for (size_t i = 0; i < source.samples.size(); i += static_cast<size_t>(source.channels))
        out.push_back(source.samples[i]);
    return out;
}

// Maximum and minimum stay float because they are compared exactly; rms is a double because it is
// compared with a tolerance.
struct BlockTruth
{
    float max;
    float min;
    double rms;
};

// The range is half-open and must hold at least one frame, as the rms divides by its length.
BlockTruth truthOf(const std::vector<float>& values, size_t first, size_t end)
{
    // Starting from the far ends instead of zero lets a block of negative samples keep its
    // negative maximum: -0.5 and -0.2 give -0.2, not 0.
    BlockTruth t{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0.0};
    double sum = 0.0;
    for (size_t i = first; i < end; ++i) {
        t.max = std::max(t.max, values[i]);
        t.min = std::min(t.min, values[i]);
        sum += static_cast<double>(values[i]) * values[i];
    }
    t.rms = std::sqrt(sum / static_cast<double>(end - first));
    return t;
}

// The fixed part covers blocks near silence, where a relative bound alone would shrink to nothing.
// For an rms of 0.5 the allowed difference is 2e-6 + 5e-6 = 7e-6.
bool rmsClose(double actual, double expected)
{
    return std::fabs(actual - expected) <= 2e-6 + 1e-5 * std::fabs(expected);
}

// Every level of the pyramid against block statistics worked out here from
// the signal itself.
::testing::AssertionResult summarises(const PeakPyramid& p, const std::vector<float>& signal)
{
    // The frame count includes the tail that fills no block, so it is the whole signal's length,
    // not a multiple of 256.
    if (p.getFrameCount() != static_cast<int32_t>(signal.size()))
        return ::testing::AssertionFailure() << "frameCount " << p.getFrameCount() << ", signal " << signal.size();
    for (int k = 0; k < PeakPyramid::levelCount; ++k) {
        const size_t block = blockSizes[k];
        // Rounds down, leaving an incomplete last block out: 1000 frames give 3 blocks at level 0
        // and none at level 1.
        const size_t blocks = signal.size() / block;
        const PeakPyramid::Level& level = p.getLevel(k);
        if (level.maxima.size() != blocks || level.minima.size() != blocks || level.rms.size() != blocks)
            return ::testing::AssertionFailure() << "level " << k << " has " << level.maxima.size() << " blocks, "
                                                 << blocks << " expected";
        for (size_t i = 0; i < blocks; ++i) {
            const BlockTruth t = truthOf(signal, i * block, (i + 1) * block);
            // Extremes are copies of samples and must match exactly; rms comes out of rounded
            // float sums and may differ slightly.
            if (level.maxima[i] != t.max || level.minima[i] != t.min || !rmsClose(level.rms[i], t.rms))
                return ::testing::AssertionFailure()
                       << "level " << k << " block " << i << ": max " << level.maxima[i] << "/" << t.max << " min "
                       << level.minima[i] << "/" << t.min << " rms " << level.rms[i] << "/" << t.rms;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isEmpty(const PeakPyramid& p)
{
    // An empty pyramid reports a largest amplitude of 1, not 0. A time line shorter than one block
    // reports 1 as well, so the frame count is what tells the two apart.
    if (p.getFrameCount() != 0 || p.getMaxAmplitude() != 1.0f)
        return ::testing::AssertionFailure() << "frameCount " << p.getFrameCount() << ", maxAmplitude "
                                             << p.getMaxAmplitude();
    for (int k = 0; k < PeakPyramid::levelCount; ++k) {
        const PeakPyramid::Level& level = p.getLevel(k);
        if (!level.maxima.empty() || !level.minima.empty() || !level.rms.empty())
            return ::testing::AssertionFailure() << "level " << k << " is not empty";
    }
    return ::testing::AssertionSuccess();
}

// Parts of the range outside the signal are ignored, and an empty range gives 0.
float bruteMaxAbs(const std::vector<float>& values, int64_t first, int64_t end)
{
    float peak = 0.0f;
    for (int64_t i = std::max<int64_t>(first, 0); i < std::min<int64_t>(end, static_cast<int64_t>(values.size())); ++i)
        peak = std::max(peak, std::fabs(values[static_cast<size_t>(i)]));
    return peak;
}

// A file that cannot be opened gives a null array, which then fails the size checks of the
// callers.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when every byte was taken. WriteOnly truncates, so nothing of a longer file at the path
// remains, and the file is closed on return and can be read at once.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

uint32_t wordAt(const QByteArray& bytes, int offset)
{
    // Unsigned, so bytes from 0x80 up do not turn negative and spill ones into the higher bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    // Low byte first, put together by hand so that the result does not depend on the machine's
    // byte order. The top byte is widened because shifting 128 or more by 24 would overflow an
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

float floatAt(const QByteArray& bytes, int offset)
{
    // The bits are copied into a float rather than read through a cast pointer, which the aliasing
    // rules do not allow.
    const uint32_t bits = wordAt(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The reverse of wordAt: 4095 becomes the bytes FF 0F 00 00. The array must already reach to
// offset + 4.
void putWord(QByteArray& bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A peak file laid out by hand, every value 0.5.
QByteArray handMadePeakFile(int32_t frames, const std::vector<uint32_t>& counts)
{
    // The header takes 28 bytes: frame count at 0, largest amplitude at 4 and the five block sizes
    // from 8 to 27.
    QByteArray bytes(28, '\0');
    putWord(bytes, 0, static_cast<uint32_t>(frames));
    putWord(bytes, 4, 0x3F000000u);
    for (int k = 0; k < 5; ++k)
        putWord(bytes, 8 + 4 * k, blockSizes[k]);
    // One section for each count handed in, so a complete file needs five counts, zeros included.
    for (uint32_t count : counts) {
        // A level is its block count followed by three floats per block, 12 bytes each. With 18
        // blocks that makes 4 + 216 = 220 bytes.
        QByteArray level(static_cast<int>(4 + 12 * count), '\0');
        putWord(level, 0, count);
        for (uint32_t i = 0; i < 3 * count; ++i)
            putWord(level, 4 + 4 * static_cast<int>(i), 0x3F000000u);
        bytes += level;
    }
    return bytes;
}

} // namespace

TEST(PeakPyramidTest, BuildSummarisesTheCompleteBlocksOfEveryLevel)
{
    struct Case
    {
        int32_t frames;
        int channels;
        // Expected complete blocks per level, the frame count divided by the block size and
        // rounded down.
        size_t blocks[PeakPyramid::levelCount];
    };
    const Case cases[] = {
        {0, 1, {0, 0, 0, 0, 0}},
        {255, 1, {0, 0, 0, 0, 0}},
        {256, 1, {1, 0, 0, 0, 0}},
        {1000, 1, {3, 0, 0, 0, 0}},   // the last 232 frames are not summarised
        {4096, 2, {16, 4, 1, 0, 0}},  // one value per frame: channel 0
        {70000, 1, {273, 68, 17, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " channels");
        PyramidMemorySource source(AudioTestSupport::makeSignal(c.frames, c.channels, 7), c.channels);
        PeakPyramid pyramid(&source);
        ASSERT_TRUE(pyramid.build(nullptr));
        for (int k = 0; k < PeakPyramid::levelCount; ++k) {
            EXPECT_EQ(pyramid.getBlockSize(k), blockSizes[k]);
            EXPECT_EQ(pyramid.getLevel(k).maxima.size(), c.blocks[k]) << "level " << k;
        }
        const std::vector<float> signal = channel0(source);
        EXPECT_TRUE(summarises(pyramid, signal));
        // Level 0 has the smallest blocks and so reaches furthest: 70000 frames give 273 * 256 =
        // 69888, leaving 112 in the tail. That the frames read equal this number shows that the
        // higher levels cause no reads of their own.
        const int64_t summarised = static_cast<int64_t>(c.blocks[0]) * 256;
        // The tail does not count towards the largest amplitude, and without a complete block the
        // value stays at 1.
        EXPECT_EQ(pyramid.getMaxAmplitude(), summarised ? bruteMaxAbs(signal, 0, summarised) : 1.0f);
        // Every summarised frame is read exactly once.
        EXPECT_EQ(source.framesRead, summarised);
    }
}

TEST(PeakPyramidTest, BuildShowsItsTextReportsProgressAndStopsWhenCancelled)
{
    // 4106 frames make 16 complete level-0 blocks, with a tail of 10 that gets no progress report.
    PyramidMemorySource source(mono(4096 + 10, 3));
    PeakPyramid pyramid(&source);

    RecordingSink sink;
    ASSERT_TRUE(pyramid.build(&sink));
    EXPECT_EQ(sink.textIds, std::vector<int>{62});   // "Loading peak data"
    // Asserted because the loop below would otherwise pass on an empty list.
    ASSERT_EQ(sink.progress.size(), 16u);
    // Progress is reported as the share done before a block, so it runs 0, 6.25 and so on up to
    // 93.75; 100 is not among the values.
    for (size_t i = 0; i < sink.progress.size(); ++i)
        EXPECT_DOUBLE_EQ(sink.progress[i], i * 100.0 / 16);

    RecordingSink cancelling;
    cancelling.cancelAtCall = 4;
    // The first build has already read the audio and would count twice.
    source.resetCounts();
    EXPECT_FALSE(pyramid.build(&cancelling));
    EXPECT_EQ(cancelling.progress.size(), 4u);
    // Blocks are read many at a time: the cancelled build reads no further
    // than the read it was in.
    EXPECT_EQ(source.framesRead, 16 * 256);
    // A cancelled build leaves nothing that could pass for a summary.
    EXPECT_TRUE(isEmpty(pyramid));

    // Built again first, since the cancelled build left the pyramid empty and clear would have
    // nothing to remove.
    ASSERT_TRUE(pyramid.build(nullptr));
    pyramid.clear();
    EXPECT_TRUE(isEmpty(pyramid));
}

TEST(PeakPyramidTest, PeakFileHasTheFieldsInOrderAndReadsBackEqual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 1000 frames leave levels 1 to 4 without blocks, while 70000 frames put at least one block on
    // every level.
    for (const int32_t frames : {1000, 70000}) {
        SCOPED_TRACE(frames);
        PyramidMemorySource source(mono(frames, 11));
        PeakPyramid written(&source);
        ASSERT_TRUE(written.build(nullptr));
        // Characters outside Latin-1: the path must reach the file system whole.
        const QString path = dir.filePath(QStringLiteral("Пики ✓ %1.pk").arg(frames));
        ASSERT_TRUE(written.writePeakFile(path));

        const QByteArray bytes = readWholeFile(path);
        // An empty level still takes its four-byte count, so 1000 frames give 28 + 5 * 4 + 3 * 12
        // = 84 bytes.
        qint64 size = 28;
        for (uint32_t b : blockSizes)
            size += 4 + 12 * static_cast<qint64>(frames / b);
        // Asserted because the offsets read below rely on this size.
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(static_cast<int32_t>(wordAt(bytes, 0)), frames);
        EXPECT_EQ(floatAt(bytes, 4), written.getMaxAmplitude());
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(wordAt(bytes, 8 + 4 * k), blockSizes[k]);
        int offset = 28;
        for (int k = 0; k < 5; ++k) {
            const PeakPyramid::Level& level = written.getLevel(k);
            const uint32_t count = wordAt(bytes, offset);
            // The count from the file must match before it is used to index the level's arrays.
            ASSERT_EQ(count, level.maxima.size());
            offset += 4;
            // The three arrays follow one another whole: all maxima, then all minima, then all rms
            // values.
            for (const std::vector<float>* array : {&level.maxima, &level.minima, &level.rms}) {
                // The offset runs on across arrays and levels, so one missing or extra value
                // shifts everything after it.
                for (uint32_t i = 0; i < count; ++i, offset += 4)
                    ASSERT_EQ(floatAt(bytes, offset), (*array)[i]) << "level " << k << " value " << i;
            }
        }

        // The pattern looks at the ending alone. A mangled name would be listed and differ, and a
        // second file with this ending would make the list too long.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*%1.pk").arg(frames)}, QDir::Files),
                  QStringList{QFileInfo(path).fileName()});
        PeakPyramid read(&source);
        // Reset before reading, so that reads still at zero afterwards shows the file alone was
        // enough.
        source.resetCounts();
        ASSERT_TRUE(read.readPeakFile(path));
        EXPECT_EQ(source.reads, 0);
        EXPECT_EQ(read.getFrameCount(), frames);
        EXPECT_EQ(read.getMaxAmplitude(), written.getMaxAmplitude());
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(read.getBlockSize(k), blockSizes[k]);
            // Plain equality will do here, since the floats are stored with their full bits.
            EXPECT_EQ(read.getLevel(k).maxima, written.getLevel(k).maxima);
            EXPECT_EQ(read.getLevel(k).minima, written.getLevel(k).minima);
            EXPECT_EQ(read.getLevel(k).rms, written.getLevel(k).rms);
        }
        // Without a source the length cannot be checked, the rest still is.
        PeakPyramid detached(nullptr);
        EXPECT_TRUE(detached.readPeakFile(path));
        EXPECT_EQ(detached.getFrameCount(), frames);
    }
}

TEST(PeakPyramidTest, PeakFilesThatDoNotFitAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 5000 frames: 19, 4 and 1 blocks on the first three levels.
    PyramidMemorySource source(mono(5000, 5));
    PeakPyramid original(&source);
    ASSERT_TRUE(original.build(nullptr));
    const QString goodPath = dir.filePath(QStringLiteral("good.pk"));
    ASSERT_TRUE(original.writePeakFile(goodPath));
    const QByteArray good = readWholeFile(goodPath);
    // 24 blocks in all, so the file has 28 + 20 + 288 = 336 bytes. The cases below cut or extend
    // it by known amounts.
    ASSERT_EQ(good.size(), 28 + 5 * 4 + 12 * (19 + 4 + 1));

    // A fixed seed gives the same bytes at each run, so a failure can be repeated.
    std::mt19937 random(99);
    QByteArray garbage(good.size(), '\0');
    for (char& c : garbage)
        c = static_cast<char>(random() & 0xFF);

    struct Case
    {
        const char* what;
        QByteArray bytes;   // null: no file at all
    };
    // Works on a copy with one word replaced, so the good bytes stay intact for the other cases
    // and for the final check.
    auto patched = [&](int offset, uint32_t value) {
        QByteArray b = good;
        putWord(b, offset, value);
        return b;
    };
    // Offset 8 + 8 is the block size of level 2, and offset 28 the block count of level 0. 4999
    // frames have the same 19, 4 and 1 blocks as 5000, so the source's length alone gives that
    // case away. The hand-made file holds 18 + 4 + 1 + 1 = 24 blocks and so has the right size as
    // well.
    const Case cases[] = {
        {"no file", QByteArray()},
        {"empty file", QByteArray("")},
        {"header cut short", good.left(20)},
        {"last byte missing", good.left(good.size() - 1)},
        {"a block's worth of bytes missing", good.left(good.size() - 12)},
        {"one byte too many", good + QByteArray(1, '\0')},
        {"a block too many", good + QByteArray(12, '\0')},
        {"block size of level 2 is 4095", patched(8 + 8, 4095)},
        {"block sizes of another layout", patched(8, 512)},
        {"level 0 counts 18 blocks", patched(28, 18)},
        // Self-consistent and of the right size, but not the block counts of 5000 frames.
        {"a block moved from level 0 to level 3", handMadePeakFile(5000, {18, 4, 1, 1, 0})},
        {"summarises 4999 frames (same size, other length)", patched(0, 4999)},
        {"negative frame count", patched(0, 0xFFFFFFFFu)},
        {"largest amplitude not a number", patched(4, 0x7FC00000u)},
        {"largest amplitude infinite", patched(4, 0x7F800000u)},
        {"random bytes of the right size", garbage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("case.pk"));
        // The cases share one path; without this, a case meant to have no file could find the one
        // before it.
        QFile::remove(path);
        // An array made from "" is empty but not null, so that case does create a file, of zero
        // bytes.
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(writeAll(path, c.bytes));
        }
        PeakPyramid pyramid(&source);
        // Filled first, so the check for emptiness proves that a refused file also discards what
        // was there before.
        ASSERT_TRUE(pyramid.build(nullptr));
        EXPECT_FALSE(pyramid.readPeakFile(path));
        EXPECT_TRUE(isEmpty(pyramid));
    }

    // A folder is no peak file either.
    PeakPyramid pyramid(&source);
    EXPECT_FALSE(pyramid.readPeakFile(dir.path()));
    EXPECT_TRUE(isEmpty(pyramid));
    // The untouched file still reads.
    EXPECT_TRUE(pyramid.readPeakFile(goodPath));
}

TEST(PeakPyramidTest, WritingAPeakFileReportsFailureAndReplacesWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PyramidMemorySource source(mono(3000, 1));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));

    // The parent folder does not exist, and the writer is expected to fail rather than create it.
    EXPECT_FALSE(pyramid.writePeakFile(dir.filePath(QStringLiteral("missing/peaks.pk"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/peaks.pk"))));
    // A folder standing at the target path must make the write fail and must survive it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_FALSE(pyramid.writePeakFile(dir.filePath(QStringLiteral("folder"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());

    // An existing (longer) file is replaced, not overwritten in part.
    const QString path = dir.filePath(QStringLiteral("peaks.pk"));
    // The new file needs 28 + 20 + 12 * (11 + 2) = 204 bytes. Had the old 10000 bytes been
    // overwritten in place, the leftover would make the size wrong and the read below fail.
    ASSERT_TRUE(writeAll(path, QByteArray(10000, 'x')));
    ASSERT_TRUE(pyramid.writePeakFile(path));
    PeakPyramid read(&source);
    EXPECT_TRUE(read.readPeakFile(path));
    EXPECT_EQ(read.getLevel(0).maxima, pyramid.getLevel(0).maxima);
    // Folders are left out of this listing. A single name shows that no helper file stays behind,
    // from the failed writes either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("peaks.pk")});
}

TEST(PeakPyramidTest, AlignedDeleteRemovesBlocksWithoutReadingAudio)
{
    PyramidMemorySource source(mono(4096 + 100, 21));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    ASSERT_EQ(pyramid.getLevel(0).maxima.size(), 16u);

    // Frames 512 to 1023 are level-0 blocks 2 and 3, so 14 of the 16 blocks remain. They are no
    // whole level-1 block, so from level 1 up the blocks must be formed anew from level 0.
    source.samples.erase(source.samples.begin() + 512, source.samples.begin() + 1024);
    source.resetCounts();
    pyramid.deleteRange(FrameRange(512, 1024));
    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(pyramid.getLevel(0).maxima.size(), 14u);
    EXPECT_TRUE(summarises(pyramid, source.samples));
}

TEST(PeakPyramidTest, EveryPatchAgreesWithAFreshBuild)
{
    enum Kind { Delete, Insert, Replace, Update, Crop };
    // For an insert, start and end describe the new frames in the time line after the edit; for
    // the other kinds the range is in the time line before it.
    struct Case
    {
        const char* what;
        Kind kind;
        int32_t start;
        int32_t end;
        int32_t inserted;    // replace only
        // Counted in whole level-0 blocks. Deleting 1000 to 1300 leaves 139700 frames or 545
        // blocks; the edit starts in block 3, so blocks 0 to 2 are kept and 542 are read. Updating
        // the same range touches blocks 3, 4 and 5 and moves nothing, so 3 are read. When both the
        // start and the shift are multiples of 256, later blocks move along unread.
        int64_t framesRead;  // audio read by the patch
    };
    // 140000 frames: 546 level-0 blocks, 224 frames of tail, 2 level-4 blocks.
    const Case cases[] = {
        {"aligned delete", Delete, 512, 1024, 0, 0},
        {"aligned delete of a level-4 block", Delete, 65536, 131072, 0, 0},
        {"unaligned delete recomputes from its block on", Delete, 1000, 1300, 0, (545 - 3) * 256},
        {"delete up to the end", Delete, 130000, 140000, 0, 0},
        {"aligned insert reads only the new frames", Insert, 4096, 6144, 0, 2048},
        {"aligned insert before the tail", Insert, 139776, 140032, 0, 256},
        {"unaligned insert", Insert, 100, 400, 0, 548 * 256},
        {"insert at the end", Insert, 140000, 140300, 0, 2 * 256},
        {"aligned replace", Replace, 1024, 2048, 512, 512},
        {"aligned replace by nothing", Replace, 1024, 2048, 0, 0},
        {"unaligned replacement length", Replace, 1024, 2048, 300, (544 - 4) * 256},
        {"update inside blocks", Update, 1000, 1300, 0, 3 * 256},
        {"aligned update", Update, 512, 1024, 0, 512},
        {"update of the tail's last block", Update, 139700, 140000, 0, 256},
        {"aligned crop", Crop, 1024, 66560, 0, 0},
        {"unaligned crop", Crop, 100, 70000, 0, 273 * 256},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyramidMemorySource source(mono(140000, 1));
        PeakPyramid pyramid(&source);
        ASSERT_TRUE(pyramid.build(nullptr));

        std::vector<float>& s = source.samples;
        // Long enough for either use: an insert or update takes the length of the range, a replace
        // takes the inserted count, which may be smaller or zero.
        const std::vector<float> fresh = mono(std::max(c.end - c.start, c.inserted), random());
        switch (c.kind) {
        case Delete:
            s.erase(s.begin() + c.start, s.begin() + std::min<size_t>(c.end, s.size()));
            break;
        case Insert:
            s.insert(s.begin() + c.start, fresh.begin(), fresh.begin() + (c.end - c.start));
            break;
        case Replace:
            s.erase(s.begin() + c.start, s.begin() + c.end);
            // Goes in where the removed stretch began, so what follows moves by inserted minus
            // removed frames.
            s.insert(s.begin() + c.start, fresh.begin(), fresh.begin() + c.inserted);
            break;
        case Update:
            std::copy(fresh.begin(), fresh.begin() + (c.end - c.start), s.begin() + c.start);
            break;
        case Crop:
            // The kept frames are copied out before the assignment drops the old ones.
            s = std::vector<float>(s.begin() + c.start, s.begin() + c.end);
            break;
        }
        // After the build and before the patch, so the count covers the patch and the computing it
        // puts off.
        source.resetCounts();
        switch (c.kind) {
        case Delete: pyramid.deleteRange(FrameRange(c.start, c.end)); break;
        case Insert: pyramid.insertRange(FrameRange(c.start, c.end)); break;
        case Replace: pyramid.replaceRange(FrameRange(c.start, c.end), c.inserted); break;
        case Update: pyramid.updateRange(FrameRange(c.start, c.end)); break;
        case Crop: pyramid.cropToRange(FrameRange(c.start, c.end)); break;
        }
        // Comes before the count is checked, because it asks for every level and so makes the
        // pyramid compute blocks the patch left open.
        EXPECT_TRUE(summarises(pyramid, s));
        EXPECT_EQ(source.framesRead, c.framesRead);
    }
}

TEST(PeakPyramidTest, PatchesWhoseRangeMissesTheNewLengthStillEndCorrect)
{
    // The range handed to a patch need not agree with what the source did;
    // the pyramid must still end up summarising the source.
    struct Case
    {
        const char* what;
        int32_t unchanged;     // leading frames the edit left alone
        int32_t framesAfter;   // the source's new length
        // A plain function pointer will do, since the lambdas capture nothing.
        void (*patch)(PeakPyramid&);
    };
    const Case cases[] = {
        {"update far behind the old end after the source grew", 1000, 3000,
         [](PeakPyramid& p) { p.updateRange(FrameRange(2048, 2304)); }},
        {"aligned delete of one block while two went", 0, 1000 - 512,
         [](PeakPyramid& p) { p.deleteRange(FrameRange(0, 256)); }},
        {"aligned insert of one block while the source grew by three", 256, 1000 + 768,
         [](PeakPyramid& p) { p.insertRange(FrameRange(256, 512)); }},
        {"aligned crop to more than is left", 0, 300,
         [](PeakPyramid& p) { p.cropToRange(FrameRange(0, 512)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyramidMemorySource source(mono(1000, 71));
        PeakPyramid pyramid(&source);
        ASSERT_TRUE(pyramid.build(nullptr));
        const std::vector<float> fresh = mono(c.framesAfter, 72);
        // Keeps the leading frames the edit left alone and takes the rest from the new signal,
        // starting at the same index. With 256 kept and 1768 wanted, frames 256 to 1767 are new.
        // The kept count must not exceed the new length.
        source.samples.resize(static_cast<size_t>(c.unchanged));
        source.samples.insert(source.samples.end(), fresh.begin() + static_cast<ptrdiff_t>(source.samples.size()),
                              fresh.end());
        c.patch(pyramid);
        EXPECT_TRUE(summarises(pyramid, source.samples));
    }
}

TEST(PeakPyramidTest, RecordedFramesGiveTheSamePyramidAsABuild)
{
    struct Case
    {
        const char* what;
        int32_t before;     // frames summarised before recording starts
        bool editFirst;     // an unaligned delete before recording
        int32_t recorded;
    };
    const Case cases[] = {
        {"recording into an empty pyramid", 0, false, 70000},
        {"after a file of 1000 frames", 1000, false, 5000},
        {"after a file ending inside blocks of every level", 65536 + 3 * 4096 + 2 * 1024 + 300, false, 70000},
        {"after an edit", 20000, true, 3000},
    };
    // Sizes below, at and above one block, so that block borders fall both at the end of a chunk
    // and inside one. From an empty pyramid, 1 + 255 completes a block exactly and 256 then fills
    // the next by itself.
    const int32_t chunks[] = {1, 255, 256, 1000, 4410, 77, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyramidMemorySource source(mono(c.before, 8));
        PeakPyramid pyramid(&source);
        ASSERT_TRUE(pyramid.build(nullptr));
        if (c.editFirst) {
            source.samples.erase(source.samples.begin() + 1000, source.samples.begin() + 1300);
            // Shifts the later frames by 300, which is no multiple of 256, so recording starts on
            // a pyramid whose blocks from 3 on no longer hold.
            pyramid.deleteRange(FrameRange(1000, 1300));
        }
        const std::vector<float> recorded = mono(c.recorded, 9);
        size_t done = 0;
        for (size_t i = 0; done < recorded.size(); ++i) {
            // The last chunk is cut to what is left of the recording.
            const size_t n = std::min<size_t>(static_cast<size_t>(chunks[i % 7]), recorded.size() - done);
            source.samples.insert(source.samples.end(), recorded.begin() + static_cast<ptrdiff_t>(done),
                                  recorded.begin() + static_cast<ptrdiff_t>(done + n));
            // Gets the same frames that were just added to the source, so that both agree on the
            // length when the chunk is taken in.
            pyramid.appendSamples(recorded.data() + done, static_cast<int32_t>(n));
            done += n;
        }
        EXPECT_TRUE(summarises(pyramid, source.samples));
    }
}

TEST(PeakPyramidTest, RecordedNegativeBlocksKeepTheirTrueMaximum)
{
    std::vector<float> samples = mono(4096 + 50, 4);
    // Pushes every sample to -0.05 or below, so no block's true maximum can come near zero.
    for (float& s : samples)
        s = -0.05f - std::fabs(s);
    PyramidMemorySource source;
    PeakPyramid recorded(&source);
    // Chunks of 100 do not divide 256, so blocks are put together from several calls.
    for (size_t done = 0; done < samples.size(); done += 100) {
        const size_t n = std::min<size_t>(100, samples.size() - done);
        source.samples.insert(source.samples.end(), samples.begin() + static_cast<ptrdiff_t>(done),
                              samples.begin() + static_cast<ptrdiff_t>(done + n));
        recorded.appendSamples(samples.data() + done, static_cast<int32_t>(n));
    }
    PeakPyramid built(&source);
    ASSERT_TRUE(built.build(nullptr));
    // 4146 frames complete 16, 4 and 1 blocks; the two highest levels have none to compare.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_FALSE(recorded.getLevel(k).maxima.empty());
        EXPECT_EQ(recorded.getLevel(k).maxima, built.getLevel(k).maxima);
        // A running maximum that started from 0 would show up here as 0. The small slack allows
        // for rounding at the bound.
        EXPECT_LT(recorded.getLevel(k).maxima[0], -0.05f + 1e-6f);
    }
    EXPECT_TRUE(summarises(recorded, samples));
}

TEST(PeakPyramidTest, PeakInRangeComesFromTheBlocksItTouches)
{
    // 4196 frames: 16 complete blocks.
    PyramidMemorySource source(mono(4196, 13));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    struct Case
    {
        int32_t start;
        int32_t end;
        bool found;
        int32_t firstBlock;
        int32_t endBlock;
    };
    // Both ends are rounded down to a block border. For 100 to 1000 that gives blocks 0 to 3, end
    // excluded, so frames 0 to 767 count, including the first hundred, while 768 to 999 do not. A
    // range left without a block, or reaching past the last complete one, is not answered.
    const Case cases[] = {
        {0, 0, false, 0, 0},       // empty
        {10, 5, false, 0, 0},      // reversed
        {10, 200, false, 0, 0},    // inside one block
        {300, 511, false, 0, 0},   // inside block 1
        {0, 256, true, 0, 1},
        {100, 1000, true, 0, 3},   // from the start block up to the end block
        {256, 4196, true, 1, 16},
        {0, 4352, false, 0, 0},    // reaches beyond the last complete block
        {-500, 512, true, 0, 2},   // nothing before the time line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.start << ", " << c.end << ")");
        // No peak of absolute values can be -1, so a result that was not written is noticed.
        float peak = -1.0f;
        EXPECT_EQ(pyramid.getPeakInRange(FrameRange(c.start, c.end), peak), c.found);
        if (c.found) {
            EXPECT_EQ(peak, bruteMaxAbs(source.samples, c.firstBlock * 256, c.endBlock * 256));
        }
    }
}

TEST(PeakPyramidTest, MaxAbsAmplitudeIsExactForAnyRange)
{
    struct Case
    {
        int channels;
        int32_t frames;
    };
    for (const Case& c : {Case{1, 70000}, Case{2, 50000}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        std::vector<float> samples = AudioTestSupport::makeSignal(c.frames, c.channels, 17);
        for (float& s : samples)
            s *= 0.5f;
        // Loud samples in a partial block, in the tail and, for stereo, only in channel 1.
        samples[static_cast<size_t>(257 * c.channels + c.channels - 1)] = -0.99f;
        // In mono this is frame 69995; in stereo, index 99995 is channel 1 of frame 49997. Both
        // lie behind the last complete block.
        samples[samples.size() - 5] = 0.97f;
        PyramidMemorySource source(samples, c.channels);
        PeakPyramid pyramid(&source);
        ASSERT_TRUE(pyramid.build(nullptr));

        // Fixed ranges for the edge cases: empty, reversed, outside on either side, inside one
        // block and exactly one block.
        std::vector<std::pair<int32_t, int32_t>> ranges = {
            {0, 0}, {10, 20}, {257, 258}, {250, 260}, {0, c.frames}, {-100, c.frames + 100},
            {c.frames - 50, c.frames}, {256, 512}, {1, 65537}, {c.frames, c.frames + 10}, {5, 3},
        };
        std::mt19937 random(3);
        std::uniform_int_distribution<int32_t> position(-300, c.frames + 300);
        for (int i = 0; i < 200; ++i) {
            const int32_t a = position(random);
            // Odd rounds give spans under 600 frames, which may lie within a block or two, even
            // rounds up to 60000. The end stops 300 past the time line, which the start cannot
            // exceed, so it is not before the start.
            const int32_t b = std::min(c.frames + 300, a + static_cast<int32_t>(random() % (i % 2 ? 600 : 60000)));
            ranges.push_back({a, b});
        }
        for (const auto& r : ranges) {
            // Taken over all channels, unlike the pyramid's levels, and clipped to the time line;
            // empty and reversed ranges therefore expect 0.
            float expected = 0.0f;
            for (int64_t f = std::max(r.first, 0); f < std::min(r.second, c.frames); ++f)
                for (int ch = 0; ch < c.channels; ++ch)
                    expected = std::max(expected, std::fabs(samples[static_cast<size_t>(f * c.channels + ch)]));
            ASSERT_EQ(pyramid.getMaxAbsAmplitude(FrameRange(r.first, r.second)), expected)
                << "[" << r.first << ", " << r.second << ")";
        }
    }

    // Mono: whole blocks come from level 0, only the ends from the audio.
    PyramidMemorySource source(mono(70000, 2));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    source.resetCounts();
    // Both ends are multiples of 256, so level 0 answers alone. Only the frames read matter here,
    // and the result is dropped.
    pyramid.getMaxAbsAmplitude(FrameRange(256, 65536));
    EXPECT_EQ(source.framesRead, 0);
    pyramid.getMaxAbsAmplitude(FrameRange(200, 65600));
    // Frames 200 to 255 and 65536 to 65599 lie outside the whole blocks. The call before added
    // nothing to the count.
    EXPECT_EQ(source.framesRead, 56 + 64);
    // Stereo reads the audio in chunks of a second.
    PyramidMemorySource stereo(AudioTestSupport::makeSignal(50000, 2, 2), 2);
    PeakPyramid stereoPyramid(&stereo);
    ASSERT_TRUE(stereoPyramid.build(nullptr));
    stereo.resetCounts();
    stereoPyramid.getMaxAbsAmplitude(FrameRange(0, 50000));
    // At 44100 frames a second, 50000 frames take one read of 44100 and one of 5900. All are read
    // because the levels hold channel 0 and cannot speak for channel 1.
    EXPECT_EQ(stereo.reads, 2);
    EXPECT_EQ(stereo.framesRead, 50000);
}

TEST(PeakPyramidTest, WideColumnsComeFromTheLevelThatFitsTheirWidth)
{
    // Louder towards the end, so that a column's peak tells which frames it covered.
    const int32_t frames = 300000;
    std::vector<float> samples = mono(frames, 31);
    // A steady rise makes a column taken from the wrong blocks differ clearly from its neighbours.
    for (int32_t i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] *= static_cast<float>(i + 1) / frames;
    PyramidMemorySource source(samples);
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));

    // The expected level is the one with the largest block still smaller than the column: width
    // 1024 uses 256-frame blocks, and from 1025 on it uses those of 1024.
    struct Case
    {
        int32_t width;
        int level;
    };
    const Case cases[] = {
        {257, 0}, {300, 0}, {1024, 0}, {1025, 1}, {5000, 2}, {16384, 2},
        {16385, 3}, {65536, 3}, {65537, 4}, {200000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " frames per column");
        const int64_t block = blockSizes[c.level];
        const int64_t blocks = frames / block;
        std::vector<WaveColumn> ring(64);
        const int32_t written = pyramid.fillColumns(c.width, 0, 64, 0, ring.data(), WaveColumnRingPosition{64, 0});
        int32_t expectedColumns = 0;
        for (int64_t j = 0; j < 64; ++j, ++expectedColumns) {
            // The column's first frame rounds down to a block. With width 300, column 1 spans
            // frames 300 to 599 and so takes blocks 1 and 2, frames 256 to 767.
            const int64_t first = c.width * j / block;
            // The end rounds up but stops at the last complete block, so the tail adds nothing to
            // a wide column.
            const int64_t end = std::min(blocks, (c.width * j + c.width + block - 1) / block);
            // Columns that begin behind the last complete block are not written. With width 65537,
            // column 4 starts at 262148, in block 4 of a level holding blocks 0 to 3, so four
            // columns are expected.
            if (first >= end)
                break;
            const BlockTruth t = truthOf(samples, static_cast<size_t>(first * block), static_cast<size_t>(end * block));
            // A wide column shows the largest rms among its blocks, not the rms over its whole
            // stretch.
            double rms = 0.0;
            for (int64_t i = first; i < end; ++i)
                rms = std::max(rms, truthOf(samples, static_cast<size_t>(i * block),
                                            static_cast<size_t>((i + 1) * block)).rms);
            const WaveColumn& column = ring[static_cast<size_t>(j)];
            ASSERT_EQ(column.max, t.max) << "column " << j;
            ASSERT_EQ(column.min, t.min) << "column " << j;
            ASSERT_TRUE(rmsClose(column.rms, rms)) << "column " << j;
            // The column reports its own exact borders, not the block borders its values were
            // taken from.
            ASSERT_EQ(column.firstFrame, c.width * j);
            ASSERT_EQ(column.endFrame, c.width * j + c.width);
        }
        EXPECT_EQ(written, expectedColumns);
    }
}

TEST(PeakPyramidTest, NarrowColumnsComeFromTheAudio)
{
    PyramidMemorySource source(mono(3000, 41));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    // 256 belongs here although it equals a level-0 block: levels are used from 257 on.
    for (const int32_t width : {1, 100, 255, 256}) {
        SCOPED_TRACE(width);
        std::vector<WaveColumn> ring(10);
        source.resetCounts();
        // Columns 5 to 14; the last ones of the wider widths lie partly past the end.
        EXPECT_EQ(pyramid.fillColumns(width, 5, 15, 5, ring.data(), WaveColumnRingPosition{10, 0}), 10);
        // At width 256 the ten columns reach frame 3840, past the 3000 there are. Frames beyond
        // the end are still requested and read as zeros, so the count is the full ten widths.
        EXPECT_EQ(source.framesRead, 10 * width);
        std::vector<float> padded = source.samples;
        // Copies what the source returns past its end. The widest column ends 840 frames beyond
        // it, well within the 4000 added.
        padded.resize(padded.size() + 4000, 0.0f);
        for (int32_t j = 5; j < 15; ++j) {
            const WaveColumn& column = ring[static_cast<size_t>(j - 5)];
            const BlockTruth t = truthOf(padded, static_cast<size_t>(width * j), static_cast<size_t>(width * j + width));
            EXPECT_EQ(column.max, t.max) << j;
            EXPECT_EQ(column.min, t.min) << j;
            EXPECT_TRUE(rmsClose(column.rms, t.rms)) << j;
            EXPECT_EQ(column.firstFrame, width * j);
            EXPECT_EQ(column.endFrame, width * j + width);
        }
    }
    // Columns that start past the end of the time line give nothing.
    std::vector<WaveColumn> ring(4);
    // The first column asked for starts at 12 * 256 = 3072, behind the last of the 3000 frames.
    EXPECT_EQ(pyramid.fillColumns(256, 12, 16, 12, ring.data(), WaveColumnRingPosition{4, 0}), 0);
}

TEST(PeakPyramidTest, ColumnsGoToTheirSlotsOfTheRing)
{
    PyramidMemorySource source(mono(100000, 51));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    // One width read from the audio and one taken from level 0, so that both ways of filling place
    // their columns alike.
    for (const int32_t width : {100, 512}) {
        SCOPED_TRACE(width);
        // The ring's first column 10 lives in slot 5 of 8.
        std::vector<WaveColumn> ring(8);
        for (WaveColumn& c : ring)
            c.firstFrame = -1;
        // Twenty columns are asked for, but a ring of 8 starting at column 10 has room for 10 to
        // 17.
        EXPECT_EQ(pyramid.fillColumns(width, 10, 30, 10, ring.data(), WaveColumnRingPosition{8, 5}), 8);
        // Slots wrap around: columns 10 to 12 go to slots 5 to 7, and column 13 starts again at
        // slot 0.
        for (int32_t j = 10; j < 18; ++j)
            EXPECT_EQ(ring[static_cast<size_t>((j - 10 + 5) % 8)].firstFrame, width * j) << j;
        // A later range of the same ring.
        for (WaveColumn& c : ring)
            c.firstFrame = -1;
        // The ring still starts at column 10 in slot 5, so column 13 belongs to slot (13 - 10 + 5)
        // % 8 = 0 and column 14 to slot 1.
        EXPECT_EQ(pyramid.fillColumns(width, 13, 15, 10, ring.data(), WaveColumnRingPosition{8, 5}), 2);
        EXPECT_EQ(ring[0].firstFrame, width * 13);
        EXPECT_EQ(ring[1].firstFrame, width * 14);
        // The end column is excluded, so the slot of column 15 keeps its marker.
        EXPECT_EQ(ring[2].firstFrame, -1);
    }
}

TEST(PeakPyramidTest, ColumnLevelIsInDecibelsFromMinus150To0)
{
    struct Case
    {
        float value;
        float db;
    };
    // The level follows the magnitude, 20 * log10 of it, held between -150 and 0: -0.25 gives
    // about -12.04 and 2.0 gives 0 instead of 6.02.
    const Case cases[] = {
        {0.0f, -150.0f},                          // silence
        {0.5f, static_cast<float>(20 * std::log10(0.5))},
        {-0.25f, static_cast<float>(20 * std::log10(0.25))},
        {1.0f, 0.0f},
        {2.0f, 0.0f},                             // above full scale
        {1e-10f, -150.0f},                        // below the floor
    };
    // A hundred equal samples per case and a column width of 100 put exactly one case into each
    // column. With constant samples, peak and rms agree on the level.
    std::vector<float> samples;
    for (const Case& c : cases)
        samples.insert(samples.end(), 100, c.value);
    PyramidMemorySource source(samples);
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    std::vector<WaveColumn> ring(std::size(cases));
    ASSERT_EQ(pyramid.fillColumns(100, 0, static_cast<int32_t>(ring.size()), 0, ring.data(),
                                  WaveColumnRingPosition{static_cast<int32_t>(ring.size()), 0}),
              static_cast<int32_t>(ring.size()));
    for (size_t i = 0; i < ring.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_NEAR(ring[i].levelDb, cases[i].db, 1e-4);
    }

    // A silent stretch summarised by a level.
    PyramidMemorySource silent(std::vector<float>(20000, 0.0f));
    PeakPyramid quiet(&silent);
    ASSERT_TRUE(quiet.build(nullptr));
    WaveColumn column;
    // Width 5000 takes its values from level 2, where 20000 frames fill four blocks. Zero must
    // reach the floor by this way too, not turn into minus infinity.
    ASSERT_EQ(quiet.fillColumns(5000, 0, 1, 0, &column, WaveColumnRingPosition{1, 0}), 1);
    EXPECT_EQ(column.levelDb, -150.0f);
    EXPECT_EQ(column.max, 0.0f);
}

TEST(PeakPyramidTest, ReadFramesGivesOneValuePerFrame)
{
    PyramidMemorySource source(AudioTestSupport::makeSignal(1000, 2, 61), 2);
    PeakPyramid pyramid(&source);
    // Leftover values and a wrong size show whether the vector is resized and overwritten. The
    // pyramid is not built here, as the frames come straight from the source.
    std::vector<float> out(3, 9.0f);
    pyramid.readFrames(FrameRange(990, 1010), out);
    ASSERT_EQ(out.size(), 20u);
    // Frames 990 to 999 exist and are taken from channel 0, hence the factor 2; the ten after them
    // lie past the end and must be zero.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], i < 10 ? source.samples[static_cast<size_t>((990 + i) * 2)] : 0.0f);
    source.resetCounts();
    // An empty range has to clear what the previous call left and must not reach the source.
    pyramid.readFrames(FrameRange(50, 50), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(source.reads, 0);
}

namespace {

// Level-0 statistics of one block as the pyramid defines them: eight lanes
// over the block, the frames after the last group of eight in lane 0, the
// lanes then combined from 0 to 7.
float laneSumOfSquares(const float* values, size_t count)
{
    // Float addition rounds at each step, so the order of summing decides the last bits. The lanes
    // stay float; a double would give other results.
    float lanes[8] = {};
    size_t i = 0;
    // Takes full groups of eight: for 100 values, 12 groups cover 96, and the last four go to lane
    // 0 below.
    for (; i + 8 <= count; i += 8)
        for (size_t l = 0; l < 8; ++l)
            lanes[l] += values[i + l] * values[i + l];
    for (; i < count; ++i)
        lanes[0] += values[i] * values[i];
    float sum = 0.0f;
    for (float lane : lanes)
        sum += lane;
    return sum;
}

// Stricter than ==, since it tells 0.0 from -0.0, and it also accepts a NaN with the same bits.
bool samePeakBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bit for bit what a pyramid built afresh over the source holds.
::testing::AssertionResult equalsFresh(const PeakPyramid& p, PyramidMemorySource& source)
{
    // This build reads the source and raises its counters, so a caller has to check its own counts
    // first.
    PeakPyramid fresh(&source);
    if (!fresh.build(nullptr))
        return ::testing::AssertionFailure() << "the fresh build failed";
    if (p.getFrameCount() != fresh.getFrameCount() || !samePeakBits(p.getMaxAmplitude(), fresh.getMaxAmplitude()))
        return ::testing::AssertionFailure() << "frameCount " << p.getFrameCount() << "/" << fresh.getFrameCount()
                                             << ", maxAmplitude " << p.getMaxAmplitude() << "/"
                                             << fresh.getMaxAmplitude();
    for (int k = 0; k < PeakPyramid::levelCount; ++k) {
        // Asking for the level makes the pyramid compute whatever its patches left open.
        const PeakPyramid::Level& a = p.getLevel(k);
        const PeakPyramid::Level& b = fresh.getLevel(k);
        if (a.maxima.size() != b.maxima.size())
            return ::testing::AssertionFailure() << "level " << k << ": " << a.maxima.size() << " blocks, fresh "
                                                 << b.maxima.size();
        for (size_t i = 0; i < a.maxima.size(); ++i)
            if (!samePeakBits(a.maxima[i], b.maxima[i]) || !samePeakBits(a.minima[i], b.minima[i])
                || !samePeakBits(a.rms[i], b.rms[i]))
                return ::testing::AssertionFailure() << "level " << k << " block " << i << ": rms " << a.rms[i]
                                                     << "/" << b.rms[i];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(PeakPyramidTest, SumsOfSquaresFollowTheEightLaneOrder)
{
    // Values whose squares differ widely in size, so that another order of
    // summing gives other bits.
    std::vector<float> samples = mono(4096 + 300, 77);
    // Seven shares no factor with eight, so the loud samples wander through all the lanes instead
    // of staying in one.
    for (size_t i = 0; i < samples.size(); i += 7)
        samples[i] *= 1000.0f;
    PyramidMemorySource source(samples);
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    const PeakPyramid::Level& base = pyramid.getLevel(0);
    ASSERT_EQ(base.rms.size(), 17u);
    for (size_t b = 0; b < base.rms.size(); ++b) {
        const float sum = laneSumOfSquares(samples.data() + b * 256, 256);
        // Multiplying by 1/256 gives the same bits as dividing by 256, because a power of two is
        // exact in float.
        EXPECT_TRUE(samePeakBits(base.rms[b], std::sqrt(sum * (1.0f / 256.0f)))) << "block " << b;
    }
    // Columns of the audio itself, with frames left over after the lanes.
    for (const int32_t width : {1, 7, 100, 255}) {
        SCOPED_TRACE(width);
        std::vector<WaveColumn> ring(3);
        ASSERT_EQ(pyramid.fillColumns(width, 2, 5, 2, ring.data(), WaveColumnRingPosition{3, 0}), 3);
        for (int32_t j = 2; j < 5; ++j) {
            // The division by the width in the check below must stay a division: 1/7 or 1/100 is
            // not exact in float, and multiplying by it could change the last bit.
            const float sum = laneSumOfSquares(samples.data() + width * j, static_cast<size_t>(width));
            EXPECT_TRUE(samePeakBits(ring[static_cast<size_t>(j - 2)].rms, std::sqrt(sum / static_cast<float>(width))))
                << "column " << j;
        }
    }
}

TEST(PeakPyramidTest, ChainedPatchesGiveExactlyTheFreshPyramid)
{
    // Patches on top of patches whose blocks were partly computed, partly
    // not: every level, rms included, stays bit for bit the fresh one.
    PyramidMemorySource source(mono(3 * 65536 + 5000, 91));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    std::mt19937 random(17);
    // The six grids are single frames and the block size of each level, so that edits fall on
    // borders of every kind.
    const int32_t grids[] = {1, 256, 1024, 4096, 16384, 65536};
    // Gives a value from 0 to below the limit, rounded down to a random grid: 5000 on a grid of
    // 1024 becomes 4096. A limit of zero or less gives 0.
    auto pick = [&](int32_t limit) {
        const int32_t grid = grids[random() % 6];
        return limit <= 0 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(limit)) / grid * grid;
    };
    std::vector<float>& s = source.samples;
    for (int step = 0; step < 150; ++step) {
        const int32_t total = static_cast<int32_t>(s.size());
        // The added one lets an edit start at the very end of the time line.
        const int32_t a = pick(total + 1);
        const int32_t b = std::min(total, a + pick(30000));
        // The length can come out as 0, which makes an insert do nothing and a replace a plain
        // delete.
        const std::vector<float> fresh = mono(pick(30000), random());
        // The number chosen must match both the order of the names and the cases below. Under
        // 80000 frames just insert and replace are drawn, so that the time line does not dwindle
        // away.
        const int kind = static_cast<int>(random() % (total > 400000 ? 4 : total < 80000 ? 2 : 5));
        const char* names[] = {"insert", "replace", "update", "delete", "crop"};
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << names[kind] << " [" << a << ", " << b << ")");
        switch (kind) {
        case 0:
            s.insert(s.begin() + a, fresh.begin(), fresh.end());
            pyramid.insertRange(FrameRange(a, a + static_cast<int32_t>(fresh.size())));
            break;
        case 1:
            s.erase(s.begin() + a, s.begin() + b);
            s.insert(s.begin() + a, fresh.begin(), fresh.end());
            pyramid.replaceRange(FrameRange(a, b), static_cast<int32_t>(fresh.size()));
            break;
        case 2:
            // New samples repeat when the range is longer than the fresh signal. An empty one
            // stands for silence and also avoids a remainder by zero.
            for (int32_t i = a; i < b; ++i)
                s[static_cast<size_t>(i)] = fresh.empty() ? 0.0f : fresh[static_cast<size_t>(i) % fresh.size()];
            pyramid.updateRange(FrameRange(a, b));
            break;
        case 3:
            s.erase(s.begin() + a, s.begin() + b);
            pyramid.deleteRange(FrameRange(a, b));
            break;
        case 4: {
            // Cuts less than a quarter of the length from the end, and not below the start, so the
            // range cannot be reversed.
            const int32_t end = std::max(a, total - pick(total / 4));
            s = std::vector<float>(s.begin() + a, s.begin() + end);
            pyramid.cropToRange(FrameRange(a, end));
            break;
        }
        }
        // Now and then something asks for a little, leaving the rest to be
        // computed later.
        if (step % 3 == 0) {
            // A range near the end may reach past the last complete block and get no answer. That
            // is fine, as the call is made only to have a few blocks computed.
            float peak = 0.0f;
            const int32_t at = pick(static_cast<int32_t>(s.size()) + 1);
            pyramid.getPeakInRange(FrameRange(at, at + 5000), peak);
        }
        // Checked at intervals because the comparison computes every open block; at each step it
        // would leave no partly computed pyramid for the next patch to work on.
        if (step % 5 == 4) {
            ASSERT_TRUE(equalsFresh(pyramid, source));
        }
    }
    EXPECT_TRUE(equalsFresh(pyramid, source));
}

TEST(PeakPyramidTest, EditsReadNothingUntilAskedAndThenOnlyWhatIsAsked)
{
    // Long enough that a request near its middle is far from both ends.
    const int32_t frames = 12 * 65536 * 4 + 1000;
    PyramidMemorySource source(mono(frames, 33));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));

    // Every later block holds other frames now.
    source.samples.erase(source.samples.begin() + 1000, source.samples.begin() + 1300);
    source.resetCounts();
    pyramid.deleteRange(FrameRange(1000, 1300));
    EXPECT_EQ(source.framesRead, 0);
    // The new length is known at once, although no block after the edit has been computed.
    EXPECT_EQ(pyramid.getFrameCount(), frames - 300);

    // Blocks before the edit are kept.
    float peak = 0.0f;
    // Blocks 0 to 2 end at frame 768, just before block 3, in which the edit starts at frame 1000.
    ASSERT_TRUE(pyramid.getPeakInRange(FrameRange(0, 768), peak));
    EXPECT_EQ(peak, bruteMaxAbs(source.samples, 0, 768));
    EXPECT_EQ(source.framesRead, 0);

    // A column range in the middle computes its blocks and their
    // neighbourhood, not the tail.
    std::vector<WaveColumn> ring(8);
    const int32_t width = 2000;
    // The column that holds the middle frame, number 786 for this length.
    const int32_t column = frames / 2 / width;
    ASSERT_EQ(pyramid.fillColumns(width, column, column + 8, column, ring.data(), WaveColumnRingPosition{8, 0}), 8);
    EXPECT_GT(source.framesRead, 0);
    // A loose bound: more than the 16000 frames of the eight columns may be computed along with
    // them, but far from everything.
    EXPECT_LE(source.framesRead, frames / 2);
    for (int32_t j = 0; j < 8; ++j) {
        // 2000 frames wide: from level 1, 1024-frame blocks.
        const int32_t start = (column + j) * width;
        // Widened to level-1 borders: column 786 spans frames 1572000 to 1573999, and its blocks
        // run from 1571840 up to 1574912.
        const BlockTruth t = truthOf(source.samples, static_cast<size_t>(start / 1024 * 1024),
                                     static_cast<size_t>((start + width + 1023) / 1024 * 1024));
        EXPECT_EQ(ring[static_cast<size_t>(j)].max, t.max) << j;
        EXPECT_EQ(ring[static_cast<size_t>(j)].min, t.min) << j;
    }

    // Asking for everything computes the rest: every block from the edit's
    // on, each once.
    for (int k = 0; k < PeakPyramid::levelCount; ++k)
        pyramid.getLevel(k);
    const int64_t blocks = (frames - 300) / 256;
    // Blocks 0 to 2 lie before the edit and were kept. The count includes what the columns needed,
    // so computing one of those blocks again would exceed it.
    EXPECT_EQ(source.framesRead, (blocks - 3) * 256);
    EXPECT_TRUE(equalsFresh(pyramid, source));
}

TEST(PeakPyramidTest, KeptStatesComeBackWithoutReadingAudio)
{
    // An edit and its undo on the source with the pyramid following through
    // PeakPyramidEdit, as the commands do.
    struct Case
    {
        const char* what;
        void (*edit)(std::vector<float>&);
        void (*patch)(PeakPyramid&);
        // Stands ready for when no kept state fits; otherwise the earlier state is put back
        // without it.
        void (*undo)(PeakPyramid&);
        bool changedBetween;   // the pyramid is patched between edit and undo
    };
    // The build and the last case show both ways round: an undo normally restores, even where its
    // own function would read everything, while a change in between forces the patch. In the third
    // case nothing is removed and 50 frames go in at 700, so its undo is a delete.
    const Case cases[] = {
        {"unaligned delete",
         [](std::vector<float>& s) { s.erase(s.begin() + 1000, s.begin() + 1300); },
         [](PeakPyramid& p) { p.deleteRange(FrameRange(1000, 1300)); },
         [](PeakPyramid& p) { p.insertRange(FrameRange(1000, 1300)); }, false},
        {"unaligned crop, undone by a build",
         [](std::vector<float>& s) { s = std::vector<float>(s.begin() + 100, s.end() - 3000); },
         [](PeakPyramid& p) { p.cropToRange(FrameRange(100, 140000 - 3000)); },
         [](PeakPyramid& p) { p.build(nullptr); }, false},
        {"replace by another length",
         [](std::vector<float>& s) { std::fill_n(s.insert(s.begin() + 700, 50, 0.0f), 50, 0.25f); },
         [](PeakPyramid& p) { p.replaceRange(FrameRange(700, 700), 50); },
         [](PeakPyramid& p) { p.deleteRange(FrameRange(700, 750)); }, false},
        {"changed between: the undo patches",
         [](std::vector<float>& s) { s.erase(s.begin() + 1000, s.begin() + 1300); },
         [](PeakPyramid& p) { p.deleteRange(FrameRange(1000, 1300)); },
         [](PeakPyramid& p) { p.insertRange(FrameRange(1000, 1300)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loudest samples lie in what the edits remove.
        std::vector<float> original = mono(140000, 5);
        // Frame 1100 lies in the deleted stretch 1000 to 1299, and frame 50 before the crop's
        // start at 100. The largest amplitude thus has to come back along with the blocks.
        original[1100] = 0.99f;
        original[50] = -0.995f;
        PyramidMemorySource source(original);
        PeakPyramid pyramid(&source);
        ASSERT_TRUE(pyramid.build(nullptr));
        // One object serves edit, undo and redo, since it carries the kept states from one call to
        // the next.
        PeakPyramidEdit edit;

        c.edit(source.samples);
        // Copied now because the undo below overwrites the source, and the redo needs these
        // samples again.
        const std::vector<float> edited = source.samples;
        edit.forward(&pyramid, c.patch);
        // Also has every level computed, so that the state kept when the undo comes is complete
        // and the redo need not read.
        ASSERT_TRUE(equalsFresh(pyramid, source));
        // The samples in this range have not changed, but telling the pyramid so is enough to make
        // the state kept before the edit unusable for the undo.
        if (c.changedBetween)
            pyramid.updateRange(FrameRange(0, 10));

        source.samples = original;
        source.resetCounts();
        edit.backward(&pyramid, c.undo);
        // Reading may be put off until a level is asked for, so without this call the count could
        // be zero for the wrong reason.
        pyramid.getLevel(0);
        // No reads when the kept state came back, some when the undo had to patch.
        EXPECT_EQ(source.framesRead == 0, !c.changedBetween);
        ASSERT_TRUE(equalsFresh(pyramid, source));

        // The redo gets back what was computed after the edit.
        source.samples = edited;
        source.resetCounts();
        edit.forward(&pyramid, c.patch);
        pyramid.getLevel(0);
        // A change between edit and undo costs the redo its kept state as well.
        EXPECT_EQ(source.framesRead == 0, !c.changedBetween);
        ASSERT_TRUE(equalsFresh(pyramid, source));
    }

    // A state of another length than the source's is refused.
    PyramidMemorySource source(mono(5000, 6));
    PeakPyramid pyramid(&source);
    ASSERT_TRUE(pyramid.build(nullptr));
    // Describes 5000 frames, while the source has 4000 by the time it is offered back.
    const PeakPyramid::State state = pyramid.saveState();
    source.samples.resize(4000);
    pyramid.deleteRange(FrameRange(4000, 5000));
    const uint64_t generation = pyramid.getGeneration();
    EXPECT_FALSE(pyramid.restoreState(state));
    // A refusal must leave the pyramid as it is, and an unchanged generation shows that it does
    // not count as a change.
    EXPECT_EQ(pyramid.getGeneration(), generation);
    EXPECT_TRUE(equalsFresh(pyramid, source));
    // A state that was never saved holds nothing to restore and is refused as well.
    EXPECT_FALSE(pyramid.restoreState(PeakPyramid::State()));
}
