// Consolidation rewrites one source so that it holds the time line, while
// every undo step still brings back the audio it took away.
#include "Audio/FileConsolidation.h"
#include "Audio/SaveTestSupport.h"
#include <gtest/gtest.h>

using namespace SaveTestSupport;
using AudioTestSupport::framesOnDisk;

// The counter is a dry run of the store: it tracks lengths and ids as a consolidation would change
// them and adds up the copied frames, so the total is known before any audio moves.
TEST(FileConsolidationTest, CountTransferFileManagerKeepsLengthsAndCountsWithoutAudio)
{
    EditedStore s;
    ASSERT_TRUE(s.opened);
    const int32_t extra = s.addSource(500, 3);
    s.store->truncateSource(extra, 500);
    CountTransferFileManager counter(s.store.get());
    EXPECT_EQ(counter.getSourceLength(0), documentFrames);
    EXPECT_EQ(counter.getSourceLength(extra), 500);
    EXPECT_EQ(counter.getSourceLength(99), 0);
    // The second expectation adds 1 to the store's own next id, so the counter must advance a
    // number of its own and leave the store's untouched.
    EXPECT_EQ(counter.createSourceFile(), s.store->getNextSourceId());
    EXPECT_EQ(counter.createSourceFile(), s.store->getNextSourceId() + 1);
    // The ranges exclude their end, so they remove 200 and 50 frames, 250 in all.
    counter.applyBlockMoves(0, {FrameRange(100, 300), FrameRange(1000, 1050)});
    EXPECT_EQ(counter.getSourceLength(0), documentFrames - 250);
    // Both copies write to the start of the same source. The total is still 70 + 30, since it
    // counts frames moved and not the length that results.
    counter.copyFrames(0, 0, extra, 0, 70, nullptr);
    counter.copyFrames(0, 0, extra, 0, 30, nullptr);
    EXPECT_EQ(counter.transferred, 100);
    EXPECT_EQ(counter.getRecordingSourceId(), -1);
    EXPECT_EQ(counter.getSegmentTable(), nullptr);
}

// Each scenario: edits replayed on the 3 s document, then a consolidation in
// place and one into a new file; the time line and every undo state must
// read the same audio as before.
TEST(FileConsolidationTest, EveryUndoStateReadsTheSameAudioAfterConsolidation)
{
    struct Scenario
    {
        const char* name;
        std::vector<Edit> edits;
    };
    const Scenario scenarios[] = {
        {"nothing edited", {}},
        {"middle deleted", {del(8000, 16000)}},
        {"start deleted", {del(0, 4000)}},
        {"own audio repeated later", {ins(0, 0, 4000, 20000)}},
        {"other audio, then a delete", {ins(-1, 0, 3000, 5000), del(10000, 12000)}},
        {"mixed", {del(1000, 2000), ins(0, 15000, 18000, 0), ins(-1, 500, 1500, 7000), del(3000, 9000)}},
        {"everything deleted", {del(0, documentFrames)}},
    };
    for (const Scenario& scenario : scenarios) {
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(scenario.name) + (inPlace ? " in place" : " into a new file"));
            // Saving rewrites the table and possibly the file, so each combination starts from a
            // fresh store.
            EditedStore s;
            ASSERT_TRUE(s.opened);
            const int32_t extra = s.addSource(4000, 5);
            // Entry 0 is the unedited document and entry k the state after k edits, so n edits
            // leave n + 1 states.
            std::vector<std::vector<float>> states{s.timeLine()};
            for (const Edit& edit : scenario.edits) {
                ASSERT_TRUE(apply(s, edit, extra));
                states.push_back(s.timeLine());
            }
            const QString target = inPlace ? s.documentPath : s.file(QStringLiteral("new.wav"));
            ASSERT_TRUE(s.store->saveFile(target, nullptr, nullptr, nullptr));

            const SegmentList& main = s.table()->mainList;
            // With everything deleted the time line is empty, and there may be no entry 0 to look
            // at.
            if (!states.back().empty()) {
                // One entry with delta 0 on the loaded source means that frame n of the time line
                // is frame n of the saved file.
                ASSERT_EQ(main.entries.size(), 1u);
                EXPECT_EQ(main.entries[0].sourceId, s.store->getLoadedSourceId());
                EXPECT_EQ(main.entries[0].delta, 0);
            }
            EXPECT_EQ(AudioTestSupport::readSoundFile(target), states.back());
            EXPECT_EQ(s.timeLine(), states.back());
            // k is unsigned, so the loop ends at 1 and reads states[k - 1]. With three states, the
            // two undo steps are compared with states 1 and 0.
            for (size_t k = states.size() - 1; k > 0; --k) {
                ASSERT_TRUE(s.history.undo());
                EXPECT_EQ(s.timeLine(), states[k - 1]) << "after undo to state " << k - 1;
            }
            while (s.history.redo()) {
            }
            EXPECT_EQ(s.timeLine(), states.back());
            // A second save of the consolidated document changes nothing.
            ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, nullptr));
            EXPECT_EQ(AudioTestSupport::readSoundFile(target), states.back());
        }
    }
}

