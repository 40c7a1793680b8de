#include "Widgets/ColorPanelButton.h"
#include "Markers/FileMarker.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Widgets/IconTiles.h"
#include <QColorDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {

constexpr int signSide = 16;

int packRgb(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// The tile of the strip that shows a thumb kind; -1 for other kinds.
int thumbTile(int kind)
{
    if (kind == FileMarker::FixedColorKind3)
        return 1;
    if (kind == FileMarker::FixedColorKind4)
        return 2;
    return -1;
}

} // namespace

ColorPanelButton::ColorPanelButton(Client* client, QWidget* parent) : QLabel(parent), client(client)
{
    setCursor(Qt::PointingHandCursor);
}

void ColorPanelButton::setColor(int rgb, int newKind)
{
    color = rgb;
    kind = newKind;
    update();
}

void ColorPanelButton::setBackgroundColor(int rgb)
{
    backgroundColor = rgb;
    update();
}

void ColorPanelButton::setTileStrip(const QPixmap& strip)
{
    tileStrip = strip;
    update();
}

QSize ColorPanelButton::sizeHint() const
{
    DpiScale* dpi = DpiScale::instance();
    return QSize(dpi->scaleXInt(signSide + 8), dpi->scaleYInt(signSide + 4));
}

void ColorPanelButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    QMenu menu(this);
    QAction* custom = menu.addAction(tr("Custom Color"));
    QAction* thumbUp = menu.addAction(iconFromTile(tileStrip, 1), tr("Thumb Up"));
    QAction* thumbDown = menu.addAction(iconFromTile(tileStrip, 2), tr("Thumb Down"));
    QAction* chosen = nullptr;
    for (QAction* action : {custom, thumbUp, thumbDown})
        connect(action, &QAction::triggered, this, [&chosen, action] { chosen = action; });

    // The menu runs its own event loop, in which the owner may go.
    QPointer<ColorPanelButton> alive(this);
    menu.exec(mapToGlobal(QPoint(0, height())));
    if (!alive || !chosen)
        return;

    if (chosen == custom) {
        int rgb = 0;
        if (!chooseCustomColor(rgb) || !alive)
            return;
        setColor(rgb, FileMarker::RangeKind);
    } else if (chosen == thumbUp) {
        setColor(thumbUpColor, FileMarker::FixedColorKind3);
    } else {
        setColor(thumbDownColor, FileMarker::FixedColorKind4);
    }
    if (client)
        client->onColorChanged();
}

bool ColorPanelButton::chooseCustomColor(int& rgb)
{
    const QColor start = color >= 0 ? ColorTable::toQColor(uint32_t(color)) : QColor(Qt::white);
    const QColor picked = QColorDialog::getColor(start, this, tr("Custom Color"));
    if (!picked.isValid())
        return false;
    rgb = packRgb(picked);
    return true;
}

void ColorPanelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorTable::toQColor(uint32_t(backgroundColor)));
    DpiScale* dpi = DpiScale::instance();
    const QSize side(dpi->scaleXInt(signSide), dpi->scaleYInt(signSide));
    QRect area(QPoint(0, 0), side);
    area.moveCenter(rect().center());
    paintSign(painter, area);
}

void ColorPanelButton::paintSign(QPainter& painter, const QRect& area) const
{
    switch (kind) {
    case FileMarker::RangeKind:
    case FileMarker::TakeKind:
    case FileMarker::PointKind:
        FileMarker::paintColorIcon(uint32_t(color), kind, false, &painter, area.left(), area.top());
        return;
    case FileMarker::WholeFileKind:
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).paint(&painter, area);
        return;
    default:
        break;
    }
    const int tile = thumbTile(kind);
    const int tileSide = tileStrip.height();
    if (tile < 0 || tileSide <= 0 || tileCount(tileStrip) <= tile)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(area, tileStrip, QRect(tile * tileSide, 0, tileSide, tileSide));
}
