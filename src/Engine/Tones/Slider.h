#pragma once

#include "Analysis/DeviceContext.h"
#include "Analysis/Line.h"
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

class LinearMapping;
class SliderRulerPainter;
class ToneEntryList;
struct SliderLineRef;
namespace AdvXMLParser {
class Element;
}
struct SliderState;
struct ToneEntry;

// Sizes shared by every slider of the process, scaled once for the screen
// when the first slider is made. The hit tolerance also follows the slider
// settings ("hitTolerancePx").
struct SliderMetrics
{
    double hitTolerance = 0.0;      // pixels: edge, line and snapping tests
    int32_t handleSize = 0;         // handle images; always odd
    int32_t limitHandleOffset = 0;  // limit handles beyond the outermost lines
    int32_t bodyHandleOffset = 0;   // body handle below the lowest line
    int32_t labelMargin = 0;        // gap between a slider's edges and its labels
};

// One overtone slider: a fundamental frequency with its overtone lines (2, 3,
// 4 ... times it) and undertone lines (1/2, 1/3 ... of it) over a stretch of
// the time axis. Line n >= 0 is lines[n] at (n + 1) x fundamental; undertone
// -k lies at fundamental / (k + 1), the undertones in order of falling
// frequency. Changes of the frequency or the counts set dirty; the set
// rebuilds the lines (rebuildLines) before it draws them.
class Slider
{
public:
    // Bit words of labelLock: each label option has a lock bit and, above
    // it, its locked value.
    enum LabelLockBits : uint32_t {
        LockLabelsOn = 0x001,
        LockNoteName = 0x004,
        LockFrequency = 0x010,
        LockHideMiddleLabels = 0x040,  // also: labels are not cut back against earlier ones
        LockNumbers = 0x100,
        LockUndertoneOctaves = 0x400,
        AllLockBits = 0x555
    };
    // Bits of marks.
    enum Marks : uint32_t {
        OverOvertoneHandle = 0x01,
        OverUndertoneHandle = 0x02,
        OverBodyHandle = 0x04,
        DraggingOvertoneHandle = 0x08,
        DraggingUndertoneHandle = 0x10,
        Repositioning = 0x20
    };
    // Values of edgeMode.
    enum EdgeMode : int32_t { NoEdge = 0, BeginEdge = 4, EndEdge = 5 };

    // 220 Hz, no overtones or undertones, no lines yet, dirty.
    Slider();
    Slider(const Slider&) = default;
    Slider(Slider&&) = default;
    Slider& operator=(const Slider&) = default;
    Slider& operator=(Slider&&) = default;
    ~Slider() = default;

    // The process-wide sizes; made on first use (the first slider).
    static SliderMetrics& metrics();
    // The hit tolerance the slider settings give.
    static void setHitTolerance(double pixels);
    // Tests: the sizes are scaled again for the current screen.
    static void resetMetrics();

    // --- Lines
    // Both line lists from the fundamental and the counts. Options locked in
    // labelLock take their locked values. Lines whose number survives keep
    // their selected and matching flags.
    void rebuildLines(bool labelsOn, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                      bool showNumbers, bool drawOnlyUndertoneOctaves);
    // fullLabelSize and numberLabelSize from the widest line number.
    void measureLabels(DeviceContext& context, bool showNoteName, bool showFrequency);
    // Every line's pixel along the frequency axis, for the context's view
    // (view 0 the primary, 1 the secondary frequency view).
    void updateLinePixels(DeviceContext& context, int view);
    // The line with that number, or null.
    Line* findLine(int32_t number);
    const Line* findLine(int32_t number) const;

    // --- Frequency and counts; each sets dirty.
    // With snapToNote the nearest tempered note's frequency.
    void setFundamental(float f, bool snapToNote);
    void setNumOvertones(int32_t n);
    void removeOvertones();
    void removeUndertones();
    // As many overtones as fit at or below x Hz.
    void setOvertonesUpTo(float x);
    // As many undertones as reach down to x Hz.
    void setUndertonesDownTo(float x);
    // The lowest undertone becomes the fundamental and the old fundamental
    // its top overtone; without undertones the top overtone (of at least
    // two) becomes the fundamental with as many undertones. Needs built lines.
    void swapUndertoneWithFundamental();
    // The lowest undertone's frequency, else the fundamental.
    float lowestFrequency() const;
    float topOvertoneFrequency() const;
    float lowestUndertoneFrequency() const;

