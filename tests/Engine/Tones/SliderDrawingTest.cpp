/*
 * Checks what a set of tone sliders draws, and what a mouse position on it finds, without a real
 * window. A test fills the fixed slider list through the fixture, sets marks or selection, and
 * runs the drawing passes against a context that stores each request in a vector. The assertions
 * compare those vectors, or the rectangles that drawing left in the sliders, with pixel values
 * worked out by hand. Hit tests depend on that order: labels and handles have rectangles only
 * after a drawing for the same view. Metrics and play state are shared by the process, so the
 * fixture resets them around each test.
 */
#include "Analysis/DeviceContext.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include "Tones/SliderLineRef.h"
#include "Tones/SliderRulerPainter.h"
#include <gtest/gtest.h>
#include <climits>
#include <utility>
#include <vector>

namespace {

// 0..1000 Hz, linear, on pixels 0..1000: on a vertical axis a frequency f
// lies at y = 1000 - f, on a horizontal one at x = f.
LinLogConverter drawingAxis(bool vertical)
{
    // Only the orientation flag depends on the argument. The ranges are the same, so 1 Hz is 1
    // pixel in both layouts and the tests can use one set of numbers.
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 1000.0, false);
    axis.setPixelRange(0.0, 1000.0);
    axis.vertical = vertical;
    return axis;
}

// Records what the drawing passes ask for; handles are squares of fixed
// sizes around their points, full labels measure 40 x 10 and number labels
// 12 x 10.
class RecordingContext : public DeviceContext
{
public:
    struct AxisLine
    {
        // A fraction of the view along the slider, 0 to 1, like posBegin and posEnd.
        double position;
        uint32_t style;
        uint32_t colour;
    };
    struct Segment
    {
        double position;
        double length;
        double frequency;
        uint32_t colour;
    };
    struct Handle
    {
        Rect rect;
        uint32_t fill;
        int frameWidth;
        uint32_t frame;
    };
    struct Label
    {
        Rect rect;
        QString text;
        uint32_t colour;
        bool frame;
        bool fill;
        bool secondFont;
    };

    explicit RecordingContext(const LinLogConverter& axis) : DeviceContext(axis)
    {
        // With 1000 pixels in either direction a slider fraction of 0.2 falls on pixel 200, so
        // thousandths of a fraction and pixels are interchangeable in the expected values.
        width = 1000;
        height = 1000;
    }

    void drawAxisLine(double position, uint32_t style, uint32_t colour) override
    {
        axisLines.push_back({position, style, colour});
    }
    int drawSegment(double position, double length, double frequency, uint32_t colour) override
    {
        // The arguments are kept, and the base class still supplies the return value, so the
        // drawing code gets its answer from the real calculation.
        segments.push_back({position, length, frequency, colour});
        return DeviceContext::drawSegment(position, length, frequency, colour);
    }
    Rect markerRect(double position, double frequency, int offset) override
    {
        // Only computes the square. A handle placed this way is recorded when drawHandle is called
        // with it, whereas the labelRect override records at once, which keeps the count at one
        // record per handle.
        return squareAround(position, frequency, offset, 4);
    }
    Rect labelRect(double position, double frequency, int offset, int, uint32_t fill, int frameWidth,
                   uint32_t frame) override
    {
        const Rect r = squareAround(position, frequency, offset, 3);
        handles.push_back({r, fill, frameWidth, frame});
        return r;
    }
    using DeviceContext::labelRect;
    void drawHandle(const Rect& rect, uint32_t fill, int frameWidth, uint32_t frame) override
    {
        handles.push_back({rect, fill, frameWidth, frame});
    }
    // Font 1 is that of the full labels; other indices measure as number labels. The text is
    // ignored, so the expected boxes do not depend on note names or digits.
    QSize textSize(const QString&, int fontIndex) override { return fontIndex == 1 ? QSize(40, 10) : QSize(12, 10); }
    void resetTextFlow() override { ++textFlowResets; }
    int drawTextBox(const Rect& rect, QPoint& position, const QString& text, uint32_t colour, bool frame, bool fill,
                    bool secondFont) override
    {
        labels.push_back({rect, text, colour, frame, fill, secondFont});
        // The position handed back counts up with the labels: the third box gets (300, 7). A
        // line's atlasPosition therefore tells which call drew its label.
        position = QPoint(static_cast<int>(labels.size()) * 100, 7);
        return position.x();
    }
    void clearClip() override { ++clipEnds; }

