#pragma once
#include <QDoubleSpinBox>

// The tool bar's count of note sliders: a spin box that tells its owner
// when it gains the focus, before it handles the focus itself, so the owner
// can start taking the focus back after a while.
class SlidersSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit SlidersSpinBox(QWidget* parent = nullptr) : QDoubleSpinBox(parent) {}

signals:
    void gainedFocus();

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        emit gainedFocus();
        QDoubleSpinBox::focusInEvent(event);
    }
};
