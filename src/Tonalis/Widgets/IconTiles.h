#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Square icons cut out of one horizontal image strip: the strip's height h
// is the side of every tile, tile i covers the columns i*h to i*h + h - 1.
// GUI thread only.

// The strip at path (a resource such as ":/res/hiresEdit@2x.png"), with a
// device pixel ratio of 1 so that a strip drawn for a double-density screen
// is cut in its own pixels. A strip that cannot be loaded gives the warning
// "Unable to load icon tile: <path>" and a null pixmap.
QPixmap loadIconTiles(const QString& path);

// width / height; 0 for a null strip or one of height 0.
int tileCount(const QPixmap& strip);

// The icon of tile index; an empty icon when index < 0 or the strip has no
// such tile.
QIcon iconFromTile(const QPixmap& strip, int index);

// The icon of the full-height columns x to x + width - 1, unchecked.
QIcon iconFromRange(const QPixmap& strip, int x, int width);

QSize pixmapSize(const QPixmap& strip);

// The main window's icon strips (":/res/hires*@2x.png") are drawn by the
// build and compiled into the library as the bundle "IconStrips"; a static
// library's resources must be registered by name before their first use.
// Every user calls this first (later calls do nothing).
void registerIconStrips();
