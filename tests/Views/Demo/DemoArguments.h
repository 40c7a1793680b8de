#pragma once
// What the demo programs read from their command lines.
#include <QSize>
#include <QString>
#include <QStringList>

namespace DemoArguments
{
// "WxH" with both numbers above 0; false (size untouched) otherwise.
inline bool parseWindowSize(const QString& text, QSize& size)
{
    const QStringList parts = text.split('x');
    if (parts.size() != 2)
        return false;
    bool okWidth = false;
    bool okHeight = false;
    const QSize parsed(parts[0].toInt(&okWidth), parts[1].toInt(&okHeight));
    if (!okWidth || !okHeight || parsed.isEmpty())
        return false;
    size = parsed;
    return true;
}
}
