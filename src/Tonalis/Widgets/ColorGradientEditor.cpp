#include "Widgets/ColorGradientEditor.h"
#include "Input/CursorManager.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Text/TextUtils.h"
#include <QColorDialog>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The axis painter's row of the plain "dB" title.
constexpr int decibelTitle = 5;
// Vertical movement from the press, in device pixels, that starts a drag.
// Not scaled: it is a feel of the hand, not a size on the screen.
constexpr int dragThreshold = 4;
// Shift or the right button moves a point by this part of the pointer's
// movement.
constexpr double fineDragFactor = 0.1;

// Qt's drawing leaves the upper halves of the AVX registers in use, and on
// some processors every SSE instruction after that runs several times
// slower until they are cleared: the lookup-table fill of a paint takes
// three times as long. Nothing on processors without AVX.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void clearUpperVectorHalvesAvx()
{
    __builtin_ia32_vzeroupper();
}
void clearUpperVectorHalves()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        clearUpperVectorHalvesAvx();
}
#else
void clearUpperVectorHalves() {}
#endif

int packedOf(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace

ColorGradientEditor::ColorGradientEditor(QWidget* parent)
    : QWidget(parent), lookupTable(4096, 96), handleHalfHeight(DpiScale::instance()->scaleYInt(5)),
      axisPainter(&levelMapping, nullptr)
{
    // The pointer shape follows the handles also while no button is held.
    setMouseTracking(true);
    setFixedWidth(static_cast<int>(DpiScale::instance()->scaleX(150.0)));
    axisPainter.titleIndex = decibelTitle;
    axisPainter.timeAxis = false;
    axisPainter.applyFontAndColor();
    makeLabelFont();
}

ColorGradientEditor::~ColorGradientEditor() = default;

void ColorGradientEditor::refreshAxisStyle()
{
    axisPainter.applyFontAndColor();
    ++axisStyleGeneration;
    makeLabelFont();
}

void ColorGradientEditor::makeLabelFont()
{
    FontTable::FontSpec(QStringLiteral("Arial"), 8, false).applyToQFont(labelFont, 1.0);
    // The labels were laid out in the font before.
    labelLayouts.clear();
}

void ColorGradientEditor::resizeEvent(QResizeEvent*)
{
    widgetRect = rect();
    const int labelWidth = axisPainter.getLabelAreaWidth(false);
    barRect.setLeft(widgetRect.left() + labelWidth + 1);
    barRect.setRight(widgetRect.right() - 1);
    const int quarter = barRect.width() / 4;
    handleLeft = barRect.left() + quarter;
    handleRight = barRect.right() - quarter;
    barRect.setTop(widgetRect.top() + handleHalfHeight);
    barRect.setBottom(widgetRect.bottom() - handleHalfHeight - 1);
    // Position 0 on the bar's bottom row, 1 on its top row; positions
    // outside 0..1 map into the margins and beyond, unclamped.
    positionMapping.set(0.0, 1.0, barRect.bottom(), barRect.top());
}

void ColorGradientEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background shows around the bar only: the bar and the label
    // strip left of it cover the rest.
    const QColor background = ColorTable::getQColor(ColorTable::ScaleBackground);
    // Above the bar, below it, and right of it.
    const int right = widgetRect.right();
    painter.fillRect(QRect(QPoint(barRect.left(), widgetRect.top()), QPoint(right, barRect.top() - 1)), background);
    painter.fillRect(QRect(QPoint(barRect.left(), barRect.bottom() + 1), QPoint(right, widgetRect.bottom())),
                     background);
    painter.fillRect(QRect(QPoint(barRect.right() + 1, barRect.top()), QPoint(right, barRect.bottom())), background);

    const int barHeight = barRect.height();
    lookupTable.setSize(std::max(barHeight, 0), 0);
    clearUpperVectorHalves();
    gradient.fillLookupTable(lookupTable, ColorTable::getColor(ColorTable::Background), 0.0f);

    levelMapping.set(rangeTop - rangeSize, rangeTop, barRect.bottom(), barRect.top());
    // Entry i fills the bar's row i from the bottom. The rows are written
    // into one image drawn in one call: a fill per row would cost more than
    // the rest of a drag step.
    if (barHeight > 0 && barRect.width() > 0) {
        // 0 is no opaque colour: every row of a new image is written.
        if (barImage.size() != barRect.size()) {
            barImage = QImage(barRect.size(), QImage::Format_RGB32);
            barRows.assign(static_cast<size_t>(barHeight), 0);
        }
        const int filled = std::min(barHeight, static_cast<int>(lookupTable.entries.size()));
        const int width = barRect.width();
        for (int i = 0; i < barHeight; ++i) {
            QRgb pixel = qRgb(0, 0, 0);
            if (i < filled) {
                const ColorLookupTable::Entry& entry = lookupTable.entries[static_cast<size_t>(i)];
                pixel = qRgb(entry.red, entry.green, entry.blue);
            }
            // A drag changes the rows of the moved point's segments only.
            if (barRows[static_cast<size_t>(i)] == pixel)
                continue;
            barRows[static_cast<size_t>(i)] = pixel;
            QRgb* row = reinterpret_cast<QRgb*>(barImage.scanLine(barHeight - 1 - i));
            std::fill(row, row + width, pixel);
        }
        painter.drawImage(barRect.topLeft(), barImage);
    }

    // The labels change only with the range, the layout and the style:
    // they are drawn once into the strip left of the bar and reused.
    const AxisStripKey key{barRect, height(), rangeTop, rangeSize, ColorTable::getColor(ColorTable::ScaleBackground),
                           devicePixelRatioF(), axisStyleGeneration};
    if (!(key == axisStripKey) || axisStrip.isNull()) {
        axisStripKey = key;
        const qreal ratio = devicePixelRatioF();
        const int stripWidth = std::max(barRect.left() - widgetRect.left(), 1);
        // Opaque, so that it is copied rather than blended.
        axisStrip = QImage(QSize(stripWidth, std::max(widgetRect.height(), 1)) * ratio, QImage::Format_RGB32);
        axisStrip.setDevicePixelRatio(ratio);
        axisStrip.fill(ColorTable::getQColor(ColorTable::ScaleBackground));
        QPainter strip(&axisStrip);
        strip.translate(-widgetRect.topLeft());
        axisPainter.drawVerticalAxis(&strip, widgetRect.left(), barRect.left() - 2, barRect.top(), barRect.bottom(),
                                     rangeTop - rangeSize, rangeTop, true, false);
    }
    painter.drawImage(widgetRect.topLeft(), axisStrip);

    const QFont savedFont = painter.font();
    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    for (ColorGradientModel::Slider& slider : gradient.sliders)
        paintSlider(painter, slider);
    painter.setFont(savedFont);
}

