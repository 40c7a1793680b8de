#pragma once
#include "Settings/LoadableFromXML.h"
#include <QFont>
#include <QString>
#include <cstdint>

// The ten fonts the views draw their texts with. One process-wide table
// serves all drawing code; every font-and-colour scheme carries a table of
// its own that is copied into the process-wide one when the scheme is applied.
class FontTable
{
public:
    static constexpr int numFonts = 10;
    // String id of the display name of slot 0; slot i uses firstNameId + i.
    static constexpr int32_t firstNameId = 180;

    enum Slot : int {
        SliderLabel = 0,
        Scales = 1,
        Piano = 2,
        StaffView = 3,
        Markers = 4,
        PitchDisplay = 5,
        VowelChart = 6,
        HarmonicVowels = 7,
        AnalysisView = 8,
        EggDisplay = 9
    };

    // One font slot: face, size in points and weight.
    class FontSpec
    {
    public:
        FontSpec() = default;
        FontSpec(const QString& face, double size, bool bold);

        // Resets font to a default QFont with this face, size x scale points
        // and this weight.
        void applyToQFont(QFont& font, double scale) const;
        // applyToQFont at scale 1.0.
        QFont toQFont() const;
        // Makes font a font of this face (size and weight of the slot are not
        // used) whose line height is at most height pixels: height itself is
        // tried as a point size first, then the whole numbers below it down
        // to 1. When even 1 point is too high, the font keeps 1 point; a
        // height below 1 (or not a number) gives 1 point at once.
        void fitToHeight(QFont& font, double height) const;

        bool operator==(const FontSpec& other) const;
        bool operator!=(const FontSpec& other) const { return !(*this == other); }

        QString face;
        double size = 0.0;
        bool bold = false;
    };

    // The table as a settings record (element "FontTable"), read and written
    // by slot name.
    class FontTableInstance : public LoadableFromXML
    {
    public:
        // The default fonts.
        FontTableInstance();

        // Every slot gets its default face, size and weight.
        void setDefaults();
        // Stores an edited font into the slot (family, point size, bold).
        void setFromQFont(int index, const QFont& font);

        // Starts from the defaults; each "Font" child names the slot it sets.
        // Unknown names are ignored.
        void read(AdvXMLParser::Element& element) override;
        // One "Font" child per slot, in slot order.
        void write(AdvXMLParser::Element& element) override;
        QString getElementName() const override;
        bool isNotDefault() const override;

        FontSpec fonts[numFonts];
        int32_t nameIds[numFonts];
    };

    // The process-wide table, built with the defaults on first use.
    static FontTableInstance& getInstance();
    // Slot index (0-9, not checked) of the process-wide table.
    static FontSpec& getFont(int index);

    // The slot's XML key ("SliderLabel" ...); empty for an index outside 0-9.
    static QString getSlotName(int index);
    // The slot's display name from the string table (id 180 + index); the
    // XML key when there is no string table.
    static QString getDisplayName(int index);
    // The slot of that XML key (exact comparison); -1 when none has it.
    static int findSlot(const QString& name);
    // The default of a slot (index 0-9, not checked).
    static FontSpec getDefaultFont(int index);
};

// The font's line height in pixels.
int getFontHeight(const QFont& font);
