/*
 * Checks two helpers that walk a widget tree, on small trees built in code. The first test freezes
 * widgets at their current sizes and compares size limits afterwards, with a sorted exclusion list
 * and with none. The second hides a label in a nested layout and expects the new geometry as soon
 * as the helper returns. Both lay the tree out first, since the expectations rest on real sizes
 * and positions.
 */
#include "ViewWidgets/WidgetTreeUtils.h"
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace {

// Equal limits alone could pin a widget at a wrong size, so the current size must match them too.
bool isFixed(const QWidget* widget)
{
    return widget->minimumSize() == widget->maximumSize() && widget->minimumSize() == widget->size();
}

TEST(WidgetTreeUtilsTest, FixWidgetSizesSparesExcludedSubtrees)
{
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* topButton = new QPushButton(QStringLiteral("Play"), &dialog);
    auto* group = new QGroupBox(QStringLiteral("Partials"), &dialog);
    auto* groupLayout = new QVBoxLayout(group);
    auto* inGroup = new QLabel(QStringLiteral("inside the group"), group);
    groupLayout->addWidget(inGroup);
    auto* other = new QGroupBox(QStringLiteral("Envelope"), &dialog);
    auto* otherLayout = new QVBoxLayout(other);
    auto* inOther = new QLabel(QStringLiteral("inside the other"), other);
    otherLayout->addWidget(inOther);
    layout->addWidget(topButton);
    layout->addWidget(group);
    layout->addWidget(other);
    dialog.resize(300, 200);
    // The dialog is never shown, so the layout is run by hand to give the children their sizes
    // before these are frozen.
    layout->activate();

    std::vector<QWidget*> exclusions = {group};
    // Sorted by address, as the caller must hand them; an unrelated entry
    // beside the group checks the search rather than a first-entry match.
    QWidget unrelated;
    exclusions.push_back(&unrelated);
    // std::less orders pointers to unrelated objects consistently, which a plain < does not
    // guarantee.
    std::sort(exclusions.begin(), exclusions.end(), std::less<QWidget*>());
    const QSize groupMax = group->maximumSize();
    const QSize labelMax = inGroup->maximumSize();
    fixWidgetSizes(&dialog, &exclusions);

    EXPECT_TRUE(isFixed(&dialog));
    EXPECT_TRUE(isFixed(topButton));
    EXPECT_TRUE(isFixed(other));
    EXPECT_TRUE(isFixed(inOther)) << "below a sibling group, sizes are fixed too";
    EXPECT_EQ(group->maximumSize(), groupMax);
    EXPECT_EQ(inGroup->maximumSize(), labelMax) << "below the excluded group nothing is fixed";

    // Without exclusions or a layout, each widget keeps the size from its own resize: the child
    // stays at 50 x 20 inside a 120 x 40 parent.
    QWidget plain;
    auto* child = new QLabel(QStringLiteral("child"), &plain);
    plain.resize(120, 40);
    child->resize(50, 20);
    fixWidgetSizes(&plain, nullptr);
    EXPECT_TRUE(isFixed(&plain));
    EXPECT_EQ(child->minimumSize(), QSize(50, 20));
    EXPECT_EQ(child->maximumSize(), QSize(50, 20));
}

TEST(WidgetTreeUtilsTest, RelayoutRecomputesNestedLayoutsAtOnce)
{
    // A row whose inner panel loses a line: after the relayout, without a
    // turn of the event loop, the inner panel and then the outer layout
    // have given the room back to the line below.
    QWidget dock;
    auto* outer = new QVBoxLayout(&dock);
    // With no spacing or margins, the remaining line must land exactly at y 0 and the panel must
    // touch the label below.
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(&dock);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* innerRow = new QVBoxLayout;
    auto* first = new QLabel(QStringLiteral("F1 500 Hz"), panel);
    auto* second = new QLabel(QStringLiteral("F2 1500 Hz"), panel);
    innerRow->addWidget(first);
    innerRow->addWidget(second);
    panelLayout->addLayout(innerRow);
    auto* below = new QLabel(QStringLiteral("below"), &dock);
    outer->addWidget(panel);
    outer->addWidget(below);
    // The stretch takes up the spare height, so room freed in the panel moves the label below
    // upwards.
    outer->addStretch(1);
    dock.resize(200, 300);
    dock.show();
    outer->activate();
    const int belowBefore = below->y();
    const int panelBefore = panel->height();

    first->setVisible(false);
    EXPECT_EQ(below->y(), belowBefore) << "nothing moves before the relayout";
    relayoutWidgetTree(&dock);
    EXPECT_LT(panel->height(), panelBefore);
    EXPECT_LT(below->y(), belowBefore);
    EXPECT_EQ(second->y(), 0) << "the inner layout moved the second line up";
    // QRect::bottom() is top + height - 1: a panel at y 0 of height 20 has bottom 19, and the next
    // widget starts at 20.
    EXPECT_EQ(below->y(), panel->geometry().bottom() + 1);
}

} // namespace
