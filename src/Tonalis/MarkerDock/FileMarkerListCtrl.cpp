/*
 * Shows the engine's marker list as a tree of two levels: a spanned row for each file, with its
 * markers below it in icon, time, text and compare columns. fill rebuilds the tree and stores in
 * the icon items the marker's position in markerList->markers; markerAt goes back from an index to
 * the marker that way, so the positions hold only while that vector keeps its order. rowMap finds
 * rows by marker ID instead. Selection changes are written to the session's list and then reported
 * to the client, while expansion choices are remembered by file ID across fills.
 */
#include "MarkerDock/FileMarkerListCtrl.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "MarkerDock/FileMarkerListModel.h"
#include "Markers/FileMarker.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Ui/MainApp.h"
#include "Util/FrameNumberFormatter.h"
#include "Widgets/IconTiles.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStyle>
#include <algorithm>

namespace {

const QString markerTilesPath = QStringLiteral(":/res/hiresMarkersWide@2x.png");

AppEngine* currentEngine()
{
    AppEngine* handle = AppEngine::getCurrent();
    // A handle without an implementation counts as no engine, so callers need a single null test.
    return handle && handle->hasImplementation() ? handle : nullptr;
}

FileSession* activeSession()
{
    AppEngine* handle = currentEngine();
    return handle ? handle->getActiveFileSession() : nullptr;
}

// The first line of a marker text: up to the first CR, LF or tab.
QString firstLine(const FileMarker& marker)
{
    return marker.title;
}

// A tool tip is shown as rich text when it looks like some: the path goes
// in escaped inside a rich-text paragraph, so that a name holding '<' or
// '&' shows as it is, on one line.
QString pathToolTip(const QString& path)
{
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(QDir::toNativeSeparators(path).toHtmlEscaped());
}

QColor groupTextColor()
{
    return ColorTable::getQColor(ColorTable::MarkerViewGroupText);
}

} // namespace

FileMarkerListCtrl::FileMarkerListCtrl(Client* client, QWidget* parent)
    : QTreeView(parent), client(client), model(new FileMarkerListModel(this)),
      delegate(new FileMarkerListDelegate(this))
{
    // Points into the engine's own marker data, not at a copy. There may be no engine at this
    // moment, which is why the methods test markerList for null before they use it.
    if (AppEngine* handle = currentEngine())
        markerList = &handle->getFileMarkerData();
    tiles = loadIconTiles(markerTilesPath);
    iconWidth = DpiScale::instance()->scaleXInt(16);
    iconHeight = DpiScale::instance()->scaleYInt(16);
    // Gives file rows an icon as wide as that of the marker rows, which holds the file name clear
    // of the left strip that mousePressEvent uses as expander.
    QPixmap blank(iconWidth, iconHeight);
    blank.fill(Qt::transparent);
    blankIcon = QIcon(blank);

    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(false);
    QTreeView::setIconSize(iconSize());
    setItemDelegate(delegate);
    model->setColumnCount(columnCount);
    // setModel creates the selection model, so it comes before the connections to it. The header
    // has its sections only from here on, and setColumnLayout needs them.
    setModel(model);
    setColumnLayout();

    // The session's selection follows first, so the client hears of a
    // selection the session already holds.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileMarkerListCtrl::OnSelChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileMarkerListCtrl::OnSelectionChanged);
    connect(this, &QTreeView::clicked, this, &FileMarkerListCtrl::OnItemChanged);
    connect(this, &QTreeView::doubleClicked, this, &FileMarkerListCtrl::OnDoubleClicked);
    connect(this, &QTreeView::expanded, this, &FileMarkerListCtrl::OnExpand);
    connect(this, &QTreeView::collapsed, this, &FileMarkerListCtrl::OnCollapse);
}

FileMarkerListCtrl::~FileMarkerListCtrl()
{
    // A pointer-hand cursor set over the strip must not outlive the tree.
    if (lastMouseX >= 0 && lastMouseX < iconWidth)
        CursorManager::setCursor(0);
}

