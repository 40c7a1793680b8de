/*
 * Drives a node graph view directly, with no window shown and no mouse input, and compares three
 * things that must agree: the view's chain of nodes, the items in its scene and the options model
 * behind it. Control runs two ways. Adding or deleting through the view writes time fractions,
 * colours and the selected index to the model and emits signals, while a rebuild or a selection
 * update reads the model and stays silent. Other tests cover zoom limits, node and edge geometry,
 * and how edges are dropped with their nodes. Each model is declared before the view that points
 * to it, so it outlives that view.
 */
#include "Views/Graph/GraphTestSupport.h"
#include "Platform/DpiScale.h"
#include <QSignalSpy>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace GraphTestSupport;

namespace {


// Packs a colour as the path nodes store it, with red in the lowest byte, then green, then blue,
// and no alpha. Pure red (255, 0, 0) becomes 0x0000FF, the reverse of the usual RRGGBB order.
uint32_t packedGraphColour(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
        | (static_cast<uint32_t>(c.blue()) << 16);
}

// Gathers the fractions in path order, so that one vector comparison checks their number, order
// and exact values together.
std::vector<double> timeFractions(const Options::ToneGeneratorOptions& model)
{
    std::vector<double> fractions;
    for (const FormantPathNode& node : model.nodes)
        fractions.push_back(node.timeFraction);
    return fractions;
}

// The fractions run from 0 to 1 in even steps of 1 / (count - 1), so four nodes are a third apart.
// A single node has no step to divide by and gets 0.
TEST(GraphWidgetTest, AddingNodesWritesEvenTimeFractionsColoursAndSelection)
{
    struct Case
    {
        int count;
        std::vector<double> fractions;
    };
    const Case cases[] = {
        {1, {0.0}},
        {2, {0.0, 1.0}},
        {3, {0.0, 0.5, 1.0}},
        {4, {0.0, 1.0 / 3, 2.0 / 3, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A longer path from before, so the write must shrink it.
        Options::ToneGeneratorOptions model;
        // Seven nodes are more than any case adds, and 0.9 is none of the expected fractions, so
        // an entry left over from the old path would show up.
        model.nodes.assign(7, pathNode({300, 900}, 0x123456, 0.9));
        TestGraph view(nullptr, &model);
        QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);
        addChain(view, c.count);

        ASSERT_EQ(model.nodes.size(), size_t(c.count));
        // Vector equality compares doubles exactly, so the thirds must come out as the very values
        // of 1.0 / 3 and 2.0 / 3, not merely close to them.
        EXPECT_EQ(timeFractions(model), c.fractions);
        if (c.count >= 2) {
            EXPECT_EQ(model.nodes.back().timeFraction, 1.0);
        }
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(model.nodes[size_t(i)].color, packedGraphColour(view.getNodes()[i]->getColor())) << i;
        EXPECT_EQ(model.selectedNodeIndex, c.count - 1);
        EXPECT_EQ(view.getSelectedNode(), view.getNodes().last());
        // Each added node becomes the selected one and is announced once, so four nodes give four
        // signals and leave index 3 selected.
        EXPECT_EQ(selectionChanged.count(), c.count);
        EXPECT_TRUE(edgesJoinNeighbours(view));
        // Placing a node is not moving one.
        EXPECT_TRUE(view.moved.empty());
    }
}

// Each node's hue lies 0.618 of a circle past the one before, and whole turns are dropped: the
// third is 2 x 0.618 = 1.236, so 0.236, and the fifth is 4 x 0.618 = 2.472, so 0.472.
TEST(GraphWidgetTest, NodeColoursStepRoundTheHueCircle)
{
    const double hues[] = {0.0, 0.618, 0.236, 0.854, 0.472};
    Options::ToneGeneratorOptions model;
    TestGraph view(nullptr, &model);
    addChain(view, 5);
    for (int i = 0; i < 5; ++i) {
        const QColor color = view.getNodes()[i]->getColor();
        EXPECT_EQ(view.getNodes()[i]->getIndex(), i);
        // The tolerance leaves room for QColor, which stores its components as rounded integers.
        EXPECT_NEAR(color.hslHueF(), hues[i], 0.001) << i;
        EXPECT_NEAR(color.hslSaturationF(), 0.5, 0.001) << i;
        EXPECT_NEAR(color.lightnessF(), 0.6, 0.001) << i;
        EXPECT_EQ(color.alpha(), 255);
    }
}

// The selection passes to the node that moves into the deleted one's place, or to the new last
// node if the end was deleted. Deleting place 1 of 0, 1, 2 selects 2, and deleting place 2 selects
// 1. With nothing selected the last node is the one deleted.
TEST(GraphWidgetTest, DeleteRemovesTheNodeJoinsNeighboursAndSelectsTheNext)
{
    struct Case
    {
        const char* name;
        int count;
        int selectBefore;          // -1: nothing selected
        std::vector<int> remaining;  // original places of the nodes left
        int selectedAfter;         // original place; -1: none
    };
    const Case cases[] = {
        {"last of three", 3, 2, {0, 1}, 1},
        {"middle of three", 3, 1, {0, 2}, 2},
        {"first of three", 3, 0, {1, 2}, 1},
        {"none selected: the last goes", 3, -1, {0, 1}, 1},
        {"the only one", 1, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::ToneGeneratorOptions model;
        TestGraph view(nullptr, &model);
        addChain(view, c.count);
        // This is a copy, not a reference, so the original places stay valid after the chain
        // shrinks. The deleted node's pointer is still in it and must not be dereferenced after
        // the delete.
        const QVector<Node*> before = view.getNodes();
        // Adding the chain leaves its last node selected, so the case without a selection has to
        // clear it explicitly.
        view.setSelectedNode(c.selectBefore >= 0 ? before[c.selectBefore] : nullptr);
        // Insert mode is switched on first so that the delete can be seen to end it.
        view.onActivateTool();
        QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);

        view.onDeleteItem();

        EXPECT_FALSE(view.isInsertMode());
        QVector<Node*> expected;
        for (int place : c.remaining)
            expected.append(before[place]);
        EXPECT_EQ(view.getNodes(), expected);
        // A chain of n nodes has n - 1 edges, so two remaining nodes make three items. A higher
        // count would mean that the deleted node or one of its old edges is still in the scene.
        EXPECT_EQ(view.scene()->items().size(), expected.size() + std::max(0, expected.size() - 1));
        EXPECT_TRUE(edgesJoinNeighbours(view));
        Node* selected = c.selectedAfter >= 0 ? before[c.selectedAfter] : nullptr;
        EXPECT_EQ(view.getSelectedNode(), selected);
        EXPECT_EQ(model.selectedNodeIndex, selected ? expected.indexOf(selected) : -1);
        EXPECT_GE(selectionChanged.count(), 1);
        ASSERT_EQ(model.nodes.size(), expected.size());
        if (expected.size() == 2) {
            EXPECT_EQ(timeFractions(model), (std::vector<double>{0.0, 1.0}));
        }
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(model.nodes[size_t(i)].color, packedGraphColour(expected[i]->getColor()));
    }
}

// The view is not rebuilt here, so its chain is empty although the model holds two nodes. If the
// delete wrote that empty chain back, it would wipe the model's path.
TEST(GraphWidgetTest, DeleteOnAnEmptyChainChangesNothing)
{
    Options::ToneGeneratorOptions model;
    model.nodes.assign(2, pathNode({300, 900}, 0x123456, 0.4));
    model.selectedNodeIndex = 1;
    TestGraph view(nullptr, &model);
    view.onActivateTool();
    QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);

    view.onDeleteItem();

    // Insert mode ends even when there is nothing to delete.
    EXPECT_FALSE(view.isInsertMode());
    EXPECT_EQ(model.nodes.size(), 2u);
    EXPECT_EQ(timeFractions(model), (std::vector<double>{0.4, 0.4}));
    EXPECT_EQ(model.selectedNodeIndex, 1);
    EXPECT_EQ(selectionChanged.count(), 0);
}

// Positions come from the first two frequencies through the test view's mapping: 500 and 1500 give
// x = 500 / 5 = 100 and y = 600 - 1500 / 5 = 300. The third frequency of the last node plays no
// part.
TEST(GraphWidgetTest, RebuildFromModelPlacesNodesQuietlyAndLeavesTheModel)
{
    Options::ToneGeneratorOptions model;
    TestGraph view(nullptr, &model);
    addChain(view, 4);  // replaced by the rebuild
    model.nodes = {
        pathNode({500, 1500}, 0x0000FF, 0.1),
        pathNode({700}, 0x00FF00, 0.2),  // fewer than two resonances: (0, 0)
        pathNode({800, 1200, 2500}, 0xFF0000, 0.7),
    };
    model.selectedNodeIndex = 1;
    view.moved.clear();
    QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);

