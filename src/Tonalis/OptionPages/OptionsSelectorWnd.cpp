/*
 * Sizes the page list to its content, since it has no scroll bars to reach a hidden row. Entries
 * are kept here and copied to the delegate, which paints from its copy.
 */
#include "OptionPages/OptionsSelectorWnd.h"
#include "OptionPages/OptionsSelectorDelegate.h"
#include "Platform/DpiScale.h"
#include <QFontMetrics>
#include <QListWidgetItem>
#include <QPalette>
#include <algorithm>

namespace {
// Must equal selectorRowHeight in OptionsSelectorDelegate.cpp, or the minimum height no longer
// fits the rows.
constexpr int selectorListRowHeight = 37;
constexpr int selectorTitleSpace = 60;
}  // namespace

OptionsSelectorWnd::OptionsSelectorWnd(QWidget* parent) : QListWidget(parent)
{
    m_delegate = new OptionsSelectorDelegate(this);
    setItemDelegate(m_delegate);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    colours.setBrush(QPalette::Base, QBrush(backgroundColor(), Qt::SolidPattern));
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

QColor OptionsSelectorWnd::backgroundColor()
{
    return QColor(40, 46, 59);
}

void OptionsSelectorWnd::setEntries(const QList<OptionsSelectorEntry>& entries)
{
    m_entries = entries;
    m_delegate->m_entries = entries;
    // Rows are appended while the entries are replaced, so row and entry numbers agree only if the
    // list was empty.
    for (const OptionsSelectorEntry& entry : entries)
        insertItem(count(), new QListWidgetItem(QIcon(), entry.title, nullptr, QListWidgetItem::Type));

    DpiScale& dpi = *DpiScale::instance();
    const QMargins margins = contentsMargins();
    setMinimumHeight(margins.top() + margins.bottom() + dpi.scaleYInt(selectorListRowHeight) * count() + 2);

    const QFontMetrics metrics(OptionsSelectorDelegate::rowFont(font()));
    int widest = 0;
    for (const OptionsSelectorEntry& entry : entries)
        widest = std::max(widest, metrics.horizontalAdvance(entry.title));
    // At scale 1 a widest title of 100 gives 160: the text starts at 45, ends at 145 and leaves 15
    // on the right.
    setFixedWidth(widest + dpi.scaleXInt(selectorTitleSpace));
}
