/*
 * Draws a tool-tip-like window whose position and lifetime its caller controls. Style queries fix
 * the look at construction; a new text resizes the label, and the resize asks the style for a
 * fresh window mask. Painting puts the style's tip panel down first and the label's own text over
 * it. placeAt works with the current size, so the text has to be set before the label is placed.
 */
#include "ViewWidgets/ToolTipLabel.h"
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>

ToolTipLabel::ToolTipLabel(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget)
{
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    ensurePolished();
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    // The hint is an opacity from 0 to 255 and the window wants 0 to 1, so 204 becomes 0.8.
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
}

void ToolTipLabel::setTipText(const QString& text)
{
    setWordWrap(Qt::mightBeRichText(text));
    setText(text);
    QSize extra(1, 0);
    // Small fonts with a descent of 2 cut off their lowest row otherwise.
    const QFontMetrics metrics(font());
    if (metrics.descent() == 2 && metrics.ascent() > 10)
        extra.rheight() += 1;
    resize(sizeHint() + extra);
}

void ToolTipLabel::placeAt(QPoint p)
{
    QScreen* screen = nullptr;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && primary->virtualSiblings().size() > 1)
        screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = this->screen();
    if (!screen)
        screen = primary;
    const QRect g = screen ? screen->geometry() : QRect(p, size());
    const int right = g.x() + g.width();
    const int bottom = g.y() + g.height();
    // On a screen from 0 to 1920, a label 100 wide at x 1900 would end at 2000, so it moves to
    // 1796.
    if (p.x() + width() > right)
        p.rx() -= width() + 4;
    if (p.y() + height() > bottom)
        p.ry() -= height() + 24;
    if (p.y() < g.y())
        p.setY(g.y());
    if (p.x() + width() > right)
        p.setX(right - width());
    if (p.x() < g.x())
        p.setX(g.x());
    if (p.y() + height() > bottom)
        p.setY(bottom - height());
    move(p);
}

void ToolTipLabel::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    // Ended here because QLabel opens a painter of its own on the same widget, and Qt allows one
    // at a time.
    painter.end();
    QLabel::paintEvent(event);
}

void ToolTipLabel::resizeEvent(QResizeEvent* event)
{
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QLabel::resizeEvent(event);
}
