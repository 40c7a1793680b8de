#pragma once
#include <QGraphicsItem>
#include <QPointF>

class Node;

// The line between two neighbouring nodes of a GraphWidget. It takes no
// mouse buttons, so a press on it reaches the nodes or the empty scene.
//
// The edge registers itself with both nodes, which re-adjust it whenever
// they move; destroying it takes it off both nodes again. A node deletes
// its edges when it is destroyed.
class Edge : public QGraphicsItem
{
public:
    Edge(Node* source, Node* dest);
    ~Edge() override;
    Edge(const Edge&) = delete;
    Edge& operator=(const Edge&) = delete;

    Node* getSource() const { return source; }
    Node* getDest() const { return dest; }

    // Recomputes the end points from the nodes' current positions: each end
    // is pulled in by the arrow size (10 x the view's scale) towards the
    // other when the nodes are more than 20 units apart, so the line stops
    // at the circles instead of running to their centres.
    void adjust();

    // In the edge's own coordinates.
    QPointF getSourcePoint() const { return sourcePoint; }
    QPointF getDestPoint() const { return destPoint; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    double penWidth() const;

    Node* source;
    Node* dest;
    double arrowSize;
    QPointF sourcePoint;
    QPointF destPoint;
};