void ColorGradientEditor::drawHandleShape(QPainter& painter, int y, int32_t color, bool isSelected) const
{
    const QBrush savedBrush = painter.brush();
    const QPen savedPen = painter.pen();
    painter.setBrush(QBrush(ColorTable::toQColor(uint32_t(color)), Qt::SolidPattern));
    QPen outline(isSelected ? Qt::red : Qt::white, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(outline);
    painter.drawLine(barRect.left() - 2, y, barRect.right(), y);
    // drawRect of a QRect outlines one pixel past its right and bottom.
    painter.drawRect(QRect(QPoint(handleLeft, y - handleHalfHeight), QPoint(handleRight - 1, y + handleHalfHeight)));
    painter.setBrush(savedBrush);
    painter.setPen(savedPen);
}

const QImage* ColorGradientEditor::handleShapeImage(int32_t color, bool isSelected, const QTransform& toDevice)
{
    // The shape is drawn without antialiasing: every pixel it touches is
    // opaque, every other one untouched, so its image drawn over anything
    // gives what drawing the shape there gives. That holds where the image
    // lands unscaled on whole device pixels.
    if (toDevice.type() > QTransform::TxTranslate || toDevice.dx() != std::floor(toDevice.dx()) ||
        toDevice.dy() != std::floor(toDevice.dy()))
        return nullptr;
    const HandleShapeKey key{barRect, handleLeft, handleRight, handleHalfHeight};
    if (!(key == handleShapeKey) || handleShapes.size() > 64) {
        handleShapes.clear();
        handleShapeKey = key;
    }
    const uint64_t index = (uint64_t(uint32_t(color) & 0xFFFFFFu) << 1) | (isSelected ? 1u : 0u);
    auto found = handleShapes.find(index);
    if (found == handleShapes.end()) {
        QImage image(handleShapeRect(0).size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter shape(&image);
        shape.translate(-handleShapeRect(0).topLeft());
        drawHandleShape(shape, 0, color, isSelected);
        shape.end();
        found = handleShapes.insert(index, image);
    }
    return &*found;
}

QRect ColorGradientEditor::handleShapeRect(int y) const
{
    // The line and the outline, with a pixel to spare on every side.
    return QRect(QPoint(std::min(barRect.left() - 2, handleLeft) - 1, y - handleHalfHeight - 1),
                 QPoint(std::max(barRect.right(), handleRight) + 1, y + handleHalfHeight + 2));
}

void ColorGradientEditor::paintSlider(QPainter& painter, ColorGradientModel::Slider& slider)
{
    const double exactY = positionToY(slider.pos);
    const int y = static_cast<int>(exactY);
    // Both corners belong to the handle.
    const QRect handle(QPoint(handleLeft, y - handleHalfHeight), QPoint(handleRight, y + handleHalfHeight + 1));

    // The line and the outlined handle look alike for every point of one
    // colour and state: they are drawn once into an image and copied.
    const bool isSelected = &slider == gradient.getSelected();
    // A dotted line cut by the widget's edge starts its dots where it is
    // cut, so a shape reaching over the edge is drawn there.
    const QImage* shape = widgetRect.contains(handleShapeRect(y))
                              ? handleShapeImage(slider.color, isSelected, painter.deviceTransform())
                              : nullptr;
    if (shape)
        painter.drawImage(handleShapeRect(y).topLeft(), *shape);
    else
        drawHandleShape(painter, y, slider.color, isSelected);

    slider.left = handle.left();
    slider.top = handle.top();
    slider.right = handle.right();
    slider.bottom = handle.bottom();
    slider.centerY = y;

    const double level = levelMapping.unmap(exactY);
    const Qt::BGMode savedMode = painter.backgroundMode();
    const QPen savedPen = painter.pen();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(ColorTable::toQColor(uint32_t(slider.color) ^ 0xFFFFFFu));
    // The text's top at the handle's top puts its baseline one ascent
    // lower. Laid-out labels are kept by level: a drag redraws the same few
    // levels, and formatting one costs more than drawing it.
    auto laidOut = labelLayouts.find(level);
    if (laidOut == labelLayouts.end()) {
        if (labelLayouts.size() > 256)
            labelLayouts.clear();
        laidOut = labelLayouts.insert(level, QStaticText(doubleToWideString(level, 1)));
        laidOut->setTextFormat(Qt::PlainText);
        laidOut->prepare(QTransform(), painter.font());
    }
    painter.drawStaticText(QPointF(handle.left() + 3, handle.top()), *laidOut);
    painter.setBackgroundMode(savedMode);
    painter.setPen(savedPen);
}

void ColorGradientEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::OtherFocusReason);
        gradient.setSelected(gradient.findSliderAt(event->pos()));
        gradient.clearDragState();
        lastDragPosition = yToPosition(event->pos().y());
        pressY = event->pos().y();
        dragging = false;
        leftButtonDown = true;
        update();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::OtherFocusReason);
        ColorGradientModel::Slider* hit = gradient.findSliderAt(event->pos());
        if (!hit)
            return;
        gradient.setSelected(hit);
        update();
        // The menu runs its own event loop, in which the owner may go (and
        // take the menu with it).
        QPointer<QMenu> menu = new QMenu(this);
        QAction* setColor = menu->addAction(tr("Set Color"));
        QAction* remove = menu->addAction(tr("Delete"));
        QAction* chosen = menu->exec(QCursor::pos());
        if (!menu)
            return;
        delete menu;
        if (chosen == setColor) {
            editSliderColor(hit);
        } else if (chosen == remove) {
            gradient.setSelected(hit);
            deleteSelectedSlider();
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ColorGradientEditor::mouseMoveEvent(QMouseEvent* event)
{
    CursorManager::setCursor(gradient.findSliderAt(event->pos()) ? 10 : 0);
    ColorGradientModel::Slider* selected = gradient.getSelected();
    if (!selected)
        return;
    const int y = event->pos().y();
    if (!dragging && std::abs(pressY - y) < dragThreshold)
        return;
    const double position = yToPosition(y);
    const double delta = position - lastDragPosition;
    lastDragPosition = position;
    dragging = true;

    const Qt::MouseButtons held = event->buttons();
    const bool fine =
        ((held & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier)) || (held & Qt::RightButton);
    double target = position;
    if (fine)
        target = selected->pos + delta * fineDragFactor;
    else if (!leftButtonDown)
        return;
    gradient.moveSelected(target);
    update();
    tellListener();
}

void ColorGradientEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = false;
        leftButtonDown = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void ColorGradientEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Beneath the bar there is nothing to add; above it a point lands
    // slightly past 1.0, in the margin.
    if (event->pos().y() > barRect.bottom())
        return;
    ColorGradientModel::Slider* slider = gradient.addSliderAt(yToPosition(event->pos().y()), event->pos());
    QPointer<ColorGradientEditor> alive(this);
    editSliderColor(slider);
    if (alive)
        update();
}

void ColorGradientEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        deleteSelectedSlider();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorGradientEditor::deleteSelectedSlider()
{
    gradient.deleteSelected();
    update();
    tellListener();
}

void ColorGradientEditor::editSliderColor(ColorGradientModel::Slider* slider)
{
    if (!slider)
        return;
    // The dialog runs its own event loop, in which the owner may go (and
    // take the dialog with it).
    QPointer<QColorDialog> dialog = new QColorDialog(ColorTable::toQColor(uint32_t(slider->color)), this);
    const int result = dialog->exec();
    if (!dialog)
        return;
    const QColor picked = dialog->selectedColor();
    delete dialog;
    if (result != QDialog::Accepted)
        return;
    const int chosen = packedOf(picked);
    if (chosen == (slider->color & 0xFFFFFF))
        return;
    slider->color = chosen;
    tellListener();
    update();
}

void ColorGradientEditor::tellListener()
{
    if (listener)
        listener->onGradientChanged();
}
