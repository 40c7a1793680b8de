#pragma once
#include "Options/AnalyzerData.h"
#include "Options/WindowLayout.h"
#include "Settings/LoadableFromXML.h"
#include "Util/ListenerList.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ColorGradientModel;
class FormantPathNode;
class SearchHistoryData;

namespace Options {

class AuxWindowLayout;
class ExpansionState;

// Told after the colour-map top or range, the displayed frequency range or
// the normalised spectrum range changed.
class OutputZoomListener
{
public:
    virtual void onOutputZoomChanged() = 0;
    virtual void onFrequencyRangeChanged() {}
    virtual void onNormalizedRangeChanged() {}

protected:
    ~OutputZoomListener() = default;
};

// Told after any change of the options.
class OptionsChangeListener
{
public:
    virtual void onOptionsChanged() = 0;

protected:
    ~OptionsChangeListener() = default;
};

// Told after the amplitude scale changed.
class AmplitudeChangeListener
{
public:
    virtual void onAmplitudeChanged() = 0;

protected:
    ~AmplitudeChangeListener() = default;
};

// Which content the analyser views show (element "AnalyzerDisplayType").
// Reading starts from the defaults, also while overlaying.
class AnalyzerDisplayType : public LoadableFromXML
{
public:
    AnalyzerDisplayType();
    ~AnalyzerDisplayType() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Every field to its default.
    void setDefaults();

    bool getDisplaySpectrogram() const { return displaySpectrogram; }
    bool getDisplaySpectrum() const { return displaySpectrum; }
    bool getDisplayAverageSpectrum() const { return displayAverageSpectrum; }
    bool getNormalizeSpectrum() const { return normalizeSpectrum; }
    bool isPitchDisplayed() const { return displayPitch != 0; }
    bool isPitchOnSpectrogram() const { return displayPitch == 2 || displayPitch == 3; }
    bool isPitchOnSpectrum() const { return displayPitch == 1 || displayPitch == 3; }
    // The spectrum curve, the average spectrum or the pitch in the spectrum.
    bool hasSpectrumContent() const { return displaySpectrum || displayAverageSpectrum || isPitchOnSpectrum(); }
    // The spectrogram itself or the pitch track on it.
    bool hasSpectrogramContent() const { return displaySpectrogram || isPitchOnSpectrogram(); }

