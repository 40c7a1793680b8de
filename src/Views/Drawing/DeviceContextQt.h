#pragma once
#include "Analysis/DeviceContext.h"
#include "Analysis/FrequencyFilterData.h"
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <cstdint>

class LineSink;
class QPainter;

// The engine's drawing interface (DeviceContext) for the analysis views:
// text boxes, frames, lines and clipping go to a QPainter that the owning
// view lends for one drawing call, coloured one-pixel bands go into the
// view's GL line batch. The geometry (pointFor, squareAround,
// frequencyToAxisCoordinate) is the base's.
//
// The owner (a frequency view's renderer, an axis window, the waveform
// views) keeps width, height and vertical in step with its geometry
// (setArea), sets qpainter around each call into the engine's drawing code
// and resets it to null afterwards, and sets batch when it draws with GL.
// The filter bands draw through the base's painter (a FilterDrawContext),
// which the owner attaches while it draws them.
//
// Rectangles: a DeviceContext::Rect names its corners, both inside, and
// stands for QRect(QPoint(left, top), QPoint(right, bottom)).
//
// GUI thread only, inside the owner's paint. The operations that draw with
// the painter must only run while one is lent; drawSegment and flush leave a
// null batch alone.
class DeviceContextQt : public DeviceContext
{
public:
    // On the view's frequency axis (not owned; it must outlive the context).
    // No painter and no batch; default fonts; pen = makeLinePen(colour 0,
    // width 1, dotted); the text flow at (0, 0).
    explicit DeviceContextQt(const LinLogConverter& axis);
    ~DeviceContextQt() override;

    // Both fonts become font slot 0 of the font table at scale 1; the bold
    // one is then made bold. The renderer calls it whenever fonts change.
    void setFontsFromTable();
    // The drawing area: width, height and the local rectangle
    // clipRect = (0, 0, width, height).
    void setArea(int areaWidth, int areaHeight);

    // A line across the whole area at a position across the frequency axis
    // (x = width x position when vertical, else y = height x position, from
    // the bottom when inverted), 1 pixel wide in style (SolidLine,
    // DottedLine, anything else a default pen); the painter's pen is
    // restored afterwards.
    void drawAxisLine(double position, uint32_t style, uint32_t colour) override;
    // A one-pixel band from pointFor(position, frequency) to
    // pointFor(position + length, frequency) into the batch
    // (LineSink::addEdgeRect, colour packed RGBA); returns the start's
    // coordinate along the frequency axis, batch or not.
    int drawSegment(double position, double length, double frequency, uint32_t colour) override;
    // Empties the batch.
    void flush() override;
    // The outline of rectangle in pen, clipped to it (the clip replaced,
    // then lifted). On a paint device of pixel ratio 1 the rectangle first
    // loses a pixel at the right and the bottom, so that the outline stays
    // inside the clip.
    void drawFrame(QPainter* painter, const Rect& rectangle) override;
    // The square of half size DpiScale::scaleXInt(8) around the point, moved
    // by offset along the frequency axis (up when vertical, right
    // otherwise), normalised (left <= right, top <= bottom).
    Rect markerRect(double position, double frequency, int offset) override;
    // The same square, not normalised (squareAround), drawn as a handle
    // (drawHandle); the fourth argument is not used.
    Rect labelRect(double position, double frequency, int offset, int halfSize, uint32_t fillColour,
                   int frameWidth, uint32_t frameColour) override;
    using DeviceContext::labelRect;
    // While a painter is lent: rectangle (normalised) filled with
    // fillColour, and with frameWidth > 0 outlined inside its edge in
    // frameColour, that many pixels wide. The painter's pen and brush are
    // restored. Without a painter nothing.
    void drawHandle(const Rect& rectangle, uint32_t fillColour, int frameWidth, uint32_t frameColour) override;
    // boundingRect(text).size() in font (fontIndex's low byte 0) or
    // boldFont (any other low byte).
    QSize textSize(const QString& text, int fontIndex) override;
    // The same as textSize.
    QSize textExtent(const QString& text, int fontIndex) override;
    // Restarts the text-box flow: cursor (0, 0), rowHeight 0, covered null.
    void resetTextFlow() override;
    // Places a box of rectangle's size (right - left by bottom - top) in the
    // flow: boxes run left to right in rows across the area like words; a
    // box that does not fit what is left of the row starts a new row at
    // x 0, one row height down (the closed row's height and the new row's
    // both counting this box). The
    // box is filled with colour when fill is set; covered grows by it; the
    // painter's brush becomes colour (transparent background mode); with
    // frame the box is outlined (drawFrame); the text is drawn in it, in
    // boldFont when useFont is set, on its side when the frequency axis is
    // horizontal. position receives the box's top left; returns its x when
    // vertical, else its y.
    int drawTextBox(const Rect& rectangle, QPoint& position, const QString& text, uint32_t colour, bool frame,
                    bool fill, bool useFont) override;
    // The place of a box of w x h in the text-box flow (as drawTextBox
    // places its boxes); the flow moves on past it and covered grows by it.
    QRect placeInFlow(int w, int h);
    // Clips to the columns from..to (pixels, rounded): the rectangle with
    // corners (from, 0) and (to, height), replacing the clip.
    void setClipAcross(double from, double to) override;
    // Clipping off.
    void clearClip() override;

    // What the frequency views set or read, besides the base's fields.
    bool showsSpectrum = false;    // the view shows a spectrum (also the secondary view)
    // The base's viewIndex under the name the views have used for it.
    int32_t& secondaryIndex = viewIndex;
    FilterStrengthSliderGeometry sliderGeometry;   // the base's filterGeometry points here
    int fillAlpha = 255;           // slider fill alpha 0..255
    bool changed = false;          // fonts or transparency changed since the owner last looked
    QPainter* qpainter = nullptr;  // lent by the owner for one drawing call; not owned
    QFont font;                    // font 0
    QFont boldFont;                // font 1
    LineSink* batch = nullptr;     // the owner's GL line batch, or null; not owned
    QPen pen;                      // outline pen of drawFrame
    QPoint cursor;                 // where the next text box goes
    int rowHeight = 0;             // the tallest box of the current row
    QRect covered;                 // union of the boxes since resetTextFlow
    QRect clipRect;                // the owner's local rectangle (setArea)
};

// The pen of the slider and ruler drawing. style DeviceContext::DottedLine:
// pen = QPen(solid brush of colour, width, Qt::DotLine, Qt::SquareCap,
// Qt::BevelJoin); DeviceContext::SolidLine: the same with Qt::SolidLine; any
// other style leaves pen unchanged. colour is packed with red in the low
// byte; the pen is opaque.
void makeLinePen(QPen& pen, uint32_t colour, int width, uint32_t style);
// font becomes "Arial" at pointSize points, not bold.
void setArialFont(QFont& font, int pointSize);
