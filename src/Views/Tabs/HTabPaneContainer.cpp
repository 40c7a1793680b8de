#include "Tabs/HTabPaneContainer.h"
#include "Sessions/PaneStackLayout.h"
#include <QResizeEvent>
#include <algorithm>

HTabPaneContainer::HTabPaneContainer(PaneStackLayout& paneLayout, QWidget* leftBar, QWidget* rightBar)
    : QWidget(nullptr), paneLayout(&paneLayout), leftBar(leftBar), rightBar(rightBar)
{
}

HTabPaneContainer::~HTabPaneContainer()
{
    // The bars belong to the tab panes, not to this container.
    if (leftBar->parent() == this)
        leftBar->setParent(nullptr);
    if (rightBar->parent() == this)
        rightBar->setParent(nullptr);
}

void HTabPaneContainer::setActive(bool on)
{
    active = on;
    if (!on)
        return;
    leftBar->setParent(this);
    rightBar->setParent(this);
    // A bar never laid out still has a widget's default height: its tabs
    // need at least their own.
    setFixedHeight(std::max(leftBar->height(), leftBar->sizeHint().height()));
    layoutBars();
}

void HTabPaneContainer::layoutBars()
{
    int32_t firstWidth = 0;
    int32_t secondX = 0;
    int32_t secondWidth = 0;
    if (!paneLayout->getSideBySideWidths(width(), firstWidth, secondX, secondWidth))
        return;
    const int barHeight = height();
    leftBar->setGeometry(0, 0, firstWidth, barHeight);
    leftBar->show();
    rightBar->setGeometry(secondX, 0, secondWidth, barHeight);
}

void HTabPaneContainer::resizeEvent(QResizeEvent* event)
{
    if (active)
        layoutBars();
    QWidget::resizeEvent(event);
}
