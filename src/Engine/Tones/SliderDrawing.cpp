// Drawing the slider set (boundaries and handles, lines and labels, bars on
// the time ruler) and its hit test, through a DeviceContext. What the
// drawing stores per view (handle rectangles, label boxes, line pixels) is
// what the hit test finds, so the two live together.
#include "Settings/ColorTable.h"
#include "Tones/SliderData.h"
#include "Tones/SliderRulerPainter.h"
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Distances start here: farther than anything on a screen.
constexpr int64_t farAwayFrames = 10000;
// Boundaries closer than this (in view positions) are the same boundary.
constexpr double sameBoundary = 1e-6;

// The slot of the context's view in the per-view fields of sliders and lines.
int viewIndexOf(const DeviceContext& context)
{
    return context.viewIndex == 1 ? 1 : 0;
}

// [first, end) of the visible sliders, kept inside the list.
std::pair<size_t, size_t> visibleSliderSpan(const SliderData& data)
{
    const size_t size = data.currentList().size();
    const size_t end = std::min(size, static_cast<size_t>(std::max(0, data.endVisible)));
    const size_t first = std::min(end, static_cast<size_t>(std::max(0, data.firstVisible)));
    return {first, end};
}

uint32_t colour(ColorTable::Entry entry)
{
    return ColorTable::getColor(entry);
}

// --------------------------------------------------------------- label layout

// How one of the three layouts sees the view. Rows run along the position
// axis; "row space" counts pixels from the slider's begin edge towards its
// end edge, so that one algorithm serves rows that grow rightward, downward
// and (on an inverted view) upward: there a row coordinate u is the pixel -y.
struct LabelAxes
{
    bool frequencyVertical = false;  // the frequency axis is y; rows run along x
    int32_t direction = 1;           // pixel = direction x row coordinate
    int32_t beginEdge = 0;           // row coordinates of the slider's edges
    int32_t endEdge = 0;
    int32_t rowStart = 0;
    int32_t rowLimit = 0;
};

// A label box in layout terms: [f0, f1) along the frequency axis (pixels),
// [row, row + length) in row space.
struct LabelBox
{
    int32_t f0 = 0;
    int32_t f1 = 0;
    int32_t row = 0;
    int32_t length = 0;

    bool reaches(const LabelBox& other) const { return f0 < other.f1 && other.f0 < f1; }
    bool rowSpanContains(const LabelBox& other) const
    {
        return row <= other.row && other.row + other.length <= row + length;
    }
};

LabelAxes makeAxes(const Slider& slider, const DeviceContext& context, int32_t direction)
{
    const int32_t margin = Slider::metrics().labelMargin;
    LabelAxes axes;
    axes.frequencyVertical = context.vertical;
    axes.direction = direction;
    axes.beginEdge = direction * context.positionToPixel(slider.posBegin);
    axes.endEdge = direction * context.positionToPixel(slider.posEnd);
    axes.rowStart = axes.beginEdge + margin;
    axes.rowLimit = axes.endEdge - margin;
    return axes;
}

// The box in view pixels; right - left and bottom - top are its size.
DeviceContext::Rect toRect(const LabelBox& box, const LabelAxes& axes)
{
    const int32_t a = axes.direction > 0 ? box.row : -(box.row + box.length);
    const int32_t b = a + box.length;
    if (axes.frequencyVertical)
        return DeviceContext::Rect{a, box.f0, b, box.f1};
    return DeviceContext::Rect{box.f0, a, box.f1, b};
}

// The walk over the lines of one slider: rows, the label placed last, and
// the put-off label of the current line.
class LabelLayout
{
public:
    LabelLayout(Slider& slider, DeviceContext& context, const LabelAxes& axes)
        : slider(slider), context(context), axes(axes), view(viewIndexOf(context)),
          cutBack((slider.labelLock & Slider::LockHideMiddleLabels) == 0)
    {
    }

    void run()
    {
        slider.drawnCurrentLine = INT_MAX;
        if (slider.lines.empty())
            return;
        placeList(slider.lines);
        // The undertones' first label is judged against the fundamental's.
        if (fundamentalPlaced)
            previous = fundamentalBox;
        placeList(slider.undertones);
        finish();
    }

private:
    LabelBox measure(const Line& line) const
    {
        const int32_t* size = line.fullLabel ? slider.fullLabelSize : slider.numberLabelSize;
        LabelBox box;
        box.length = size[0];
        const int32_t thickness = size[1];
        if (axes.frequencyVertical && line.fullLabel)
            box.length = std::max(0, std::min(box.length, axes.rowLimit - axes.rowStart));
        if (line.rangeIndex != -1)
            box.length = std::max(box.length, context.textSize(line.label, line.number == 0 ? 1 : 0).width());
        box.f0 = line.axisPixel[view] - thickness / 2;
        box.f1 = box.f0 + thickness;
        return box;
    }

