/*
 * Lets the user change a number in one press, drag and release on an arrow button. The button
 * filters its own mouse events: the press opens a slider window with its handle under the pointer
 * and sends it a synthetic press, moves are forwarded to it, and the release hides it again.
 * Slider positions turn into values through valueAt, directly or on a logarithmic scale, and leave
 * through valueChanged. The flags trackSlider and ignoreFirstChange keep changes caused by opening
 * the popup from being reported as the user's.
 */
#include "ViewWidgets/NumericEditButton.h"
#include "Platform/DpiScale.h"
#include "Util/Rounding.h"
#include "ViewWidgets/NumericEditSlider.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <cmath>

namespace {
// The popup's size in pixels at 96 dpi.
constexpr int sliderWidth = 200;
constexpr int sliderHeight = 20;
// Logarithmic sliders have this many positions, 1..positions.
constexpr int logPositions = 100;

QSize popupSize()
{
    static const int width = int(DpiScale::instance()->scaleX(sliderWidth));
    return QSize(width, int(DpiScale::instance()->scaleY(sliderHeight)));
}

// Two significant digits: 3162 -> 3200, 631 -> 630.
double roundToTwoDigits(double value)
{
    // The negated comparison also catches NaN; zero and negative values have no logarithm and come
    // back as they are.
    if (!(value > 0.0) || !std::isfinite(value))
        return value;
    // The unit is a tenth of the value's power of ten: 3162 gives 1000 / 10 = 100, and
    // round(31.62) * 100 is 3200.
    const double unit = std::pow(10.0, std::floor(std::log10(value))) / 10.0;
    return std::round(value / unit) * unit;
}
} // namespace

NumericEditButton::NumericEditButton(QWidget* parent) : QToolButton(parent), slider(new NumericEditSlider(this))
{
    installEventFilter(this);
    setAttribute(Qt::WA_Hover);
    slider->setFixedSize(popupSize());
    // The window flags turn the child slider into a top-level window, so it can extend beyond the
    // button, and opening it takes no focus.
    slider->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    connect(slider, &QSlider::valueChanged, this, &NumericEditButton::slotValueChangedFromSlider);
    converter.setScaleMode(LinLogConverter::Logarithmic, false);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    setFixedWidth(style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this));
    setArrowType(Qt::DownArrow);
    setFocusPolicy(Qt::ClickFocus);
}

NumericEditButton::~NumericEditButton()
{
    // Deleting a child also removes it from its parent, so QObject's own clean-up does not delete
    // it a second time.
    delete slider;
}

void NumericEditButton::setRange(double min, double max)
{
    if (!logarithmic) {
        // On the linear scale a slider position is the value itself, so both ends become whole
        // numbers.
        slider->setRange(truncToInt32(min), truncToInt32(max));
        return;
    }
    converter.setRange(min, max, false);
    converter.setPixelExtent(logPositions);
    slider->setRange(1, logPositions);
}

int NumericEditButton::positionOf(double value) const
{
    // A logarithmic value of 0 or below counts as the lower end's octave 0;
    // the slider clamps what lies beyond its range.
    return roundToInt32(logarithmic ? converter.frequencyToPosition(value) : value);
}

double NumericEditButton::valueAt(int position) const
{
    return logarithmic ? roundToTwoDigits(converter.positionToFrequency(position)) : position;
}

void NumericEditButton::setValue(double value)
{
    sliderValue = positionOf(value);
    // A value set from code must not come back out as valueChanged.
    const QSignalBlocker blocker(slider);
    slider->setValue(sliderValue);
}

bool NumericEditButton::isSliderVisible() const
{
    return slider->isVisible();
}

void NumericEditButton::slotValueChangedFromSlider(int position)
{
    if (!slider->isVisible() || !trackSlider)
        return;
    // The synthetic press that grabs the handle may nudge it; that is no
    // choice of the user's while the pointer has not moved sideways.
    if (ignoreFirstChange && QCursor::pos().x() == pressX)
        return;
    trackSlider = true;
    ignoreFirstChange = false;
    sliderValue = position;
    emit valueChanged(valueAt(position));
}

void NumericEditButton::openPopup()
{
    if (spinBox) {
        const QSignalBlocker blocker(spinBox);
        // With a spin box attached the slider counts in steps: a value of 20 with a single step of
        // 5 is position 4.
        setValue(spinBox->value() / spinBox->singleStep());
    } else {
        const QSignalBlocker blocker(slider);
        slider->setValue(sliderValue);
    }
    QScreen* screen = this->screen();
    const QRect g = screen ? screen->geometry() : QRect(0, 0, INT32_MAX / 2, INT32_MAX / 2);
    const QPoint c = QCursor::pos();
    const QPoint o = mapToGlobal(QPoint(0, 0));
    // The handle's place depends on the slider's value, which therefore has to be set before this.
    const QPoint h = slider->handleCentre();
    int x = c.x() - h.x();
    // At the right screen edge the popup is shifted back and the pointer is moved onto the handle.
    // With the edge at 1919, a width of 200, the pointer at 1900 and the handle at 50, x goes from
    // 1850 to 1719 and the pointer to 1769.
    if (x + slider->width() - g.right() > 0) {
        x = g.right() - slider->width();
        QCursor::setPos(x + h.x(), height() + o.y() + h.y());
    }
    slider->move(x, o.y() + height());
    slider->show();
    slider->raise();
    setDown(true);

    // sendEvent delivers the press before returning, so a value change it causes meets trackSlider
    // false and is dropped by the slot.
    trackSlider = false;
    ignoreFirstChange = false;
    QMouseEvent press(QEvent::MouseButtonPress, h, slider->mapToGlobal(h), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &press);
    // Read only now because the pointer may have been moved above.
    pressX = QCursor::pos().x();
    trackSlider = true;
    ignoreFirstChange = true;
}

void NumericEditButton::forwardToSlider(QEvent::Type type, QPoint globalPos, Qt::MouseButtons buttons)
{
    // The event queue takes ownership of a posted event and deletes it, so it must be on the heap.
    QCoreApplication::postEvent(slider, new QMouseEvent(type, slider->mapFromGlobal(globalPos), globalPos,
                                                        Qt::LeftButton, buttons, Qt::NoModifier));
}

bool NumericEditButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || !isEnabled())
        return QToolButton::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        openPopup();
        return true;
    case QEvent::MouseMove:
        forwardToSlider(QEvent::MouseMove, static_cast<QMouseEvent*>(event)->globalPos(), Qt::LeftButton);
        return true;
    case QEvent::MouseButtonRelease:
        forwardToSlider(QEvent::MouseButtonRelease, static_cast<QMouseEvent*>(event)->globalPos(), Qt::NoButton);
        // The release was only posted, so it reaches the slider after this hide; a value change it
        // causes then fails the slot's visibility check.
        slider->hide();
        setDown(false);
        setFocus();
        return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        const bool over = rect().contains(static_cast<QHoverEvent*>(event)->pos());
        // Repaints only when the pointer enters or leaves the button, not on each hover move.
        if (over != hovered) {
            hovered = over;
            update();
        }
        break;
    }
    default:
        break;
    }
    return QToolButton::eventFilter(watched, event);
}

void NumericEditButton::paintEvent(QPaintEvent* event)
{
    // The full button look appears only while pressed or hovered; otherwise just the arrow is
    // drawn.
    if (isDown() || hovered) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 0, -1, 0);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, option);
}
