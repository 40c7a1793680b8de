#pragma once
#include "Settings/SettingsSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include <QListWidget>
#include <cstdint>

// The preset editor over the settings profiles, shared by the tool bar's
// profile list, the profile manager and the save-profile dialog: profile
// rows indented under their category headers (the editor's text for a
// categorised store) and the first line of a profile's description as the
// row's description; and the section list of the two dialogs. GUI thread
// only, as the editor.
class SettingsProfileEditor : public SchemaEditorBase<SettingsSchema, FontStyleComboBox, SettingsSchemaManager>
{
public:
    using SchemaEditorBase::SchemaEditorBase;

protected:
    // Appends the checkable row of one section: its title, with ": " and the
    // stored text while the profile includes the section and has one, ticked
    // while it includes it; the section number is the row's Qt::UserRole.
    // No profile: an unticked row of the title alone.
    static void addSectionRow(QListWidget* list, const SettingsSchema* profile, int section)
    {
        const bool included = profile && profile->includes(section);
        QString text = SettingsSchema::describeSections(int64_t(1) << section);
        const QString stored = included ? profile->getSectionDescription(section) : QString();
        if (!stored.isEmpty())
            text += QStringLiteral(": ") + stored;
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, section);
        item->setCheckState(included ? Qt::Checked : Qt::Unchecked);
    }
    // The mask of the sections whose rows are ticked.
    static int64_t checkedSections(const QListWidget* list)
    {
        int64_t mask = 0;
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            if (item->checkState() == Qt::Checked)
                mask |= int64_t(1) << item->data(Qt::UserRole).toInt();
        }
        return mask;
    }

    void decorateItem(int row, const QString& name, const SettingsSchema& record) override
    {
        (void)name;
        if (combo && !record.description.isEmpty())
            combo->setItemData(row, record.getDescriptionFirstLine(), SchemaEditorRoles::Description);
    }
};
