#pragma once
#include "OptionPages/OptionsPage.h"
#include "Settings/HotkeyTable.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include "Widgets/CustomizeHotkeysCtrl.h"
#include "ui_CustomizeHotkeysDialog.h"

// The options page "Keyboard Shortcuts": the named shortcut presets in the
// preset combo, the current one's keys in the shortcut tree, and the
// buttons to rename or copy, delete and protect a preset and to add and
// clear key rows.
//
// The page edits a copy of the process-wide shortcut-preset manager. Each
// change in the tree goes into the current preset of that copy; a
// read-only preset never changes: its first edit becomes a new, editable
// preset named after it with the next free number ("Classic" ->
// "Classic1"), current from then on, while the tree keeps showing the edit.
// A conflict the user declines in the tree changes nothing and is no edit.
//
// OnOK (the apply timer 500 ms after the last edit while the sheet is open,
// and the sheet's closing) writes, only while the page is modified: the
// process-wide manager takes the copy, the process-wide hotkey table takes
// the current preset's table, and the application's actions take their
// shortcuts from it (MainApp::updateAcceleratorTable). OnOK and OnCancel
// both keep the tree's expansion in the options' node "Hotkeys"; Cancel
// takes nothing back that OnOK installed.
//
// Created by the options sheet, which arms it once all pages exist, so the
// set-up's SetModified calls do not count. GUI thread only.
class CustomizeHotkeysDialog : public OptionsPage,
                               public CustomizeUIPropertyCtrl::Client,
                               public SchemaEditorBase<HotkeySchema, FontStyleComboBox, HotkeySchemaManager>,
                               public Ui::CustomizeHotkeysDialog
{
    Q_OBJECT
public:
    using Editor = SchemaEditorBase<HotkeySchema, FontStyleComboBox, HotkeySchemaManager>;

    explicit CustomizeHotkeysDialog(QWidget* parent);
    ~CustomizeHotkeysDialog() override;

    // The page's copy of the presets, written back by OnOK.
    const HotkeySchemaManager& getWorkingCopy() const { return workingCopy; }
    CustomizeHotkeysCtrl& getTree() const { return *m_propertyControl; }

    // The tree's key row changed: into the current preset (or a new copy
    // of a read-only one), then SetModified.
    void OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value) override;

public slots:
    virtual void OnInitDialog();
    void OnOK() override;
    void OnCancel() override;
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedAddKey();
    void OnBnClickedClearhotkey();

protected:
    // Rebuilds the tree from the preset (an empty one without a preset),
    // keeping its expansion across the rebuild.
    void applySchema(HotkeySchema* record) override;
    void onSchemaModified() override { SetModified(); }
    // The right column keeps a fifth of the page's width.
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveExpansionState();
};
