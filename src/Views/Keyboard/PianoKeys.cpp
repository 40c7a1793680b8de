/*
 * Builds the outline, hit rectangles and label place of single piano keys and draws them.
 * Positions along the keyboard are counted in units: a white key takes four, a black key two, and
 * Axis turns a unit into a coordinate, along x for orientation 0 and along y for 1. The key
 * constructors work out the corners through setShape, the white ones also call setLabelPlace, and
 * draw and contains read the stored result. So a key does not follow later axis changes by itself.
 */
#include "Keyboard/PianoKeys.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorTable.h"
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

// A null converter or a note out of range gives unit 0 instead of an index outside keyboardUnits.
int unitOf(FrequencyConverter* converter, int note)
{
    return converter && note >= 0 && note < FrequencyConverter::NoteCount ? converter->keyboardUnits[size_t(note)] : 0;
}

QRectF span(QPointF a, QPointF b)
{
    // Positions can grow or fall with the unit, so the corners come in either order: (10, 0) and
    // (4, 5) give x 4 and width 6.
    return QRectF(a, b).normalized();
}

bool hideLabelsThatDoNotFit()
{
    AppEngine* engine = AppEngine::getCurrent();
    return !engine || engine->getOptions().hideKeysThatDontFit != 0;
}

} // namespace

double Keyboard::PianoKey::Axis::operator()(int unit) const
{
    // All units then fall on 0, which collapses the outline; the label goes too, because draw
    // skips an anchor with a coordinate of 0.
    if (!converter || !axis)
        return 0.0;
    return orientation == 1 ? converter->keyUnitToPositionFlipped(unit, *axis)
                            : converter->keyUnitToPosition(unit, *axis);
}

// The resting colour is read once here, whereas draw looks up the Playing and Selected colours
// each time.
Keyboard::PianoKey::PianoKey(FrequencyConverter* frequencyConverter, int keyNote, bool white)
    : converter(frequencyConverter),
      note(keyNote),
      colour(ColorTable::getQColor(white ? ColorTable::WhiteKeys : ColorTable::BlackKeys)),
      isWhite(white),
      label(frequencyConverter ? frequencyConverter->getNoteName(keyNote) : QString())
{
}

void Keyboard::PianoKey::setShape(int orientation, std::initializer_list<QPointF> outline,
                                  std::initializer_list<QRectF> hitRects)
{
    if (orientation != 0 && orientation != 1)
        return;
    pointCount = 0;
    for (const QPointF& point : outline)
        points[pointCount++] = point;
    // Closes the outline one place past pointCount, so points needs room for one more than the
    // longest outline: nine for the eight corners of MiddleWhiteKey.
    points[pointCount] = points[0];
    rectCount = 0;
    for (const QRectF& r : hitRects)
        rects[rectCount++] = r;
}

void Keyboard::PianoKey::setLabelPlace(const Axis& at, int orientation, int g, int breadth)
{
    if (orientation == 0) {
        // Unit g + 2 is the middle of the key's four. With breadth 50 and edges at 100 and 120,
        // the anchor's y is 40 and the box is 20 x 50.
        labelAnchor = QPointF(at(g + 2), 0.8 * breadth);
        labelBoxWidth = int(std::fabs(at(g + 4) - at(g)));
        labelBoxHeight = breadth;
    } else if (orientation == 1) {
        labelAnchor = QPointF(0.8 * breadth, at(g + 2));
        labelBoxWidth = breadth;
        labelBoxHeight = int(std::fabs(at(g) - at(g + 4)));
    }
}

bool Keyboard::PianoKey::contains(const QPointF& point) const
{
    // The rectangles together cover the outline. QRectF counts its edges as inside, so a point on
    // a border shared by two keys belongs to both.
    for (int i = 0; i < rectCount; ++i)
        if (rects[i].contains(point))
            return true;
    return false;
}

void Keyboard::PianoKey::draw(QPainter* painter, QFontMetrics* metrics)
{
    const QColor fill = sounding ? ColorTable::getQColor(ColorTable::Playing)
                        : selected ? ColorTable::getQColor(ColorTable::Selected)
                                   : colour;
    painter->save();
    painter->setPen(QPen(Qt::black));
    painter->setBrush(fill);
    if (pointCount > 0)
        painter->drawPolygon(points, pointCount, Qt::OddEvenFill);
    // Restored before the label, so the text uses the caller's pen.
    painter->restore();
    if (!isWhite || labelAnchor.x() == 0.0 || labelAnchor.y() == 0.0 || !metrics)
        return;
    const QSize text = metrics->boundingRect(label).size();
    // Two pixels are kept free: a box 20 wide takes text up to 18. The option is asked only when
    // the label does not fit.
    if ((labelBoxWidth - 2 < text.width() || labelBoxHeight - 2 < text.height()) && hideLabelsThatDoNotFit())
        return;
    painter->drawText(labelPosition(text), label);
}

QPointF Keyboard::PianoKey::labelPosition(const QSize& text) const
{
    // drawText takes the baseline, not the top. Anchor (110, 40) and text of 14 x 12 give (103.5,
    // 43).
    return QPointF(labelAnchor.x() - text.width() * 0.5 + 0.5, text.height() * 0.5 + labelAnchor.y() - 3);
}

