#pragma once
#include <QToolButton>

// A round tool button that paints only its icon, centred, on a transparent
// background: the selected-mode pixmap while the mouse is over it, the same
// moved by the style's button shift while it is pressed, the normal one
// otherwise. GUI thread only.
class CircularButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CircularButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
