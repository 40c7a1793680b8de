#include "Axes/AxisLabelPainter.h"
#include "Analysis/LinLogConverter.h"
#include "Axes/AxisTickStep.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/LinearMapping.h"
#include "Text/Format.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include <QFontMetrics>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

AxisPixelConstants constants;
bool constantsKnown = false;

// The labels are written into a buffer of this many characters.
const int labelCapacity = 64;
// A step choice measures its probe at most this often.
const int maxProbes = 4;
// Text boxes kept between drawings, at most; then they are measured anew.
const int maxKeptBoxes = 512;

using Segment = AxisPaintRecorder::Segment;

bool isRange(double start, double end)
{
    return std::isfinite(start) && std::isfinite(end) && end > start;
}

} // namespace

// How the linear passes place their labels and title.
enum class LinearLayout {
    LabelsBelow, // horizontal, baseline at the band top, labels under it
    LabelsAbove, // horizontal, baseline near the band bottom, labels over it
    Rotated,     // vertical, labels and title reading downwards
    TwoLines,    // vertical top-down, horizontal labels, title of two lines
    ThreeLines   // vertical bottom-up, horizontal labels, title of up to three lines
};

// The state of one drawing operation, on the stack of the operation.
struct AxisDrawState
{
    AxisDrawState(AxisLabelPainter& owner, QPainter* painter, int left, int right, int top, int bottom)
        : owner(owner), painter(painter), px(AxisLabelPainter::pixelConstants()),
          metrics(preparedMetrics(owner, painter)), ascent(metrics.ascent()), left(left),
          right(right), top(top), bottom(bottom), height(bottom - top), width(right - left),
          unitOnlyTitles(owner.unitOnlyTitles), recorder(owner.recorder), deviceBottom(deviceHeight(painter))
    {
        owner.lines.clear();
        AxisLabelPainter::TextBoxes& boxes = owner.textBoxes;
        const int dpi = painter->device() ? painter->device()->logicalDpiY() : 0;
        if (boxes.dpi != dpi || !(boxes.font == owner.font) || boxes.boxes.size() > maxKeptBoxes) {
            boxes.boxes.clear();
            boxes.dpi = dpi;
            boxes.font = owner.font;
        }
    }

    // The height of the QPainter's device in its own (logical) pixels;
    // images and pixmaps count device pixels.
    static int deviceHeight(QPainter* painter)
    {
        QPaintDevice* device = painter->device();
        if (!device)
            return 0;
        const int type = device->devType();
        if (type == QInternal::Image || type == QInternal::Pixmap)
            return static_cast<int>(device->height() / std::max(1.0, device->devicePixelRatioF()));
        return device->height();
    }

    // A label centred on a tick near an end of a vertical axis would run
    // over the edge of the image and be cut: its box (start, extent along
    // the axis) is moved inside the image.
    int keepInsideVertically(int start, int extent) const
    {
        if (deviceBottom > 0 && start + extent > deviceBottom)
            start = deviceBottom - extent;
        return std::max(start, 0);
    }

    // Pen colour "ScaleFont" and the axis font; the metrics are the
    // QPainter's with that font.
    static QFontMetrics preparedMetrics(AxisLabelPainter& owner, QPainter* painter)
    {
        painter->setPen(QPen(ColorTable::getQColor(ColorTable::ScaleFont)));
        painter->setFont(owner.font);
        return painter->fontMetrics();
    }

    // The bounding box of a text in the axis font on this device. The
    // same labels come back at every repaint of a scrolling axis, so the
    // boxes are kept between drawings while font and device resolution
    // stay.
    QRect measure(const QString& text)
    {
        AxisLabelPainter::TextBoxes& boxes = owner.textBoxes;
        const auto found = boxes.boxes.constFind(text);
        if (found != boxes.boxes.constEnd())
            return found.value();
        const QRect box = metrics.boundingRect(text);
        boxes.boxes.insert(text, box);
        return box;
    }

    void addSegment(Segment kind, const QPointF& from, const QPointF& to)
    {
        owner.lines.push_back(from);
        owner.lines.push_back(to);
        if (recorder)
            recorder->segment(kind, from, to);
    }

