#pragma once
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>
#include <vector>

class FreqViewModelInput;
class FrequencyAnalyzerBase;
class LinLogConverter;
namespace Options { class QuillonOptions; class WindowLayout; }

// What a spectrum view offers for a readout under the pointer: its published
// dB spectrum (null when it has none), the analyser it came from, the per-bin
// pixel table of its resampler and its frequency axis.
struct SpectrumReadoutView
{
    const float* spectrum = nullptr;   // one value per bin of analyzer
    float minimum = 0.0f;              // of the spectrum; equal ends = flat
    float maximum = 0.0f;
    const FrequencyAnalyzerBase* analyzer = nullptr;
    const std::vector<int>* binPixel = nullptr;
    const LinLogConverter* axis = nullptr;

    bool hasSpectrum() const { return spectrum != nullptr; }
    bool isFlat() const { return !(minimum != maximum); }
};

// One additional spectrum curve drawn in a spectrum view (an average, a
// stored comparison curve).
struct SpectrumReadoutCurve
{
    bool hidden = false;
    int32_t kind = 0;
    int32_t identity = 0;
    const FrequencyAnalyzerBase* analyzer = nullptr;
    const float* values = nullptr;
    // The curve's own pixel table; null uses the view's.
    const std::vector<int>* binPixel = nullptr;
};

// The in/out record of a spectrum readout under the pointer.
struct SpectrumReadoutRequest
{
    enum HitKind : int32_t { NoHit = 0, MainSpectrum = 2, AdditionalCurve = 4 };
    enum Flag { FrequencyValid = 0, MainLookedUp = 1, LevelValid = 2 };

    const SpectrumReadoutView* view = nullptr;
    // Level axis: pixel = (dB - levelOrigin) * levelScale + levelOffset.
    double levelOrigin = 0.0;
    double levelScale = 1.0;
    double levelOffset = 0.0;
    std::vector<SpectrumReadoutCurve> curves;
    bool snapToPeak = false;
    // Curves of kind 0 take part only when they carry this identity.
    int32_t matchIdentity = 0;

    // In: the pointer; out: the readout.
    int32_t x = 0;                     // along the frequency axis
    int32_t y = 0;                     // along the level axis
    double frequency = 0.0;            // Hz
    double level = 0.0;                // dB
    bool valid[3] = {false, false, false};
    int32_t hitKind = NoHit;
    int32_t hitIdentity = 0;

    double levelToPixel(double db) const { return (db - levelOrigin) * levelScale + levelOffset; }
};

// The texts the views fill for the status bar of one session window.
class StatusbarInfo
{
public:
    StatusbarInfo() = default;

    // Frequency and its note, frequency and intensity texts; with all also
    // the time and its text. The fifth text stays.
    void clear(bool all);
    // "%.*f Hz"; empty for an infinite or undefined frequency.
    void setFrequencyText(double hz, int32_t decimals);
    // "%.1f dB"; empty for an infinite or undefined level.
    void setIntensityText(double db);

