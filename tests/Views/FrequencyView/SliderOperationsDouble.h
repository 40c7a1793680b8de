/*
 * Fake sliders live in a deque, and their addresses, cast to Slider pointers, are the handles
 * given to the tools. indexOf turns a handle back into an index by comparing addresses, and the
 * operations reach the slider's numbers through it. A test adds sliders first, then hit regions
 * that name them by index, since hitTest resolves those indices only when it runs. Most changes
 * are appended to calls before they alter the fake, so a later query sees the new state; flags,
 * limit highlights and drag mode change without a record.
 */
#pragma once
// A SliderOperations for the frequency-view tool tests: a few fake sliders
// with plain numbers (fundamental, overtone and undertone counts, a band
// across the frequency axis, flags), hit regions the test lays out in view
// pixels, and a record of every call that asks for a change, so a test can
// check what a tool did and in which order.
//
// The Slider and Line pointers it hands out point into its own records;
// the tools only pass them back and compare them, never look inside.
#include "Analysis/DeviceContext.h"
#include "Analysis/LinLogConverter.h"
#include "FrequencyView/SliderOperations.h"
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SliderOperationsDouble : public SliderOperations
{
public:
    // The largest line number, up or down, that has a cell in lineCells. linePointer indexes that
    // array without checking, so limits and hit regions have to stay within -16..16.
    static constexpr int32_t maxLineNumber = 16;

    struct FakeSlider
    {
        double fundamental = 100.0;  // Hz
        int32_t overtones = 0;
        int32_t undertones = 0;
        // Both ends belong to the band. Sliders start with the same default band, so a test that
        // needs them side by side has to set these itself.
        double bandStart = 0.2;  // positions across the frequency axis
        double bandEnd = 0.4;
        uint32_t flags = 0;
        int32_t dragMode = 0;
        // The line the set made current last (setSelectedLine).
        int32_t currentLine = 0;
        // The slider's most recently selected line (getSelectedLineRef);
        // none when it lies beyond the slider's lines.
        int32_t selectedLine = maxLineNumber + 1;
        // One cell per line number -16..16: the lines' identities.
        char lineCells[2 * maxLineNumber + 1] = {};
    };

    // One change the tools asked for. slider is the slider's index (-1 for
    // none), line the line number, value the position or frequency.
    struct Call
    {
        // The name of the called method, spelled exactly as in the code, because callsNamed
        // compares whole strings.
        std::string op;
        int32_t slider = -1;
        int32_t line = 0;
        // Stays 0.0 for operations that carry no number; markEdgesNear stores the x pixel of its
        // point here.
        double value = 0.0;
        // The call's one yes/no argument, so its meaning depends on op: the direction for
        // selectAdjacentLine, snapToNote for moveLineTo. For setSelectedLine it tells whether the
        // reference had a line, and for toggleSelected it is the resulting state.
        bool flag = false;
    };

    // Where hitTest answers: inside area, the line lineIndex of slider
    // sliderIndex with the hit kind.
    struct HitRegion
    {
        QRect area;
        int32_t sliderIndex = 0;
        int32_t lineIndex = 0;
        int32_t kind = SliderLineRef::LineItself;
    };

    // ---- set-up
    int32_t addSlider(double fundamental, int32_t overtones = 0, int32_t undertones = 0)
    {
        FakeSlider slider;
        slider.fundamental = fundamental;
        slider.overtones = overtones;
        slider.undertones = undertones;
        fakes.push_back(slider);
        return static_cast<int32_t>(fakes.size()) - 1;
    }
    // Throws std::out_of_range for a bad index. The -1 that indexOf gives for a null pointer
    // becomes a huge size_t and ends the same way, so a wrong handle fails the test instead of
    // touching other memory.
    FakeSlider& fake(int32_t index) { return fakes.at(static_cast<size_t>(index)); }
    void addHitRegion(QRect area, int32_t sliderIndex, int32_t lineIndex, int32_t kind)
    {
        // Order matters where areas overlap: hitTest takes the first region that contains the
        // point, so the one added earlier wins.
        regions.push_back({area, sliderIndex, lineIndex, kind});
    }
    void clearHitRegions() { regions.clear(); }
    // The reference a hit on the line gives.
    SliderLineRef lineRef(int32_t sliderIndex, int32_t lineIndex, int32_t kind = SliderLineRef::LineItself)
    {
        SliderLineRef ref;
        ref.sliderIndex = sliderIndex;
        ref.slider = sliderPointer(sliderIndex);
        // The same slider and line number always yield the same address, which lets a tool compare
        // two references by their line pointers.
        ref.line = linePointer(sliderIndex, lineIndex);
        ref.lineIndex = lineIndex;
        ref.hitKind = kind;
        return ref;
    }
    Slider* sliderPointer(int32_t index) { return reinterpret_cast<Slider*>(&fake(index)); }
    // The index of a slider this double handed out, -1 for null.
    int32_t indexOf(const Slider* slider) const
    {
        // A search by address, so the pointer is never read through; null matches no element and
        // falls out of the loop to -1.
        for (size_t i = 0; i < fakes.size(); ++i)
            if (reinterpret_cast<const Slider*>(&fakes[i]) == slider)
                return static_cast<int32_t>(i);
        return -1;
    }

    // ---- the record
    std::vector<Call> calls;
    std::vector<Call> callsNamed(const std::string& op) const
    {
        // Copies the matching calls in the order they were made, so indices into the result follow
        // time.
        std::vector<Call> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                     [&op](const Call& call) { return call.op == op; });
        return found;
    }
    size_t count(const std::string& op) const { return callsNamed(op).size(); }
    std::vector<std::string> opNames() const
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.op);
        return names;
    }

    // What getNeighbourSlider answers (-1: none), and the tolerance.
    int32_t neighbourIndex = -1;
    double tolerance = 3.5;

    // ---- SliderOperations
    bool hasSliders() const override { return !fakes.empty(); }
    double hitTolerance() const override { return tolerance; }
    SliderLineRef hitTest(QPoint point, DeviceContext&) override
    {
        for (const HitRegion& region : regions)
            if (region.area.contains(point))
                return lineRef(region.sliderIndex, region.lineIndex, region.kind);
        return SliderLineRef();
    }
    int32_t findSliderAtPosition(float position) override
    {
        // The first band that contains the position wins. The float is widened to double before
        // comparing: 0.4f is slightly more than 0.4 and so lies just outside the default band,
        // while 0.3f is inside.
        for (size_t i = 0; i < fakes.size(); ++i)
            if (position >= fakes[i].bandStart && position <= fakes[i].bandEnd)
                return static_cast<int32_t>(i);
        return -1;
    }
    Slider* getSlider(int32_t index) override
    {
        return index >= 0 && index < static_cast<int32_t>(fakes.size()) ? sliderPointer(index) : nullptr;
    }
    Slider* getNeighbourSlider(Slider* slider, int32_t& index, bool alt) override
    {
        record("getNeighbourSlider", slider, 0, 0.0, alt);
        // The index is written even when there is no neighbour: with -1, or an index past the last
        // slider, the caller gets that number together with a null pointer.
        index = neighbourIndex;
        return getSlider(neighbourIndex);
    }
    void selectAdjacentLine(bool up) override { record("selectAdjacentLine", nullptr, 0, 0.0, up); }
    void selectAdjacentSlider(bool next) override { record("selectAdjacentSlider", nullptr, 0, 0.0, next); }
    void setSelectedLine(const SliderLineRef& line) override
    {
        record("setSelectedLine", line.slider, line.lineIndex, 0.0, line.line != nullptr);
        // A reference without a slider is still recorded, with slider -1, but leaves every fake's
        // currentLine as it was.
        if (line.slider)
            fakeOf(line.slider).currentLine = line.lineIndex;
    }
    void setPlayingHighlight(bool on) override { record("setPlayingHighlight", nullptr, 0, 0.0, on); }

    void clearOvertones(Slider* slider) override
    {
        record("clearOvertones", slider);
        fakeOf(slider).overtones = 0;
    }
    void clearUndertones(Slider* slider) override
    {
        record("clearUndertones", slider);
        fakeOf(slider).undertones = 0;
    }
    void markEdgesNear(QPoint point, DeviceContext&) override { record("markEdgesNear", nullptr, 0, point.x()); }
    void moveMarkedEdges(double position, bool map, DeviceContext&) override
    {
        // Only the request is kept; no band or limit changes here, so a test checks the recorded
        // position rather than the sliders.
        record("moveMarkedEdges", nullptr, 0, position, map);
    }
    void clearLineMarks() override { record("clearLineMarks"); }
    void setOvertoneLimitHighlight(Slider* slider, bool on) override
    {
        setBit(slider, OvertoneLimitHighlight, on);
    }
    void setUndertoneLimitHighlight(Slider* slider, bool on) override
    {
        setBit(slider, UndertoneLimitHighlight, on);
    }
    void moveSliderTo(const SliderLineRef& line, double position, bool relayout, DeviceContext&) override
    {
        record("moveSliderTo", line.slider, line.lineIndex, position, relayout);
        FakeSlider& slider = fakeOf(line.slider);
        // The position is the new centre and the width is kept: a band of 0.2..0.4 moved to 0.5
        // has half 0.1 and becomes 0.4..0.6. The fundamental stays as it is.
        const double half = (slider.bandEnd - slider.bandStart) / 2;
        slider.bandStart = position - half;
        slider.bandEnd = position + half;
    }
    void moveLineTo(const SliderLineRef& line, double hz, bool snapToNote) override
    {
        record("moveLineTo", line.slider, line.lineIndex, hz, snapToNote);
        FakeSlider& slider = fakeOf(line.slider);
        // Held as a double so that the divisions below are not integer ones.
        const double n = line.lineIndex;
        const double lineHz = std::max(hz, 1.0);
        slider.fundamental = n >= 0 ? lineHz / (n + 1) : lineHz * (1 - n);
    }
    void setSliderFundamental(Slider* slider, double hz, bool snapToNote) override
    {
        record("setSliderFundamental", slider, 0, hz, snapToNote);
        fakeOf(slider).fundamental = std::max(hz, 1.0);
    }
    void setOvertoneLimit(Slider* slider, double hz) override
    {
        record("setOvertoneLimit", slider, 0, hz);
        FakeSlider& fake = fakeOf(slider);
        const double f0 = fake.fundamental;
        // Keeps the overtones at or below hz: with a 100 Hz fundamental, 450 gives floor(4.5) - 1
        // = 3, whose line is at 400 Hz. The small addend keeps a quotient that rounding left just
        // under a whole number from losing a line.
        fake.overtones = hz < 2 * f0 ? 0 : static_cast<int32_t>(std::floor(hz / f0 + 1e-9)) - 1;
    }
    void setUndertoneLimit(Slider* slider, double hz) override
    {
        record("setUndertoneLimit", slider, 0, hz);
        FakeSlider& fake = fakeOf(slider);
        const double f0 = fake.fundamental;
        // The mirror of the overtone limit: for 100 Hz, a limit of 30 gives floor(3.33) - 1 = 2,
        // the line at 33.3 Hz, and anything above 50 gives none. Raising hz to at least 1 keeps
        // zero out of the divisor.
        fake.undertones = hz > f0 / 2 ? 0 : static_cast<int32_t>(std::floor(f0 / std::max(hz, 1.0) + 1e-9)) - 1;
    }

    float getFundamental(const Slider* slider) const override
    {
        return static_cast<float>(fakeOf(slider).fundamental);
    }
    double getOvertoneLimitFrequency(const Slider* slider) const override
    {
        return (fakeOf(slider).overtones + 1) * fakeOf(slider).fundamental;
    }
    double getUndertoneLimitFrequency(const Slider* slider) const override
    {
        return fakeOf(slider).fundamental / (fakeOf(slider).undertones + 1.0);
    }
    // The line of the slider drawn nearest to coordinate on the context's
    // axis.
    SliderLineRef findNearestLine(Slider* slider, DeviceContext& context, int32_t coordinate,
                                  int32_t sliderIndex) override
    {
        const FakeSlider& fake = fakeOf(slider);
        int32_t best = 0;
        // Negative means nothing measured yet, so the first line of the loop is always taken.
        int bestDistance = -1;
        for (int32_t n = -fake.undertones; n <= fake.overtones; ++n) {
            const int distance =
                std::abs(context.axis.frequencyToCoordinate(lineFrequency(fake, n)) - coordinate);
            // Strictly smaller, so on a tie the lower line number stays.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = n;
            }
        }
        // The reference is built from the caller's sliderIndex, not from the slider pointer, so
        // the two have to name the same slider.
        return lineRef(sliderIndex, best);
    }
    uint32_t getFlags(const Slider* slider) const override { return fakeOf(slider).flags; }
    void setFlags(Slider* slider, uint32_t flags) override { fakeOf(slider).flags = flags; }
    void setDragMode(Slider* slider, int32_t mode) override { fakeOf(slider).dragMode = mode; }

    double getNominalFrequency(const SliderLineRef& line) const override
    {
        return lineFrequency(fakeOf(line.slider), line.lineIndex);
    }
    // Ids as the slider set numbers its lines' tones.
    ToneEntry toToneEntry(const SliderLineRef& line) const override
    {
        ToneEntry tone;
        // Slider 0's fundamental gets 1000, and line -2 of slider 1 gets 1000 - 2 + 1000 = 1998.
        // The steps of 1000 keep sliders apart because line numbers stay within 16.
        tone.id = indexOf(line.slider) * 1000 + line.lineIndex + 1000;
        tone.frequency = static_cast<float>(getNominalFrequency(line));
        return tone;
    }
    SliderLineRef getSelectedLineRef(const SliderLineRef& line) const override
    {
        // Only the slider of the argument counts, not its line number. toggleSelected does not
        // touch selectedLine, so a test sets that field itself.
        const FakeSlider& fake = fakeOf(line.slider);
        if (fake.selectedLine < -fake.undertones || fake.selectedLine > fake.overtones)
            return SliderLineRef();
        // The cast is needed because lineRef hands out non-const pointers into the fakes; nothing
        // is modified here.
        return const_cast<SliderOperationsDouble*>(this)->lineRef(indexOf(line.slider), fake.selectedLine,
                                                                   SliderLineRef::Label);
    }
    bool toggleSelected(const SliderLineRef& line) override
    {
        const std::pair<int32_t, int32_t> key(indexOf(line.slider), line.lineIndex);
        // erase returns how many entries it removed: 0 means the line was not selected and now
        // becomes so, 1 means this call deselected it. The record comes last because its flag is
        // that outcome.
        const bool nowSelected = selectedLines.erase(key) == 0;
        if (nowSelected)
            selectedLines.insert(key);
        record("toggleSelected", line.slider, line.lineIndex, 0.0, nowSelected);
        return nowSelected;
    }
    bool isLineSelected(const SliderLineRef& line) const override
    {
        return selectedLines.count({indexOf(line.slider), line.lineIndex}) != 0;
    }

