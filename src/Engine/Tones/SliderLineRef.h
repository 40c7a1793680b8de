#pragma once
#include <cstdint>

class FrequencyFilter;
class Line;
class Slider;

// What a hit test of a frequency view found under the pointer: a line,
// label, band edge or handle of one overtone slider, or a part of a filter
// band. A plain value the mouse tools keep while a drag lasts; the pointers
// belong to the session's slider set and are only valid until the set
// changes its lists.
//
// Invariants: slider is null for kinds 0 and 1 (nothing, or inside a band on
// nothing) and for filter hits; band is non-null only for kind Filter, and
// then lineIndex holds the band's part (1-10, FilterBandPart).
struct SliderLineRef
{
    enum Kind : int32_t {
        Nothing = 0,
        InsideBand = 1,
        Label = 2,
        LineItself = 3,
        BandStartEdge = 4,
        BandEndEdge = 5,
        RepositionHandle = 6,
        OvertoneLimitHandle = 7,
        UndertoneLimitHandle = 8,
        SelectionEdge = 9,
        Filter = 10
    };

    int32_t sliderIndex = 0;
    Slider* slider = nullptr;
    Line* line = nullptr;
    FrequencyFilter* band = nullptr;
    // Line number within the slider (0 the fundamental, > 0 overtones, < 0
    // undertones); for a filter hit the band's part.
    int32_t lineIndex = 0;
    int32_t hitKind = Nothing;
    int32_t distance = 0;  // pixels from the point to what was hit

    void setFilterHit(FrequencyFilter* hitBand, int32_t part)
    {
        *this = SliderLineRef();
        band = hitBand;
        lineIndex = part;
        hitKind = Filter;
    }
    bool isEmpty() const { return slider == nullptr && band == nullptr; }
    bool sameLineAs(const SliderLineRef& other) const
    {
        return slider == other.slider && line == other.line && lineIndex == other.lineIndex;
    }
};
