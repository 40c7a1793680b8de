/*
 * Edits a chain of nodes in a graphics scene and mirrors it into an options model. The order of
 * the node list is the order of the path, so edges join list neighbours and list positions become
 * model indices. User edits flow from the chain to the model, while a rebuild flows the other way.
 * Blocked signals mark that second direction: they silence the notification and also stop adding
 * and deleting from writing the path back.
 */
#include "Graph/GraphWidget.h"
#include "Graph/Edge.h"
#include "Graph/Node.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

uint32_t packedRgb(const QColor& c)
{
    // Red takes the lowest byte: red 1, green 2, blue 3 pack to 0x030201.
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
        | (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

GraphicsScene::GraphicsScene(GraphWidget* view) : QGraphicsScene(view), view(view) {}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Cleared before the base class passes the press to the items, so a node set afterwards can
    // only come from this press.
    view->setPressedNode(nullptr);
    QGraphicsScene::mousePressEvent(event);
    // A node under the pointer has made itself the pressed node.
    if (!view->getPressedNode() && view->getSelectedNode())
        view->setSelectedNode(nullptr);
    event->setAccepted(false);
}

GraphWidget::GraphWidget(QWidget* parent, Options::ToneGeneratorOptions* model)
    : QGraphicsView(parent), dpiScale(DpiScale::instance()->scaleX(1.0)), model(model)
{
    auto* graphScene = new GraphicsScene(this);
    graphScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    graphScene->setSceneRect(0, 0, 600, 600);
    setScene(graphScene);
    setCacheMode(CacheBackground);
    setViewportUpdateMode(BoundingRectViewportUpdate);
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(AnchorUnderMouse);
    scale(1, 1);
}

GraphWidget::~GraphWidget()
{
    // The items go before the widget's own parts: nodes and edges reach
    // back to the view while they are destroyed.
    QSignalBlocker blocker(this);
    // Dropped before the scene deletes the nodes, so that nothing called during the teardown finds
    // a pointer to a deleted one.
    selectedNode = nullptr;
    pressedNode = nullptr;
    nodes.clear();
    delete scene();
}

Node* GraphWidget::addNode(QPointF position)
{
    auto* node = new Node(this);
    // Placed before it joins the scene: Node reports a move to itemMoved only once it has a scene.
    node->setPos(position);
    scene()->addItem(node);
    nodes.append(node);
    if (nodes.size() >= 2)
        scene()->addItem(new Edge(nodes[nodes.size() - 2], node));
    // The quiet branch leaves the model alone. rebuildFromModel depends on that, since it adds
    // nodes while iterating over the model's path and still needs the stored selected index
    // afterwards.
    if (signalsBlocked()) {
        if (selectedNode)
            selectedNode->update();
        selectedNode = node;
        node->update();
    } else {
        setSelectedNode(node);
        writeModel();
    }
    return node;
}

void GraphWidget::setSelectedNode(Node* node)
{
    if (node == selectedNode)
        return;
    if (selectedNode)
        selectedNode->update();
    selectedNode = node;
    if (selectedNode)
        selectedNode->update();
    // Written before the signal, so that slots reading the model find the new index.
    updateSelectedIndex();
    if (!signalsBlocked())
        emit selectedNodeChanged();
}

void GraphWidget::updateSelectedIndex()
{
    if (model)
        model->selectedNodeIndex = selectedNode ? nodes.indexOf(selectedNode) : -1;
}

void GraphWidget::writeModel()
{
    if (!model)
        return;
    const int n = nodes.size();
    model->nodes.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        FormantPathNode& pathNode = model->nodes[static_cast<size_t>(i)];
        pathNode.color = packedRgb(nodes[i]->getColor());
        // Five nodes get 0, 0.25, 0.5, 0.75 and 1; a single node gets 0, which also avoids
        // dividing by zero.
        pathNode.setTimeFraction(n <= 1 ? 0.0 : static_cast<double>(i) / (n - 1));
    }
    // i / (n - 1) may miss 1 by a rounding step; the end of the sound is 1.
    if (n >= 2)
        model->nodes.back().setTimeFraction(1.0);
    updateSelectedIndex();
}

