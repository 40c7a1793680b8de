// The two pieces of spectrogram geometry, as tables without a display: the
// ring-texture segments of the frames on screen, and the strip of bin
// boundaries along the frequency axis.
#include "Drawing/RingTextureWindow.h"
#include "Drawing/SpectrogramStrip.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
using RingSegment = RingTextureWindow::Segment;

// The inputs are set before computeSegments, which derives the segments from them. The selection
// counts frames from the window's start: {5, 10} means frames 5 to 9 of the window, although the
// window itself begins at 1000.
RingTextureWindow computed(int ringSize, int writeOffset, int frames, FrameRange selection = FrameRange())
{
    RingTextureWindow w;
    w.ringSize = ringSize;
    w.writeOffset = writeOffset;
    w.window = FrameRange(1000, 1000 + frames);   // only its length counts
    w.selection = selection;
    w.computeSegments();
    return w;
}

std::vector<RingSegment> segments(const RingTextureWindow& w)
{
    std::vector<RingSegment> out;
    for (int i = 0; i < w.getSegmentCount(); ++i)
        out.push_back(w.getSegment(i));
    return out;
}

// On a size mismatch this helper returns before the loop can index past the end of actual, but the
// calling test goes on.
void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "value " << i;
}

}

// Beside the class, where the test macros look for it.
static std::ostream& operator<<(std::ostream& os, const RingTextureWindow::Segment& s)
{
    return os << "{" << s.texStart << ", " << s.texEnd << ", dst " << s.dstStart << (s.inside ? ", in}" : "}");
}

