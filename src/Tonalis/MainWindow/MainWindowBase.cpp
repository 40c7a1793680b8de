/*
 * Builds the table of shared actions and answers lookups in it and in the context menu table.
 * createActions fills the table by command value, getActionFromID reads it, and retranslateUi
 * hands ActionTexts the same bounds-checked lookups, so it must run after the actions and menus it
 * is to label. Slots without an action stay null.
 */
#include "MainWindow/MainWindowBase.h"
#include "MainWindow/ActionTexts.h"
#include "Settings/CommandNameTable.h"
#include <QAction>
#include <QMenu>

namespace {

// The recent-file list (9) has actions of the main window's own; 118 is no
// command.
bool hasSharedAction(int id)
{
    return id != ActionID::ID_FILE_MRU_FILE && !CommandNameTable::getName(id).isEmpty();
}

} // namespace

MainWindowBase::MainWindowBase(QWidget* parent) : QMainWindow(parent) {}

QAction* MainWindowBase::getActionFromID(ActionID::Action resid)
{
    const int index = int(resid);
    if (index < 0 || index >= ActionID::actionTableSize)
        return nullptr;
    return sharedActions[size_t(index)];
}

QMenu* MainWindowBase::getContextMenuFromID(ContextMenuID::ContextMenu id)
{
    const int index = int(id);
    if (index < 0 || index >= ContextMenuID::contextMenuCount)
        return nullptr;
    return contextMenus[size_t(index)];
}

void MainWindowBase::createActions()
{
    for (int id = 0; id < ActionID::actionTableSize; ++id) {
        // Both hooks run before the action of the value that triggers them, so their actions are
        // created ahead of that one.
        if (id == ActionID::ID_APP_EXIT)
            createRecentFileActions();
        else if (id == ActionID::ID_HELP_FINDER)
            createWindowListActions();
        if (!hasSharedAction(id))
            continue;
        auto* action = new QAction(this);
        // The command's stored name, so code and tests can tell the shared
        // actions apart without their translated texts.
        action->setObjectName(CommandNameTable::getName(id));
        sharedActions[size_t(id)] = action;
    }
}

void MainWindowBase::retranslateUi()
{
    // Numbers that ActionTexts passes in are range-checked here, so one outside a table gives null
    // instead of reading past the array.
    ActionTexts::retranslate([this](int id) { return getActionFromID(ActionID::Action(id)); },
                             [this](int menu) {
                                 return menu >= 0 && menu < menuBarMenuCount ? menuBarMenus[size_t(menu)] : nullptr;
                             },
                             [this](int id) { return getContextMenuFromID(ContextMenuID::ContextMenu(id)); });
}

void MainWindowBase::aboutToShowPopupMenu()
{
    onUpdateActions();
}
