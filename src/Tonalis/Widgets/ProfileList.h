#pragma once
#include "Settings/SettingsSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "Widgets/SettingsProfileEditor.h"
#include <QString>
#include <vector>

class QComboBox;

// The tool bar's profile chooser. Constructing one over a combo fills the
// combo with the profiles of the process-wide settings-profile manager,
// grouped under their categories (hidden profiles included, read-only ones
// bold, a description's first line beside its profile), between the title
// row "Settings Profiles" (row 0, cannot be chosen) and the row "Manage
// Profiles" (the last one, grey). The list itself is short-lived: the main
// window builds one to refill its combo, keeps a copy of getRowNames and
// discards it; its working copy of the manager is never written back, so
// the selection made while filling changes nothing outside.
//
// Row r of the combo stands for getRowNames()[r - 1]: the title row is not
// among the row names, the manage row comes after them. GUI thread only.
class ProfileList : public SettingsProfileEditor
{
public:
    explicit ProfileList(FontStyleComboBox* combo);
    ~ProfileList() override = default;

    // Per row after the title row: the profile name or the category text.
    const std::vector<QString>& getRowNames() const { return rowNames; }

    // The profile of the global manager behind the combo's current row, or
    // null: for the title row and category headers (rows that cannot be
    // chosen), for the manage row (which sets manageChosen) and for a name
    // the manager no longer holds. rowNames is the copy the caller kept.
    // row gets the current row, except for rows that cannot be chosen,
    // where it keeps the caller's value.
    static SettingsSchema* getSelectedProfile(const std::vector<QString>& rowNames, QComboBox* combo,
                                              bool& manageChosen, int& row);

protected:
    void applySchema(SettingsSchema* record) override { (void)record; }
    void onSchemaModified() override { onProfileChanged(); }
    void onNoSchemaSelected() override {}
    // Called after a profile was picked while filling; nothing to do in a
    // list that is thrown away.
    virtual void onProfileChanged() {}
};
