#pragma once
#include <cstdint>

// What the analyser pane of a session shows: nothing, a spectrum only, a
// spectrogram only, or a spectrogram with a spectrum beside it. Everything
// that differs between these arrangements is asked of one of four shared
// objects; they hold no state, so callers compare and keep plain pointers.
class AnalyzerDisplayMode
{
public:
    // The shared object for 1 spectrum, 2 spectrogram, 3 spectrogram and
    // spectrum; every other value gives the one without an analyser.
    static const AnalyzerDisplayMode* fromType(int32_t type);

    // 0 none, 1 spectrum, 2 spectrogram, 3 both.
    virtual int32_t getType() const = 0;
    virtual bool showsSpectrogram() const = 0;
    virtual bool hasAnalyzerPane() const = 0;
    virtual bool isNoAnalyzer() const = 0;
    // The view is laid out in time columns (all but the spectrum alone).
    virtual bool showsTimeColumns() const = 0;
    virtual bool isSpectrumReadout() const = 0;
    bool isNotSpectrumOnly() const { return !isSpectrumOnly(); }
    virtual bool isSpectrumOnly() const = 0;
    virtual bool followsTimeRange() const = 0;
    virtual bool drawsTimeOverlays() const = 0;
    virtual bool showsSpectrum() const = 0;
    virtual bool showsBoth() const = 0;
    virtual bool drawsSliderLabelsAlways() const = 0;
    virtual bool hasSpectrogramPane() const = 0;

protected:
    AnalyzerDisplayMode() = default;
    // The four objects live until the program ends and are never deleted
    // through this interface.
    ~AnalyzerDisplayMode() = default;
    AnalyzerDisplayMode(const AnalyzerDisplayMode&) = delete;
    AnalyzerDisplayMode& operator=(const AnalyzerDisplayMode&) = delete;
};

namespace AnalyzerDisplayModes {

class DisplayNoAnalyzer : public AnalyzerDisplayMode
{
public:
    static const DisplayNoAnalyzer& instance();

    int32_t getType() const override { return 0; }
    bool showsSpectrogram() const override { return false; }
    bool hasAnalyzerPane() const override { return false; }
    bool isNoAnalyzer() const override { return true; }
    bool showsTimeColumns() const override { return true; }
    bool isSpectrumReadout() const override { return false; }
    bool isSpectrumOnly() const override { return false; }
    bool followsTimeRange() const override { return true; }
    bool drawsTimeOverlays() const override { return true; }
    bool showsSpectrum() const override { return false; }
    bool showsBoth() const override { return false; }
    bool drawsSliderLabelsAlways() const override { return true; }
    bool hasSpectrogramPane() const override { return false; }

protected:
    DisplayNoAnalyzer() = default;
    ~DisplayNoAnalyzer() = default;
};

class DisplaySpectrum : public AnalyzerDisplayMode
{
public:
    static const DisplaySpectrum& instance();

    int32_t getType() const override { return 1; }
    bool showsSpectrogram() const override { return false; }
    bool hasAnalyzerPane() const override { return true; }
    bool isNoAnalyzer() const override { return false; }
    bool showsTimeColumns() const override { return false; }
    bool isSpectrumReadout() const override { return true; }
    bool isSpectrumOnly() const override { return true; }
    bool followsTimeRange() const override { return false; }
    bool drawsTimeOverlays() const override { return false; }
    bool showsSpectrum() const override { return true; }
    bool showsBoth() const override { return false; }
    bool drawsSliderLabelsAlways() const override { return false; }
    bool hasSpectrogramPane() const override { return false; }

protected:
    DisplaySpectrum() = default;
    ~DisplaySpectrum() = default;
};

class DisplaySpectrogram : public AnalyzerDisplayMode
{
public:
    static const DisplaySpectrogram& instance();

    int32_t getType() const override { return 2; }
    bool showsSpectrogram() const override { return true; }
    bool hasAnalyzerPane() const override { return true; }
    bool isNoAnalyzer() const override { return false; }
    bool showsTimeColumns() const override { return true; }
    bool isSpectrumReadout() const override { return false; }
    bool isSpectrumOnly() const override { return false; }
    bool followsTimeRange() const override { return true; }
    bool drawsTimeOverlays() const override { return true; }
    bool showsSpectrum() const override { return false; }
    bool showsBoth() const override { return false; }
    bool drawsSliderLabelsAlways() const override { return true; }
    bool hasSpectrogramPane() const override { return true; }

protected:
    DisplaySpectrogram() = default;
    ~DisplaySpectrogram() = default;
};

class DisplaySpectrogramAndSpectrum : public DisplaySpectrogram
{
public:
    static const DisplaySpectrogramAndSpectrum& instance();

    int32_t getType() const override { return 3; }
    bool showsSpectrum() const override { return true; }
    bool showsBoth() const override { return true; }

protected:
    DisplaySpectrogramAndSpectrum() = default;
    ~DisplaySpectrogramAndSpectrum() = default;
};

} // namespace AnalyzerDisplayModes