TEST(FileConsolidationTest, ProgressReachesExactlyOneHundredWithTheLastChunk)
{
    EditedStore s;
    ASSERT_TRUE(s.opened);
    const int32_t extra = s.addSource(4000, 5);
    ASSERT_TRUE(apply(s, ins(0, 0, 4000, 20000), extra));
    ASSERT_TRUE(apply(s, ins(-1, 0, 3000, 100), extra));
    ASSERT_TRUE(apply(s, del(9000, 12000), extra));
    // Counted before the save, because the save consolidates the table and leaves nothing to copy.
    // A count above 0 makes sure that there is progress to report.
    const int32_t expected = countConsolidationFrames(*s.table(), 0);
    EXPECT_GT(expected, 0);
    AudioTestSupport::RecordingSink sink;
    ASSERT_TRUE(s.store->saveFile(QString(), nullptr, &sink, nullptr));
    EXPECT_EQ(sink.textIds, std::vector<int>{60});
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_DOUBLE_EQ(sink.progress.back(), 100.0);
    // Later reports must never fall behind earlier ones, even though the copying is split over
    // several segments.
    EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));

    // Nothing to copy: a sink is told nothing and nothing divides by zero.
    AudioTestSupport::RecordingSink idle;
    ASSERT_TRUE(s.store->saveFile(QString(), nullptr, &idle, nullptr));
    EXPECT_TRUE(idle.progress.empty());
}

TEST(FileConsolidationTest, AFailedWriteIsReportedAndTheDocumentStillReads)
{
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "into a new file");
        EditedStore s;
        ASSERT_TRUE(s.opened);
        const int32_t extra = s.addSource(8000, 5);
        ASSERT_TRUE(apply(s, ins(-1, 0, 8000, 12000), extra));
        // The edits add 8000 frames and remove 4000, so the document ends 4000 frames longer and
        // cannot fit into its old file length.
        ASSERT_TRUE(apply(s, del(2000, 6000), extra));
        const std::vector<float> before = s.timeLine();
        LogCapture log;
        // Starts as true so that the check below proves that the save itself returned false.
        bool saved = true;
        {
            // Room for the fixture (48 kB) and a little more, not for the
            // grown document.
            FileSizeLimit limit(inPlace ? 52000 : 20000);
            // The limit lives only in this block; the reads and undo steps after it run without
            // it.
            saved = s.store->saveFile(inPlace ? QString() : s.file(QStringLiteral("new.wav")), nullptr, nullptr,
                                      nullptr);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(log.containsStart(QStringLiteral("Could not copy")));
        EXPECT_EQ(s.timeLine(), before);
        // One undo for each of the two edits leads back to the original signal, which shows that
        // the failed save did not damage the frames that only the history still needs.
        ASSERT_TRUE(s.history.undo());
        ASSERT_TRUE(s.history.undo());
        EXPECT_EQ(s.timeLine(), s.signal);
        if (!inPlace) {
            // A failed save to a new name must leave no partial file, and the document must go on
            // using the source it was loaded from.
            EXPECT_FALSE(QFile::exists(s.file(QStringLiteral("new.wav"))));
            EXPECT_EQ(s.store->getLoadedSourceId(), 0);
        }
    }
}

// Consolidation checks the length after its final truncation: a failed
// truncation must not make the record claim the new length.
TEST(FileConsolidationTest, AFailedTruncationKeepsTheRealLength)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/t.wav");
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, documentRate,
                                                 AudioTestSupport::makeSignal(100, 1, 2)));
    LogCapture log;
    // A handle opened for reading cannot cut its file.
    SoundFile file;
    ASSERT_TRUE(file.open(path, SFM_READ));
    // The error code, the frame count in memory and the file itself are checked separately: a
    // count of 50 over a file of 100 frames would mislead later reads.
    EXPECT_NE(file.truncate(50), 0);
    EXPECT_EQ(file.info.frames, 100);
    EXPECT_TRUE(log.containsStart(QStringLiteral("Could not truncate sound file to 50 frames")));
    EXPECT_EQ(framesOnDisk(path), 100);
}
