#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/CustomizeLinkedColorsCtrl.h"
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// The linked-colour tree (16 groups, 86 colour rows) shown small enough to
// scroll once its groups are open.
std::unique_ptr<CustomizeLinkedColorsCtrl> shownExpansionTree()
{
    auto tree = std::make_unique<CustomizeLinkedColorsCtrl>();
    tree->setColorTables(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    tree->resize(320, 260);
    tree->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    return tree;
}

// The numbered properties of the tree.
std::vector<CustomizeUIPropertyCtrl::QtProperty*> expansionTreeRows(CustomizeUIPropertyCtrl& tree)
{
    std::vector<CustomizeUIPropertyCtrl::QtProperty*> rows;
    for (CustomizeUIPropertyCtrl::QtProperty* property : tree.propertyManager()->properties())
        if (tree.getPropertyNumber(property) >= 0)
            rows.push_back(property);
    return rows;
}

bool expansionRowOpen(CustomizeUIPropertyCtrl& tree, CustomizeUIPropertyCtrl::QtProperty* property)
{
    return tree.isExpanded(tree.items(property).first());
}

// Lets the tree lay out the rows just expanded and run what restore left
// for the event loop.
void settleExpansionTree()
{
    for (int i = 0; i < 5; ++i)
        QTest::qWait(0);
}

} // namespace

// What the node does not remember falls back to the rule "groups open,
// everything else closed"; what it remembers is applied by row number.
TEST(CustomizeUIPropertyCtrlTest, RestoreAppliesRememberedFlagsAndDefaultsTheRest)
{
    const struct {
        const char* name;
        std::vector<int32_t> states;
        std::set<int> collapsedGroups;  // top-level indices expected collapsed
    } cases[] = {
        {"nothing remembered", {}, {}},
        {"first group remembered closed, the rest beyond the list", {0}, {0}},
        // Rows are numbered in table order: 0 heads the first group, 6 the second.
        {"first group open, second closed", {1, 0, 0, 0, 0, 0, 0}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = shownExpansionTree();
        Options::ExpansionState::Node node;
        node.states = c.states;
        tree->restoreExpansionState(node);
        settleExpansionTree();
        const auto rows = expansionTreeRows(*tree);
        EXPECT_EQ(rows.size(), static_cast<size_t>(ColorTable::numEntries));
        for (CustomizeUIPropertyCtrl::QtProperty* row : rows) {
            const int number = tree->getPropertyNumber(row);
            SCOPED_TRACE(number);
            if (tree->isGroupProperty(row)) {
                const int group = tree->properties().indexOf(row);
                EXPECT_EQ(expansionRowOpen(*tree, row), c.collapsedGroups.count(group) == 0);
            } else {
                EXPECT_FALSE(expansionRowOpen(*tree, row));
            }
        }
        EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
    }
}

// Saving stores each row's flag by its number and the scroll position, and
// leaves what the node holds beyond the tree; restoring it into a freshly
// built tree gives the same groups closed and, once the tree has laid out
// the rows it opened, the same scroll position (which the rows of a tree
// just built cannot reach at once).
TEST(CustomizeUIPropertyCtrlTest, SavedExpansionAndScrollPositionComeBack)
{
    auto first = shownExpansionTree();
    Options::ExpansionState::Node empty;
    first->restoreExpansionState(empty);
    settleExpansionTree();
    const std::set<int> closed = {2, 5};
    for (int group : closed)
        first->setExpanded(first->topLevelItems()[group], false);
    settleExpansionTree();
    QScrollBar* bar = first->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(bar->maximum() - 3);
    const int scrolled = bar->value();

    Options::ExpansionState::Node node;
    node.states.assign(150, 7);
    first->saveExpansionState(node);
    EXPECT_EQ(node.scrollPos, scrolled);
    ASSERT_EQ(node.states.size(), 150u);
    for (CustomizeUIPropertyCtrl::QtProperty* row : expansionTreeRows(*first)) {
        const int number = first->getPropertyNumber(row);
        const bool open = first->isGroupProperty(row) && closed.count(first->properties().indexOf(row)) == 0;
        EXPECT_EQ(node.states[number], open ? 1 : 0) << number;
    }
    EXPECT_EQ(node.states[ColorTable::numEntries], 7);
    EXPECT_EQ(node.states[149], 7);

    // Built and restored before it is shown, as a page does while the
    // options sheet is made, at a size where every row fits (nothing to
    // scroll yet); the sheet's layout gives the tree its size before it
    // shows, and the event loop then scrolls it.
    CustomizeLinkedColorsCtrl hidden;
    hidden.setColorTables(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    hidden.resize(320, 3000);
    hidden.restoreExpansionState(node);
    hidden.resize(320, 260);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    settleExpansionTree();
    EXPECT_EQ(hidden.verticalScrollBar()->value(), scrolled);

    auto second = shownExpansionTree();
    second->setColorTables(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    second->restoreExpansionState(node);
    settleExpansionTree();
    for (int group = 0; group < second->topLevelItems().size(); ++group)
        EXPECT_EQ(second->isExpanded(second->topLevelItems()[group]), closed.count(group) == 0) << group;
    EXPECT_EQ(second->verticalScrollBar()->value(), scrolled);
    WidgetTestSupport::saveScreenArea(QRect(second->mapToGlobal(QPoint(0, 0)), second->size()),
                                      QStringLiteral("CustomizeUIPropertyCtrl-restored"));

    // Restoring into the same tree after a rebuild of the same shape.
    first->setColorTables(ColorTable::ColorTableInstance(false, false), ColorTable::ColorTableInstance(true));
    first->restoreExpansionState(node);
    settleExpansionTree();
    EXPECT_FALSE(first->isExpanded(first->topLevelItems()[2]));
    EXPECT_TRUE(first->isExpanded(first->topLevelItems()[3]));
    EXPECT_EQ(first->verticalScrollBar()->value(), scrolled);
}
