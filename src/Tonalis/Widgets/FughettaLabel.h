#pragma once
#include <QLabel>

// A label that shows one music symbol (its text) in the music font
// "Fughetta" at 24 points, centred horizontally with its baseline at half
// the height. Its size is fixed: 24 by 24 design pixels, scaled to the
// screen. The owner sets the text and puts it into a layout. GUI thread only.
class FughettaLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FughettaLabel(QWidget* parent = nullptr);

protected:
    // Only the text: no frame, background or alignment of the base label.
    // A text wider than the label stays centred, so its left end lies left
    // of the label.
    void paintEvent(QPaintEvent* event) override;
};
