#pragma once
#include "Analysis/LinLogConverter.h"
#include "Settings/LoadableFromXML.h"
#include <QPoint>
#include <cstdint>
#include <utility>
#include <vector>

class DeviceContext;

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

// Draws the filter bands; the views implement it with their renderer.
// Coordinates are view pixels, colours bytes.
class FilterDrawContext
{
public:
    virtual ~FilterDrawContext() = default;
    // Fills with the fill colour and outlines with the line colour and width.
    virtual void fillRect(float x0, float y0, float x1, float y1) = 0;
    virtual void drawLine(float x0, float y0, float x1, float y1) = 0;
    virtual void setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void setLineWidth(float width) = 0;
};

// The lengths of the band drawing in pixels, scaled by the vertical DPI
// factor once, on first use.
class FrequencyFilterMetrics
{
public:
    static const FrequencyFilterMetrics& instance();
    virtual ~FrequencyFilterMetrics();

    float bandLineWidth;
    float thinLineWidth;
    float lineWidth;
    float symbolLineWidth;
    float hoverLineWidth;
    float buttonHalfSize;
    float inset;
    float gripHalfLength;

    // The lengths at the given scale (the instance uses the screen's).
    explicit FrequencyFilterMetrics(double scale);
};

// Where the band controls sit across the frequency axis of one view;
// recomputed when the view's size changes.
class FilterStrengthSliderGeometry
{
public:
    // The strength scale runs logarithmically over values 1 .. 301; value
    // = 1 + strength x this (sqrt(301) - 1), so strength 1 sits in the middle.
    static constexpr double strengthFactor = 16.3493515729;

    // extent: the view's size across the frequency axis in pixels;
    // horizontal: the frequency axis is vertical and the controls run along
    // x on the upper edge. scale: the horizontal DPI factor (the screen's
    // when 0).
    void updateLayout(int32_t extent, bool horizontal, double scale = 0.0);
    double pixelToStrength(double pixel) const;
    // The pixel of a strength on the slider.
    double strengthToPixel(double strength) const;

    double start = 0, end = 0;
    double inclusiveStart = 0, inclusiveEnd = 0;
    double exclusiveStart = 0, exclusiveEnd = 0;
    double moveGripStart = 0, moveGripEnd = 0;
    double enableStart = 0, enableEnd = 0;
    double deleteStart = 0, deleteEnd = 0;
    int32_t sliderStart = 0, sliderEnd = 0;  // both 0: no room for a slider
    double centreMark = 0;
    LinLogConverter strengthScale;
};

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
    // attribute keeps its value. The numbers come from files: they are read
    // with "." whatever the locale, and a text that is not wholly a finite
    // number (NaN, infinity, "12abc", "1,5") counts as absent. Edges below 0
    // become 0, a negative strength 0. The edges are ordered afterwards.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    // Swaps the edges when the upper one is the smaller.
    void orderEdges();

    // The band on a frequency view: a plain bar when not detailed, else with
    // its grips, buttons and strength slider. part is the part to highlight.
    void draw(DeviceContext& context, bool detailed, FilterBandPart part, bool pressed, bool inclusive,
              bool severalBands) const;
    // A grip centred on (acrossPos, edgePos) in view coordinates along and
    // across the frequency axis; small is the strength knob.
    static void drawGrip(DeviceContext& context, float edgePos, float acrossPos, bool highlighted, bool pressed,
                         bool setColour, bool small, bool vertical);

    float lowerFrequency = 0.0f;  // Hz
    float upperFrequency = 0.0f;  // Hz
    float strength = 1.0f;        // gain inside the band; 1 leaves the level alone
    bool enabled = true;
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

    // Adds a band around hz on the view's frequency axis (two fifteenths of
    // the axis wide), or, when hz is off the visible range, a narrower one
    // just above the last band (at the axis start when there is none).
    void addBandAt(const LinLogConverter& axis, double frequencyHz);
    // Removes the selected band, keeping the order of the others.
    void removeSelectedBand();
    void clearBands();
    // Every band's strength becomes 1 (pass bands) or 0 (stop bands).
    void setInclusive(bool value);
    void setHover(FrequencyFilter* band, FilterBandPart part, bool pressed);
    // Draws every band (nothing without a painter in the context).
    void drawBands(DeviceContext& context, bool detailed) const;
    // Which part of which band lies under the point (view pixels). band is
    // the nearest band (null for an empty list). hitTolerancePx: the
    // sliders' shared hit tolerance.
    FilterBandPart hitTest(const QPoint& point, const DeviceContext& context, FrequencyFilter*& band,
                           int32_t hitTolerancePx = 3);

    std::vector<FrequencyFilter> bands;
    // Points into bands; any change of the list may invalidate it.
    FrequencyFilter* selectedBand = nullptr;
    FilterBandPart hoverPart = FilterBandPart::None;
    bool pressed = false;
    bool inclusive = true;  // bands pass (true) or stop (false) what they cover
    bool active = true;     // filtered playback and display switched on
    bool useCurve = false;  // gain follows a raised-cosine curve across each band
};
