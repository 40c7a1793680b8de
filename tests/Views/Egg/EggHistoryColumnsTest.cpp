// The EGG history's ring copy and curves without GL: batches as the update
// thread fills them are copied into the ring (wrapping at its end, never
// past its room), unrolled in time order, and cut into polylines with gaps
// at zeros.
#include "Analysis/SpectrogramModel.h"
#include "Egg/EggHistoryColumns.h"
#include "Views/Egg/EggViewTestSupport.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Four floats a column whose contact quotient is cq[i] (the dEGG figures
// are cq + 10 and cq + 20, the first float -1), so every value tells its
// column.
std::vector<float> columnsWithCq(const std::vector<float>& cq)
{
    std::vector<float> values;
    for (float q : cq) {
        values.push_back(-1.0f);
        values.push_back(q);
        values.push_back(q + 10.0f);
        values.push_back(q + 20.0f);
    }
    return values;
}

std::vector<float> ramp(int count, float first)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + static_cast<float>(i));
    return values;
}

std::vector<float> asVector(const SignalProcessing::AlignedVector<float>& v)
{
    return std::vector<float>(v.begin(), v.end());
}

TEST(EggHistoryColumnsTest, ColumnsComeOutInTimeOrderWhereverTheRingStarts)
{
    struct Case
    {
        int ringOffset;
        const char* what;
    };
    // Offset 6 of 8: columns 0..1 sit at the ring's end, 2..7 at its start.
    for (const Case& c : {Case{0, "unwrapped"}, Case{6, "across the ring's end"}, Case{7, "one column before it"}}) {
        SCOPED_TRACE(c.what);
        ColumnBatch batch;
        EggScene::fillHistoryBatch(batch, 8, 8, c.ringOffset, columnsWithCq(ramp(8, 1.0f)));
        EggHistoryColumns columns;
        ASSERT_TRUE(columns.take(batch));
        columns.buildWindow();
        EXPECT_EQ(asVector(columns.getCqValues()), ramp(8, 1.0f));
        EXPECT_EQ(asVector(columns.getDeggMaxValues()), ramp(8, 11.0f));
        EXPECT_EQ(asVector(columns.getDeggMinValues()), ramp(8, 21.0f));
        // The ring itself holds column 0 at the write offset.
        EXPECT_EQ(columns.getRingCopy()[static_cast<size_t>(4 * c.ringOffset + 1)], 1.0f);
    }
}

TEST(EggHistoryColumnsTest, ARingLargerThanItsRoomDropsTheRowsBeyondIt)
{
    // 12 ring rows but room for 8 columns: rows 8..11 are not written (the
    // copy would run past its floats), the rest land where they belong.
    ColumnBatch batch;
    EggScene::fillHistoryBatch(batch, 12, 12, 6, columnsWithCq(ramp(12, 1.0f)));
    batch.columnCapacity = 8;
    EggHistoryColumns columns;
    ASSERT_TRUE(columns.take(batch));
    ASSERT_EQ(columns.getRingCopy().size(), 32u);
    // Column c lands on row (c + 6) % 12: rows 0..5 hold columns 6..11, rows
    // 6 and 7 columns 0 and 1; columns 2..5 would go to rows 8..11.
    std::vector<float> ringCq;
    for (size_t row = 0; row < 8; ++row)
        ringCq.push_back(columns.getRingCopy()[4 * row + 1]);
    EXPECT_EQ(ringCq, (std::vector<float>{7, 8, 9, 10, 11, 12, 1, 2}));
    columns.buildWindow();
    EXPECT_EQ(columns.getCqValues().size(), 8u);
}

TEST(EggHistoryColumnsTest, BatchesOfOtherThanFourValuesAColumnAreRefused)
{
    ColumnBatch good;
    EggScene::fillHistoryBatch(good, 4, 4, 0, columnsWithCq({1, 2, 3, 4}));
    EggHistoryColumns columns;
    ASSERT_TRUE(columns.take(good));
    for (int height : {3, 5}) {
        SCOPED_TRACE(height);
        ColumnBatch other;
        EggScene::fillHistoryBatch(other, 4, 4, 2, std::vector<float>(static_cast<size_t>(height * 4), 9.0f),
                                   height);
        EXPECT_FALSE(columns.take(other));
        columns.buildWindow();
        EXPECT_EQ(asVector(columns.getCqValues()), (std::vector<float>{1, 2, 3, 4}));
    }
}

TEST(EggHistoryColumnsTest, ABatchWithoutDataKeepsTheRingAndItsPlace)
{
    ColumnBatch batch;
    EggScene::fillHistoryBatch(batch, 4, 4, 3, columnsWithCq({1, 2, 3, 4}));
    EggHistoryColumns columns;
    ASSERT_TRUE(columns.take(batch));
    // What the buffer's consumeFront leaves of a batch.
    batch.clear();
    ASSERT_TRUE(columns.take(batch));
    columns.buildWindow();
    EXPECT_EQ(columns.getWriteOffset(), 3);
    EXPECT_EQ(asVector(columns.getCqValues()), (std::vector<float>{1, 2, 3, 4}));
}

TEST(EggHistoryColumnsTest, ZerosAreGapsAndALoneValueIsAOneColumnSegment)
{
    using Line = std::vector<QPointF>;
    struct Case
    {
        std::vector<float> values;
        std::vector<Line> expected;
    };
    // Four values: x(i) = i / 2 - 1.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {}},
        {{0, 0.5f, 0, 0}, {{{-0.5, 0.5}, {0.0, 0.5}}}},
        {{0, 0.25f, 0.5f, 0}, {{{-0.5, 0.25}, {0.0, 0.5}}}},
        {{0.25f, 0, 0, 0.75f}, {{{-1.0, 0.25}, {-0.5, 0.25}}, {{0.5, 0.75}, {1.0, 0.75}}}},
        {{1, 1, 0, 1}, {{{-1.0, 1}, {-0.5, 1}}, {{0.5, 1}, {1.0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        const std::vector<Line> lines = eggHistoryPolylines(c.values.data(), static_cast<int>(c.values.size()));
        ASSERT_EQ(lines.size(), c.expected.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.expected[i]) << "polyline " << i;
    }
}

} // namespace
