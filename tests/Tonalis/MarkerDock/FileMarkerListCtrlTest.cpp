// The marker dock's tree on a real engine and marker database: rows and
// columns from the engine's list, expansion memory, selection in step with
// the session, and what clicks report to the client.
#include "MarkerDock/FileMarkerListCtrl.h"
#include "MarkerDock/FileMarkerListModel.h"
#include "TestSupport.h"
#include "Widgets/IconTiles.h"
#include "Tonalis/MarkerDock/MarkerDockTestSupport.h"
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QStandardItem>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace MarkerDockTestSupport;

namespace {

constexpr int all = 1;                                   // marker texts, all files
constexpr int openFiles = 1 | SearchHistoryData::ShowOpenFiles;

// Writes every call of the tree into a log.
class LoggingClient : public FileMarkerListCtrl::Client
{
public:
    // Logs lines such as "select one count 2 span 8000-20000". A null marker is written as "none",
    // while an empty title leaves two blanks in a row. The range is read without a check, so the
    // tree must pass one even when nothing is selected.
    void onSelectMarkerFromListCtrl(const FileMarker* marker, int selectedCount, const FrameRange* selectedRange,
                                    bool isFileRow) override
    {
        log.push_back("select " + (marker ? marker->title.toStdString() : std::string("none")) + " count " +
                      std::to_string(selectedCount) + " span " + std::to_string(selectedRange->start) + "-" +
                      std::to_string(selectedRange->end) + (isFileRow ? " file" : ""));
    }
    void onDoubleClickMarkerFromListCtrl(int markerIndex, bool isFileRow, bool zoom) override
    {
        // The suffixes have a fixed order, " file" before " zoom", and the tests compare the whole
        // line.
        log.push_back("open " + std::to_string(markerIndex) + (isFileRow ? " file" : "") + (zoom ? " zoom" : ""));
    }
    void onSelectMarkerFromInactiveFile(int markerIndex, bool isFileRow) override
    {
        log.push_back("inactive " + std::to_string(markerIndex) + (isFileRow ? " file" : ""));
    }
    // The marker is read without a check, so unlike the selection call this one needs a real
    // marker each time.
    void onSelectMarkerForComparison(const FileMarker* marker, bool checked, int markerIndex) override
    {
        log.push_back("compare " + marker->title.toStdString() + (checked ? " on " : " off ") +
                      std::to_string(markerIndex));
    }

