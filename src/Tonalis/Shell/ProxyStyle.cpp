/*
 * Enlarges push buttons on top of the platform's style: the base class computes the size, then a
 * fixed amount widens it.
 */
#include "Shell/ProxyStyle.h"

ProxyStyle::ProxyStyle() : QProxyStyle(nullptr) {}

QSize ProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                   const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (type == CT_PushButton)
        size.rwidth() += extraPushButtonWidth;
    return size;
}
