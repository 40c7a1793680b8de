#include "Graph/Edge.h"
#include "Graph/GraphWidget.h"
#include "Graph/Node.h"
#include <QLineF>
#include <QPainter>
#include <QPen>

Edge::Edge(Node* source, Node* dest)
    : source(source), dest(dest), arrowSize(10.0 * source->getView()->getScale())
{
    setAcceptedMouseButtons(Qt::NoButton);
    source->addEdge(this);
    dest->addEdge(this);
    adjust();
}

Edge::~Edge()
{
    source->removeEdge(this);
    dest->removeEdge(this);
}

void Edge::adjust()
{
    const QLineF line(mapFromItem(source, 0, 0), mapFromItem(dest, 0, 0));
    const qreal length = line.length();
    prepareGeometryChange();
    if (length > 20.0) {
        const QPointF offset((line.dx() * arrowSize) / length, (line.dy() * arrowSize) / length);
        sourcePoint = line.p1() + offset;
        destPoint = line.p2() - offset;
    } else {
        sourcePoint = line.p1();
        destPoint = line.p2();
    }
}

double Edge::penWidth() const
{
    return source->getView()->getScale();
}

QRectF Edge::boundingRect() const
{
    const double extra = penWidth() / 2.0 + 1.0;
    return QRectF(sourcePoint, destPoint).normalized().adjusted(-extra, -extra, extra, extra);
}

void Edge::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QLineF line(sourcePoint, destPoint);
    if (qFuzzyCompare(line.length(), qreal(0.0)))
        return;
    painter->setPen(QPen(Qt::black, penWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawLine(line);
}
