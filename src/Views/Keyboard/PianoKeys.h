#pragma once
#include "Keyboard/Keyboard.h"
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;

// One key of the outline keyboard. Along the axis a key starts at its
// note's keyboard unit g (1/28 octave; a white key spans 4 units, a black
// key 2); X(u) / Y(u) place a unit on the axis (Y flipped, the axis running
// up). Across it the key runs from 0 (rear) to the breadth c, black keys to
// 0.618034 c. The outline has 4, 6 or 8 points (the first repeated after
// the last); the hit area is one or two rectangles, edges included.
class Keyboard::PianoKey
{
public:
    static constexpr double blackKeyDepth = 0.618034;

    PianoKey(FrequencyConverter* converter, int note, bool white);
    virtual ~PianoKey() = default;

    // Fills the outline (Playing when sounding, else Selected when
    // selected, else the key's colour) with a black pen, then a white key's
    // label at its anchor unless it does not fit and the options hide such
    // labels.
    virtual void draw(QPainter* painter, QFontMetrics* metrics);
    bool contains(const QPointF& point) const;
    // The label's baseline origin for a text of that size: centred on the
    // anchor along x, the anchor's y plus half the text height, less 3.
    QPointF labelPosition(const QSize& text) const;

    FrequencyConverter* converter;
    int note;
    bool sounding = false;
    bool selected = false;
    QColor colour;
    bool isWhite;
    QPointF labelAnchor;
    int labelBoxWidth = 0;
    int labelBoxHeight = 0;
    QRectF rects[2];
    int rectCount = 0;
    QPointF points[9];
    int pointCount = 0;
    QString label;

protected:
    // The axis position of a unit for the orientation.
    struct Axis
    {
        FrequencyConverter* converter;
        LinLogConverter* axis;
        int orientation;
        double operator()(int unit) const;
    };
    // Stores the outline (closing it) and the rectangles; a white key also
    // its label box and anchor. Nothing for an orientation other than 0, 1.
    void setShape(int orientation, std::initializer_list<QPointF> outline, std::initializer_list<QRectF> hitRects);
    void setLabelPlace(const Axis& at, int orientation, int g, int breadth);
};

class Keyboard::BlackKey : public Keyboard::PianoKey
{
public:
    BlackKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation, int note, int breadth);
};

class Keyboard::FullWhiteKey : public Keyboard::PianoKey
{
public:
    FullWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation, int note, int breadth);
};

class Keyboard::LeftWhiteKey : public Keyboard::PianoKey
{
public:
    LeftWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation, int note, int breadth);
};

class Keyboard::MiddleWhiteKey : public Keyboard::PianoKey
{
public:
    MiddleWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation, int note, int breadth);
};

class Keyboard::RightWhiteKey : public Keyboard::PianoKey
{
public:
    RightWhiteKey(FrequencyConverter* converter, LinLogConverter* axis, int orientation, int note, int breadth);
};
