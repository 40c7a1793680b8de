// The axis label painter through its recording seam: every segment, label,
// title line, probe and decade one drawing makes, checked against the step
// choice, the tick classes, the label and title geometry and the collision
// rules; then the title table, the sizes, the pixel constants at a higher
// resolution and the turned labels on a real image.
#include "Axes/AxisLabelPainter.h"
#include "Analysis/LinLogConverter.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include "Views/GL/GlTestSupport.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Segment = AxisPaintRecorder::Segment;

// NaN compares false with everything, so with a NaN end the test c.end > c.start in draw() fails
// and the converter gets no range, while the painter still receives the NaN itself.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Title rows by index.
const int timeSeconds = 0;
const int frequency = 3;
const int decibels = 5; // "dB": one word, so no unit
// Of the four rows named here, this one has a third word, which makes it the row for the cases
// that count title lines.
const int firstResonance = 7;

// Stands in for the painter's recorder and appends what each call reports. The vectors keep the
// order of the calls, and the checks rely on that: the baseline must be segments.front(), and
// ticks()[1] must be the second tick drawn.
struct Recorder : AxisPaintRecorder
{
    // For a tick, from is the end next to the baseline and to is its tip; expectFrame() compares
    // both.
    struct Seg
    {
        Segment kind;
        QPointF from;
        QPointF to;
    };
    // The origin is the top left corner of a horizontal text. For a turned text it is the top
    // right corner, from which the text runs down and its height extends to the left;
    // recordedLabelBox() turns both kinds into a rectangle.
    struct Text
    {
        QString text;
        QPoint origin;
        bool turned;
    };
    // One decade of a logarithmic axis, cut to the drawn range. For 50..5000 the first record is
    // lo 50, hi 100, candidate 10, so the candidate is the power of ten below the ticks and may
    // lie outside the range.
    struct Decade
    {
        double lo;
        double hi;
        double candidate;
    };
    // The measured size already includes the step spacing. It is the text's width where labels lie
    // along the axis, and its height for horizontal labels on a vertical axis.
    struct Probe
    {
        QString text;
        int measured;
    };

    void segment(Segment kind, const QPointF& from, const QPointF& to) override { segments.push_back({kind, from, to}); }
    void label(const QString& text, const QPoint& origin, bool turned) override { labels.push_back({text, origin, turned}); }
    void titleLine(const QString& text, const QPoint& origin, bool turned) override
    {
        titles.push_back({text, origin, turned});
    }
    void logDecade(double lo, double hi, double candidate) override { decades.push_back({lo, hi, candidate}); }
    // Answers the sizes the case gives, in turn; the measured size after.
    int probeSize(const QString& probe, int measured) override
    {
        // The probe is stored before the answer is looked up, so size() - 1 is the index of this
        // call. With sizes {40, 48} the first call returns 40, the second 48, and a third returns
        // what the painter measured.
        probes.push_back({probe, measured});
        return probes.size() <= sizes.size() ? sizes[probes.size() - 1] : measured;
    }

    std::vector<int> sizes;
    std::vector<Seg> segments;
    std::vector<Text> labels;
    std::vector<Text> titles;
    std::vector<Decade> decades;
    std::vector<Probe> probes;
};

// Names a painter method together with its label direction. A new value needs a branch in
// drawPass() and in both switches on the label anchor and drawing, and a decision in the three
// predicates below, which otherwise take it for a vertical, linear, top-down axis.
enum class Pass {
    Below,           // horizontal, labels below the baseline
    Above,           // horizontal, labels above the baseline
    Rotated,         // vertical top-down, turned labels
    TopDown,         // vertical top-down, horizontal labels, two-line title
    BottomUp,        // vertical bottom-up, horizontal labels, three-line title
    BottomUpRotated, // vertical bottom-up, turned labels
    DecimalBottomUp, // drawVerticalBottomUpAxis, horizontal labels
    LogBelow,        // logarithmic horizontal
    LogVertical,     // logarithmic vertical, horizontal labels
    LogRotated       // logarithmic vertical, turned labels
};

bool isHorizontal(Pass pass)
{
    return pass == Pass::Below || pass == Pass::Above || pass == Pass::LogBelow;
}

bool isLog(Pass pass)
{
    return pass == Pass::LogBelow || pass == Pass::LogVertical || pass == Pass::LogRotated;
}

// pixel() asks this after it has dealt with the logarithmic passes, so there it decides between
// the linear vertical passes.
bool isBottomUp(Pass pass)
{
    return pass == Pass::BottomUp || pass == Pass::BottomUpRotated || pass == Pass::DecimalBottomUp
           || pass == Pass::LogVertical
           || pass == Pass::LogRotated;
}

// Makes the pixel constants those of dpi for its lifetime, then those of
// the resolution before.
class ScopedAxisDpi
{
public:
    // A dpi of 0 makes the object do nothing, which lets the case loop create one for each case.
    // The old resolution is read in the initializer list, before the body changes it.
    explicit ScopedAxisDpi(int dpi)
        : active(dpi > 0), oldX(DpiScale::instance()->getLogicalDpiX()), oldY(DpiScale::instance()->getLogicalDpiY())
    {
        if (!active)
            return;
        // The constants are computed once and then kept, so a new resolution shows in them only
        // after the reset; both calls belong together.
        DpiScale::setDpiForTesting(dpi, dpi);
        AxisLabelPainter::resetPixelConstantsForTesting();
    }
    // Goes back to the saved resolution and not to the one last set, so a test may change the dpi
    // again in between, as PixelConstantsFollowTheResetHook does.
    ~ScopedAxisDpi()
    {
        if (!active)
            return;
        DpiScale::setDpiForTesting(oldX, oldY);
        AxisLabelPainter::resetPixelConstantsForTesting();
    }

private:
    bool active;
    int oldX;
    int oldY;
};

// One drawing: the axis runs from 0 to length along x (horizontal) or y
// (vertical); a horizontal band ends at y = 60, a vertical axis has its
// baseline at x = 80.
struct Drawing
{
    Pass pass;
    double start;
    double end;
    int length;
    int left = 0;
    int right = 0;
    // A horizontal pass leaves this at 0 until drawPass() fills in the painter's own value,
    // because the horizontal methods are given the bottom of the band alone.
    int top = 0;
    int bottom = 0;
    // The painter is handed the addresses of the mapping, the converter and the recorder, so a
    // Drawing must stay where it was made; draw() puts it on the heap for that. The mapping,
    // converter and formatter are declared before the painter, so they are destroyed after it.
    LinearMapping mapping;
    LinLogConverter converter;
    std::unique_ptr<FrameNumberFormatter> formatter;
    std::unique_ptr<AxisLabelPainter> painter;
    Recorder recorder;
    QImage image;
    // Pen and font of the QPainter, read right after the pass while the QPainter is still active.
    QPen penAfter;
    QFont fontAfter;

    const AxisPixelConstants& px() const { return AxisLabelPainter::pixelConstants(); }
    QFontMetrics metrics() const
    {
        // Font metrics depend on the paint device. The probe image has the same format as the
        // image drawn on, so the sizes computed here can be compared exactly with the recorded
        // positions.
        QImage probe(1, 1, QImage::Format_ARGB32);
        QPainter p(&probe);
        p.setFont(painter->font);
        return p.fontMetrics();
    }
    // Takes the bounding rectangle and not the advance width, because the expected origins are
    // worked out from the size of that box.
    int width(const QString& text) const { return metrics().boundingRect(text).width(); }
    int height(const QString& text) const { return metrics().boundingRect(text).height(); }

    // The pixel along the axis of a value, as the ticks place it.
    int pixel(double v) const
    {
        // The converter counts pixels from the low end of the range, so a vertical axis subtracts
        // them from the bottom. For 50..5000 over 400 px, 50 converts to 0 and lands on y = 400 -
        // 0 + 0 = 400.
        if (isLog(pass))
            return isHorizontal(pass) ? left + converter.frequencyToPixel(v)
                                      : bottom - converter.frequencyToPixel(v) + top;
        // The value is rounded before it is mirrored, since rounding the mirrored value could move
        // a tick that falls on half a pixel. For 0..100 over 300 px, 100 maps to 300, which a
        // bottom-up axis turns into 300 - 300 + 0 = 0, the top.
        const int p = roundToInt32(mapping.map(v));
        return isBottomUp(pass) ? bottom - p + top : p;
    }
    std::vector<int> pixels(const std::vector<double>& values) const
    {
        std::vector<int> out;
        for (double v : values)
            out.push_back(pixel(v));
        return out;
    }