// The expected lists fix the order too: the selected part first, then the part before it, the part
// after it, and last the piece cut off by the ring's end. Texture ranges are half open, and dst is
// the window frame where a segment starts.
TEST(RingTextureWindowTest, SegmentsOfWindowsAndSelections)
{
    struct Case
    {
        const char* what;
        int ring, offset, frames;
        FrameRange selection;
        std::vector<RingSegment> expected;
    };
    // Frame f sits on row (offset + f) % ring. Where the part before the selection wraps, ring 50
    // and offset 45 put selected frames 10..15 on rows 5..10; frames 0..10 would need rows 45..55
    // and split into 45..50 at frame 0 and 0..5 at frame 5.
    const std::vector<Case> cases = {
        {"no wrap", 100, 10, 20, {}, {{10, 30, 0, false}}},
        {"wrap at the ring end", 100, 90, 20, {}, {{90, 100, 0, false}, {0, 10, 10, false}}},
        {"selection inside first, then before and after", 100, 0, 20, {5, 10},
         {{5, 10, 5, true}, {0, 5, 0, false}, {10, 20, 10, false}}},
        {"selection from the first frame: inside, then after", 100, 0, 20, {0, 8},
         {{0, 8, 0, true}, {8, 20, 8, false}}},
        {"selection beyond the window counts as none", 100, 0, 20, {30, 40}, {{0, 20, 0, false}}},
        {"selection covering the window", 100, 0, 20, {-5, 50}, {{0, 20, 0, true}}},
        {"the part before the selection wraps", 50, 45, 20, {10, 15},
         {{5, 10, 10, true}, {45, 50, 0, false}, {10, 15, 15, false}, {0, 5, 5, false}}},
        {"the part after the selection wraps", 50, 40, 20, {2, 6},
         {{42, 46, 2, true}, {40, 42, 0, false}, {46, 50, 6, false}, {0, 10, 10, false}}},
        {"the selected part wraps", 50, 45, 20, {2, 10},
         {{47, 50, 2, true}, {45, 47, 0, false}, {5, 15, 10, false}, {0, 5, 5, true}}},
        {"an empty window", 100, 10, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(segments(computed(c.ring, c.offset, c.frames, c.selection)), c.expected);
    }
}

// A segment gives five floats: start and end texture coordinate, upper and lower y, colour-map
// row. Rows are divided by the ring size, and y is 1 - 2 * frame / ringSize, so with ring 100 a
// window of 20 frames ends at 0.6 and leaves the rest below uncovered.
TEST(RingTextureWindowTest, VertexDataGivesSourceRowsDestinationsAndColourRow)
{
    // Ring 50 from row 40, 20 frames: rows 40..50 at the top, 0..10 below.
    expectFloats(computed(50, 40, 20).getVertexData(), {0.8f, 1.0f, 1.0f, 0.6f, 0, 0.0f, 0.2f, 0.6f, 0.2f, 0});
    expectFloats(computed(100, 90, 20).getVertexData(), {0.9f, 1.0f, 1.0f, 0.8f, 0, 0.0f, 0.1f, 0.8f, 0.6f, 0});
    // The selected part picks colour-map row 1.
    expectFloats(computed(100, 0, 20, {5, 10}).getVertexData(),
                 {0.05f, 0.1f, 0.9f, 0.8f, 1, 0.0f, 0.05f, 1.0f, 0.9f, 0, 0.1f, 0.2f, 0.8f, 0.6f, 0});
}

TEST(RingTextureWindowTest, NoRingGivesNoSegments)
{
    // A painter before the model's first delivery: nothing to divide by.
    const RingTextureWindow w = computed(0, 0, 20);
    // The window still has 20 frames, so the ring size of 0 alone must stop segments from being
    // made.
    EXPECT_EQ(w.getSegmentCount(), 0);
    EXPECT_TRUE(w.getVertexData().empty());
}

// Every window that fits the ring, with and without a selection, at every
// offset: the segments tile the window, each frame shows its own ring row,
// the selection flags are right, and at most four segments are made.
TEST(RingTextureWindowTest, SegmentsTileTheWindowOnTheRing)
{
    const int ring = 12;
    int most = 0;
    for (int frames = 0; frames <= ring; ++frames)
        for (int offset = 0; offset < ring; ++offset)
            for (int s = -1; s <= frames; ++s)
                for (int e = s; e <= frames + 1; ++e) {
                    // s and e reach one frame beyond the window, and e == s gives an empty
                    // selection, for which no segment may be flagged as inside.
                    const FrameRange selection(s, e);
                    const RingTextureWindow w = computed(ring, offset, frames, selection);
                    SCOPED_TRACE(testing::Message() << "frames " << frames << " offset " << offset << " selection "
                                                    << s << ".." << e);
                    ASSERT_LE(w.getSegmentCount(), RingTextureWindow::maxSegments);
                    most = std::max(most, w.getSegmentCount());
                    std::vector<int> shownBy(static_cast<size_t>(frames), 0);
                    for (const RingSegment& seg : segments(w)) {
                        ASSERT_LT(seg.texStart, seg.texEnd);
                        ASSERT_LE(seg.texEnd, ring);
                        for (int row = seg.texStart; row < seg.texEnd; ++row) {
                            const int frame = seg.dstStart + row - seg.texStart;
                            // These two checks must come before frame is used as an index into
                            // shownBy.
                            ASSERT_GE(frame, 0);
                            ASSERT_LT(frame, frames);
                            EXPECT_EQ(row, (frame + offset) % ring);
                            EXPECT_EQ(seg.inside, frame >= s && frame < e);
                            ++shownBy[static_cast<size_t>(frame)];
                        }
                    }
                    // A count of 0 would be a gap, and 2 an overlap.
                    for (int count : shownBy)
                        ASSERT_EQ(count, 1);
                }
    // A selection makes at most three parts, and a window no longer than the ring crosses its end
    // at most once, cutting one part in two. The sweep has to reach that worst case.
    EXPECT_EQ(most, 4);
}

TEST(RingTextureWindowTest, AWindowLongerThanTheRingShowsTheRing)
{
    // A model that shrank its ring before the view caught up: the ring holds
    // only ringSize frames, and they fill the height; the rest is not drawn.
    const RingTextureWindow w = computed(10, 5, 30, {2, 4});
    // Only frames 0..10 of the 30 count. The part after the selection, frames 4..10, would need
    // rows 9..15, so it becomes row 9 at frame 4 and rows 0..5 at frame 5.
    EXPECT_EQ(segments(w), (std::vector<RingSegment>{{7, 9, 2, true}, {5, 7, 0, false}, {9, 10, 4, false},
                                                     {0, 5, 5, false}}));
    // Skips three segments of five floats each. The fourth ends at frame 10, where y is 1 - 20 /
    // 10 = -1, the bottom edge.
    expectFloats(std::vector<float>(w.getVertexData().begin() + 15, w.getVertexData().end()),
                 {0.0f, 0.5f, 0.0f, -1.0f, 0});
}

TEST(SpectrogramStripTest, PointsFromBinPositions)
{
    struct Case
    {
        const char* what;
        std::vector<float> values;
        int count;
        double binCount, maxValue;
        std::vector<QVector2D> expected;
    };
    // A bin's x is its middle, (i + 0.5) / binCount, and y is value / maxValue * 2 - 1. With two
    // or more values the first is pulled down to -1, while the last keeps its own height, so 80
    // gives 0.6.
    const std::vector<Case> cases = {
        {"one point per value; first at the bottom, last at the top", {0, 50, 100}, -1, 3, 100,
         {{1 / 6.0f, -1}, {0.5f, 0}, {5 / 6.0f, 1}}},
        {"ends moved to the edges", {10, 50, 80}, -1, 3, 100, {{1 / 6.0f, -1}, {0.5f, 0}, {5 / 6.0f, 0.6f}}},
        {"a top beyond the axis is cut to it", {10, 150}, -1, 2, 100, {{0.25f, -1}, {0.75f, 1}}},
        {"one value stays as it is", {30}, -1, 1, 100, {{0.5f, -0.4f}}},
        {"count 0: the whole texture over the axis", {10, 80}, 0, 2, 100, {{0, -1}, {1, 0.6f}}},
        {"count 0 with fewer than two values reaches the top", {}, 0, 2, 100, {{0, -1}, {1, 1}}},
        {"count > 0: the first bins, a closing point and the top", {0, 20, 40, 60}, 2, 4, 100,
         {{0.125f, -1}, {0.375f, -0.6f}, {0.5f, (60 - 4 + 2) / 100.0f * 2 - 1}, {1, 0.2f}}},
        {"count beyond the values is cut to them", {0, 40}, 5, 8, 100,
         {{1 / 16.0f, -1}, {3 / 16.0f, -0.2f}, {5 / 8.0f, (40 - 8 + 5) / 100.0f * 2 - 1}, {1, -0.2f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrogramStrip strip;
        // A positive count adds a closing point at x = count / binCount and a top point at x = 1.
        // For {0, 40}, count 5 and 8 bins, only two bin points exist, but the closing point still
        // uses 5: x = 5 / 8, y from 40 - 8 + 5 = 37, which is -0.26.
        strip.buildPoints(c.values, c.count, c.binCount, c.maxValue);
        const std::vector<QVector2D>& points = strip.getPoints();
        ASSERT_EQ(points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.expected[i].x(), 1e-4) << "point " << i;
            EXPECT_NEAR(points[i].y(), c.expected[i].y(), 1e-4) << "point " << i;
        }
    }
}

// Point i becomes vertices 2i and 2i + 1 with equal coordinates. Two triangles join it to the next
// point, (2i, 2i + 3, 2i + 1) and (2i, 2i + 2, 2i + 3), so n points need 6 * (n - 1) indices.
TEST(SpectrogramStripTest, VerticesDoubleEachPointAndIndicesJoinNeighbours)
{
    SpectrogramStrip strip;
    strip.buildPoints({0, 100}, -1, 2, 100);
    strip.buildVertices();
    EXPECT_EQ(strip.getIndices(), (std::vector<uint16_t>{0, 3, 1, 0, 2, 3}));
    ASSERT_EQ(strip.getVertices().size(), 4u);
    EXPECT_EQ(strip.getVertices()[0], strip.getPoints()[0]);
    EXPECT_EQ(strip.getVertices()[1], strip.getPoints()[0]);
    EXPECT_EQ(strip.getVertices()[2], strip.getPoints()[1]);
    EXPECT_EQ(strip.getVertices()[3], strip.getPoints()[1]);

    // Rebuilt with three points: the arrays are replaced, not appended to.
    strip.buildPoints({0, 50, 100}, -1, 3, 100);
    strip.buildVertices();
    EXPECT_EQ(strip.getVertices().size(), 6u);
    EXPECT_EQ(strip.getIndices(), (std::vector<uint16_t>{0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5}));

    // No points: nothing changes.
    SpectrogramStrip empty;
    // With count 0 the same empty values would still give two points; -1 gives none.
    empty.buildPoints({}, -1, 0, 100);
    empty.buildVertices();
    EXPECT_TRUE(empty.getVertices().empty());
    EXPECT_TRUE(empty.getIndices().empty());
}
