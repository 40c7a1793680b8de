#pragma once
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <utility>

class LinLogConverter;
class QPainter;
class FilterDrawContext;
class FilterStrengthSliderGeometry;

// The drawing and geometry interface through which engine-side code (the
// frequency filter bands, the overtone sliders and rulers) places things on
// a frequency view without knowing the toolkit. A point is a pair (position
// across the frequency axis as a fraction 0..1, frequency in Hz) and becomes
// view pixels through the view's frequency axis.
//
// This class computes the geometry and draws nothing; the views' painter
// form overrides the drawing operations.
class DeviceContext
{
public:
    // A rectangle by its corners, both inside it: {x - h, y - h, x + h, y + h}
    // is the square of side 2h + 1 around (x, y).
    struct Rect
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;

        bool operator==(const Rect& other) const
        {
            return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
        }
        bool operator!=(const Rect& other) const { return !(*this == other); }
        // Edges included. The default rectangle (what was never drawn)
        // contains nothing.
        bool contains(const QPoint& point) const
        {
            return *this != Rect{} && left <= point.x() && point.x() <= right && top <= point.y()
                && point.y() <= bottom;
        }
    };

    // Line style of drawAxisLine.
    static constexpr uint32_t SolidLine = 0;
    static constexpr uint32_t DottedLine = 0x80000000u;

    // The axis is not owned and must outlive the context; vertical follows
    // its bottom-up flag.
    explicit DeviceContext(const LinLogConverter& axis);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    virtual ~DeviceContext();

    // The pixel of (position, frequency). On a horizontal frequency axis x
    // comes from the axis and y = height x position (from the bottom when
    // inverted); on a vertical one y comes from the axis, bottom-up, and
    // x = width x position.
    QPoint pointFor(double position, double frequency) const;
    // The pixel of a position across the frequency axis: x = width x
    // position on a vertical axis, else y = height x position, from the
    // bottom when inverted (rounded, halves up).
    int32_t positionToPixel(double position) const;
    // The view's pixels across the frequency axis: width on a vertical
    // axis, else height.
    int32_t positionExtent() const { return vertical ? width : height; }
    // The inverse of pointFor: (position across the frequency axis, 0..1
    // inside the view, frequency in Hz) at a pixel. Position 0 while the
    // context has no size across the axis.
    std::pair<double, double> pointToPositionAndFrequency(const QPoint& point) const;
    // The square of half-size halfSize around pointFor, first moved by offset
    // pixels along the frequency axis (up on a vertical axis, right on a
    // horizontal one).
    Rect squareAround(double position, double frequency, int offset, int halfSize) const;

    // A line across the whole view at a position across the axis.
    virtual void drawAxisLine(double position, uint32_t style, uint32_t colour);
    // A segment from (position, frequency) to (position + length, frequency);
    // returns the coordinate along the frequency axis of its start.
    virtual int drawSegment(double position, double length, double frequency, uint32_t colour);
    // The coordinate along the frequency axis (y on a vertical axis, x
    // otherwise) of the frequency.
    virtual int frequencyToAxisCoordinate(double frequency);
    virtual void flush();
    virtual void drawFrame(QPainter* painter, const Rect& rectangle);
    // The body-handle square of a point, moved by offset along the frequency
    // axis (negative: towards lower frequencies); here 3 x 3 pixels, offset
    // ignored. Computes only: the caller draws it with drawHandle.
    virtual Rect markerRect(double position, double frequency, int offset);
    // The limit-handle square of a point, moved by offset along the
    // frequency axis, drawn filled with fillColour and outlined frameWidth
    // pixels wide in frameColour (frame width 0: no outline); returns where
    // it went. Here empty and nothing drawn.
    virtual Rect labelRect(double position, double frequency, int offset, int halfSize, uint32_t fillColour,
                           int frameWidth, uint32_t frameColour);
    // The same square without drawing anything.
    Rect labelRect(double position, double frequency, int offset, int halfSize)
    {
        return labelRect(position, frequency, offset, halfSize, 0, 0, 0);
    }
    // Draws a handle at rectangle: filled with fillColour, outlined
    // frameWidth pixels wide (0: no outline) in frameColour. Here nothing.
    virtual void drawHandle(const Rect& rectangle, uint32_t fillColour, int frameWidth, uint32_t frameColour);
    // The size of a text in font 0 (normal) or 1 (bold); here invalid.
    virtual QSize textSize(const QString& text, int fontIndex);
    // Width and height of a text; here a fixed 40 x 10.
    virtual QSize textExtent(const QString& text, int fontIndex);
    // Starts the flow of text boxes again at its beginning.
    virtual void resetTextFlow();
    // Draws a text box in the flow within rectangle, with an optional frame
    // and fill; position receives where it went. Here nothing and 0.
    virtual int drawTextBox(const Rect& rectangle, QPoint& position, const QString& text, uint32_t colour,
                            bool frame, bool fill, bool useFont);
    // Limits drawing to the positions from..to across the axis, and lifts
    // the limit.
    virtual void setClipAcross(double from, double to);
    virtual void clearClip();

    const LinLogConverter& axis;
    int32_t width = 0;
    int32_t height = 0;
    bool vertical = false;  // the frequency axis runs bottom-up; positions along x
    bool inverted = false;  // horizontal frequency axis: positions from the bottom
    // Which frequency view draws through the context: 0 the primary, 1 the
    // secondary. Things drawn per view (slider handles, label boxes, line
    // pixels) are kept under this index.
    int32_t viewIndex = 0;
    FilterDrawContext* painter = nullptr;                   // set while filter bands are drawn
    FilterStrengthSliderGeometry* filterGeometry = nullptr;  // the view's band-control layout
};
