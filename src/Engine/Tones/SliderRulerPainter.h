#pragma once
#include <cstdint>

// What the slider set needs of the time ruler to show where the temporal
// sliders lie: two colour settings, filled rectangles, and the pixel of a
// frequency on the ruler's own frequency axis. The time ruler implements
// it with its painter; how it turns the two colour settings into fill and
// outline is its own choice.
class SliderRulerPainter
{
public:
    // A colour with its opacity, 0..255 each.
    struct Colour
    {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        uint8_t alpha = 0;
    };

    virtual ~SliderRulerPainter() = default;
    // The colours of the rectangles that follow.
    virtual void setColours(const Colour& first, const Colour& second) = 0;
    // The rectangle with corners (x1, y1) and (x2, y2), ruler pixels.
    virtual void fillRect(double x1, double y1, double x2, double y2) = 0;
    // The pixel of the frequency (Hz) on the ruler's frequency axis.
    virtual double frequencyToPixel(double frequency) const = 0;
};
