#pragma once

#include "Analysis/FrequencyFilterData.h"
#include "Analysis/Line.h"
#include "Audio/FileFormatData.h"
#include "Settings/LinearMapping.h"
#include "Settings/LoadableFromXML.h"
#include "Tones/Slider.h"
#include "Tones/SliderLineRef.h"
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DeviceContext;
class SliderRulerPainter;
class ToneEntryList;
struct ToneEntry;

// The saved state of one slider inside an undo snapshot. Counts and line
// numbers are kept whole: a selected overtone 130 comes back as 130.
struct SliderState
{
    float fundamental = 0.0f;
    float begin = 0.0f;                   // set coordinates
    float end = 0.0f;
    int32_t labelLock = 0;
    int32_t numOvertones = 0;
    int32_t numUndertones = 0;
    std::vector<int32_t> selectedNumbers; // selected line numbers, ascending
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

// The overtone-slider set of a session (element "SliderData"): the sliders
// of two modes with their label and display options, the frequency and
// amplitude rulers, the frequency filter and the file format.
//
// Fixed mode (temporal false, the default): the sliders stay on the screen
// while the recording scrolls; slider k spans the slot k ... k + 1 and the
// mapping takes the slots of the counted sliders onto the view's width. At
// most maxSliders sliders are counted. Temporal mode: each slider spans
// begin ... end in seconds of the recording; the mapping takes the visible
// time range onto the view, and only sliders that overlap it are visible.
//
// Each mode keeps its own list: fixedSliders and sliders (the temporal
// list); currentList() is the one of the mode in use, otherList() the other.
//
// Invariants, after every relayout and every operation that ends with one:
// - the current list is sorted by begin, ascending;
// - selectedSliders holds, ascending, the indices of the sliders of the
//   current list whose selected flag is set, and ratios one entry for each;
// - [firstVisible, endVisible) lies within [0, count] and count within the
//   current list's length (in fixed mode also at most maxSliders); the list
//   may hold more sliders than count, which keep their settings until count
//   grows again.
//
// Process-wide state beside the set (the hit tolerance in Slider::metrics,
// the matching tolerance, the scratch lists and guards of the matching and
// snapping passes, the sounding serial and highlight switches of
// LinePlayState) is shared by every set; resetProcessState() gives tests a
// clean start.
//
// GUI thread only. The pointers handed out (getSlider, SliderLineRef) stay
// valid until the set changes its lists.
class SliderData : public LoadableFromXML
{
public:
    // The visible frame range a view gave with setVisibleRange.
    struct RangeKey
    {
        int32_t first = 0;
        int32_t second = 0;
        bool operator==(const RangeKey& other) const { return first == other.first && second == other.second; }
    };

    SliderData();
    // Default construction, then "timestamp" and every part of the element.
    explicit SliderData(AdvXMLParser::Element& element);
    SliderData(const SliderData& other);
    SliderData& operator=(const SliderData& other);
    ~SliderData() override;

    // ------------------------------------------------------------ XML form
    // "timestamp" when present, then loadParts with every part.
    void read(AdvXMLParser::Element& element) override;
    // The whole element: "timestamp", then writeParts with every part.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // The parts a switch selects: labels the label options, sliders the
    // name, mode, lists and count, extras the rulers, amplitude rulers,
    // frequency filter and file format. A "Tonalis" root element loads its
    // first "SliderData" child completely, whatever is asked for.
    void loadParts(AdvXMLParser::Element& element, bool labels, bool withSliders, bool extras);
    // With labels the label options (labelsOn becomes true); in any case
    // "temporal" into temporalOut (unchanged when absent). The read
    // "hitTolerancePx" and "highlightToleranceHz" become the process-wide
    // tolerances.
    void loadLabelOptions(const AdvXMLParser::Element& element, bool labels, bool& temporalOut);
    // Empties list and reads the "Note" (or "Slider") children of
    // listElement (may be null: an empty list) in the document's format
    // (above 2 the short attributes); spans filled in, sorted, empty spans
    // dropped. Returns the list's length.
    static int32_t readSliderList(const AdvXMLParser::Element* listElement, std::vector<Slider>& list,
                                  int32_t format);
    void writeParts(AdvXMLParser::Element& element, bool labels, bool withSliders, bool extras);
    void writeLabelOptions(AdvXMLParser::Element& element, bool labels);
    // Nothing for an empty list; else a child listName with one "Note" per
    // slider.
    static void writeSliderList(AdvXMLParser::Element& element, const QString& listName,
                                const std::vector<Slider>& list);

    // A settings record "SliderData" that takes over the mode and label
    // options of a stored set and, when asked and the set is not temporal,
    // its sliders and extras.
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

