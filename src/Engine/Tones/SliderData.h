#pragma once

#include "Analysis/FrequencyFilterData.h"
#include "Analysis/Line.h"
#include "Settings/LinearMapping.h"
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ToneEntryList;
struct ToneEntry;

// The saved state of one slider inside an undo snapshot. Counts and line
// numbers are kept whole: a selected overtone 130 comes back as 130.
struct SliderState
{
    float fundamental = 0.0f;
    float begin = 0.0f;                   // seconds
    float end = 0.0f;                     // seconds
    int32_t labelLock = 0;
    int32_t numOvertones = 0;
    int32_t numUndertones = 0;
    std::vector<int32_t> selectedNumbers; // selected line numbers, in selection order
};

// An undo snapshot of a slider set (SliderData::getState / setState). A new
// snapshot has every field zero or empty.
struct SliderSetState
{
    int32_t count = 0;
    bool temporal = false;          // sliders bound to time ranges
    int32_t selectedSlider = 0;
    int32_t selectedLine = 0;
    // Fixed mode: the set's coordinates at view positions 0 and 1; 0 in
    // temporal mode.
    float mapBegin = 0.0f;
    float mapEnd = 0.0f;
    std::vector<SliderState> states;    // one per slider of the current list
    std::vector<int32_t> selected;      // indices of the selected sliders
};

// The overtone-slider set of a session (element "SliderData"): the mode,
// the label and display options, the frequency filter, the mapping of the
// fixed layout and the list of time-bound (temporal) sliders. It holds no
// fixed sliders and has no file or XML form of its own: read and write
// leave everything as it is, and snapshots carry slider records only in
// temporal mode. Its frequency rulers are the guide lines the session
// windows draw over the frequency views.
class SliderData : public LoadableFromXML
{
public:
    SliderData();
    SliderData(const SliderData& other);
    SliderData& operator=(const SliderData& other);
    ~SliderData() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Fills the snapshot from the set: count, mode, current slider and line,
    // one record per slider and the selected indices; in fixed mode also the
    // set's coordinates at view positions 0 and 1.
    void getState(SliderSetState& state) const;
    // Restores a snapshot. In fixed mode the visible sliders become the
    // first count and the mapping takes [mapBegin, mapEnd] onto 0 ... 1 (a
    // snapshot whose ends are equal or not finite keeps the mapping as it
    // is, since it cannot map anything).
    void setState(const SliderSetState& state);

    // Makes every slider visible again after the list changed.
    void showAllSliders();
    // Adds a temporal slider over [startSeconds, endSeconds] at the pitch
    // (Hz) and makes it the selected one. The parameter has no place in the
    // set yet and is not kept.
    void addSlider(double startSeconds, double endSeconds, float pitch, int32_t parameter);

    // --- Editing the list of the current mode (the temporal list in
    // temporal mode, the fixed list otherwise). Each ends with relayout and
    // returns false when it changed nothing.
    std::vector<SliderState>& currentList() { return temporal ? sliders : fixedSliders; }
    const std::vector<SliderState>& currentList() const { return temporal ? sliders : fixedSliders; }
    // Removes the slider at index (later ones move down).
    bool deleteSlider(int32_t index);
    bool deleteSelectedSliders();
    // The k-th of m selected sliders (in list order) gets the k-th m-th of
    // the selection range [selectionBegin, selectionEnd].
    bool spreadSelectedEvenly();
    // The selected sliders trade places so that their pitches ascend in
    // list order.
    bool sortSelectedByPitch();
    // line >= 0: toggles that line of the current slider; line < 0: every
    // selected line of every slider is deselected.
    bool toggleLineSelection(int32_t line);
    // Leaves temporal mode; the first at most 16 values become the
    // fundamentals of as many fixed sliders.
    void applySliderList(const std::vector<double>& values);
    // The number of fixed sliders: nothing in temporal mode or for the
    // current count unless forced; n is limited to 0..maxSliders, missing
    // sliders are added (slider k spans k..k + 1), every counted slider
    // becomes visible and the set redraws.
    void setNumSliders(int32_t n, bool force = false);
    // Mode switch: the set redraws, count follows the list of the new mode.
    void setTemporal(bool on);
    // The session's tidying step after an edit: the list sorted by begin,
    // the selection indices recomputed, count and the visible range updated,
    // the set marked changed.
    void relayout();
    // The label and display options of a slider-set element; returns its
    // "temporal" flag (the set's own mode when the element has none). The
    // read "hitTolerancePx" becomes the process-wide hit tolerance.
    bool loadLabelOptions(const AdvXMLParser::Element& element);
    // The slider part of a slider-set element: "name" and, in fixed mode,
    // "numSliders" (at most maxSliders).
    void loadParts(const AdvXMLParser::Element& element);

