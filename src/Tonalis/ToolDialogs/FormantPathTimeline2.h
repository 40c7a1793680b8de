#pragma once
#include "Axes/AxisLabelPainter.h"
#include "Graph/GraphWidget.h"
#include "Settings/LinearMapping.h"
#include "Tones/FormantPath.h"
#include "Ui/MainAppWindow.h"
#include "Util/FrameNumberFormatter.h"
#include <QImage>
#include <QPen>

class QMouseEvent;

// The tone generator's resonance path along the sound's duration: one node
// per path node of the engine's tone-generator options, at its time
// fraction, each joined to the next by an edge.
//
// - A press on a node selects that path node (selectedNodeChanged).
// - The nodes between the first and the last can be dragged sideways; a
//   drag writes the selected path node's time fraction and emits
//   selectedNodeChanged. Path nodes are not reordered when one passes its
//   neighbour.
// - A press on empty space clears the selection; while the left button is
//   held, the resonances the path gives under the pointer are copied into
//   the options' default node and committed to the engine, and a cursor
//   line marks the time. Without any path node nothing is previewed.
//
// The pointer of a press, move or release is held within the margins
// (15 .. width - 15 pixels) before anything sees it. The height is fixed by
// the axis font (2.25 label bands); the width follows the layout.
//
// The preview commits without a sender, so the page that shows the
// timeline reloads and calls relayout from inside this widget's own mouse
// handlers: every node is then deleted and made again. The handlers
// therefore look the selected node up again after each preview instead of
// holding one across it.
//
// GUI thread only. The options are the current engine's at construction
// and must outlive the widget.
class FormantPathTimeline2 : public GraphWidget, public CustomUIListener
{
    Q_OBJECT
public:
    explicit FormantPathTimeline2(QWidget* parent);
    ~FormantPathTimeline2() override;

    // Fixes the height, recomputes the mappings from the options' duration,
    // rebuilds the nodes and redraws the background. A duration <= 0 (or
    // not a number) draws the background without an axis.
    void relayout();

    // The time fraction (0..1) under widget x.
    double fractionAt(double x) const;
    // The widget x of a time fraction.
    double xAtFraction(double fraction) const;

    // -1 while no cursor line is shown.
    double getCursorX() const { return cursorX; }
    bool isDragging() const { return dragging; }
    const QImage& getBackgroundImage() const { return background; }
    // How many background images relayout has drawn so far.
    int getBackgroundDrawCount() const { return backgroundDraws; }
    const LinearMapping& getTimeMapping() const { return timeMapping; }
    const LinearMapping& getFractionMapping() const { return fractionMapping; }
    const FrameNumberFormatter& getTimeFormatter() const { return timeFormatter; }
    AxisLabelPainter& getAxisPainter() { return axisPainter; }
    const QPen& getCursorPen() const { return cursorPen; }

    // Both margins, in pixels at any resolution.
    static constexpr int margin = 15;

    void itemMoved(Node* node) override;
    void onCustomUIChanged() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void rebuildNodes();
    void makeCursorPen();
    void clampMouseX(QMouseEvent* event) const;
    // The cursor on the selected node, else at x.
    void placeCursor(double x);
    void previewAtCursor();
    void repaintAll();

    double duration = 0.0;
    LinearMapping timeMapping;
    LinearMapping fractionMapping;
    FrameNumberFormatter timeFormatter;
    AxisLabelPainter axisPainter;
    int leftMargin = margin;
    int rightMargin = margin;
    int verticalMargin;
    double cursorX = -1.0;
    QImage background;
    int backgroundDraws = 0;
    QPen cursorPen;
    bool dragging = false;
    FormantPath interpolator;
};
