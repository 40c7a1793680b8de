#pragma once
#include "Settings/FontTable.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QColor>
#include <QString>
#include <cstdint>

// The colours the user interface and the views draw with: 102 entries at
// fixed indices. A colour value is an unsigned 32-bit word with red in bits
// 0-7, green in 8-15 and blue in 16-23. The top byte carries no colour: it is
// 0xFF for a value read from a settings text and 0 for the built-in defaults
// and for values stored through the setters; drawing code uses the low 24
// bits only.
//
// Two process-wide tables exist: the current table, which all drawing code
// reads through the static accessors below, and the standard table, from
// which every other normal table starts.
class ColorTable
{
public:
    static constexpr int numEntries = 102;
    // String id of the display name of entry 0; entry i uses firstNameId + i.
    static constexpr int32_t firstNameId = 190;
    // The value of an override-table entry that holds no colour.
    static constexpr uint32_t unsetColor = 0x01000000u;

    // Bits of an entry's kind.
    enum EntryFlag : uint32_t {
        Heading = 1,   // only heads a group on the customisation page; never written
        HasWidth = 2,  // a line colour with a line width
        Switch = 4     // an on/off setting in the low byte instead of a colour
    };

    // Entry indices.
    enum Entry : int {
        General = 0,
        Selected = 1,
        Playing = 2,
        PlaybackPositionLine = 3,
        TimeCursorLine = 4,
        SelectionLine = 5,
        AnalyzerView = 6,
        Background = 7,
        EmptyBackground = 8,
        SelectedBackground = 9,
        SpectrumLine = 10,
        SpectrumFill = 11,
        UnfilteredSpectrumLine = 12,
        AverageSpectrumLine = 13,
        PitchLine = 14,
        PitchText = 15,
        TemperedLine = 16,
        IntensityLine = 17,
        WaveformDisplay = 18,
        OszillogramLine = 19,
        TimeRulerMinMax = 20,
        TimeRulerRMS = 21,
        WaveViewMinMax = 22,
        WaveViewRMS = 23,
        TimeRulerBackground = 24,
        WaveformBackground = 25,
        StaffView = 26,
        RangeOvertone = 27,
        RangeVoice = 28,
        StaffViewBackground = 29,
        StaffViewFont = 30,
        StaffViewFont2 = 31,
        OvertoneSliders = 32,
        LabelBackground = 33,
        FundamentalLabelBackground = 34,
        LabelText = 35,
        NormalLine = 36,
        OctaveLine = 37,
        MatchingLine = 38,
        SizerHandleFill = 39,
        ActiveHandleFill = 40,
        SizerHandleFrame = 41,
        NoteBoundary = 42,
        HighlightedNoteBoundary = 43,
        RulersandFilters = 44,
        RulerLine = 45,
        FrequencyFilter = 46,
        DisabledFrequencyFilter = 47,
        FileMarkers = 48,
        FileMarkerText = 49,
        AutomaticMarkerColors = 50,
        AutoMarker = 51,
        AutoMarkerEdgeLine = 52,
        PointMarker = 53,
        PointMarkerEdgeLine = 54,
        RangeMarker = 55,
        RangeMarkerEdgeLine = 56,
        SelectedMarkerEdgeLine = 57,
        MarkerView = 58,
        MarkerViewBackground = 59,
        MarkerViewText = 60,
        MarkerViewGroupText = 61,
        ScaleViews = 62,
        ScaleBackground = 63,
        SelectedScaleBackground = 64,
        ScaleFont = 65,
        ScaleTicks = 66,
        ScaleCenterLine = 67,
        TimeRangeSlider = 68,
        WindowDivider = 69,
        VowelChart = 70,
        VowelChartBackground = 71,
        VowelChartInvalidBackground = 72,
        CursorLine = 73,
        BackgroundLine = 74,
        AuxiliaryWindows = 75,
        AuxBackground = 76,
        AuxRowBackground = 77,
        AuxFont = 78,
        Piano = 79,
        WhiteKeys = 80,
        BlackKeys = 81,
        KeyText = 82,
        ShorttermAudioEGG = 83,
        ShortTermAudioEGGBackground = 84,
        EGGandAudioLine = 85,
        DerivativeLine = 86,
        DEGGMinimumLine = 87,
        DEGGMaximumLine = 88,
        MeasurementLine = 89,
        CriterionLevelLine = 90,
        EGGHistory = 91,
        EGGHistoryBackground = 92,
        CQHistoryLine = 93,
        DEGGMinimumHistoryLine = 94,
        DEGGMaximumHistoryLine = 95,
        ImageExport = 96,
        ExportAreaFrameLine = 97,
        WindowCornerBackground = 98,
        Toolbar = 99,
        NoteComboLow = 100,
        NoteComboHigh = 101,
    };