    // ------------------------------------------------------------ accessors
    std::vector<Slider>& currentList() { return temporal ? sliders : fixedSliders; }
    const std::vector<Slider>& currentList() const { return temporal ? sliders : fixedSliders; }
    std::vector<Slider>& otherList() { return temporal ? fixedSliders : sliders; }
    const std::vector<Slider>& otherList() const { return temporal ? fixedSliders : sliders; }
    // Null when index < 0 or index >= count.
    Slider* getSlider(int32_t index);
    const Slider* getSlider(int32_t index) const;
    // The slider at selectedSlider, or null.
    Slider* getSelectedSlider();
    // Index of slider in the current list, or -1.
    int32_t indexOf(const Slider* slider) const;
    // Temporal: the slider's span; fixed: the times of the visible recording
    // range at its positions.
    std::pair<double, double> getSliderTimeRange(const Slider& slider) const;
    // Fixed: the end of the temporal list's last slider when it has one;
    // else the end of the current list's last slider; 0 for an empty list.
    double temporalEnd() const;
    // changed, and every counted slider dirty.
    void markAllDirty();
    // Clears marks bit 0x20 and edgeMode of every slider of the current list.
    void clearLineMarks();

    // ------------------------------------------------------------ layout
    // The visible range in seconds (key: the visible frame range, or null).
    // Returns false when nothing was recomputed: fixed mode, or the key is
    // the last one, unless forced.
    bool setVisibleRange(double begin, double end, const RangeKey* key, bool force);
    // Sorts the current list by begin, recomputes the selection lists, the
    // visible range (temporal mode) and the matching lines; marks the
    // counted sliders dirty and the set changed.
    void relayout();
    // firstVisible 0, count and endVisible the list's length, relayout.
    void showAllSliders();
    // The current list resized to count (missing sliders default).
    void trimListToCount();

    // ------------------------------------------------------------ count and mode
    // Fixed mode: n (at most maxSliders) counted sliders, missing ones added
    // (slider k spans k ... k + 1). Nothing in temporal mode or for the
    // current count unless forced.
    void setNumSliders(int32_t n, bool force = false);
    void setTemporal(bool on);
    // Back to fixed mode: the temporal sliders that begin inside the visible
    // range become the fixed list.
    void leaveTemporal();

    // ------------------------------------------------------------ structural edits
    // Each ends with relayout and returns false when it changed nothing; the
    // session snapshots the set before and records an undoable step after.
    bool insertSlider(double begin, double end, float fundamental, int32_t numOvertones);
    bool deleteSlider(const Slider* slider);
    bool deleteSelectedSliders();
    // Leaves temporal mode; the first at most 16 values become the
    // fundamentals of as many fixed sliders across the view.
    void applySliderList(const std::vector<double>& values);
    // The k-th of m selected sliders gets the k-th m-th of selectionRange.
    bool spreadSelectedEvenly();
    // The selected sliders trade places so that their lowest lines ascend
    // in list order. With repaint, the move is animated for 2 s in the
    // calling thread, repaint drawing the view after each step.
    bool sortSelectedByPitch(const std::function<void()>& repaint = {});
    // For slider, or every selected slider when null.
    bool swapUndertoneWithFundamental(Slider* slider);
    // The slider's label format locked to the set's options (numbers on).
    void lockLabelFormat(Slider* slider);
    // line >= 0: toggles that line of the current slider; line < 0: every
    // selected line of every slider is deselected.
    bool toggleLineSelection(int32_t line);

    // ------------------------------------------------------------ undo
    void getState(SliderSetState& state) const;
    void setState(const SliderSetState& state);

    // ------------------------------------------------------------ selection
    // selectedSliders and ratios from the sliders' selected flags.
    void updateSelection();
    // a and b are pixels along the view's time axis; in temporal mode range
    // (seconds) is taken as it is, in fixed mode it is computed from a, b.
    void selectSlidersInRange(std::pair<double, double> range, int32_t a, int32_t b);
    // Every counted slider's lines deselected.
    void deselectAllLines();

    // ------------------------------------------------------------ current line
    void setSelectedLine(const SliderLineRef& ref);
    void moveSelectedLine(bool up);
    void moveSelectedSlider(bool next);
    void applySelectedLine();

    // ------------------------------------------------------------ frequencies and counts
    // Several selected sliders scale together when ref's slider is one of them.
    void setLineFrequency(const SliderLineRef& ref, double x, bool snapToNote);
    void setFundamental(Slider* slider, double x, bool snapToNote);
    void setOvertonesUpTo(const SliderLineRef& ref, double x);
    void setUndertonesDownTo(const SliderLineRef& ref, double x);
    void removeOvertones(Slider* slider);
    void removeUndertones(Slider* slider);
    void setOvertoneLimitDragged(Slider* slider, bool on);
    void setUndertoneLimitDragged(Slider* slider, bool on);

    // ------------------------------------------------------------ moving and resizing
    void markEdgesAt(QPoint point, const DeviceContext& context);
    void dragEdges(double x, bool snap, const DeviceContext& context);
    double snapToSliderEdges(double x, const DeviceContext& context);
    void moveSlider(const SliderLineRef& ref, double x, bool snap, const DeviceContext& context);
    bool snapSliderToNeighbours(Slider& slider, const DeviceContext& context);
    // Index of the first visible slider whose extent holds the position, or -1.
    int32_t findSliderAt(double position) const;
    // The slider a Ctrl-drag of a line of slider snaps to, or null; index
    // receives its index.
    Slider* referenceSliderFor(const Slider* slider, int32_t& index, bool preferPrevious);