    std::vector<AxisLine> axisLines;
    std::vector<Segment> segments;
    std::vector<Handle> handles;
    std::vector<Label> labels;
    int textFlowResets = 0;
    int clipEnds = 0;
};

// Counts what the filter bands draw.
class CountingFilterPainter : public FilterDrawContext
{
public:
    // Fills and lines count, the setters do not, so a count above zero means that something
    // visible was asked for and not just a change of colour.
    void fillRect(float, float, float, float) override { ++calls; }
    void drawLine(float, float, float, float) override { ++calls; }
    void setLineColor(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void setFillColor(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void setLineWidth(float) override {}
    int calls = 0;
};

// Keeps the colour pairs and the bars that a slider set puts on the time ruler, in call order, so
// that the number of setColours calls can be checked as well as the geometry.
class RecordingRulerPainter : public SliderRulerPainter
{
public:
    struct Bar
    {
        double x1, y1, x2, y2;
    };
    void setColours(const Colour& a, const Colour& b) override { colours.emplace_back(a, b); }
    void fillRect(double x1, double y1, double x2, double y2) override { bars.push_back({x1, y1, x2, y2}); }
    // 1000 - f, as on the views' vertical axis.
    double frequencyToPixel(double frequency) const override { return 1000.0 - frequency; }

    std::vector<std::pair<Colour, Colour>> colours;
    std::vector<Bar> bars;
};

// One slider in short form for useSliders. Begin and end are fractions of the view in the drawing
// tests, but seconds in the time ruler test, where 1 to 3 becomes pixels 10 to 30.
struct Span
{
    float begin;
    float end;
    float fundamental;
    int32_t overtones;
};

class SliderDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The filter bands drawn here keep their line metrics of the first
        // drawing for the whole run: they must be those of 96 dpi, which the
        // filter band tests measure, whichever test draws first.
        DpiScale::setDpiForTesting(96, 96);
        // These settings are static, so values of an earlier test would leak in. The tolerance is
        // set after the metrics are reset because it is part of them. At 3 pixels, a point 2 away
        // from a line hits and one 5 away does not.
        SliderData::resetProcessState();
        Slider::resetMetrics();
        Slider::setHitTolerance(3);
        LinePlayState::setHighlights(false, false);
        LinePlayState::resetPlayNumber();
    }
    void TearDown() override
    {
        // Undoes what single tests change in shared state, such as the body handle offset that the
        // hit tests set to 0, so that the order of the tests does not matter.
        LinePlayState::setHighlights(false, false);
        LinePlayState::resetPlayNumber();
        Slider::resetMetrics();
    }

    // The fixed list holds exactly these sliders, all visible, positions
    // equal to their spans.
    void useSliders(const std::vector<Span>& spans)
    {
        // A fresh Slider per span also drops the lines, rectangles and selection of the case
        // before.
        data.fixedSliders.clear();
        for (const Span& s : spans) {
            Slider slider;
            slider.begin = slider.posBegin = s.begin;
            slider.end = slider.posEnd = s.end;
            slider.fundamental = s.fundamental;
            slider.numOvertones = s.overtones;
            data.fixedSliders.push_back(slider);
        }
        // Filling the vector directly does not update the count and the visible range, so they are
        // set here to match the list.
        data.count = static_cast<int32_t>(spans.size());
        data.firstVisible = 0;
        data.endVisible = data.count;
    }

    // Lines first: the handles sit at the lines that drawLines builds.
    void drawAll(DeviceContext& context)
    {
        // The argument true gives one text flow reset per call, false gives none; the test of the
        // current line checks both.
        data.drawLines(context, true);
        data.drawBoundaries(context);
    }

    // The reference leads into the vector and is stale after the next useSliders call, which
    // refills it.
    Slider& slider(size_t i) { return data.fixedSliders[i]; }

    SliderData data;
};

uint32_t colourOf(ColorTable::Entry entry)
{
    return ColorTable::getColor(entry);
}

// Used as the mouse position that must hit a drawn box. The integer division truncates, so for odd
// sizes the point is half a pixel off but still within the box.
QPoint centreOf(const DeviceContext::Rect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

} // namespace

