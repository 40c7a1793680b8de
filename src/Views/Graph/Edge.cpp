/*
 * Keeps a drawn arrow attached to two nodes. Construction registers the edge with both nodes,
 * which call adjust when they move; adjust turns their positions into two stored end points, and
 * the bounding box and the painting work from those points. Both nodes must outlive the edge or
 * delete it themselves, since the destructor and the pen width still go through the pointers.
 */
#include "Graph/Edge.h"
#include "Graph/GraphWidget.h"
#include "Graph/Node.h"
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The node scale factor of the node's graph; 1 without node or graph.
double scaleOf(const Node* node)
{
    const GraphWidget* view = node ? node->getView() : nullptr;
    return view ? view->getScale() : 1.0;
}
}  // namespace

Edge::Edge(Node* source, Node* dest) : source(source), dest(dest), arrowSize(10.0 * scaleOf(source))
{
    setAcceptedMouseButtons(Qt::NoButton);
    // addEdge calls back into adjust, so the pointers and the arrow size must be set before this,
    // as the initializer list does.
    if (source)
        source->addEdge(this);
    if (dest)
        dest->addEdge(this);
    adjust();
}

Edge::~Edge()
{
    if (source)
        source->removeEdge(this);
    if (dest)
        dest->removeEdge(this);
}

void Edge::adjust()
{
    if (!source || !dest)
        return;
    const QLineF line(mapFromItem(source, 0, 0), mapFromItem(dest, 0, 0));
    const qreal length = line.length();
    // Has to precede the change of the end points, because boundingRect is computed from them.
    prepareGeometryChange();
    if (length > 20.0) {
        // Nodes (30, 40) apart have length 50; with arrow size 10 the offset is (6, 8).
        const QPointF offset((line.dx() * arrowSize) / length, (line.dy() * arrowSize) / length);
        sourcePoint = line.p1() + offset;
        destPoint = line.p2() - offset;
    } else {
        sourcePoint = line.p1();
        destPoint = line.p1();
    }
}

double Edge::penWidth() const
{
    return scaleOf(source);
}

QRectF Edge::boundingRect() const
{
    if (!source || !dest)
        return QRectF();
    const double extra = (penWidth() + arrowSize) / 2.0;
    return QRectF(sourcePoint, destPoint).normalized().adjusted(-extra, -extra, extra, extra);
}

void Edge::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!source || !dest || sourcePoint == destPoint)
        return;
    const QLineF line(sourcePoint, destPoint);
    painter->setPen(QPen(QBrush(Qt::lightGray, Qt::SolidPattern), penWidth(), Qt::SolidLine, Qt::RoundCap,
                         Qt::RoundJoin));
    painter->drawLine(line);

    // The head points along the line; y grows downwards, hence -dy.
    const double angle = std::atan2(-line.dy(), line.dx());
    // For a line pointing right the angle is 0, so arrow size 10 puts the corners about (-8.7, 5)
    // and (-8.7, -5) from the tip.
    const QPointF left = destPoint
        + QPointF(std::sin(angle - pi / 3) * arrowSize, std::cos(angle - pi / 3) * arrowSize);
    const QPointF right = destPoint
        + QPointF(std::sin(angle - pi + pi / 3) * arrowSize, std::cos(angle - pi + pi / 3) * arrowSize);
    painter->setBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    painter->drawPolygon(QPolygonF() << line.p2() << left << right);
}