    // One colour table; a settings record (element "ColorTable") read and
    // written by entry name. An override table (overridesOnly) starts with
    // every entry unset and writes only the entries it holds.
    class ColorTableInstance : public LoadableFromXML
    {
    public:
        // A normal table starts from the standard table when fromStandard is
        // set, from the built-in defaults otherwise.
        explicit ColorTableInstance(bool overridesOnly = false, bool fromStandard = true);

        // Override table: every entry unset. Normal table: the built-in
        // values and widths, then, with fromStandard, a copy of the whole
        // standard table.
        void setDefaults(bool fromStandard);

        // Index 0-101, not checked.
        uint32_t getColor(int index) const { return values[index]; }
        // Opaque colour from the low 24 bits.
        QColor getQColor(int index) const;
        float getWidth(int index) const { return widths[index]; }
        // True when the low byte of the value is not 0 (the switch entry).
        bool getFlag(int index) const { return (values[index] & 0xFFu) != 0; }
        // Stores the value as it is.
        void setColor(int index, uint32_t value) { values[index] = value; }
        // Stores 1 or 0.
        void setFlag(int index, bool on) { values[index] = on ? 1u : 0u; }
        void setWidth(int index, float width) { widths[index] = width; }

        bool isHeading(int index) const { return (entryFlags[index] & Heading) != 0; }
        bool hasWidth(int index) const { return (entryFlags[index] & HasWidth) != 0; }
        bool isSwitch(int index) const { return (entryFlags[index] & Switch) != 0; }

        // Copies every value the override table holds (not unsetColor) into
        // this table; widths and everything else stay.
        void overlay(const ColorTableInstance& overrides);
        // Makes the current table a copy of this one with the overrides laid
        // over it. This table does not change.
        void applyWithOverrides(const ColorTableInstance& overrides) const;

        // Starts from setDefaults(true); each "Color" child names the entry
        // it sets; unknown names are ignored.
        void read(AdvXMLParser::Element& element) override;
        // One "Color" child per entry, headings and unset entries left out.
        void write(AdvXMLParser::Element& element) override;
        QString getElementName() const override;
        bool isNotDefault() const override;

        bool operator==(const ColorTableInstance& other) const;
        bool operator!=(const ColorTableInstance& other) const { return !(*this == other); }

        uint32_t values[numEntries];
        int32_t nameIds[numEntries];
        uint32_t entryFlags[numEntries];
        float widths[numEntries];
        bool overridesOnly = false;
    };

    // The current table, built on first use from the standard table.
    static ColorTableInstance& getInstance();
    // The standard table, built on first use with the built-in defaults;
    // replaced when a scheme flagged isStandard is read.
    static ColorTableInstance& getStandardInstance();

    // Entries of the current table (index 0-101, not checked).
    static uint32_t getColor(int index);
    static QColor getQColor(int index);
    static float getWidth(int index);
    static bool getFlag(int index);

    // The entry's XML key ("General" ...); empty for an index outside 0-101.
    static QString getEntryName(int index);
    // The entry's display name from the string table (id 190 + index); the
    // XML key when there is no string table.
    static QString getDisplayName(int index);
    // The entry of that XML key (exact comparison); -1 when none has it.
    static int findEntry(const QString& name);
    // The opaque colour of the low 24 bits of a colour value.
    static QColor toQColor(uint32_t value);
};

// The preset the user picks on the fonts-and-colours page: colours, fonts
// and three flags. Kept by name in the font-and-colour scheme manager, which
// writes the name.
class FontAndColorSchema : public LoadableFromXML
{
public:
    // The current standard colours, the default fonts, all flags clear.
    FontAndColorSchema();

    // Colours from the standard table, default fonts; the flags stay.
    void setDefaults();

    // Reads "Colors", "Fonts" and the flags; a scheme flagged isStandard
    // then replaces the standard table, so tables read afterwards start from
    // its colours.
    void read(AdvXMLParser::Element& element) override;
    // "Colors", "Fonts", "readOnly" and "isDefault"; isStandard is never
    // written.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;
    bool isNotDefault() const override;

    // Makes this scheme the one everything draws with: the current colour
    // table becomes its colours with overrides (a colour map's linked
    // colours) laid over them, or its colours alone when overrides is null,
    // and the process-wide font table a copy of its fonts. Callers tell the
    // views themselves.
    void makeCurrent(const ColorTable::ColorTableInstance* overrides) const;

    ColorTable::ColorTableInstance colorTable;
    FontTable::FontTableInstance fontTable;
    bool isStandard = false;
    bool readOnly = false;
    bool isDefault = false;
};

// The named font-and-colour schemes (element "FontAndColorTable").
using FontAndColorSchemaManager = SchemaManager<FontAndColorSchema, IsNotCategorized, TranslateNames>;

// The process-wide font-and-colour scheme manager, built empty on first use.
FontAndColorSchemaManager& getFontAndColorSchemaManager();