Keyboard::BlackKey::BlackKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation, int note,
                             int breadth)
    : PianoKey(converter, note, false)
{
    const Axis at{converter, axis, orientation};
    const int g = unitOf(converter, note);
    const double k = blackKeyDepth * breadth;
    if (orientation == 0)
        setShape(0, {{at(g), 0}, {at(g), k}, {at(g + 2), k}, {at(g + 2), 0}}, {span({at(g), 0}, {at(g + 2), k})});
    else
        setShape(orientation, {{0, at(g)}, {k, at(g)}, {k, at(g + 2)}, {0, at(g + 2)}},
                 {span({0, at(g + 2)}, {k, at(g)})});
}

Keyboard::FullWhiteKey::FullWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation,
                                     int note, int breadth)
    : PianoKey(converter, note, true)
{
    const Axis at{converter, axis, orientation};
    const int g = unitOf(converter, note);
    const double c = breadth;
    if (orientation == 0)
        setShape(0, {{at(g), 0}, {at(g), c}, {at(g + 4), c}, {at(g + 4), 0}}, {span({at(g), 0}, {at(g + 4), c})});
    else
        setShape(orientation, {{0, at(g)}, {c, at(g)}, {c, at(g + 4)}, {0, at(g + 4)}},
                 {span({0, at(g + 4)}, {c, at(g)})});
    setLabelPlace(at, orientation, g, breadth);
}

Keyboard::LeftWhiteKey::LeftWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation,
                                     int note, int breadth)
    : PianoKey(converter, note, true)
{
    const Axis at{converter, axis, orientation};
    const int g = unitOf(converter, note);
    const double c = breadth;
    const double k = blackKeyDepth * breadth;
    // The last unit is cut away at the rear. With this key at unit 0 and a MiddleWhiteKey at 4,
    // the gap runs from 3 to 5, the two units of a black key.
    if (orientation == 0)
        setShape(0, {{at(g), 0}, {at(g), c}, {at(g + 4), c}, {at(g + 4), k}, {at(g + 3), k}, {at(g + 3), 0}},
                 {span({at(g), 0}, {at(g + 3), k}), span({at(g), k}, {at(g + 4), c})});
    else
        setShape(orientation, {{0, at(g)}, {c, at(g)}, {c, at(g + 4)}, {k, at(g + 4)}, {k, at(g + 3)}, {0, at(g + 3)}},
                 {span({k, at(g + 4)}, {c, at(g + 3)}), span({0, at(g + 3)}, {c, at(g)})});
    setLabelPlace(at, orientation, g, breadth);
}

Keyboard::MiddleWhiteKey::MiddleWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation,
                                         int note, int breadth)
    : PianoKey(converter, note, true)
{
    const Axis at{converter, axis, orientation};
    const int g = unitOf(converter, note);
    const double c = breadth;
    const double k = blackKeyDepth * breadth;
    // Notched at the rear on both sides, which leaves units g + 1 to g + 3 there.
    if (orientation == 0)
        setShape(0,
                 {{at(g), c}, {at(g), k}, {at(g + 1), k}, {at(g + 1), 0}, {at(g + 3), 0}, {at(g + 3), k},
                  {at(g + 4), k}, {at(g + 4), c}},
                 {span({at(g + 1), 0}, {at(g + 3), k}), span({at(g), k}, {at(g + 4), c})});
    else
        setShape(orientation,
                 {{c, at(g)}, {k, at(g)}, {k, at(g + 1)}, {0, at(g + 1)}, {0, at(g + 3)}, {k, at(g + 3)},
                  {k, at(g + 4)}, {c, at(g + 4)}},
                 {span({0, at(g + 3)}, {k, at(g + 1)}), span({k, at(g + 4)}, {c, at(g)})});
    setLabelPlace(at, orientation, g, breadth);
}

Keyboard::RightWhiteKey::RightWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation,
                                       int note, int breadth)
    : PianoKey(converter, note, true)
{
    const Axis at{converter, axis, orientation};
    const int g = unitOf(converter, note);
    const double c = breadth;
    const double k = blackKeyDepth * breadth;
    // The mirror of LeftWhiteKey, with the first unit cut away at the rear. The strip in front of
    // the notch and the other three units at full breadth make the two hit rectangles.
    if (orientation == 0)
        setShape(0, {{at(g + 4), 0}, {at(g + 4), c}, {at(g), c}, {at(g), k}, {at(g + 1), k}, {at(g + 1), 0}},
                 {span({at(g), k}, {at(g + 1), c}), span({at(g + 1), 0}, {at(g + 4), c})});
    else
        setShape(orientation, {{0, at(g + 4)}, {c, at(g + 4)}, {c, at(g)}, {k, at(g)}, {k, at(g + 1)}, {0, at(g + 1)}},
                 {span({0, at(g + 4)}, {c, at(g + 1)}), span({k, at(g + 1)}, {c, at(g)})});
    setLabelPlace(at, orientation, g, breadth);
}