    // ------------------------------------------------------------ matching, sounding, tones
    // Marks the visible lines that lie within the matching tolerance of
    // another visible line.
    void highlightMatchingLines();
    // The sounding serial back to 1, every counted slider's marks cleared.
    void clearLineStates();
    // The selected lines of the counted sliders as tones (id slider x 1000 +
    // line + 1000, side by the slider's centre).
    void collectSelectedTones(ToneEntryList& list) const;
    // Mode 1 only (false otherwise, list untouched): the sounding selection
    // and the current line (id count x 1000 + line + 1000).
    bool collectPlayingTones(int32_t mode, ToneEntryList& list) const;
    void setPlayingHighlight(bool on);
    void setSelectionPlaying(bool on);
    // The tone of line n of slider k of the current list; false (tone
    // untouched) when there is no such slider or the line has no positive
    // frequency.
    bool lineTone(int32_t sliderIndex, int32_t line, ToneEntry& tone) const;

    // ------------------------------------------------------------ drawing and hit testing
    void drawBoundaries(DeviceContext& context);
    void drawLines(DeviceContext& context, bool resetFlag);
    // Temporal mode: a bar per slider on the time ruler.
    void drawOnTimeRuler(SliderRulerPainter& painter, const LinearMapping& mapping);
    SliderLineRef hitTest(QPoint point, DeviceContext& context);

    // ------------------------------------------------------------ export
    // Writes the time-bound sliders as a Standard MIDI File: each one a note
    // of its fundamental over its time span, with overtones also its most
    // recently selected other line on a track of its own, with pitch bends
    // the lines' deviations from standard tuning. A file that cannot be
    // written is logged; false then, with the reason in errorText.
    bool exportMidiFile(const QString& path, bool withPitchBend, bool withOvertones,
                        QString* errorText = nullptr) const;

    // Tests: the process-wide slider state as at start-up.
    static void resetProcessState();
    // The process-wide matching tolerance (Hz).
    static double matchingTolerance();
    static void setMatchingTolerance(double hz);

    // ------------------------------------------------------------ fields
    bool temporal = false;
    RangeKey rangeKey;
    double visBegin = 0.0;          // visible time range, seconds
    double visEnd = 0.0;
    // Between the set's coordinates and positions 0 ... 1 along the view's
    // time axis; the identity by default.
    LinearMapping mapping;
    int32_t pixelExtent = 0;        // view pixels along its time axis at the last drawing
    int32_t firstVisible = 0;       // [firstVisible, endVisible): visible sliders
    int32_t endVisible = 0;
    int32_t cutBegin = 0;           // temporal indices that became the fixed list
    int32_t cutEnd = 0;
    int32_t maxSliders = 16;        // largest count in fixed mode
    uint64_t timestamp = 0;         // XML "timestamp"
    QString name;                   // XML "name"
    // The time-bound sliders (begin and end in seconds), the current list in
    // temporal mode.
    std::vector<Slider> sliders;
    // The fixed sliders (begin and end in slot units), the current list in
    // fixed mode.
    std::vector<Slider> fixedSliders;
    std::vector<int32_t> selectedSliders;  // indices of the selected sliders, ascending
    std::vector<double> ratios;     // fundamental / the first selected slider's
    std::pair<double, double> selectionRange{0.0, 0.0};  // set coordinates
    bool changed = true;            // the views must redraw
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
    bool highlightMatchingLinesOn = true;  // XML "highlightMatchingLines"
    bool highlightNoteBoundaries = false;
    double highlightToleranceHz = 0.01;
    int32_t hitTolerancePx = 3;
    int32_t selectedSlider = -1;    // slider of the current line; -1 none
    int32_t selectedLine = 0;       // the current line's number
    bool currentLinePlaying = false;
    bool selectionPlaying = false;
    // The set belongs to the session whose tone selection is active.
    bool toneOwner = false;
    QString dataPointOutputFile;    // XML "dataPointOutputFile"
    // The frequency ruler lines (Hz). Each line's axisPixel[a] is the pixel
    // it was last drawn at on frequency axis a (0 primary, 1 secondary),
    // written by the views and read by the ruler's hit test. The tone
    // generator's current resonances and these lines follow each other
    // (AppEngine::commitFormantNodeChange).
    RulerData frequencyRulers;      // XML "Rulers"
    // The amplitude ruler lines of the intensity axes: linear amplitudes, or
    // levels in dB while their decibels flag is set.
    RulerData amplitudeRulers;      // XML "AmplitudeRulers"
    FrequencyFilterData frequencyFilter;  // XML "FrequencyFilter"
    FileFormatData fileFormat;      // XML "FileFormat"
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
