#pragma once
#include <QRect>

// Where the keys of the textured keyboard strip lie, in device pixels of
// the view: ten octaves (notes 0..119, C0..B9, 70 white keys) of length L
// along the axis and breadth B across it, C0 starting s pixels along the
// axis from the view's start (the left edge, or the bottom edge of a
// vertical keyboard), the view viewLength pixels long.
//
// Along the axis a white key is L / 70 wide. Across it the rear part
// (where the black keys lie) runs from 0 to rearRow(), the front part from
// there to B. A white key's rear part is narrower where a black key
// neighbours it; those edges come from the texture: black keys over pixels
// 49-90, 144-185, 272-313, 356-397 and 439-480 of a 532-pixel octave, and
// 277 of its 444 pixels deep.
//
// Rectangles are view coordinates: x to the right, y downwards. On a
// vertical keyboard the axis runs upwards and the breadth along x (rear at
// x 0); on a horizontal one the axis runs along x and the breadth along y
// (rear at y 0).
class KeyboardGeometry
{
public:
    static constexpr int firstNote = 0;
    static constexpr int lastNote = 119;
    static constexpr int whiteKeyCount = 70;
    static constexpr double blackKeyDepth = 277.0 / 444.0;

    struct KeyHit
    {
        int note = -1;
        QRect rear;
        QRect front;      // white keys only
        bool isWhite = false;
    };

    void setLayout(int length, int breadth, int start, int viewLength, bool vertical);

    int getLength() const { return length; }
    int getBreadth() const { return breadth; }
    int getStart() const { return start; }
    bool isVertical() const { return vertical; }
    double octaveLength() const { return length / 10.0; }
    double whiteKeyWidth() const { return length / double(whiteKeyCount); }
    // lrint(blackKeyDepth * B): where the rear part ends across the axis.
    int rearRow() const;

    // The key under a view point (device pixels). strict: -1 off the
    // keyboard; else the white-key index is clamped to the keyboard.
    KeyHit keyAt(double x, double y, bool strict) const;
    // The rectangles of note n (0..119; others give note -1).
    KeyHit keyRects(int note) const;
    // The lowest and highest note any point at the view's two ends shows.
    void visibleNoteRange(int& first, int& last) const;

    // Along-axis position from C0's start of a view point.
    double alongAxis(double x, double y) const;
    // Pitch class 0..11 is a white key; its index C 0 .. B 6, -1 for black.
    static int whiteIndexOf(int pitchClass);
    static bool isWhiteNote(int note) { return whiteIndexOf(((note % 12) + 12) % 12) >= 0; }

private:
    // The rear part's edges of white key m (global index 0..69), along the
    // axis; ownLeft / ownRight tell where the key's own edge holds.
    double rearLeft(int m, bool& own) const;
    double rearRight(int m, bool& own) const;
    double keyEdge(int m) const;
    // Along-axis [a0, a1) x across [b0, b1) to view coordinates.
    QRect toView(long a0, long a1, long b0, long b1) const;

    int length = 0;
    int breadth = 0;
    int start = 0;
    int viewLength = 0;
    bool vertical = false;
};