    // The collected segments, after the texts: a segment whose ends compare
    // equal is a point.
    void flushLines()
    {
        const std::vector<QPointF>& lines = owner.lines;
        QVector<QLineF> segments;
        QVector<QPointF> points;
        segments.reserve(static_cast<int>(lines.size() / 2));
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
            if (lines[i] == lines[i + 1])
                points.append(lines[i]);
            else
                segments.append(QLineF(lines[i], lines[i + 1]));
        }
        if (!segments.isEmpty())
            painter->drawLines(segments);
        if (!points.isEmpty())
            painter->drawPoints(points.constData(), points.size());
    }

    // A text whose box starts at origin; turned, it reads downwards from
    // origin and lies to the left of it.
    void drawText(const QString& text, const QPoint& origin, bool turned)
    {
        if (!turned) {
            painter->drawText(origin.x(), origin.y() + ascent, text);
            return;
        }
        painter->save();
        painter->translate(origin);
        painter->rotate(-270.0);
        painter->drawText(0, ascent, text);
        painter->restore();
    }

    void drawLabel(const QPoint& origin, bool turned)
    {
        drawText(label, origin, turned);
        if (recorder)
            recorder->label(label, origin, turned);
    }

    // Title lines of no text draw nothing.
    void drawTitleLine(const QString& text, const QPoint& origin, bool turned)
    {
        if (text.isEmpty())
            return;
        drawText(text, origin, turned);
        if (recorder)
            recorder->titleLine(text, origin, turned);
    }

    void formatLabel(double value, bool timeLabels)
    {
        if (timeLabels)
            owner.timeFormatter->format(label, labelCapacity, decimals, value, false);
        else if (decimals > 0)
            label = formatW("%.*f", decimals, value);
        else
            label = formatW("%d", roundToInt32(value));
    }

    const AxisTitle& title() const { return AxisTitleTable::title(owner.titleIndex); }
    QString singleLineTitle() const { return unitOnlyTitles ? title().unit : title().full; }

    void drawLinear(LinearLayout layout, bool bottomUp, bool timeLabels, double start, double end);
    bool chooseStep(AxisTickStep& step, LinearLayout layout, bool timeLabels, double start, double end);
    void drawTitle(LinearLayout layout);
    void drawStackedTitle(int lineEnd, bool withThirdWord);

    void drawLog(bool vertical, bool rotatedLabels, double start, double end);
    void drawLogDecade(bool vertical, bool rotatedLabels, double lo, double hi, double candidate, bool skipLowest,
                       int spacing);
    int logPixel(bool vertical, double value) const;

    AxisLabelPainter& owner;
    QPainter* painter;
    const AxisPixelConstants& px;
    QFontMetrics metrics;
    int ascent;
    int left;
    int right;
    int top;
    int bottom;
    int height;
    int width;
    int baseline = 0;
    int decimals = 0;
    int titleLimit = 0; // 0: no title drawn yet
    QString label;      // the label being drawn
    bool unitOnlyTitles;
    AxisPaintRecorder* recorder;
    // The last label edge of a logarithmic axis, shared by its decades.
    int lastEdge = 0;
    // The spans along a logarithmic axis of the labels drawn so far: each
    // decade runs from its top down towards the decade below, whose top
    // label it must not reach.
    std::vector<std::pair<int, int>> logLabelSpans;
    // Bottom of the image in the QPainter's pixels (0: unknown).
    int deviceBottom;
    // The span along a vertical linear axis of the label drawn last, empty
    // before the first.
    int lastLabelStart = 0;
    int lastLabelEnd = 0;
};

// ---- linear axes ----

