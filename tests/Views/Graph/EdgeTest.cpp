// The arrow between two nodes of a graph: its item type, its sizes from the
// graph's node scale, what it paints and where, and edges with a node
// missing.
#include "Views/Graph/GraphTestSupport.h"
#include "Platform/DpiScale.h"
#include "Support/TestScreenshots.h"
#include "TestSupport.h"
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <gtest/gtest.h>
#include <memory>

using namespace GraphTestSupport;

namespace {

const QRgb edgeBackground = qRgb(255, 255, 255);
const QRgb edgeLightGrey = QColor(Qt::lightGray).rgb();

// The edge alone on a white image of the scene's coordinates (the edge has
// no parent and sits at the origin, so its coordinates are the scene's).
QImage edgeAlonePainted(Edge& edge, QSize size = QSize(400, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(edgeBackground);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    edge.paint(&painter, &option, nullptr);
    return image;
}

int edgePaintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != edgeBackground;
    return count;
}

}  // namespace

// The item type tells edges from nodes; the arrow is 10 x the graph's node
// scale, which the DPI gives unless the graph sets its own before the first
// node (as the resonance timeline does with 1.0).
TEST(EdgeTest, TypeAndSizesFollowTheGraphsNodeScale)
{
    struct Case
    {
        int dpi;
        double nodeScale;  // 0: the DPI's
        double s;
    };
    const Case cases[] = {{96, 0, 1.0}, {144, 0, 1.5}, {144, 1.0, 1.0}, {96, 2.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, scale " << c.nodeScale);
        Options::ToneGeneratorOptions model;
        ScopedDpi dpi(c.dpi);
        TestGraph view(nullptr, &model);
        if (c.nodeScale > 0)
            view.setNodeScale(c.nodeScale);
        Node* a = view.addNode(QPointF(100, 50));
        view.addNode(QPointF(300, 50));
        ASSERT_EQ(a->getEdges().size(), 1);
        Edge* edge = a->getEdges().first();
        EXPECT_EQ(edge->type(), 65538);
        EXPECT_EQ(qgraphicsitem_cast<Edge*>(static_cast<QGraphicsItem*>(edge)), edge);
        EXPECT_EQ(qgraphicsitem_cast<Edge*>(static_cast<QGraphicsItem*>(a)), nullptr);
        EXPECT_DOUBLE_EQ(edge->getArrowSize(), 10 * c.s);
        EXPECT_EQ(a->boundingRect(), QRectF(-15 * c.s, -15 * c.s, 30 * c.s, 30 * c.s));
        // Ends an arrow size short of both centres; the box grows by half the
        // line width plus half the arrow on every side.
        EXPECT_EQ(edge->mapToScene(edge->getSourcePoint()), QPointF(100 + 10 * c.s, 50));
        EXPECT_EQ(edge->mapToScene(edge->getDestPoint()), QPointF(300 - 10 * c.s, 50));
        const double extra = (c.s + 10 * c.s) / 2;
        const QRectF expected = QRectF(QPointF(100 + 10 * c.s, 50), QPointF(300 - 10 * c.s, 50))
                                    .adjusted(-extra, -extra, extra, extra);
        EXPECT_EQ(edge->mapRectToScene(edge->boundingRect()), expected);
    }
}

// Whichever way the arrow points, everything it paints (the head included)
// lies inside its bounding box, and the head sits at the destination only.
TEST(EdgeTest, EverythingPaintedLiesInsideTheBoundsWhicheverWayItPoints)
{
    const QPointF from(200, 100);
    const QPointF towards[] = {{350, 100}, {50, 100}, {200, 190}, {200, 10}, {320, 170}, {110, 160}, {90, 30}};
    for (const QPointF& to : towards) {
        SCOPED_TRACE(testing::Message() << to.x() << "," << to.y());
        Options::ToneGeneratorOptions model;
        ScopedDpi dpi(96);
        TestGraph view(nullptr, &model);
        Node* a = view.addNode(from);
        view.addNode(to);
        Edge* edge = a->getEdges().first();
        const QImage image = edgeAlonePainted(*edge);
        ASSERT_GT(edgePaintedPixels(image), 0);
        const QRectF bounds = edge->boundingRect().adjusted(-1, -1, 1, 1);  // pixel rounding
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != edgeBackground && !bounds.contains(QPointF(x + 0.5, y + 0.5)))
                    ++outside;
        EXPECT_EQ(outside, 0);

        // The head is wider than the line: 2 pixels to the side of the line,
        // 5 from the destination, are painted there and not at the source.
        const QLineF line(edge->getSourcePoint(), edge->getDestPoint());
        const QPointF across = line.normalVector().unitVector().p2() - line.p1();
        const QPointF back = (line.p1() - line.p2()) / line.length();
        const QPointF nearHead = line.p2() + back * 5 + across * 2.0;
        const QPointF nearTail = line.p1() - back * 5 + across * 2.0;
        EXPECT_EQ(image.pixel(nearHead.toPoint()), edgeLightGrey);
        EXPECT_EQ(image.pixel(nearTail.toPoint()), edgeBackground);
    }
}

