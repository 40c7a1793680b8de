/*
 * Checks the twelve sample-layout policies that a file store hands out by index: how one is chosen
 * from a bit depth and a channel format, and how it then counts, converts, reads, writes and
 * copies frames. Reads map a known signal through segment lists, playback reads need a sync first
 * to open their handles, and recording tests set the device options before the recording file is
 * prepared. Several output buffers are prefilled with a marker value, so that a write too many, or
 * one left out, shows up.
 */
#include "Audio/FileManagerPolicies.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/WaveViewLoadListener.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

using namespace FileManagerTestSupport;
using namespace FileManagerPolicies;

namespace {

// The index is three times the channel group plus the sample type. The groups are mono, stereo,
// left only and right only; the types are 16-bit, 32-bit integer and float. Row 3, column 2 is
// therefore 2 * 3 + 2 = 8. 24-bit input shares the float policies, and channel formats 4 and 5
// share the stereo ones with format 1.
TEST(FileManagerPoliciesTest, SelectPolicyIndexFollowsTheTableAndTreatsBadArgumentsAsSixteenBitMono)
{
    // Rows: 16-bit, 24-bit, 32-bit integer, float; columns: channel formats 0..5.
    const int32_t expected[4][6] = {
        {0, 3, 6, 9, 3, 3},
        {2, 5, 8, 11, 5, 5},
        {1, 4, 7, 10, 4, 4},
        {2, 5, 8, 11, 5, 5},
    };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(selectPolicyIndex(row, column), expected[row][column]) << row << "," << column;
    // A bad row falls back to the 16-bit row but the column still counts, so (-1, 1) gives 3,
    // 16-bit stereo, and not 0.
    EXPECT_EQ(selectPolicyIndex(-1, 1), 3);
    EXPECT_EQ(selectPolicyIndex(4, 1), 3);
    // A bad column falls back to mono while the row still counts, so (2, 6) gives 1, 32-bit
    // integer mono.
    EXPECT_EQ(selectPolicyIndex(2, 6), 1);
    EXPECT_EQ(selectPolicyIndex(2, -1), 1);
}

TEST(FileManagerPoliciesTest, PoliciesStandInIndexOrderWithTheirTypeAndFileChannels)
{
    StoreFixture fixture;
    // channels is what the policy's file holds, not what the device delivers. Policies 6 to 11
    // keep one side of two-channel input, so they report one channel just as the mono policies 0
    // to 2 do.
    struct Case { int bits; int format; int channels; bool stereoFade; };
    const Case cases[12] = {
        {16, 0x10002, 1, false}, {32, 0x10004, 1, false}, {32, 0x10006, 1, false},
        {16, 0x10002, 2, true},  {32, 0x10004, 2, true},  {32, 0x10006, 2, true},
        {16, 0x10002, 1, false}, {32, 0x10004, 1, false}, {32, 0x10006, 1, false},
        {16, 0x10002, 1, false}, {32, 0x10004, 1, false}, {32, 0x10006, 1, false},
    };
    for (int i = 0; i < 12; ++i) {
        FileManagerPolicy* policy = fixture.store->getPolicy(i);
        ASSERT_NE(policy, nullptr);
        EXPECT_EQ(policy->owner, fixture.store.get());
        EXPECT_EQ(policy->bitsPerSample(), cases[i].bits) << i;
        EXPECT_EQ(policy->soundFileFormat(), cases[i].format) << i;
        EXPECT_EQ(policy->numChannels(), cases[i].channels) << i;
    }
    EXPECT_EQ(fixture.store->getPolicy(12), nullptr);
    EXPECT_EQ(fixture.store->getPolicy(-1), nullptr);
    // Before any format both the recording and the playback policy are the 16-bit mono one.
    EXPECT_EQ(fixture.store->getRecordingPolicy(), fixture.store->getPolicy(0));
    EXPECT_EQ(fixture.store->getPlaybackPolicy(), fixture.store->getPolicy(0));
}

TEST(FileManagerPoliciesTest, BytesToFramesDividesByTheRecordedFrameSize)
{
    StoreFixture fixture;
    // 16-bit mono 2 bytes a frame; 16-bit two-channel data and 32-bit mono 4; 32-bit two-channel 8.
    const int32_t expected[12] = {2048, 1024, 1024, 1024, 512, 512, 1024, 512, 512, 1024, 512, 512};
    // The left-only and right-only policies divide by a two-channel frame although their files
    // have one channel, because the bytes counted are those the device delivered. For 16-bit left
    // only, index 6, that is 4096 / 4 = 1024.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(fixture.store->getPolicy(i)->bytesToFrames(4096), expected[i]) << i;
        EXPECT_EQ(fixture.store->getPolicy(i)->bytesToFrames(0), 0) << i;
        EXPECT_EQ(fixture.store->getPolicy(i)->bytesToFrames(-8), 0) << i;
    }
    EXPECT_EQ(fixture.store->getPolicy(Index16BitStereo)->bytesToFrames(7), 1);
}

