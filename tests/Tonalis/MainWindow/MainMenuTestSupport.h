#pragma once
#include "Settings/CommandNameTable.h"
#include <QAction>
#include <QMenu>
#include <QString>
#include <vector>

// A menu's entries as the user sees them: hidden entries dropped, runs of
// separators shown as one, none at either end (Qt's collapsing separators).
// Each entry is the command value of its shared action (by the action's
// object name), -1 for a separator and -2 for an action of no command.
inline std::vector<int> effectiveEntries(const QMenu* menu)
{
    std::vector<int> entries;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            if (!entries.empty() && entries.back() != -1)
                entries.push_back(-1);
            continue;
        }
        const int id = CommandNameTable::getId(action->objectName());
        entries.push_back(id == CommandNameTable::noCommand ? -2 : id);
    }
    if (!entries.empty() && entries.back() == -1)
        entries.pop_back();
    return entries;
}
