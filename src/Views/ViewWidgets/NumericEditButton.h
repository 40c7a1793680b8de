#pragma once
#include "Analysis/LinLogConverter.h"
#include <QEvent>
#include <QToolButton>

class NumericEditSlider;
class NumericEditSpinBox;

// The small down-arrow button beside a NumericEditSpinBox. A press opens a
// horizontal slider popup under the pointer with its handle there; the
// button forwards the drag to the slider and the release closes it. The
// slider works in whole steps: linearly one position per step, or
// logarithmically 100 positions over the range, whose values are rounded to
// two significant digits. Values are in steps of the linked spin box.
// GUI thread only.
class NumericEditButton : public QToolButton
{
    Q_OBJECT
public:
    explicit NumericEditButton(QWidget* parent = nullptr);
    ~NumericEditButton() override;

    // Set by NumericEditSpinBox::linkButton; not owned.
    void setSpinBox(NumericEditSpinBox* box) { spinBox = box; }
    NumericEditSpinBox* getSpinBox() const { return spinBox; }
    NumericEditSlider* getSlider() const { return slider; }
    int getSliderValue() const { return sliderValue; }

signals:
    void valueChanged(double value);

public slots:
    void setLogarithmic(bool on) { logarithmic = on; }
    bool isLogarithmic() const { return logarithmic; }
    // Linear: slider positions trunc(min)..trunc(max). Logarithmic: the
    // range spread over positions 1..100.
    void setRange(double min, double max);
    // Moves the slider to the position of the value without a signal back.
    void setValue(double value);
    bool isSliderVisible() const;
    void slotValueChangedFromSlider(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int positionOf(double value) const;
    double valueAt(int position) const;
    void openPopup();
    // Sends a mouse event of the given type with the left button to the
    // slider at a global position.
    void forwardToSlider(QEvent::Type type, QPoint globalPos, Qt::MouseButtons buttons);

    NumericEditSpinBox* spinBox = nullptr;
    NumericEditSlider* slider;
    bool logarithmic = false;
    LinLogConverter converter;
    bool hovered = false;
    bool trackSlider = false;
    bool ignoreFirstChange = false;
    int pressX = 0;
    int sliderValue = 0;
};