TEST(FileManagerPoliciesTest, ConvertToFloatScalesEachLayout)
{
    StoreFixture fixture;
    const short s16[] = {32767, -32768, 32767, -32767, 32767, 32767, 100, -200};
    const int s32[] = {2147483647, 2147483647, -2147483647 - 1, 0};
    const float f32[] = {0.5f, -0.25f, 1.5f, 0.75f};
    // Integers are divided by their largest positive value, so the lowest 16-bit value comes out
    // just beyond -1. Two channels are averaged: 100 and -200 give -100 / 65534, and the floats
    // 1.5 and 0.75 give 1.125. The pair of 32-bit maximum values must give 1.0, which a sum held
    // in a 32-bit integer could not, as it would overflow.
    struct Case { int policy; const void* data; int bytes; int frames; std::vector<double> expected; };
    const Case cases[] = {
        {Index16BitMono, s16, 4, 2, {1.0, -32768.0 / 32767.0}},
        {Index16BitStereo, s16 + 2, 4, 1, {0.0}},
        {Index16BitStereo, s16 + 4, 4, 1, {1.0}},
        {Index16BitStereo, s16 + 6, 4, 1, {-100.0 / 65534.0}},
        {Index16BitLeftOnly, s16 + 6, 4, 1, {100.0 / 32767.0}},
        {Index16BitRightOnly, s16 + 6, 4, 1, {-200.0 / 32767.0}},
        {Index32BitStereo, s32, 8, 1, {1.0}},
        {Index32BitMono, s32 + 2, 4, 1, {-2147483648.0 / 2147483647.0}},
        {Index32BitRightOnly, s32 + 2, 8, 1, {0.0}},
        {IndexFloatMono, f32, 8, 2, {0.5, -0.25}},
        {IndexFloatStereo, f32, 16, 2, {0.125, 1.125}},
        {IndexFloatLeftOnly, f32 + 2, 8, 1, {1.5}},   // float data is not clipped
        {IndexFloatRightOnly, f32 + 2, 8, 1, {0.75}},
    };
    for (const Case& c : cases) {
        std::vector<float> dst(c.expected.size() + 1, 42.0f);
        EXPECT_TRUE(fixture.store->getPolicy(c.policy)->convertToFloat(c.data, c.bytes, dst.data(), c.frames));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(dst[i], static_cast<float>(c.expected[i])) << "policy " << c.policy << " frame " << i;
        EXPECT_EQ(dst.back(), 42.0f) << "policy " << c.policy;
    }
    EXPECT_FLOAT_EQ(-32768.0f / 32767.0f, -1.0000305f);
}

TEST(FileManagerPoliciesTest, ConvertToFloatNeverReadsPastTheBlock)
{
    StoreFixture fixture;
    const short block[] = {1000, 2000};
    std::vector<float> dst(8, 42.0f);
    // The caller asks for more frames than the 4 bytes hold: one stereo frame only.
    fixture.store->getPolicy(Index16BitStereo)->convertToFloat(block, 4, dst.data(), 8);
    EXPECT_FLOAT_EQ(dst[0], static_cast<float>(3000.0 / 65534.0));
    // The seven frames the block cannot supply keep their old contents and are not zeroed, so a
    // caller cannot count on silence there.
    for (size_t i = 1; i < dst.size(); ++i)
        EXPECT_EQ(dst[i], 42.0f);
}

