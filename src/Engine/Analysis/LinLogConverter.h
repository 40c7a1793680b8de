#pragma once
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <cstdint>

// Maps a frequency range onto a pixel axis, linearly in Hz or
// logarithmically in octaves above the range's minimum, optionally with the
// range ends snapped to piano-key edges. Every frequency axis holds one; it
// is a plain value that views copy freely, and the settings element
// "LinLog" of the options that store an axis.
//
// Units are Hz on a linear axis and octaves above minFrequency on a
// logarithmic one; pixel = (unit - unitCentre) * pixelsPerUnit + pixelCentre.
class LinLogConverter : public LoadableFromXML
{
public:
    enum { Linear = 0, Logarithmic = 1 };

    // Logarithmic over 16..4186 Hz on 100 pixels.
    LinLogConverter();
    LinLogConverter(const LinLogConverter&) = default;
    LinLogConverter& operator=(const LinLogConverter&) = default;
    ~LinLogConverter() override;

    // Sets the range: non-finite ends become 0, a logarithmic axis raises
    // ends below 1 Hz to 1, a reversed range is swapped (allowReversal);
    // with adjustPianoKeys ends within 16..18000 Hz move to the outer edges
    // of the keys of their nearest notes. An empty range is widened by 1 Hz.
    void setRange(double min, double max, bool adjustPianoKeys);
    // Any non-zero mode is logarithmic. A change sets changed and, with
    // recompute, applies the required range again with piano-key snapping.
    void setScaleMode(int mode, bool recompute);
    // Pixel interval 0..max(n, 1).
    void setPixelExtent(double n);
    // Pixel interval from..to (swapped when reversed and allowReversal);
    // returns the units per pixel.
    double setPixelRange(double from, double to);

    bool isLogarithmic() const { return scaleMode != Linear; }

    // Frequency <-> unit (log: 0 for hz <= 0) and unit <-> pixel position.
    double frequencyToUnit(double hz) const;
    double unitToFrequency(double unit) const;
    double unitToPosition(double unit) const;
    double positionToUnit(double position) const;
    // The unrounded pixel position of a frequency, and the frequency at a
    // pixel position.
    double frequencyToPosition(double hz) const;
    double positionToFrequency(double position) const;
    // Rounded pixels (halves up); flipped mirrors within pixelFrom..pixelTo;
    // coordinate is the flipped form on a vertical axis.
    int frequencyToPixel(double hz) const;
    int frequencyToPixelFlipped(double hz) const;
    int frequencyToCoordinate(double hz) const;
    // The frequency at a coordinate: on a vertical axis the coordinate is
    // mirrored within pixelFrom..pixelTo first.
    double coordinateToFrequency(double coordinate) const;

    // Takes the other axis's range and mode but keeps this axis's pixel
    // extent and orientation.
    void assignKeepingExtent(const LinLogConverter& other);
    // Moves the range by dx pixels, keeping its span at the limits
    // (1..200000 Hz logarithmic, 1..20000 Hz linear). Always true.
    bool panByPixels(double dx);
    // Scales the visible stretch by factor around pixel (factor > 1 zooms
    // in). Refused (false, axis unchanged) for a range above 200000 Hz
    // without clampMax, an empty range, a zoom-in to 5 cents or less, and a
    // factor that is not a positive finite number. A non-zero keepFrequency
    // is kept under the pixel.
    bool zoomAtPixel(int pixel, double keepFrequency, double factor, bool clampMax);

    // Position of the nearest natural note of requiredMax / requiredMin in
    // the converter's list of natural notes.
    int upperNoteListIndex() const;
    int lowerNoteListIndex() const;

    // "scaleMode", "requiredMin", "requiredMax", "adjustPianoKeys"; an
    // absent or empty attribute keeps its value; the range is applied after
    // a read.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;
    // "C0-C8 / 16-4186 Hz; log" (string 63).
    QString getValueDescription() const override;

    int32_t scaleMode = Logarithmic;
    double requiredMin = 16.0;
    double requiredMax = 4186.0;
    double unitMin = 0.0;
    double unitMax = 0.0;
    double pixelExtent = 100.0;
    double pixelFrom = 0.0;
    double pixelTo = 100.0;
    double unitSpan = 0.0;
    double pixelCentre = 50.0;
    double unitCentre = 0.0;
    double unitsPerPixel = 0.01;
    double pixelsPerUnit = 100.0;
    double minFrequency = 10.0;
    double inverseMinFrequency = 0.1;
    bool changed = true;         // set by every change of mode or range; users clear it
    bool adjustPianoKeys = false;
    bool vertical = false;       // the axis runs bottom-up
    bool allowReversal = true;

private:
    void updateFactors();
};
