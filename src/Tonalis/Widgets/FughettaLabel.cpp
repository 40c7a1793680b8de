/*
 * Fixes the widget's size once in the constructor and measures the text anew at each paint, so a
 * changed text is centred again.
 */
#include "Widgets/FughettaLabel.h"
#include "Platform/DpiScale.h"
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

FughettaLabel::FughettaLabel(QWidget* parent) : QLabel(parent)
{
    DpiScale* scale = DpiScale::instance();
    setFixedSize(static_cast<int>(scale->scaleX(24)), static_cast<int>(scale->scaleY(24)));
}

void FughettaLabel::paintEvent(QPaintEvent*)
{
    // The application registers the font at start-up.
    const QFont font(QStringLiteral("Fughetta"), 24);
    const int textWidth = QFontMetrics(font).boundingRect(text()).width();
    QPainter painter(this);
    painter.setFont(font);
    // A text 10 pixels wide in a 24 pixel label starts at x = 7.
    painter.drawText((width() - textWidth) / 2, height() / 2, text());
}