TEST_F(SliderDrawingTest, BoundariesAreDrawnOnceAndNeverAtTheViewEdges)
{
    const struct
    {
        const char* what;
        std::vector<Span> spans;
        std::vector<float> expected;
    } cases[] = {
        {"adjacent sliders share one boundary", {{0.0f, 0.5f, 200, 0}, {0.5f, 1.0f, 200, 0}}, {0.5f}},
        {"a gap gives both edges", {{0.1f, 0.4f, 200, 0}, {0.6f, 0.9f, 200, 0}}, {0.1f, 0.4f, 0.6f, 0.9f}},
        {"the whole view has no boundary", {{0.0f, 1.0f, 200, 0}}, {}},
        {"an end within a millionth of the next begin", {{0.2f, 0.5f, 200, 0}, {0.5000001f, 0.8f, 200, 0}},
         {0.2f, 0.5000001f, 0.8f}},
        {"the last slider's end", {{0.2f, 0.5f, 200, 0}, {0.5f, 0.7f, 200, 0}}, {0.2f, 0.5f, 0.7f}},
    };
    const LinLogConverter axis = drawingAxis(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useSliders(c.spans);
        RecordingContext context(axis);
        // Only the boundary pass runs, so no lines have been built; the three handles per slider
        // are drawn all the same.
        data.drawBoundaries(context);
        std::vector<float> drawn;
        for (const auto& line : context.axisLines) {
            // The positions started as floats, so the cast back is exact and the lists can be
            // compared for equality. Where an end of 0.5 meets a begin of 0.5000001, the value
            // drawn is the later slider's begin, not the earlier one's end.
            drawn.push_back(static_cast<float>(line.position));
            EXPECT_EQ(line.style, DeviceContext::DottedLine);
            EXPECT_EQ(line.colour, colourOf(ColorTable::NoteBoundary));
        }
        EXPECT_EQ(drawn, c.expected);
        // Two limit handles and a body handle per slider.
        EXPECT_EQ(context.handles.size(), 3 * c.spans.size());
    }

    // The sliders of the last case are still in place, with boundaries at 0.2, 0.5 and 0.7, so the
    // flag is the one difference from the loop.
    data.highlightNoteBoundaries = true;
    RecordingContext context(axis);
    data.drawBoundaries(context);
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // drawn.
    ASSERT_FALSE(context.axisLines.empty());
    EXPECT_EQ(context.axisLines.front().colour, colourOf(ColorTable::HighlightedNoteBoundary));
}

// Draws the same slider and filter band with showSliders on and off. Axis lines, handles, labels
// and segments vanish together when it is off, while the band is drawn in both rounds.
TEST_F(SliderDrawingTest, HiddenSlidersStillShowTheFilterBands)
{
    const LinLogConverter axis = drawingAxis(true);
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "sliders shown" : "sliders hidden");
        useSliders({{0.2f, 0.6f, 300, 2}});
        data.showSliders = shown;
        // The slider set lives through both rounds; without this the second round would still hold
        // the band of the first.
        data.frequencyFilter.clearBands();
        data.frequencyFilter.addBandAt(axis, 500.0);
        RecordingContext context(axis);
        CountingFilterPainter bands;
        // The filter bands draw through this painter and not through the recording calls, so the
        // two kinds of output can be counted apart.
        context.painter = &bands;
        drawAll(context);
        EXPECT_GT(bands.calls, 0);
        EXPECT_EQ(context.axisLines.empty(), !shown);
        EXPECT_EQ(context.handles.empty(), !shown);
        EXPECT_EQ(context.labels.empty(), !shown);
        EXPECT_EQ(context.segments.empty(), !shown);
    }
}