    view.rebuildFromModel();

    const QVector<Node*>& nodes = view.getNodes();
    ASSERT_EQ(nodes.size(), 3);
    const struct
    {
        QPointF position;
        float x, y;
        QColor color;
    } expected[] = {
        {{100, 300}, 500, 1500, QColor(255, 0, 0)},
        {{0, 600}, 0, 0, QColor(0, 255, 0)},
        {{160, 360}, 800, 1200, QColor(0, 0, 255)},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->pos(), expected[i].position);
        EXPECT_EQ(nodes[i]->getDataX(), expected[i].x);
        EXPECT_EQ(nodes[i]->getDataY(), expected[i].y);
        EXPECT_EQ(nodes[i]->getColor(), expected[i].color);
    }
    EXPECT_EQ(view.getSelectedNode(), nodes[1]);
    // Three nodes and two edges; the four nodes and three edges of the earlier chain must have
    // left the scene.
    EXPECT_EQ(view.scene()->items().size(), 5);
    EXPECT_TRUE(edgesJoinNeighbours(view));
    EXPECT_EQ(selectionChanged.count(), 0);
    // The view must be able to signal again after a silent rebuild, or later selection changes
    // would go unnoticed.
    EXPECT_FALSE(view.signalsBlocked());
    EXPECT_TRUE(view.moved.empty());
    // Not written back: the time fractions and the selection stay.
    EXPECT_EQ(timeFractions(model), (std::vector<double>{0.1, 0.2, 0.7}));
    EXPECT_EQ(model.selectedNodeIndex, 1);

    // A selected index past the path selects nothing.
    model.selectedNodeIndex = 3;
    view.rebuildFromModel();
    EXPECT_EQ(view.getNodes().size(), 3);
    EXPECT_EQ(view.getSelectedNode(), nullptr);
    // The one write a rebuild makes here: an index without a node, such as 3 in a path of places 0
    // to 2, is reset to -1 in the model too.
    EXPECT_EQ(model.selectedNodeIndex, -1);
    EXPECT_EQ(view.getPressedNode(), nullptr);

    model.nodes.clear();
    view.rebuildFromModel();
    EXPECT_TRUE(view.getNodes().isEmpty());
    EXPECT_TRUE(view.scene()->items().isEmpty());
}

