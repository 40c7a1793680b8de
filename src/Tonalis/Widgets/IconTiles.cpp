/*
 * Loads an image strip and cuts icons from it by plain pixel arithmetic, in which the strip's
 * height serves as the tile side.
 */
#include "Widgets/IconTiles.h"
#include <QtGlobal>

QPixmap loadIconTiles(const QString& path)
{
    QPixmap strip(path);
    if (strip.isNull())
        qWarning("Unable to load icon tile: %s", qUtf8Printable(path));
    strip.setDevicePixelRatio(1);
    return strip;
}

int tileCount(const QPixmap& strip)
{
    if (strip.isNull() || strip.height() <= 0)
        return 0;
    // Integer division drops an incomplete last tile: 100 by 32 pixels give 3.
    return strip.width() / strip.height();
}

QIcon iconFromTile(const QPixmap& strip, int index)
{
    const int side = strip.height();
    // The product is taken in 64 bits. In a 100 by 32 strip index 2 needs 96 columns and passes,
    // index 3 needs 128.
    if (index < 0 || side <= 0 || strip.width() < static_cast<qint64>(side) * (index + 1))
        return QIcon();
    return QIcon(strip.copy(index * side, 0, side, side));
}

QIcon iconFromRange(const QPixmap& strip, int x, int width)
{
    return QIcon(strip.copy(x, 0, width, strip.height()));
}

QSize pixmapSize(const QPixmap& strip)
{
    return strip.size();
}

// Outside any namespace: the registration names a function of the bundle.
void registerIconStrips()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(IconStrips);
        return true;
    }();
    (void)registered;
}
