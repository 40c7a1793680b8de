#pragma once
#include "Analysis/FrequencyFilterData.h"
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <cstdint>

// The overtone-slider set of a session (element "SliderData"): for now the
// mode, the label and display options and the frequency filter. The sliders
// themselves, the rulers, the file format and the set's XML form are not
// built yet: read and write leave everything as it is.
class SliderData : public LoadableFromXML
{
public:
    SliderData();
    SliderData(const SliderData& other);
    SliderData& operator=(const SliderData& other);
    ~SliderData() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    bool temporal = false;          // sliders bound to time ranges
    int32_t maxSliders = 16;        // largest count in fixed mode
    uint64_t timestamp = 0;         // XML "timestamp"
    QString name;                   // XML "name"
    bool changed = true;            // the views must redraw
    int32_t count = 0;              // sliders in use (XML "numSliders")
    bool labelsOn = true;
    bool allLabelsSameWidth = true;
    bool showNoteName = true;
    bool showFrequency = false;
    bool hideMiddleLabels = false;
    bool playTopLabels = false;
    bool playBottomLabels = true;
    bool playbackPlay = false;
    bool showSliders = true;
    bool drawOnlyUndertoneOctaves = false;
    bool highlightMatchingLines = true;
    bool highlightNoteBoundaries = false;
    double highlightToleranceHz = 0.01;
    int32_t hitTolerancePx = 3;
    int32_t selectedSlider = -1;
    int32_t selectedLine = 0;
    QString dataPointOutputFile;    // XML "dataPointOutputFile"
    FrequencyFilterData frequencyFilter;  // XML "FrequencyFilter"
};