    // A settings record "SliderData" that takes over the mode and label
    // options of a stored set and, when asked and the set is not temporal,
    // its slider part.
    class LoadSettingsProxy : public LoadableFromXML
    {
    public:
        LoadSettingsProxy(SliderData& target, bool withParts) : target(target), withParts(withParts) {}
        void read(AdvXMLParser::Element& element) override;
        QString getElementName() const override { return QStringLiteral("SliderData"); }

    private:
        SliderData& target;
        bool withParts;
    };

    // The selected lines of the counted sliders as tones: line n of slider k
    // (0 the fundamental f, n > 0 overtone n at f x (n + 1), n < 0 undertone
    // at f / (1 - n)) has the id k x 1000 + n + 1000 and side 1 when the
    // slider's centre maps into the left half of the view, else 2.
    void collectSelectedTones(ToneEntryList& list) const;
    // The tone of line n of slider k of the current list, with the id and
    // frequency collectSelectedTones gives it; false (tone untouched) when
    // there is no such slider or the line has no positive frequency.
    bool lineTone(int32_t sliderIndex, int32_t line, ToneEntry& tone) const;

    // Writes the time-bound sliders as a Standard MIDI File: each one a note
    // of its fundamental over its time span, with overtones also its most
    // recently selected other line on a track of its own, with pitch bends
    // the lines' deviations from standard tuning. The fixed sliders have no
    // time span and are not written. A file that cannot be written is
    // logged; false then, with the reason in errorText when given.
    bool exportMidiFile(const QString& path, bool withPitchBend, bool withOvertones,
                        QString* errorText = nullptr) const;

    // Temporal mode: the selected sliders become exactly those whose time
    // span overlaps [startSeconds, endSeconds) (an empty range selects
    // none), and the range is kept as the selection range. The fixed
    // sliders have no time span and are left alone. True when the set of
    // selected sliders changed.
    bool selectSlidersInRange(double startSeconds, double endSeconds);

    // The fixed (non-temporal) sliders; begin and end are slot units.
    std::vector<SliderState> fixedSliders;
    // Indices of the selected sliders of the current list, ascending.
    std::vector<int32_t> selectedSliders;
    // The time range (seconds) the sliders were last selected by.
    double selectionBegin = 0.0;
    double selectionEnd = 0.0;
    // The channel mode of the file-format record.
    int32_t channelMode = 0;

    bool temporal = false;          // sliders bound to time ranges
    int32_t maxSliders = 16;        // largest count in fixed mode
    uint64_t timestamp = 0;         // XML "timestamp"
    QString name;                   // XML "name"
    bool changed = true;            // the views must redraw
    // The set belongs to the session whose tone selection is active.
    bool toneOwner = false;
    int32_t count = 0;              // sliders in use (XML "numSliders")
    bool labelsOn = true;
    bool allLabelsSameWidth = true;
    bool showNoteName = true;
    bool showFrequency = false;
    bool hideMiddleLabels = false;
    bool playTopLabels = false;
    bool playBottomLabels = true;
    bool playbackPlay = false;
    bool showSliders = true;
    bool drawOnlyUndertoneOctaves = false;
    bool highlightMatchingLines = true;
    bool highlightNoteBoundaries = false;
    double highlightToleranceHz = 0.01;
    int32_t hitTolerancePx = 3;
    int32_t selectedSlider = -1;
    int32_t selectedLine = 0;
    QString dataPointOutputFile;    // XML "dataPointOutputFile"
    FrequencyFilterData frequencyFilter;  // XML "FrequencyFilter"
    // The formant frequencies (Hz) the vowel chart and the tone generator's
    // resonances share with the set.
    std::vector<float> formants;
    // Between the set's coordinates and positions 0 ... 1 along the view's
    // time axis; the identity by default.
    LinearMapping mapping;
    int32_t firstVisible = 0;       // [firstVisible, endVisible): visible sliders
    int32_t endVisible = 0;
    // The time-bound sliders (begin and end in seconds); count follows the
    // list in temporal mode.
    std::vector<SliderState> sliders;
    // The frequency ruler lines (Hz). Each line's axisPixel[a] is the pixel
    // it was last drawn at on frequency axis a (0 primary, 1 secondary),
    // written by the views and read by the ruler's hit test.
    RulerData frequencyRulers;
    // The amplitude ruler lines of the intensity axes: linear amplitudes, or
    // levels in dB while their decibels flag is set.
    RulerData amplitudeRulers;
};

// Overtone-slider sets kept with the settings (element "SliderDataCache").
class SliderDataCache : public LoadableFromXML
{
public:
    SliderDataCache();
    ~SliderDataCache() override;
    SliderDataCache(const SliderDataCache&) = delete;
    SliderDataCache& operator=(const SliderDataCache&) = delete;

    // Every "SliderData" child, in document order, is appended as a new set;
    // the sets held already stay.
    void read(AdvXMLParser::Element& element) override;
    // One "SliderData" child per set, in order.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    std::vector<std::unique_ptr<SliderData>> entries;
};