void FileMarkerListCtrl::setContextMenu(QAction* action, int menuId)
{
    exploreFolderAction = action;
    contextMenuId = menuId;
}

// Needed after each fill as well as at construction: model->clear removes the columns, and the
// header loses the resize modes of its sections with them.
void FileMarkerListCtrl::setColumnLayout()
{
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    // Lets the icon column be narrower than the style's minimum section size.
    head->setMinimumSectionSize(0);
    head->setSectionResizeMode(IconColumn, QHeaderView::Fixed);
    head->resizeSection(IconColumn, iconWidth + 6);
    head->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
    head->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    head->setSectionResizeMode(CompareColumn, QHeaderView::ResizeToContents);
    head->hide();
}

QIcon FileMarkerListCtrl::colorIcon(int32_t rgb, int32_t kind)
{
    // The kind goes into the upper 32 bits and the colour into the lower: kind 2 with colour 0xFF
    // gives 0x2000000FF. The casts through uint32_t keep the sign bits of a negative value out of
    // the other half.
    const quint64 key = (quint64(uint32_t(kind)) << 32) | quint64(uint32_t(rgb));
    auto it = colorIcons.constFind(key);
    if (it != colorIcons.constEnd())
        return it.value();
    QImage image(iconWidth, iconHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter painter(&image);
        FileMarker::paintColorIcon(uint32_t(rgb), kind, false, &painter, 0, 0);
    }
    const QIcon icon(QPixmap::fromImage(image));
    colorIcons.insert(key, icon);
    return icon;
}

void FileMarkerListCtrl::setMarkerIcon(QStandardItem& item, int32_t rgb, int32_t kind)
{
    switch (kind) {
    case FileMarker::RangeKind:
    case FileMarker::TakeKind:
    case FileMarker::PointKind:
        item.setIcon(colorIcon(rgb, kind));
        return;
    case FileMarker::WholeFileKind:
        item.setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this)
                         .pixmap(iconSize()));
        return;
    case FileMarker::FixedColorKind3:
    case FileMarker::FixedColorKind4: {
        const int tile = FileMarker::tileIndexOfKind(kind);
        // A tile index outside the loaded tiles, as when none could be loaded, gives an empty icon
        // instead of an access out of range.
        item.setIcon(tile >= 0 && tile < tileCount(tiles) ? iconFromTile(tiles, tile) : QIcon());
        return;
    }
    default:
        // Set explicitly because updateMarkerRow reuses items: the icon of an earlier kind would
        // stay otherwise.
        item.setIcon(QIcon());
        return;
    }
}

// Builds the four cells of one marker. The items have no owner until the caller appends the row to
// a file item, which then takes them over.
QList<QStandardItem*> FileMarkerListCtrl::makeMarkerRow(const FileMarker& marker, int position,
                                                        const QString& timeText)
{
    int32_t rgb = 0;
    const int32_t kind = FileMarker::decodeColorCode(marker.color, rgb, marker.isPoint());
    auto* icon = new QStandardItem;
    setMarkerIcon(*icon, rgb, kind);
    // Only the icon cell carries the position, so markerAt first moves to that column.
    icon->setData(position, markerPositionRole);
    auto* time = new QStandardItem(timeText);
    time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* text = new QStandardItem(firstLine(marker));
    auto* compare = new QStandardItem;
    // A whole-file marker gets no check box. Its check state role is then empty, which
    // OnItemChanged reads as 0, the same as unchecked.
    if (!marker.isWholeFileMarker()) {
        compare->setCheckable(true);
        compare->setCheckState(marker.comparisonSelected ? Qt::Checked : Qt::Unchecked);
    }
    QList<QStandardItem*> row{icon, time, text, compare};
    if (kind == FileMarker::TakeKind) {
        const QBrush background(takeRowColor());
        for (QStandardItem* cell : row)
            cell->setBackground(background);
    }
    return row;
}