    std::vector<std::string> log;
};

// Gives each test a fresh marker world and a shown tree that is still empty and has no client. A
// test fills the tree itself and attaches the client only when it wants calls logged.
class FileMarkerListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ok);
        tree = std::make_unique<FileMarkerListCtrl>(nullptr);
        tree->resize(420, 360);
        tree->show();
        // Simulated clicks and the cell rectangles they aim at need a window that is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }

    // The file rows' names in order.
    std::vector<QString> fileRows() const
    {
        std::vector<QString> names;
        for (int i = 0; i < tree->getModel()->rowCount(); ++i)
            names.push_back(tree->getModel()->index(i, 0).data().toString());
        return names;
    }
    // Returns an invalid index when no file row has that name, which the search test uses to check
    // that a file was found.
    QModelIndex fileRow(const QString& name) const
    {
        for (int i = 0; i < tree->getModel()->rowCount(); ++i) {
            const QModelIndex index = tree->getModel()->index(i, 0);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    }
    QModelIndex cell(int64_t markerId, int column) const
    {
        // indexOfMarker gives the cell in column 0, and the other columns are reached as its
        // siblings. For an id without a row the result stays invalid.
        const QModelIndex left = tree->indexOfMarker(markerId);
        return left.sibling(left.row(), column);
    }
    // x is a viewport coordinate, not an offset into the cell. The default of -1 clicks the middle
    // of the cell, while a small value such as 2 lands in the icon strip at the left edge.
    void clickCell(const QModelIndex& index, int x = -1)
    {
        const QRect rect = tree->visualRect(index);
        const QPoint at(x >= 0 ? x : rect.center().x(), rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Relies on the whole-file marker being the first in a session's list.
    int64_t wholeFileIdOf(FileSession* session) { return session->getFileMarkerData().markers.front().markerId; }

    // Declared before the tree so that it is destroyed after it, and the tree never outlives the
    // data it shows.
    MarkerWorld world;
    std::unique_ptr<FileMarkerListCtrl> tree;
    LoggingClient client;
};

} // namespace

TEST_F(FileMarkerListCtrlTest, AFillShowsOneRowPerFileWithItsMarkersAndTheirColumns)
{
    tree->fill(QString(), all);
    saveScreenshot(*tree, QStringLiteral("FileMarkerList-allFiles"));
    // The open files first, the active one first of them, then the stored.
    ASSERT_EQ(fileRows(), (std::vector<QString>{QStringLiteral("a.wav"), QStringLiteral("b.wav"),
                                                QStringLiteral("c <&>.wav")}));
    const QModelIndex a = fileRow(QStringLiteral("a.wav"));
    EXPECT_TRUE(a.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(tree->isFirstColumnSpanned(a.row(), QModelIndex()));
    // Four rows are the whole-file marker, the range, the take and the point, the same four that
    // the table below goes through.
    EXPECT_EQ(tree->getModel()->rowCount(a), 4);
    EXPECT_EQ(tree->getModel()->rowCount(fileRow(QStringLiteral("b.wav"))), 2);
    EXPECT_EQ(tree->getModel()->rowCount(fileRow(QStringLiteral("c <&>.wav"))), 2);

    // The path of a name with markup characters shows as it is.
    const QString tip = fileRow(QStringLiteral("c <&>.wav")).data(Qt::ToolTipRole).toString();
    // The tip holds the path in escaped form, so "c <&>" appears as "c &lt;&amp;&gt;". The raw
    // form must be absent, or Qt could read it as markup.
    EXPECT_TRUE(tip.contains(QDir::toNativeSeparators(world.closedPath).toHtmlEscaped())) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("c <&>"))) << tip.toStdString();

    struct Row
    {
        const char* what;
        int64_t id;
        const char* time;
        const char* text;
        bool checkable;
    };
    // Times are rounded to whole seconds, not cut off. At 8000 frames per second the take runs
    // from frame 12800 to 16000, that is 1.6 s to 2.0 s, and shows "0:02 - 0:02". The point at 2.5
    // s shows "0:03".
    const Row rows[] = {
        {"whole file", wholeFileIdOf(world.sessionA), "0:00 - 0:03", "", false},
        {"range", world.one, "0:01 - 0:02", "one", true},
        {"take", world.take, "0:02 - 0:02", "take 2", true},
        {"point", world.point, "0:03", "point", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(tree->indexOfMarker(row.id).isValid());
        EXPECT_EQ(tree->indexOfMarker(row.id).parent(), a);
        EXPECT_EQ(cell(row.id, FileMarkerListCtrl::TimeColumn).data().toString(), QString::fromUtf8(row.time));
        // An empty text in the table means that the column is not checked, not that it must be
        // empty.
        if (row.text[0]) {
            EXPECT_EQ(cell(row.id, FileMarkerListCtrl::TextColumn).data().toString(), QString::fromUtf8(row.text));
        }
        const QModelIndex box = cell(row.id, FileMarkerListCtrl::CompareColumn);
        // A row without a box has no check state at all, which differs from a box that is
        // unchecked.
        EXPECT_EQ(box.data(Qt::CheckStateRole).isValid(), row.checkable);
        EXPECT_FALSE(tree->getModel()->flags(box) & Qt::ItemIsEditable);
        int position = -1;
        const FileMarker* marker = tree->markerAt(cell(row.id, FileMarkerListCtrl::TextColumn), position);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->markerId, row.id);
        // The addresses are compared: markerAt must return the element of the dock's own list, and
        // position must be its index there.
        EXPECT_EQ(&world.dockList().markers[size_t(position)], marker);
    }
    // Only the take's row has the light background, in all four cells.
    for (int column = 0; column < FileMarkerListCtrl::columnCount; ++column) {
        EXPECT_EQ(cell(world.take, column).data(Qt::BackgroundRole).value<QBrush>().color(),
                  FileMarkerListCtrl::takeRowColor());
        EXPECT_FALSE(cell(world.one, column).data(Qt::BackgroundRole).isValid());
    }
}