    double time = -1.0;       // seconds, -1 = none
    double frequency = -1.0;  // Hz, -1 = none
    QString timeText;
    QString noteText;
    QString frequencyText;
    QString intensityText;
    QString extraText;
};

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
    // Asked by the per-tick view update; the view is not looked at.
    virtual bool updatesSpectrogram(const void* view) const = 0;
    virtual bool isNoAnalyzer() const = 0;
    // The view is laid out in time columns (all but the spectrum alone).
    virtual bool showsTimeColumns() const = 0;

    // ---- what the time-range model asks of the mode
    virtual int32_t getVisibleFrameSpan(const FreqViewModelInput& model) const = 0;
    virtual bool lacksSpectrumRequest(const FreqViewModelInput& model) const = 0;
    virtual void onWidthChanged(FreqViewModelInput& model) const = 0;
    // The span and hop shown for frameSpan frames; returns the span.
    virtual int32_t chooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span,
                                     int32_t& hop) const = 0;
    virtual void onVisibleTimeChanged(FreqViewModelInput& model) const = 0;
    // Chooses hop and columns for the visible time span.
    virtual void refitToVisibleTime(FreqViewModelInput& model) const = 0;
    virtual void resetColumns(FreqViewModelInput& model) const = 0;
    // Becomes the model's mode after previousMode; follow: move to frame.
    virtual void enter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow,
                       int32_t frame) const = 0;
    // ltasColumns = round(ltasSeconds / secondsPerFrame) / hopSize.
    void updateLtasColumns(FreqViewModelInput& model) const;
    virtual void followCursor(FreqViewModelInput& model, int32_t frame) const = 0;
    virtual void followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const = 0;

    // ---- piano and staff beside the panes (bits 0, 1, 21, 22 of the
    // layout's visibility word)
    virtual bool isPianoShown(const Options::WindowLayout& layout) const = 0;
    virtual bool isStaffShown(const Options::WindowLayout& layout) const = 0;
    virtual bool isSpectrumPianoShown(const Options::WindowLayout& layout) const = 0;
    virtual bool isSpectrumStaffShown(const Options::WindowLayout& layout) const = 0;
    virtual void togglePiano(Options::WindowLayout& layout) const = 0;
    virtual void toggleStaff(Options::WindowLayout& layout) const = 0;
    virtual void toggleSpectrumPiano(Options::WindowLayout& layout) const = 0;
    virtual void toggleSpectrumStaff(Options::WindowLayout& layout) const = 0;

    // ---- spectrum readout under the pointer
    virtual void readoutAtPointer(SpectrumReadoutRequest& request) const = 0;
    // Looks the remembered hit up again at the current frequency; false
    // when there is nothing to look up.
    virtual bool refreshReadout(SpectrumReadoutRequest& request) const = 0;
    virtual bool isSpectrumReadout() const = 0;
    // The frequency of the peak nearest to frequency where the mode snaps.
    virtual double snapFrequency(const SpectrumReadoutView& spectrumView, int32_t pixel, double frequency) const = 0;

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

// The shared display-mode object for the options' analyzerDisplayMode.
const AnalyzerDisplayMode* getAnalyzerDisplayMode(const Options::QuillonOptions& options);

namespace AnalyzerDisplayModes {

class DisplayNoAnalyzer : public AnalyzerDisplayMode
{
public:
    static const DisplayNoAnalyzer& instance();

