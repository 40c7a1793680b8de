#pragma once
#include "OptionPages/OptionsPage.h"
#include "Settings/ColorTable.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include "ui_CustomizeFontsAndColorsDialog.h"

// The options page "Fonts and Colors": the named presets of the fonts and
// colours the whole application draws with. The user picks a preset in the
// combo, edits its colours, line thicknesses, switches and fonts in the
// tree, renames or copies it, deletes it or marks it read-only.
//
// Every edit goes into the page's copy of the process-wide preset manager
// at once: into the current preset, or, when that one is read-only, into a
// new editable preset named after it with the next free number, which
// becomes current (the tree keeps showing the edit). OnOK (the 500 ms apply
// timer while the sheet is open, or the sheet closing) then, only when the
// page is modified: writes the copy back to the process-wide manager, makes
// the current preset's colours (with the current colour map's linked
// colours laid over them) and fonts the ones in use, tells the
// customisation listeners and asks the engine for an update of level 3.
// OnCancel takes nothing back: what the timer applied stays.
//
// The tree is built once; another current preset only changes the values
// it shows. Its expansion is remembered in the options' expansion node
// "FontsAndColors", saved before each new display and by OnOK and OnCancel.
// Without any preset the tree shows the built-in fonts and colours and
// cannot be edited.
//
// The sheet arms the page after building it, so the set-up does not count
// as an edit. GUI thread only.
class CustomizeFontsAndColorsDialog
    : public OptionsPage,
      public CustomizeUIPropertyCtrl::Client,
      public SchemaEditorBase<FontAndColorSchema, FontStyleComboBox, FontAndColorSchemaManager>,
      public Ui::CustomizeFontsAndColorsCtrlForm
{
    Q_OBJECT
public:
    explicit CustomizeFontsAndColorsDialog(QWidget* parent);
    ~CustomizeFontsAndColorsDialog() override;

    // The page's copy of the presets, written back by OnOK.
    const FontAndColorSchemaManager& getWorkingCopy() const { return workingCopy; }

    // The tree's edit: read back into a fresh preset and committed.
    void OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value) override;

public slots:
    virtual void OnInitDialog();
    void OnOK() override;
    void OnCancel() override;
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();

protected:
    // Shows the preset that became current: the tree keeps its rows and
    // takes the values, its expansion saved before and restored after.
    void applySchema(FontAndColorSchema* record) override;
    void onSchemaModified() override { SetModified(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveExpansionState();
    void restoreExpansionState();
};
