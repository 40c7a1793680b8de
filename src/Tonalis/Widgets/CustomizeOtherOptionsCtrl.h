#pragma once
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <cstdint>
#include <vector>

class AppEngine;

// The tree of the "Advanced Settings" page: the settings that have no page
// of their own, grouped by topic (start-up and logging, the MP3 encoder,
// display details, recording, the test signal, cursor lines, the vowel
// chart, audio latencies, the tone generator's output and the level meter).
// It edits the live settings, not a copy: the current engine's main options
// (with their window layout and analyzer data) and its own device options,
// the process-wide log level and the language choice.
//
// buildProperties shows the settings as they are now, each property
// numbered in creation order (groups included), so a tree built again has
// the same numbers for the remembered expansion state. A stored value
// outside an Int row's range shows clamped to it; nothing the build does
// reaches the client (m_updating is raised for the whole build).
//
// applyChanges writes every row back, the whole tree each time, with the
// setters' own limits (the normalised-spectrum range, the level meter's
// update rate), the two vowel-chart frequency pairs put in order, and the
// side effects in this order: the main window's tool bars rebuilt when the
// icon size changed, the restart notice when the language changed, the
// device rescan when the WASAPI switch changed, and the MIDI devices
// reopened always (which stops every sounding note). The tree is not
// rebuilt afterwards: it keeps showing what the user left, even what the
// limits changed when stored.
//
// Reached by its page (CustomizeOtherDialog), which builds it, tells it to
// apply and asks it to scroll, and gives it its Owner. GUI thread only.
class CustomizeOtherOptionsCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT
public:
    // What the tree needs of the application shell, which lies above the
    // tree's layer; the page supplies it. Not owned.
    class Owner
    {
    public:
        // The display languages by index; empty when there is nothing to
        // choose (then the "Language" row offers nothing and is not
        // applied).
        virtual QStringList getLanguageNames() const = 0;
        virtual int getLanguageIndex() const = 0;
        // Stores the choice; it takes effect at the next start.
        virtual void setLanguageIndex(int index) = 0;
        // The application's main window rebuilds its tool bars.
        virtual void rebuildToolBars() = 0;

    protected:
        ~Owner() = default;
    };

    explicit CustomizeOtherOptionsCtrl(QWidget* parent = nullptr);
    ~CustomizeOtherOptionsCtrl() override;

    // owner may be null: no language choice and no tool-bar rebuild. Set
    // before the build that is to list the languages.
    void setOwner(Owner* owner) { m_owner = owner; }

    // Replaces the tree by one built from the current settings.
    void buildProperties();
    // Writes the tree back into the settings (see above). Nothing for the
    // rows that do not exist (before the first build).
    void applyChanges();

    // The "mp3PresetMode" of each choice of "MP3 Compression Quality";
    // empty until the first build.
    const std::vector<int32_t>& getMp3PresetValues() const { return m_mp3PresetValues; }
    // The "Vowel Chart" group; null before the first build.
    QtVariantProperty* getVowelChartGroup() const { return m_vowelChartGroup; }
    // How often onScrollToVowelChartOptions has run.
    int vowelChartScrollCount() const { return m_vowelChartScrolls; }

public slots:
    // Scrolls the "Vowel Chart" group's row to the top, makes it the
    // current and selected row and gives the tree the keyboard focus;
    // nothing before the tree is built.
    void onScrollToVowelChartOptions();

