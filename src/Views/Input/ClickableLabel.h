#pragma once
#include <QLabel>

// A label that acts like a link: underlined while the pointer is over it,
// black otherwise, and a press anywhere on it emits clicked. The press is
// consumed (it does not reach the parent widget).
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