void AxisDrawState::drawLinear(LinearLayout layout, bool bottomUp, bool timeLabels, double start, double end)
{
    const bool horizontal = layout == LinearLayout::LabelsBelow || layout == LinearLayout::LabelsAbove;
    if (layout == LinearLayout::LabelsBelow) {
        baseline = top;
        addSegment(Segment::Baseline, QPointF(left, baseline), QPointF(right, baseline));
    } else if (layout == LinearLayout::LabelsAbove) {
        baseline = bottom - px.bottomMargin;
        addSegment(Segment::Baseline, QPointF(left, baseline), QPointF(right, baseline));
    } else {
        baseline = right;
        addSegment(Segment::Baseline, QPointF(baseline, top), QPointF(baseline, bottom));
    }

    AxisTickStep step;
    const bool ticks = isRange(start, end) && owner.mapping && chooseStep(step, layout, timeLabels, start, end);
    decimals = step.decimals;
    if (timeLabels)
        owner.titleIndex = owner.timeFormatter->getTypeIndex();
    drawTitle(layout);

    if (ticks) {
        const double minor = step.minorStep;
        // Accumulated steps, as many as the range holds and a little slack;
        // a step too small to move the value ends the loop too.
        const double stepsInRange = std::floor((end - step.firstTick) / minor) + 2.0;
        const long maxSteps = static_cast<long>(std::min(stepsInRange, 1.0e6));
        int counter = step.firstCounter;
        double v = step.firstTick;
        for (long i = 0; i < maxSteps && v <= end; ++i) {
            int p = roundToInt32(owner.mapping->map(v));
            if (!horizontal && bottomUp)
                p = bottom - p + top;
            Segment kind = Segment::Minor;
            if (counter == step.mediumIndex) {
                kind = Segment::Medium;
            } else if (counter == step.minorPerMajor) {
                if (std::fabs(v) < 1e-11)
                    v = 0.0;
                formatLabel(v, timeLabels);
                const QRect box = measure(label);
                const int w = box.width();
                const int h = box.height();
                QPoint origin;
                bool fits = false;
                bool turned = false;
                switch (layout) {
                case LinearLayout::LabelsBelow:
                    origin = QPoint(p - (w >> 1), top + px.majorTick);
                    fits = origin.x() >= 0 && origin.x() + w + px.labelGap < titleLimit;
                    break;
                case LinearLayout::LabelsAbove:
                    origin = QPoint(p - (w >> 1), top + 2);
                    fits = origin.x() + w + px.labelGap < titleLimit;
                    break;
                case LinearLayout::Rotated:
                    origin = QPoint(right - px.majorTick, keepInsideVertically(p - (w >> 1), w));
                    fits = origin.y() > titleLimit;
                    turned = true;
                    break;
                case LinearLayout::TwoLines:
                case LinearLayout::ThreeLines:
                    origin = QPoint(right - 1 - px.majorTick - w - 2, keepInsideVertically(p - (h >> 1), h));
                    fits = origin.y() > titleLimit;
                    break;
                }
                // A label moved in from the edge must not run into its
                // neighbour.
                const int extent = layout == LinearLayout::Rotated ? w : h;
                if (fits && !horizontal && lastLabelStart < lastLabelEnd)
                    fits = origin.y() + extent <= lastLabelStart || origin.y() >= lastLabelEnd;
                if (fits) {
                    if (!horizontal) {
                        lastLabelStart = origin.y();
                        lastLabelEnd = origin.y() + extent;
                    }
                    drawLabel(origin, turned);
                    kind = Segment::Major;
                } else {
                    kind = Segment::Medium;
                }
                counter = 0;
            }
            const int length = kind == Segment::Minor ? px.minorTick
                               : kind == Segment::Medium ? px.mediumTick
                                                         : px.majorTick;
            if (horizontal) {
                const int from = layout == LinearLayout::LabelsBelow ? baseline + 1 : baseline - 1;
                const int to = layout == LinearLayout::LabelsBelow ? from + length : from - length;
                addSegment(kind, QPointF(p, from), QPointF(p, to));
            } else {
                addSegment(kind, QPointF(right - 1, p), QPointF(right - 1 - length, p));
            }
            ++counter;
            const double next = v + minor;
            if (!(next > v))
                break;
            v = next;
        }
    }
    flushLines();
}

bool AxisDrawState::chooseStep(AxisTickStep& step, LinearLayout layout, bool timeLabels, double start, double end)
{
    if (timeLabels) {
        step.setRange(start / 60.0, end / 60.0);
        step.setDecimalsForSpan(end - start);
    } else {
        step.setRange(start, end);
    }
    const bool horizontal = layout == LinearLayout::LabelsBelow || layout == LinearLayout::LabelsAbove;
    const bool measureHeight = layout == LinearLayout::TwoLines || layout == LinearLayout::ThreeLines;
    const double length = horizontal ? right - left : bottom - top;
    const int probe = AxisTickStep::probeValue(start, end);
    for (int i = 0; i < maxProbes; ++i) {
        decimals = step.decimals;
        formatLabel(probe, timeLabels);
        const QRect box = measure(label);
        int size = (measureHeight ? box.height() : box.width()) + px.stepSpacing;
        if (recorder)
            size = recorder->probeSize(label, size);
        if (timeLabels ? step.fitMinuteSteps(size, length) : step.fitDecimalSteps(size, length))
            break;
    }
    return step.hasTicks();
}

