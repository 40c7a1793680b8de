/*
 * Keeps the cells of the marker tree read-only and paints them in three layers: the line along the
 * bottom edge, the standard delegate's content, then the arrow of a file row. A row counts as a
 * file row when its column-0 item has children. Strip width, column width and expanded state are
 * asked of the tree at each paint, so the delegate stores nothing but the tree pointer.
 */
#include "MarkerDock/FileMarkerListModel.h"
#include "MarkerDock/FileMarkerListCtrl.h"
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPen>
#include <QStyle>

FileMarkerListModel::FileMarkerListModel(QObject* parent) : QStandardItemModel(parent) {}

Qt::ItemFlags FileMarkerListModel::flags(const QModelIndex& index) const
{
    return QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
}

FileMarkerListDelegate::FileMarkerListDelegate(FileMarkerListCtrl* tree) : QStyledItemDelegate(tree), tree(tree) {}

void FileMarkerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // Set before save(), so it outlives restore() and holds for the standard painting and the
    // arrow too.
    painter->setRenderHint(QPainter::Antialiasing, true);
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    // Children hang on the column-0 item, so a cell in columns 1 to 3 must ask through its row's
    // first column.
    const bool hasChildren = index.model() && index.model()->hasChildren(index.sibling(index.row(), 0));

    painter->save();
    QPen pen(hasChildren ? copy.palette.mid().color() : copy.palette.window().color(), 1, Qt::SolidLine,
             Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->drawLine(copy.rect.bottomLeft(), copy.rect.bottomRight());
    painter->restore();

    copy.state &= ~QStyle::State_HasFocus;
    // The hover shade marks the icon strip, where a click does something
    // of its own; right of it the row shows no hover.
    if (tree && tree->viewport()->mapFromGlobal(QCursor::pos()).x() > tree->stripWidth())
        copy.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, copy, index);

    if (hasChildren && index.column() == 0 && tree) {
        QStyleOption branch;
        branch.rect = QRect(copy.rect.left(), copy.rect.top(), tree->columnWidth(0), copy.rect.height());
        branch.palette = copy.palette;
        branch.state = QStyle::State_Children;
        if (tree->isExpanded(index))
            branch.state |= QStyle::State_Open;
        QStyle* style = tree->style() ? tree->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, tree);
    }
}