    // Returns pointers into recorder.segments, in drawing order. They hold as long as nothing more
    // is recorded and the recorder is not replaced.
    std::vector<const Recorder::Seg*> ticks() const
    {
        std::vector<const Recorder::Seg*> out;
        for (const Recorder::Seg& s : recorder.segments)
            if (s.kind != Segment::Baseline)
                out.push_back(&s);
        return out;
    }
    // A tick stands at right angles to its axis. Equal x at both ends therefore means a horizontal
    // axis, where the position is x; otherwise the position is y.
    static int along(const Recorder::Seg& s) { return s.from.x() == s.to.x() ? int(s.from.x()) : int(s.from.y()); }
    // The positions keep the drawing order, so comparing them with pixels() checks the order and
    // the number of the ticks as well as their places.
    std::vector<int> ticksOf(Segment kind) const
    {
        std::vector<int> out;
        for (const Recorder::Seg* s : ticks())
            if (s->kind == kind)
                out.push_back(along(*s));
        return out;
    }
    // Counts ticks of any class at p, which shows whether a value shared by two neighbouring
    // decades is drawn once or twice.
    int countAt(int p) const
    {
        int n = 0;
        for (const Recorder::Seg* s : ticks())
            n += along(*s) == p;
        return n;
    }
    // The class of the tick at p; Baseline for none.
    Segment kindAt(int p) const
    {
        // Baseline can stand for "no tick" because ticks() leaves baseline segments out.
        const Recorder::Seg* s = tickAt(p);
        return s ? s->kind : Segment::Baseline;
    }
    // Gives the first tick drawn at p when several share a pixel, and null when there is none.
    const Recorder::Seg* tickAt(int p) const
    {
        for (const Recorder::Seg* s : ticks())
            if (along(*s) == p)
                return s;
        return nullptr;
    }
    std::vector<QString> labels() const
    {
        std::vector<QString> out;
        for (const Recorder::Text& t : recorder.labels)
            out.push_back(t.text);
        return out;
    }
    std::vector<QString> titles() const
    {
        std::vector<QString> out;
        for (const Recorder::Text& t : recorder.titles)
            out.push_back(t.text);
        return out;
    }
    // Where the labels must keep off: the title's edge as the pass sets it.
    int titleLimit() const
    {
        // Throws when the drawing has no title line, so a check may call this only for a case
        // whose title is recorded.
        const Recorder::Text& t = recorder.titles.at(0);
        // The checks add the gap to the label's end themselves. With a gap of 5 and a title at x =
        // 200, Below gives 195 and the label must end before 190; Above gives 205, so the label
        // may end anywhere before 200.
        if (pass == Pass::Below || pass == Pass::LogBelow)
            return t.origin.x() - px().labelGap;
        return t.origin.x() + px().labelGap;
    }
};

// One row of the drawing table. The check runs after expectFrame() and needs to look only at what
// is special to the case.
struct PaintCase
{
    const char* name;
    Pass pass;
    double start;
    double end;
    int length;
    // Fixed sizes make the step choice independent of the installed font. With 400 px and a size
    // of 16, for example, 25 labels fit whatever the probe text really measures.
    std::vector<int> probeSizes; // the step choice's probe sizes; measured when none
    int titleIndex;
    bool unitOnly;
    // Independent of start and end, so a case can pair a short range with a formatter for a long
    // duration, as the bottom-up decimal case does with 4.8 and 600.
    double timeDuration; // > 0: a time painter whose formatter suits this duration
    int dpi;             // > 0: the pixel constants at that resolution
    std::function<void(const Drawing&)> check;
};

// No title at all: the "dB" row with its (empty) unit only.
const int noTitle = decibels;

// One drawing of the case's pass on the painter, as the axis owners call it.
void drawPass(Drawing& d, QPainter& qp)
{
    AxisLabelPainter& p = *d.painter;
    switch (d.pass) {
    case Pass::Below:
    case Pass::Above:
        p.drawHorizontalAxis(&qp, d.left, d.right, d.bottom, d.start, d.end, d.pass == Pass::Below);
        // The horizontal methods take no top. The baseline and label checks need it, so it is
        // fetched from the painter with the same bottom.
        d.top = p.horizontalAxisTop(d.bottom);
        break;
    case Pass::Rotated:
    case Pass::TopDown:
        // The last two arguments are the direction, true for top-down, and whether the labels are
        // turned.
        p.drawVerticalAxis(&qp, d.left, d.right, d.top, d.bottom, d.start, d.end, true, d.pass == Pass::Rotated);
        break;
    case Pass::BottomUp:
    case Pass::BottomUpRotated:
        p.drawVerticalAxis(&qp, d.left, d.right, d.top, d.bottom, d.start, d.end, false,
                           d.pass == Pass::BottomUpRotated);
        break;
    case Pass::DecimalBottomUp:
        p.drawVerticalBottomUpAxis(&qp, d.left, d.right, d.top, d.bottom, d.start, d.end, false, 60.0);
        break;
    case Pass::LogBelow:
        p.drawHorizontalLogAxis(&qp, d.left, d.right, d.bottom, d.start, d.end);
        d.top = p.horizontalAxisTop(d.bottom);
        break;
    case Pass::LogVertical:
    case Pass::LogRotated:
        p.drawVerticalLogAxis(&qp, d.left, d.right, d.top, d.bottom, d.start, d.end, d.pass == Pass::LogRotated);
        break;
    }
}

// Sets up the geometry, the mapping and the converter, then the painter with its font, title and
// recorder, and finally draws once. The Drawing it returns holds the records, the image and the
// state the QPainter was left in.
std::unique_ptr<Drawing> draw(const PaintCase& c)
{
    auto d = std::make_unique<Drawing>();
    d->pass = c.pass;
    d->start = c.start;
    d->end = c.end;
    d->length = c.length;
    if (isHorizontal(c.pass)) {
        d->left = 0;
        d->right = c.length;
        d->bottom = 60;
    } else {
        d->left = 0;
        d->right = 80;
        d->top = 0;
        d->bottom = c.length;
    }
    // The mapping always runs upwards from 0 to length, for bottom-up passes too; their mirroring
    // is done afterwards, in pixel() for the expected values. Empty, inverted and non-finite
    // ranges are set here as they are.
    d->mapping.set(c.start, c.end, 0.0, c.length);
    d->converter.setScaleMode(LinLogConverter::Logarithmic, false);
    // The converter gets a range only if it is positive and rising. For 0..5000, 5000..50 or a NaN
    // end it keeps its initial state, and the painter has to recognise the bad range from the
    // start and end passed to it.
    if (c.start > 0.0 && c.end > c.start) {
        d->converter.setRange(c.start, c.end, false);
        d->converter.setPixelExtent(c.length);
    }
    // With a formatter the painter chooses time steps and time titles; without one it uses decimal
    // steps.
    if (c.timeDuration > 0.0) {
        d->formatter = std::make_unique<FrameNumberFormatter>(c.timeDuration, true);
        d->painter = std::make_unique<AxisLabelPainter>(&d->mapping, &d->converter, d->formatter.get());
    } else {
        d->painter = std::make_unique<AxisLabelPainter>(&d->mapping, &d->converter);
    }
    AxisLabelPainter& p = *d->painter;
    p.applyFontAndColor();
    // A time painter replaces this while drawing. The 0..4.8 s case passes noTitle here and finds
    // timeSeconds in the painter afterwards.
    p.titleIndex = c.titleIndex;
    p.unitOnlyTitles = c.unitOnly;
    d->recorder.sizes = c.probeSizes;
    p.setRecorder(&d->recorder);

    // Larger than the longest axis drawn on it: the table goes up to 500 px, and the overlap sweep
    // runs 90, 119, ... up to 612.
    d->image = QImage(640, 640, QImage::Format_ARGB32);
    d->image.fill(Qt::white);
    QPainter qp(&d->image);
    // A pen the painter has to replace, since expectFrame() wants the label colour in penAfter.
    qp.setPen(Qt::green);
    drawPass(*d, qp);
    d->penAfter = qp.pen();
    d->fontAfter = qp.font();
    return d;
}

