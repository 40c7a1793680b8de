/*
 * Draws a combo box's entries from their item data roles and sizes the popup to fit them. Opening
 * the popup first runs fitPopup, which measures the texts, hands the label column to the delegate
 * and sets the view's minimum size; the delegate's paint then relies on that column to place the
 * secondary text. Painting also drives the two virtual hooks, which do nothing here, so a
 * subclass's overrides run in the middle of a paint.
 */
#include "ViewWidgets/FontStyleComboBox.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

FontStyleComboBoxDelegate::FontStyleComboBoxDelegate(FontStyleComboBox* combo) : QItemDelegate(combo), combo(combo)
{
}

void FontStyleComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Clearing the flag on a copy keeps a NotSelectable entry from getting the highlighted
    // background and label, and from reaching onItemHighlighted. The preview hook still receives
    // the unchanged option.
    QStyleOptionViewItem copy = option;
    if (index.data(FontStyleRoles::NotSelectable).toBool())
        copy.state &= ~QStyle::State_Selected;
    drawBackground(painter, copy, index);
    if (combo)
        combo->paintItemPreview(painter, option, index);

    const QFont savedFont = painter->font();
    const QPen savedPen = painter->pen();
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    const QVariant colour = index.data(Qt::ForegroundRole);
    if (colour.isValid())
        painter->setPen(colour.value<QColor>());
    // Comes after the entry's own pen so that the highlight colour wins. The hook runs on each
    // repaint of a highlighted row, so an override must expect repeated calls for the same row.
    if (copy.state & QStyle::State_Selected) {
        painter->setPen(option.palette.color(QPalette::HighlightedText));
        if (combo)
            combo->onItemHighlighted(index.row());
    }
    const int align = Qt::AlignLeft | Qt::AlignVCenter;
    painter->drawText(option.rect, align, QStringLiteral(" %1 ").arg(index.data(Qt::DisplayRole).toString()));
    const QVariant secondary = index.data(FontStyleRoles::SecondaryText);
    // An entry without this role yields an invalid variant and is skipped. Bold is switched off to
    // match fitPopup, which measures this text with the base font.
    if (secondary.type() == QVariant::String) {
        QFont plain = painter->font();
        plain.setBold(false);
        painter->setFont(plain);
        QRect rect = option.rect;
        rect.setLeft(labelWidth);
        painter->drawText(rect, align, QStringLiteral(" - ") + secondary.toString());
    }
    painter->setFont(savedFont);
    painter->setPen(savedPen);

    const QVariant comment = index.data(FontStyleRoles::Comment);
    if (comment.isValid()) {
        painter->setPen((option.state & QStyle::State_Selected) ? Qt::white : Qt::black);
        painter->drawText(QRectF(commentX, option.rect.top(), commentX, option.rect.height()),
                          QStringLiteral("- %1").arg(comment.toString()), QTextOption());
    }
}

QSize FontStyleComboBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QFont bold = option.font;
    bold.setBold(true);
    return QSize(QItemDelegate::sizeHint(option, index).width(), QFontMetrics(bold).height());
}

FontStyleComboBox::FontStyleComboBox(QWidget* parent) : QComboBox(parent), delegate(new FontStyleComboBoxDelegate(this))
{
    setItemDelegate(delegate);
    setMaxVisibleItems(25);
}

void FontStyleComboBox::paintItemPreview(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) {}

void FontStyleComboBox::onItemHighlighted(int) {}

void FontStyleComboBox::showPopup()
{
    // The sliding animation would show the popup before its new size.
    const bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    fitPopup();
    QComboBox::showPopup();
    // The effect is a setting of the whole application, so its previous state has to be put back.
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animate);
}

void FontStyleComboBox::fitPopup()
{
    const QFont base = font();
    QFont bold = base;
    bold.setBold(true);
    const QFontMetrics baseMetrics(base);
    const QFontMetrics boldMetrics(bold);
    int labelWidth = 0;
    int suffixWidth = 0;
    for (int row = 0; row < count(); ++row) {
        if (itemData(row, FontStyleRoles::NotSelectable).toBool())
            continue;
        const bool isBold = itemData(row, Qt::FontRole).value<QFont>().bold();
        const QFontMetrics& metrics = isBold ? boldMetrics : baseMetrics;
        labelWidth = std::max(labelWidth, metrics.boundingRect(QStringLiteral(" %1 ").arg(itemText(row))).width());
        const QVariant secondary = itemData(row, FontStyleRoles::SecondaryText);
        if (secondary.type() == QVariant::String)
            suffixWidth = std::max(suffixWidth,
                                   baseMetrics.boundingRect(secondary.toString() + QStringLiteral("-")).width());
    }
    const int zero = baseMetrics.boundingRect(QStringLiteral("0")).width();
    delegate->setLabelWidth(labelWidth);

    // Takes the larger of the room above and below the box: on a screen spanning 0 to 1079 with
    // the box from 300 to 324, max(300, 755) gives 755. Without a screen it stays 0.
    int space = 0;
    if (QScreen* screen = this->screen()) {
        const QRect g = screen->geometry();
        const int top = mapToGlobal(QPoint(0, 0)).y();
        const int bottom = mapToGlobal(QPoint(0, height())).y();
        space = std::max(top - g.top(), g.bottom() - bottom);
    }
    // No taller than the visible entries, so that longer lists scroll.
    const int rows = std::min(count(), maxVisibleItems());
    // With 40 entries, 25 visible at most, a row height of 16 and 755 of room, the height is
    // min(755, 400) = 400.
    view()->setMinimumSize(suffixWidth + 2 * zero + labelWidth, std::min(space, baseMetrics.height() * rows));
}
