// The undo and redo drop-down lists: hovering selects from the top down to
// the row and counts it, a click asks for that many steps, and every
// opening starts clean.
#include "DocumentView/UndoRedoMenu.h"
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Six entries give rows 0 to 5, and the digit in each name is its row plus one: the number of
// steps a click on that row asks for.
const QStringList steps = {QStringLiteral("Delete 1"), QStringLiteral("Delete 2"), QStringLiteral("Paste 3"),
                           QStringLiteral("Fade 4"), QStringLiteral("Silence 5"), QStringLiteral("Crop 6")};

// Emits the list's own signal instead of moving the mouse, so it also works on a menu that was
// never shown. The row must exist, since item() returns null beyond the last one.
void hover(UndoRedoMenu& menu, int row)
{
    QListWidget* list = menu.getList();
    emit list->itemEntered(list->item(row));
}

QList<int> selectedRows(UndoRedoMenu& menu)
{
    QList<int> rows;
    for (const QModelIndex& index : menu.getList()->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no order, so the rows are sorted to compare equal to an
    // ascending list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(UndoRedoMenuTest, HoveringSelectsDownToTheRowAndCountsIt)
{
    struct Case
    {
        int redo;
        int row;
        const char* summary;
    };
    // Rows count from zero, so row 2 covers rows 0, 1 and 2 and reads as 3 actions.
    const Case cases[] = {{1, 0, "Redo 1 action(s)"}, {0, 2, "Undo 3 action(s)"}, {0, 4, "Undo 5 action(s)"},
                          {1, 5, "Redo 6 action(s)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        UndoRedoMenu menu;
        menu.setRedo(c.redo);
        menu.setItems(steps);
        // A longer hover first: moving back up leaves only the rows above.
        hover(menu, 5);
        hover(menu, c.row);
        EXPECT_EQ(menu.getSummary()->text(), QString::fromLatin1(c.summary));
        QList<int> expected;
        for (int i = 0; i <= c.row; ++i)
            expected << i;
        EXPECT_EQ(selectedRows(menu), expected);
    }
}

TEST(UndoRedoMenuTest, AClickAsksForItsRowsAndClosesEvenUnhovered)
{
    UndoRedoMenu menu;
    menu.setItems(steps);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    hover(menu, 2);
    menu.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/UndoRedoMenu.png"));

    // A spy records only what is emitted after it is constructed, so it has to exist before the
    // click.
    QSignalSpy asked(&menu, &UndoRedoMenu::doUndoRedo);
    QListWidget* list = menu.getList();
    // The hover stopped at row 2, so 4 rather than 3 shows that the count comes from the clicked
    // row.
    emit list->itemClicked(list->item(3));
    // Stops here if nothing was emitted, because at(0) below needs a recorded signal.
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 4);
    EXPECT_FALSE(menu.isVisible());
}

TEST(UndoRedoMenuTest, ReopeningStartsWithNothingSelected)
{
    UndoRedoMenu menu;
    menu.setItems(steps);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    hover(menu, 3);
    // Without a selection at this point, the empty check after reopening would prove nothing.
    ASSERT_FALSE(selectedRows(menu).isEmpty());
    menu.hide();

    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(selectedRows(menu).isEmpty());
    EXPECT_TRUE(menu.getSummary()->text().isEmpty());
    menu.hide();

    // New items replace the old ones.
    menu.setItems({QStringLiteral("only")});
    // Appending to the six earlier entries would give 7.
    EXPECT_EQ(menu.getList()->count(), 1);
}

} // namespace