// What every drawing keeps to: the baseline first, each tick one pixel off
// it (logarithmic vertical ones on it) and as long as its class, each label
// beside a full-length tick at its anchor, and the QPainter left with the
// label colour and the axis font.
void expectFrame(const Drawing& d)
{
    const AxisPixelConstants& px = d.px();
    // A failed ASSERT leaves this function but not the test, so the case's own check still runs
    // after it.
    ASSERT_FALSE(d.recorder.segments.empty());
    const Recorder::Seg& base = d.recorder.segments.front();
    EXPECT_EQ(base.kind, Segment::Baseline);
    if (isHorizontal(d.pass)) {
        // With labels above, the baseline lies near the bottom of the band, just the bottom margin
        // away from it; with labels below, it is the top edge of the band.
        const int y = d.pass == Pass::Above ? d.bottom - px.bottomMargin : d.top;
        EXPECT_EQ(base.from, QPointF(d.left, y));
        EXPECT_EQ(base.to, QPointF(d.right, y));
    } else {
        EXPECT_EQ(base.from, QPointF(d.right, d.top));
        EXPECT_EQ(base.to, QPointF(d.right, d.bottom));
    }
    for (const Recorder::Seg* s : d.ticks()) {
        const int length = s->kind == Segment::Minor        ? px.minorTick
                           : s->kind == Segment::Medium     ? px.mediumTick
                           : s->kind == Segment::ShortMajor ? px.shortMajorTick
                                                            : px.majorTick;
        const int p = Drawing::along(*s);
        // Linear ticks and the logarithmic ones below a baseline start one pixel off it. On a
        // vertical axis with right = 80 and a major tick of 5, a linear tick runs from x = 79 to
        // 74 and a logarithmic one from 80 to 75.
        if (d.pass == Pass::Below || d.pass == Pass::LogBelow) {
            EXPECT_EQ(s->from, QPointF(p, d.top + 1));
            EXPECT_EQ(s->to, QPointF(p, d.top + 1 + length));
        } else if (d.pass == Pass::Above) {
            const int y = d.bottom - px.bottomMargin - 1;
            EXPECT_EQ(s->from, QPointF(p, y));
            EXPECT_EQ(s->to, QPointF(p, y - length));
        } else if (isLog(d.pass)) {
            EXPECT_EQ(s->from, QPointF(d.right, p));
            EXPECT_EQ(s->to, QPointF(d.right - length, p));
        } else {
            EXPECT_EQ(s->from, QPointF(d.right - 1, p));
            EXPECT_EQ(s->to, QPointF(d.right - 1 - length, p));
        }
        // The class given to a tick whose label was dropped depends on the axis: Medium on a
        // linear one, ShortMajor on a logarithmic one. The other axis's class must therefore not
        // turn up.
        EXPECT_NE(s->kind, isLog(d.pass) ? Segment::Medium : Segment::ShortMajor);
    }
    for (const Recorder::Text& t : d.recorder.labels) {
        SCOPED_TRACE(t.text.toStdString());
        const int w = d.width(t.text);
        const int h = d.height(t.text);
        const bool turned = d.pass == Pass::Rotated || d.pass == Pass::BottomUpRotated || d.pass == Pass::LogRotated;
        EXPECT_EQ(t.turned, turned);
        // Labels are centred on their tick by subtracting half their size, so adding the same
        // shifted half gives the tick's pixel back, odd sizes included. A width of 13 at anchor
        // 200 puts the origin at 200 - 6 = 194, and 194 + 6 is 200 again.
        int anchor = 0;
        switch (d.pass) {
        case Pass::Below:
        case Pass::LogBelow:
            EXPECT_EQ(t.origin.y(), d.top + px.majorTick);
            anchor = t.origin.x() + (w >> 1);
            break;
        case Pass::Above:
            EXPECT_EQ(t.origin.y(), d.top + 2);
            anchor = t.origin.x() + (w >> 1);
            break;
        case Pass::Rotated:
        case Pass::BottomUpRotated:
        case Pass::LogRotated:
            EXPECT_EQ(t.origin.x(), d.right - px.majorTick);
            // A turned text runs down the axis, so it is its width, not its height, that is
            // centred on the tick.
            anchor = t.origin.y() + (w >> 1);
            break;
        case Pass::TopDown:
        case Pass::BottomUp:
        case Pass::DecimalBottomUp:
            // The text ends two pixels left of the tick's tip. With right = 80, a major tick of 5
            // and a width of 20 the origin is 80 - 1 - 5 - 20 - 2 = 52, so the box ends at 72 and
            // the tip is at 74. The logarithmic pass lies one pixel further right, as its ticks
            // do.
            EXPECT_EQ(t.origin.x(), d.right - 1 - px.majorTick - w - 2);
            anchor = t.origin.y() + (h >> 1);
            break;
        case Pass::LogVertical:
            EXPECT_EQ(t.origin.x(), d.right - px.majorTick - w - 2);
            anchor = t.origin.y() + (h >> 1);
            break;
        }
        const Recorder::Seg* tick = d.tickAt(anchor);
        ASSERT_NE(tick, nullptr) << "no tick at " << anchor;
        // A tick whose label is dropped is drawn in a shorter class, so a recorded label must have
        // a full-length tick at its anchor.
        EXPECT_EQ(tick->kind, Segment::Major);
    }
    // The ticks are drawn with another colour, ScaleTicks, so this also shows that the pen was
    // switched for the texts.
    EXPECT_EQ(d.penAfter.color(), ColorTable::getQColor(ColorTable::ScaleFont));
    EXPECT_EQ(d.fontAfter.family(), d.painter->font.family());
    EXPECT_EQ(d.fontAfter.pointSizeF(), d.painter->font.pointSizeF());
    EXPECT_EQ(d.fontAfter.bold(), d.painter->font.bold());
}

std::vector<QString> texts(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* s : list)
        out.push_back(QString::fromUtf8(s));
    return out;
}

// Multiplies the step instead of adding it up, so no rounding error accumulates, and the slack of
// 1e-9 keeps the end value in. From 15 to 85 by 10 this gives the eight values 15, 25, ... 85.
std::vector<double> valuesFrom(double from, double to, double step)
{
    std::vector<double> out;
    for (int i = 0; from + i * step <= to + 1e-9; ++i)
        out.push_back(from + i * step);
    return out;
}

// Leaves the titles open, because a range without ticks may still have one. That the single
// segment is the baseline has been checked by expectFrame() before.
void expectNothingButBaseline(const Drawing& d)
{
    EXPECT_EQ(d.recorder.segments.size(), 1u);
    EXPECT_TRUE(d.recorder.labels.empty());
}

} // namespace

