#pragma once
#include <QPointF>
#include <QString>
#include <cstdint>
#include <vector>

namespace AdvXMLParser {
class Element;
}

// One resonance of a formant-path node (XML element "Filter"). A list that
// grows gets entries like a default-built one: disabled, 0 Hz, bandwidth 0.
struct ResonanceFilter
{
    bool enabled = false;
    double frequency = 0.0;  // Hz
    double bandwidth = 0.0;  // Hz
};

// One node of the tone generator's resonance path: where it lies along the
// sound, how smoothly the resonances move on to the next node, its colour in
// the editors and its resonances.
class FormantPathNode
{
public:
    // A fresh node: time fraction 0, smoothness 20, colour 0, no resonances.
    FormantPathNode() = default;
    // Makes the node fresh again.
    void reset() { *this = FormantPathNode(); }

    // The bandwidth a resonance gets when the editors set its frequency, and
    // the frequencies that fill up a short resonance list, in order.
    static constexpr double defaultBandwidth = 50.0;
    static constexpr size_t defaultFormantCount = 6;
    static const double defaultFormantFrequencies[defaultFormantCount];

    // "timeFraction", "smoothness" and "color" (each kept when absent); the
    // resonances are replaced by the "Filter" children of the first "Filters"
    // child and sorted by frequency. The null element changes nothing.
    void read(const AdvXMLParser::Element& element);
    // "timeFraction", "smoothness" and "color" (replacing attributes of those
    // names), then, when there are resonances, a new "Filters" child with one
    // "Filter" per resonance in list order.
    void write(AdvXMLParser::Element& element) const;

    // (first resonance, second resonance) in Hz; the null point when the node
    // has fewer than two resonances.
    QPointF getFormantPoint() const;
    // Sets the first two resonances (a value <= 0 leaves that one alone)
    // with the default bandwidth. The resonances are first copied from
    // source when that is another node, and a list shorter than six is
    // filled up with the default frequencies: the added ones are enabled,
    // except a sixth. Enabled flags of the existing ones are not changed.
    void setFormants(double f1, double f2, const FormantPathNode& source);
    // The first lines (at most maxRulerFormants) become the resonances'
    // frequencies with a bandwidth of 50 Hz; the list grows to that count
    // with disabled entries. Enabled flags stay as they are.
    void setFormantsFromRulers(const std::vector<float>& lines);
    static constexpr size_t maxRulerFormants = 9;
    // Stores x limited to 0..1; a value that is not a number counts as 0.
    void setTimeFraction(double x);

    double timeFraction = 0.0;  // 0..1 of the sound's duration
    double smoothness = 20.0;   // percent
    uint32_t color = 0;         // red bits 0-7, green 8-15, blue 16-23
    std::vector<ResonanceFilter> filters;
};
