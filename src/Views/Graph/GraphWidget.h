#pragma once
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointF>
#include <QVector>

class GraphWidget;
class Node;
class QStyleOptionGraphicsItem;

namespace Options {
struct ToneGeneratorOptions;
}

// The scene of a GraphWidget: a press on empty space clears the selection.
class GraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit GraphicsScene(GraphWidget* view);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    GraphWidget* view;
};

// An ordered chain of draggable nodes joined by edges, kept in step with
// the formant path of the tone generator options: every add and delete
// writes the path back at once (time fractions spread evenly from 0 to 1,
// the nodes' colours, the selected index).
//
// Deriving views map a path node's two data values to a scene position
// (nodePosition), draw decorations and write positions back themselves
// when a node moves (itemMoved). They call rebuildFromModel when the model
// was replaced and updateSelectionFromModel when only its selection
// changed; both run with the widget's signals blocked.
//
// In insert mode (Insert key, or onActivateTool) a left press adds a node
// under the pointer; Escape or a double-click leave it. Delete and
// Backspace delete the selected node, or the last one when none is
// selected, and join its neighbours.
class GraphWidget : public QGraphicsView
{
    Q_OBJECT
public:
    // The model is not owned and must outlive the widget.
    GraphWidget(QWidget* parent, Options::ToneGeneratorOptions* model);
    ~GraphWidget() override;

    // A node at the scene position, appended to the chain and joined to the
    // previous last one. With the widget's signals blocked it is only
    // recorded as the selected node; otherwise it is selected and the model
    // is written.
    Node* addNode(QPointF position);

    // Repaints the old and the new selected node, updates the model's
    // selected index and emits selectedNodeChanged (unless signals are
    // blocked). Nothing when the node is already selected.
    void setSelectedNode(Node* node);
    // The model's selected index = the selected node's place in the chain,
    // or -1.
    void updateSelectedIndex();
    // Resizes the model's path to the chain and writes each node's colour
    // and time fraction (i / (n - 1); 0 for a single node), then the
    // selected index.
    void writeModel();
    // One node per path node of the model, at nodePosition of its first two
    // resonance frequencies, with its colour; then the model's selection.
    void rebuildFromModel();
    // Selects the node of the model's selected index, or clears the
    // selection when the index names no node.
    void updateSelectionFromModel();
    // Scales the view by f unless the unit square would then be narrower
    // than 0.07 or wider than 100 pixels.
    void zoomBy(double f);

    const QVector<Node*>& getNodes() const { return nodes; }
    Node* getSelectedNode() const { return selectedNode; }
    // The node hit by the current press; null when it hit empty space.
    Node* getPressedNode() const { return pressedNode; }
    void setPressedNode(Node* node) { pressedNode = node; }
    bool isInsertMode() const { return insertMode; }
    // The DPI factor every node size is multiplied by.
    double getScale() const { return dpiScale; }
    // Replaces that factor (the DPI factor at construction). Nodes and edges
    // read it when they are made: set it before the first node.
    void setNodeScale(double factor) { dpiScale = factor; }
    Options::ToneGeneratorOptions* getModel() const { return model; }

    // Called after a node moved (not when one is placed while being made).
    virtual void itemMoved(Node* node);
    // Drawn by a VowelNode before its label, in the node's coordinates.
    virtual void drawNodeDecoration(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    // The scene position of a path node's two data values.
    virtual QPointF nodePosition(float x, float y);

signals:
    void selectedNodeChanged();

public slots:
    void zoomIn();
    void zoomOut();
    void onActivateTool();
    void onDeleteItem();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Removes every node and edge from the scene and forgets the selected
    // and the pressed node, without touching the model (its selected index
    // included) and without a signal. Deriving views that lay out the
    // chain themselves start their rebuild with it.
    void clearNodes();

private:
    void setInsertMode(bool on);

    Node* pressedNode = nullptr;
    QVector<Node*> nodes;
    double dpiScale;
    bool insertMode = false;
    Node* selectedNode = nullptr;
    Options::ToneGeneratorOptions* model;
};