TEST(AxisLabelPainterTest, RecordedDrawings)
{
    // The first cases pin the probe text: -47.5 rounds half up to -47 and one more gives -46, 31
    // ends in 1 and stays, and 35 becomes 36. Later cases build on the same rule, so a change to
    // it shows in their probes too.
    const PaintCase cases[] = {
        // ---- the probe label of the step choice ----
        {"probe of a negative start rounds halves up, then adds one", Pass::Below, -47.5, 100, 400, {}, noTitle, true,
         0, 0, [](const Drawing& d) { EXPECT_EQ(d.recorder.probes.at(0).text, "-46"); }},
        {"probe ending in 1 is kept", Pass::Below, 0, 31, 400, {}, noTitle, true, 0, 0,
         [](const Drawing& d) { EXPECT_EQ(d.recorder.probes.at(0).text, "31"); }},
        {"probe otherwise one above the end", Pass::Below, 0, 35, 400, {}, noTitle, true, 0, 0,
         [](const Drawing& d) { EXPECT_EQ(d.recorder.probes.at(0).text, "36"); }},
        {"probe measured with its spacing", Pass::Below, 0, 35, 400, {}, noTitle, true, 0, 0,
         [](const Drawing& d) { EXPECT_EQ(d.recorder.probes.at(0).measured, d.width("36") + d.px().stepSpacing); }},
        {"vertical horizontal labels measure the probe's height", Pass::TopDown, 0, 35, 400, {}, noTitle, true, 0, 0,
         [](const Drawing& d) { EXPECT_EQ(d.recorder.probes.at(0).measured, d.height("36") + d.px().stepSpacing); }},

        // ---- decimal steps ----
        {"13..87, probe 28: minor ticks of 1, medium at the fives, majors of 10", Pass::Below, 13, 87, 400, {28},
         noTitle, true, 0, 0,
         [](const Drawing& d) {
             // 400 px hold 14 probes of 28, so a label has to cover at least 74 / 14 = 5.3 units.
             // Half of 10 would be too small for that, and the major step stays at 10 with minor
             // ticks of 1.
             ASSERT_EQ(d.ticks().size(), 75u); // 13, 14, ... 87
             EXPECT_EQ(d.ticks().front()->kind, Segment::Minor);
             EXPECT_EQ(Drawing::along(*d.ticks().front()), d.pixel(13));
             EXPECT_EQ(d.ticksOf(Segment::Medium), d.pixels(valuesFrom(15, 85, 10)));
             EXPECT_EQ(d.ticksOf(Segment::Major), d.pixels(valuesFrom(20, 80, 10)));
             EXPECT_EQ(d.labels(), texts({"20", "30", "40", "50", "60", "70", "80"}));
         }},
        {"0..0.5: probe 40 needs two decimals, probe 48 gives majors of 0.1 with one", Pass::Above, 0, 0.5, 300,
         {40, 48}, noTitle, true, 0, 0,
         [](const Drawing& d) {
             // The end 0.5 rounds half up to 1, which ends in 1 and is kept. It is measured first
             // with one decimal and then, as the first answer leads to a finer format, again with
             // two.
             ASSERT_EQ(d.recorder.probes.size(), 2u);
             EXPECT_EQ(d.recorder.probes[0].text, "1.0");
             EXPECT_EQ(d.recorder.probes[1].text, "1.00");
             // Accumulated minor steps pass 0.5 by a rounding error, so the
             // last tick is 0.49.
             ASSERT_EQ(d.ticks().size(), 50u);
             EXPECT_EQ(Drawing::along(*d.ticks()[1]), d.pixel(0.01));
             // With the second size, 300 / 48 leaves room for six labels, each covering at least
             // 0.083. That is more than half of 0.1, so the majors stay 0.1 apart and the mediums
             // lie halfway between them.
             EXPECT_EQ(d.ticksOf(Segment::Medium), d.pixels({0.05, 0.15, 0.25, 0.35, 0.45}));
             EXPECT_EQ(d.labels(), texts({"0.0", "0.1", "0.2", "0.3", "0.4"}));
         }},
        {"a major step halved when the smallest fitting step is below half of it", Pass::Above, 0, 1000, 400, {16},
         noTitle, true, 0, 0,
         [](const Drawing& d) {
             // 25 labels: s = 40, major 50, minor 10, no medium tick (but
             // for the major tick at the end, whose label would pass it).
             EXPECT_EQ(d.ticksOf(Segment::Medium), d.pixels({1000}));
             // Twenty majors, the one medium tick at 1000 and eighty minors make up the 101 ticks
             // from 0 to 1000 in steps of 10.
             EXPECT_EQ(d.ticksOf(Segment::Major), d.pixels(valuesFrom(0, 950, 50)));
             EXPECT_EQ(d.ticks().size(), 101u);
         }},
        {"a value that accumulates to -2.8e-17 reads 0.0", Pass::Above, -0.5, 0.5, 200, {28, 28}, noTitle, true, 0, 0,
         [](const Drawing& d) { EXPECT_EQ(d.labels(), texts({"-0.5", "0.0"})); }},
        {"a start of -1e-12 reads 0.0", Pass::Above, -1e-12, 1, 400, {28, 28}, noTitle, true, 0, 0,
         [](const Drawing& d) {
             ASSERT_FALSE(d.labels().empty());
             EXPECT_EQ(d.labels().front(), "0.0");
         }},
        {"a tiny span stops at 15 decimals", Pass::Above, 0, 1e-20, 400, {}, noTitle, true, 0, 0,
         [](const Drawing& d) {
             ASSERT_FALSE(d.labels().empty());
             // Steps within 1e-20 would need more than twenty decimals. The pattern is anchored at
             // both ends, so a label with a sixteenth decimal or an exponent fails.
             const QRegularExpression fifteen(QStringLiteral("^-?\\d+\\.\\d{15}$"));
             for (const QString& label : d.labels())
                 EXPECT_TRUE(fifteen.match(label).hasMatch()) << label.toStdString();
         }},

        // ---- time steps ----
        {"0..4.8 s, probe 50: ticks of 0.1 s, whole seconds labelled, medium at the halves", Pass::Above, 0, 4.8,
         500, {50}, noTitle, false, 4.8, 0,
         [](const Drawing& d) {
             // The end 4.8 rounds to 5, which does not end in 1, so the probe is one above it.
             EXPECT_EQ(d.recorder.probes.at(0).text, "6");
             EXPECT_EQ(d.titles(), texts({"Time (s)"}));
             EXPECT_EQ(d.painter->titleIndex, timeSeconds);
             EXPECT_EQ(d.ticks().size(), 49u);
             // 500 px hold ten probes of 50, so a label must cover at least 0.48 s. The axis goes
             // to whole seconds here, where the decimal steps of the same range give 0.5.
             EXPECT_EQ(d.ticksOf(Segment::Medium), d.pixels({0.5, 1.5, 2.5, 3.5, 4.5}));
             EXPECT_EQ(d.labels(), texts({"0", "1", "2", "3", "4"}));
         }},
        {"10 minutes, 14 labels: ticks of 10 s, medium at 30 s, whole minutes labelled", Pass::Above, 0, 600, 500,
         {35}, noTitle, false, 600, 0,
         [](const Drawing& d) {
             EXPECT_EQ(d.titles(), texts({"Time (m:s)"}));
             // 600 s in steps of 10 s, both ends included. Index 3 is therefore 30 s and index 6
             // is 60 s, the first labelled minute after 0.
             ASSERT_EQ(d.ticks().size(), 61u);
             EXPECT_EQ(Drawing::along(*d.ticks()[1]), d.pixel(10));
             EXPECT_EQ(d.ticks()[3]->kind, Segment::Medium);
             EXPECT_EQ(d.ticks()[6]->kind, Segment::Major);
             const std::vector<QString> labels = d.labels();
             ASSERT_GE(labels.size(), 3u);
             // Only the first three labels are compared, since how many follow depends on where
             // the title starts and so on the font's widths.
             EXPECT_EQ(std::vector<QString>(labels.begin(), labels.begin() + 3), texts({"0:00", "1:00", "2:00"}));
         }},
        {"a vertical time axis bottom-up starts at the bottom", Pass::BottomUpRotated, 0, 4.8, 500, {50}, noTitle,
         true, 4.8, 0,
         [](const Drawing& d) {
             // Values are drawn in rising order, so the first tick is 0, and bottom-up puts that
             // at the bottom of the axis.
             EXPECT_EQ(Drawing::along(*d.ticks().front()), d.bottom);
             EXPECT_EQ(d.ticksOf(Segment::Medium), d.pixels({0.5, 1.5, 2.5, 3.5, 4.5}));
         }},
        {"the bottom-up decimal entry ignores a time formatter", Pass::DecimalBottomUp, 0, 4.8, 500, {50, 50},
         noTitle, true, 600, 0,
         [](const Drawing& d) {
             EXPECT_EQ(d.recorder.probes.at(0).text, "6");
             // A painter that used its formatter would have put a time row here. The labels show
             // the same: ten probes of 50 need at least 4.8 / 10 = 0.48 per label, which is below
             // half of 1, so the step is 0.5 with one decimal.
             EXPECT_EQ(d.painter->titleIndex, noTitle);
             const std::vector<QString> labels = d.labels();
             ASSERT_GE(labels.size(), 2u);
             EXPECT_EQ(labels[0], "0.0");
             EXPECT_EQ(labels[1], "0.5");
         }},

        // ---- labels and the title ----
        {"linear, labels below: labels reaching the title, or left of x = 0, are dropped, ticks medium", Pass::Below,
         0, 100, 300, {}, frequency, false, 0, 0,
         [](const Drawing& d) {
             ASSERT_EQ(d.titles(), texts({"Frequency (Hz)"}));
             const Recorder::Text& title = d.recorder.titles[0];
             // The title stands at the right end on the same line as the labels, which is why
             // labels near the end have to give way to it.
             EXPECT_EQ(title.origin,
                       QPoint(d.right - d.px().minorTick - d.width("Frequency (Hz)") - 1, d.top + d.px().majorTick));
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_LT(t.origin.x() + d.width(t.text) + d.px().labelGap, d.titleLimit()) << t.text.toStdString();
             ASSERT_FALSE(d.labels().empty());
             EXPECT_EQ(d.labels().front(), "10");
             // The label of 0 would be centred on x = 0 and start left of it, and the label of 100
             // would run into the title. Both are dropped, and their ticks change from Major to
             // Medium.
             EXPECT_EQ(d.kindAt(d.pixel(0)), Segment::Medium);
             EXPECT_EQ(d.kindAt(d.pixel(100)), Segment::Medium);
         }},
        {"linear, labels above: no left-edge test, unit-only title", Pass::Above, 0, 100, 300, {}, frequency, true, 0,
         0,
         [](const Drawing& d) {
             ASSERT_EQ(d.titles(), texts({"Hz"}));
             EXPECT_EQ(d.recorder.titles[0].origin, QPoint(d.right - d.width("Hz") - 1, d.top + 2));
             ASSERT_FALSE(d.recorder.labels.empty());
             EXPECT_EQ(d.recorder.labels.front().text, "0");
             // The label is centred on the tick at x = 0, so half of it lies at negative x. Here
             // it is kept, unlike with labels below the baseline.
             EXPECT_LT(d.recorder.labels.front().origin.x(), 0);
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_LT(t.origin.x() + d.width(t.text) + d.px().labelGap, d.titleLimit()) << t.text.toStdString();
         }},
        {"turned labels keep below the turned title", Pass::Rotated, 0, 100, 300, {}, frequency, false, 0, 0,
         [](const Drawing& d) {
             ASSERT_EQ(d.titles(), texts({"Frequency (Hz)"}));
             EXPECT_EQ(d.recorder.titles[0].origin, QPoint(d.right - d.px().majorTick, d.top + 2));
             EXPECT_TRUE(d.recorder.titles[0].turned);
             // The turned title covers its text width downwards from the top. On this top-down
             // axis the low values lie under it, so it is the label of 0 that is dropped.
             const int limit = d.top + d.width("Frequency (Hz)") + d.px().labelGap;
             ASSERT_FALSE(d.recorder.labels.empty());
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_GT(t.origin.y(), limit) << t.text.toStdString();
             EXPECT_EQ(d.kindAt(d.pixel(0)), Segment::Medium);
         }},
        {"\"dB\" unit-only: no title, labels up to the end", Pass::Below, 0, 100, 300, {}, decibels, true, 0, 0,
         [](const Drawing& d) {
             EXPECT_TRUE(d.titles().empty());
             ASSERT_FALSE(d.labels().empty());
             // The row has no unit, so no title line is drawn, but the end of the axis still
             // limits the labels: "100" centred on it would reach past, which leaves "90" as the
             // last.
             EXPECT_EQ(d.labels().back(), "90");
         }},
        {"\"First Resonance Frequency\" bottom-up: three lines", Pass::BottomUp, 0, 100, 300, {}, firstResonance,
         false, 0, 0,
         [](const Drawing& d) {
             ASSERT_EQ(d.titles(), texts({"First", "Resonance", "Frequency"}));
             // Moves down by the height of each title line, so after the loop it is the lower edge
             // of the title, which the labels must stay below.
             int y = d.top;
             for (const Recorder::Text& t : d.recorder.titles) {
                 EXPECT_EQ(t.origin, QPoint(d.right - d.px().mediumTick - 2 - d.width(t.text), y));
                 y += d.height(t.text);
             }
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_GT(t.origin.y(), y) << t.text.toStdString();
             // Bottom-up puts 100 at the top, under the title, so its label is dropped and its
             // tick becomes Medium.
             EXPECT_EQ(d.kindAt(d.pixel(100)), Segment::Medium);
         }},
        {"\"First Resonance Frequency\" unit-only bottom-up: its unit and third word", Pass::BottomUp, 0, 100, 300, {},
         firstResonance, true, 0, 0,
         [](const Drawing& d) { EXPECT_EQ(d.titles(), texts({"Resonance", "Frequency"})); }},
        {"\"First Resonance Frequency\" top-down: two lines", Pass::TopDown, 0, 100, 300, {}, firstResonance, false, 0,
         0,
         [](const Drawing& d) {
             ASSERT_EQ(d.titles(), texts({"First", "Resonance"}));
             // Both lines end at the same x, just where the major ticks have their tips, so each
             // line's origin depends on its own width.
             EXPECT_EQ(d.recorder.titles[0].origin, QPoint(d.right - d.px().majorTick - d.width("First"), d.top));
             EXPECT_EQ(d.recorder.titles[1].origin,
                       QPoint(d.right - d.px().majorTick - d.width("Resonance"), d.top + d.height("First")));
             EXPECT_EQ(Drawing::along(*d.ticks().front()), d.top); // top-down: 0 at the top
         }},

        // ---- logarithmic axes ----
        {"log 50..5000 Hz: three decades, lowest tick 50, 100 and 1000 once", Pass::LogBelow, 50, 5000, 400, {},
         noTitle, true, 0, 0,
         [](const Drawing& d) {
             ASSERT_EQ(d.recorder.decades.size(), 3u);
             // The outer decades are cut to the range: the first starts at 50 and the last ends at
             // 5000, while the candidates remain full powers of ten.
             const double expected[3][3] = {{50, 100, 10}, {100, 1000, 100}, {1000, 5000, 1000}};
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(d.recorder.decades[i].lo, expected[i][0]);
                 EXPECT_EQ(d.recorder.decades[i].hi, expected[i][1]);
                 EXPECT_EQ(d.recorder.decades[i].candidate, expected[i][2]);
             }
             EXPECT_EQ(d.converter.frequencyToPixel(50), 0);
             int lowest = 1 << 30;
             for (const Recorder::Seg* s : d.ticks())
                 lowest = std::min(lowest, Drawing::along(*s));
             EXPECT_EQ(lowest, d.pixel(50));
             // 100 ends one decade and starts the next, as does 1000, so drawing the lower end of
             // each decade would put two ticks there.
             EXPECT_EQ(d.countAt(d.pixel(100)), 1);
             EXPECT_EQ(d.countAt(d.pixel(1000)), 1);
             // The tops of the full decades are labelled; the range's end
             // would reach past the axis's end, where an empty title still
             // sets the limit.
             const std::vector<QString> labels = d.labels();
             for (const char* top : {"1000", "100"})
                 EXPECT_NE(std::find(labels.begin(), labels.end(), QString(top)), labels.end()) << top;
             EXPECT_EQ(std::find(labels.begin(), labels.end(), QStringLiteral("5000")), labels.end());
             // Each label is read back as a number and must be centred on that number's pixel,
             // which ties the text to its position.
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_EQ(t.origin.x() + (d.width(t.text) >> 1), d.pixel(t.text.toDouble()));
         }},
        {"log, one decade: its lowest tick drawn", Pass::LogBelow, 200, 900, 400, {}, noTitle, true, 0, 0,
         [](const Drawing& d) {
             ASSERT_EQ(d.recorder.decades.size(), 1u);
             // The range 200..900 lies inside the decade that starts at 100, so the candidate is
             // below the first tick drawn. Both ends of the range get a tick of their own.
             EXPECT_EQ(d.recorder.decades[0].candidate, 100);
             EXPECT_EQ(d.countAt(d.pixel(200)), 1);
             EXPECT_EQ(d.countAt(d.pixel(900)), 1);
         }},
        {"log: labels reaching the title dropped, tick short", Pass::LogBelow, 50, 5000, 400, {}, frequency, false, 0,
         0,
         [](const Drawing& d) {
             const std::vector<QString> labels = d.labels();
             EXPECT_EQ(std::find(labels.begin(), labels.end(), QString("5000")), labels.end());
             // The tick stays in place when its label gives way to the title; it is only drawn
             // shorter, in the logarithmic axis's own class.
             EXPECT_EQ(d.kindAt(d.pixel(5000)), Segment::ShortMajor);
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_LT(t.origin.x() + d.width(t.text), d.titleLimit()) << t.text.toStdString();
             EXPECT_FALSE(labels.empty());
         }},
        {"log vertical: bottom-up, labels below the three-line title", Pass::LogVertical, 50, 5000, 400, {},
         frequency, false, 0, 0,
         [](const Drawing& d) {
             EXPECT_EQ(d.titles(), texts({"Frequency", "(Hz)"}));
             // The third word of this title is empty and adds no line, so the title is as high as
             // its two recorded lines.
             const int limit = d.height("Frequency") + d.height("(Hz)");
             ASSERT_FALSE(d.recorder.labels.empty());
             for (const Recorder::Text& t : d.recorder.labels) {
                 EXPECT_GT(t.origin.y(), limit) << t.text.toStdString();
                 EXPECT_EQ(t.origin.y() + (d.height(t.text) >> 1), d.pixel(t.text.toDouble()));
             }
             EXPECT_EQ(d.countAt(d.bottom), 1); // 50 at the bottom
         }},
        {"log vertical, turned labels", Pass::LogRotated, 50, 5000, 400, {}, frequency, false, 0, 0,
         [](const Drawing& d) {
             // A turned title is drawn whole on one line, not split into words as above horizontal
             // labels.
             EXPECT_EQ(d.titles(), texts({"Frequency (Hz)"}));
             ASSERT_FALSE(d.recorder.labels.empty());
             for (const Recorder::Text& t : d.recorder.labels)
                 EXPECT_EQ(t.origin.y() + (d.width(t.text) >> 1), d.pixel(t.text.toDouble()));
         }},

        // ---- ranges with no ticks: baseline and title only ----
        {"empty range", Pass::Below, 5, 5, 300, {}, frequency, false, 0, 0,
         [](const Drawing& d) {
             expectNothingButBaseline(d);
             EXPECT_EQ(d.titles().size(), 1u);
         }},
        {"inverted range", Pass::TopDown, 10, 0, 300, {}, frequency, false, 0, 0, expectNothingButBaseline},
        {"not finite start", Pass::Above, notANumber, 10, 300, {}, frequency, false, 0, 0, expectNothingButBaseline},
        {"not finite end", Pass::Rotated, 0, inf, 300, {}, frequency, false, 0, 0, expectNothingButBaseline},
        {"too short for one label", Pass::Below, 0, 100, 10, {}, noTitle, true, 0, 0, expectNothingButBaseline},
        {"time axis, empty range", Pass::Above, 3, 3, 300, {}, noTitle, true, 3, 0, expectNothingButBaseline},
        {"log from 0", Pass::LogBelow, 0, 5000, 300, {}, frequency, false, 0, 0, expectNothingButBaseline},
        {"log, not finite", Pass::LogVertical, 50, notANumber, 300, {}, frequency, false, 0, 0, expectNothingButBaseline},
        {"log, inverted", Pass::LogRotated, 5000, 50, 300, {}, frequency, false, 0, 0, expectNothingButBaseline},

        // ---- the constants at 144 dpi ----
        {"constants at 144 dpi", Pass::Below, 13, 87, 400, {}, noTitle, true, 0, 144,
         [](const Drawing& d) {
             const AxisPixelConstants& px = d.px();
             // The order matches the wanted values below, and the number in a failure message is
             // the index into both.
             const int got[] = {px.minorTick,   px.mediumTick,    px.majorTick,    px.shortMajorTick,
                                px.labelGap,    px.stepSpacing,   px.smallLabelGap, px.rotatedExtra,
                                px.bandMargin,  px.bottomMargin};
             // 144 dpi is one and a half times 96. The rotated extra, 9.332 at 192 dpi, becomes
             // 6.999 and rounds to 7; the bottom margin, 2.8 at 192 dpi, becomes 2.1 and rounds to
             // 2.
             const int want[] = {2, 3, 5, 3, 5, 6, 2, 7, 6, 2};
             for (int i = 0; i < 10; ++i)
                 EXPECT_EQ(got[i], want[i]) << "constant " << i;
             EXPECT_EQ(AxisLabelPainter::rotatedLabelExtraWidth(), 7);
             EXPECT_EQ(d.recorder.segments.at(0).from.y(), d.bottom - QFontMetrics(d.painter->font).height() - 6);
             // The end 87 gives the probe 88, and 6 is the step spacing at this resolution.
             EXPECT_EQ(d.recorder.probes.at(0).measured, d.width("88") + 6);
             EXPECT_FALSE(d.ticksOf(Segment::Minor).empty());
             EXPECT_FALSE(d.ticksOf(Segment::Major).empty());
         }},
        {"labels above at 144 dpi", Pass::Above, 0, 100, 400, {}, noTitle, true, 0, 144,
         [](const Drawing& d) { EXPECT_FALSE(d.ticksOf(Segment::Medium).empty()); }},
    };
    // The resolution must be set before draw() and last through the checks, because px() reads the
    // shared constants again each time. The drawing is destroyed first and the old resolution
    // comes back after it, before the next case.
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedAxisDpi dpi(c.dpi);
        const std::unique_ptr<Drawing> d = draw(c);
        expectFrame(*d);
        c.check(*d);
    }
}

