#pragma once
#include "Analysis/LinLogConverter.h"
#include "Analysis/Line.h"
#include "Axes/AxisLabelPainter.h"
#include "Engine/EngineListeners.h"
#include "Graph/GraphWidget.h"
#include "Graph/IntervalLineModel.h"
#include "Graph/VowelChartBackground.h"
#include "Settings/LinearMapping.h"
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QVector>
#include <vector>

class QMouseEvent;
class QPushButton;
class VowelNode;

// The vowel chart: F1 to the right, F2 upward, the vowel symbols of the
// chart in use, the tone generator's resonance path as draggable nodes, the
// active session's rulers R1 and R2 as a cross-hair and, optionally, the
// resonance matrix. A press or drag sets the first two resonances of the
// tone generator's current node (and through the engine the rulers and the
// held vowel sound); in the vowel-editing mode the symbols become items
// that can be moved.
//
// Coordinates: the scene rectangle is always the widget rectangle (no
// frame, no scroll bars, top-left alignment), so scene, viewport and widget
// pixels coincide. Columns from leftMargin to the width carry F1 (f1Axis,
// extent width - leftMargin); rows from plotBottom (f2Min) up to 0 (f2Max)
// carry F2 (f2Axis, extent plotBottom). Both axes are logarithmic while
// "vowelChartIsLog" is on; a logarithmic range starts at 1 Hz at the least.
//
// Drawing: the background (outside renderer's layer or the plain one, the
// resonance matrix, the vowel symbols or the editing hint, the axes) is
// composed into one image whenever options, size, fonts or colours change
// and is cached by the scene; every repaint draws only the foreground
// (rulers, hover cross-hair, readout).
//
// Mouse: every press, move and release is first held on or above the
// diagonal F1 = F2 (a new event, see clampToDiagonal). A left press or drag
// writes the point into the current formant node (the selected path node,
// else the default node) and commits it to the engine with this chart as
// sender; without an active session nothing is written, but the vowel sound
// still starts when "vowelChartPlayVowels" is on. The resonance matrix
// is drawn for a fundamental above 0 Hz only, and crosses closer than
// 2 pixels to the last one kept in their column or row are left out, so a
// tiny fundamental gives a bounded number of crosses.
//
// GUI thread only. One chart view exists at a time (instance()). The engine
// reached is the current handle at construction (else the program-wide
// one); it must outlive the view.
class IPAChartView : public GraphWidget, public AppEngineListener
{
    Q_OBJECT
public:
    explicit IPAChartView(QWidget* parent = nullptr);
    ~IPAChartView() override;

    // The chart view alive, or null.
    static IPAChartView* instance();

    QSize sizeHint() const override;

    // Reads the ranges, scale, fonts and colours from the options and
    // tables, drops the background layer and draws everything again.
    void applyOptions();
    // Repaints the whole scene (no new background).
    void refreshScene();

    // The vowel symbols become movable items (nothing when already on).
    void enterEditVowelPositionsMode();
    bool isEditingVowels() const;
    // The vowel items while editing, in the chart's vowel order.
    const QVector<VowelNode*>& getVowelItems() const;
    // "Stop editing vowels", visible only while editing; its owner connects
    // it (the dock switches the mode and its panel together).
    QPushButton* getEditButton() const;

    // The unrounded scene point of a formant pair.
    QPointF dataToScene(float f1, float f2) const;
    // The inverse: F1 at a scene column, F2 at a scene row (unrounded).
    double columnToF1(double x) const;
    double rowToF2(double y) const;

    // Where the ruler cross-hair stands and what the readout shows.
    struct RulerCross
    {
        int xr = -1;          // column of R1, -1 without it
        int yr = -1;          // row of R2, -1 without it
        float f1Ruler = 0.0f; // Hz of R1 (0 without it)
        float f2Ruler = 0.0f; // Hz of R2 (0 without it)
        bool hovering = false;  // the readout shows the formants under the mouse
        float shownF1 = 0.0f;
        float shownF2 = 0.0f;
    };
    RulerCross rulerCross() const;

