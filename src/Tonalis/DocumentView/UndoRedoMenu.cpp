/*
 * Builds a popup from two embedded widgets, a list above a read-only text line, and turns the list
 * row under the mouse into a step count. Hovering and clicking both use the row index plus one, so
 * the count shown is the count emitted. Rows set through setItems stay from one opening to the
 * next, while the selection and the text are reset just before the menu shows.
 */
#include "DocumentView/UndoRedoMenu.h"
#include "Platform/DpiScale.h"
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidgetAction>

UndoRedoMenu::UndoRedoMenu(QWidget*) : QMenu(nullptr)
{
    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    // Rows report the mouse entering them only while it is tracked.
    list->setMouseTracking(true);
    // A menu holds actions, not widgets, so the list and the line below it are each wrapped in a
    // QWidgetAction.
    auto* listAction = new QWidgetAction(this);
    listAction->setDefaultWidget(list);
    addAction(listAction);

    summary = new QLineEdit(this);
    summary->setReadOnly(true);
    summary->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* summaryAction = new QWidgetAction(this);
    summaryAction->setDefaultWidget(summary);
    addAction(summaryAction);

    list->setStyleSheet(
        QStringLiteral("QListView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    connect(list, &QListWidget::itemEntered, this, &UndoRedoMenu::itemEntered);
    connect(list, &QListWidget::itemClicked, this, &UndoRedoMenu::itemClicked);
    connect(this, &QMenu::aboutToShow, this, &UndoRedoMenu::onAboutToShow);
    DpiScale* scale = DpiScale::instance();
    list->setFixedSize(static_cast<int>(scale->scaleX(170)), static_cast<int>(scale->scaleY(130)));
}

void UndoRedoMenu::setItems(const QStringList& items)
{
    list->clear();
    list->addItems(items);
}

void UndoRedoMenu::itemEntered(QListWidgetItem* item)
{
    const int row = list->row(item);
    // The Select flag below only adds rows. Without this, moving up from row 5 to row 2 would
    // leave rows 3 to 5 selected.
    list->clearSelection();
    const QItemSelection rows(list->model()->index(0, 0), list->model()->index(row, 0));
    list->selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Current |
                                             QItemSelectionModel::Rows);
    const QString word = isRedo ? tr("Redo") : tr("Undo");
    // tr fills %n with the count and leaves %1 for arg, so row 2 on the undo menu reads "Undo 3
    // action(s)" when no translation is loaded.
    summary->setText(tr("%1 %n action(s)", "", row + 1).arg(word));
}

void UndoRedoMenu::itemClicked(QListWidgetItem* item)
{
    // Rows count from 0, so a click on the top row asks for one step. The signal goes out before
    // hide, so directly connected slots run while the menu is still open.
    emit doUndoRedo(list->row(item) + 1);
    hide();
}

void UndoRedoMenu::onAboutToShow()
{
    list->clearSelection();
    summary->clear();
}
