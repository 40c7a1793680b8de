/*
 * Serves scaled icons from a locked map and loads a file only on the first request for its path
 * and size.
 */
#include "OptionPages/ScaledPixmapCache.h"
#include <QMutexLocker>
#include <cmath>

ScaledPixmapCache& ScaledPixmapCache::instance()
{
    static ScaledPixmapCache cache;
    return cache;
}

const QPixmap& ScaledPixmapCache::get(const QString& path, const QSize& size)
{
    // The key holds the requested logical size, before the pixel ratio is applied.
    const QString key = QStringLiteral("%1@%2@%3").arg(path).arg(size.width()).arg(size.height());
    QMutexLocker locker(&mutex);
    auto found = pixmaps.find(key);
    if (found != pixmaps.end())
        return found->second;
    QPixmap loaded(path);
    if (!loaded.isNull()) {
        const qreal ratio = loaded.devicePixelRatio();
        // A request for 24 by 24 from a file with ratio 2 gives 48 by 48 pixels; fractional
        // results are rounded, not cut.
        const QSize scaled(static_cast<int>(std::lround(size.width() * ratio)),
                           static_cast<int>(std::lround(size.height() * ratio)));
        loaded = loaded.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // std::map keeps references to its values valid while entries are added.
    return pixmaps.emplace(key, loaded).first->second;
}
