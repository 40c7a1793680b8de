#pragma once
#include "Tones/SliderLineRef.h"
#include "Tones/ToneSources.h"
#include <QPoint>
#include <cstdint>
#include <memory>

class DeviceContext;
class FileSession;
class Slider;

// What the frequency view's mouse tools ask of the session's overtone
// sliders: the hit test, the edits of a drag and the few slider fields the
// tools read and write. A view reaches its session's slider set through
// makeSessionSliderOperations, which forwards every operation to the set
// (SliderData) and its records (Slider, SliderLineRef); tests give a view a
// double.
//
// Positions are fractions 0..1 across the frequency axis (along time), as
// DeviceContext::pointToPositionAndFrequency gives them; frequencies are Hz
// and never set below 1 Hz. A Slider* is one the operations handed out and
// stays valid until the set changes its lists.
//
// GUI thread only.
class SliderOperations
{
public:
    // Flag bits of a slider the tools raise while hovering or dragging.
    enum SliderFlag : uint32_t {
        OvertoneLimitHighlight = 1,
        UndertoneLimitHighlight = 2,
        RepositionHighlight = 4,
        HighlightBits = 7,
        OvertoneLimitDrag = 8,
        UndertoneLimitDrag = 0x10,
        RepositionDrag = 0x20
    };
    // The slider's drag-mode value while it is being repositioned.
    static constexpr int32_t repositionDragMode = 3;

    virtual ~SliderOperations() = default;

    // ---- the set
    // The set has sliders in its current list.
    virtual bool hasSliders() const = 0;
    // The shared hit tolerance in logical pixels (the slider settings'
    // "hitTolerancePx" once they were read, 3.5 scaled before).
    virtual double hitTolerance() const = 0;
    virtual SliderLineRef hitTest(QPoint point, DeviceContext& context) = 0;
    // Index of the slider whose band holds the position, or -1.
    virtual int32_t findSliderAtPosition(float position) = 0;
    // Null when index is negative or not below the slider count.
    virtual Slider* getSlider(int32_t index) = 0;
    // The slider a Ctrl-drag of slider snaps to; index receives its index.
    virtual Slider* getNeighbourSlider(Slider* slider, int32_t& index, bool alt) = 0;
    // Both wrap round at the ends.
    virtual void selectAdjacentLine(bool up) = 0;
    virtual void selectAdjacentSlider(bool next) = 0;
    virtual void setSelectedLine(const SliderLineRef& line) = 0;
    virtual void setPlayingHighlight(bool on) = 0;

    // ---- edits
    virtual void clearOvertones(Slider* slider) = 0;
    virtual void clearUndertones(Slider* slider) = 0;
    // Marks every visible band edge within the hit tolerance of the point,
    // so that a border two sliders share moves as one.
    virtual void markEdgesNear(QPoint point, DeviceContext& context) = 0;
    // Every marked edge moves to position (with snap, onto a resting edge
    // within the hit tolerance); an edge dragged past the other edge of its
    // slider swaps roles with it (the mark follows).
    virtual void moveMarkedEdges(double position, bool snap, DeviceContext& context) = 0;
    virtual void clearLineMarks() = 0;
    virtual void setOvertoneLimitHighlight(Slider* slider, bool on) = 0;
    virtual void setUndertoneLimitHighlight(Slider* slider, bool on) = 0;
    // The slider (all selected sliders when it is one of several selected)
    // moves so that its band centre lies at position; a lone slider with
    // snap then snaps its edges to its neighbours'.
    virtual void moveSliderTo(const SliderLineRef& line, double position, bool snap, DeviceContext& context) = 0;
    // The line's frequency becomes hz (snapped to the nearest note when
    // asked); several selected sliders are scaled by the same ratio.
    virtual void moveLineTo(const SliderLineRef& line, double hz, bool snapToNote) = 0;
    virtual void setSliderFundamental(Slider* slider, double hz, bool snapToNote) = 0;
    // Overtones: the number of k >= 2 with k f0 <= hz; undertones: n - 1 for
    // the largest n >= 2 with f0 / n >= hz.
    virtual void setOvertoneLimit(Slider* slider, double hz) = 0;
    virtual void setUndertoneLimit(Slider* slider, double hz) = 0;

    // ---- one slider
    virtual float getFundamental(const Slider* slider) const = 0;
    // (overtones + 1) f0 and f0 / (undertones + 1).
    virtual double getOvertoneLimitFrequency(const Slider* slider) const = 0;
    virtual double getUndertoneLimitFrequency(const Slider* slider) const = 0;
    // The slider's line nearest to coordinate (along the frequency axis).
    virtual SliderLineRef findNearestLine(Slider* slider, DeviceContext& context, int32_t coordinate,
                                          int32_t sliderIndex) = 0;
    virtual uint32_t getFlags(const Slider* slider) const = 0;
    virtual void setFlags(Slider* slider, uint32_t flags) = 0;
    virtual void setDragMode(Slider* slider, int32_t mode) = 0;

    // ---- one line
    virtual double getNominalFrequency(const SliderLineRef& line) const = 0;
    virtual ToneEntry toToneEntry(const SliderLineRef& line) const = 0;
    // The selected line of the line's slider (empty when it has none).
    virtual SliderLineRef getSelectedLineRef(const SliderLineRef& line) const = 0;
    // Toggles the line's selection; returns the new flag.
    virtual bool toggleSelected(const SliderLineRef& line) = 0;
    virtual bool isLineSelected(const SliderLineRef& line) const = 0;
};

class SliderData;

// The operations over a session's slider set; the session must outlive
// them.
std::unique_ptr<SliderOperations> makeSessionSliderOperations(FileSession* session);
// The operations over one slider set, which must outlive them.
std::unique_ptr<SliderOperations> makeSliderOperations(SliderData& sliders);
