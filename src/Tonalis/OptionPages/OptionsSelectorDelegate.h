#pragma once
#include "OptionPages/OptionsSelectorEntry.h"
#include <QItemDelegate>
#include <QList>

// Paints every row of the options sheet's page list: the row background by
// state (selected wins over mouse-over), a light line along the top and a
// dark one along the bottom, the page's icon (the highlighted one in the
// selected row, from ScaledPixmapCache) and its title. All sizes are design
// pixels scaled with DpiScale. A row beyond the entries shows the
// background and the lines only.
class OptionsSelectorDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit OptionsSelectorDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Width of the option's decoration size, the scaled row height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A copy of the list's entries, set with them.
    QList<OptionsSelectorEntry> m_entries;

    // The font rows are drawn in: base with the row font's pixel size and
    // weight.
    static QFont rowFont(const QFont& base);
};
