#include "ViewWidgets/TnSlider.h"
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <cmath>

TnSlider::TnSlider(QWidget* parent) : QSlider(parent)
{
    connect(this, &QSlider::sliderPressed, this, &TnSlider::slotSliderPressed);
    connect(this, &QSlider::sliderMoved, this, &TnSlider::slotSliderMoved);
    connect(this, &QSlider::sliderReleased, this, &TnSlider::slotSliderReleased);
    connect(this, &QSlider::valueChanged, this, &TnSlider::slotValueChanged);
    // Makes the tip window exist before the first drag without a flash.
    label.setWindowOpacity(0);
    label.show();
    label.hide();
    label.setWindowOpacity(1);
}

float TnSlider::getValueFraction() const
{
    return float(value() - minimum()) / float(maximum() - minimum());
}

void TnSlider::setValueFraction(float f)
{
    setValue(int(std::lrint(double(maximum() - minimum()) * f + minimum() + 1e-11)));
}

void TnSlider::setTipText(const QString& text)
{
    if (showTip)
        label.setTipText(text);
}

void TnSlider::slotSliderPressed()
{
    if (!showTip)
        return;
    emit updateLabel();
    label.show();
    // The label takes its new size only once the event loop has run.
    QTimer::singleShot(0, this, &TnSlider::slotUpdatePosition);
}

void TnSlider::slotSliderMoved(int)
{
    slotUpdatePosition();
}

void TnSlider::slotUpdatePosition()
{
    if (!showTip)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    label.placeAt(mapToGlobal(QPoint(handle.center().x() - label.width() / 2, -height())));
}

void TnSlider::slotSliderReleased()
{
    // Closed even when showTip went off during the drag: the tip shown at
    // the press would otherwise stay open for good.
    label.close();
}

void TnSlider::slotValueChanged(int)
{
    if (showTip)
        emit updateLabel();
}