void AxisDrawState::drawTitle(LinearLayout layout)
{
    switch (layout) {
    case LinearLayout::LabelsBelow: {
        const QString text = singleLineTitle();
        const int x = right - px.minorTick - measure(text).width() - 1;
        drawTitleLine(text, QPoint(x, top + px.majorTick), false);
        titleLimit = x - px.labelGap;
        break;
    }
    case LinearLayout::LabelsAbove: {
        const QString text = singleLineTitle();
        const int x = right - measure(text).width() - 1;
        drawTitleLine(text, QPoint(x, top + 2), false);
        titleLimit = x + px.labelGap;
        break;
    }
    case LinearLayout::Rotated: {
        const QString text = singleLineTitle();
        drawTitleLine(text, QPoint(right - px.majorTick, top + 2), true);
        titleLimit = top + measure(text).width() + px.labelGap;
        break;
    }
    case LinearLayout::TwoLines:
        drawStackedTitle(right - px.majorTick, false);
        break;
    case LinearLayout::ThreeLines:
        drawStackedTitle(right - px.mediumTick - 2, true);
        break;
    }
}

// The title of a vertical axis with horizontal labels, one word a line,
// each line ending at lineEnd; the labels keep below it.
void AxisDrawState::drawStackedTitle(int lineEnd, bool withThirdWord)
{
    const AxisTitle& row = title();
    QString lines[3];
    int count = 0;
    lines[count++] = unitOnlyTitles ? row.unit : row.first;
    if (!unitOnlyTitles)
        lines[count++] = row.second;
    if (withThirdWord && !row.third.isEmpty())
        lines[count++] = row.third;
    int y = top;
    for (int i = 0; i < count; ++i) {
        const QRect box = measure(lines[i]);
        drawTitleLine(lines[i], QPoint(lineEnd - box.width(), y), false);
        y += box.height();
    }
    titleLimit = y;
}

// ---- logarithmic axes ----

int AxisDrawState::logPixel(bool vertical, double value) const
{
    const int p = owner.converter->frequencyToPixel(value);
    return vertical ? bottom - p + top : left + p;
}

void AxisDrawState::drawLog(bool vertical, bool rotatedLabels, double start, double end)
{
    if (vertical) {
        baseline = right;
        addSegment(Segment::Baseline, QPointF(right, top), QPointF(right, bottom));
        drawTitle(rotatedLabels ? LinearLayout::Rotated : LinearLayout::ThreeLines);
    } else {
        baseline = top;
        addSegment(Segment::Baseline, QPointF(left, top), QPointF(right, top));
        drawTitle(LinearLayout::LabelsBelow);
    }
    if (owner.converter && isRange(start, end) && start > 0.0) {
        label = formatW("%d", roundToInt32(end));
        const int spacing = 2 * metrics.horizontalAdvance(label);
        if (spacing > 0) {
            int decade = static_cast<int>(std::floor(std::log10(start)));
            const int endDecade = static_cast<int>(std::floor(std::log10(end)));
            if (decade == endDecade) {
                drawLogDecade(vertical, rotatedLabels, start, end, std::pow(10.0, decade), false, spacing);
            } else {
                // Each decade from its top down; the top of one is the
                // lowest tick of the next, which therefore skips it.
                bool first = true;
                double lo = start;
                while (end > lo && decade <= endDecade) {
                    const double upper = std::min(end, std::pow(10.0, decade + 1));
                    drawLogDecade(vertical, rotatedLabels, lo, upper, std::pow(10.0, decade), !first, spacing);
                    first = false;
                    ++decade;
                    lo = upper;
                }
            }
        }
    }
    flushLines();
}