TEST_F(FileMarkerListCtrlTest, IconsTellTheKindsApart)
{
    // Two thumb markers; the strip is the main window's, registered here
    // as the main window registers it.
    Q_INIT_RESOURCE(IconStrips);
    const QPixmap strip = loadIconTiles(QStringLiteral(":/res/hiresMarkersWide@2x.png"));
    // Tiles 1 and 2 are compared below, so the strip needs at least three.
    ASSERT_GE(tileCount(strip), 3);
    FileMarkerData& a = world.listA();
    // The file id is borrowed from a marker already in the list, so that the new markers belong to
    // the same file.
    const int64_t up = a.addMarker(0.2, 0.4, MarkerWorld::spf, QStringLiteral("up"), -1, a.markers[1].fileId);
    const int64_t down = a.addMarker(0.5, 0.6, MarkerWorld::spf, QStringLiteral("down"), -1, a.markers[1].fileId);
    // The markers are looked up by id after both additions, because adding to the list may move
    // its elements and leave an earlier pointer invalid.
    a.findMarkerById(up)->color = FileMarker::fixedColorCode3;
    a.findMarkerById(down)->color = FileMarker::fixedColorCode4;
    // Replaces the tree from SetUp, which was built before the icon strip was registered.
    tree = std::make_unique<FileMarkerListCtrl>(nullptr);
    tree->fill(QString(), all);
    const auto image = [&](int64_t id) {
        return cell(id, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(tree->iconSize()).toImage();
    };
    const QImage whole = image(wholeFileIdOf(world.sessionA));
    const QImage range = image(world.one);
    const QImage takeIcon = image(world.take);
    const QImage pointIcon = image(world.point);
    // A missing icon would also differ from a real one, so the comparisons below prove something
    // only once no image is null.
    for (const QImage* icon : {&whole, &range, &takeIcon, &pointIcon})
        EXPECT_FALSE(icon->isNull());
    EXPECT_NE(whole, range);
    EXPECT_NE(range, takeIcon);
    EXPECT_NE(range, pointIcon);
    EXPECT_NE(takeIcon, pointIcon);
    const auto tile = [&](int index) { return iconFromTile(strip, index).pixmap(tree->iconSize()).toImage(); };
    // Fixed colour 3 uses tile 1 and fixed colour 4 uses tile 2.
    EXPECT_EQ(image(up), tile(1));
    EXPECT_EQ(image(down), tile(2));
}

TEST_F(FileMarkerListCtrlTest, ExpansionFollowsSearchOpenFilesAndWhatTheUserChose)
{
    tree->fill(QString(), all);
    // The row is looked up by name on each call, since an index kept from before a fill may no
    // longer be valid.
    const auto expanded = [&](const char* name) { return tree->isExpanded(fileRow(QString::fromUtf8(name))); };
    EXPECT_TRUE(expanded("a.wav"));
    EXPECT_TRUE(expanded("b.wav"));
    // Without a choice by the user, open files start expanded and the file that is only stored
    // starts collapsed.
    EXPECT_FALSE(expanded("c <&>.wav"));

    // A search expands every file it found and is not remembered.
    tree->fill(QStringLiteral("stored OR one"), all);
    EXPECT_TRUE(tree->isSearching());
    ASSERT_TRUE(fileRow(QStringLiteral("c <&>.wav")).isValid());
    EXPECT_TRUE(expanded("c <&>.wav"));
    tree->fill(QString(), all);
    EXPECT_FALSE(expanded("c <&>.wav"));

    // A press in the icon strip of a file row toggles it (no selection);
    // the user's choice holds over the next plain fill.
    clickCell(fileRow(QStringLiteral("c <&>.wav")), 2);
    EXPECT_TRUE(expanded("c <&>.wav"));
    clickCell(fileRow(QStringLiteral("a.wav")), 2);
    EXPECT_FALSE(expanded("a.wav"));
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
    tree->fill(QString(), all);
    // Both clicked files keep the opposite of their starting state, so the memory works in both
    // directions. The untouched b.wav keeps its default.
    EXPECT_TRUE(expanded("c <&>.wav"));
    EXPECT_FALSE(expanded("a.wav"));
    EXPECT_TRUE(expanded("b.wav"));
    saveScreenshot(*tree, QStringLiteral("FileMarkerList-userExpansion"));
}

TEST_F(FileMarkerListCtrlTest, SelectionReachesTheSessionAndTheClientOnlyWhileAttached)
{
    tree->fill(QString(), openFiles);
    QItemSelectionModel& selection = *tree->selectionModel();
    // Collects all rows first and applies them in one select call, so the tree sees a single
    // change. Selecting row by row would log a line for each step and break the count of one
    // below.
    const auto selectRows = [&](std::vector<int64_t> ids) {
        QItemSelection rows;
        for (int64_t id : ids)
            rows.select(cell(id, 0), cell(id, FileMarkerListCtrl::columnCount - 1));
        selection.select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };

    // Detached: neither the session nor anyone hears of it.
    selectRows({world.one});
    EXPECT_TRUE(MarkerWorld::selectedIds(world.sessionA).empty());
    // Cleared while still detached, so the log is empty when the client is attached.
    selection.clearSelection();

    tree->setClient(&client);
    selectRows({world.one, world.point});
    EXPECT_EQ(MarkerWorld::selectedIds(world.sessionA), (std::vector<int64_t>{world.one, world.point}));
    ASSERT_EQ(client.log.size(), 1u);
    // The span runs from the earliest start to the latest end: 1.0 s to 2.5 s.
    EXPECT_EQ(client.log.back(), "select one count 2 span 8000-20000");

    // The whole-file marker is never selected in the session nor counted.
    selectRows({wholeFileIdOf(world.sessionA), world.take});
    EXPECT_EQ(MarkerWorld::selectedIds(world.sessionA), (std::vector<int64_t>{world.take}));
    // The two blanks are intended: the take has an empty title, and the "take 2" in its text
    // column is made for display. The span covers only the take, so the whole-file marker does not
    // widen it.
    EXPECT_EQ(client.log.back(), "select  count 1 span 12800-16000");

    // Another file's marker goes to the inactive-file call, with its position.
    selectRows({world.bee});
    int position = -1;
    tree->markerAt(cell(world.bee, 0), position);
    EXPECT_EQ(client.log.back(), "inactive " + std::to_string(position));
    // The take was selected until now, so choosing a marker of another file also clears the active
    // session's selection.
    EXPECT_TRUE(MarkerWorld::selectedIds(world.sessionA).empty());

    selection.clearSelection();
    // An emptied selection is still reported, with a null marker and the range 0-0.
    EXPECT_EQ(client.log.back(), "select none count 0 span 0-0");
}

TEST_F(FileMarkerListCtrlTest, ClicksReportTheCompareStateAndOpenMarkersByTheirIcon)
{
    tree->fill(QString(), openFiles);
    tree->setClient(&client);
    int position = -1;
    tree->markerAt(cell(world.one, 0), position);
    // Starts with a blank so that it can be appended directly to "on", "off" or "open".
    const std::string at = " " + std::to_string(position);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::string logged;
    };
    const QModelIndex box = cell(world.one, FileMarkerListCtrl::CompareColumn);
    const int64_t wholeFile = wholeFileIdOf(world.sessionA);
    const QModelIndex noBox = cell(wholeFile, FileMarkerListCtrl::CompareColumn);
    int wholePosition = -1;
    const FileMarker* whole = tree->markerAt(noBox, wholePosition);
    ASSERT_NE(whole, nullptr);
    // The title is read from the marker so that the test does not depend on how whole-file markers
    // are named. A click in this cell still reports "off", although the row has no box.
    const std::string wholeLine = "compare " + whole->title.toStdString() + " off " + std::to_string(wholePosition);
    // The order matters because the cases share one tree. The box is switched on, a click beside
    // it reports it as still on, and only the next click on the box switches it off.
    const Case cases[] = {
        {"the whole-file row, which has no box", [&] { clickCell(noBox, tree->visualRect(noBox).left() + 8); },
         wholeLine},
        {"the check box", [&] { clickCell(box, tree->visualRect(box).left() + 8); }, "compare one on" + at},
        {"the cell beside the box", [&] { clickCell(box, tree->visualRect(box).right() - 1); },
         "compare one on" + at},
        {"the box again", [&] { clickCell(box, tree->visualRect(box).left() + 8); }, "compare one off" + at},
        {"the icon", [&] { clickCell(cell(world.one, 0)); }, "open" + at + " zoom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.log.clear();
        c.act();
        ASSERT_FALSE(client.log.empty());
        // Only the last line counts, because a click may also change the selection and log that
        // first.
        EXPECT_EQ(client.log.back(), c.logged);
    }

    // A double-click in column 3 opens nothing; elsewhere it opens without zoom.
    client.log.clear();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(box).center());
    // rfind with position 0 tests only the start of the line. Other calls may be logged here, just
    // none that opens a marker.
    for (const std::string& line : client.log)
        EXPECT_EQ(line.rfind("open", 0), std::string::npos) << line;
    client.log.clear();
    const QModelIndex text = cell(world.one, FileMarkerListCtrl::TextColumn);
    // The signal is emitted directly because real mouse presses could add selection lines, and
    // here the whole log must match.
    emit tree->doubleClicked(text);
    EXPECT_EQ(client.log, (std::vector<std::string>{"open" + at}));
    client.log.clear();
    emit tree->doubleClicked(fileRow(QStringLiteral("b.wav")));
    // A file row has a position in the list too, and the client receives it with the file flag
    // set.
    tree->markerAt(fileRow(QStringLiteral("b.wav")), position);
    EXPECT_EQ(client.log, (std::vector<std::string>{"open " + std::to_string(position) + " file"}));
}