    // The row of a box after the label placed just before it.
    int32_t rowFor(const LabelBox& box, bool first) const
    {
        if (first || !box.reaches(previous))
            return axes.rowStart;
        const int32_t next = previous.row + previousLength + 1;
        return next + box.length + 1 < axes.rowLimit ? next : axes.rowStart;
    }

    // Cuts the box back at the near edge of the first earlier label of the
    // list whose row span holds it, while the earlier labels reach it.
    void cutAgainstEarlier(LabelBox& box, const std::vector<LabelBox>& earlier) const
    {
        for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
            if (!it->reaches(box))
                return;
            if (!it->rowSpanContains(box))
                continue;
            if (box.f0 + box.f1 > it->f0 + it->f1)
                box.f0 = std::max(box.f0, it->f1);
            else
                box.f1 = std::min(box.f1, it->f0);
            return;
        }
    }

    void placeList(std::vector<Line>& list)
    {
        std::vector<LabelBox> placed;
        for (Line& line : list) {
            if (line.label.isEmpty()) {
                line.labelRect[view] = DeviceContext::Rect{};
                continue;
            }
            LabelBox box = measure(line);
            box.row = rowFor(box, !anyPlaced);
            if (cutBack)
                cutAgainstEarlier(box, placed);
            placed.push_back(box);
            previous = box;
            previousLength = box.length;
            anyPlaced = true;
            if (line.number == 0) {
                fundamentalBox = box;
                fundamentalPlaced = true;
            }

            const DeviceContext::Rect rect = toRect(box, axes);
            if (line.currentLine)
                current = &line;
            else
                line.atlasPosition = drawLabel(line, rect, false);
            line.labelRect[view] = rect;
            drawSegments(line, box);
        }
    }

    QPoint drawLabel(const Line& line, const DeviceContext::Rect& rect, bool frame)
    {
        QPoint at;
        context.drawTextBox(rect, at, line.label, line.getDrawColor(), frame, true, line.number == 0);
        return at;
    }

    // The line on both sides of its label, from the begin edge to the box
    // and from the box to the end edge.
    void drawSegments(const Line& line, const LabelBox& box)
    {
        const double extent = context.positionExtent();
        if (extent <= 0.0)
            return;
        const uint32_t lineColour = line.getFillColor();
        const double before = (box.row - axes.beginEdge) / extent;
        const double after = (axes.endEdge - (box.row + box.length)) / extent;
        if (before > 0.0)
            context.drawSegment(slider.posBegin, before, line.value, lineColour);
        if (after > 0.0)
            context.drawSegment(slider.posEnd - after, after, line.value, lineColour);
    }

    void finish()
    {
        if (current) {
            current->atlasPosition = drawLabel(*current, current->labelRect[view], true);
            slider.lastCurrentLine = current->number;
            slider.drawnCurrentLine = current->number;
        } else {
            slider.drawnCurrentLine = slider.lastCurrentLine;
        }
        slider.drawnSelection = slider.selectedNumbers;
        context.clearClip();
    }

    Slider& slider;
    DeviceContext& context;
    const LabelAxes axes;
    const int view;
    const bool cutBack;
    LabelBox previous;
    int32_t previousLength = 0;
    LabelBox fundamentalBox;
    bool fundamentalPlaced = false;
    bool anyPlaced = false;
    Line* current = nullptr;
};

void layoutLabelsVertical(Slider& slider, DeviceContext& context)
{
    LabelLayout(slider, context, makeAxes(slider, context, 1)).run();
}

void layoutLabelsHorizontal(Slider& slider, DeviceContext& context)
{
    LabelLayout(slider, context, makeAxes(slider, context, 1)).run();
}

// Rows grow upward: a box ends at its row and extends towards smaller y.
void layoutLabelsHorizontalInverted(Slider& slider, DeviceContext& context)
{
    LabelLayout(slider, context, makeAxes(slider, context, -1)).run();
}

// --------------------------------------------------------------- hit testing

// The line nearest along the frequency axis: each list walked outward from
// the fundamental and left as soon as the distance grows; at an equal
// distance the later line wins.
Line* nearestLineOf(Slider& slider, int view, int32_t frequencyPixel, int64_t& distance)
{
    Line* nearest = nullptr;
    distance = farAwayFrames;
    for (std::vector<Line>* list : {&slider.lines, &slider.undertones}) {
        for (Line& line : *list) {
            const int64_t d = std::llabs(static_cast<int64_t>(line.axisPixel[view]) - frequencyPixel);
            if (d > distance)
                break;
            distance = d;
            nearest = &line;
        }
    }
    return nearest;
}

