#pragma once
#include "Options/AmbitusData.h"
#include <QRect>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

class LinLogConverter;

// One drawn bar of the pitch-range view: a range (or, with all octaves
// repeated, one octave of it) in its band across the axis. Along the axis
// the bar fades in from outerStart to innerStart, is solid up to innerEnd
// and fades out to outerEnd: the axis coordinates of the range's four
// frequencies (on a vertical axis they run upwards, so they descend).
struct AmbitusBar
{
    int rangeIndex = -1;
    QRect rect;             // across: the band less a pixel each side; along: outerStart..outerEnd
    int outerStart = 0;
    int innerStart = 0;
    int innerEnd = 0;
    int outerEnd = 0;
    uint32_t color = 0;     // packed, red in the low byte
    double frequency = 0.0; // what a press plays; 0: never hit
    bool octaveCopy = false;
};

// The bars of a profile on an axis, and what lies under a point. The n
// ranges split the view across the axis into n equal bands; a vertical axis
// puts them side by side from the left, a horizontal one stacks them from
// the bottom. A profile that does not display its voice ranges has none.
class AmbitusBars
{
public:
    struct Input
    {
        const Options::AmbitusData* profile = nullptr;
        const LinLogConverter* axis = nullptr;
        int width = 0;            // the view's logical size
        int height = 0;
        bool repeatAllOctaves = false;
        int transparency = 0;     // t of the blend, 0..255
        uint32_t background = 0;  // packed, red in the low byte
    };

    // The blend of a range colour towards the background, per channel
    // (background x t + colour x (255 - t)) / 256.
    static uint32_t blend(uint32_t background, uint32_t color, int t);
    // The radius of an octave copy's band around its centre.
    static constexpr double octaveCopyCents = 20.0;

    explicit AmbitusBars(const Input& input);

    const std::vector<AmbitusBar>& bars() const { return list; }
    int bandCount() const { return count; }
    // The band across the axis (its thickness is band - 2).
    int band() const { return bandSize; }
    bool isVertical() const { return vertical; }

    // The bar under point: one of a playable range whose outer span along
    // the axis holds the point; bands thinner than 3 pixels are never hit.
    // Null otherwise.
    const AmbitusBar* hitTest(QPoint point) const;

private:
    void addRange(int index, const Options::AmbitusData::Range& range, uint32_t color, double frequency,
                  bool octaveCopy);
    void addOctaveCopies(int index, const Options::AmbitusData::Range& range);

    Input input;
    bool vertical = true;
    int count = 0;
    int bandSize = 0;
    std::vector<AmbitusBar> list;
};
