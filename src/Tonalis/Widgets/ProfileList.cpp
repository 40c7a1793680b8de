/*
 * Puts a heading above the inherited profile rows and a manage row below them, then maps a chosen
 * row back to its profile. Because of the heading, combo row n stands for entry n - 1 of the row
 * names.
 */
#include "Widgets/ProfileList.h"
#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QObject>
#include <QSignalBlocker>

ProfileList::ProfileList(FontStyleComboBox* combo)
    : SettingsProfileEditor(getSettingsSchemaManager(), combo)
{
    // Hidden profiles stay listed: the tool bar offers every profile.
    showHiddenSchemas = true;
    workingCopy.fallbackCategory = QObject::tr("Uncategorized");
    fillSchemaCombo(true);
    if (!combo)
        return;
    // Inserting above a current row shifts its index, which would otherwise be signalled as a
    // change.
    const QSignalBlocker blocker(combo);
    combo->insertItem(0, QIcon(), QObject::tr("Settings Profiles"));
    combo->setItemData(0, true, SchemaEditorRoles::NotSelectable);
    combo->addItem(QObject::tr("Manage Profiles"));
    const int manage = combo->count() - 1;
    combo->setItemData(manage, QColor(200, 200, 200, 255), Qt::BackgroundRole);
    combo->setItemData(manage, QColor(0, 0, 0, 255), Qt::ForegroundRole);
}

SettingsSchema* ProfileList::getSelectedProfile(const std::vector<QString>& rowNames, QComboBox* combo,
                                                bool& manageChosen, int& row)
{
    manageChosen = false;
    if (!combo)
        return nullptr;
    const int current = combo->currentIndex();
    if (current >= 0 && combo->itemData(current, SchemaEditorRoles::NotSelectable).toBool())
        return nullptr;
    // Written only from here on; for a null combo or the heading the caller's value stays.
    row = current;
    const int entry = current - 1;
    // With three names, row 4 gives entry 3 and means the manage row. The cast keeps the
    // comparison signed, so a negative entry does not pass as a huge one.
    if (entry >= int(rowNames.size())) {
        manageChosen = true;
        return nullptr;
    }
    QString name = combo->itemData(current, SchemaEditorRoles::SchemaName).toString();
    if (name.isEmpty()) {
        if (entry < 0)
            return nullptr;
        name = rowNames[size_t(entry)];
    }
    SettingsSchemaManager& manager = getSettingsSchemaManager();
    const auto found = manager.schemas.find(name);
    // The pointer leads into the manager's own container, so the caller must not delete it.
    return found == manager.schemas.end() ? nullptr : &found->second;
}