SliderLineRef hitOf(int32_t sliderIndex, Slider* slider, int32_t number, Line* line, int32_t kind,
                    int64_t distance)
{
    SliderLineRef ref(sliderIndex, slider, number, line);
    ref.hitKind = kind;
    ref.distance = static_cast<int32_t>(std::min(distance, farAwayFrames));
    return ref;
}

SliderLineRef missOf(int32_t kind)
{
    SliderLineRef ref;
    ref.hitKind = kind;
    return ref;
}

}  // namespace

// --------------------------------------------------------------- the set

void SliderData::drawBoundaries(DeviceContext& context)
{
    if (showSliders) {
        const uint32_t boundary =
            colour(highlightNoteBoundaries ? ColorTable::HighlightedNoteBoundary : ColorTable::NoteBoundary);
        std::vector<Slider>& list = currentList();
        const auto [first, end] = visibleSliderSpan(*this);
        for (size_t i = first; i < end; ++i) {
            Slider& slider = list[i];
            slider.drawHandles(context);
            if (slider.posBegin > 0.0f && slider.posBegin < 1.0f)
                context.drawAxisLine(slider.posBegin, DeviceContext::DottedLine, boundary);
            // Where the next slider begins, its begin line is the boundary.
            const bool nextStartsHere =
                i + 1 < end && std::abs(static_cast<double>(list[i + 1].posBegin) - slider.posEnd) <= sameBoundary;
            if (slider.posEnd > 0.0f && slider.posEnd < 1.0f && !nextStartsHere)
                context.drawAxisLine(slider.posEnd, DeviceContext::DottedLine, boundary);
        }
    }
    if (!frequencyFilter.bands.empty())
        frequencyFilter.drawBands(context, true);
}

void SliderData::drawLines(DeviceContext& context, bool resetFlag)
{
    if (!showSliders)
        return;
    pixelExtent = context.positionExtent();
    std::vector<Slider>& list = currentList();
    const auto [first, end] = visibleSliderSpan(*this);
    for (size_t i = first; i < end; ++i) {
        Slider& slider = list[i];
        if (slider.dirty) {
            slider.rebuildLines(labelsOn, showNoteName, showFrequency, hideMiddleLabels, true,
                                drawOnlyUndertoneOctaves);
            slider.measureLabels(context, showNoteName, showFrequency);
        }
        slider.updateLinePixels(context, viewIndexOf(context));
    }
    context.flush();
    if (resetFlag)
        context.resetTextFlow();
    LinePlayState::setHighlights(toneOwner && selectionPlaying, toneOwner && currentLinePlaying);
    for (size_t i = first; i < end; ++i)
        list[i].drawLabels(context);
}

void SliderData::drawOnTimeRuler(SliderRulerPainter& painter, const LinearMapping& timeMapping)
{
    if (!temporal)
        return;
    const std::vector<Slider>& list = currentList();
    const size_t counted = std::min(list.size(), static_cast<size_t>(std::max(0, count)));
    for (size_t i = 0; i < counted; ++i)
        list[i].drawOnTimeRuler(painter, timeMapping);
}

SliderLineRef SliderData::hitTest(QPoint point, DeviceContext& context)
{
    const auto [position, frequency] = context.pointToPositionAndFrequency(point);
    const int32_t a = context.vertical ? point.y() : point.x();
    const int32_t b = context.vertical ? point.x() : point.y();
    SliderLineRef best;
    best.distance = static_cast<int32_t>(farAwayFrames);
    std::vector<Slider>& list = currentList();
    const auto [first, end] = visibleSliderSpan(*this);
    for (size_t i = first; i < end; ++i) {
        Slider& slider = list[i];
        if (slider.posBegin > static_cast<float>(position))
            break;
        SliderLineRef found =
            slider.hitTest(context, position, frequency, point, a, b, static_cast<int32_t>(i));
        if (!found.slider)
            continue;
        if (found.distance == 0)
            return found;
        if (found.distance < best.distance)
            best = found;
    }
    return best;
}

// --------------------------------------------------------------- one slider

