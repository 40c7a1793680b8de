#pragma once
#include "Settings/LoadableFromXML.h"
#include <cstdint>
#include <utility>
#include <vector>

// One frequency band of a slider set's filter (XML element "Filter"). The
// lower edge never lies above the upper one once a reader or an edit has
// ordered the edges.
class FrequencyFilter : public LoadableFromXML
{
public:
    FrequencyFilter() = default;
    FrequencyFilter(float lowerFrequency, float upperFrequency, float strength = 1.0f, bool enabled = true);
    ~FrequencyFilter() override;

    // "lowerFrequency", "upperFrequency", "enabled", "strength"; an absent
    // attribute keeps its value. The edges are ordered afterwards.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    // Swaps the edges when the upper one is the smaller.
    void orderEdges();

    float lowerFrequency = 0.0f;  // Hz
    float upperFrequency = 0.0f;  // Hz
    float strength = 1.0f;        // gain inside the band; 1 leaves the level alone
    bool enabled = true;
};

// Which part of a band the pointer is over.
enum class FilterBandPart : int32_t {
    None = 0,
    UpperEdge = 1,
    LowerEdge = 2,
    UpperGrip = 3,
    LowerGrip = 4,
    MoveAllGrip = 5,
    DeleteButton = 6,
    InclusiveButton = 7,
    ExclusiveButton = 8,
    EnableButton = 9,
    StrengthSlider = 10
};

// The filter bands of one slider set with their three mode flags. The owner
// names the element (the slider set writes it as "FrequencyFilter"): one
// "Filter" child per band and the attributes "inclusive", "active" and
// "useCurve".
class FrequencyFilterData : public LoadableFromXML
{
public:
    using BandList = std::vector<std::pair<int32_t, int32_t>>;

    FrequencyFilterData() = default;
    // Copies the bands and the flags; the copy has nothing selected, no hover
    // part and is not pressed.
    FrequencyFilterData(const FrequencyFilterData& other);
    FrequencyFilterData& operator=(const FrequencyFilterData& other);
    ~FrequencyFilterData() override;

    // Replaces the bands by the element's "Filter" children (each from 0-0 Hz,
    // strength 1, enabled, then its attributes), reads the flags that are
    // present and sorts the list. Nothing stays selected.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    // The enabled bands as whole hertz (lower, upper), rounded to nearest,
    // in list order. out is emptied first.
    void collectEnabledBands(BandList& out) const;

    // By lower edge ascending; equal lower edges put the wider band first.
    void sortBands();

    std::vector<FrequencyFilter> bands;
    // Points into bands; any change of the list may invalidate it.
    FrequencyFilter* selectedBand = nullptr;
    FilterBandPart hoverPart = FilterBandPart::None;
    bool pressed = false;
    bool inclusive = true;  // bands pass (true) or stop (false) what they cover
    bool active = true;     // filtered playback and display switched on
    bool useCurve = false;  // gain follows a raised-cosine curve across each band
};
