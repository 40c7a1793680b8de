#include "Views/Graph/GraphTestSupport.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

using namespace GraphTestSupport;

namespace {

// A shown view smaller than its scene, scrolled away from the origin, so
// viewport and scene positions differ.
class GraphWidgetInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the xcb platform for real input and focus";
        view.setGeometry(200, 200, 420, 380);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.horizontalScrollBar()->setValue(60);
        view.verticalScrollBar()->setValue(40);
        view.setFocus();
    }

    QWidget* viewport() { return view.viewport(); }
    QPoint at(QPointF scenePosition) { return view.mapFromScene(scenePosition); }
    Qt::CursorShape cursorShape() { return viewport()->cursor().shape(); }

    void saveShot(const QString& name)
    {
        const QString shots = QStringLiteral(LUMO_TEST_RESULTS_DIR);
        QDir().mkpath(shots);
        EXPECT_TRUE(view.grab().save(shots + "/GraphWidget-" + name + ".png"));
    }

    Options::ToneGeneratorOptions model;
    TestGraph view{nullptr, &model};
};

TEST_F(GraphWidgetInputTest, InsertModeAddsNodesUnderThePointerUntilLeft)
{
    const QPoint first(100, 120);
    const QPointF firstInScene = view.mapToScene(first);
    ASSERT_NE(firstInScene, QPointF(first));

    // Outside insert mode a press on empty space adds nothing.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_TRUE(view.getNodes().isEmpty());

    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool insertMode;
        Qt::CursorShape cursor;
    };
    const Step modes[] = {
        {"Insert", [&] { QTest::keyClick(&view, Qt::Key_Insert); }, true, Qt::PointingHandCursor},
        {"Escape", [&] { QTest::keyClick(&view, Qt::Key_Escape); }, false, Qt::ArrowCursor},
        {"tool on", [&] { view.onActivateTool(); }, true, Qt::PointingHandCursor},
        {"tool off", [&] { view.onActivateTool(); }, false, Qt::ArrowCursor},
        {"tool on again", [&] { view.onActivateTool(); }, true, Qt::PointingHandCursor},
        {"double-click", [&] { QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); },
         false, Qt::ArrowCursor},
    };
    for (const Step& step : modes) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(view.isInsertMode(), step.insertMode);
        EXPECT_EQ(cursorShape(), step.cursor);
    }
    // The double-click's first press came while insert mode was on.
    model.nodes.clear();
    view.rebuildFromModel();

    QTest::keyClick(&view, Qt::Key_Insert);
    QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
    // Even on a node a left press adds one: the node gets no press.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_EQ(view.getNodes().size(), 2);
    EXPECT_EQ(view.getNodes()[0]->pos(), firstInScene);
    EXPECT_EQ(view.getNodes()[1]->pos(), firstInScene);
    EXPECT_EQ(view.getSelectedNode(), view.getNodes()[1]);
    EXPECT_EQ(view.getPressedNode(), nullptr);
    // Added, cleared by the right press on empty space, added.
    EXPECT_EQ(selectionChanged.count(), 3);
    EXPECT_EQ(model.nodes.size(), 2u);
    EXPECT_EQ(model.selectedNodeIndex, 1);
    EXPECT_TRUE(view.isInsertMode());
}

TEST_F(GraphWidgetInputTest, PressSelectsANodeAndEmptySpaceClearsTheSelection)
{
    addChain(view, 3);
    QSignalSpy selectionChanged(&view, &GraphWidget::selectedNodeChanged);
    Node* first = view.getNodes()[0];

    // 7 px off the centre is still on the circle.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(first->pos()) + QPoint(7, 0));
    EXPECT_EQ(view.getSelectedNode(), first);
    EXPECT_EQ(view.getPressedNode(), first);
    EXPECT_EQ(model.selectedNodeIndex, 0);
    EXPECT_EQ(selectionChanged.count(), 1);
    EXPECT_EQ(first->pos(), QPointF(100, 300));

    // 13 px off is inside the node's box but outside its circle.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(first->pos()) + QPoint(0, 13));
    EXPECT_EQ(view.getSelectedNode(), nullptr);
    EXPECT_EQ(view.getPressedNode(), nullptr);
    EXPECT_EQ(model.selectedNodeIndex, -1);
    EXPECT_EQ(selectionChanged.count(), 2);

    // Again on empty space: nothing was selected, nothing to tell.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(QPointF(150, 450)));
    EXPECT_EQ(selectionChanged.count(), 2);
}