    // --- Position along the time axis
    void updatePositionFromTimes(const LinearMapping& mapping);
    void updateTimesFromPosition(const LinearMapping& mapping);
    // Keeps the width; returns the new posEnd.
    float moveTo(float p);
    void centreAt(float x);
    // A step of an edge drag (edgeMode 4 or 5); an edge dragged past the
    // other swaps the two and the drag goes on with the other edge.
    void dragEdge(float x, const LinearMapping& mapping);
    // edgeMode from the pixel along the position axis.
    void markEdgeAt(const DeviceContext& context, int32_t pixel);

    // --- Line selection
    void setLineSelected(Line& line, bool on);
    void deselectAllLines();
    bool isSelected() const { return selected; }
    // One tone per selected line (see toneForLine).
    void appendSelectedTones(int32_t sliderIndex, ToneEntryList& list) const;
    // The tone of one line: id sliderIndex x 1000 + number + 1000, side 1
    // while the slider's centre lies in the left half of the view, else 2.
    void toneForLine(int32_t sliderIndex, const Line& line, ToneEntry& tone) const;
    void clearSoundingMarks();
    // Undertones, then the lines: each line's matching flag cleared and
    // (frequency, line) appended.
    void collectLineFrequencies(std::vector<std::pair<float, Line*>>& list);

    // --- Label format lock
    void lockLabelFormat(bool labelsOnValue, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                         bool showNumbers, bool drawOnlyUndertoneOctaves);
    void unlockLabelFormat() { labelLock = 0; }

    // --- XML: the element "Note". Documents of format 2 and below carry the
    // long attribute names and no span or lock word.
    // A default slider with the element's values, lines built (labels off,
    // numbers on) and the stored selection applied where the lines exist.
    void load(const AdvXMLParser::Element& element, int32_t format);
    // The short attributes; "e" left out when omitEnd.
    void save(AdvXMLParser::Element& element, bool omitEnd) const;

    // --- Drawing and hit testing, in the view of the context
    // (context.viewIndex). What is drawn here is what the hit test finds.
    void drawHandles(DeviceContext& context);
    void drawLabels(DeviceContext& context);
    void drawOnTimeRuler(SliderRulerPainter& painter, const LinearMapping& mapping) const;
    // position and frequency of the point, the pixel point, and its
    // coordinates along the frequency and the position axis.
    SliderLineRef hitTest(DeviceContext& context, double position, double frequency, QPoint pixel,
                          int32_t frequencyPixel, int32_t positionPixel, int32_t sliderIndex);
    // The line nearest along the frequency axis, kind 0, with its distance.
    SliderLineRef nearestLine(DeviceContext& context, int32_t frequencyPixel, int32_t sliderIndex);

    // --- Undo state
    void getState(SliderState& state) const;
    // A default slider with the state's values, lines built (labels off,
    // numbers on) and the saved lines selected where they exist.
    void setFromState(const SliderState& state);

    std::vector<Line> lines;
    std::vector<Line> undertones;
    std::vector<Line> previousLines;    // scratch list of rebuildLines
    std::vector<int32_t> reservedNumbers;
    std::vector<int32_t> drawnSelection;
    int32_t drawnCurrentLine = INT_MAX;
    int32_t lastCurrentLine = INT_MAX;
    // Numbers of the selected lines, ascending, of existing lines only.
    std::vector<int32_t> selectedNumbers;
    float fundamental = 220.0f;         // Hz
    int32_t numOvertones = 0;
    int32_t numUndertones = 0;
    float posBegin = 0.0f;              // 0 ... 1 along the view's time axis
    float posEnd = 0.0f;
    float begin = 0.0f;                 // set coordinates: seconds, or slot units
    float end = 0.0f;
    int32_t fullLabelSize[2] = {0, 0};  // width, height
    int32_t numberLabelSize[2] = {0, 0};
    DeviceContext::Rect overtoneHandleRect[2];  // per view, as last drawn
    DeviceContext::Rect undertoneHandleRect[2];
    DeviceContext::Rect bodyHandleRect[2];
    int32_t bodyExtent[2][2] = {{0, 0}, {0, 0}};  // per view: first and last pixel
    int32_t edgeMode = NoEdge;
    uint32_t marks = 0;
    uint32_t labelLock = 0;
    bool selected = false;
    bool dirty = true;

private:
    void resetToDefault();
    // Applies saved line numbers as the selection, skipping missing lines.
    void selectNumbers(const std::vector<int32_t>& numbers);
};