    // State for the dock and for tests.
    const LinLogConverter& getF1Axis() const { return f1Axis; }
    const LinLogConverter& getF2Axis() const { return f2Axis; }
    int getLeftMargin() const { return leftMargin; }
    int getPlotBottom() const { return plotBottom; }
    float getFundamental() const { return fundamental; }
    float getMouseF1() const { return mouseF1; }
    float getMouseF2() const { return mouseF2; }
    QPointF getHoverPoint() const { return hoverPoint; }
    bool isMouseDown() const { return mouseDown; }
    int getSnappedLine() const { return snappedLine; }
    const IntervalLineModel& getIntervalLines() const { return intervalLines; }
    const QVector<QLine>& getNormalCrosses() const { return normalCrosses; }
    const QVector<QLine>& getOctaveCrosses() const { return octaveCrosses; }
    const QImage& getBackgroundImage() const { return backgroundImage; }
    const VowelChartBackground& getBackground() const { return background; }
    // How many times the composed background was made.
    int getBackgroundRenderCount() const { return backgroundRenders; }

    // GraphWidget: a node's data position follows its scene position; the
    // vowel items draw in the vowel font; path nodes sit at dataToScene.
    void itemMoved(Node* node) override;
    void drawNodeDecoration(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPointF nodePosition(float x, float y) override;

    // AppEngineListener.
    void onAppEngineNotification() override;
    void onChangeRulers(bool rebuild) override;

signals:
    // The enabled state of the chart's toolbar actions may have changed.
    void toolbarStatusChanged();
    // A vowel item was moved with the mouse.
    void modifiedVowelPositionByMouse();

public slots:
    // Throws the vowel items away and draws the chart's symbols again
    // (nothing when not editing).
    void leaveEditVowelPositionsMode();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Axis extents, ranges and mappings for the current size.
    void layoutAxes();
    // Refreshes the background key (and with it the interval lines) and
    // makes the layer when needed; false when a needed renderer run failed.
    bool updateBackgroundImage();
    void renderBackground();
    void paintBackgroundContents(QPainter& painter);
    void drawVowelSymbols(QPainter& painter);
    void drawResonanceMatrix(QPainter& painter);
    void positionEditButton();
    void repositionNodes();
    void repaintChart();
    // A copy of the event whose position is held on or above the diagonal.
    QMouseEvent clampToDiagonal(const QMouseEvent* event) const;
    bool snapToResonanceMatrix(QPointF& point) const;
    void setFormantsFromPoint(QPointF point);
    VowelChartGeometry geometry() const;

    LinLogConverter f1Axis;
    LinLogConverter f2Axis;
    LinearMapping f1Mapping;
    LinearMapping f2Mapping;
    AxisLabelPainter f1AxisLabels;
    AxisLabelPainter f2AxisLabels;
    double f1Min = 200.0;
    double f1Max = 1000.0;
    double f2Min = 300.0;
    double f2Max = 3000.0;
    int plotBottom = 0;
    int leftMargin = 0;
    int labelOffset = 2;
    QPointF hoverPoint{-1.0, -1.0};
    QPoint lastMousePos{-1, -1};
    float fundamental = 300.0f;
    float mouseF1 = 0.0f;
    float mouseF2 = 0.0f;
    QPen rulerPen;
    QPen cursorPen;
    QFont vowelFont;
    QFont labelFont;
    RulerLabelCache rulerLabels;
    RulerLabelCache rulerReadoutLabels;
    QVector<QLine> normalCrosses;
    QVector<QLine> octaveCrosses;
    IntervalLineModel intervalLines;
    int snappedLine = -1;
    VowelChartBackground background;
    QImage backgroundImage;
    int backgroundRenders = 0;
    // Set while the chart itself moves its items: their data positions are
    // the source of the move and stay as they are.
    bool repositioning = false;

    QVector<VowelNode*> vowelItems;
    QPointer<QPushButton> editButton;
    bool mouseDown = false;
    bool editingVowels = false;
};
