/*
 * Shows hovering by swapping the label's style sheet and turns a press of any button into a
 * signal.
 */
#include "Input/ClickableLabel.h"
#include <QMouseEvent>

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

void ClickableLabel::enterEvent(QEvent* event)
{
    // Replaces the whole style sheet, including one set from outside.
    setStyleSheet(QStringLiteral("QLabel { text-decoration: underline; }"));
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event)
{
    // Black also takes the underline away again.
    setStyleSheet(QStringLiteral("QLabel { color: black; }"));
    QLabel::leaveEvent(event);
}