void Slider::drawHandles(DeviceContext& context)
{
    const SliderMetrics& m = metrics();
    const int view = viewIndexOf(context);
    const double centre = posBegin + (posEnd - posBegin) / 2.0;
    const double top = lines.empty() ? fundamental : lines.back().value;
    const double bottom = !undertones.empty() ? undertones.back().value : fundamental;
    const int32_t halfLabel = fullLabelSize[1] / 2;
    const uint32_t frame = colour(ColorTable::SizerHandleFrame);
    const uint32_t idle = colour(ColorTable::SizerHandleFill);
    const uint32_t active = colour(ColorTable::ActiveHandleFill);
    auto frameWidth = [this](uint32_t bits) { return (marks & bits) != 0 ? 2 : 1; };

    overtoneHandleRect[view] =
        context.labelRect(centre, top, halfLabel + m.limitHandleOffset, m.handleSize / 2,
                          (marks & DraggingOvertoneHandle) ? active : idle,
                          frameWidth(OverOvertoneHandle | DraggingOvertoneHandle), frame);
    undertoneHandleRect[view] =
        context.labelRect(centre, bottom, -(m.limitHandleOffset + halfLabel), m.handleSize / 2,
                          (marks & DraggingUndertoneHandle) ? active : idle,
                          frameWidth(OverUndertoneHandle | DraggingUndertoneHandle), frame);

    const DeviceContext::Rect body = context.markerRect(centre, bottom, -m.bodyHandleOffset);
    const uint32_t bodyFill = edgeMode != NoEdge ? active : selected ? colour(ColorTable::Selected) : idle;
    context.drawHandle(body, bodyFill, edgeMode != NoEdge ? 2 : frameWidth(OverBodyHandle), frame);
    bodyHandleRect[view] = body;
    bodyExtent[view][0] = context.vertical ? body.left : body.top;
    bodyExtent[view][1] = context.vertical ? body.right : body.bottom;
}

void Slider::drawLabels(DeviceContext& context)
{
    if (context.vertical)
        layoutLabelsVertical(*this, context);
    else if (context.inverted)
        layoutLabelsHorizontalInverted(*this, context);
    else
        layoutLabelsHorizontal(*this, context);
}

void Slider::drawOnTimeRuler(SliderRulerPainter& painter, const LinearMapping& timeMapping) const
{
    painter.setColours({250, 250, 255, 250}, {250, 250, 255, 160});
    const double x1 = timeMapping.map(begin);
    double x2 = timeMapping.map(end);
    if (!(x2 > x1))
        x2 = x1 + 0.5;
    auto bar = [&](double frequency) {
        const double pixel = painter.frequencyToPixel(frequency);
        painter.fillRect(x1, pixel - 2.0, x2, pixel + 2.0);
    };
    bar(fundamental);
    if (numOvertones > 0)
        bar(topOvertoneFrequency());
}

SliderLineRef Slider::hitTest(DeviceContext& context, double position, double, QPoint pixel,
                              int32_t frequencyPixel, int32_t positionPixel, int32_t sliderIndex)
{
    // In the precision of the slider's own positions: a point on the edge
    // pixel (position x / width) lies on the edge, not just outside it.
    const float at = static_cast<float>(position);
    if (at < posBegin || at > posEnd)
        return missOf(SliderLineRef::InsideBand);
    const int view = viewIndexOf(context);
    const double tolerance = metrics().hitTolerance;
    const int64_t fromBegin = std::llabs(static_cast<int64_t>(positionPixel) - context.positionToPixel(posBegin));
    if (fromBegin <= tolerance)
        return hitOf(sliderIndex, this, 0, nullptr, SliderLineRef::BandStartEdge, fromBegin);
    const int64_t fromEnd = std::llabs(static_cast<int64_t>(positionPixel) - context.positionToPixel(posEnd));
    if (fromEnd <= tolerance)
        return hitOf(sliderIndex, this, 0, nullptr, SliderLineRef::BandEndEdge, fromEnd);
    if (bodyHandleRect[view].contains(pixel))
        return hitOf(sliderIndex, this, -numUndertones, nullptr, SliderLineRef::RepositionHandle, 0);
    if (overtoneHandleRect[view].contains(pixel))
        return hitOf(sliderIndex, this, 0, nullptr, SliderLineRef::OvertoneLimitHandle, 0);
    if (undertoneHandleRect[view].contains(pixel))
        return hitOf(sliderIndex, this, 0, nullptr, SliderLineRef::UndertoneLimitHandle, 0);

    int64_t distance = farAwayFrames;
    Line* line = nearestLineOf(*this, view, frequencyPixel, distance);
    if (!line)
        return missOf(SliderLineRef::Nothing);
    if (line->labelRect[view].contains(pixel))
        return hitOf(sliderIndex, this, line->number, line, SliderLineRef::Label, 0);
    if (distance <= tolerance)
        return hitOf(sliderIndex, this, line->number, line, SliderLineRef::LineItself, distance);
    return missOf(SliderLineRef::Nothing);
}

SliderLineRef Slider::nearestLine(DeviceContext& context, int32_t frequencyPixel, int32_t sliderIndex)
{
    int64_t distance = farAwayFrames;
    Line* line = nearestLineOf(*this, viewIndexOf(context), frequencyPixel, distance);
    if (!line)
        return missOf(SliderLineRef::Nothing);
    return hitOf(sliderIndex, this, line->number, line, SliderLineRef::Nothing, distance);
}
