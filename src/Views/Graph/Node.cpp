#include "Graph/Node.h"
#include "Graph/Edge.h"
#include "Graph/GraphWidget.h"
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <utility>

double Node::hueForIndex(int index)
{
    const double turns = index * 0.618033988749895;
    return turns - std::floor(turns);
}

Node::Node(GraphWidget* view) : index(view->getNodes().size()), view(view)
{
    color = QColor::fromHslF(hueForIndex(index), 0.5, 0.6, 1.0);
    setFlag(ItemIsMovable);
    setFlag(ItemSendsGeometryChanges);
    setCacheMode(DeviceCoordinateCache);
    setZValue(-1);
}

Node::~Node()
{
    // Each edge's destructor takes itself off this node's list, so the list
    // is moved out before the walk. An edge listed twice (both its ends on
    // this node) is deleted once.
    QList<Edge*> doomed = std::move(edges);
    edges.clear();
    while (!doomed.isEmpty()) {
        Edge* edge = doomed.takeFirst();
        doomed.removeAll(edge);
        delete edge;
    }
}

void Node::addEdge(Edge* edge)
{
    edges.append(edge);
    edge->adjust();
}

void Node::removeEdge(Edge* edge)
{
    edges.removeAll(edge);
}

void Node::setDataPosition(float x, float y)
{
    dataX = x;
    dataY = y;
}

void Node::setColor(const QColor& c)
{
    color = c;
    update();
}

double Node::sizeScale() const
{
    return view->getScale();
}

bool Node::isSelectedNode() const
{
    return view->getSelectedNode() == this;
}

QRectF Node::boundingRect() const
{
    const double s = sizeScale();
    return QRectF(-15 * s, -15 * s, 30 * s, 30 * s);
}

QPainterPath Node::shape() const
{
    const double s = sizeScale();
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), 10 * s, 10 * s);
    return path;
}

void Node::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double s = sizeScale();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color, 2.5 * s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawEllipse(QPointF(0, 0), 10 * s, 10 * s);
    if (!isSelectedNode())
        return;
    painter->setPen(QPen(Qt::white, 4 * s / 3));
    painter->drawEllipse(QPointF(0, 0), 12 * s, 12 * s);
    painter->setPen(QPen(Qt::lightGray, s / 3));
    painter->drawLine(QPointF(-s, 0), QPointF(s, 0));
    painter->drawLine(QPointF(0, -s), QPointF(0, s));
    painter->setPen(QPen(Qt::black, 2 * s / 3, Qt::DotLine));
    painter->drawEllipse(QPointF(0, 0), 12 * s, 12 * s);
}

QVariant Node::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && fixedY >= 0) {
        // Held on its line before the move lands, so edges and the view
        // see one move, not a move and a correction.
        QPointF wanted = value.toPointF();
        if (wanted.y() != fixedY) {
            wanted.setY(fixedY);
            return QGraphicsItem::itemChange(change, wanted);
        }
    } else if (change == ItemPositionHasChanged) {
        for (Edge* edge : qAsConst(edges))
            edge->adjust();
        // A node placed while it is made is not in the chain yet; a view
        // told of it would write back values the node has not been given.
        if (scene())
            view->itemMoved(this);
    }
    return QGraphicsItem::itemChange(change, value);
}

void Node::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    view->setPressedNode(this);
    view->setSelectedNode(this);
    update();
    QGraphicsItem::mousePressEvent(event);
}

void Node::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    update();
    QGraphicsItem::mouseReleaseEvent(event);
}

VowelNode::VowelNode(GraphWidget* view, const QString& label) : Node(view), label(label) {}

void VowelNode::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    getView()->drawNodeDecoration(painter, option, widget);
    const QFontMetricsF metrics(painter->font());
    painter->drawText(QPointF(-metrics.boundingRect(label).width() / 2, metrics.descent() / 2), label);
}