private:
    static double lineFrequency(const FakeSlider& fake, int32_t n)
    {
        const double f0 = fake.fundamental;
        return n >= 0 ? f0 * (n + 1) : f0 / (1 - n);
    }
    Line* linePointer(int32_t sliderIndex, int32_t lineIndex)
    {
        return reinterpret_cast<Line*>(&fake(sliderIndex).lineCells[lineIndex + maxLineNumber]);
    }
    FakeSlider& fakeOf(const Slider* slider) { return fake(indexOf(slider)); }
    const FakeSlider& fakeOf(const Slider* slider) const { return fakes.at(static_cast<size_t>(indexOf(slider))); }
    void setBit(Slider* slider, uint32_t bit, bool on)
    {
        FakeSlider& fake = fakeOf(slider);
        fake.flags = on ? fake.flags | bit : fake.flags & ~bit;
    }
    void record(const char* op, const Slider* slider = nullptr, int32_t line = 0, double value = 0.0,
                bool flag = false)
    {
        // Stores the slider's index instead of its pointer, so tests can compare calls with plain
        // numbers; null becomes -1.
        calls.push_back({op, indexOf(slider), line, value, flag});
    }

    // A deque keeps the records in place as sliders are added.
    std::deque<FakeSlider> fakes;
    std::vector<HitRegion> regions;
    // Pairs of slider index and line number; a line is selected exactly while its pair is in here.
    std::set<std::pair<int32_t, int32_t>> selectedLines;
};