// The line and the head are light grey on the scene as the graph shows it;
// the picture is kept to look at.
TEST(EdgeTest, TheArrowHeadIsDrawnLightGreyAtTheDestination)
{
    Options::ToneGeneratorOptions model;
    ScopedDpi dpi(96);
    TestGraph view(nullptr, &model);
    view.setNodeScale(1.0);
    view.addNode(QPointF(50, 50));
    view.addNode(QPointF(250, 50));
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(edgeBackground);
    {
        QPainter painter(&image);
        view.scene()->render(&painter, QRectF(0, 0, 300, 100), QRectF(0, 0, 300, 100));
    }
    EXPECT_TRUE(saveTestImage(image.scaled(image.size() * 3), QStringLiteral("Edge-arrow")));

    // The line runs from 60 to 240; the head is 8.7 long and 10 wide, its
    // tip at 240, the destination node's circle at 240 to 260.
    EXPECT_EQ(image.pixel(150, 50), edgeLightGrey) << "the line";
    EXPECT_EQ(image.pixel(150, 46), edgeBackground) << "the line is thin away from the head";
    for (const QPoint p : {QPoint(235, 50), QPoint(235, 49), QPoint(235, 51), QPoint(233, 48), QPoint(233, 52)})
        EXPECT_EQ(image.pixel(p), edgeLightGrey) << "the head at " << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(228, 47), QPoint(237, 46), QPoint(65, 47), QPoint(65, 53)})
        EXPECT_EQ(image.pixel(p), edgeBackground) << "no head at " << p.x() << "," << p.y();
}

// Nodes closer than 20 give an edge of length zero at the source's centre,
// which paints nothing; apart again, the arrow is back.
TEST(EdgeTest, NodesCloserThanTwentyGiveAnEdgeThatPaintsNothing)
{
    const double distances[] = {0, 12, 20};
    for (double d : distances) {
        SCOPED_TRACE(d);
        Options::ToneGeneratorOptions model;
        ScopedDpi dpi(96);
        TestGraph view(nullptr, &model);
        Node* a = view.addNode(QPointF(100, 100));
        Node* b = view.addNode(QPointF(100 + d, 100));
        Edge* edge = a->getEdges().first();
        EXPECT_EQ(edge->getSourcePoint(), edge->getDestPoint());
        EXPECT_EQ(edge->mapToScene(edge->getSourcePoint()), QPointF(100, 100));
        EXPECT_EQ(edgePaintedPixels(edgeAlonePainted(*edge)), 0);

        b->setPos(200, 100);
        EXPECT_GT(edgePaintedPixels(edgeAlonePainted(*edge)), 0);
    }
}

// An edge made with a node missing does nothing at all and leaves the node
// it has when it goes.
TEST(EdgeTest, AMissingNodeIsSafe)
{
    Options::ToneGeneratorOptions model;
    TestGraph view(nullptr, &model);
    Node* node = view.addNode(QPointF(100, 100));
    struct Case
    {
        const char* name;
        Node* source;
        Node* dest;
    };
    const Case cases[] = {{"no source", nullptr, node}, {"no destination", node, nullptr}, {"neither", nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto edge = std::make_unique<Edge>(c.source, c.dest);
        EXPECT_TRUE(edge->boundingRect().isEmpty());
        edge->adjust();
        EXPECT_EQ(edgePaintedPixels(edgeAlonePainted(*edge)), 0);
        EXPECT_EQ(edge->type(), 65538);
        if (c.source || c.dest) {
            EXPECT_TRUE(node->getEdges().contains(edge.get()));
            node->setPos(150, 120);  // the node adjusts its edges
        }
        edge.reset();
        EXPECT_TRUE(node->getEdges().isEmpty());
    }
}
