#pragma once
#include <QGraphicsItem>
#include <QPointF>

class Node;

// The arrow from one node of a GraphWidget to the next: a light-grey line
// with a filled head at the destination. It takes no mouse buttons, so a
// press on it reaches the nodes or the empty scene.
//
// The edge registers itself with both nodes, which re-adjust it whenever
// they move; destroying it takes it off both nodes again. A node deletes
// its edges when it is destroyed. An edge made with a missing (null) node
// is inert: it has an empty bounding box, draws nothing and adjust does
// nothing.
//
// Sizes follow the node scale factor of the source node's graph: the arrow
// size (10 x the factor) is fixed when the edge is made, the line width
// (1 x the factor) is read when it is drawn.
class Edge : public QGraphicsItem
{
public:
    enum { Type = UserType + 2 };

    Edge(Node* source, Node* dest);
    ~Edge() override;
    Edge(const Edge&) = delete;
    Edge& operator=(const Edge&) = delete;

    Node* getSource() const { return source; }
    Node* getDest() const { return dest; }

    // Recomputes the end points from the nodes' current positions: each end
    // is pulled in by the arrow size towards the other when the nodes are
    // more than 20 units apart, so the line stops at the circles instead of
    // running to their centres; closer nodes give an edge of length zero
    // (both points at the source's centre), which draws nothing.
    void adjust();

    // In the edge's own coordinates.
    QPointF getSourcePoint() const { return sourcePoint; }
    QPointF getDestPoint() const { return destPoint; }
    double getArrowSize() const { return arrowSize; }

    int type() const override { return Type; }
    // The rectangle of the two end points, grown on every side by half the
    // line width plus half the arrow size, so the head at the destination
    // lies inside it.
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
