#pragma once
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "Widgets/SettingsProfileEditor.h"
#include "ui_ProfileManagerDlg.h"
#include <QDialog>
#include <QString>
#include <cstdint>

class QListWidgetItem;

// The modal dialog "Profile Settings": the settings profiles of the
// process-wide profile store, listed by category in the combo. The user
// picks a profile, activates it, creates, renames, copies, deletes,
// imports and exports profiles, edits a profile's category, description
// and shortcut, chooses the sections it stores and writes the current
// settings into it.
//
// The dialog edits a working copy of the store from construction on. Every
// finish of the dialog (there is no OK or Cancel button: the window's close
// button and Escape end it) puts the working copy into the process-wide
// store, lets the main window take over the shortcuts and tells the options'
// listeners (saveData). Activating a profile and writing the settings into
// one act on the application at once; the latter also stores the working
// copy and saves the user settings.
//
// A profile's shortcut is the key sequence of the profile command the
// process-wide hotkey table gives it (one of 43); showing a profile gives
// it one when it has none and one is free. A changed shortcut goes into
// that table at once, is taken from every other command, and is written
// into the current keyboard-shortcut preset (a read-only preset stays and
// gets an editable copy under a numbered name). The main window's menu
// actions follow when the dialog closes.
//
// The category field shows the profile's own category or, while it has
// none, the text built from the checked sections (which it follows as rows
// are checked). Typing the built text, or nothing, leaves the category
// empty. Checked rows reach the profile only through "Write application
// settings to profile". Category, description and sections of a read-only
// profile cannot be changed; its shortcut can.
//
// Names and descriptions come from files as well: message boxes show them
// as plain text. GUI thread only.
class ProfileManagerDlg : public QDialog,
                          public SettingsProfileEditor,
                          public Ui::ProfileManagerDlg
{
    Q_OBJECT

public:
    // Builds the form over a working copy of getSettingsSchemaManager() and
    // shows its current profile.
    explicit ProfileManagerDlg(QWidget* parent = nullptr);
    ~ProfileManagerDlg() override;

    // The dialog's copy of the profiles, put into the store by saveData.
    const SettingsSchemaManager& getWorkingCopy() const { return workingCopy; }
    // The category field shows text the user typed rather than the text
    // built from the sections.
    bool isCategoryEdited() const { return categoryEdited; }

    // The mask of the checked section rows.
    int64_t getCheckedSections() const;

    // Into the current keyboard-shortcut preset of getHotkeySchemaManager():
    // the table replaces its own and its flags are cleared; a read-only
    // preset stays and an editable copy holding the table is added under a
    // numbered name and made current. Nothing without a current preset.
    static void applyHotkeyTableToCurrentScheme(const HotkeyTable::HotkeyTableInstance& table);

    // The section bits in the order the list shows them (sections 5, 6
    // and 8 are not offered).
    static const int sectionOrder[13];

public slots:
    virtual void OnInitDialog();
    // Both store the dialog's edits as saveData does.
    virtual void OnOK();
    virtual void OnCancel();

    // Renames or copies the current profile; a renamed one keeps its
    // profile command and shortcut.
    void OnBnClickedSaveScheme();
    // Deletes the current profile (the last one too, without asking) and
    // frees its profile command.
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedSelectall();
    void OnShowHelp();
    // Applies the current profile to the application; a "Success" box says so.
    void OnBnClickedActivateProfile();
    // The checked sections become the profile's; the application's current
    // settings of those sections are written into it, the working copy goes
    // into the store (saveData) and the user settings are saved; a
    // "Success" box says so. Nothing for a read-only profile.
    void OnBnClickedWriteSettingsToProfile();
    // The working copy into the store, the shortcuts to the main window,
    // the options' listeners told. Running it again without a change in
    // between repeats none of the notifications.
    void saveData();
    // Asks for a name, description and category ("Create New Profile") and
    // adds an empty profile under that name (a numbered variant when it is
    // taken), which becomes current.
    void OnBnClickedCreateNew();
    void OnEnKillfocusCategory();
    void OnEnKillfocusDescription();
    void OnNMClickProperties(QListWidgetItem* item);
    // ProfileFiles::importProfileFromFile into the working copy.
    void OnBnClickedImportfromfile();
    // ProfileFiles::exportProfileToFile of the current profile.
    void OnBnClickedExporttofile();
    // The shortcut field's sequence becomes the first key of the profile's
    // command; ignored while the profile has no command.
    void OnHotkeyChanged();
    void OnBnClickedClearhotkey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void applySchema(SettingsSchema* record) override;
    void onSchemaModified() override {}
    void onNoSchemaSelected() override;

    void enableProfileEditing(bool enable);
    void fillSectionList();
    void addSectionItem(int bit);

private:
    // The current profile when it may be edited, else null.
    SettingsSchema* editableCurrent() const;
    // The store's and the hotkey table's state as saveData last handed them on.
    QString savedState() const;

    bool categoryEdited = false;
    // OnBnClickedReadOnly is running: the box set by the refill is no new toggle.
    bool togglingReadOnly = false;
    QString lastSavedState;
    bool savedOnce = false;
};