    int32_t spectrumType2 = 4;          // 0..7
    int32_t spectrogramType = 1;        // 0..2
    bool displaySpectrogram = true;
    bool displaySpectrum = true;
    int32_t displayPitch = 3;           // bit 0 in the spectrum, bit 1 on the spectrogram
    bool displayAverageSpectrum = true;
    bool trackPitchOn2ndSpectrum = true;
    bool showFreqOn2ndSpectrum = false;
    bool showIntensityOn2ndSpectrum = false;
    bool trackPitchNoteDispatch = true;
    int32_t stereoDisplay = 0;          // 0..2
    bool normalizeSpectrum = false;
    bool showLTASDifference = false;
    bool pitchCursorLabel = true;
    bool writeCursorInfo = true;
    bool writePitchInfo = true;
};

// The stored values of the main options, each an attribute of "Options".
// Users read and write them directly.
struct QuillonOptionsValues
{
    uint32_t analyzerDisplayMode = 2;   // bit 0 spectrum view, bit 1 spectrogram view
    bool drawAmbitus = true;
    bool drawTransparentSliders = false;
    int32_t sliderTransparencyValue = 80;
    int32_t ambitusViewTransparency = 80;
    int32_t snapMode = 0;
    bool remoteControlSingleSlider = false;
    bool drawTempered = true;
    double drawDecibelLines = 10.0;
    int32_t minSelectionSizePx = 3;
    int32_t toolbarIconSize = 2;        // 0 extra small ... 4 extra large
    bool enableSoundGeneratorTransparency = false;
    int32_t soundGeneratorTransparency = 50;
    double soundGeneratorScaleFactor = 0.77;
    bool lockSelection2 = true;
    bool enableHoverCursor = false;
    bool loopSelection = true;
    bool loopEntireFile = true;
    bool startPlaybackOnGenerate = true;
    int32_t fadeInOutTimeMs2 = 100;
    bool useCurrentPeakAsColorMapTop = true;
    bool showOscilloscopeWhileRecording = true;
    int32_t scrollType = 0;             // 0 scrolling, 1 paging
    int32_t initialTimeRangeSeconds = 10;
    double fixedTimelineRangeSeconds = 0.0;  // 0: not fixed
    int32_t initialNumSliders = 0;
    bool playSlidersInStereo = true;
    int32_t lastOptionsPage = 0;
    int32_t optionsPageExpansion = 0;
    int32_t activeColorSchemeTab = 0;
    int32_t activeAnalyzerViewTab = 0;
    int32_t activeToneGeneratorTab = 0;
    bool enableBalloonHelp = true;
    bool baloonHelpInMainWindow = true;
    int32_t logLevel = 3;               // 0..5
    bool measurePerformance = false;
    int32_t hideKeysThatDontFit = 1;
    bool reopenLastSession = true;
    int32_t numCachedConvertedFiles = 25;
    bool enableLevelMeter = true;
    int32_t levelMeterRange = 48;       // dB
    int32_t levelMeterUpdateFreq = 10;  // per second, 1..10
    int32_t levelPeakHistorySecs = 2;
    double maxAmplitude = 1.0;
    double normalizeToDB = -0.5;
    double dbFloor = -60.0;
    double dbRange = 55.0;
    bool showAdvancedAnalyzerSettings = false;
    bool showFrequencyCursor = true;
    bool showPlaybackCursor = true;
    bool showTimeCursor = true;
    bool showTimeRangeCrosshair = false;
    bool showIntensityCursor = true;
    bool autoCheckUpdates = true;
    bool useVideo = true;
    int32_t numUndoSteps = 50;
    int32_t vowelChartF1Min = 200;      // Hz
    int32_t vowelChartF1Max = 1200;
    int32_t vowelChartF2Min = 400;
    int32_t vowelChartF2Max = 3000;
    bool vowelChartIsLog = true;
    bool vowelChartControlRulers = true;
    bool vowelChartControlFilters = false;
    bool vowelChartShowResonanceMatrix = true;
    bool vowelChartHarmonicVowels = false;
    bool vowelChartPlayVowels = true;
    bool vowelChartShowControlPanel = true;
    double vowelChartPlayFundamental = 75.0;
    int32_t defaultFileFormat = 1;      // 0..4
    int32_t mp3PresetMode = 2;          // 0..4
    double oggQuality = 0.6;
    int32_t midiExport = 1;             // 0..1
    bool midiExportRoundToPianoNotes = false;
    bool showExportedFilesInExplorer = true;
    double insertSilenceLength = 10.0;
    double insertSilenceAfterTake = 0.0;
    double clearRecordingTimeM = 0.0;
    bool autoStartRecording = false;
    QString defaultRecordingFolder;
    QString lameDllPath;                // kept and written back; not used to find the encoder
    bool playSignalWhileRecording = false;
    double signalFrequency = 15.0;
    double signalPhaseRatio = 0.5;
};

// The application's main options (element "Options", every value an
// attribute) and the companion records the rest of the program reaches
// through it. The companions are sections of their own: reading or writing
// "Options" never touches them. Setters clamp and never notify; whoever
// changes a value raises the matching notification.
class QuillonOptions : public LoadableFromXML, public QuillonOptionsValues
{
public:
    // With makeCurrent, the record becomes the current one unless another
    // already is.
    explicit QuillonOptions(bool makeCurrent);
    ~QuillonOptions() override;
    QuillonOptions(const QuillonOptions&) = delete;
    QuillonOptions& operator=(const QuillonOptions&) = delete;

    // The current record; before one exists or after it is gone, a fallback
    // record built on first use. Safe to call from any thread.
    static QuillonOptions& getCurrent();

    // Every attribute to its default except lameDllPath; safe mode stays.
    // With resetCompanions also the analyzer settings and the display type.
    void setDefaults(bool resetCompanions);
    // Without overlaying, the defaults first; see the field notes for the
    // enumerations. Also fills the default formant node from the child
    // "DefaultFormantNode" (only without overlaying).
    void read(AdvXMLParser::Element& element) override;
    // Every attribute, nothing else.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Only the five cursor flags, on any element.
    void readCursorFlags(AdvXMLParser::Element& element);
    void writeCursorFlags(AdvXMLParser::Element& element);

    // A mode without either view becomes the spectrogram alone (with its
    // content switched on when the display type has none).
    void setAnalyzerDisplayMode(int32_t mode);
    // Flip the spectrum (short-term) or the spectrogram (long-term) view; the
    // pane never ends up with neither.
    void toggleShorttermView();
    void toggleLongtermView();
    // Flip one display-type flag and bring the views in line with it.
    void toggleSpectrum();
    void toggleSpectrogram();
    void toggleAverageSpectrum();
    void togglePitchOnSpectrum();
    void togglePitchOnSpectrogram();
    // Shows the view of content that was newly switched on and hides the
    // spectrum view once it has nothing left to show. old is the display
    // type before the change.
    void reconcileDisplayMode(const AnalyzerDisplayType& old);

    // Adding skips a listener already registered; removing keeps the order
    // of the others. The listeners are not owned.
    void addOutputZoomListener(OutputZoomListener* listener);
    void removeOutputZoomListener(OutputZoomListener* listener);
    void addOptionsChangeListener(OptionsChangeListener* listener);
    void removeOptionsChangeListener(OptionsChangeListener* listener);
    void addAmplitudeChangeListener(AmplitudeChangeListener* listener);
    void removeAmplitudeChangeListener(AmplitudeChangeListener* listener);

