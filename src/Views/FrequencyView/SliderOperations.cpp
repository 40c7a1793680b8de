#include "FrequencyView/SliderOperations.h"
#include "Markers/FileMarker.h"

namespace {

// The session's slider set as it stands: its records (SliderState) carry
// pitches, counts and time spans but no drawn geometry (no line, label,
// edge or handle positions), and the set hands out no Slider objects. So
// there is nothing a point could hit and nothing a drag could move: to the
// tools the set has no sliders, every query answers "none" and every edit
// leaves the set as it is. Only the hit tolerance is real, since the
// filter bands use it too.
class SessionSliderOperations : public SliderOperations
{
public:

    bool hasSliders() const override { return false; }

    // The process-wide pick distance the markers use too: 3.5 pixels,
    // scaled, until a slider set's label options set it.
    double hitTolerance() const override { return FileMarkerData::getHitTolerance(); }

    SliderLineRef hitTest(QPoint, DeviceContext&) override { return SliderLineRef(); }
    int32_t findSliderAtPosition(float) override { return -1; }
    Slider* getSlider(int32_t) override { return nullptr; }
    Slider* getNeighbourSlider(Slider*, int32_t& index, bool) override
    {
        index = -1;
        return nullptr;
    }
    void selectAdjacentLine(bool) override {}
    void selectAdjacentSlider(bool) override {}
    void setSelectedLine(const SliderLineRef&) override {}
    void setPlayingHighlight(bool) override {}

    void clearOvertones(Slider*) override {}
    void clearUndertones(Slider*) override {}
    void markEdgesNear(QPoint, DeviceContext&) override {}
    void moveMarkedEdges(double, bool, DeviceContext&) override {}
    void clearLineMarks() override {}
    void setOvertoneLimitHighlight(Slider*, bool) override {}
    void setUndertoneLimitHighlight(Slider*, bool) override {}
    void moveSliderTo(const SliderLineRef&, double, bool, DeviceContext&) override {}
    void moveLineTo(const SliderLineRef&, double, bool) override {}
    void setSliderFundamental(Slider*, double, bool) override {}
    void setOvertoneLimit(Slider*, double) override {}
    void setUndertoneLimit(Slider*, double) override {}

    float getFundamental(const Slider*) const override { return 0.0f; }
    double getOvertoneLimitFrequency(const Slider*) const override { return 0.0; }
    double getUndertoneLimitFrequency(const Slider*) const override { return 0.0; }
    SliderLineRef findNearestLine(Slider*, DeviceContext&, int32_t, int32_t) override { return SliderLineRef(); }
    uint32_t getFlags(const Slider*) const override { return 0; }
    void setFlags(Slider*, uint32_t) override {}
    void setDragMode(Slider*, int32_t) override {}

    double getNominalFrequency(const SliderLineRef&) const override { return 0.0; }
    ToneEntry toToneEntry(const SliderLineRef&) const override { return ToneEntry(); }
    SliderLineRef getSelectedLineRef(const SliderLineRef&) const override { return SliderLineRef(); }
    bool toggleSelected(const SliderLineRef&) override { return false; }
    bool isLineSelected(const SliderLineRef&) const override { return false; }
};

} // namespace

std::unique_ptr<SliderOperations> makeSessionSliderOperations(FileSession* session)
{
    (void)session;  // the set gets its slider records with their geometry later
    return std::make_unique<SessionSliderOperations>();
}