// Rebuilds the whole tree. The order matters: positions need the refreshed list, expansion needs
// rows that are in the model, and the selection needs their valid indexes. A text that is not
// empty makes this a search, which is added to the search history and opens all file rows.
void FileMarkerListCtrl::fill(const QString& text, int flags)
{
    // No painting until the tree is whole again.
    setUpdatesEnabled(false);
    // Clearing deletes the items that rowMap points at, so the map is emptied with it. The reset
    // also drops the view's selection without a selectionChanged signal, so the selected flags in
    // the session survive and can be applied again below.
    model->clear();
    rowMap.clear();
    model->setColumnCount(columnCount);
    searching = false;

    AppEngine* handle = currentEngine();
    if (!handle || !markerList) {
        setColumnLayout();
        setUpdatesEnabled(true);
        return;
    }
    if (!text.isEmpty()) {
        handle->getOptions().getSearchHistory().addTerm(text, uint32_t(flags));
        searching = true;
    }
    // Must come before the loop, since the positions stored in the rows index the refreshed
    // vector.
    handle->refreshMarkerList(&text, flags);

    // The rows are built apart from the model and go in with their files:
    // one insertion per file instead of one per marker.
    struct FileRow
    {
        // Belongs to nobody until it is appended to the model's root item.
        QStandardItem* item;
        int64_t fileId;
        bool isOpen;
    };
    std::vector<FileRow> fileRows;
    // Maps a file ID to an index in fileRows; an index stays right when the vector grows, where a
    // pointer into it would not.
    QHash<int64_t, size_t> fileRowOf;
    const QFont boldFont = [this] {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }();
    const QBrush groupText(groupTextColor());
    const int fileRowHeight = 2 * fontMetrics().height();
    FrameNumberFormatter formatter(0.0, true);
    double secondsPerFrame = 0.0;
    int64_t previousFileId = 0;
    bool first = true;
    QStandardItem* currentItem = nullptr;
    const int64_t currentId = markerList->getCurrentMarkerId();

    const std::vector<FileMarker>& markers = markerList->markers;
    for (size_t i = 0; i < markers.size(); ++i) {
        const FileMarker& marker = markers[i];
        // File data is fetched for the formatter only when the file changes from one marker to the
        // next. The flag first forces this for the opening marker, even if its file ID equals the
        // initial 0.
        if (first || marker.fileId != previousFileId) {
            const FileMarkerFileInfo& info = markerList->getFileInfo(marker.fileId);
            secondsPerFrame = info.secondsPerFrame;
            formatter.setType(info.timeFormat);
            previousFileId = marker.fileId;
            first = false;
        }
        // The markers of a file need not be adjacent: with file IDs 7, 9, 7 the third marker joins
        // the row made for the first.
        auto found = fileRowOf.constFind(marker.fileId);
        size_t fileIndex = 0;
        if (found == fileRowOf.constEnd()) {
            const FileMarkerFileInfo& info = markerList->getFileInfo(marker.fileId);
            auto* item = new QStandardItem(info.name);
            item->setFont(boldFont);
            item->setForeground(groupText);
            item->setIcon(blankIcon);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setToolTip(pathToolTip(info.path));
            item->setSizeHint(QSize(-1, fileRowHeight));
            // A file row keeps the position of its first marker, which markerAt uses should the
            // row have no child.
            item->setData(int(i), markerPositionRole);
            fileIndex = fileRows.size();
            fileRows.push_back({item, marker.fileId, info.isOpen});
            fileRowOf.insert(marker.fileId, fileIndex);
        } else {
            fileIndex = found.value();
        }
        QList<QStandardItem*> row =
            makeMarkerRow(marker, int(i), marker.formatTimeRange(secondsPerFrame, formatter, false));
        fileRows[fileIndex].item->appendRow(row);
        // The map holds the item and not its index, so indexOfMarker gets the row's present place
        // at each lookup. If an ID occurs twice, the later row wins.
        rowMap[marker.markerId] = row.front();
        if (marker.markerId == currentId)
            currentItem = row.front();
    }

    // One by one: appending a list of rows at once gives only the rows
    // themselves the model, not their children, whose indexes would then
    // be invalid.
    for (const FileRow& row : fileRows)
        model->invisibleRootItem()->appendRow(row.item);
    {
        // The fill's own expanding is no choice of the user's.
        const QSignalBlocker blockTree(this);
        for (const FileRow& row : fileRows) {
            const QModelIndex index = row.item->index();
            setFirstColumnSpanned(index.row(), QModelIndex(), true);
            // The weakest rule comes first: open files are expanded, a remembered choice overrides
            // that, and a search overrides both so that its hits can be seen. A closed file
            // remembered as expanded is thus opened, and one without an entry stays shut.
            bool expand = row.isOpen;
            if (searching) {
                expand = true;
            } else {
                auto memory = expansionMemory.constFind(row.fileId);
                if (memory != expansionMemory.constEnd())
                    expand = memory.value();
            }
            setExpanded(index, expand);
        }
    }

    if (FileSession* session = activeSession()) {
        QItemSelection selection;
        for (const FileMarker& marker : session->getFileMarkerData().markers) {
            if (!marker.selected)
                continue;
            // A selected marker that the current list leaves out has no row; it is skipped here
            // and keeps its flag in the session.
            auto it = rowMap.find(marker.markerId);
            if (it == rowMap.end())
                continue;
            const QModelIndex left = it->second->index();
            selection.select(left, left.sibling(left.row(), columnCount - 1));
        }
        // The blocker above covered the tree's signals, not the selection model's, so this call
        // runs OnSelChanged and OnSelectionChanged. A single call after the loop keeps
        // OnSelChanged from writing to the session's markers while they are being read, and the
        // client hears of one change instead of one per marker.
        if (!selection.isEmpty())
            selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current index without touching the selection just restored.
    if (currentItem)
        selectionModel()->setCurrentIndex(currentItem->index(), QItemSelectionModel::NoUpdate);
    setColumnLayout();
    setUpdatesEnabled(true);
}

QModelIndex FileMarkerListCtrl::indexOfMarker(int64_t markerId) const
{
    auto it = rowMap.find(markerId);
    return it == rowMap.end() ? QModelIndex() : it->second->index();
}

void FileMarkerListCtrl::selectMarker(int64_t markerId)
{
    const QModelIndex index = indexOfMarker(markerId);
    // An ID without a row, such as a marker left out by a search, leaves the tree with no current
    // row.
    if (!index.isValid()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex fileRow = index.parent();
    if (fileRow.isValid()) {
        // If the file was collapsed this emits expanded, so OnExpand remembers it as opened, just
        // as after a click.
        expand(fileRow);
        scrollTo(fileRow);
    }
    scrollTo(index);
    setCurrentIndex(index);
}

// Refreshes icon, time and text in place, which keeps selection and scroll position. The stored
// position and the check box are not touched, so a change in the order of the list calls for fill
// instead.
void FileMarkerListCtrl::updateMarkerRow(const FileMarker& marker)
{
    const QModelIndex index = indexOfMarker(marker.markerId);
    if (!index.isValid() || !markerList)
        return;
    int32_t rgb = 0;
    const int32_t kind = FileMarker::decodeColorCode(marker.color, rgb, marker.isPoint());
    QStandardItem* parent = model->itemFromIndex(index.parent());
    if (!parent)
        return;
    if (QStandardItem* icon = parent->child(index.row(), IconColumn))
        setMarkerIcon(*icon, rgb, kind);
    if (QStandardItem* time = parent->child(index.row(), TimeColumn))
        time->setText(markerList->formatMarkerTimeRange(marker, false));
    if (QStandardItem* text = parent->child(index.row(), TextColumn))
        text->setText(firstLine(marker));
}

const FileMarker* FileMarkerListCtrl::markerAt(const QModelIndex& index, int& position) const
{
    // Set first, so an invalid index does not leave the caller's old value behind: OnDoubleClicked
    // passes position on without looking at the returned pointer.
    position = -1;
    if (!index.isValid())
        return nullptr;
    QModelIndex left = index.sibling(index.row(), IconColumn);
    if (!left.parent().isValid()) {
        // A file row stands for its first marker.
        const QModelIndex child = model->index(0, IconColumn, left);
        if (child.isValid())
            left = child;
    }
    bool ok = false;
    position = left.data(markerPositionRole).toInt(&ok);
    if (!ok)
        position = -1;
    // Rows can be older than the list: a stored position of 12 in a list that has shrunk to 10
    // markers gives null instead of a read past the end.
    if (!markerList || position < 0 || size_t(position) >= markerList->markers.size())
        return nullptr;
    // Points into the vector, so callers may use it only until the list changes.
    return &markerList->markers[size_t(position)];
}

void FileMarkerListCtrl::exploreSelectedFile()
{
    const QModelIndexList rows = selectionModel()->selectedRows(IconColumn);
    if (rows.isEmpty() || !markerList)
        return;
    int position = -1;
    // With several rows selected only the first one returned counts. A file row resolves to its
    // first marker and so to its own file.
    const FileMarker* marker = markerAt(rows.front(), position);
    if (!marker)
        return;
    const QString path = markerList->getFileInfo(marker->fileId).path;
    if (!path.isEmpty())
        showInExplorer(path);
}

void FileMarkerListCtrl::setUserExpansionState(const QModelIndex& index, bool expand)
{
    // Only file rows have a state to remember; marker rows, which have a parent, are turned away.
    if (!index.isValid() || index.parent().isValid() || index.column() != IconColumn)
        return;
    int position = -1;
    // Kept under the file ID because indexes and items do not survive a fill.
    if (const FileMarker* marker = markerAt(index, position))
        expansionMemory[marker->fileId] = expand;
}

void FileMarkerListCtrl::OnExpand(const QModelIndex& index)
{
    setUserExpansionState(index, true);
}

void FileMarkerListCtrl::OnCollapse(const QModelIndex& index)
{
    setUserExpansionState(index, false);
}

void FileMarkerListCtrl::OnSelChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    FileSession* session = activeSession();
    if (!client || !session)
        return;
    FileMarkerData& sessionList = session->getFileMarkerData();
    const auto apply = [&](const QItemSelection& rows, bool on) {
        for (const QModelIndex& index : rows.indexes()) {
            // A selected row appears once for each of its columns; taking just the icon column
            // gives one call per row.
            if (index.column() != IconColumn)
                continue;
            int position = -1;
            // For a file row this is its first marker, so selecting the file row sets that
            // marker's flag.
            if (const FileMarker* marker = markerAt(index, position))
                sessionList.setMarkerSelected(marker->markerId, on);
        }
    };
    apply(selected, true);
    apply(deselected, false);
}

void FileMarkerListCtrl::OnSelectionChanged()
{
    if (!client)
        return;
    int count = 0;
    FrameRange span;
    // Counts the flags in the session, which OnSelChanged has just brought up to date, and not the
    // rows of the view. Selected markers that a search has hidden are therefore included.
    if (FileSession* session = activeSession()) {
        for (const FileMarker& marker : session->getFileMarkerData().markers) {
            if (!marker.selected || marker.isWholeFileMarker())
                continue;
            // The first counted marker starts the span, because merging with a default range could
            // pull in that range's own ends. Ranges 100 to 200 and 500 to 600 give 100 to 600, gap
            // included.
            span = count == 0 ? marker.range
                              : FrameRange(std::min(span.start, marker.range.start),
                                           std::max(span.end, marker.range.end));
            ++count;
        }
    }
    const QModelIndexList rows = selectionModel()->selectedRows(IconColumn);
    if (rows.isEmpty()) {
        // An empty selection is reported too, as a null marker. The count can still be above 0 for
        // flagged markers without a row. span is a local, so the pointer is good only during the
        // call.
        client->onSelectMarkerFromListCtrl(nullptr, count, &span, false);
        return;
    }
    const QModelIndex row = rows.front();
    const bool isFileRow = !row.parent().isValid();
    int position = -1;
    const FileMarker* marker = markerAt(row, position);
    if (!marker)
        return;
    FileSession* session = activeSession();
    // A marker of another file, or any marker while no session is active, is reported by its
    // position in the list, without count and span.
    if (session && marker->fileId == session->getDatabaseFileId())
        client->onSelectMarkerFromListCtrl(marker, count, &span, isFileRow);
    else
        client->onSelectMarkerFromInactiveFile(position, isFileRow);
}

void FileMarkerListCtrl::OnItemChanged(const QModelIndex& index)
{
    // Clicks on file rows end here; only marker rows have a check box or an icon that acts.
    if (!client || !index.isValid() || !index.parent().isValid())
        return;
    int position = -1;
    const FileMarker* marker = markerAt(index, position);
    if (index.column() == CompareColumn) {
        // The view toggles the check box before it emits clicked, so the role already holds the
        // new state. A click beside the box reports the state unchanged.
        if (marker)
            client->onSelectMarkerForComparison(marker, index.data(Qt::CheckStateRole).toInt() == Qt::Checked,
                                                position);
    } else if (index.column() == IconColumn) {
        // A single click on the icon takes the client's double-click route; the last argument,
        // true here and false in OnDoubleClicked, tells the two apart.
        if (marker)
            client->onDoubleClickMarkerFromListCtrl(position, false, true);
    }
}

void FileMarkerListCtrl::OnDoubleClicked(const QModelIndex& index)
{
    // The compare column is left to its check box, so that two quick clicks there do not also act
    // as a double click on the marker.
    if (!client || !index.isValid() || index.column() == CompareColumn)
        return;
    int position = -1;
    markerAt(index, position);
    client->onDoubleClickMarkerFromListCtrl(position, !index.parent().isValid(), false);
}

void FileMarkerListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // The left strip of a file row serves as expander, as the tree's own decoration is switched
    // off. Returning without the base call keeps the press from changing the selection, and the
    // signals of setExpanded let the choice be remembered.
    if (event->pos().x() < iconWidth && index.isValid() && !index.parent().isValid()) {
        const QModelIndex fileRow = index.sibling(index.row(), IconColumn);
        setExpanded(fileRow, !isExpanded(fileRow));
        return;
    }
    QTreeView::mousePressEvent(event);
}

void FileMarkerListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->pos().x();
    const bool inside = x < iconWidth;
    const bool wasInside = lastMouseX >= 0 && lastMouseX < iconWidth;
    // Acts only when the pointer crosses the edge of the strip or has just entered the tree. With
    // an iconWidth of 16, a move from 10 to 20 counts and one from 20 to 30 does not, which saves
    // repaints and cursor calls.
    if (inside != wasInside || lastMouseX < 0) {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid()) {
            const QRect row = visualRect(index);
            viewport()->update(QRect(0, row.top(), viewport()->width(), row.height()));
        }
        CursorManager::setCursor(inside ? 10 : 0);
    }
    // Stored after the test above, which needs the previous position.
    lastMouseX = x;
    QTreeView::mouseMoveEvent(event);
}

void FileMarkerListCtrl::leaveEvent(QEvent* event)
{
    // The hand belongs to the strip: leaving the tree from it gives the
    // normal pointer back.
    if (lastMouseX >= 0 && lastMouseX < iconWidth)
        CursorManager::setCursor(0);
    // A negative value stands for a pointer outside the tree and makes the next move count as an
    // entry.
    lastMouseX = -1;
    QTreeView::leaveEvent(event);
}

void FileMarkerListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // Translated again at each opening, so the text follows a change of language.
    if (exploreFolderAction)
        exploreFolderAction->setText(QCoreApplication::translate("MainWindow", "Show in Explorer"));
    AppEngine* handle = currentEngine();
    MainApp* app = handle ? handle->getMainApp() : nullptr;
    // A negative ID opens no menu. The event is accepted all the same, so it does not go on to the
    // parent widget.
    if (app && contextMenuId >= 0)
        app->popupMenuAtWidget(contextMenuId, event->pos(), viewport(), false);
    event->accept();
}
