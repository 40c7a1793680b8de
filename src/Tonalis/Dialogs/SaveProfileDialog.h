#pragma once
#include "Settings/SettingsSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "Widgets/SettingsProfileEditor.h"
#include "ui_SaveProfileDialog.h"
#include <QDialog>
#include <array>

class QLineEdit;
class QListWidgetItem;

// "Save Profile": writes the application's current settings into a
// settings profile in one step. The user types a name or picks a profile
// in the editable combo, ticks the kinds of settings (sections) the
// profile holds and confirms with the Save button; or ends through
// "Advanced Profile Settings...", which stores the profile entry without
// capturing the settings and sets m_openAdvanced, so that the caller opens
// the profile manager next.
//
// The dialog works on a copy of the process-wide settings-profile manager
// (hidden profiles and categories are not listed). Only
// writeSettingsToProfile changes anything outside: it replaces the
// process-wide manager with the copy and writes the user settings file.
// Closing the dialog any other way (Escape, the close button) changes
// nothing.
//
// The profile being composed starts as a copy of the current profile and
// follows each profile picked in the combo; its included sections come
// from the ticked rows when it is written. A name that no profile has
// gives a new profile with a tag of its own (the tag is how profile files
// are told apart when they come back); a writable profile of that name is
// overwritten and keeps its tag; the name of a read-only profile gives a
// new profile under a numbered variant of it, and the user is told. Names
// are compared exactly, letter case included.
//
// Created, run with exec(), read for m_openAdvanced and destroyed by the
// caller. GUI thread only.
class SaveProfileDialog : public QDialog,
                          public SettingsProfileEditor,
                          public Ui_SaveProfileDialog
{
    Q_OBJECT

public:
    explicit SaveProfileDialog(QWidget* parent = nullptr);
    ~SaveProfileDialog() override;

    // The sections offered, in the order of the rows.
    static const std::array<int, 12>& offeredSections();

    // The common core of Save (captureSettings true) and Advanced (false):
    // the ticked rows become the included sections of the composed
    // profile, which is stored under the name in the field (see above);
    // with captureSettings the application's settings of those sections
    // are then captured into it. The copy replaces the process-wide
    // manager, the options' listeners are told and the user settings file
    // is written. False (nothing changes outside) when there is no profile
    // to capture into.
    bool writeSettingsToProfile(bool captureSettings);
    // Whether the working copy has a profile of exactly that name; when it
    // has, readOnly gets the profile's read-only flag.
    bool findProfile(const QString& name, bool& readOnly) const;
    // Refills the section list: the offered sections in order, each ticked
    // when the composed profile includes it.
    void fillSectionList();
    // Adds the row of one section: its title, with ": " and the stored
    // text when the composed profile includes the section and has one.
    void addSectionItem(int section);

    const SettingsSchema& getComposedProfile() const { return m_composedProfile; }
    const SettingsSchemaManager& getWorkingCopy() const { return workingCopy; }
    // The combo's editable name field.
    QLineEdit* getNameEdit() const;
    bool wantsProfileManager() const { return m_openAdvanced; }

    // Set when the dialog ended through the advanced button; the caller
    // then opens the profile manager.
    bool m_openAdvanced = false;

public slots:
    // A row of the combo was picked by the user (activated only): the
    // name is trimmed, a read-only profile's name becomes its numbered
    // variant, and the row's profile becomes the composed one.
    void OnCbnSelchangeScheme();
    // The name field's text changed: a blank field refills itself with a
    // unique "User Profile" name, so it is never left empty.
    void ensureProfileNameNotEmpty(const QString& text);
    // Save: writes with the settings captured, reports success and closes;
    // stays open when nothing could be written.
    void OnBnClickedWriteSettingsToProfile();
    // Advanced: writes without capturing, sets m_openAdvanced and closes.
    void OnBnClickedAdvanced();
    void OnShowHelp();
    // A section row was ticked: "All user settings" and the single
    // sections exclude each other (the former is not offered here).
    void OnNMClickProperties(QListWidgetItem* item);
    // Removes leading and trailing blanks from the name field without
    // running its text handler.
    void trimProfileName();
    // Replaces the process-wide manager with the copy and tells the
    // options' listeners; not connected by the dialog.
    void saveData();

protected:
    // The composed profile becomes a copy of the selected one, and the
    // section list shows it.
    void applySchema(SettingsSchema* record) override;
    void onSchemaModified() override {}

    // The application's part (tests replace them): capturing the current
    // settings of the included sections into the profile, writing the
    // user settings file and opening a help page. Without an application
    // they do nothing.
    virtual void captureApplicationSettings(SettingsSchema& profile);
    virtual void saveUserSettingsFile();
    virtual void showHelpTopic(const QString& topic);

private:
    void initDialog();
    void setNameSilently(const QString& name);
    QString uniqueUserProfileName() const;

    SettingsSchema m_composedProfile;
};