// The index has to be checked against the view's chain, not the model's path. In the last case
// index 4 is valid among five model nodes, but the chain has only three.
TEST(GraphWidgetTest, UpdateSelectionFromModelFollowsTheIndexWithoutSignals)
{
    struct Case
    {
        const char* name;
        size_t modelNodes;  // the model may have grown past the chain
        int index;
        int selected;       // place in the chain; -1 none
        int indexAfter;
    };
    const Case cases[] = {
        {"inside", 3, 1, 1, 1},
        {"none", 3, -1, -1, -1},
        {"past the path", 3, 3, -1, -1},
        {"inside the path, past the chain", 5, 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::ToneGeneratorOptions model;
        TestGraph view(nullptr, &model);
        addChain(view, 3);
        // Changes the model behind the view's back; the chain keeps its three nodes, the last of
        // them selected, so every case has to change the selection.
        model.nodes.resize(c.modelNodes);
        model.selectedNodeIndex = c.index;
        QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);

        view.updateSelectionFromModel();

        EXPECT_EQ(view.getSelectedNode(), c.selected >= 0 ? view.getNodes()[c.selected] : nullptr);
        EXPECT_EQ(model.selectedNodeIndex, c.indexAfter);
        EXPECT_EQ(selectionChanged.count(), 0);
        EXPECT_FALSE(view.signalsBlocked());
    }
}

