#pragma once
#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QString>

class Edge;
class GraphWidget;

// A draggable round node of a GraphWidget's chain. It stands for two data
// values of a formant-path node (for example F1 and F2 in Hz); the deriving
// views map them to a position and back.
//
// The node takes its colour from its place in the chain when made (golden-
// ratio steps round the hue circle, so neighbours differ); the model's
// colour replaces it when the chain is rebuilt.
class Node : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };

    explicit Node(GraphWidget* view);
    // Deletes the attached edges.
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The hue of the node made at position index of a chain: the fractional
    // part of index x the golden ratio's conjugate.
    static double hueForIndex(int index);

    int getIndex() const { return index; }
    GraphWidget* getView() const { return view; }
    const QList<Edge*>& getEdges() const { return edges; }

    // Appends the edge and lets it take its end points from the nodes.
    void addEdge(Edge* edge);
    // Takes out every occurrence of the edge.
    void removeEdge(Edge* edge);

    // Only stores the values; the position stays.
    void setDataPosition(float x, float y);
    float getDataX() const { return dataX; }
    float getDataY() const { return dataY; }

    // From 0 up the node keeps this y and moves only sideways; below 0 it
    // moves freely.
    void setFixedY(float y) { fixedY = y; }
    float getFixedY() const { return fixedY; }

    const QColor& getColor() const { return color; }
    void setColor(const QColor& c);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    // The view's DPI factor: every size of the drawing is multiplied by it.
    double sizeScale() const;
    // The view's selected node, which is not Qt's item selection.
    bool isSelectedNode() const;

private:
    int index;
    QList<Edge*> edges;
    float dataX = 0.0f;
    float dataY = 0.0f;
    float fixedY = -1.0f;
    QColor color;
    GraphWidget* view;
};

// A node drawn as a vowel symbol instead of a circle, over whatever the
// view draws as its decoration.
class VowelNode : public Node
{
public:
    VowelNode(GraphWidget* view, const QString& label);

    const QString& getLabel() const { return label; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString label;
};
