/*
 * Builds the frameless tool window and keeps the widget it hosts filling it, on adoption and after
 * every later resize.
 */
#include "Tabs/TopLevelWidgetContainer.h"
#include <QResizeEvent>

TopLevelWidgetContainer::TopLevelWidgetContainer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
}

void TopLevelWidgetContainer::setContent(QWidget* widget)
{
    content = widget;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(0, 0, width(), height());
    // Reparenting hides a widget; the content shows whenever the window does.
    content->show();
}

void TopLevelWidgetContainer::resizeEvent(QResizeEvent* event)
{
    // A resize can arrive before setContent or after setContent(nullptr), when nothing is hosted.
    if (content)
        content->resize(event->size());
    QWidget::resizeEvent(event);
}