TEST_F(GraphWidgetInputTest, DragOnAFixedLineKeepsTheNodesY)
{
    addChain(view, 3);
    Node* node = view.getNodes()[2];  // at (300, 300)
    node->setFixedY(200);
    node->setPos(300, 200);
    view.moved.clear();
    const Edge* edge = view.getNodes()[1]->getEdges().last();

    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at(node->pos()));
    // QTest's moves carry no button: moves with the left button held.
    for (const QPointF& p : {QPointF(280, 190), QPointF(150, 120), QPointF(50, 80)}) {
        QMouseEvent move(QEvent::MouseMove, at(p), viewport()->mapToGlobal(at(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at(QPointF(50, 80)));

    EXPECT_EQ(node->pos(), QPointF(50, 200));
    EXPECT_EQ(view.getSelectedNode(), node);
    EXPECT_FALSE(view.moved.empty());
    for (Node* moved : view.moved)
        EXPECT_EQ(moved, node);
    EXPECT_NEAR(QLineF(edge->mapToScene(edge->getDestPoint()), QPointF(50, 200)).length(), 10.0, 1e-9);
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    saveShot("dragged");
}

TEST_F(GraphWidgetInputTest, DeleteAndBackspaceDeleteTheSelectedNode)
{
    addChain(view, 3);
    Node* middle = view.getNodes()[1];
    Node* last = view.getNodes()[2];
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(middle->pos()));
    ASSERT_EQ(view.getSelectedNode(), middle);
    QTest::keyClick(&view, Qt::Key_Insert);

    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_FALSE(view.isInsertMode());
    EXPECT_EQ(cursorShape(), Qt::ArrowCursor);
    EXPECT_EQ(view.getNodes().size(), 2);
    EXPECT_EQ(view.getSelectedNode(), last);
    EXPECT_EQ(view.getPressedNode(), nullptr);
    EXPECT_TRUE(edgesJoinNeighbours(view));

    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.getNodes().isEmpty());
    EXPECT_TRUE(model.nodes.empty());
    EXPECT_EQ(model.selectedNodeIndex, -1);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(model.nodes.empty());
}

// Where the pixels of a colour lie in an image: their bounding box.
QRect inkOf(const QImage& image, const std::function<bool(QColor)>& isInk)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(GraphWidgetInputTest, NodesDrawTheirRingsAndVowelNodesTheirLabels)
{
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    addChain(view, 3);
    auto* vowel = new VowelNode(&view, QStringLiteral("\u0251"));
    vowel->setPos(200, 150);
    view.scene()->addItem(vowel);
    QFont font = view.font();
    font.setPixelSize(28);
    view.labelFont = font;
    view.setSelectedNode(view.getNodes()[1]);
    view.viewport()->repaint();
    saveShot("nodes");

    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Node* node = view.getNodes()[i];
        const QPoint centre = at(node->pos());
        // The 2.5 px outline covers radius 8.75 to 11.25, the pixel row
        // 9 to 10 whole.
        // Above the centre: the edges run through its sides.
        const QColor ring = image.pixelColor(centre - QPoint(0, 10));
        EXPECT_NEAR(ring.red(), node->getColor().red(), 8);
        EXPECT_NEAR(ring.green(), node->getColor().green(), 8);
        EXPECT_NEAR(ring.blue(), node->getColor().blue(), 8);
        // The dotted black ring at radius 12 only round the selected node.
        // Nothing else there is that dark: the rings' colours and the light-
        // grey arrows have a value of 190 or more, and blending with the
        // white background only lightens them.
        const QRect around(centre - QPoint(14, 14), QSize(29, 29));
        const QRect dark = inkOf(image.copy(around), [](QColor c) { return c.value() < 170; });
        if (i == 1) {
            EXPECT_GE(dark.width(), 22);
        } else {
            EXPECT_TRUE(dark.isNull()) << dark.width();
        }
    }
    // The label, centred on the node, sits on a baseline just below it.
    EXPECT_GE(view.decorations, 1);
    const QPoint centre = at(vowel->pos());
    const QRect area(centre - QPoint(40, 40), QSize(81, 81));
    QRect label = inkOf(image.copy(area), [](QColor c) { return c.value() < 128; });
    ASSERT_FALSE(label.isNull());
    label.translate(area.topLeft());
    EXPECT_NEAR(label.center().x() + 0.5, centre.x(), 2.0);
    EXPECT_LT(label.top(), centre.y() - 5);
    EXPECT_LE(label.bottom(), centre.y() + QFontMetrics(font).descent() / 2 + 1);
}

}  // namespace
