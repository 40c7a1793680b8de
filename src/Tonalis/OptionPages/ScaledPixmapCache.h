#pragma once
#include <QMutex>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <map>

// Icons of the options sheet's page list, each decoded and scaled once for
// the whole run: one process-wide map from "path@width@height" to the
// scaled pixmap. Entries are never removed; since the DPI factors are read
// once per run, it holds one pixmap per icon path.
//
// Made on first use (thread-safe), destroyed at exit. get() is called while
// rows paint, on the GUI thread; the map is still locked so that a first
// use elsewhere cannot meet it half-built.
class ScaledPixmapCache
{
public:
    static ScaledPixmapCache& instance();

    // The pixmap of the resource scaled to size (logical pixels) times the
    // file's device pixel ratio, smoothly and ignoring the aspect ratio. A
    // file that cannot be loaded gives a null pixmap, kept like any other.
    const QPixmap& get(const QString& path, const QSize& size);

private:
    ScaledPixmapCache() = default;

    QMutex mutex;
    std::map<QString, QPixmap> pixmaps;
};
