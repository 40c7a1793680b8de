/*
 * Draws one row of the page list in layers: background, edge lines, icon, then title. The row
 * number of the model index picks the entry in m_entries, so that list must keep the order of the
 * list widget's rows. Both paint and the widget's width calculation take their font from rowFont,
 * which keeps the measured and the drawn titles equal.
 */
#include "OptionPages/OptionsSelectorDelegate.h"
#include "OptionPages/ScaledPixmapCache.h"
#include "Platform/DpiScale.h"
#include <QPainter>
#include <QPen>

namespace {

// Design sizes, before DPI scaling.
constexpr int selectorRowHeight = 37;
constexpr int selectorIconSide = 22;
constexpr double selectorIconLeft = 12.0;
// At scale 1 the icon covers x 12 to 33, which leaves 11 pixels before the text at 45; in a row of
// 37 it has 9 pixels above and 6 below.
constexpr int selectorIconTop = 9;
constexpr int selectorLineThickness = 1;
constexpr int selectorTextLeft = 45;
constexpr int selectorFontPoints = 10;
constexpr int selectorFontWeight = 63;

const QColor selectorRowColor(40, 46, 59);
const QColor selectorHoverColor(50, 56, 69);
const QColor selectorSelectedColor(63, 68, 80);
const QColor selectorTopLineColor(50, 55, 67);
const QColor selectorBottomLineColor(31, 37, 48);
const QColor selectorTextColor(203, 208, 217);
const QColor selectorSelectedTextColor(255, 255, 255);

}  // namespace

OptionsSelectorDelegate::OptionsSelectorDelegate(QObject* parent) : QItemDelegate(parent) {}

// Only size and weight are replaced; family and the other attributes come from base. Callers must
// pass the list's own font to get the width that paint will need.
QFont OptionsSelectorDelegate::rowFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(DpiScale::instance()->pointsToPixels(selectorFontPoints));
    font.setWeight(selectorFontWeight);
    return font;
}

void OptionsSelectorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    DpiScale& dpi = *DpiScale::instance();
    painter->setFont(rowFont(option.font));

    const bool selected = option.state & QStyle::State_Selected;
    const QRect& rect = option.rect;
    const QColor background = selected                                  ? selectorSelectedColor
                              : (option.state & QStyle::State_MouseOver) ? selectorHoverColor
                                                                         : selectorRowColor;
    painter->fillRect(rect, background);

    const int thickness = dpi.scaleYInt(selectorLineThickness);
    const QPen oldPen = painter->pen();
    painter->setPen(QPen(selectorTopLineColor, thickness));
    // Horizontal positions here and below count from x 0 of the painter, not from rect.left();
    // only the vertical ones follow the row.
    painter->drawLine(0, rect.top(), rect.width(), rect.top());
    painter->setPen(QPen(selectorBottomLineColor, thickness));
    // QRect::bottom() is top + height - 1, so at scale 1 a row with top 0 and height 37 has its
    // dark line at y 35.
    painter->drawLine(0, rect.bottom() - thickness, rect.width(), rect.bottom() - thickness);
    painter->setPen(oldPen);

    QString text;
    const int row = index.row();
    if (row >= 0 && row < m_entries.size()) {
        const OptionsSelectorEntry& entry = m_entries.at(row);
        const QSize iconSize(dpi.scaleXInt(selectorIconSide), dpi.scaleYInt(selectorIconSide));
        const QPixmap& icon =
            ScaledPixmapCache::instance().get(selected ? entry.highlightedIconPath : entry.iconPath, iconSize);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect target(static_cast<int>(dpi.scaleX(selectorIconLeft)), rect.top() + dpi.scaleYInt(selectorIconTop),
                           iconSize.width(), iconSize.height());
        // A null pixmap leaves the icon's place empty, and the title is still drawn at its usual
        // position.
        if (!icon.isNull())
            painter->drawPixmap(target, icon);
        text = entry.title;
    }

    QRect textRect = rect;
    textRect.setLeft(dpi.scaleXInt(selectorTextLeft));
    // Taking the same amount off both ends keeps the title vertically centred in the row.
    textRect.adjust(0, thickness, 0, -thickness);
    painter->setPen(selected ? selectorSelectedTextColor : selectorTextColor);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

QSize OptionsSelectorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.decorationSize.width(), DpiScale::instance()->scaleYInt(selectorRowHeight));
}
