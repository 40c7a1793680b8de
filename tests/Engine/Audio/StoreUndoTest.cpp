// The undo history over a real store: commands that fall off the history
// give their audio back, and the recording file shrinks to what is still
// referenced.
#include "Audio/FileManagerTestSupport.h"
#include "Audio/Command.h"
#include "Audio/DataCommands.h"
#include <gtest/gtest.h>

using namespace FileManagerTestSupport;
using AudioTestSupport::framesOnDisk;
using FileManagerCommands::DataDeleteCommand;

namespace {

std::vector<short> monoRamp(int frames)
{
    std::vector<short> block(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        block[static_cast<size_t>(i)] = static_cast<short>(i * 16 - 8000);
    return block;
}

}  // namespace

TEST(StoreUndoTest, ACommandDroppedFromTheHistoryCompactsItsSourceAndTheTimeLineStillReads)
{
    LogCapture log;
    CommandHistory history(2);
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    devices.inputChannelFormat3 = 0;  // 16-bit mono
    FileManager store(&devices, &history);
    store.createTempFolder(dir.path() + "/base/");
    ASSERT_TRUE(store.prepareRecordingFile());
    const std::vector<short> recorded = monoRamp(1000);
    store.appendRecordedData(recorded.data(), 2000, nullptr);
    ASSERT_EQ(store.getNumFrames(), 1000);
    SegmentTable* table = store.getSegmentTable();
    const QString recordingPath = store.findSource(store.getRecordingSourceId()).path;

    // The time line keeps recorded frames [500, 1000) after the first
    // delete, then loses its first 100 frames twice.
    ASSERT_TRUE(history.execute(new DataDeleteCommand(table, 0, 500), false));
    ASSERT_TRUE(history.execute(new DataDeleteCommand(table, 0, 100), false));
    EXPECT_EQ(framesOnDisk(recordingPath), 1000);  // both deletes can still be undone
    ASSERT_TRUE(history.execute(new DataDeleteCommand(table, 0, 100), false));

    // The first delete fell off: nothing refers to recorded [0, 500) any more.
    EXPECT_EQ(history.getCount(), 2);
    store.syncFiles(true);
    EXPECT_EQ(framesOnDisk(recordingPath), 500);
    EXPECT_EQ(store.getSourceLength(store.getRecordingSourceId()), 500);

    auto expectTimeLine = [&](int32_t firstRecordedFrame) {
        const int32_t count = 1000 - firstRecordedFrame;
        ASSERT_EQ(store.getNumFrames(), count);
        const std::vector<float> read = readStore(store, 0, count, 1);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_FLOAT_EQ(read[static_cast<size_t>(i)],
                            recorded[static_cast<size_t>(firstRecordedFrame + i)] / 32768.0f)
                << "frame " << i;
    };
    expectTimeLine(700);
    // The two deletes that stayed still bring their audio back.
    ASSERT_TRUE(history.undo());
    expectTimeLine(600);
    ASSERT_TRUE(history.undo());
    expectTimeLine(500);
    EXPECT_FALSE(history.undo());

    EXPECT_TRUE(log.containsStart("Executing command: DataDeleteCommand  [0,500]"));
}
