/*
 * Keeps a spin box and its button on one value, in two scales: the box holds real units, the
 * button counts steps, so values are divided by the step on the way out and multiplied on the way
 * back. Signal blocking on both paths stops one change from echoing as several. An event filter
 * and a cursor handler on the line edit guard the unit suffix.
 */
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

NumericEditSpinBox::NumericEditSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, &NumericEditSpinBox::cursorPositionChanged);
    lineEdit()->installEventFilter(this);
    // While a number is being typed no valueChanged goes out; it comes once the entry is finished.
    setKeyboardTracking(false);
}

// The step divides the range and value, so it must not be zero. With step 10, a range of 20 to
// 20000 reaches the button as 2 to 2000.
void NumericEditSpinBox::linkButton(NumericEditButton* linked, double min, double max, double value, int kind,
                                    int decimals, double step, bool logarithmic)
{
    button = linked;
    button->setSpinBox(this);
    button->setToolTip(toolTip());
    button->setLogarithmic(logarithmic);
    // Decimals first: the spin box rounds its range and value to them.
    setDecimals(decimals);
    setRange(min, max);
    button->setRange(min / step, max / step);
    setValue(value);
    button->setValue(value / step);
    setSingleStep(step);
    switch (kind) {
    case NoUnit: setSuffix(QString()); break;
    case Hertz: setSuffix(QStringLiteral(" Hz")); break;
    case Percent: setSuffix(QStringLiteral("%")); break;
    case Decibel: setSuffix(QStringLiteral(" dB")); break;
    case Cent: setSuffix(QStringLiteral(" cent")); break;
    default: break;
    }
    // Unique connections keep a second call with the same button from doubling the signals.
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &NumericEditSpinBox::sendValueToButton,
            Qt::UniqueConnection);
    connect(button, &NumericEditButton::valueChanged, this, &NumericEditSpinBox::setValueFromButton,
            Qt::UniqueConnection);
}

void NumericEditSpinBox::sendValueToButton(double value)
{
    if (!button)
        return;
    const QSignalBlocker blocker(this);
    button->setValue(value / singleStep());
}

void NumericEditSpinBox::setValueFromButton(double value)
{
    {
        const QSignalBlocker blocker(this);
        setValue(value * singleStep());
    }
    // One change for the dialog, with the value the box really holds (the
    // slider's rounding may fall outside the range or the decimals).
    emit valueChanged(this->value());
}

int NumericEditSpinBox::numberLength() const
{
    // "440 Hz" has 6 characters, less 3 for " Hz", which leaves 3. A text shorter than the suffix
    // counts as 0.
    return std::max(0, lineEdit()->text().length() - suffix().length());
}

void NumericEditSpinBox::cursorPositionChanged()
{
    if (suffix().isEmpty())
        return;
    const int end = numberLength();
    if (lineEdit()->cursorPosition() > end)
        lineEdit()->setCursorPosition(end);
}

bool NumericEditSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        lineEdit()->setSelection(0, numberLength());
        // Handled here, or the line edit would go on to make its own double-click selection.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Not virtual in QWidget, so a call through a base pointer skips the button.
void NumericEditSpinBox::setEnabled(bool on)
{
    if (button)
        button->setEnabled(on);
    QDoubleSpinBox::setEnabled(on);
}

void NumericEditSpinBox::setToolTip(const QString& text)
{
    if (button)
        button->setToolTip(text);
    QDoubleSpinBox::setToolTip(text);
}

void NumericEditSpinBox::setVisible(bool visible)
{
    if (button)
        button->setVisible(visible);
    QDoubleSpinBox::setVisible(visible);
}

void NumericEditSpinBox::showEvent(QShowEvent* event)
{
    if (button)
        button->show();
    QDoubleSpinBox::showEvent(event);
}

void NumericEditSpinBox::hideEvent(QHideEvent* event)
{
    if (button)
        button->hide();
    QDoubleSpinBox::hideEvent(event);
}
