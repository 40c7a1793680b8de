#pragma once
#include "Settings/SettingsSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"

// The preset editor over the settings profiles, shared by the tool bar's
// profile list, the profile manager and the save-profile dialog: profile
// rows indented under their category headers (the editor's text for a
// categorised store) and the first line of a profile's description as the
// row's description. GUI thread only, as the editor.
class SettingsProfileEditor : public SchemaEditorBase<SettingsSchema, FontStyleComboBox, SettingsSchemaManager>
{
public:
    using SchemaEditorBase::SchemaEditorBase;

protected:
    void decorateItem(int row, const QString& name, const SettingsSchema& record) override
    {
        (void)name;
        if (combo && !record.description.isEmpty())
            combo->setItemData(row, record.getDescriptionFirstLine(), SchemaEditorRoles::Description);
    }
};
