#pragma once
#include "Settings/LoadableFromXML.h"
#include <cstdint>

namespace Options {

// Settings of the EGG contact-quotient measurement. Only ever stored as the
// "EggOptions" child of the analyzer options, which names the element.
class LmOptions : public LoadableFromXML
{
public:
    LmOptions();
    ~LmOptions() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    // criterionLevel 0.35, cqMethod 0.
    void setDefaults();

    // Criterion level of the contact quotient, a fraction of the EGG cycle's
    // amplitude.
    double criterionLevel = 0.35;
    // 0 "Criterion Level for Close and Open", 1 "Close: dEGG Max, Open: dEGG
    // Min", 2 "Close: dEGG Max, Open: Criterion Level".
    int32_t cqMethod = 0;
};

// How the signal is analysed and how the analysis is shown (element
// "AnalyzerData"). The setters clamp and never notify: whoever changes a
// value raises the matching notification of the main options record.
class AnalyzerData : public LoadableFromXML
{
public:
    // Transform sizes are powers of two between these points.
    static constexpr int32_t minTransformSize = 256;
    static constexpr int32_t maxTransformSize = 1048576;
    static constexpr int32_t windowFunctionCount = 7;
    static constexpr int32_t cqMethodCount = 3;

    AnalyzerData();
    ~AnalyzerData() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Every value (and the EGG options) back to its default.
    void setDefaults();

    // Samples per transform at the sample rate: numPointsPerTransform with
    // maximum frequency resolution, else the hop between updates rounded up
    // to a multiple of 16 and limited by both transform sizes.
    int32_t getEffectiveWindowSize(int32_t sampleRate) const;

    // clamp limits the size to 256..1048576. Raises numPointsPerHDTransform
    // to the new size when it is smaller.
    void setNumPointsPerTransform(int32_t size, bool clamp);
    // clamp limits the size to 256..1048576; no relation to
    // numPointsPerTransform is enforced.
    void setNumPointsPerHDTransform(int32_t size, bool clamp);
    // Both clamp to 0.01..1000.
    void setUpdatesPerSecond(double value);
    void setPitchUpdatesPerSecond(double value);
    // Store and return the clamped value: -50..0, 5..200 and 5..200 dB.
    double setColorMapTop(double value);
    double setColorMapRange(double value);
    double setNormalizedSpectrumRange(double value);

    void setUseMaximumFreqResolution(bool value) { useMaximumFreqResolution = value; }
    bool getUseMaximumFreqResolution() const { return useMaximumFreqResolution; }
    int32_t getFreqDisplayDigits() const { return freqDisplayDigits; }

    // The exponents of the smallest and largest transform size: 8 and 20.
    static void getTransformSizeExponentRange(int32_t& lowest, int32_t& highest);

    int32_t numPointsPerTransform = 8192;
    int32_t numPointsPerHDTransform = 32768;
    bool useMaximumFreqResolution = false;
    double updatesPerSecond = 12.0;
    double colorMapTop = -20.0;
    double colorMapRange = 60.0;
    double normalizedSpectrumRange = 30.0;
    int32_t windowFunction2 = 6;
    double pitchUpdatesPerSecond = 44.0;
    double pitchThreshold = 0.85;
    double avgPitchDuration = 0.2;
    int32_t freqDisplayDigits = 0;
    double ltasDuration = 0.2;
    bool calculatePeaks = false;
    double lowestFrequency = 50.0;
    bool useHighPassFilterBeforePitch = false;
    bool preferHarmonicFundamental = true;
    LmOptions eggOptions;
};

} // namespace Options
