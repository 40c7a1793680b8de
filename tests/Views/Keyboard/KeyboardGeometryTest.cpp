#include "Keyboard/KeyboardGeometry.h"
#include <gtest/gtest.h>

namespace {

// A keyboard 5320 pixels long (white keys of 76, octaves of 532, the
// texture's own size), 444 wide: the texture's black-key edges hold in
// pixels.
constexpr int length = 5320;
constexpr int breadth = 444;
constexpr int rearY = 100;   // in the rear part (it ends at 277)
constexpr int frontY = 400;

struct PointCase
{
    double along;     // from C0's start
    int across;
    bool strict;
    int note;
    bool white;
};

TEST(KeyboardGeometryTest, TheKeyUnderAPointFollowsTheTexturesBlackKeyEdges)
{
    const PointCase cases[] = {
        {160, rearY, true, 3, false},        // E0's rear, left of its rear part: D#0
        {160, frontY, true, 4, true},        // the same along the axis, in front: E0
        {100, rearY, true, 2, true},         // between D0's rear edges 90 and 144
        {89.5, rearY, true, 1, false},       // C#0 ends at 90
        {90, rearY, true, 2, true},
        {48.9, rearY, true, 0, true},        // C0's rear part ends at 49
        {49, rearY, true, 1, false},
        {76 * 7 + 100, rearY, true, 14, true},  // D1
        {5319.5, rearY, true, 119, true},       // B9 up to its own edge
        {-0.5, frontY, true, -1, true},         // off the keyboard
        {length + 1, rearY, true, -1, true},
        {-40, frontY, false, 0, true},          // clamped to the ends
        {length + 40, rearY, false, 119, true},
    };
    KeyboardGeometry horizontal;
    horizontal.setLayout(length, breadth, 0, length, false);
    KeyboardGeometry vertical;
    vertical.setLayout(length, breadth, 0, length, true);
    for (const PointCase& c : cases) {
        const KeyboardGeometry::KeyHit h = horizontal.keyAt(c.along, c.across, c.strict);
        // Vertically the axis runs up from the bottom edge, the breadth along x.
        const KeyboardGeometry::KeyHit v = vertical.keyAt(c.across, length - c.along, c.strict);
        EXPECT_EQ(h.note, c.note) << "along " << c.along << " across " << c.across;
        EXPECT_EQ(v.note, c.note) << "vertical, along " << c.along << " across " << c.across;
        if (c.note >= 0) {
            EXPECT_EQ(h.isWhite, c.white) << c.along;
            EXPECT_EQ(v.isWhite, c.white) << c.along;
        }
    }
}

struct RectCase
{
    int note;
    QRect rear;     // horizontal, C0 at x 0
    QRect front;
};

TEST(KeyboardGeometryTest, KeyRectanglesOfWhiteAndBlackKeysTileTheOctave)
{
    const RectCase cases[] = {
        {0, QRect(0, 0, 49, 277), QRect(0, 277, 76, 167)},        // C0: rear to C#'s edge
        {1, QRect(49, 0, 42, 277), QRect()},                       // C#0 between C and D, edges rounded outwards
        {2, QRect(90, 0, 54, 277), QRect(76, 277, 76, 167)},      // D0: narrow on both sides
        {4, QRect(185, 0, 43, 277), QRect(152, 277, 76, 167)},    // E0: rear to its own edge
        {10, QRect(439, 0, 42, 277), QRect()},                     // A#0
        {48, QRect(2128, 0, 49, 277), QRect(2128, 277, 76, 167)}, // C4
        {119, QRect(5320 - 52, 0, 52, 277), QRect(5320 - 76, 277, 76, 167)},
    };
    KeyboardGeometry keys;
    keys.setLayout(length, breadth, 0, length, false);
    for (const RectCase& c : cases) {
        const KeyboardGeometry::KeyHit hit = keys.keyRects(c.note);
        EXPECT_EQ(hit.rear, c.rear) << "note " << c.note;
        EXPECT_EQ(hit.front, c.front) << "note " << c.note;
        // A point inside the rectangles finds the same key again.
        const QPoint inRear = hit.rear.center();
        EXPECT_EQ(keys.keyAt(inRear.x() + 0.5, inRear.y(), true).note, c.note) << c.note;
    }
    EXPECT_EQ(keys.keyRects(120).note, -1) << "C10 is not on the keyboard";
    EXPECT_EQ(keys.keyRects(-1).note, -1);
}

TEST(KeyboardGeometryTest, VerticalRectanglesRunUpFromTheBottomEdgeWithTheRearAtTheLeft)
{
    KeyboardGeometry keys;
    keys.setLayout(length, breadth, -100, 800, true);   // C0 100 pixels below the view
    // D0 along 90..144 becomes rows 800 - (144 - 100) .. 800 - (90 - 100).
    const KeyboardGeometry::KeyHit d0 = keys.keyRects(2);
    EXPECT_EQ(d0.rear, QRect(QPoint(0, 800 - 44), QPoint(276, 800 + 10 - 1)));
    EXPECT_EQ(d0.front, QRect(QPoint(277, 800 - 52), QPoint(443, 800 + 24 - 1)));
}

TEST(KeyboardGeometryTest, TheVisibleRangeIncludesKeysThatOnlyShowAtOneEnd)
{
    struct Case
    {
        int start;
        int viewLength;
        int first;
        int last;
    };
    const Case cases[] = {
        {0, length, 0, 119},
        {-80, 100, 1, 4},         // 80..180: C#0's rear at the left end, E0's front at the right
        {-2128, 76, 48, 49},      // exactly C4: its black neighbour reaches into the view
        {100, 800, 0, 16},        // the keyboard starts inside the view; E1's front at the end
        {-6000, 500, 119, 119},   // beyond the top: clamped
    };
    for (const Case& c : cases) {
        KeyboardGeometry keys;
        keys.setLayout(length, breadth, c.start, c.viewLength, false);
        int first = -1;
        int last = -1;
        keys.visibleNoteRange(first, last);
        EXPECT_EQ(first, c.first) << "start " << c.start;
        EXPECT_EQ(last, c.last) << "start " << c.start;
    }
}

} // namespace
