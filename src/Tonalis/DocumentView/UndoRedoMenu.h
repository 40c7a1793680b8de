#pragma once
#include <QMenu>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The drop-down list of an undo or redo tool-bar button: the steps undo
// (redo) would take, nearest first. Hovering a row selects every row from
// the top down to it and shows the count below the list; a click asks for
// that many steps at once (doUndoRedo) and closes the menu. Each opening
// starts with nothing selected.
class UndoRedoMenu : public QMenu
{
    Q_OBJECT

public:
    // Made without a parent widget (parent is not used): the tool bar owns it.
    explicit UndoRedoMenu(QWidget* parent = nullptr);

    // The list's rows, in order.
    void setItems(const QStringList& items);
    // 1 on the redo button's menu, 0 (the default) on the undo button's.
    void setRedo(int value) { isRedo = value; }

    QListWidget* getList() const { return list; }
    QLineEdit* getSummary() const { return summary; }

signals:
    void doUndoRedo(int numActions);

private slots:
    void itemEntered(QListWidgetItem* item);
    void itemClicked(QListWidgetItem* item);
    void onAboutToShow();

private:
    QListWidget* list = nullptr;
    QLineEdit* summary = nullptr;
    int isRedo = 0;
};
