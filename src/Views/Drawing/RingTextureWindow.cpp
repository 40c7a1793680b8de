#include "Drawing/RingTextureWindow.h"
#include <algorithm>

void RingTextureWindow::computeSegments()
{
    segmentCount = 0;
    vertexData.clear();
    if (ringSize <= 0)
        return;
    // The ring holds ringSize frames, which fill the drawing's height: a
    // longer window (a ring shrunk before the owner caught up) shows those.
    const FrameRange shown(0, std::min(window.end - window.start, ringSize));
    FrameRange inner;
    intersectFrameRanges(inner, shown, selection);
    FrameRange inside, before, after;
    inner.split(shown, inside, before, after, false);

    auto add = [this](const FrameRange& part, bool isInside) {
        if (!part.isEmpty())
            segments[segmentCount++] = Segment{part.start, part.end, 0, isInside};
    };
    add(inside, true);
    add(before, false);
    add(after, false);

    const int parts = segmentCount;
    for (int i = 0; i < parts; ++i) {
        Segment& slot = segments[i];
        const int s = slot.texStart;
        const int e = slot.texEnd;
        int r0 = s + writeOffset;
        int r1 = e + writeOffset;
        slot.dstStart = s;
        if (r0 >= ringSize) {
            r0 -= ringSize;
            if (r1 > ringSize)
                r1 -= ringSize;
            slot.texStart = r0;
            slot.texEnd = r1;
        } else if (r1 > ringSize) {
            // The part crosses the ring's end: its tail comes from the
            // ring's start, while a slot is free.
            slot.texStart = r0;
            slot.texEnd = ringSize;
            if (segmentCount < maxSegments)
                segments[segmentCount++] = Segment{0, r1 - ringSize, s + (ringSize - r0), slot.inside};
        } else {
            slot.texStart = r0;
            slot.texEnd = r1;
        }
    }

    const float ring = static_cast<float>(ringSize);
    vertexData.reserve(static_cast<size_t>(segmentCount * floatsPerSegment));
    for (int i = 0; i < segmentCount; ++i) {
        const Segment& slot = segments[i];
        vertexData.push_back(slot.texStart / ring);
        vertexData.push_back(slot.texEnd / ring);
        vertexData.push_back(1.0f - 2.0f * slot.dstStart / ring);
        vertexData.push_back(1.0f - 2.0f * (slot.texEnd - slot.texStart + slot.dstStart) / ring);
        vertexData.push_back(slot.inside ? 1.0f : 0.0f);
    }
}
