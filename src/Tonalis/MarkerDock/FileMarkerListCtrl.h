#pragma once
#include "Util/FrameRange.h"
#include <QHash>
#include <QIcon>
#include <QItemSelection>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>
#include <cstdint>
#include <map>

class FileMarker;
class FileMarkerData;
class FileMarkerListDelegate;
class FileMarkerListModel;
class QAction;
class QStandardItem;

// The tree of the marker dock: one bold row per sound file, its markers as
// child rows (icon, time range, first line of the text, compare box). It
// shows the engine's marker list (AppEngine::getFileMarkerData) and is
// rebuilt from it by every fill; it remembers which files the user expanded
// or collapsed, keeps the active session's marker selection in step with its
// own, and tells its client of clicks, selections and compare toggles.
//
// A marker position, as passed to the client, is the index of a marker in
// the engine's list. GUI thread only.
class FileMarkerListCtrl : public QTreeView
{
    Q_OBJECT
public:
    // Implemented by the marker dock; called only while set.
    class Client
    {
    public:
        // The first selected row belongs to the active file (or nothing is
        // selected: no marker). selectedCount and selectedRange are the
        // active session's selected markers, whole-file marker left out.
        virtual void onSelectMarkerFromListCtrl(const FileMarker* marker, int selectedCount,
                                                const FrameRange* selectedRange, bool isFileRow) = 0;
        virtual void onDoubleClickMarkerFromListCtrl(int markerIndex, bool isFileRow, bool zoom) = 0;
        // The first selected row belongs to a file that is not active.
        virtual void onSelectMarkerFromInactiveFile(int markerIndex, bool isFileRow) = 0;
        virtual void onSelectMarkerForComparison(const FileMarker* marker, bool checked, int markerIndex) = 0;

    protected:
        ~Client() = default;
    };

    // Column-0 data role of every row: the marker position (a file row: the
    // position of the marker that made it).
    static constexpr int markerPositionRole = Qt::UserRole + 1;
    enum Column { IconColumn = 0, TimeColumn = 1, TextColumn = 2, CompareColumn = 3, columnCount = 4 };
    // Background of the rows of take markers.
    static QColor takeRowColor() { return QColor(250, 250, 250); }

    explicit FileMarkerListCtrl(Client* client, QWidget* parent = nullptr);
    ~FileMarkerListCtrl() override;

    void setClient(Client* newClient) { client = newClient; }
    Client* getClient() const { return client; }
    // The marker list shown (null without an engine).
    FileMarkerData* getMarkerList() const { return markerList; }
    FileMarkerListModel* getModel() const { return model; }

    // Refills the engine's list by text and flags (bits of
    // SearchHistoryData::Flags) and rebuilds the tree from it. The caller
    // detaches the client around it.
    void fill(const QString& text, int flags);
    bool isSearching() const { return searching; }
    // Expands the marker's file row, brings the marker's row into view and
    // makes it current; an id without a row clears the current index.
    void selectMarker(int64_t markerId);
    // New icon, time and first line for the marker's row, when it has one.
    void updateMarkerRow(const FileMarker& marker);
    // Opens the folder of the first selected row's file in the system's
    // file browser; nothing without a selection or a path.
    void exploreSelectedFile();
    // The marker of a row (a file row: its first child's) and its position;
    // null for a position outside the list (position is still set).
    const FileMarker* markerAt(const QModelIndex& index, int& position) const;
    // Column 0 of the marker's row; invalid when it has none.
    QModelIndex indexOfMarker(int64_t markerId) const;

    // The icon strip's width: left of it a press toggles a file row and
    // the pointer is a hand.
    int stripWidth() const { return iconWidth; }
    QSize iconSize() const { return QSize(iconWidth, iconHeight); }

    // The context menu: the main window's "Show in Explorer" action and the
    // application's pop-up menu id of the marker context.
    void setContextMenu(QAction* exploreFolderAction, int contextMenuId);

public slots:
    void setUserExpansionState(const QModelIndex& index, bool expand);
    void OnExpand(const QModelIndex& index);
    void OnCollapse(const QModelIndex& index);
    void OnSelectionChanged();
    void OnDoubleClicked(const QModelIndex& index);
    void OnSelChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnItemChanged(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QStandardItem*> makeMarkerRow(const FileMarker& marker, int position, const QString& timeText);
    void setMarkerIcon(QStandardItem& item, int32_t rgb, int32_t kind);
    QIcon colorIcon(int32_t rgb, int32_t kind);
    void setColumnLayout();

    FileMarkerData* markerList = nullptr;
    Client* client = nullptr;
    // Marker id -> its column-0 item, rebuilt by every fill.
    std::map<int64_t, QStandardItem*> rowMap;
    bool searching = false;
    FileMarkerListModel* model;
    FileMarkerListDelegate* delegate;
    QPixmap tiles;
    // The expanded state the user gave each file, by file id; not saved.
    QHash<int64_t, bool> expansionMemory;
    // The colour icons drawn so far, by rgb and kind: a fill of many
    // markers draws each look once.
    QHash<quint64, QIcon> colorIcons;
    QIcon blankIcon;
    int iconWidth = 16;
    int iconHeight = 16;
    int lastMouseX = -1;
    QPointer<QAction> exploreFolderAction;
    int contextMenuId = -1;
};
