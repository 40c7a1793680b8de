#pragma once
#include <cstdint>

class FrequencyFilter;
class Line;
class Slider;
struct ToneEntry;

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

    SliderLineRef() = default;
    // A reference to a line of a slider; without a line but with a slider
    // the line is looked up by its number.
    SliderLineRef(int32_t sliderIndex, Slider* slider, int32_t number, Line* line = nullptr);

    // The frequency the line number stands for: f for 0, (n + 1) x f for n,
    // f / (n + 1) for -n; 0 without a slider.
    double getNominalFrequency() const;
    // The line's tone (id, side as Slider::toneForLine); an empty tone
    // without a slider or line.
    ToneEntry toToneEntry() const;
    // The same slider's top line (the fundamental without overtones); an
    // empty reference without a slider.
    SliderLineRef getTopLineRef() const;
    bool isLineSelected() const;
    void toggleSelected();
    // Moves the slider so that this line lies at x Hz (at least 1 Hz; with
    // snapToNote at the nearest tempered note of x).
    void setLineFrequency(double x, bool snapToNote);
    // Hover feedback switches of a kind: bits 0 and 1 for nothing or
    // inside a band, none for anything hit.
    static uint32_t kindFlags(int32_t kind) { return kind == Nothing || kind == InsideBand ? 3u : 0u; }
    uint32_t kindFlags() const { return kindFlags(hitKind); }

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