// Three overtone labels 4 pixels apart and 10 thick overlap one another.
// The slider leaves room for two rows of 40-pixel labels: the second label
// goes to the next row, the third back to the first, where it is cut back
// at the first label's edge. Row offsets count from the first row along
// the direction the rows grow.
TEST_F(SliderDrawingTest, CrowdedLabelsTakeRowsInTurnInEveryLayout)
{
    // Read from the metrics so that the expectations follow them; at 96 dpi it is 8 pixels.
    const int32_t margin = Slider::metrics().labelMargin;
    const float begin = 0.2f;
    // The two margins leave 112 pixels for labels. Rows start 41 pixels apart, so two rows of 40
    // take 81 pixels, while a third would need 122. With a margin of 8 the slider covers pixels
    // 200 to 328.
    const float end = begin + static_cast<float>(2 * margin + 112) / 1000.0f;
    const struct
    {
        const char* what;
        bool vertical;
        bool inverted;
    } layouts[] = {{"vertical", true, false}, {"horizontal", false, false}, {"horizontal, inverted", false, true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // A fundamental of 4 Hz with two overtones gives lines at 4, 8 and 12 Hz.
        useSliders({{begin, end, 4.0f, 2}});
        const LinLogConverter axis = drawingAxis(layout.vertical);
        RecordingContext context(axis);
        context.inverted = layout.inverted;
        drawAll(context);

        const std::vector<Line>& lines = slider(0).lines;
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_EQ(context.labels.size(), 3u);
        // Where a box starts along its row direction, and its frequency span.
        auto rowOf = [&](const DeviceContext::Rect& r) {
            // The result grows along the row direction in each layout. Inverted rows start at the
            // bottom and go up, so the bottom edge is negated: 792 for the first row and 751 for
            // the second become -792 and -751, which is again a step of +41.
            if (layout.vertical) return r.left;
            return layout.inverted ? -r.bottom : r.top;
        };
        auto lengthOf = [&](const DeviceContext::Rect& r) { return layout.vertical ? r.right - r.left : r.bottom - r.top; };
        // A begin of 0.2 lies at pixel 200, or at 800 when rows count from the bottom; the margin
        // leads from there into the slider.
        const int32_t rowStart = layout.inverted ? -(800 - margin) : 200 + margin;
        EXPECT_EQ(rowOf(lines[0].labelRect[0]), rowStart);
        EXPECT_EQ(rowOf(lines[1].labelRect[0]), rowStart + 41);
        EXPECT_EQ(rowOf(lines[2].labelRect[0]), rowStart);
        // Cutting back changes the thickness only, so the third box is as long as the others.
        for (const Line& line : lines) EXPECT_EQ(lengthOf(line.labelRect[0]), 40);

        // The third label is cut back where the first one's box ends.
        const DeviceContext::Rect first = lines[0].labelRect[0];
        const DeviceContext::Rect third = lines[2].labelRect[0];
        if (layout.vertical)
            EXPECT_EQ(third.bottom, first.top);  // 12 Hz lies above 4 Hz
        else
            EXPECT_EQ(third.left, first.right);  // and right of it

        // Each line runs from the slider's edges to its label.
        ASSERT_EQ(context.segments.size(), 6u);
        EXPECT_FLOAT_EQ(static_cast<float>(context.segments[0].position), begin);
        // Along the first line, 8 pixels of margin, the 40-pixel label and a segment of 112 + 8 -
        // 40 = 80 pixels add up to the slider's 128. The tolerances cover the float rounding of
        // the fractions.
        EXPECT_NEAR(context.segments[0].length, margin / 1000.0, 1e-6);
        EXPECT_NEAR(context.segments[1].position + context.segments[1].length, end, 1e-6);
        EXPECT_NEAR(context.segments[1].length, (112 + margin - 40) / 1000.0, 2e-6);
        EXPECT_EQ(context.segments[0].colour, colourOf(ColorTable::OctaveLine));
    }
}

// Counterpart to the two-row layout: more room gives the third label a row of its own, and a lock
// word keeps it whole when it has to return to the first row.
TEST_F(SliderDrawingTest, RowsAdvanceWhileThereIsRoomAndLockedLabelsAreNotCut)
{
    const int32_t margin = Slider::metrics().labelMargin;
    const LinLogConverter axis = drawingAxis(true);
    // Room for three rows: the third label takes the third.
    useSliders({{0.2f, 0.2f + static_cast<float>(2 * margin + 200) / 1000.0f, 4.0f, 2}});
    RecordingContext wide(axis);
    drawAll(wide);
    // Two steps of 41 pixels from the first row, 200 + 8 + 82 = 290 at 96 dpi. The 200 pixels
    // between the margins hold the 122 that three rows need.
    EXPECT_EQ(slider(0).lines[2].labelRect[0].left, 200 + margin + 82);

    // Two rows and a lock word with bit 6: the third label overlaps the
    // first at its full thickness.
    useSliders({{0.2f, 0.2f + static_cast<float>(2 * margin + 112) / 1000.0f, 4.0f, 2}});
    // Has to come after useSliders, which replaces the slider, and before the drawing that obeys
    // the lock.
    slider(0).labelLock = Slider::LockHideMiddleLabels;
    RecordingContext locked(axis);
    drawAll(locked);
    const DeviceContext::Rect third = slider(0).lines[2].labelRect[0];
    EXPECT_EQ(third.left, 200 + margin);
    // The boxes keep their 10 pixels although their lines, at 4 and 12 Hz, are only 8 pixels apart
    // in the same row.
    EXPECT_EQ(third.bottom - third.top, 10);
}

TEST_F(SliderDrawingTest, RebuiltLinesCarryLineAndLabelColoursInTheirPlaces)
{
    // If line and label had equal colours in the table, exchanged values would pass unnoticed.
    ASSERT_NE(colourOf(ColorTable::OctaveLine), colourOf(ColorTable::FundamentalLabelBackground));
    ASSERT_NE(colourOf(ColorTable::NormalLine), colourOf(ColorTable::LabelBackground));
    Slider s;
    s.fundamental = 100.0f;
    s.numOvertones = 2;
    s.numUndertones = 2;
    s.rebuildLines(true, true, false, false, true, false);
    const struct
    {
        int32_t number;
        ColorTable::Entry line;
        ColorTable::Entry label;
    } cases[] = {
        {0, ColorTable::OctaveLine, ColorTable::FundamentalLabelBackground},
        {1, ColorTable::OctaveLine, ColorTable::LabelBackground},
        {2, ColorTable::NormalLine, ColorTable::LabelBackground},
        {-1, ColorTable::OctaveLine, ColorTable::LabelBackground},
        {-2, ColorTable::NormalLine, ColorTable::LabelBackground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const Line* line = s.findLine(c.number);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getFillColor(), colourOf(c.line));
        EXPECT_EQ(line->getDrawColor(), colourOf(c.label));
    }
}

// Draws one slider three times: plain, then with a current and a selected line while the tone
// plays, then without a current line. The label of the current line has to be the last of the
// three, although its number, 1, is the middle one.
TEST_F(SliderDrawingTest, TheCurrentLineIsLabelledLastWithAFrameAndSoundsWhenItPlays)
{
    const LinLogConverter axis = drawingAxis(true);
    useSliders({{0.1f, 0.6f, 100.0f, 2}});
    RecordingContext first(axis);
    // This drawing builds the lines; before it the slider has none that could be made current or
    // selected.
    drawAll(first);
    slider(0).lines[1].currentLine = true;
    slider(0).setLineSelected(slider(0).lines[2], true);
    // With these two flags set the label of the current line takes the playing colour, while the
    // selected line keeps the selection colour.
    data.toneOwner = true;
    data.currentLinePlaying = true;
    RecordingContext context(axis);
    drawAll(context);

    ASSERT_EQ(context.labels.size(), 3u);
    const RecordingContext::Label& last = context.labels.back();
    EXPECT_EQ(last.text, slider(0).lines[1].label);
    EXPECT_TRUE(last.frame);
    EXPECT_TRUE(last.fill);
    EXPECT_EQ(last.colour, colourOf(ColorTable::Playing));
    // The selection does not sound; the fundamental's label is in the
    // second font.
    EXPECT_EQ(context.labels[1].colour, colourOf(ColorTable::Selected));
    EXPECT_TRUE(context.labels[0].secondFont);
    EXPECT_FALSE(context.labels[0].frame);
    EXPECT_EQ(slider(0).lines[1].atlasPosition, QPoint(300, 7));
    // The drawing leaves in the slider which current line and which selection it has shown.
    EXPECT_EQ(slider(0).drawnCurrentLine, 1);
    EXPECT_EQ(slider(0).lastCurrentLine, 1);
    EXPECT_EQ(slider(0).drawnSelection, std::vector<int32_t>{2});
    EXPECT_EQ(context.textFlowResets, 1);
    EXPECT_EQ(context.clipEnds, 1);

    // Without a current line the last one seen stays the drawn one.
    slider(0).lines[1].currentLine = false;
    RecordingContext again(axis);
    data.drawLines(again, false);
    EXPECT_EQ(again.textFlowResets, 0);
    EXPECT_FALSE(again.labels.back().frame);
    EXPECT_EQ(slider(0).drawnCurrentLine, 1);
}

// One table of hit tests on two overlapping sliders of a vertical view:
// A spans x 100..600, B x 300..800; the lines of A lie at y = 1000 - f.
// The body handle is centred on the lowest line here, so that a line lies
// under it.
TEST_F(SliderDrawingTest, HitTestsFindEdgesHandlesLabelsAndLines)
{
    // AtPoint uses the point of the case. The other targets take the centre of a rectangle that
    // slider A holds after drawing, as its place follows from metrics and text sizes.
    enum Target { AtPoint, BodyOfA, OvertoneHandleOfA, UndertoneHandleOfA, LabelOfA };
    const struct
    {
        const char* what;
        // Places B's only line. At 500 Hz it lies at y = 500, away from the points near 700. At
        // 299 Hz it lies at 701, so for y = 701 A is 1 pixel off and B 0, and B wins. At 296 Hz it
        // lies at 704, so for y = 702 both are 2 off and A, the earlier slider, wins.
        float fundamentalB;
        Target target;
        QPoint point;
        int32_t kind;
        int32_t slider;  // -1: none
        int32_t number;
        // In pixels; a search without a hit gives 10000.
        int32_t distance;
    } cases[] = {
        {"2 px from a line", 500, AtPoint, {200, 702}, SliderLineRef::LineItself, 0, 0, 2},
        {"5 px from a line", 500, AtPoint, {200, 705}, SliderLineRef::Nothing, -1, 0, 10000},
        {"on the begin edge and a line", 500, AtPoint, {100, 700}, SliderLineRef::BandStartEdge, 0, 0, 0},
        {"2 px inside the begin edge", 500, AtPoint, {102, 650}, SliderLineRef::BandStartEdge, 0, 0, 2},
        {"1 px inside the end edge", 500, AtPoint, {599, 650}, SliderLineRef::BandEndEdge, 0, 0, 1},
        {"inside the body handle over a line", 500, BodyOfA, {}, SliderLineRef::RepositionHandle, 0, -1, 0},
        {"on the overtone-limit handle", 500, OvertoneHandleOfA, {}, SliderLineRef::OvertoneLimitHandle, 0, 0, 0},
        {"on the undertone-limit handle", 500, UndertoneHandleOfA, {}, SliderLineRef::UndertoneLimitHandle, 0, 0,
         0},
        {"on a label", 500, LabelOfA, {}, SliderLineRef::Label, 0, 0, 0},
        {"a later distance 0 beats an earlier distance 1", 299, AtPoint, {450, 701}, SliderLineRef::LineItself, 1,
         0, 0},
        {"equal distances: the earlier slider", 296, AtPoint, {450, 702}, SliderLineRef::LineItself, 0, 0, 2},
        {"beyond every slider", 500, AtPoint, {900, 700}, SliderLineRef::Nothing, -1, 0, 10000},
    };
    // The metrics are shared, so the change lasts until TearDown resets them. Without an offset
    // the handle's centre falls on A's undertone at 150 Hz, y = 850, and the handle must win over
    // that line.
    Slider::metrics().bodyHandleOffset = 0;
    const LinLogConverter axis = drawingAxis(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useSliders({{0.1f, 0.6f, 300.0f, 1}, {0.3f, 0.8f, c.fundamentalB, 0}});
        // Set before drawAll builds the lines. A then has lines at y = 850, 700 and 400, for 150,
        // 300 and 600 Hz.
        slider(0).numUndertones = 1;
        RecordingContext context(axis);
        drawAll(context);
        QPoint point = c.point;
        // The rectangles can be read only now, since drawAll has just written them for view 0.
        if (c.target == BodyOfA) point = centreOf(slider(0).bodyHandleRect[0]);
        if (c.target == OvertoneHandleOfA) point = centreOf(slider(0).overtoneHandleRect[0]);
        if (c.target == UndertoneHandleOfA) point = centreOf(slider(0).undertoneHandleRect[0]);
        if (c.target == LabelOfA) point = centreOf(slider(0).lines[0].labelRect[0]);

        const SliderLineRef hit = data.hitTest(point, context);
        EXPECT_EQ(hit.hitKind, c.kind);
        // Compared by address: the result points at the slider in the list, so it must not be used
        // after the list is refilled.
        EXPECT_EQ(hit.slider, c.slider < 0 ? nullptr : &slider(static_cast<size_t>(c.slider)));
        // Without a hit the two indices are left out of the check.
        if (c.slider >= 0) {
            EXPECT_EQ(hit.sliderIndex, c.slider);
            EXPECT_EQ(hit.lineIndex, c.number);
        }
        EXPECT_EQ(hit.distance, c.distance);
    }
}

// Handle and label rectangles are stored per view, with viewIndex as the array index, so that two
// views can show the same sliders without overwriting each other's boxes.
TEST_F(SliderDrawingTest, EachViewKeepsItsOwnHandlesAndLabels)
{
    const LinLogConverter axis = drawingAxis(true);
    useSliders({{0.1f, 0.6f, 300.0f, 1}});
    RecordingContext secondary(axis);
    // What this context draws goes to element 1 of the arrays; element 0 keeps its default, an
    // empty rectangle.
    secondary.viewIndex = 1;
    drawAll(secondary);
    const QPoint onLabel = centreOf(slider(0).lines[0].labelRect[1]);
    EXPECT_EQ(data.hitTest(onLabel, secondary).hitKind, SliderLineRef::Label);
    EXPECT_EQ(slider(0).lines[0].labelRect[0], DeviceContext::Rect{});
    EXPECT_EQ(slider(0).bodyHandleRect[0], DeviceContext::Rect{});

    // The primary view has drawn nothing yet: no label or handle is found
    // there, only the line itself.
    RecordingContext primary(axis);
    const SliderLineRef hit = data.hitTest(onLabel, primary);
    EXPECT_NE(hit.hitKind, SliderLineRef::Label);
    EXPECT_NE(data.hitTest(centreOf(slider(0).bodyHandleRect[1]), primary).hitKind,
              SliderLineRef::RepositionHandle);
}

// hitTest gives up beyond the tolerance, while nearestLine reports the closest line even 40 pixels
// away. The kind is still Nothing then, so a caller has to look at the slider and the line index
// instead.
TEST_F(SliderDrawingTest, NearestLineIgnoresTheTolerance)
{
    const LinLogConverter axis = drawingAxis(true);
    useSliders({{0.1f, 0.6f, 100.0f, 3}});
    RecordingContext context(axis);
    drawAll(context);
    // Lines at y 900, 800, 700, 600: 40 px from the top line.
    const SliderLineRef near = slider(0).nearestLine(context, 640, 0);
    EXPECT_EQ(near.hitKind, SliderLineRef::Nothing);
    EXPECT_EQ(near.slider, &slider(0));
    EXPECT_EQ(near.lineIndex, 3);
    EXPECT_EQ(near.distance, 40);
    // Halfway between two lines the later one in the walk wins.
    EXPECT_EQ(slider(0).nearestLine(context, 750, 0).lineIndex, 2);
}

// A temporal slider becomes a bar 4 pixels high around its fundamental, with a second one around
// the top overtone if it has overtones. 200 Hz lies at y = 800, hence 798 to 802; two overtones
// reach 600 Hz, y = 400, hence 398 to 402.
TEST_F(SliderDrawingTest, TemporalSlidersShowAsBarsOnTheTimeRuler)
{
    const struct
    {
        const char* what;
        float begin, end;
        int32_t overtones;
        std::vector<RecordingRulerPainter::Bar> bars;
    } cases[] = {
        {"fundamental only", 1.0f, 3.0f, 0, {{10, 798, 30, 802}}},
        {"with overtones, a bar on the top line too", 1.0f, 3.0f, 2, {{10, 798, 30, 802}, {10, 398, 30, 402}}},
        {"an empty span is half a pixel wide", 2.0f, 2.0f, 0, {{20, 798, 20.5, 802}}},
    };
    const LinearMapping tenPixelsPerSecond(0.0, 1.0, 0.0, 10.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useSliders({{c.begin, c.end, 200.0f, c.overtones}});
        // Both lists now hold the slider, so the empty result before temporal is set comes from
        // the mode and not from missing data.
        data.sliders = data.fixedSliders;
        RecordingRulerPainter fixedPainter;
        data.drawOnTimeRuler(fixedPainter, tenPixelsPerSecond);
        EXPECT_TRUE(fixedPainter.bars.empty());

        data.temporal = true;
        RecordingRulerPainter painter;
        data.drawOnTimeRuler(painter, tenPixelsPerSecond);
        // Put back before the assertions, so that the next case starts in fixed mode again.
        data.temporal = false;
        // A wrong count has to stop the test here, because the loop indexes the drawn bars by the
        // length of the expected list.
        ASSERT_EQ(painter.bars.size(), c.bars.size());
        for (size_t i = 0; i < c.bars.size(); ++i) {
            EXPECT_DOUBLE_EQ(painter.bars[i].x1, c.bars[i].x1);
            EXPECT_DOUBLE_EQ(painter.bars[i].y1, c.bars[i].y1);
            EXPECT_DOUBLE_EQ(painter.bars[i].x2, c.bars[i].x2);
            EXPECT_DOUBLE_EQ(painter.bars[i].y2, c.bars[i].y2);
        }
        // One pair of colours per call, also when two bars are drawn.
        ASSERT_EQ(painter.colours.size(), 1u);
        EXPECT_EQ(painter.colours[0].first.alpha, 250);
        EXPECT_EQ(painter.colours[0].second.alpha, 160);
        EXPECT_EQ(painter.colours[0].second.blue, 255);
    }
}

// Marks, edge mode and selection change the look of the three handles. Bits 0 to 2 thicken the
// frames without touching the fill; bits 3 and 4 belong to the two limit handles and change both.
// On the body handle an edge drag overrides the selection colour.
TEST_F(SliderDrawingTest, HandlesShowWhatThePointerDoes)
{
    const LinLogConverter axis = drawingAxis(true);
    const uint32_t idle = colourOf(ColorTable::SizerHandleFill);
    const uint32_t active = colourOf(ColorTable::ActiveHandleFill);
    ASSERT_NE(idle, active);
    const struct
    {
        const char* what;
        uint32_t marks;
        int32_t edgeMode;
        bool selected;
        uint32_t fills[3];  // overtone limit, undertone limit, body
        int frames[3];
    } cases[] = {
        {"at rest", 0, 0, false, {idle, idle, idle}, {1, 1, 1}},
        {"pointer over the handles", 0x07, 0, false, {idle, idle, idle}, {2, 2, 2}},
        {"limits dragged", 0x18, 0, false, {active, active, idle}, {2, 2, 1}},
        {"selected slider", 0, 0, true, {idle, idle, colourOf(ColorTable::Selected)}, {1, 1, 1}},
        {"edge dragged", 0, Slider::BeginEdge, true, {idle, idle, active}, {1, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useSliders({{0.1f, 0.6f, 300.0f, 1}});
        slider(0).marks = c.marks;
        slider(0).edgeMode = c.edgeMode;
        slider(0).selected = c.selected;
        RecordingContext context(axis);
        // The records come in drawing order, overtone limit, undertone limit, body, and the
        // expected arrays rely on it.
        data.drawBoundaries(context);
        ASSERT_EQ(context.handles.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(context.handles[i].fill, c.fills[i]) << i;
            EXPECT_EQ(context.handles[i].frameWidth, c.frames[i]) << i;
            EXPECT_EQ(context.handles[i].frame, colourOf(ColorTable::SizerHandleFrame));
        }
        // bodyExtent repeats the left and right edge of the body handle; its first index is the
        // view, the second the side.
        const DeviceContext::Rect body = slider(0).bodyHandleRect[0];
        EXPECT_EQ(slider(0).bodyExtent[0][0], body.left);
        EXPECT_EQ(slider(0).bodyExtent[0][1], body.right);
    }
}

// The first undertone's label is placed against the fundamental's, not
// against the top overtone's that was placed just before it, and it is not
// cut back against the overtones.
TEST_F(SliderDrawingTest, TheFirstUndertoneLabelFollowsTheFundamental)
{
    const int32_t margin = Slider::metrics().labelMargin;
    const LinLogConverter axis = drawingAxis(true);
    // Lines at 8 Hz (fundamental), 16 Hz and the undertone at 4 Hz, 4 and
    // 8 pixels apart.
    useSliders({{0.2f, 0.2f + static_cast<float>(2 * margin + 200) / 1000.0f, 8.0f, 1}});
    // Set before the drawing builds the lines, which then lie at y = 992 (8 Hz), 984 (16 Hz) and
    // 996 (4 Hz).
    slider(0).numUndertones = 1;
    RecordingContext context(axis);
    drawAll(context);
    const int32_t rowStart = 200 + margin;
    EXPECT_EQ(slider(0).lines[0].labelRect[0].left, rowStart);
    // The overtone is 8 pixels from the fundamental, less than the thickness of 10, so its label
    // moves to the second row.
    EXPECT_EQ(slider(0).lines[1].labelRect[0].left, rowStart + 41);
    ASSERT_EQ(slider(0).undertones.size(), 1u);
    const DeviceContext::Rect undertone = slider(0).undertones[0].labelRect[0];
    // One row on from the fundamental's, which is the row the overtone already uses. Their lines
    // are 12 pixels apart, so two boxes 10 thick both fit there at full thickness.
    EXPECT_EQ(undertone.left, rowStart + 41);
    EXPECT_EQ(undertone.bottom - undertone.top, 10);
    EXPECT_EQ(context.labels.size(), 3u);
}