private:
    // A caption: the string table's text of an id, or a text of this tree
    // (already translated).
    struct Caption
    {
        Caption(int id) : stringId(id) {}
        Caption(const QString& text) : text(text) {}
        QString resolve() const;
        int stringId = -1;
        QString text;
    };

    QtVariantProperty* addSubGroup(QtProperty* parent, const Caption& caption);
    QtVariantProperty* addBoolProperty(QtProperty* parent, const Caption& caption, bool value);
    // The value first, then the range: a value outside it shows clamped.
    QtVariantProperty* addIntProperty(QtProperty* parent, const Caption& caption, int value, int minimum,
                                      int maximum);
    QtVariantProperty* addDoubleProperty(QtProperty* parent, const Caption& caption, double value);
    void clearPropertyPointers();

    // Where the page's settings live: the current engine's records.
    static AppEngine& engine();

    Owner* m_owner = nullptr;
    std::vector<int32_t> m_mp3PresetValues;
    QtVariantProperty* m_vowelChartGroup = nullptr;
    int m_vowelChartScrolls = 0;

    // System
    QtVariantProperty* m_reopenLastSession = nullptr;
    QtVariantProperty* m_numCachedConvertedFiles = nullptr;
    QtVariantProperty* m_autoCheckUpdates = nullptr;
    QtVariantProperty* m_logLevel = nullptr;
    QtVariantProperty* m_language = nullptr;
    // Encoders
    QtVariantProperty* m_mp3PresetMode = nullptr;
    // Display
    QtVariantProperty* m_waveformUseDB = nullptr;
    QtVariantProperty* m_symmetricWaveform = nullptr;
    QtVariantProperty* m_useVerticalScaleText = nullptr;
    QtVariantProperty* m_hideScaleLabels = nullptr;
    QtVariantProperty* m_markersOnTimeline = nullptr;
    QtVariantProperty* m_markersOnSpectrogram = nullptr;
    QtVariantProperty* m_initialTimeRangeSeconds = nullptr;
    QtVariantProperty* m_fixedTimelineRangeMinutes = nullptr;
    QtVariantProperty* m_initialNumSliders = nullptr;
    QtVariantProperty* m_timeRulerOnTop = nullptr;
    QtVariantProperty* m_scrollType = nullptr;
    QtVariantProperty* m_drawDecibelLines = nullptr;
    QtVariantProperty* m_normalizedSpectrumRange = nullptr;
    QtVariantProperty* m_toolbarIconSize = nullptr;
    // Recording
    QtVariantProperty* m_insertSilenceAfterTake = nullptr;
    QtVariantProperty* m_autoStartRecording = nullptr;
    QtVariantProperty* m_clearRecordingTimeM = nullptr;
    // Signal Generator
    QtVariantProperty* m_playSignalWhileRecording = nullptr;
    QtVariantProperty* m_signalOutDevice = nullptr;
    QtVariantProperty* m_signalFrequency = nullptr;
    QtVariantProperty* m_signalPhaseRatio = nullptr;
    // Cursor Lines
    QtVariantProperty* m_showPlaybackCursor = nullptr;
    QtVariantProperty* m_showTimeCursor = nullptr;
    QtVariantProperty* m_showFrequencyCursor = nullptr;
    QtVariantProperty* m_showIntensityCursor = nullptr;
    QtVariantProperty* m_showTimeRangeCrosshair = nullptr;
    // Vowel Chart
    QtVariantProperty* m_vowelChartShowControlPanel = nullptr;
    QtVariantProperty* m_vowelChartShowResonanceMatrix = nullptr;
    QtVariantProperty* m_vowelChartHarmonicVowels = nullptr;
    QtVariantProperty* m_vowelChartIsLog = nullptr;
    QtVariantProperty* m_vowelChartPlayVowels = nullptr;
    QtVariantProperty* m_vowelChartControlRulers = nullptr;
    QtVariantProperty* m_vowelChartF1Min = nullptr;
    QtVariantProperty* m_vowelChartF1Max = nullptr;
    QtVariantProperty* m_vowelChartF2Min = nullptr;
    QtVariantProperty* m_vowelChartF2Max = nullptr;
    // Audio Performance
    QtVariantProperty* m_enableWASAPI = nullptr;
    QtVariantProperty* m_inputLatencyWin = nullptr;
    QtVariantProperty* m_outputLatency = nullptr;
    QtVariantProperty* m_fadeInOutTimeMs2 = nullptr;
    // Tone Generator
    QtVariantProperty* m_waveGeneratorSamplingRate = nullptr;
    QtVariantProperty* m_waveGeneratorLatency = nullptr;
    // Input Level Meter
    QtVariantProperty* m_enableLevelMeter = nullptr;
    QtVariantProperty* m_levelMeterRange = nullptr;
    QtVariantProperty* m_levelMeterUpdateFreq = nullptr;
    QtVariantProperty* m_levelPeakHistorySecs = nullptr;
};