// With a pointer to the pixel constants taken before, a later computation
// must show through it; and after the test's resolution is undone the
// constants are those of the screen again.
TEST(AxisLabelPainterTest, PixelConstantsFollowTheResetHook)
{
    // A copy, not a reference, since the constants are recomputed in place and a reference would
    // show the new values.
    const AxisPixelConstants before = AxisLabelPainter::pixelConstants();
    {
        // The block ends the scope's lifetime, so the comparisons after it see the constants of
        // the restored resolution.
        ScopedAxisDpi dpi(192);
        EXPECT_EQ(AxisLabelPainter::pixelConstants().majorTick, 6);
        EXPECT_EQ(AxisLabelPainter::pixelConstants().rotatedExtra, 9); // lrint(9.332)
        EXPECT_EQ(AxisLabelPainter::pixelConstants().bottomMargin, 3); // lrint(2.8)
        // Computed once: a change of resolution without the hook keeps them.
        DpiScale::setDpiForTesting(96, 96);
        EXPECT_EQ(AxisLabelPainter::pixelConstants().majorTick, 6);
    }
    EXPECT_EQ(AxisLabelPainter::pixelConstants().majorTick, before.majorTick);
    EXPECT_EQ(AxisLabelPainter::pixelConstants().rotatedExtra, before.rotatedExtra);
}