// Reading through a segment list: three sources of a known signal mapped in
// pieces onto a time line.
class FileManagerPolicyReadTest : public ::testing::Test
{
protected:
    // The file is stored as float, so reads can be compared with signal for exact equality. It
    // becomes source 0, the id the segment lists below refer to.
    void SetUp() override
    {
        signal = AudioTestSupport::makeSignal(1000, 2, 7);
        ASSERT_TRUE(fixture.openSignal(QStringLiteral("a.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000, signal));
    }
    // delivered is the number of floats the policy writes for a frame: 2 for unmixed stereo, 1 for
    // a mix, a single side or mono. Four extra floats behind the request must still hold -9 after
    // the call; they are cut off before the result is returned.
    std::vector<float> read(int policy, int32_t start, int32_t count, bool mix, const SegmentList* list,
                            int delivered)
    {
        std::vector<float> out(static_cast<size_t>(count) * delivered + 4, -9.0f);
        fixture.store->getPolicy(policy)->readFloatFrames(out.data(), start, count, mix, scratch, list);
        for (size_t i = static_cast<size_t>(count) * delivered; i < out.size(); ++i)
            EXPECT_EQ(out[i], -9.0f) << "written past the request";
        out.resize(static_cast<size_t>(count) * delivered);
        return out;
    }

    StoreFixture fixture;
    std::vector<float> signal;
    std::vector<uint8_t> scratch;
};

TEST_F(FileManagerPolicyReadTest, ReadsMapSegmentsInTimeLineOrder)
{
    // Time line: [0,100) source frames 500.., [100,150) frames 0.., [150,300) frames 700..
    SegmentList list;
    // An entry holds the time line frame where it starts, the source id, and an offset added to
    // the time line frame to get the source frame. Frame 99 reads 99 + 500 = 599, frame 100 reads
    // 100 - 100 = 0 and frame 150 reads 150 + 550 = 700. An entry ends where the next begins, and
    // the last one ends at total.
    list.entries = {{0, 0, 500}, {100, 0, -100}, {150, 0, 550}};
    list.total = 300;
    struct Case { int32_t start; int32_t count; };
    // After the whole line come a read over both joins, one inside a segment, one with a single
    // frame on each side of a join, one running 40 frames past the end, one starting 5 frames
    // before zero and one wholly past the end.
    const Case cases[] = {{0, 300}, {90, 70}, {120, 10}, {149, 2}, {260, 80}, {-5, 10}, {300, 5}};
    for (const Case& c : cases) {
        const std::vector<float> got = read(IndexFloatStereo, c.start, c.count, false, &list, 2);
        for (int32_t k = 0; k < c.count; ++k) {
            const int32_t t = c.start + k;
            for (int ch = 0; ch < 2; ++ch) {
                float expected = 0.0f;
                if (t >= 0 && t < 300) {
                    const int32_t source = t < 100 ? t + 500 : (t < 150 ? t - 100 : t + 550);
                    expected = signal[static_cast<size_t>(source) * 2 + ch];
                }
                ASSERT_EQ(got[static_cast<size_t>(k) * 2 + ch], expected)
                    << "start " << c.start << " frame " << t << " channel " << ch;
            }
        }
    }
}

TEST_F(FileManagerPolicyReadTest, ChannelStrategiesDeliverTheirLayout)
{
    // A null list reads the opened signal where it stands, here frames 10 to 59. The mix flag
    // turns stereo into one float per frame; the right-only policy is read with the flag set and
    // still gives its own channel unmixed.
    const std::vector<float> part = framesOf(signal, 2, 10, 50);
    EXPECT_EQ(read(IndexFloatStereo, 10, 50, false, nullptr, 2), part);
    EXPECT_EQ(read(IndexFloatStereo, 10, 50, true, nullptr, 1), mixOf(part));
    EXPECT_EQ(read(IndexFloatLeftOnly, 10, 50, false, nullptr, 1), channelOf(part, 0));
    EXPECT_EQ(read(IndexFloatRightOnly, 10, 50, true, nullptr, 1), channelOf(part, 1));
}

TEST_F(FileManagerPolicyReadTest, ListsStartingLaterAndShortSourcesReadAsSilenceInPlace)
{
    // A command's list starts at its range; the last segment claims frames
    // the source does not have (frames 990..1010 of a 1000-frame file).
    SegmentList list;
    // The request starts at 490, ten frames before the list does. Frames 500 to 519 read source
    // frames 0 to 19, and 520 to 529 read 990 to 999. From 530 on the source has run out, so the
    // rest must be silent although the list claims frames up to 560.
    list.entries = {{500, 0, -500}, {520, 0, 470}};
    list.total = 560;
    const std::vector<float> got = read(IndexFloatLeftOnly, 490, 70, false, &list, 1);
    for (int32_t k = 0; k < 70; ++k) {
        const int32_t t = 490 + k;
        float expected = 0.0f;
        if (t >= 500 && t < 520)
            expected = signal[static_cast<size_t>(t - 500) * 2];
        else if (t >= 520 && t + 470 < 1000)
            expected = signal[static_cast<size_t>(t + 470) * 2];
        EXPECT_EQ(got[static_cast<size_t>(k)], expected) << "frame " << t;
    }
}

TEST_F(FileManagerPolicyReadTest, SourcesThatAreMissingClosedOrOfAnotherLayoutReadAsZeros)
{
    SegmentList list;
    list.entries = {{0, 0, 0}, {10, 77, 0}, {20, 1, 0}};
    list.total = 30;
    // A mono policy over the stereo file, an unknown source, the closed recording source.
    std::vector<float> got = read(IndexFloatMono, 0, 30, false, &list, 1);
    // Even the first ten frames are silent here: a mono policy must not take the interleaved
    // samples of a stereo file for mono frames.
    EXPECT_EQ(got, std::vector<float>(30, 0.0f));
    got = read(IndexFloatStereo, 0, 30, false, &list, 2);
    EXPECT_EQ(framesOf(got, 2, 0, 10), framesOf(signal, 2, 0, 10));
    EXPECT_EQ(framesOf(got, 2, 10, 20), std::vector<float>(40, 0.0f));
}

TEST_F(FileManagerPolicyReadTest, IntegerPoliciesLeaveFloatReadsAlone)
{
    // The 3s must survive: an integer policy returns from a float read without even clearing the
    // buffer, unlike a missing source, which gives zeros.
    std::vector<float> out(20, 3.0f);
    fixture.store->getPolicy(Index16BitStereo)->readFloatFrames(out.data(), 0, 10, false, scratch, nullptr);
    EXPECT_EQ(out, std::vector<float>(20, 3.0f));
}

TEST(FileManagerPoliciesTest, PlaybackReadsUseThePlaybackHandlesInThePolicyType)
{
    StoreFixture fixture;
    std::vector<float> signal = AudioTestSupport::makeSignal(300, 2, 3);
    signal[0] = -1.0f;
    ASSERT_TRUE(fixture.openSignal(QStringLiteral("p.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, signal));
    std::vector<uint8_t> scratch;
    // Filled with 1s so that the zeros after the first read prove that silence was written, not
    // that the buffer was left alone.
    std::vector<short> shorts(20, 1);
    // No playback handle yet: silence.
    EXPECT_EQ(fixture.store->getPolicy(Index16BitStereo)->readFrames(shorts.data(), 10, 0, scratch), 10);
    EXPECT_EQ(shorts, std::vector<short>(20, 0));

    fixture.store->syncFiles(true);
    EXPECT_EQ(fixture.store->getPolicy(Index16BitStereo)->readFrames(shorts.data(), 10, 0, scratch), 10);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(shorts[static_cast<size_t>(i)], static_cast<short>(std::lround(signal[static_cast<size_t>(i)] * 32768.0f)));
    // A one-sided policy picks its channel out of the two-channel file and gives one short per
    // frame. For frame 100 that is interleaved sample 100 * 2 + 1 = 201.
    std::vector<short> right(5);
    fixture.store->getPolicy(Index16BitRightOnly)->readFrames(right.data(), 5, 100, scratch);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(right[static_cast<size_t>(i)],
                  static_cast<short>(std::lround(signal[static_cast<size_t>(100 + i) * 2 + 1] * 32768.0f)));
}

// Writes a recorded block through a recording policy chosen from the device
// options and reads the file back in its own integer type.
TEST(FileManagerPoliciesTest, RecordingPoliciesWriteTheirChannelAndTypeExactly)
{
    const int frames = 1000;
    std::vector<short> s16(frames * 2);
    // The left ramp stored here, i * 65537, reaches 65471463, an odd number above 2 to the 24th,
    // so a float on the way to the file would round it.
    std::vector<int> s32(frames * 2);
    std::vector<float> f32(frames * 2);
    for (int i = 0; i < frames; ++i) {
        s16[static_cast<size_t>(2 * i)] = static_cast<short>(i * 7 - 3000);
        s16[static_cast<size_t>(2 * i + 1)] = static_cast<short>(-i * 5);
        // Full scale at both ends must survive: no trip through float.
        s32[static_cast<size_t>(2 * i)] = i == 0 ? std::numeric_limits<int>::max() : i * 65537;
        s32[static_cast<size_t>(2 * i + 1)] = i == 0 ? std::numeric_limits<int>::min() : -i * 3;
        f32[static_cast<size_t>(2 * i)] = static_cast<float>(i) / 2048.0f;
        f32[static_cast<size_t>(2 * i + 1)] = -static_cast<float>(i) / 4096.0f;
    }
    // bitDepth and channelFormat are the row and column that selectPolicyIndex takes; fileChannels
    // and keep say what must reach the file. Format 2 keeps the left channel and format 3 the
    // right, while 1, 4 and 5 write both.
    struct Case { int bitDepth; int channelFormat; int fileChannels; int keep; };  // keep: -1 both channels
    const Case cases[] = {
        {0, 2, 1, 0}, {0, 3, 1, 1}, {0, 1, 2, -1}, {0, 4, 2, -1}, {2, 2, 1, 0}, {2, 5, 2, -1}, {2, 3, 1, 1},
        {3, 3, 1, 1}, {3, 1, 2, -1},
    };
    for (const Case& c : cases) {
        // Each case needs a new store, because preparing again in the same store keeps the file
        // already there, with its old layout.
        StoreFixture fixture;
        fixture.devices.inputBitDepthType = c.bitDepth;
        fixture.devices.inputChannelFormat3 = c.channelFormat;
        ASSERT_TRUE(fixture.store->prepareRecordingFile());
        const void* data = c.bitDepth == 0 ? static_cast<const void*>(s16.data())
                                           : (c.bitDepth == 2 ? static_cast<const void*>(s32.data())
                                                              : static_cast<const void*>(f32.data()));
        // Two channels are delivered in every case, even where one is written, so appendedFrames
        // is 1000 throughout.
        const int bytes = frames * 2 * (c.bitDepth == 0 ? 2 : 4);
        AppendResult result;
        fixture.store->appendRecordedData(data, bytes, &result);
        EXPECT_EQ(result.appendedFrames, frames);
        fixture.store->syncFiles(true);

        SF_INFO info = {};
        const QString path = fixture.store->getRecordingSource().path;
        if (c.bitDepth == 3) {
            const std::vector<float> got = AudioTestSupport::readSoundFile(path, &info);
            ASSERT_EQ(got.size(), static_cast<size_t>(frames * c.fileChannels));
            for (int i = 0; i < frames * c.fileChannels; ++i) {
                const int source = c.keep < 0 ? i : 2 * i + c.keep;
                ASSERT_EQ(got[static_cast<size_t>(i)], f32[static_cast<size_t>(source)]) << i;
            }
            EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        } else {
            const std::vector<int> got = readInts(path, &info);
            ASSERT_EQ(got.size(), static_cast<size_t>(frames * c.fileChannels));
            for (int i = 0; i < frames * c.fileChannels; ++i) {
                const int source = c.keep < 0 ? i : 2 * i + c.keep;
                // Integer reads scale 16-bit samples up to the 32-bit range, so the first left
                // sample, -3000, comes back as -3000 * 65536 = -196608000. 32-bit samples come
                // back unchanged.
                const int expected = c.bitDepth == 0 ? s16[static_cast<size_t>(source)] * 65536
                                                     : s32[static_cast<size_t>(source)];
                ASSERT_EQ(got[static_cast<size_t>(i)], expected) << "bit depth " << c.bitDepth << " format "
                                                                 << c.channelFormat << " sample " << i;
            }
            EXPECT_EQ(info.format, c.bitDepth == 0 ? SF_FORMAT_WAV | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_32);
        }
        EXPECT_EQ(info.channels, c.fileChannels);
    }
}

TEST(FileManagerPoliciesTest, CopyFileToFileMovesThirtyTwoBitSamplesExactlyInChunks)
{
    StoreFixture fixture;
    const int frames = 170000;  // more than two chunks
    std::vector<int> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = (i % 3 == 0) ? std::numeric_limits<int>::max()
                                                       : ((i % 3 == 1) ? std::numeric_limits<int>::min() : i * 997);
    SoundFile source;
    source.info.samplerate = 8000;
    source.info.channels = 1;
    source.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    ASSERT_TRUE(source.open(fixture.file(QStringLiteral("in.wav")), SFM_WRITE));
    ASSERT_EQ(source.writef_int(samples.data(), frames), frames);
    source.close(false);
    ASSERT_TRUE(source.open(fixture.file(QStringLiteral("in.wav")), SFM_READ));
    SoundFile target = SoundFile::copyInfo(source);
    ASSERT_TRUE(target.open(fixture.file(QStringLiteral("out.wav")), SFM_WRITE));

    struct CountingSink : WaveViewLoadListener {
        void beginAction(const QString&, bool) override {}
        void beginActionById(unsigned) override {}
        bool reportProgress(double) override { ++calls; return true; }
        bool isCancelled() override { return false; }
        void completed(bool) override {}
        int calls = 0;
    } sink;
    TransferProgress progress(&sink, frames);
    std::vector<uint8_t> scratch;
    EXPECT_EQ(fixture.store->getPolicy(Index32BitMono)->copyFileToFile(source, target, frames, &progress, scratch),
              frames);
    EXPECT_EQ(progress.done, frames);
    // One report per chunk: three calls for 170000 frames mean a chunk of 56667 to 84999 frames,
    // so a new chunk size or length can change this count.
    EXPECT_EQ(sink.calls, 3);
    target.close(true);
    EXPECT_EQ(readInts(fixture.file(QStringLiteral("out.wav"))), samples);
}

TEST(FileManagerPoliciesTest, CopyFileToFileRefusesFilesOfDifferentChannelCounts)
{
    StoreFixture fixture;
    LogCapture log;
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(fixture.file(QStringLiteral("s.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                                 2, 8000, AudioTestSupport::makeSignal(100, 2, 1)));
    SoundFile source;
    ASSERT_TRUE(source.open(fixture.file(QStringLiteral("s.wav")), SFM_READ));
    SoundFile target;
    target.info.samplerate = 8000;
    target.info.channels = 1;
    target.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(target.open(fixture.file(QStringLiteral("t.wav")), SFM_WRITE));
    std::vector<uint8_t> scratch;
    EXPECT_EQ(fixture.store->getPolicy(Index16BitMono)->copyFileToFile(source, target, 100, nullptr, scratch), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not copy frames from a file with 2 channels into one with 1")));
}

TEST(FileManagerPoliciesTest, CopyFadeBlockTakesTheArrayOfItsLayoutFromTheOffset)
{
    StoreFixture fixture;
    WavePlaybackFadeBuffer fade;
    for (int i = 0; i < 8; ++i)
        fade.mono.push_back(static_cast<float>(i));
    for (int i = 0; i < 16; ++i)
        fade.stereo.push_back(100.0f + static_cast<float>(i));
    std::vector<float> out(6, -1.0f);
    // The offset counts frames, so for stereo it is doubled: offset 2 starts at element 4, value
    // 104, and three frames take six floats.
    fixture.store->getPolicy(IndexFloatStereo)->copyFadeBlock(out.data(), 3, 2, fade);
    EXPECT_EQ(out, (std::vector<float>{104, 105, 106, 107, 108, 109}));
    out.assign(3, -1.0f);
    fixture.store->getPolicy(Index16BitRightOnly)->copyFadeBlock(out.data(), 3, 1, fade);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));
    // Past the end of the buffer: silence instead of a read beyond it.
    out.assign(4, -1.0f);
    // Offset 6 leaves two of the eight fade frames; the other two asked for are zeroed.
    fixture.store->getPolicy(IndexFloatMono)->copyFadeBlock(out.data(), 4, 6, fade);
    EXPECT_EQ(out, (std::vector<float>{6, 7, 0, 0}));
}

}  // namespace
