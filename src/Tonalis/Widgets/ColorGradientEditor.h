#pragma once
#include "Axes/AxisLabelPainter.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/LinearMapping.h"
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QRect>
#include <QWidget>
#include <vector>

class QPainter;

// The vertical colour-map editor: the map's colours as a bar, position 0.0
// at its bottom edge and 1.0 at its top, the displayed level range in dB
// labelled on its left, and one handle per control point across the middle
// half of the bar. A left press selects a point and a vertical drag moves
// it (Shift or the right button: a tenth of the pointer's movement); a
// double-click on or above the bar adds a point and opens the colour
// dialog for it; Delete and Backspace remove the selected point; a right
// press on a handle offers "Set Color" and "Delete".
//
// The editor works on its own copy of the map (gradient); the owner copies
// maps in and out and sets the range, then calls update() (and
// resizeEvent(nullptr) before the first paint to lay the bar out). Hit
// tests use the handle rectangles the last paint recorded in the points,
// so a point appended since then is not hit until the next paint.
//
// Colours are packed RGB, red in the low byte, blue in bits 16-23.
// GUI thread only.
class ColorGradientEditor : public QWidget
{
    Q_OBJECT
public:
    // Told after every edit by drag, delete or colour dialog (also after a
    // Delete that removed nothing); not after a double-click that only
    // added a point.
    class Listener
    {
    public:
        virtual void onGradientChanged() = 0;

    protected:
        ~Listener() = default;
    };

    explicit ColorGradientEditor(QWidget* parent);
    ~ColorGradientEditor() override;

    // Takes the axis font and colours again (after a change of the user
    // interface's fonts or colours).
    void refreshAxisStyle();

    // Lays the bar and the handles out over the widget's rectangle; the
    // event is not read and may be null.
    void resizeEvent(QResizeEvent* event) override;

    // The edited map, empty at construction.
    ColorGradientModel gradient;
    // The displayed level range: [rangeTop - rangeSize, rangeTop] in dB,
    // bottom to top.
    double rangeTop = 0.0;
    double rangeSize = 90.0;
    // Not owned; may be null.
    Listener* listener = nullptr;

    // The layout of the last resize, for tests and the page.
    const QRect& getBarRect() const { return barRect; }
    int getHandleLeft() const { return handleLeft; }
    int getHandleRight() const { return handleRight; }
    int getHandleHalfHeight() const { return handleHalfHeight; }
    // Gradient position to bar y and back; neither direction clamps.
    double positionToY(double position) const { return positionMapping.map(position); }
    double yToPosition(double y) const { return positionMapping.unmap(y); }
    bool isDragging() const { return dragging; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The colour dialog for the point (nothing for null); an accepted new
    // colour is stored, told and shown.
    void editSliderColor(ColorGradientModel::Slider* slider);
    // Removes the selected point unless it is an end point; tells the
    // listener either way.
    void deleteSelectedSlider();
    // One handle with its line and level label; records its rectangle in
    // the point for the hit test.
    void paintSlider(QPainter& painter, ColorGradientModel::Slider& slider);
    // The dotted line across the bar at y and the filled, dotted handle
    // outline on it.
    void drawHandleShape(QPainter& painter, int y, int32_t color, bool isSelected) const;
    // That shape drawn once for the current layout, to be drawn at
    // handleShapeRect(y).topLeft(); null where it cannot stand in for
    // drawing the shape (a painter that scales, as on a high-density
    // screen).
    const QImage* handleShapeImage(int32_t color, bool isSelected, const QTransform& toDevice);
    QRect handleShapeRect(int y) const;
    void tellListener();
    // The handle labels' font (taken again with the axis style).
    void makeLabelFont();

    ColorLookupTable lookupTable;
    // The bar's colours, and the colour of each of its rows from the bottom
    // as last written (rows that keep their colour are not written again).
    QImage barImage;
    std::vector<QRgb> barRows;
    // The background and labels left of the bar, redrawn when what they
    // show changes.
    struct AxisStripKey
    {
        QRect bar;
        int height = 0;
        double top = 0.0;
        double size = 0.0;
        uint32_t background = 0;
        qreal ratio = 0.0;
        int style = 0;
        bool operator==(const AxisStripKey& o) const
        {
            return bar == o.bar && height == o.height && top == o.top && size == o.size &&
                   background == o.background && ratio == o.ratio && style == o.style;
        }
    };
    QFont labelFont;
    // Laid-out handle labels by level, all in the label font.
    QHash<double, QStaticText> labelLayouts;
    // Handle shapes by colour and selection, for the layout of the key.
    struct HandleShapeKey
    {
        QRect bar;
        int left = 0;
        int right = 0;
        int halfHeight = 0;
        bool operator==(const HandleShapeKey& o) const
        {
            return bar == o.bar && left == o.left && right == o.right && halfHeight == o.halfHeight;
        }
    };
    QHash<uint64_t, QImage> handleShapes;
    HandleShapeKey handleShapeKey;
    QImage axisStrip;
    AxisStripKey axisStripKey;
    int axisStyleGeneration = 0;
    double lastDragPosition = 0.0;
    int pressY = 0;
    int handleHalfHeight;
    bool dragging = false;
    bool leftButtonDown = false;
    LinearMapping positionMapping;
    LinearMapping levelMapping;
    AxisLabelPainter axisPainter;
    QRect widgetRect;
    QRect barRect;
    int handleLeft = 0;
    int handleRight = 0;
};