void AxisDrawState::drawLogDecade(bool vertical, bool rotatedLabels, double lo, double hi, double candidate,
                                  bool skipLowest, int spacing)
{
    if (!(hi > lo))
        return;
    if (recorder)
        recorder->logDecade(lo, hi, candidate);
    // The finest of candidate, candidate / 10, ... whose steps are fewer
    // than the labels that fit the decade.
    const long fit = std::labs(static_cast<long>(logPixel(vertical, hi)) - logPixel(vertical, lo)) / spacing;
    double step = candidate;
    double chosen = candidate;
    for (int i = 0; i < 30 && fit > (hi - lo) / step; ++i) {
        chosen = step;
        step /= 10.0;
    }
    const int64_t stride = std::max<int64_t>(1, roundHalfUp(chosen));
    const int64_t highest = std::llrint(std::floor(hi / chosen) * chosen);
    const int64_t lowest = std::llrint(std::ceil(lo / chosen) * chosen) + (skipLowest ? stride : 0);
    for (int64_t v = highest; v >= lowest; v -= stride) {
        const bool firstOfDecade = v == highest;
        const int p = logPixel(vertical, static_cast<double>(v));
        label = formatW("%d", roundToInt32(static_cast<double>(v)));
        const QRect box = measure(label);
        const int w = box.width();
        const int h = box.height();
        QPoint origin;
        bool draw = false;
        if (!vertical) {
            origin = QPoint(p - (w >> 1), top + px.majorTick);
            const int x = origin.x();
            if (titleLimit != 0 && x + w >= titleLimit) {
                lastEdge = x - px.labelGap;
            } else if (firstOfDecade || lastEdge > x + w) {
                lastEdge = x - px.labelGap;
                draw = true;
            }
        } else if (rotatedLabels) {
            // A turned label reaches from y down to y + w, so the edge the
            // next (lower) label must pass is the far end of this one: the
            // next label's own length says nothing about it, and with "100"
            // above "80" a narrow font let the two overlap.
            origin = QPoint(right - px.majorTick, keepInsideVertically(p - (w >> 1), w));
            const int y = origin.y();
            if (titleLimit != 0 && titleLimit >= y - w) {
                lastEdge = y + w + px.labelGap;
            } else if (firstOfDecade || y > lastEdge) {
                lastEdge = y + w + px.labelGap;
                draw = true;
            }
        } else {
            origin = QPoint(right - px.majorTick - w - 2, keepInsideVertically(p - (h >> 1), h));
            const int y = origin.y();
            if (titleLimit != 0 && titleLimit >= y) {
                lastEdge = y + px.smallLabelGap;
            } else if (firstOfDecade || y - h > lastEdge) {
                lastEdge = y + px.smallLabelGap;
                draw = true;
            }
        }
        if (draw) {
            // Along the axis, with the gap the collision rules keep.
            const int start = vertical ? origin.y() : origin.x();
            const int extent = !vertical || rotatedLabels ? w : h;
            const int gap = vertical && !rotatedLabels ? px.smallLabelGap : px.labelGap;
            for (const std::pair<int, int>& span : logLabelSpans)
                if (start < span.second + gap && span.first < start + extent + gap)
                    draw = false;
            if (draw) {
                logLabelSpans.emplace_back(start, start + extent);
                drawLabel(origin, vertical && rotatedLabels);
            }
        }
        const Segment kind = draw ? Segment::Major : Segment::ShortMajor;
        const int length = draw ? px.majorTick : px.shortMajorTick;
        if (vertical)
            addSegment(kind, QPointF(right, p), QPointF(right - length, p));
        else
            addSegment(kind, QPointF(p, top + 1), QPointF(p, top + 1 + length));
    }
}

// ---- AxisLabelPainter ----

AxisLabelPainter::AxisLabelPainter(const LinearMapping* mapping, const LinLogConverter* converter)
    : AxisLabelPainter(mapping, converter, nullptr)
{
}

AxisLabelPainter::AxisLabelPainter(const LinearMapping* mapping, const LinLogConverter* converter,
                                   const FrameNumberFormatter* timeFormatter)
    : mapping(mapping), timeFormatter(timeFormatter), converter(converter), timeAxis(timeFormatter != nullptr)
{
    buildTitleTable(false);
}

AxisLabelPainter::~AxisLabelPainter() = default;

void AxisLabelPainter::applyFontAndColor()
{
    initPixelConstants();
    FontTable::getFont(FontTable::Scales).applyToQFont(font, 1.0);
    pen = QPen(ColorTable::getQColor(ColorTable::ScaleTicks));
    cachedFontHeight = QFontMetrics(font).height();
}

