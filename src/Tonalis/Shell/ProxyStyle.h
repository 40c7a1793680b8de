#pragma once
#include <QProxyStyle>

// The application's style: the platform's default style with push buttons
// 20 pixels wider than it would make them, so translated captions keep some
// room. Every other size is the base style's.
class ProxyStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int extraPushButtonWidth = 20;

    // No base style given: Qt picks the platform's default.
    ProxyStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;
};
