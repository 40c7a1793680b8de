#pragma once
#include <QSlider>

// The horizontal slider popup of a NumericEditButton: the plain slider with
// a black outline, since it floats frameless over other windows.
class NumericEditSlider : public QSlider
{
    Q_OBJECT
public:
    explicit NumericEditSlider(QWidget* parent = nullptr);

    // The centre of the handle in the slider's coordinates, as the style
    // places it for the current value.
    QPoint handleCentre() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
