/*
 * Replaces the tool button's own painting with one icon pixmap, picked at paint time from the
 * pressed and hover state.
 */
#include "Widgets/CircularButton.h"
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

CircularButton::CircularButton(QWidget* parent) : QToolButton(parent)
{
    setStyleSheet(QStringLiteral("background:transparent;"));
}

void CircularButton::paintEvent(QPaintEvent*)
{
    const QSize size = iconSize();
    // Each half is rounded down by itself: a width of 40 and an icon of 21 give 20 - 10 = 10.
    int x = width() / 2 - size.width() / 2;
    int y = height() / 2 - size.height() / 2;
    QPixmap pixmap;
    // Tested before the hover state, since a pressed button is usually under the mouse too and
    // would lose its shift.
    if (isDown()) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        pixmap = icon().pixmap(size, QIcon::Selected, QIcon::Off);
        x += style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this);
        y += style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this);
    } else if (underMouse()) {
        pixmap = icon().pixmap(size, QIcon::Selected, QIcon::Off);
    } else {
        pixmap = icon().pixmap(size, QIcon::Normal, QIcon::Off);
    }
    QPainter painter(this);
    painter.drawPixmap(x, y, pixmap);
}