// The step counts bracket the limits. Zooming out, 14 steps reach a scale of about 0.078 and a
// 15th would give 0.065; zooming in, 25 steps reach about 95.4 and a 26th would give 114.5.
TEST(GraphWidgetTest, ZoomStopsBeforeTheUnitSquareLeavesItsLimits)
{
    struct Case
    {
        const char* name;
        void (GraphWidget::*zoom)();
        double factor;
        int steps;  // taken; the next one is refused
    };
    const Case cases[] = {
        {"out", &GraphWidget::zoomOut, 1 / 1.2, 14},
        {"in", &GraphWidget::zoomIn, 1.2, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::ToneGeneratorOptions model;
        TestGraph view(nullptr, &model);
        ASSERT_EQ(view.transform().m11(), 1.0);
        for (int i = 1; i <= c.steps; ++i) {
            (view.*c.zoom)();
            ASSERT_NEAR(view.transform().m11(), std::pow(c.factor, i), 1e-9) << i;
        }
        const double last = view.transform().m11();
        (view.*c.zoom)();
        // The comparison is exact because a step past the limit is refused whole, not cut down to
        // fit.
        EXPECT_EQ(view.transform().m11(), last);
        EXPECT_EQ(view.transform().m22(), last);
        // The other way is open again.
        view.zoomBy(1 / c.factor);
        EXPECT_NEAR(view.transform().m11(), std::pow(c.factor, c.steps - 1), 1e-9);
    }
}

// A fixed y of 0 is a real line at the top of the scene, while -1 leaves the node free to land
// where it was put.
TEST(GraphWidgetTest, FixedYHoldsANodeOnItsLineAndEdgesFollow)
{
    struct Case
    {
        float fixedY;
        QPointF wanted;
        QPointF landed;
    };
    const Case cases[] = {
        {200, {50, 80}, {50, 200}},
        {0, {50, 80}, {50, 0}},
        {-1, {50, 80}, {50, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixedY);
        Options::ToneGeneratorOptions model;
        TestGraph view(nullptr, &model);
        addChain(view, 2);
        Node* node = view.getNodes()[1];
        node->setFixedY(c.fixedY);
        view.moved.clear();

        node->setPos(c.wanted);

        EXPECT_EQ(node->pos(), c.landed);
        // Exactly one callback per move: pulling the node back onto its line must not report a
        // second one.
        EXPECT_EQ(view.moved, (std::vector<Node*>{node}));
        // The edge from (100, 300) ends an arrow size short of the centre.
        const double arrow = 10 * view.getScale();
        const Edge* edge = node->getEdges().first();
        const QLineF towards(QPointF(100, 300), c.landed);
        const QPointF end = edge->mapToScene(edge->getDestPoint());
        EXPECT_NEAR(QLineF(end, c.landed).length(), arrow, 1e-9);
        // The two distances add up to the full length, so the end lies on the straight line
        // between the centres. For the node at (50, 200) that is about 111.8, less the arrow.
        EXPECT_NEAR(QLineF(QPointF(100, 300), end).length(), towards.length() - arrow, 1e-9);
    }
}

// Each end is drawn in by the arrow size, 10 at 96 dpi and 15 at 144. At distance 21 this leaves a
// line from 110 to 111. At 20 both ends would meet at 110, but the edge collapses to the source's
// centre at 100 instead.
TEST(GraphWidgetTest, EdgeEndsAreShortenedOnlyWhenTheNodesAreApart)
{
    struct Case
    {
        int dpi;
        double distance;
        double sourceX, destX;  // nodes at x 100 and 100 + distance
    };
    const Case cases[] = {
        {96, 100, 110, 190},
        {96, 21, 110, 111},
        // Closer than 21: an edge of length zero at the source's centre.
        {96, 20, 100, 100},
        {96, 0, 100, 100},
        {144, 100, 115, 185},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.distance);
        Options::ToneGeneratorOptions model;
        ScopedDpi dpi(c.dpi);
        TestGraph view(nullptr, &model);
        Node* a = view.addNode(QPointF(100, 50));
        Node* b = view.addNode(QPointF(100 + c.distance, 50));
        ASSERT_EQ(a->getEdges().size(), 1);
        const Edge* edge = a->getEdges().first();
        // Accepting no button lets a press on the arrow pass to whatever lies beneath it.
        EXPECT_EQ(edge->acceptedMouseButtons(), Qt::NoButton);
        EXPECT_NEAR(edge->mapToScene(edge->getSourcePoint()).x(), c.sourceX, 1e-9);
        EXPECT_NEAR(edge->mapToScene(edge->getDestPoint()).x(), c.destX, 1e-9);
        // Both nodes list the same edge object; the cast is needed only because the list holds
        // non-const pointers.
        EXPECT_EQ(b->getEdges(), QList<Edge*>{const_cast<Edge*>(edge)});
    }
}

TEST(GraphWidgetTest, NodeSizesFollowTheDpiFactor)
{
    struct Case
    {
        int dpi;
        double s;
    };
    for (const Case& c : {Case{96, 1.0}, Case{144, 1.5}}) {
        SCOPED_TRACE(c.dpi);
        Options::ToneGeneratorOptions model;
        ScopedDpi dpi(c.dpi);
        TestGraph view(nullptr, &model);
        Node* node = view.addNode(QPointF(0, 0));
        EXPECT_EQ(view.getScale(), c.s);
        // Nodes and edges need different type numbers, 65537 here and 65538 for edges, because
        // qgraphicsitem_cast tells them apart by these alone.
        EXPECT_EQ(node->type(), 65537);
        EXPECT_EQ(node->boundingRect(), QRectF(-15 * c.s, -15 * c.s, 30 * c.s, 30 * c.s));
        EXPECT_TRUE(node->shape().contains(QPointF(9.9 * c.s, 0)));
        EXPECT_FALSE(node->shape().contains(QPointF(10.1 * c.s, 0)));
        // The point (7.2, 7.2) is about 10.2 from the centre, outside a circle of radius 10 but
        // inside a square of the same width, so this proves the shape is round.
        EXPECT_FALSE(node->shape().contains(QPointF(7.2 * c.s, 7.2 * c.s)));
        EXPECT_TRUE(node->flags().testFlag(QGraphicsItem::ItemIsMovable));
        EXPECT_EQ(node->zValue(), -1);
    }
}

TEST(GraphWidgetTest, EdgesLeaveTheirNodesWhicheverGoesFirst)
{
    Options::ToneGeneratorOptions model;
    TestGraph view(nullptr, &model);
    Node* a = view.addNode(QPointF(100, 100));
    Node* b = view.addNode(QPointF(300, 100));
    // A second edge between the same nodes, and one from a node to itself.
    auto* twin = new Edge(a, b);
    view.scene()->addItem(twin);
    auto* loop = new Edge(b, b);
    view.scene()->addItem(loop);
    // The chain's edge and the twin count once each, the loop twice, since b is both its source
    // and its destination.
    EXPECT_EQ(b->getEdges().size(), 4);

    delete twin;
    EXPECT_EQ(a->getEdges().size(), 1);
    EXPECT_EQ(b->getEdges().size(), 3);
    // Only the pointer's value is compared, so looking for the deleted edge is allowed.
    EXPECT_FALSE(b->getEdges().contains(twin));

    // b goes with its edges: the loop once, the chain's edge off a as well.
    delete b;
    // Deleting b must delete the loop once although b lists it twice, and must also take the
    // shared edge off a's list, or a would keep a dangling pointer.
    EXPECT_TRUE(a->getEdges().isEmpty());
    EXPECT_EQ(view.scene()->items(), QList<QGraphicsItem*>{a});
    // The widget still lists b; a rebuild drops the list unread.
    model.nodes.clear();
    view.rebuildFromModel();
    EXPECT_TRUE(view.scene()->items().isEmpty());
}

}  // namespace
