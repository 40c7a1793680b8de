/*
 * Checks two Qt containers that hold widgets made elsewhere. One is a tool window that stretches
 * its content over its whole area; the other takes two tab bars as children and, while it is
 * active and its layout tiles side by side, places them at the widths the layout gives. The tab
 * bar test is one sequence: active but untiled, tiled, inactive, then destroyed. The order
 * matters, because the later stages start from the geometry the earlier ones left.
 */
#include "Sessions/PaneStackLayout.h"
#include "Tabs/HTabPaneContainer.h"
#include "Tabs/TopLevelWidgetContainer.h"
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(TopLevelWidgetContainerTest, IsAFramelessToolWindowThatKeepsItsContentAtItsSize)
{
    TopLevelWidgetContainer container;
    const Qt::WindowFlags flags = container.windowFlags();
    for (const Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus, Qt::NoDropShadowWindowHint})
        EXPECT_TRUE(flags.testFlag(flag)) << std::hex << flag;

    auto* content = new QLabel(QStringLiteral("tool bar"));
    // An offset start position, so that the check for (0, 0) below shows that the content was
    // really moved.
    content->move(7, 9);
    container.resize(200, 30);
    container.setContent(content);
    EXPECT_EQ(content->parentWidget(), &container);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 200, 30));
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    EXPECT_TRUE(content->isVisible());
    for (const QSize size : {QSize(320, 44), QSize(90, 20)}) {
        container.resize(size);
        (void)QTest::qWaitFor([&] { return content->size() == size; }, 10000);
        EXPECT_EQ(content->size(), size);
    }
}

TEST(HTabPaneContainerTest, PlacesTheBarsOnlySideBySideAndHandsThemBack)
{
    PaneStackLayout layout(nullptr);
    QTabBar left;
    QTabBar right;
    left.addTab(QStringLiteral("one"));
    right.addTab(QStringLiteral("two"));
    left.setGeometry(3, 4, 50, 22);
    auto container = std::make_unique<HTabPaneContainer>(layout, &left, &right);
    container->resize(600, 40);

    // Not tiled side by side: the bars are taken but stay where they were.
    container->setActive(true);
    EXPECT_TRUE(container->isActive());
    EXPECT_EQ(left.parentWidget(), container.get());
    EXPECT_EQ(right.parentWidget(), container.get());
    // The container was made 40 high above; by now it has taken the height of the bars, with 22 as
    // the floor.
    EXPECT_EQ(container->height(), std::max(22, left.sizeHint().height()));
    EXPECT_EQ(left.geometry(), QRect(3, 4, 50, 22));

    layout.addWindow(1);
    layout.addWindow(2);
    ASSERT_TRUE(layout.setTilingMode(PaneStackLayout::SideBySide));
    // 451 is odd and has no two equal whole halves, so the expected places are asked from the
    // layout rather than worked out here.
    for (const int width : {600, 451}) {
        container->resize(width, container->height());
        container->show();
        int32_t firstWidth = 0, secondX = 0, secondWidth = 0;
        ASSERT_TRUE(layout.getSideBySideWidths(width, firstWidth, secondX, secondWidth));
        (void)QTest::qWaitFor(
            [&] {
                return left.geometry() == QRect(0, 0, firstWidth, container->height()) &&
                       right.geometry() == QRect(secondX, 0, secondWidth, container->height());
            },
            10000);
        EXPECT_EQ(left.geometry(), QRect(0, 0, firstWidth, container->height())) << width;
        EXPECT_EQ(right.geometry(), QRect(secondX, 0, secondWidth, container->height())) << width;
    }

    // Inactive, a resize leaves the bars alone.
    container->setActive(false);
    // Read after the deactivation, so that the comparison covers the resize alone.
    const QRect before = left.geometry();
    container->resize(300, container->height());
    // The resize reaches the container at once; anything queued runs here.
    QCoreApplication::processEvents();
    EXPECT_EQ(left.geometry(), before);

    // The bars live on the stack: a container that deleted them as its children would have them
    // destroyed a second time at the end of the test. It has to let go of them, which leaves both
    // without a parent.
    QPointer<QTabBar> leftAlive(&left);
    container.reset();
    ASSERT_FALSE(leftAlive.isNull());
    EXPECT_EQ(left.parentWidget(), nullptr);
    EXPECT_EQ(right.parentWidget(), nullptr);
}

} // namespace
