/*
 * Lets the mouse tools query and edit a slider set through the SliderOperations interface without
 * touching SliderData themselves. Hit tests, moves and selection steps go straight to the set,
 * while flags, drag modes and limit frequencies are read from or written to the Slider record
 * passed in. The adapter keeps no state beyond its reference to the set, so successive calls see
 * whatever the set holds at that moment. Two factories build it, one from a set and one from a
 * session.
 */
#include "FrequencyView/SliderOperations.h"
#include "Sessions/FileSession.h"
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include <algorithm>

namespace {

// The tools' operations on a slider set: each one the set's own operation or
// a field of its Slider records. The tools' flag bits are the records' marks
// bits, and a slider's drag mode is its edgeMode (the edge drags use 4 and
// 5, the reposition tool its own value, 0 at rest).
class SetSliderOperations : public SliderOperations
{
public:
    explicit SetSliderOperations(SliderData& sliders) : sliders(sliders) {}

    bool hasSliders() const override { return !sliders.currentList().empty(); }
    double hitTolerance() const override { return Slider::metrics().hitTolerance; }
    SliderLineRef hitTest(QPoint point, DeviceContext& context) override { return sliders.hitTest(point, context); }
    int32_t findSliderAtPosition(float position) override { return sliders.findSliderAt(position); }
    Slider* getSlider(int32_t index) override { return sliders.getSlider(index); }
    Slider* getNeighbourSlider(Slider* slider, int32_t& index, bool alt) override
    {
        // Preset so that the caller reads -1 whenever referenceSliderFor leaves the index
        // unwritten.
        index = -1;
        return sliders.referenceSliderFor(slider, index, alt);
    }
    void selectAdjacentLine(bool up) override { sliders.moveSelectedLine(up); }
    void selectAdjacentSlider(bool next) override { sliders.moveSelectedSlider(next); }
    void setSelectedLine(const SliderLineRef& line) override { sliders.setSelectedLine(line); }
    void setPlayingHighlight(bool on) override { sliders.setPlayingHighlight(on); }

    void clearOvertones(Slider* slider) override { sliders.removeOvertones(slider); }
    void clearUndertones(Slider* slider) override { sliders.removeUndertones(slider); }
    void markEdgesNear(QPoint point, DeviceContext& context) override { sliders.markEdgesAt(point, context); }
    void moveMarkedEdges(double position, bool snap, DeviceContext& context) override
    {
        sliders.dragEdges(position, snap, context);
    }
    void clearLineMarks() override { sliders.clearLineMarks(); }
    void setOvertoneLimitHighlight(Slider* slider, bool on) override { sliders.setOvertoneLimitDragged(slider, on); }
    void setUndertoneLimitHighlight(Slider* slider, bool on) override
    {
        sliders.setUndertoneLimitDragged(slider, on);
    }
    void moveSliderTo(const SliderLineRef& line, double position, bool snap, DeviceContext& context) override
    {
        sliders.moveSlider(line, position, snap, context);
    }
    void moveLineTo(const SliderLineRef& line, double hz, bool snapToNote) override
    {
        sliders.setLineFrequency(line, hz, snapToNote);
    }
    void setSliderFundamental(Slider* slider, double hz, bool snapToNote) override
    {
        sliders.setFundamental(slider, hz, snapToNote);
    }
    void setOvertoneLimit(Slider* slider, double hz) override { sliders.setOvertonesUpTo(refTo(slider), hz); }
    void setUndertoneLimit(Slider* slider, double hz) override { sliders.setUndertonesDownTo(refTo(slider), hz); }

    float getFundamental(const Slider* slider) const override { return slider ? slider->fundamental : 0.0f; }
    double getOvertoneLimitFrequency(const Slider* slider) const override
    {
        // The fundamental counts as the first multiple, hence the + 1: three overtones on 110 Hz
        // put the limit at 4 * 110 = 440 Hz, and with none the limit is the fundamental itself.
        return slider ? (slider->numOvertones + 1.0) * slider->fundamental : 0.0;
    }
    double getUndertoneLimitFrequency(const Slider* slider) const override
    {
        // Mirrors the overtone limit by division: three undertones below 440 Hz give 440 / 4 = 110
        // Hz. The + 1 also keeps the divisor from being zero when there are no undertones.
        return slider ? slider->fundamental / (slider->numUndertones + 1.0) : 0.0;
    }
    SliderLineRef findNearestLine(Slider* slider, DeviceContext& context, int32_t coordinate,
                                  int32_t sliderIndex) override
    {
        // A null slider yields a default reference, the same answer getSelectedLineRef gives when
        // it has no line to return.
        return slider ? slider->nearestLine(context, coordinate, sliderIndex) : SliderLineRef();
    }
    uint32_t getFlags(const Slider* slider) const override { return slider ? slider->marks : 0u; }
    void setFlags(Slider* slider, uint32_t flags) override
    {
        // Replaces the whole marks word, so a caller changing one bit must start from getFlags to
        // keep the others.
        if (slider)
            slider->marks = flags;
    }
    void setDragMode(Slider* slider, int32_t mode) override
    {
        // The mode stays on the record until it is set again, so a finished drag has to be
        // followed by a call with 0.
        if (slider)
            slider->edgeMode = mode;
    }

    double getNominalFrequency(const SliderLineRef& line) const override { return line.getNominalFrequency(); }
    ToneEntry toToneEntry(const SliderLineRef& line) const override { return line.toToneEntry(); }
    // The highest selected line: the one playback sounds with the slider's
    // reference line too.
    SliderLineRef getSelectedLineRef(const SliderLineRef& line) const override
    {
        if (!line.slider || line.slider->selectedNumbers.empty())
            return SliderLineRef();
        // Takes the last entry, which is the highest line only as long as selectedNumbers is kept
        // in ascending order. The slider and its index carry over from the given line; only the
        // number changes.
        return SliderLineRef(line.sliderIndex, line.slider, line.slider->selectedNumbers.back());
    }
    bool toggleSelected(const SliderLineRef& line) override
    {
        // The toggle goes through a local copy, leaving the caller's reference as it was. The
        // return value is the selection state after the toggle.
        SliderLineRef target = line;
        target.toggleSelected();
        return target.isLineSelected();
    }
    bool isLineSelected(const SliderLineRef& line) const override { return line.isLineSelected(); }

private:
    // A reference to the slider's fundamental, with the slider's index.
    SliderLineRef refTo(Slider* slider) const { return SliderLineRef(sliders.indexOf(slider), slider, 0); }

    // Not owned: the set must outlive this object.
    SliderData& sliders;
};

} // namespace

std::unique_ptr<SliderOperations> makeSliderOperations(SliderData& sliders)
{
    return std::make_unique<SetSliderOperations>(sliders);
}

std::unique_ptr<SliderOperations> makeSessionSliderOperations(FileSession* session)
{
    // The session must not be null, and its slider data has to stay alive as long as the returned
    // object is used.
    return makeSliderOperations(session->getSliderData());
}
