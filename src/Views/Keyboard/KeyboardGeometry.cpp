/*
 * Maps view points to notes and notes to rectangles, using just the values given to setLayout. The
 * arithmetic runs along the axis from the start of C0: alongAxis brings a point into that system
 * and toView takes rectangles back out, flipping them for a vertical keyboard. Before setLayout
 * the length is 0, and both keyAt and keyRects then answer with note -1.
 */
#include "Keyboard/KeyboardGeometry.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr int whiteNotes[7] = {0, 2, 4, 5, 7, 9, 11};
// Per white key C..B the rear part's left and right edge in pixels of the
// 532-pixel octave; -1 where the key's own edge holds.
constexpr double octavePixels = 532.0;
constexpr double rearEdges[7][2] = {
    {-1, 49}, {90, 144}, {185, -1}, {-1, 272}, {313, 356}, {397, 439}, {480, -1},
};

} // namespace

void KeyboardGeometry::setLayout(int newLength, int newBreadth, int newStart, int newViewLength, bool isVertical)
{
    length = newLength;
    breadth = newBreadth;
    start = newStart;
    viewLength = newViewLength;
    vertical = isVertical;
}

int KeyboardGeometry::rearRow() const
{
    return static_cast<int>(roundHalfUp(blackKeyDepth * breadth));
}

int KeyboardGeometry::whiteIndexOf(int pitchClass)
{
    for (int w = 0; w < 7; ++w)
        if (whiteNotes[w] == pitchClass)
            return w;
    return -1;
}

double KeyboardGeometry::keyEdge(int m) const
{
    return m * whiteKeyWidth();
}

// With a length of 5320 an octave is 532 pixels, so m = 8, the D of the second octave, gives 532 +
// 90 = 622. A table entry of -1 sets own: no black key cuts into that side.
double KeyboardGeometry::rearLeft(int m, bool& own) const
{
    const double edge = rearEdges[m % 7][0];
    own = edge < 0;
    return own ? keyEdge(m) : (m / 7) * octaveLength() + edge / octavePixels * octaveLength();
}

double KeyboardGeometry::rearRight(int m, bool& own) const
{
    const double edge = rearEdges[m % 7][1];
    own = edge < 0;
    return own ? keyEdge(m + 1) : (m / 7) * octaveLength() + edge / octavePixels * octaveLength();
}

double KeyboardGeometry::alongAxis(double x, double y) const
{
    return (vertical ? viewLength - y : x) - start;
}

// The ranges are half open while QRect corners are inclusive, hence the - 1. On a vertical
// keyboard the ends swap: with viewLength 600 and start 0, 0..10 along the axis becomes rows
// 590..599.
QRect KeyboardGeometry::toView(long a0, long a1, long b0, long b1) const
{
    if (!vertical)
        return QRect(QPoint(int(a0 + start), int(b0)), QPoint(int(a1 + start) - 1, int(b1) - 1));
    const int top = int(viewLength - (a1 + start));
    const int bottom = int(viewLength - (a0 + start));
    return QRect(QPoint(int(b0), top), QPoint(int(b1) - 1, bottom - 1));
}

// Finds the white key by division, then moves to a black neighbour if the point lies in the rear
// part outside that key's narrowed edges. With length 5320 and start 0, a rear point at 60 falls
// in C (right edge 49) and one at 80 in D (left edge 90); both give note 1.
KeyboardGeometry::KeyHit KeyboardGeometry::keyAt(double x, double y, bool strict) const
{
    KeyHit hit;
    const double w = whiteKeyWidth();
    if (!(w > 0.0))
        return hit;
    const double a = alongAxis(x, y);
    const double b = vertical ? x : y;
    // floor keeps points just before C0 negative; a plain cast would turn -0.5 into 0 and report a
    // hit.
    int m = static_cast<int>(std::floor(a / w));
    if (m < 0 || m >= whiteKeyCount) {
        if (strict)
            return hit;
        m = std::clamp(m, 0, whiteKeyCount - 1);
    }
    const int row = rearRow();
    const long keyLeft = roundHalfUp(m * w);
    const long keyRight = roundHalfUp((m + 1) * w);
    bool ownLeft = false;
    bool ownRight = false;
    const long left = roundHalfUp(rearLeft(m, ownLeft));
    const long right = roundHalfUp(rearRight(m, ownRight));
    hit.note = (m / 7) * 12 + whiteNotes[m % 7];
    hit.isWhite = true;
    hit.front = toView(keyLeft, keyRight, row, breadth);
    hit.rear = toView(left, right, 0, row);
    if (b < row && !ownLeft && a < left) {
        bool own = false;
        // m - 1 stays in range because a C, and so key 0, owns its left edge; likewise B owns its
        // right edge, which protects m + 1 below.
        hit.rear = toView(roundHalfUp(rearRight(m - 1, own)), left, 0, row);
        hit.front = QRect();
        hit.isWhite = false;
        hit.note -= 1;
    } else if (b < row && !ownRight && a >= right) {
        bool own = false;
        hit.rear = toView(right, roundHalfUp(rearLeft(m + 1, own)), 0, row);
        hit.front = QRect();
        hit.isWhite = false;
        hit.note += 1;
    }
    return hit;
}

KeyboardGeometry::KeyHit KeyboardGeometry::keyRects(int note) const
{
    KeyHit hit;
    if (note < firstNote || note > lastNote || length <= 0)
        return hit;
    const int pitchClass = note % 12;
    int w = whiteIndexOf(pitchClass);
    const bool white = w >= 0;
    if (!white)
        w = whiteIndexOf(pitchClass - 1);
    const int m = (note / 12) * 7 + w;
    const int row = rearRow();
    bool own = false;
    hit.note = note;
    hit.isWhite = white;
    if (white) {
        hit.front = toView(roundHalfUp(m * whiteKeyWidth()), roundHalfUp((m + 1) * whiteKeyWidth()), row, breadth);
        hit.rear = toView(roundHalfUp(rearLeft(m, own)), roundHalfUp(rearRight(m, own)), 0, row);
    } else {
        // The half pixels widen the rectangle to each pixel the black key touches: edges 49.2 and
        // 90.2 become 49 and 91, where keyAt rounds them to 49 and 90.
        hit.rear = toView(roundHalfUp(rearRight(m, own) - 0.5), roundHalfUp(rearLeft(m + 1, own) + 0.5), 0, row);
    }
    return hit;
}

void KeyboardGeometry::visibleNoteRange(int& first, int& last) const
{
    // A white key's front and a black key's rear may both reach an end of
    // the view: ask both rows and keep the wider range.
    const int rear = 0;
    const int front = std::max(breadth - 1, 0);
    const auto at = [&](double along, int across) {
        return vertical ? keyAt(across, viewLength - along - 0.5, false).note
                        : keyAt(along + 0.5, across, false).note;
    };
    first = std::min(at(0, rear), at(0, front));
    last = std::max(at(viewLength - 1, rear), at(viewLength - 1, front));
    // Without a usable length both lookups give -1, and the range becomes 0..0.
    first = std::max(first, 0);
    last = std::max(last, first);
}
