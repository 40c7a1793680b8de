#pragma once
#include "Util/FrameRange.h"
#include <array>
#include <vector>

// Cuts the frames shown on screen into at most four segments of a ring
// texture (one texture row per frame, written at a moving offset and
// wrapping at the ring's end): for each, which texture rows it shows, where
// it goes on screen and whether it lies in the selection, which picks the
// colour-map row. The spectrogram painter and the EGG history view hand the
// result to their shader as a uniform array of 20 floats and draw one
// instance (or one draw) per segment.
//
// A plain value object of the GUI thread; no GL.
class RingTextureWindow
{
public:
    static constexpr int maxSegments = 4;
    static constexpr int floatsPerSegment = 5;

    struct Segment
    {
        int texStart = 0;   // first ring row
        int texEnd = 0;     // ring row after the last
        int dstStart = 0;   // frame offset of the segment within the window
        bool inside = false;

        bool operator==(const Segment& o) const
        {
            return texStart == o.texStart && texEnd == o.texEnd && dstStart == o.dstStart && inside == o.inside;
        }
    };

    // Inputs, set by the owner before computeSegments.
    int ringSize = 0;      // frame rows the ring holds
    int writeOffset = 0;   // ring row of the window's first frame, 0..ringSize-1
    FrameRange selection;  // selected frames, counted from the window's first frame; empty: none
    FrameRange window;     // the frames shown; its length is the number drawn

    // Splits the window by the selection into the inside part, the part
    // before it and the part after it (in that order, each only when not
    // empty), maps each onto the ring and splits a part that crosses the
    // ring's end in two while fewer than four segments exist (further
    // pieces are dropped). Then fills the vertex data, five floats per
    // segment: texStart / ringSize, texEnd / ringSize,
    // 1 - 2 * dstStart / ringSize, 1 - 2 * (texEnd - texStart + dstStart) /
    // ringSize, and 1.0 inside the selection, else 0.0. A ring of size 0 or
    // less gives no segments; a window longer than the ring shows its first
    // ringSize frames (they fill the drawing's height).
    void computeSegments();

    int getSegmentCount() const { return segmentCount; }
    const Segment& getSegment(int index) const { return segments[index]; }
    // segmentCount x 5 floats.
    const std::vector<float>& getVertexData() const { return vertexData; }

private:
    std::array<Segment, maxSegments> segments{};
    std::vector<float> vertexData;
    int segmentCount = 0;
};
