#include "OptionPages/ColorSchemeLinkedColors.h"
#include "Shell/StringTableQt.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

// The tab is titled for the page's tab bar and holds the linked-colour tree
// alone, filling it; shown with a linked colour, a default expansion and its
// swatches (screenshot).
TEST(ColorSchemeLinkedColorsTest, HoldsTheLinkedColourTreeAlone)
{
    StringTableQt strings;
    ColorSchemeLinkedColors tab;
    EXPECT_EQ(tab.windowTitle(), QStringLiteral("Linked UI Colors"));
    ASSERT_NE(tab.layout(), nullptr);
    ASSERT_EQ(tab.layout()->count(), 1);
    CustomizeLinkedColorsCtrl& tree = tab.getLinkedColorsCtrl();
    EXPECT_EQ(tab.layout()->itemAt(0)->widget(), &tree);
    EXPECT_EQ(tree.parentWidget(), &tab);

    ColorTable::ColorTableInstance linked(true);
    linked.setColor(ColorTable::Selected, 0x3020D0u);
    tree.buildTree(ColorTable::ColorTableInstance(false, false), linked);
    Options::ExpansionState::Node node;
    tree.restoreExpansionState(node);
    tab.resize(420, 520);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // The layout runs from a posted request; painted before the screen is read.
    QCoreApplication::processEvents();
    tab.repaint();
    EXPECT_EQ(tree.geometry(), tab.rect().marginsRemoved(tab.layout()->contentsMargins()));
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(tab.mapToGlobal(QPoint(0, 0)), tab.size()),
                                                  QStringLiteral("ColorSchemeLinkedColors")));
}
