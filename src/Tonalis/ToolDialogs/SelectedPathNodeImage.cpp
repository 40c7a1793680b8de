/*
 * Paints one filled, antialiased circle in the colour last set, with measures scaled by DpiScale.
 */
#include "ToolDialogs/SelectedPathNodeImage.h"
#include "Platform/DpiScale.h"
#include <QPainter>
#include <QPen>

SelectedPathNodeImage::SelectedPathNodeImage(QWidget* parent) : QWidget(parent)
{
    const int side = static_cast<int>(DpiScale::instance()->scaleX(16.0));
    setFixedSize(side, side);
}

void SelectedPathNodeImage::setColor(const QColor& c)
{
    color = c;
    update();
}

void SelectedPathNodeImage::paintEvent(QPaintEvent*)
{
    // A default-constructed QColor is invalid, which is the state before the first setColor.
    if (!color.isValid())
        return;
    QPainter painter(this);
    DpiScale* dpi = DpiScale::instance();
    painter.setPen(QPen(QBrush(color, Qt::SolidPattern), dpi->scaleX(2.5), Qt::SolidLine, Qt::SquareCap,
                        Qt::BevelJoin));
    painter.setBrush(color);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 2.5 wide pen falls outside the ellipse's path; an inset of 2 keeps it within the
    // widget.
    const int inset = dpi->scaleXInt(2);
    painter.drawEllipse(rect().adjusted(inset, inset, -inset, -inset));
}