void GraphWidget::rebuildFromModel()
{
    // Besides muting the signal, this sends addNode down its quiet branch.
    QSignalBlocker blocker(this);
    // Runs before the model check, so a widget without a model ends up with an empty chain.
    clearNodes();
    if (!model)
        return;
    for (const FormantPathNode& pathNode : model->nodes) {
        float x = 0.0f;
        float y = 0.0f;
        // A path node with fewer than two filters is placed by the values 0 and 0.
        if (pathNode.filters.size() >= 2) {
            x = static_cast<float>(pathNode.filters[0].frequency);
            y = static_cast<float>(pathNode.filters[1].frequency);
        }
        Node* node = addNode(nodePosition(x, y));
        node->setColor(ColorTable::toQColor(pathNode.color));
        node->setDataPosition(x, y);
    }
    // addNode has left the last node selected; this replaces it with the model's own choice.
    updateSelectionFromModel();
}

void GraphWidget::clearNodes()
{
    selectedNode = nullptr;
    pressedNode = nullptr;
    nodes.clear();
    scene()->clear();
}

void GraphWidget::updateSelectionFromModel()
{
    QSignalBlocker blocker(this);
    const int index = model ? model->selectedNodeIndex : -1;
    // The chain may lag behind a model that grew; an index past the chain
    // selects nothing rather than a node that does not exist.
    if (model && index >= 0 && static_cast<size_t>(index) < model->nodes.size() && index < nodes.size()) {
        setSelectedNode(nodes[index]);
    } else if (selectedNode) {
        // Reached when the index names no node: the old node is repainted without its mark and the
        // model's index is reset to -1. If nothing was selected, the model's index stays as it is.
        selectedNode->update();
        selectedNode = nullptr;
        updateSelectedIndex();
    }
}

void GraphWidget::zoomBy(double f)
{
    // Tries the factor on a copy of the transform, so a refused step leaves the view unchanged. At
    // scale 90 a step of 1.2 would give 108 and is refused.
    const qreal width = transform().scale(f, f).mapRect(QRectF(0, 0, 1, 1)).width();
    if (width < 0.07 || width > 100)
        return;
    scale(f, f);
}

void GraphWidget::zoomIn()
{
    zoomBy(1.2);
}

void GraphWidget::zoomOut()
{
    // The reciprocal of the zoom-in step, so one step each way returns to the same scale, apart
    // from rounding.
    zoomBy(1 / 1.2);
}

void GraphWidget::setInsertMode(bool on)
{
    insertMode = on;
    viewport()->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void GraphWidget::onActivateTool()
{
    setInsertMode(!insertMode);
}

void GraphWidget::onDeleteItem()
{
    setInsertMode(false);
    if (nodes.isEmpty())
        return;
    if (!selectedNode)
        setSelectedNode(nodes.last());
    const int index = nodes.indexOf(selectedNode);
    // Taking the node out closes the gap, so the successor now sits at the same index. Deleting B
    // from A, B, C at index 1 leaves A at 0 and C at 1.
    Node* doomed = nodes.takeAt(index);
    Node* predecessor = index > 0 ? nodes[index - 1] : nullptr;
    Node* successor = index < nodes.size() ? nodes[index] : nullptr;
    if (pressedNode == doomed)
        pressedNode = nullptr;
    // Reset directly, because setSelectedNode would otherwise call update on the deleted node.
    selectedNode = nullptr;
    // The node's destructor deletes its edges too, so the neighbours are unlinked until the new
    // edge joins them.
    delete doomed;
    if (predecessor && successor)
        scene()->addItem(new Edge(predecessor, successor));
    if (successor || predecessor) {
        setSelectedNode(successor ? successor : predecessor);
    } else {
        // The last node went: the selection changed to none.
        updateSelectedIndex();
        if (!signalsBlocked())
            emit selectedNodeChanged();
    }
    if (!signalsBlocked())
        writeModel();
}

void GraphWidget::itemMoved(Node*) {}

void GraphWidget::drawNodeDecoration(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

QPointF GraphWidget::nodePosition(float, float)
{
    return QPointF(0, 0);
}

void GraphWidget::mousePressEvent(QMouseEvent* event)
{
    // The press does not reach the scene, so a node already under the pointer is neither selected
    // nor dragged. The mode stays on for further nodes.
    if (insertMode && event->button() == Qt::LeftButton) {
        // Mapped, so the node lands under the pointer however the view is
        // zoomed or scrolled.
        addNode(mapToScene(event->pos()));
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void GraphWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the first press of a double-click as an ordinary press, so in insert mode a left
    // double-click has already added one node by now.
    setInsertMode(false);
    event->accept();
}

void GraphWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        setInsertMode(false);
        break;
    case Qt::Key_Insert:
        setInsertMode(true);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        onDeleteItem();
        break;
    default:
        // Other keys return early, leaving it to the base class whether the event is accepted.
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}