TEST_F(FileMarkerListCtrlTest, RowsFollowSingleMarkersAndTheCurrentMarker)
{
    tree->fill(QString(), openFiles);
    // This is a copy, and the list itself stays unchanged, so the new row contents can come only
    // from the marker passed in.
    FileMarker edited = *world.listA().findMarkerById(world.one);
    edited.setDescription(QStringLiteral("renamed\tmore"));
    edited.range = FrameRange(0, 2 * rate);
    tree->updateMarkerRow(edited);
    // The row shows the description only up to the tab, so "renamed\tmore" becomes "renamed".
    EXPECT_EQ(cell(world.one, FileMarkerListCtrl::TextColumn).data().toString(), QStringLiteral("renamed"));
    EXPECT_EQ(cell(world.one, FileMarkerListCtrl::TimeColumn).data().toString(), QStringLiteral("0:00 - 0:02"));

    // A marker of a collapsed file: its file opens and it becomes current.
    tree->collapse(fileRow(QStringLiteral("b.wav")));
    tree->selectMarker(world.bee);
    EXPECT_TRUE(tree->isExpanded(fileRow(QStringLiteral("b.wav"))));
    // The current index may lie in another column, so it is moved to column 0 before the
    // comparison.
    EXPECT_EQ(tree->currentIndex().sibling(tree->currentIndex().row(), 0), tree->indexOfMarker(world.bee));
    // No marker has this id, and the tree answers by dropping its current row instead of keeping
    // the old one.
    tree->selectMarker(987654);
    EXPECT_FALSE(tree->currentIndex().isValid());

    // A fill keeps the session's selection and current marker.
    world.listA().setMarkerSelected(world.take, true);
    world.listA().setCurrentMarkerId(world.take);
    tree->fill(QString(), openFiles);
    EXPECT_EQ(tree->selectionModel()->selectedRows(0), QModelIndexList{tree->indexOfMarker(world.take)});
    EXPECT_EQ(tree->currentIndex(), tree->indexOfMarker(world.take));
}

