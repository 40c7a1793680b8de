#pragma once
#include <QStandardItemModel>
#include <QStyledItemDelegate>

class FileMarkerListCtrl;

// The items of the marker list: no cell can be edited in place; check boxes
// and selection work as usual.
class FileMarkerListModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit FileMarkerListModel(QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// Draws a cell of the marker list as the standard delegate does, with a
// line under each row (darker under file rows), no focus frame, no hover
// shade while the pointer is right of the icon strip, and the expand or
// collapse arrow in the icon column of a file row.
class FileMarkerListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FileMarkerListDelegate(FileMarkerListCtrl* tree);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FileMarkerListCtrl* tree;
};
