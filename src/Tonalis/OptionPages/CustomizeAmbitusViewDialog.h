#pragma once
#include "OptionPages/OptionsPage.h"
#include "Options/AmbitusData.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include "Widgets/CustomizeAmbitusDataCtrl.h"
#include <memory>

namespace Ui {
class CustomizeAmbitusViewDialog;
}

// The options page "Fundamental Ranges": the named fundamental-range sets
// (the voice ranges the Staff view draws) kept as presets. The current
// preset's set is shown and edited in a CustomizeAmbitusDataCtrl; the
// page's "Range" buttons add, remove and reorder its ranges; "Show in
// list" decides which categories and presets the Staff view's own preset
// list offers (this page lists them all).
//
// Everything is edited in the page's copy of the process-wide preset
// manager (workingCopy). OnOK, run by the options sheet and by the page's
// apply timer half a second after the last edit while the sheet is still
// open, writes the whole copy back when the page is modified and makes the
// current preset the application's active range set
// (getActiveAmbitusData), then tells the customisation listeners and the
// engine (update level 3). OnCancel takes nothing back that was applied;
// both keep the tree's expansion in the options' "AmbitusData" node.
//
// A protected (read-only) preset never changes: its first edit becomes a
// new current preset named after it with the next free number, which the
// tree then shows under its own name.
//
// The tree is built again when the rows it shows must change (another
// preset, "Range type" or a "Color Type" changed, ranges added, removed or
// moved, the ranges re-sorted by their recompute); other edits only
// refresh its values.
//
// Created by the options sheet, which arms it after all pages exist; GUI
// thread only.
class CustomizeAmbitusViewDialog : public OptionsPage,
                                   public CustomizeUIPropertyCtrl::Client,
                                   public SchemaEditorBase<Options::AmbitusData, FontStyleComboBox, AmbitusSchemaManager>
{
    Q_OBJECT
public:
    explicit CustomizeAmbitusViewDialog(QWidget* parent);
    ~CustomizeAmbitusViewDialog() override;

    CustomizeAmbitusDataCtrl& getPropertyControl() const;
    FontStyleComboBox& getSchemeList() const;
    // The page's copy of the presets, written back by OnOK.
    const AmbitusSchemaManager& getWorkingCopy() const { return workingCopy; }
    bool isRebuildPending() const { return m_rebuildPending; }

    // From the tree: a value the user changed goes into the current preset
    // (or a numbered copy of a protected one) and the tree shows the
    // result.
    void OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value) override;
    // Both keep the range buttons in step with the current row.
    void OnRebuildPropertyControl() override;
    void OnSelectionChanged(CustomizeUIPropertyCtrl::QtProperty* property) override;

public slots:
    void OnOK() override;
    void OnCancel() override;
    virtual void OnInitDialog();
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedAdd();
    void OnBnClickedRemove();
    void OnBnClickedMoveup();
    void OnBnClickedMovedown();
    void OnBnClickedVisible();

protected:
    // Shows the set: a new tree when one is pending, else the values
    // refreshed; the expansion is kept across.
    void applySchema(Options::AmbitusData* record) override;
    void onSchemaModified() override { SetModified(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    // The index of the range whose group is the tree's current row; -1
    // when the current row is no range group.
    int currentRangeIndex() const;
    // Puts a changed range list into the working copy and shows it in a
    // new tree, then makes the group of range select current (or, with
    // nameRow, its "Name" row).
    void commitRangeEdit(const Options::AmbitusData& set, int select, bool nameRow);
    void updateRangeButtons();
    Options::ExpansionState::Node& expansionNode() const;

    bool m_rebuildPending = false;
    std::unique_ptr<Ui::CustomizeAmbitusViewDialog> ui;
};