int AxisLabelPainter::fontHeight() const
{
    return QFontMetrics(font).height();
}

int AxisLabelPainter::horizontalAxisTop(int bottom) const
{
    return bottom - cachedFontHeight - pixelConstants().bandMargin;
}

int AxisLabelPainter::horizontalAxisHeight() const
{
    return static_cast<int>(roundHalfUp(1.5 * cachedFontHeight));
}

int AxisLabelPainter::rotatedLabelExtraWidth()
{
    return pixelConstants().rotatedExtra;
}

int AxisLabelPainter::getLabelAreaWidth(bool unitOnly) const
{
    const AxisPixelConstants& px = pixelConstants();
    const AxisTitle& row = AxisTitleTable::title(titleIndex);
    const QFontMetrics metrics(font);
    int widest = metrics.boundingRect(unitOnly ? row.unit : row.first).width();
    if (!unitOnly)
        widest = std::max(widest, metrics.boundingRect(row.second).width());
    widest = std::max(widest, metrics.boundingRect(row.probe).width());
    return static_cast<int>(std::ceil(DpiScale::instance()->scaleX(4.0)) + widest + px.majorTick);
}

void AxisLabelPainter::drawHorizontalAxis(QPainter* painter, int left, int right, int bottom, double start,
                                          double end, bool labelsBelow)
{
    AxisDrawState state(*this, painter, left, right, horizontalAxisTop(bottom), bottom);
    state.drawLinear(labelsBelow ? LinearLayout::LabelsBelow : LinearLayout::LabelsAbove, false,
                     timeAxis && timeFormatter, start, end);
}

void AxisLabelPainter::drawHorizontalLogAxis(QPainter* painter, int left, int right, int bottom, double start,
                                             double end)
{
    AxisDrawState state(*this, painter, left, right, horizontalAxisTop(bottom), bottom);
    state.drawLog(false, false, start, end);
}

void AxisLabelPainter::drawVerticalAxis(QPainter* painter, int left, int right, int top, int bottom, double start,
                                        double end, bool topDown, bool rotatedLabels)
{
    const LinearLayout layout = rotatedLabels ? LinearLayout::Rotated
                                : topDown     ? LinearLayout::TwoLines
                                              : LinearLayout::ThreeLines;
    AxisDrawState state(*this, painter, left, right, top, bottom);
    state.drawLinear(layout, !topDown, timeAxis && timeFormatter, start, end);
}

void AxisLabelPainter::drawVerticalBottomUpAxis(QPainter* painter, int left, int right, int top, int bottom,
                                                double start, double end, bool rotatedLabels, double /*ignored*/)
{
    AxisDrawState state(*this, painter, left, right, top, bottom);
    state.drawLinear(rotatedLabels ? LinearLayout::Rotated : LinearLayout::ThreeLines, true, false, start, end);
}

void AxisLabelPainter::drawVerticalLogAxis(QPainter* painter, int left, int right, int top, int bottom,
                                           double start, double end, bool rotatedLabels)
{
    AxisDrawState state(*this, painter, left, right, top, bottom);
    state.drawLog(true, rotatedLabels, start, end);
}

void AxisLabelPainter::buildTitleTable(bool force)
{
    AxisTitleTable::build(force);
}

void AxisLabelPainter::initPixelConstants()
{
    if (constantsKnown)
        return;
    DpiScale* dpi = DpiScale::instance();
    constants.minorTick = dpi->scaleXInt(1);
    constants.mediumTick = dpi->scaleXInt(2);
    constants.majorTick = dpi->scaleXInt(3);
    constants.shortMajorTick = dpi->scaleXInt(2);
    constants.labelGap = dpi->scaleXInt(3);
    constants.stepSpacing = dpi->scaleXInt(4);
    constants.smallLabelGap = dpi->scaleXInt(1);
    constants.rotatedExtra = roundToInt32(dpi->scaleX(4.666));
    constants.bandMargin = roundToInt32(dpi->scaleX(4.0));
    constants.bottomMargin = roundToInt32(dpi->scaleX(1.4));
    constantsKnown = true;
}

const AxisPixelConstants& AxisLabelPainter::pixelConstants()
{
    initPixelConstants();
    return constants;
}

void AxisLabelPainter::resetPixelConstantsForTesting()
{
    constantsKnown = false;
}
