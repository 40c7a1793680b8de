#pragma once
#include "Util/FrameRange.h"
#include <array>
#include <vector>

class FileMarker;
class FileMarkerData;
class LinearMapping;
class QFont;
class QPainter;

// Draws a session's file markers with a QPainter into the bitmap of a marker
// strip along a time axis, and records while it draws where the markers
// landed so that the strip's mouse tools can pick them again.
//
// The strip fills one record per repaint and calls drawMarkers:
//   painter   on the strip bitmap (logical pixels)
//   height    the bitmap's height
//   baseline  label height plus topMargin, or 0 when the strip shows no
//             labels: then no pixel is touched, but every position is still
//             recorded, so picking works the same
//   hitLists  four position lists owned by the strip (see HitList)
//
// Which markers are drawn: the list's first entry is the whole-file marker
// and never drawn; of the others the visible ones inside the visible frame
// range. Range markers come first, the current one (the list's current id)
// last among them so that it lies on top; then the point markers. A range
// narrower than minRangeWidthPx pixels is drawn and recorded as a point.
// Colour kind 1 (takes) draws as a bar along the baseline with a dot at its
// start, every other range as a filled box with its title in it, a point as
// a small downward triangle whose tip sits just below the baseline.
//
// GUI thread only.
class MarkerStripPainter
{
public:
    // The position lists, by index.
    enum HitList : int { BarList = 0, PointList = 1, RangeEdgeList = 2, CurrentList = 3 };
    using HitLists = std::array<std::vector<int>, 4>;

    // Free space above a range marker's box.
    static constexpr int topMargin = 2;
    // Ranges narrower than this are points.
    static constexpr int minRangeWidthPx = 3;
    // A point marker's triangle: width and height in 96-dpi pixels.
    static constexpr double triangleSize = 12.0;
    // The dot at a take bar's start: radius in 96-dpi pixels.
    static constexpr double barDotRadius = 2.5;

    // How far below the baseline a point marker's tip sits:
    // DpiScale::scaleYInt(1), read once.
    static int pointMarkerOffset();

    // mapping: the strip's frames onto its pixels; positions are rounded
    // half up (roundToInt32 of mapping.map(frame)).
    void drawMarkers(QFont* font, FileMarkerData& markers, const LinearMapping& mapping, FrameRange visible);

    QPainter* painter = nullptr;
    int height = 0;
    int baseline = 0;
    HitLists* hitLists = nullptr;

private:
    void drawRangeMarker(const FileMarker& marker, bool current, int x0, int x1);
    void drawBarMarker(const FileMarker& marker, bool current, int x0, int x1);
    void drawPointMarker(const FileMarker& marker, bool current, int x);
    void record(HitList list, bool current, int x);
};
