#pragma once
#include "OptionPages/OptionsPage.h"
#include "Widgets/CustomizeOtherOptionsCtrl.h"
#include "ui_CustomizeOtherDialog.h"
#include <memory>

// The options sheet's "Advanced Settings" page: one property tree
// (m_propertyControl) of the settings that have no page of their own. It
// has no presets: it edits the live settings (see CustomizeOtherOptionsCtrl).
//
// Every edit in the tree marks the page modified; once the sheet has armed
// its pages the apply timer runs OnOK half a second after the last edit,
// while the sheet is still open, and the sheet runs OnOK again when it
// closes. OnOK writes the whole tree when the page is modified, tells the
// customisation listeners and asks the engine for an update of level 3;
// it always remembers which rows are expanded (node "Other"). OnCancel only
// remembers the rows: what the timer applied stays.
//
// The tree reaches the language choice and the main window's tool bars
// through the page (they belong to the shell, above the tree's layer).
//
// Made by the options sheet, lives as long as it. GUI thread only.
class CustomizeOtherDialog : public OptionsPage,
                             public CustomizeUIPropertyCtrl::Client,
                             public Ui::CustomizeOtherDialog
{
    Q_OBJECT
public:
    explicit CustomizeOtherDialog(QWidget* parent);
    ~CustomizeOtherDialog() override;

    // Builds the tree again from the settings and restores its remembered
    // expansion; true.
    virtual bool OnInitDialog();

    void OnOK() override;
    void OnCancel() override;

    // Any edit marks the page modified.
    void OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value) override;

    // Scrolls the tree to the vowel-chart options once the events pending
    // now have run (the sheet asks before it is shown and laid out).
    void scrollToVowelChartOptions();
    // Remembers the tree's expanded rows and scroll position (node "Other").
    void saveExpansionState();

    // How often the scroll has run.
    int vowelChartScrollCount() const { return m_propertyControl->vowelChartScrollCount(); }

private:
    class ShellOwner;

    void initTree();

    std::unique_ptr<ShellOwner> m_shellOwner;
};