    // Each calls its operation of every listener registered when it starts,
    // in order; a listener removed meanwhile is skipped and one added
    // meanwhile is not called this time.
    void notifyOutputZoomChanged();
    void notifyFrequencyRangeChanged();
    void notifyNormalizedRangeChanged();
    void notifyOptionsChanged();
    void notifyAmplitudeChanged();

    // Safe mode turns the start-up features off (reopening the last session,
    // the level meter, the update check, starting to record); it holds
    // through every later reset and read. It is a choice for one run: the
    // settings are written with the four values they had before (the values
    // read last while it is on), and switching it off gives them back.
    void setSafeMode(bool on);
    bool isSafeMode() const { return safeMode; }
    // Limited to 1..10.
    void setLevelMeterUpdateFreq(int32_t frequency);
    // The number of sliders of a new layout, also as the value the settings
    // are written with. The start-up sets the field alone to 0 for its own
    // run; that does not reach the files, which keep the value read last.
    void setInitialNumSliders(int32_t count);
    // The number the settings are written with (what setInitialNumSliders
    // or the last read gave), whatever this run uses.
    int32_t getStoredInitialNumSliders() const { return storedInitialNumSliders; }
    // Only 0 and 1 are taken.
    void setMidiExport(uint32_t mode);
    // logLevel when it is 0..5, else 3.
    int32_t getLogLevel() const;
    double getFixedTimelineRangeSeconds() const { return fixedTimelineRangeSeconds; }
    double getFixedTimelineRangeMinutes() const { return fixedTimelineRangeSeconds / 60.0; }

    // snapMode: 1 tempered notes, 2 spectral peaks, 0 off (peaks remembered),
    // 3 off (notes remembered).
    // Snapping on or off, keeping the target: 0 <-> 2, 1 <-> 3.
    void cycleSnapMode();
    // Off, keeping the target: 0 and 2 become 0, 1 and 3 become 3.
    void disableSnapping();
    // With reverse (the modifier held while dragging): 0 -> 2, 1 -> 3,
    // 3 -> 1, anything else -> 0.
    int32_t getEffectiveSnapMode(bool reverse) const;

    bool getShowFrequencyCursor() const { return showFrequencyCursor; }
    bool getShowIntensityCursor() const { return showIntensityCursor; }
    bool getShowPlaybackCursor() const { return showPlaybackCursor; }
    bool getShowTimeCursor() const { return showTimeCursor; }

    // The owned companions (never null).
    ExpansionState& getExpansionState() { return *expansionState; }
    ColorGradientModel& getColorGradient() { return *colorGradient; }
    AnalyzerDisplayType& getDisplayType() { return *displayType; }
    const AnalyzerDisplayType& getDisplayType() const { return *displayType; }
    SearchHistoryData& getSearchHistory() { return *searchHistory; }
    AuxWindowLayout& getAuxWindowLayout() { return *auxWindowLayout; }
    FormantPathNode& getDefaultFormantNode() { return *defaultFormantNode; }

private:
    // In safe mode: keeps the four start-up features aside, then switches
    // them off. restoreStartupFeatures puts the kept values back (before a
    // read, so that a read over them leaves absent ones as they were).
    void applySafeMode();
    void restoreStartupFeatures();
    void switchOffStartupFeatures();
    // A mode without either view becomes 2; the spectrogram content is
    // switched on when the display type has none.
    void applyDisplayModeRule();

    // The four start-up features as they were before safe mode switched
    // them off; what the settings are written with while it is on.
    struct StartupFeatures
    {
        bool reopenLastSession = true;
        bool enableLevelMeter = true;
        bool autoCheckUpdates = true;
        bool autoStartRecording = false;
    };

    bool safeMode = false;  // chosen at start-up, never stored
    StartupFeatures keptStartupFeatures;
    int32_t storedInitialNumSliders = 0;  // "initialNumSliders" as read or set
    ListenerList<OutputZoomListener> outputZoomListeners;
    ListenerList<OptionsChangeListener> optionsChangeListeners;
    ListenerList<AmplitudeChangeListener> amplitudeChangeListeners;

public:
    AnalyzerData analyzerData;
    WindowLayout windowLayout;

private:
    std::unique_ptr<ExpansionState> expansionState;
    std::unique_ptr<ColorGradientModel> colorGradient;
    std::unique_ptr<AnalyzerDisplayType> displayType;
    std::unique_ptr<SearchHistoryData> searchHistory;
    std::unique_ptr<AuxWindowLayout> auxWindowLayout;
    std::unique_ptr<FormantPathNode> defaultFormantNode;
};

} // namespace Options
