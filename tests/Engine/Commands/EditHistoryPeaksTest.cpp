// Hundreds of random edits, undos and redos through the real commands and
// undo history of a session: after every step the session's peak pyramid
// answers exactly what a pyramid built afresh over the edited time line
// answers, on every level and in the peak file it writes.
#include "Audio/Command.h"
#include "Audio/FileManagerTestSupport.h"
#include "Audio/PeakPyramid.h"
#include "Commands/AudioFileCommands.h"
#include "Sessions/FileSessionImplementation.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

using namespace FileManagerCommands;

namespace {

constexpr int32_t editHistoryRate = 44100;
// Frames per block on levels 0 to 4. Each size is four times the one before, so a multiple of
// 65536 lies on the grid of every level, while 256 itself lies on that of level 0 only.
const int32_t editHistoryBlockSizes[PeakPyramid::levelCount] = {256, 1024, 4096, 16384, 65536};

// Gives an empty array when the file cannot be opened, so two failed reads would compare equal.
// The caller therefore asserts that one side is not empty before it compares.
QByteArray peakFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares bit patterns, not values: 0.0f and -0.0f count as different, and a NaN equals a NaN of
// the same bits, where == would answer the other way round in both cases.
bool sameEditedPeakBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameLevels(const PeakPyramid& got, const PeakPyramid& fresh)
{
    if (got.getFrameCount() != fresh.getFrameCount())
        return ::testing::AssertionFailure() << "frameCount " << got.getFrameCount() << ", fresh "
                                             << fresh.getFrameCount();
    if (!sameEditedPeakBits(got.getMaxAmplitude(), fresh.getMaxAmplitude()))
        return ::testing::AssertionFailure() << "maxAmplitude " << got.getMaxAmplitude() << ", fresh "
                                             << fresh.getMaxAmplitude();
    // On success this has read each block of each level, which also computes the blocks that were
    // still open. A caller that wants them to stay open has to save the state beforehand.
    for (int k = 0; k < PeakPyramid::levelCount; ++k) {
        const PeakPyramid::Level& a = got.getLevel(k);
        const PeakPyramid::Level& b = fresh.getLevel(k);
        // The loop below runs i up to the length of a.maxima and uses it in both pyramids, so the
        // lengths have to agree before it starts.
        if (a.maxima.size() != b.maxima.size() || a.minima.size() != b.minima.size() || a.rms.size() != b.rms.size())
            return ::testing::AssertionFailure() << "level " << k << " has " << a.maxima.size() << " blocks, fresh "
                                                 << b.maxima.size();
        for (size_t i = 0; i < a.maxima.size(); ++i) {
            if (!sameEditedPeakBits(a.maxima[i], b.maxima[i]) || !sameEditedPeakBits(a.minima[i], b.minima[i])
                || !sameEditedPeakBits(a.rms[i], b.rms[i]))
                return ::testing::AssertionFailure()
                       << "level " << k << " block " << i << ": max " << a.maxima[i] << "/" << b.maxima[i] << " min "
                       << a.minima[i] << "/" << b.minima[i] << " rms " << a.rms[i] << "/" << b.rms[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// With both end iterators given, std::equal answers false for lists of different length instead of
// reading past the shorter one.
bool sameColumns(const std::vector<WaveColumn>& a, const std::vector<WaveColumn>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const WaveColumn& x, const WaveColumn& y) {
        return sameEditedPeakBits(x.max, y.max) && sameEditedPeakBits(x.min, y.min) && sameEditedPeakBits(x.rms, y.rms)
               && sameEditedPeakBits(x.levelDb, y.levelDb) && x.firstFrame == y.firstFrame && x.endFrame == y.endFrame;
    });
}

// A mono PCM_16 document of a little more than two level-4 blocks of a known
// signal with its pyramid, a session with a whole-file marker and a history
// over it.
class EditHistoryPeaksTest : public ::testing::Test
{
protected:
    // 144060 frames: two full level-4 blocks and 12988 frames more. The 700 at the end is no
    // multiple of a block size, so the last block is partly filled on every level, with 188 of 256
    // frames on level 0 and 700 of 1024 on level 1.
    static constexpr int32_t frames = 2 * 65536 + 3 * 4096 + 700;

    void SetUp() override
    {
        // The order of the steps matters: the store refers to the fixture's devices and history,
        // the pyramid to the store, and it can be built only once the file is open. The session
        // gets plain pointers to both and the fixture keeps owning them.
        store = std::make_unique<FileManager>(&devices, &history);
        store->createTempFolder(dir.path() + QStringLiteral("/base/"));
        const QString path = dir.path() + QStringLiteral("/doc.wav");
        // Louder towards the end, so that edits change the largest amplitude.
        std::vector<float> signal = AudioTestSupport::makeSignal(frames, 1, 23);
        for (int32_t i = 0; i < frames; ++i)
            signal[static_cast<size_t>(i)] *= static_cast<float>(i + 1) / frames;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a store
        // without its file.
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, editHistoryRate, signal));
        ASSERT_TRUE(store->openFile(path, true, nullptr, nullptr, nullptr));
        session.fileManager = store.get();
        session.setSamplingRate(editHistoryRate);
        peaks = std::make_unique<PeakPyramid>(store.get());
        ASSERT_TRUE(peaks->build(nullptr));
        session.peakData = peaks.get();
        session.createWholeFileMarker();
    }

    // A few answers of the pyramid as it stands (blocks not yet computed
    // stay so elsewhere) against the fresh one's.
    void expectSpotAnswers(const PeakPyramid& fresh, std::mt19937& random, const std::string& what)
    {
        const int32_t length = store->getNumFrames();
        // The start may equal the length and the drawn size may be 0, so empty ranges are asked
        // for as well. The end is clamped: from 130000 in a file of 144060 frames a draw of 30000
        // gives [130000, 144060).
        const int32_t a = static_cast<int32_t>(random() % static_cast<uint32_t>(length + 1));
        const int32_t b = std::min(length, a + static_cast<int32_t>(random() % 40000));
        // Both outputs start at the same -1, so they still compare equal if neither pyramid writes
        // an answer.
        float got = -1.0f;
        float expected = -1.0f;
        EXPECT_EQ(peaks->getPeakInRange(FrameRange(a, b), got), fresh.getPeakInRange(FrameRange(a, b), expected))
            << what;
        EXPECT_TRUE(sameEditedPeakBits(got, expected)) << what << ": peak in [" << a << ", " << b << ")";
        EXPECT_TRUE(sameEditedPeakBits(peaks->getMaxAbsAmplitude(FrameRange(a, b)), fresh.getMaxAbsAmplitude(FrameRange(a, b))))
            << what;

        // The first five widths each lie a little above one block size (300 above 256, up to 70000
        // above 65536), so that columns cover a block and a fraction. 200000 is longer than the
        // whole file at the start.
        const int32_t widths[] = {300, 1500, 5000, 20000, 70000, 200000};
        const int32_t width = widths[random() % 6];
        // Goes up to length / width + 1: with 144060 frames and a width of 70000 the first column
        // is 0 to 3. Twelve columns from there run past the end of the sound, so the answers
        // beyond it are compared too.
        const int32_t firstColumn = static_cast<int32_t>(random() % static_cast<uint32_t>(length / width + 2));
        std::vector<WaveColumn> mine(12);
        std::vector<WaveColumn> theirs(12);
        const WaveColumnRingPosition ring{12, 3};
        // fillColumns is not const, hence the cast for the fresh pyramid. Both calls get the same
        // ring of 12, the size of the vectors, so the columns land in the same slots and can be
        // compared pairwise.
        EXPECT_EQ(peaks->fillColumns(width, firstColumn, firstColumn + 12, firstColumn, mine.data(), ring),
                  const_cast<PeakPyramid&>(fresh).fillColumns(width, firstColumn, firstColumn + 12, firstColumn,
                                                              theirs.data(), ring))
            << what;
        EXPECT_TRUE(sameColumns(mine, theirs)) << what << ": columns of " << width << " from " << firstColumn;
    }

    // Members are destroyed from the last to the first: the pyramid goes before the store it
    // reads, the store before the history and devices it was given, and the directory with the
    // files last.
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    CommandHistory history{20};
    FileMarkerIdCounters counters;
    FileSessionImplementation session{nullptr, &counters};
    std::unique_ptr<FileManager> store;
    std::unique_ptr<PeakPyramid> peaks;
};

TEST_F(EditHistoryPeaksTest, RandomEditsUndosAndRedosKeepThePyramidEqualToAFreshOne)
{
    // The fixed seed makes a failing step come back at the same index when the test is run again.
    std::mt19937 random(20240517);
    // Half of all positions and lengths lie on the grid of some level, so
    // that blocks are kept on some levels and computed on others.
    auto frameCount = [&](int32_t limit) {
        // Returns a value in [0, limit). The early return keeps the modulo below from dividing by
        // zero.
        if (limit <= 0)
            return 0;
        int32_t value = static_cast<int32_t>(random() % static_cast<uint32_t>(limit));
        if (random() % 2) {
            const int32_t grid = editHistoryBlockSizes[random() % PeakPyramid::levelCount];
            // Rounds down, so the value stays below the limit: 5000 becomes 4096 on the grid of
            // level 2 and 0 on that of level 3.
            value = value / grid * grid;
        }
        return value;
    };
    // Draws a range of at least one frame that lies inside the file. An empty file cannot hold
    // one, which the result tells, so that the test body itself can assert on it.
    auto rangeOf = [&](int32_t maxLength, FrameRange& out) {
        const int32_t total = store->getNumFrames();
        const int32_t length = std::max(1, std::min(frameCount(maxLength), total));
        // The + 1 lets the range end exactly at the end of the file: with 60000 frames and a
        // length of 4096 the start is at most 55904.
        const int32_t start = frameCount(total - length + 1);
        out = FrameRange(start, start + length);
        return total > 0;
    };

    // The values index names and done, so the three have to keep the same order and size.
    enum Step { Cut, Delete, PasteInto, PasteOver, InsertSilence, Crop, Undo, Redo };
    const char* names[] = {"cut", "delete", "paste into", "paste over", "insert silence", "crop", "undo", "redo"};
    // Repeats are weights: undo and redo have three chances in 14 each, so that runs of several
    // undos and redos happen between edits.
    const Step weighted[] = {Cut,         Cut,  Delete, PasteInto, PasteInto, PasteOver, InsertSilence,
                             Crop,        Undo, Undo,   Undo,      Redo,      Redo,      Redo};
    const int steps = 300;
    int done[8] = {};
    for (int i = 0; i < steps; ++i) {
        Step step = weighted[random() % std::size(weighted)];
        const int32_t total = store->getNumFrames();
        // Keep the file between a few and several level-4 blocks long.
        if (total < 60000 && (step == Cut || step == Delete || step == Crop))
            step = PasteInto;
        if (total > 400000 && (step == PasteInto || step == InsertSilence))
            step = Cut;
        if (step == Undo && !history.canUndo())
            step = Cut;
        // A redo that is not possible turns into an undo, which may not be possible either. That
        // is why undo is tested a second time below, with a paste that works without any history.
        if (step == Redo && !history.canRedo())
            step = Undo;
        if (step == Undo && !history.canUndo())
            step = PasteInto;

        FrameRange range;
        bool ran = true;
        switch (step) {
        case Cut:
            ASSERT_TRUE(rangeOf(40000, range));
            // The history takes over the new command. The test keeps no pointer to it and never
            // deletes it.
            ran = history.execute(new AudioFileCutCommand(&session, range.start, range.end), false);
            break;
        case Delete:
            ASSERT_TRUE(rangeOf(40000, range));
            ran = history.execute(new AudioFileDeleteCommand(&session, range.start, range.end), false);
            break;
        case PasteInto:
        case PasteOver: {
            ASSERT_TRUE(rangeOf(30000, range));
            // The copy runs outside the history and so is no step of its own to undo. It ends with
            // this block, while the paste stays in the history and may be redone many steps later.
            AudioFileCopyCommand copy(&session, range.start, range.end);
            copy.execute();
            if (step == PasteInto) {
                // The position may equal total, which appends the copied sound.
                const int32_t at = frameCount(total + 1);
                ran = history.execute(new AudioFilePasteIntoCommand(&session, at, copy), false);
            } else {
                FrameRange over;
                ASSERT_TRUE(rangeOf(30000, over));
                ran = history.execute(new AudioFilePasteOverCommand(&session, over.start, over.end, copy), false);
            }
            break;
        }
        case InsertSilence:
            // The length comes first and the position second. The 1 + keeps the length from being
            // 0.
            ran = history.execute(new AudioFileInsertSilenceCommand(&session, 1 + frameCount(20000),
                                                                    frameCount(total + 1), false),
                                  false);
            break;
        case Crop: {
            // Keeps most of the file.
            const int32_t head = frameCount(total / 8);
            // Head and tail are each less than an eighth of the file, so head stays below total -
            // tail: of 60000 frames at least 45002 remain.
            const int32_t tail = frameCount(total / 8);
            ran = history.execute(new AudioFileCropToRangeCommand(&session, head, total - tail), false);
            break;
        }
        case Undo:
            ran = history.undo();
            break;
        case Redo:
            ran = history.redo();
            break;
        }
        const std::string what = std::string("step ") + std::to_string(i) + " (" + names[step] + ")";
        ASSERT_TRUE(ran) << what;
        // Counts the step that ran after the replacements above, not the one drawn.
        ++done[step];

        PeakPyramid fresh(store.get());
        ASSERT_TRUE(fresh.build(nullptr));
        // Has to come before sameLevels, which computes every block: only here do the answers meet
        // blocks that the edit has left open.
        expectSpotAnswers(fresh, random, what);
        // Every other step the comparison's computing is taken back, so that
        // blocks still to be computed also meet the next edits.
        const PeakPyramid::State lazy = peaks->saveState();
        ASSERT_TRUE(sameLevels(*peaks, fresh)) << what;
        const QString mine = dir.path() + QStringLiteral("/mine.pk");
        const QString theirs = dir.path() + QStringLiteral("/fresh.pk");
        ASSERT_TRUE(peaks->writePeakFile(mine)) << what;
        ASSERT_TRUE(fresh.writePeakFile(theirs)) << what;
        const QByteArray bytes = peakFileBytes(mine);
        ASSERT_FALSE(bytes.isEmpty()) << what;
        ASSERT_EQ(bytes, peakFileBytes(theirs)) << what;
        if (i % 2) {
            // After odd steps the pyramid goes back to the blocks that the edits and spot answers
            // had computed. After even steps it meets the next edit fully computed.
            ASSERT_TRUE(peaks->restoreState(lazy)) << what;
        }
    }
    // Every kind of step ran.
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_GT(done[kind], 5) << names[kind];
}

// Undo and redo of a command put back the pyramid the other side left (its
// generation says which state it holds), so what was computed after the
// edit is not computed again.
TEST_F(EditHistoryPeaksTest, UndoAndRedoPutBackTheStateTheOtherSideLeft)
{
    struct Case
    {
        const char* what;
        // A factory rather than a finished command, so that each command, and the copy that a
        // paste needs, is made from the sound as it stands when its turn comes.
        std::function<Command*()> make;
    };
    // The bounds avoid the block grids. The cut takes 4301 frames, no multiple of 256, so the
    // sound behind it shifts against the blocks of every level. The paste over puts 8990 frames in
    // place of 9999.
    const Case cases[] = {
        {"unaligned cut", [&] { return new AudioFileCutCommand(&session, 1000, 5301); }},
        {"unaligned crop", [&] { return new AudioFileCropToRangeCommand(&session, 300, frames - 77); }},
        {"paste into", [&] {
             AudioFileCopyCommand copy(&session, 10, 9000);
             copy.execute();
             return new AudioFilePasteIntoCommand(&session, 70001, copy);
         }},
        {"paste over", [&] {
             AudioFileCopyCommand copy(&session, 10, 9000);
             copy.execute();
             return new AudioFilePasteOverCommand(&session, 70001, 80000, copy);
         }},
        {"insert silence", [&] { return new AudioFileInsertSilenceCommand(&session, 999, 4321, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = peaks->getGeneration();
        ASSERT_TRUE(history.execute(c.make(), false));
        const uint64_t after = peaks->getGeneration();
        EXPECT_NE(after, before);
        // The second round undoes a state that was itself put back by a redo, not only the one the
        // first execution left.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(history.undo());
            EXPECT_EQ(peaks->getGeneration(), before);
            PeakPyramid fresh(store.get());
            ASSERT_TRUE(fresh.build(nullptr));
            EXPECT_TRUE(sameLevels(*peaks, fresh));
            ASSERT_TRUE(history.redo());
            EXPECT_EQ(peaks->getGeneration(), after);
            ASSERT_TRUE(fresh.build(nullptr));
            EXPECT_TRUE(sameLevels(*peaks, fresh));
        }
        // Puts back the 144060 frames for the next case, whose bounds count on them.
        ASSERT_TRUE(history.undo());
    }
}

// Generated sound is rendered again on redo, from the tone options of that
// moment: its pyramid is patched, never put back from the last run.
TEST_F(EditHistoryPeaksTest, RedoOfGeneratedSoundFollowsTheSoundRenderedAgain)
{
    Options::ToneGeneratorOptions tone;
    // 3000 frames at this rate. Inserted at 5000, the sound fills [5000, 8000), the range asked
    // for below.
    tone.duration = 3000.0 / editHistoryRate;
    tone.fundamentalFrom = 1000.0;
    tone.numHarmonics = 1;
    // The session holds only a pointer, so the changes made to tone between undo and redo are what
    // the redo reads.
    session.toneGeneratorOptions = &tone;
    ASSERT_TRUE(history.execute(new AudioFileInsertGeneratedSoundCommand(&session, 3000, 5000, 1, false), false));
    PeakPyramid fresh(store.get());
    ASSERT_TRUE(fresh.build(nullptr));
    // Compares, and so computes every block over the first sound.
    ASSERT_TRUE(sameLevels(*peaks, fresh));
    const float firstPeak = peaks->getMaxAbsAmplitude(FrameRange(5000, 8000));
    ASSERT_TRUE(history.undo());
    tone.fundamentalFrom = 250.0;
    tone.fromMagnitude = -1.0;
    ASSERT_TRUE(history.redo());
    // Shows that the sound itself changed. Without this, a redo that put back both the old sound
    // and its old pyramid would pass the comparison below.
    EXPECT_NE(peaks->getMaxAbsAmplitude(FrameRange(5000, 8000)), firstPeak);
    ASSERT_TRUE(fresh.build(nullptr));
    EXPECT_TRUE(sameLevels(*peaks, fresh));
}

}  // namespace
