/*
 * Shows a marker's colour as a swatch and lets the user change it from a menu. The setters store a
 * value and ask for a repaint; paintEvent draws the swatch through paintSwatch into an image of
 * the widget's size, then copies that to the screen. A release inside the widget leads to
 * showColorMenu, which sets colour and kind together, since the kind selects how the colour is
 * drawn, and then calls the client.
 */
#include "Widgets/ColorPanelButton.h"
#include "Input/CursorManager.h"
#include "Markers/FileMarker.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Widgets/IconTiles.h"
#include <QColorDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int signSide = 16;

// Alpha is dropped: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. The result is never
// negative, so it cannot be mistaken for a special code.
int packedSwatchColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

int swatchIconWidth()
{
    return static_cast<int>(DpiScale::instance()->scaleX(double(signSide)));
}

int swatchIconHeight()
{
    return static_cast<int>(DpiScale::instance()->scaleY(double(signSide)));
}

} // namespace

ColorPanelButton::ColorPanelButton(Client* client, QWidget* parent) : QLabel(parent), client(client)
{
    setFocusPolicy(Qt::StrongFocus);
    QPalette colors;
    // The automatic background fill uses the Window role, so that role is given the Base colour.
    colors.setColor(QPalette::Window, colors.color(QPalette::Base));
    setPalette(colors);
    setMinimumSize(static_cast<int>(DpiScale::instance()->scaleX(4.0)) + swatchIconWidth(), swatchIconHeight());
    QSizePolicy policy = sizePolicy();
    // Maximum makes the size hint's width the upper limit; a layout may still shrink the swatch to
    // the minimum size.
    policy.setHorizontalPolicy(QSizePolicy::Maximum);
    setSizePolicy(policy);
    setAutoFillBackground(true);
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

void ColorPanelButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (backBuffer.size() != size())
        backBuffer = QImage(size(), QImage::Format_ARGB32);
    {
        // The inner scope ends this painter before the image is drawn to the widget.
        QPainter buffer(&backBuffer);
        paintSwatch(color, kind, backgroundColor, buffer, rect(), tileStrip);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, backBuffer);
}

void ColorPanelButton::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    backBuffer = QImage(size(), QImage::Format_ARGB32);
}

void ColorPanelButton::paintSwatch(int color, int kind, int background, QPainter& painter, const QRect& area,
                                   const QPixmap& strip)
{
    painter.fillRect(area, ColorTable::toQColor(uint32_t(background)));
    if (kind == FileMarker::RangeKind || kind == FileMarker::TakeKind || kind == FileMarker::PointKind) {
        // Both offsets use the icon's width: the sign is square.
        const int side = swatchIconWidth();
        FileMarker::paintColorIcon(uint32_t(color), kind, false, &painter, (area.width() - side) / 2,
                                   (area.height() - side) / 2);
        return;
    }
    // Kinds 2, 3 and 4 are the strip's tiles 0, 1 and 2.
    const int tile = kind - FileMarker::WholeFileKind;
    if (tile < 0 || tile >= tileCount(strip))
        return;
    const int tileSide = strip.height();
    const QPixmap pixmap = iconFromTile(strip, tile).pixmap(tileSide, tileSide);
    if (pixmap.isNull())
        return;
    const int x = std::max(0, (area.width() - pixmap.width()) / 2);
    // The small addend makes halves round up where lrint by default goes to the even neighbour: 5
    // spare rows give 2.5 and y = 3, not 2. The horizontal offset truncates, so 5 spare columns
    // give x = 2.
    const int y = std::max(0, static_cast<int>(std::lrint((area.height() - pixmap.height()) * 0.5 + 1e-11)));
    painter.drawPixmap(x, y, pixmap);
}

void ColorPanelButton::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press dragged out and released elsewhere chooses nothing.
    if (!rect().contains(event->pos()) || color == fixedColor || kind == FileMarker::WholeFileKind)
        return;
    // This button may be deleted while the menu runs, so nothing after the call touches a member.
    showColorMenu(event->globalPos());
    event->accept();
}

void ColorPanelButton::enterEvent(QEvent* event)
{
    CursorManager::setCursor(10);
    QLabel::enterEvent(event);
}

void ColorPanelButton::leaveEvent(QEvent* event)
{
    CursorManager::setCursor(0);
    QLabel::leaveEvent(event);
}

void ColorPanelButton::showColorMenu(const QPoint& globalPosition)
{
    // The menu and the dialog run their own event loops, in which the owner
    // may go (and take the menu with it).
    QPointer<ColorPanelButton> alive(this);
    QPointer<QMenu> menu = new QMenu(this);
    QAction* custom = menu->addAction(QIcon(QStringLiteral(":/res/custom-color.png")), tr("Custom Color"));
    QAction* thumbUp = menu->addAction(iconFromTile(tileStrip, 1), tr("Thumb Up"));
    QAction* thumbDown = menu->addAction(iconFromTile(tileStrip, 2), tr("Thumb Down"));
    QAction* chosen = menu->exec(globalPosition);
    // The menu is this button's child, so a null pointer can mean that both are gone; no member
    // may be used then.
    if (!menu)
        return;
    // From here on chosen points to a deleted action: it is only compared, never dereferenced.
    delete menu;
    if (!chosen)
        return;

    if (chosen == custom) {
        // Negative codes are not colours, so the dialog starts at white for them.
        const QColor preset = color >= 0 ? ColorTable::toQColor(uint32_t(color)) : QColor(Qt::white);
        const QColor picked = QColorDialog::getColor(preset, nullptr, QString(), QColorDialog::ColorDialogOptions());
        if (!alive)
            return;
        if (picked.isValid()) {
            color = packedSwatchColor(picked);
            kind = FileMarker::RangeKind;
            update();
        }
    } else if (chosen == thumbUp) {
        color = thumbUpColor;
        kind = FileMarker::FixedColorKind3;
        update();
    } else if (chosen == thumbDown) {
        color = thumbDownColor;
        kind = FileMarker::FixedColorKind4;
        update();
    }
    // The client is told of every choice, a cancelled dialog included.
    if (client)
        client->onColorChosen();
    // The client may have deleted this button in its callback.
    if (alive)
        update();
}
