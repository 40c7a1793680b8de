#pragma once
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QPoint>
#include <QString>
#include <cstdint>
#include <list>
#include <vector>

// The interpolation between two neighbouring colours: linear per channel,
// each channel rounded half up and kept to one byte.
struct ColorSegment
{
    ColorSegment() = default;
    // From the colour color0 at x0 to color1 at x1 (red in bits 0-7, green
    // 8-15, blue 16-23). A segment of zero width gives color1 everywhere.
    ColorSegment(double x0, double x1, int32_t color0, int32_t color1);

    // The colour at x (red | green << 8 | blue << 16).
    int32_t colorAt(double x) const;

    double x0 = 0.0;
    double invWidth = 0.0; // 1 / (x1 - x0); 0 for a segment of zero width
    double x1 = 0.0;
    int32_t r0 = 0, dr = 0, r1 = 0;
    int32_t g0 = 0, dg = 0, g1 = 0;
    int32_t b0 = 0, db = 0, b1 = 0;
};

// A colour map: sliders at positions 0.0 (lowest level) to 1.0 (highest),
// each with a colour, from which a colour lookup table is filled, either with
// colours interpolated between neighbouring sliders or stepping at each
// slider. It also carries linked colours: an override colour table laid over
// the scheme's colours while the gradient is in use.
class ColorGradientModel : public LoadableFromXML
{
public:
    struct Slider
    {
        int32_t id = 0;     // unique in the process, never stored
        double pos = 0.0;   // 0.0 to 1.0
        int32_t color = 0;  // red bits 0-7, green 8-15, blue 16-23
        // The handle's rectangle and vertical centre on screen, set by the
        // editor when it draws and used for hit testing.
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        int32_t centerY = 0;
    };

    // Empty, interpolated, nothing linked; with loadDefault the built-in
    // default gradient.
    explicit ColorGradientModel(bool loadDefault = false);
    // Copies as operator= does.
    ColorGradientModel(const ColorGradientModel& other);
    // Copies the sliders (ids included), the cache, the flags and the linked
    // colours; the copy has nothing selected and keeps its own drag state.
    ColorGradientModel& operator=(const ColorGradientModel& other);
    ~ColorGradientModel() override;

    // Replaces the content with the built-in default gradient.
    void loadDefault();
    // Empties the sliders and the cache, selects nothing, clears the drag
    // state and makes the gradient interpolated. readOnly, isDefault and the
    // linked colours stay.
    void reset();

    // Fills the table's entries from the gradient; the table's floor entries
    // blend from floorColor (or hold it, stepwise), and the alpha of the
    // first alphaRampFraction of the table ramps up from 0.
    void fillLookupTable(ColorLookupTable& table, uint32_t floorColor, float alphaRampFraction);
    // The colour at pos from the segments of the last interpolated fill; 0
    // when no segment covers pos (never filled, or filled stepwise).
    int32_t colorAt(double pos) const;

    // The slider whose handle rectangle holds the point (edges included) and
    // whose centre is nearest to the point's y; the first on a tie; null
    // when none.
    Slider* findSliderAt(const QPoint& point);
    // The slider under the point when there is one (nothing changes);
    // otherwise a new slider at pos with the colour there, appended and
    // selected.
    Slider* addSliderAt(double pos, const QPoint& point);
    // Deletes the selected slider unless it is an end slider (0.0 or 1.0);
    // the slider that followed it becomes selected.
    void deleteSelected();
    // One drag step of the selected slider to pos: end sliders split off a
    // new slider, inner sliders move or merge into an end slider.
    void moveSelected(double pos);
    // Forgets the end colour remembered during a drag.
    void clearDragState();
    // Reverses the colours along the list; the positions stay.
    void reverseColors();
    // Sorts the sliders and spaces them evenly; end sliders stay.
    void spaceEvenly();

    Slider* getSelected() const { return selected; }
    // The slider must be one of this gradient's sliders, or null.
    void setSelected(Slider* slider) { selected = slider; }

    const std::vector<ColorSegment>& getSegments() const { return segments; }
    bool isEndColorSaved() const { return endColorSaved; }
    int32_t getSavedEndColor() const { return savedEndColor; }

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;
    bool isNotDefault() const override;

    // The built-in default gradient's settings text.
    static const QString& defaultGradientText();
    // A new process-unique slider id.
    static int32_t nextSliderId();

    // Kept in list order; sorted by position where the operations say so.
    // After every read the first slider is at 0.0 and the last at 1.0.
    std::list<Slider> sliders;
    bool readOnly = false;
    bool isDefault = false;
    bool interpolateColors = true;
    // An override table: its unset entries leave the scheme's colours alone.
    ColorTable::ColorTableInstance linkedColors;

private:
    void sortSliders();
    Slider makeSlider(double pos, int32_t color);

    std::vector<ColorSegment> segments;
    Slider* selected = nullptr;
    bool endColorSaved = false;
    int32_t savedEndColor = 0;
};

// The colour-map manager: the named gradients of the settings files, element
// "ColorGradientTable", one "ColorGradient" per preset.
using ColorGradientManager = SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames>;

// The process-wide colour-gradient preset store, built on first use.
ColorGradientManager& getColorGradientSchemaManager();