    int32_t getType() const override { return 0; }
    bool showsSpectrogram() const override { return false; }
    bool hasAnalyzerPane() const override { return false; }
    bool updatesSpectrogram(const void*) const override { return false; }
    bool isNoAnalyzer() const override { return true; }
    bool showsTimeColumns() const override { return true; }
    int32_t getVisibleFrameSpan(const FreqViewModelInput& model) const override;
    bool lacksSpectrumRequest(const FreqViewModelInput& model) const override;
    void onWidthChanged(FreqViewModelInput& model) const override;
    int32_t chooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span,
                             int32_t& hop) const override;
    void onVisibleTimeChanged(FreqViewModelInput& model) const override;
    void refitToVisibleTime(FreqViewModelInput& model) const override;
    void resetColumns(FreqViewModelInput& model) const override;
    void enter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow,
               int32_t frame) const override;
    void followCursor(FreqViewModelInput& model, int32_t frame) const override;
    void followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const override;

    bool isPianoShown(const Options::WindowLayout& layout) const override;
    bool isStaffShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumPianoShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffShown(const Options::WindowLayout& layout) const override;
    void togglePiano(Options::WindowLayout& layout) const override;
    void toggleStaff(Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaff(Options::WindowLayout& layout) const override;

    void readoutAtPointer(SpectrumReadoutRequest& request) const override;
    bool refreshReadout(SpectrumReadoutRequest& request) const override;
    double snapFrequency(const SpectrumReadoutView& spectrumView, int32_t pixel, double frequency) const override;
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

// One column: the spectrum at the cursor or the followed position.
class DisplaySpectrum : public AnalyzerDisplayMode
{
public:
    static const DisplaySpectrum& instance();

    int32_t getType() const override { return 1; }
    bool showsSpectrogram() const override { return false; }
    bool hasAnalyzerPane() const override { return true; }
    bool updatesSpectrogram(const void*) const override { return false; }
    bool isNoAnalyzer() const override { return false; }
    bool showsTimeColumns() const override { return false; }
    int32_t getVisibleFrameSpan(const FreqViewModelInput& model) const override;
    bool lacksSpectrumRequest(const FreqViewModelInput& model) const override;
    void onWidthChanged(FreqViewModelInput& model) const override;
    int32_t chooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span,
                             int32_t& hop) const override;
    void onVisibleTimeChanged(FreqViewModelInput& model) const override;
    void refitToVisibleTime(FreqViewModelInput& model) const override;
    void resetColumns(FreqViewModelInput& model) const override;
    void enter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow,
               int32_t frame) const override;
    void followCursor(FreqViewModelInput& model, int32_t frame) const override;
    void followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const override;

    bool isPianoShown(const Options::WindowLayout& layout) const override;
    bool isStaffShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumPianoShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffShown(const Options::WindowLayout& layout) const override;
    void togglePiano(Options::WindowLayout& layout) const override;
    void toggleStaff(Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaff(Options::WindowLayout& layout) const override;

    void readoutAtPointer(SpectrumReadoutRequest& request) const override;
    bool refreshReadout(SpectrumReadoutRequest& request) const override;
    double snapFrequency(const SpectrumReadoutView& spectrumView, int32_t pixel, double frequency) const override;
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
    bool updatesSpectrogram(const void*) const override { return true; }
    bool isNoAnalyzer() const override { return false; }
    bool showsTimeColumns() const override { return true; }
    int32_t getVisibleFrameSpan(const FreqViewModelInput& model) const override;
    bool lacksSpectrumRequest(const FreqViewModelInput& model) const override;
    void onWidthChanged(FreqViewModelInput& model) const override;
    int32_t chooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span,
                             int32_t& hop) const override;
    void onVisibleTimeChanged(FreqViewModelInput& model) const override;
    void refitToVisibleTime(FreqViewModelInput& model) const override;
    void resetColumns(FreqViewModelInput& model) const override;
    void enter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow,
               int32_t frame) const override;
    void followCursor(FreqViewModelInput& model, int32_t frame) const override;
    void followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const override;

    bool isPianoShown(const Options::WindowLayout& layout) const override;
    bool isStaffShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumPianoShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffShown(const Options::WindowLayout& layout) const override;
    void togglePiano(Options::WindowLayout& layout) const override;
    void toggleStaff(Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaff(Options::WindowLayout& layout) const override;

    void readoutAtPointer(SpectrumReadoutRequest& request) const override;
    bool refreshReadout(SpectrumReadoutRequest& request) const override;
    double snapFrequency(const SpectrumReadoutView& spectrumView, int32_t pixel, double frequency) const override;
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

// The spectrogram with a spectrum pane beside it. When both panes have the
// same frequency orientation they share the spectrogram's piano and staff.
class DisplaySpectrogramAndSpectrum : public DisplaySpectrogram
{
public:
    static const DisplaySpectrogramAndSpectrum& instance();

    int32_t getType() const override { return 3; }
    bool isSpectrumPianoShown(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffShown(const Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaff(Options::WindowLayout& layout) const override;
    bool showsSpectrum() const override { return true; }
    bool showsBoth() const override { return true; }

protected:
    DisplaySpectrogramAndSpectrum() = default;
    ~DisplaySpectrogramAndSpectrum() = default;
};

} // namespace AnalyzerDisplayModes
