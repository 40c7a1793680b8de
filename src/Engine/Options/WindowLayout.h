#pragma once
#include "Settings/LoadableFromXML.h"
#include <cstdint>

// The bits of the window-layout visibility word (a set bit means shown). The
// setters take the word by reference so that they serve the record's word
// and working copies alike; each sets its bits when on and clears them when
// off. Bits 8, 9, 12 and 15 have no meaning here and are carried unchanged.
namespace WindowVisibility {

enum Bits : int32_t {
    PianoOnSpectrogram = 0x1,
    StaffOnSpectrogram = 0x2,
    FrequencyViewScale = 0x4,
    TimeRuler = 0x8,
    WaveViewScale = 0x10,
    IntensityScale = 0x20,
    FrequencyScale = 0x40,
    WaveView = 0x80,
    StatusBar = 0x400,
    Video = 0x800,
    ShortTermAudio = 0x2000,
    ShortTermEgg = 0x4000,
    ShortTermViews = ShortTermAudio | ShortTermEgg,
    EggHistory = 0x10000,
    MarkersOnSpectrogram = 0x20000,
    MarkersOnTimeline = 0x40000,
    // Only ever set in the layout pass's working copy, equal to WaveView.
    WaveViewInLayout = 0x80000,
    TimelineTimeScale = 0x100000,
    PianoOnSpectrum = 0x200000,
    StaffOnSpectrum = 0x400000,
    EggHistoryTimeScale = 0x800000
};

// Bits 0, 1, 2, 3, 6, 8, 10, 17, 18 and 20.
constexpr int32_t defaultWord = 1443151;

inline void setBits(int32_t& word, int32_t mask, bool on)
{
    if (on)
        word |= mask;
    else
        word &= ~mask;
}

inline void setPianoOnSpectrogram(int32_t& word, bool on) { setBits(word, PianoOnSpectrogram, on); }
inline void setStaffOnSpectrogram(int32_t& word, bool on) { setBits(word, StaffOnSpectrogram, on); }
inline void setFrequencyViewScale(int32_t& word, bool on) { setBits(word, FrequencyViewScale, on); }
inline void setTimeRuler(int32_t& word, bool on) { setBits(word, TimeRuler, on); }
inline void setWaveViewScale(int32_t& word, bool on) { setBits(word, WaveViewScale, on); }
inline void setIntensityScale(int32_t& word, bool on) { setBits(word, IntensityScale, on); }
inline void setFrequencyScale(int32_t& word, bool on) { setBits(word, FrequencyScale, on); }
inline void setWaveView(int32_t& word, bool on) { setBits(word, WaveView, on); }
inline void setStatusBar(int32_t& word, bool on) { setBits(word, StatusBar, on); }
inline void setVideo(int32_t& word, bool on) { setBits(word, Video, on); }
inline void setShortTermAudio(int32_t& word, bool on) { setBits(word, ShortTermAudio, on); }
inline void setShortTermEgg(int32_t& word, bool on) { setBits(word, ShortTermEgg, on); }
inline void setShortTermViews(int32_t& word, bool on) { setBits(word, ShortTermViews, on); }
inline void setEggHistory(int32_t& word, bool on) { setBits(word, EggHistory, on); }
inline void setMarkersOnSpectrogram(int32_t& word, bool on) { setBits(word, MarkersOnSpectrogram, on); }
inline void setMarkersOnTimeline(int32_t& word, bool on) { setBits(word, MarkersOnTimeline, on); }
inline void setWaveViewInLayout(int32_t& word, bool on) { setBits(word, WaveViewInLayout, on); }
inline void setTimelineTimeScale(int32_t& word, bool on) { setBits(word, TimelineTimeScale, on); }
inline void setPianoOnSpectrum(int32_t& word, bool on) { setBits(word, PianoOnSpectrum, on); }
inline void setStaffOnSpectrum(int32_t& word, bool on) { setBits(word, StaffOnSpectrum, on); }
inline void setEggHistoryTimeScale(int32_t& word, bool on) { setBits(word, EggHistoryTimeScale, on); }

} // namespace WindowVisibility

namespace Options {

// How the inside of the document view is laid out: which panes and scales
// are shown, the panes' relative sizes, the orientation of the frequency
// axes, the short-term and EGG-history choices and the tiling of file-session
// windows (element "WindowLayout"). Reading never resets: an absent value
// keeps what the record holds.
class WindowLayout : public LoadableFromXML
{
public:
    // A non-positive width read from a file becomes this (not the default).
    static constexpr double replacementWidth = 0.618;
    // A non-positive video height read from a file becomes this.
    static constexpr double replacementVideoHeight = 0.5;
    // The least fraction a layout pass gives the wave view and the time ruler.
    static constexpr double minPaneHeight = 0.1;

    WindowLayout();
    ~WindowLayout() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // "Reset Window Layout": sizes, orientations, tiling, the short-term and
    // EGG-history choices, full screen, menu and marker scope back to their
    // defaults. The visibility word and the scale-label, time-ruler, spectrum
    // placement and waveform choices stay.
    void resetLayout();
    // Raises timeRulerHeight2 and waveViewHeight2 to at least minPaneHeight.
    void clampPaneHeights();
    // Stores the distance limited to 1..12.
    void setStaveDistance(int32_t distance);
    // A horizontal spectrogram axis makes the spectrum's horizontal too.
    void setSpectrogramFrequencyVertical(bool vertical);
    // A vertical spectrum axis makes the spectrogram's vertical too.
    void setSpectrumFrequencyVertical(bool vertical);

    int32_t maxStaffWidth = 100;            // pixels
    int32_t staveDistance = 3;
    double waveViewHeight2 = 0.25;          // fractions of the parent pane
    double timeRulerHeight2 = 0.2;
    double secondarySpectrumWidth = 0.6180339887;
    double videoViewWidth = 0.6180339887;
    double videoViewHeight = 0.4;
    double markerListHeight = 0.6;
    double cqHistoryHeight = 0.18;
    bool useVerticalScaleText = false;
    bool hideScaleLabels = false;
    bool hideTiledFrequencyScale = false;
    bool timeRulerOnTop = false;
    bool horzSpectrumSideBySide = false;
    bool spectrogramFrequencyVertical = true;
    bool spectrumFrequencyVertical = true;
    bool fullScreen = false;
    bool mainMenu = true;
    bool markerScopeInfo = false;
    bool waveformUseDB = true;
    bool symmetricWaveform = false;
    bool displayShortTermAudio = true;
    bool displayShortTermDAudio = true;
    bool displayShortTermEgg = true;
    bool displayShortTermDEgg = true;
    double numPeriodsToDisplay = 1.1;
    double eggAudioDelay = 1.0;
    bool eggHistoryShowCQ = true;
    bool eggHistoryShowMinMax = true;
    bool eggHistoryShowWavegram = false;
    bool eggHistoryShowDEggWavegram = false;
    bool useFixedTwoPaneLayout = true;
    int32_t tilingMode = 0;                 // 0 none, 1 horizontally, 2 vertically
    int32_t splitPaneIndex = 0;
    int32_t firstPaneActiveIndex = 0;
    int32_t secondPaneActiveIndex = 0;
    int32_t windowVisibility = WindowVisibility::defaultWord;
};

} // namespace Options