namespace {

// The expected row of the title table. The unit is the second word without its round brackets, and
// empty when there is no second word. A null probe leaves the probe text unchecked.
struct TitleRow
{
    int index;
    const char* full;
    const char* first;
    const char* second;
    const char* third;
    const char* unit;
    const char* probe;
};

void expectRow(const TitleRow& row)
{
    SCOPED_TRACE(row.full);
    const AxisTitle& t = AxisTitleTable::title(row.index);
    // The full title is compared as it is stored, white space included; only the words split from
    // it are trimmed.
    EXPECT_EQ(t.full, QString::fromUtf8(row.full));
    EXPECT_EQ(t.first, QString::fromUtf8(row.first));
    EXPECT_EQ(t.second, QString::fromUtf8(row.second));
    EXPECT_EQ(t.third, QString::fromUtf8(row.third));
    EXPECT_EQ(t.unit, QString::fromUtf8(row.unit));
    if (row.probe) {
        EXPECT_EQ(t.probe, QString::fromUtf8(row.probe));
    }
}

} // namespace

TEST(AxisLabelPainterTest, TitleTableSplitsTheTitlesIntoWords)
{
    // The table is shared by all painters and kept once built, so it is rebuilt by force and does
    // not depend on which test ran before.
    AxisLabelPainter::buildTitleTable(true);
    const TitleRow rows[] = {
        {0, "Time (s)", "Time", "(s)", "", "s", "00.000"},
        {1, "Time (m:s)", "Time", "(m:s)", "", "m:s", "00:00.000"},
        {2, "Time (h:m:s)", "Time", "(h:m:s)", "", "h:m:s", "10:00:00.000"},
        {3, "Frequency (Hz)", "Frequency", "(Hz)", "", "Hz", "200000"},
        {4, "Intensity (dB)", "Intensity", "(dB)", "", "dB", "-144"},
        {5, "dB", "dB", "", "", "", "-144"},
        {6, "Amplitude", "Amplitude", "", "", "", "-1.00"},
        {7, "First Resonance Frequency", "First", "Resonance", "Frequency", "Resonance", "9999"},
        {8, "Second Resonance Frequency", "Second", "Resonance", "Frequency", "Resonance", "9999"},
        {9, "Time (ms)", "Time", "(ms)", "", "ms", "00000.00"},
        {10, "Contact Quotient", "Contact", "Quotient", "", "Quotient", "1.00"},
    };
    for (const TitleRow& row : rows)
        expectRow(row);
}

