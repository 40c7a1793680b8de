#pragma once
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace Options {

// A named set of fundamental-frequency ranges (such as the singing voices
// Bass to Soprano) drawn beside the frequency axis and used to label a
// measured pitch (element "AmbitusData"). displayMode says how the ranges
// are given: 0 by four explicit bounds, 1 by a centre and the common radius
// centRadius in cents, 2 by a period and an octave from which the centre
// (and the range's colour, the centre seen as light) is derived.
class AmbitusData : public LoadableFromXML
{
public:
    class Range
    {
    public:
        // The values a range read from a file starts with.
        Range() = default;
        // name and displayName both name; custom colour; no centre.
        Range(const QString& name, double outerStart, double innerStart, double innerEnd, double outerEnd,
              int32_t customColor);

        // Colour sources.
        enum ColorSource : int32_t { OvertoneColor = 0, VoiceColor = 1, CustomColor = 2 };

        // customColor, or the current colour table's "Range Voice" or "Range
        // Overtone" colour (the low 24 bits).
        int32_t getColor() const;
        // Makes the range the point center with outer bounds cents below and
        // above it; returns outerStart.
        double setFromCenter(double cents);

        QString name;         // as stored
        QString displayName;  // name translated for display
        double outerStart = 0.0;
        double innerStart = 0.1;
        double innerEnd = 0.9;
        double outerEnd = 1.0;
        int32_t color = CustomColor;
        int32_t customColor = 0;  // red in bits 0-7, green 8-15, blue 16-23
        double center = 0.0;
        double colorFrequency = 0.0;  // derived in mode 2; never stored
        double period = 0.0;
        int32_t octave = 0;
    };

    AmbitusData();
    ~AmbitusData() override;

    // Reading replaces the range list but resets nothing else: values whose
    // attributes are missing keep what the record held.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    // True unless the scheme is flagged isDefault.
    bool isNotDefault() const override;
    QString getElementName() const override;

    // The flags on (repeatAllOctaves off), displayMode 0, centRadius 20 and
    // the five default voice ranges; category, description and rangeBorder
    // stay.
    void setDefaults();
    // Recomputes the ranges from displayMode; with adoptDisplayNames every
    // range's name then becomes its displayName.
    void updateRanges(bool adoptDisplayNames);
    // Every range's displayName translated again from its name.
    void retranslateNames();
    // Returns (and stores in colour) the colour of the frequency. In modes 1
    // and 2 also looks for the range whose centre is nearest (in cents, and
    // with repeatAllOctaves in any octave): rangeIndex becomes -1, or, when
    // that range lies within centRadius and cent distances are shown, its
    // index, with cents its signed distance folded into -600..600. In mode
    // 0 rangeIndex and cents are not touched.
    int32_t matchFrequency(float frequency, int32_t& rangeIndex, float& cents, int32_t& colour) const;

    std::vector<Range> ranges;
    QString category;
    QString description;
    int32_t rangeBorder = 3;
    bool readOnly = true;
    bool isDefault = true;
    bool isVisible = true;
    bool displayVoiceRanges = true;
    bool displayNoteLines = true;
    bool showCentDistOnLabels = true;
    bool repeatAllOctaves = false;
    int32_t displayMode = 0;
    double centRadius = 20.0;
};

} // namespace Options

// The named fundamental-range profiles (element "AmbitusDataTable"),
// grouped by category in their editors.
using AmbitusSchemaManager = SchemaManager<Options::AmbitusData, IsCategorized, TranslateNames>;

// The process-wide profile store, built empty on first use.
AmbitusSchemaManager& getAmbitusSchemaManager();
// The profile in use: what the pitch-range view draws and the pitch labels
// read. Built with the defaults on first use; choosing a profile copies it
// here. GUI thread only, as the store.
Options::AmbitusData& getActiveAmbitusData();
