/*
 * Paints a black frame over the plain slider and asks the style for the handle's place.
 */
#include "ViewWidgets/NumericEditSlider.h"
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

NumericEditSlider::NumericEditSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

QPoint NumericEditSlider::handleCentre() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();
}

void NumericEditSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    const QRect r = rect();
    // The outline covers one pixel more than the given width: 100 pixels give right() 99, so
    // columns 0 to 99.
    painter.drawRect(r.x(), r.y(), r.right(), r.bottom());
}