TEST(AxisLabelPainterTest, LanguageChangeReplacesEveryWordOfEveryRow)
{
    // Built before the translator is installed, so that the unforced call below meets a finished
    // table in the source language.
    AxisLabelPainter::buildTitleTable(true);
    // A few titles in another language, words in odd white space.
    TableTranslator german({{nullptr, "First Resonance Frequency", QStringLiteral("Erste  \tFrequenz")},
                            {nullptr, "Frequency (Hz)", QStringLiteral("Frequenz")},
                            {nullptr, "Time (s)", QStringLiteral(" Zeit   [s]  (Sek.) extra ")}});
    QCoreApplication::installTranslator(&german);
    // Built already: without force nothing changes.
    AxisLabelPainter::buildTitleTable(false);
    expectRow({3, "Frequency (Hz)", "Frequency", "(Hz)", "", "Hz", nullptr});
    AxisLabelPainter::buildTitleTable(true);
    // The second title splits at its blanks into Zeit, [s], (Sek.) and extra. The first three fill
    // the words and the fourth is ignored; the unit is the second word, and its square brackets
    // stay because only round ones are removed.
    const TitleRow translated[] = {
        {3, "Frequenz", "Frequenz", "", "", "", "200000"},
        {0, " Zeit   [s]  (Sek.) extra ", "Zeit", "[s]", "(Sek.)", "[s]", nullptr},
        {10, "Contact Quotient", "Contact", "Quotient", "", "Quotient", nullptr},
    };
    for (const TitleRow& row : translated)
        expectRow(row);
    // Split at blanks only, each word trimmed of tabs too; the old third
    // word is gone.
    expectRow({7, "Erste  \tFrequenz", "Erste", "Frequenz", "", "Frequenz", nullptr});
    // The translator has to go before the rebuild, or the table would be filled with the
    // translated titles again and later tests would find them.
    QCoreApplication::removeTranslator(&german);
    AxisLabelPainter::buildTitleTable(true);
    expectRow({7, "First Resonance Frequency", "First", "Resonance", "Frequency", "Resonance", nullptr});
}

TEST(AxisLabelPainterTest, SizesFollowTheFontAndTheTitle)
{
    AxisLabelPainter::buildTitleTable(true);
    LinearMapping mapping;
    // No converter is given, which is enough for the sizes and for linear axes.
    AxisLabelPainter painter(&mapping, nullptr);
    painter.applyFontAndColor();
    const QFontMetrics metrics(painter.font);
    const AxisPixelConstants& px = AxisLabelPainter::pixelConstants();
    // The area is wider than its widest text by this much: four pixels scaled to the resolution
    // and rounded up, plus a major tick.
    const int extra = static_cast<int>(std::ceil(DpiScale::instance()->scaleX(4.0))) + px.majorTick;
    const auto widest = [&](std::initializer_list<const char*> words) {
        int w = 0;
        for (const char* word : words)
            w = std::max(w, metrics.boundingRect(QString::fromUtf8(word)).width());
        return w;
    };

    EXPECT_EQ(painter.fontHeight(), metrics.height());
    EXPECT_EQ(painter.cachedFontHeight, metrics.height());
    // Rounded half up, so a font height of 15 gives 22.5 and then 23.
    EXPECT_EQ(painter.horizontalAxisHeight(), static_cast<int>(roundHalfUp(1.5 * metrics.height())));
    EXPECT_EQ(painter.horizontalAxisTop(100), 100 - metrics.height() - px.bandMargin);
    EXPECT_EQ(painter.pen.color(), ColorTable::getQColor(ColorTable::ScaleTicks));

    struct SizeCase
    {
        int titleIndex;
        bool unitOnly;
        std::initializer_list<const char*> words;
    };
    // The width is that of the widest among the first two title words, or the unit alone, and the
    // probe text. The third word does not count, and a row without a unit leaves just its probe.
    const SizeCase cases[] = {
        {frequency, false, {"Frequency", "(Hz)", "200000"}},
        {frequency, true, {"Hz", "200000"}},
        {firstResonance, false, {"First", "Resonance", "9999"}},
        {decibels, true, {"-144"}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.titleIndex);
        painter.titleIndex = c.titleIndex;
        EXPECT_EQ(painter.getLabelAreaWidth(c.unitOnly), widest(c.words) + extra);
    }
}

namespace {

bool inkIn(const QImage& image, const QRect& box)
{
    // Clipping lets a caller pass a box that reaches outside the image. If nothing is left, the
    // loops do not run and the answer is false.
    const QRect r = box.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

} // namespace

// Turned labels and titles read downwards and lie left of their origin:
// the ink is there, and nothing lies beyond the baseline.
TEST(AxisLabelPainterTest, TurnedLabelsReadDownwardsLeftOfTheirOrigin)
{
    AxisLabelPainter::buildTitleTable(true);
    const int right = 60;
    const int bottom = 300;
    LinearMapping mapping(0.0, 100.0, 0.0, bottom);
    AxisLabelPainter painter(&mapping, nullptr);
    painter.applyFontAndColor();
    painter.titleIndex = frequency;
    Recorder recorder;
    painter.setRecorder(&recorder);
    QImage image(120, bottom + 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The QPainter ends with this block, before the image is saved and its pixels are read.
        QPainter qp(&image);
        painter.drawVerticalAxis(&qp, 0, right, 0, bottom, 0.0, 100.0, true, true);
    }
    GlTestSupport::saveTestImage(image, QStringLiteral("axis-turned-labels"));

    // Starts one pixel right of the baseline at x = 60 and covers the image's full height, so a
    // text turned the wrong way round would show here.
    EXPECT_FALSE(inkIn(image, QRect(right + 1, 0, 120 - right, bottom + 20)));
    const QFontMetrics metrics(painter.font);
    ASSERT_FALSE(recorder.labels.empty());
    std::vector<Recorder::Text> turned = recorder.labels;
    // The title is drawn turned as well and follows the same rule, so it is checked along with the
    // labels.
    turned.push_back(recorder.titles.at(0));
    for (const Recorder::Text& t : turned) {
        SCOPED_TRACE(t.text.toStdString());
        const int w = metrics.boundingRect(t.text).width();
        const int h = metrics.height();
        // Left of the origin (ticks reach no further left than one pixel
        // before it), over the text's length downwards.
        EXPECT_TRUE(inkIn(image, QRect(t.origin.x() - h, t.origin.y(), h - 1, w)));
    }
}

// All passes side by side on one image, to look at.
TEST(AxisLabelPainterTest, GalleryShot)
{
    AxisLabelPainter::buildTitleTable(true);
    QImage image(760, 460, QImage::Format_ARGB32);
    image.fill(ColorTable::getQColor(ColorTable::ScaleBackground));
    LinLogConverter log;
    log.setScaleMode(LinLogConverter::Logarithmic, false);
    log.setRange(50.0, 5000.0, false);
    FrameNumberFormatter seconds(4.8, true);
    FrameNumberFormatter minutes(600.0, true);
    LinearMapping mapping;
    AxisLabelPainter painter(&mapping, &log);
    painter.applyFontAndColor();
    AxisLabelPainter timePainter(&mapping, &log, &seconds);
    timePainter.applyFontAndColor();
    AxisLabelPainter minutePainter(&mapping, &log, &minutes);
    minutePainter.applyFontAndColor();
    QPainter qp(&image);
    const int h = painter.horizontalAxisHeight();

    // y is the bottom of the current band, and each axis moves it down by a band height and a gap
    // of 4. The mapping is shared by the three painters, so it is set again whenever the range
    // changes.
    int y = h + 4;
    mapping.set(0.0, 4.8, 300.0, 750.0);
    timePainter.drawHorizontalAxis(&qp, 300, 750, y, 0.0, 4.8, false);
    y += h + 4;
    timePainter.drawHorizontalAxis(&qp, 300, 750, y, 0.0, 4.8, true);
    y += h + 4;
    mapping.set(0.0, 600.0, 300.0, 750.0);
    minutePainter.drawHorizontalAxis(&qp, 300, 750, y, 0.0, 600.0, true);
    y += h + 4;
    mapping.set(-0.5, 0.5, 300.0, 750.0);
    painter.titleIndex = 6;
    painter.drawHorizontalAxis(&qp, 300, 750, y, -0.5, 0.5, true);
    y += h + 4;
    // Logarithmic axes are placed by the converter and not by the mapping, so its extent must
    // equal the axis length: 750 - 300 = 450 here, and 450 - 10 = 440 for the vertical ones below.
    log.setPixelExtent(450);
    painter.titleIndex = frequency;
    painter.drawHorizontalLogAxis(&qp, 300, 750, y, 50.0, 5000.0);

    log.setPixelExtent(440);
    // Left and right edge of each vertical axis; the right edge is where its baseline runs.
    const int vertical[][2] = {{0, 50}, {60, 110}, {120, 190}, {200, 260}, {270, 290}};
    mapping.set(-50.0, 0.0, 10.0, 450.0);
    painter.titleIndex = 4;
    painter.drawVerticalAxis(&qp, vertical[0][0], vertical[0][1], 10, 450, -50.0, 0.0, true, true);
    painter.drawVerticalBottomUpAxis(&qp, vertical[1][0], vertical[1][1], 10, 450, -50.0, 0.0, false, 60.0);
    painter.titleIndex = frequency;
    painter.drawVerticalLogAxis(&qp, vertical[2][0], vertical[2][1], 10, 450, 50.0, 5000.0, false);
    painter.drawVerticalLogAxis(&qp, vertical[3][0], vertical[3][1], 10, 450, 50.0, 5000.0, true);
    // Ends the drawing before the image is saved; the one thing checked here is that saving gave a
    // result.
    qp.end();
    EXPECT_FALSE(GlTestSupport::saveTestImage(image, QStringLiteral("axis-label-painter")).isEmpty());
}

// The painter keeps the text boxes it measured between drawings: a font
// change in between must not leave labels placed by the old font's widths.
TEST(AxisLabelPainterTest, LabelsFollowAFontChangeBetweenDrawings)
{
    LinearMapping mapping(0.0, 100.0, 0.0, 400.0);
    AxisLabelPainter painter(&mapping, nullptr);
    painter.applyFontAndColor();
    painter.titleIndex = decibels;
    painter.unitOnlyTitles = true;
    QImage image(420, 80, QImage::Format_ARGB32);
    // The same painter draws both sizes, so boxes kept from 8 points would still be there at 20.
    // If a label 14 px wide grew to 35 but kept its old box, it would be placed 17 - 7 = 10 px off
    // its tick.
    for (const int points : {8, 20}) {
        SCOPED_TRACE(points);
        painter.font.setPointSize(points);
        Recorder recorder;
        painter.setRecorder(&recorder);
        QPainter qp(&image);
        painter.drawHorizontalAxis(&qp, 0, 400, 60, 0.0, 100.0, false);
        // Read after the drawing, because the painter leaves its axis font set in the QPainter and
        // these are then the metrics of the size in use.
        const QFontMetrics metrics = qp.fontMetrics();
        ASSERT_FALSE(recorder.labels.empty());
        for (const Recorder::Text& t : recorder.labels) {
            const int anchor = t.origin.x() + (metrics.boundingRect(t.text).width() >> 1);
            EXPECT_EQ(anchor, roundToInt32(mapping.map(t.text.toDouble()))) << t.text.toStdString();
        }
    }
}

namespace {

// The box a recorded label covers: turned labels read downwards from their
// origin and lie left of it.
QRect recordedLabelBox(const Recorder::Text& t, const QFontMetrics& metrics)
{
    const QRect box = metrics.boundingRect(t.text);
    // Turning swaps width and height. A text box of 30 by 12 with its origin at (55, 100) covers x
    // from 43 for 12 px and y from 100 for 30 px.
    return t.turned ? QRect(t.origin.x() - box.height(), t.origin.y(), box.height(), box.width())
                    : QRect(t.origin, box.size());
}

} // namespace

// Whichever font "Arial" resolves to on a machine, the labels of one axis
// never run into each other: the collision rules go by the boxes of the
// texts they draw. The axis font is drawn narrow, as it comes and wide, so
// that the check holds for other metrics than the installed font's, over
// many lengths and ranges of every log and linear layout.
TEST(AxisLabelPainterTest, NoTwoLabelsOverlapWhateverTheFontsWidths)
{
    AxisLabelPainter::buildTitleTable(true);
    struct Range
    {
        double start;
        double end;
    };
    const Range logRanges[] = {{50, 5000}, {20, 20000}, {80, 1200}, {30, 400}, {100, 8000}};
    // Includes a range below zero and one whose end is not a multiple of a round step, so labels
    // of different widths and minus signs take part.
    const Range linearRanges[] = {{0, 5000}, {0, 100}, {-60, 0}, {0, 22050}};
    const Pass passes[] = {Pass::LogBelow, Pass::LogVertical, Pass::LogRotated, Pass::Below,
                           Pass::Above,    Pass::Rotated,     Pass::TopDown,    Pass::BottomUp,
                           Pass::BottomUpRotated};
    int labelsChecked = 0;
    // Percent of the font's normal width.
    for (const int stretch : {70, 100, 130}) {
        for (const Pass pass : passes) {
            const bool log = isLog(pass);
            const std::vector<Range> ranges = log ? std::vector<Range>(std::begin(logRanges), std::end(logRanges))
                                                  : std::vector<Range>(std::begin(linearRanges),
                                                                       std::end(linearRanges));
            for (const Range& range : ranges) {
                // Steps by 29 px from 90 to 612, nineteen lengths, so labels meet the title and
                // the axis ends in many different positions.
                for (int length = 90; length <= 620; length += 29) {
                    const PaintCase c{"sweep", pass, range.start, range.end, length, {}, frequency, false, 0, 0,
                                      nullptr};
                    // The painter is made as draw() makes it, with the font
                    // stretched before the drawing.
                    std::unique_ptr<Drawing> d = draw(c);
                    d->painter->font.setStretch(stretch);
                    // draw() has already made one drawing with the unstretched font. Its records
                    // are dropped, or its labels would be compared with the new ones at nearly the
                    // same places.
                    d->recorder = Recorder();
                    d->painter->setRecorder(&d->recorder);
                    {
                        QPainter qp(&d->image);
                        drawPass(*d, qp);
                    }
                    // Taken from the painter's font, which is stretched by now, so the boxes have
                    // the widths that were just drawn.
                    const QFontMetrics metrics = d->metrics();
                    const std::vector<Recorder::Text>& labels = d->recorder.labels;
                    labelsChecked += static_cast<int>(labels.size());
                    // Compares each pair once and not only neighbours, since the recorded order
                    // need not be the order along the axis.
                    for (size_t i = 0; i < labels.size(); ++i)
                        for (size_t j = i + 1; j < labels.size(); ++j)
                            EXPECT_FALSE(recordedLabelBox(labels[i], metrics)
                                             .intersects(recordedLabelBox(labels[j], metrics)))
                                << "stretch " << stretch << ", pass " << static_cast<int>(pass) << ", "
                                << range.start << ".." << range.end << " over " << length << " px: "
                                << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
                }
            }
        }
    }
    // Without labels there would be no pairs and the sweep would pass unnoticed. It makes 2223
    // checked drawings: 39 combinations of pass and range, 19 lengths and 3 stretches.
    EXPECT_GT(labelsChecked, 1000) << "the sweep drew labels";
}
