#pragma once
#include "OptionPages/ColorSchemeLinkedColors.h"
#include "OptionPages/ColorSchemeSettingsPage.h"
#include "OptionPages/OptionsPage.h"
#include "Settings/ColorGradientModel.h"
#include "Ui/MainAppWindow.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include "Widgets/ColorGradientEditor.h"
#include "Widgets/ColorSchemeCombo.h"
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include <memory>

class QDoubleSpinBox;
class QTabWidget;
namespace Ui {
class ColorSchemeDialog;
}

// The options page "Colormap Editor": the colour map through which the
// spectrogram turns levels into colours, the named colour maps kept as
// presets, the displayed dynamic range ("Settings" tab) and the interface
// colours the map overrides while it is current ("Linked UI Colors" tab).
//
// Every edit stays on the page until OnOK: the editor holds the edited map,
// and the page's copy of the process-wide colour-map manager holds the
// presets. OnOK (the apply timer, or the sheet closing) then writes, in
// this order: the options' current map, the process-wide manager, the
// colour table with the map's linked colours laid over the interface
// scheme's, the dynamic range (the record clamps it), the peak switch, and
// tells the customisation listeners, the engine (update level 3) and the
// zoom listeners.
//
// A protected (read-only) preset never changes: the first edit of it
// becomes a new editable preset named after it with the next free number
// ("Standard" -> "Standard1"), which is then current and takes the further
// edits.
//
// The tab shown and the expansion of the linked-colour tree are kept in the
// options whenever OnOK or OnCancel runs, and shown again by the next page.
//
// The sheet arms the page after building it, so the set-up's SetModified
// calls do not count as edits. GUI thread only.
class ColorSchemeDialog : public OptionsPage,
                          public ColorGradientEditor::Listener,
                          public SchemaEditorBase<ColorGradientModel, ColorSchemeCombo, ColorGradientManager>,
                          public CustomizeUIPropertyCtrl::Client,
                          public CustomUIListener
{
    Q_OBJECT
public:
    explicit ColorSchemeDialog(QWidget* parent);
    ~ColorSchemeDialog() override;

    // The edited map and its view.
    ColorGradientEditor& getEditor() const;
    ColorSchemeCombo& getSchemeList() const;
    QTabWidget& getTabWidget() const;
    ColorSchemeSettingsPage& getSettingsPage() { return m_settingsPage; }
    ColorSchemeLinkedColors& getLinkedColorsPage() { return m_linkedColorsPage; }
    // The page's copy of the presets, written back by OnOK.
    const ColorGradientManager& getWorkingCopy() const { return workingCopy; }

    // The colour table of the current interface colour scheme (the standard
    // table when no scheme is current), under the map's linked colours.
    static const ColorTable::ColorTableInstance& schemeColorTable();

    // The edited map changed (the editor, the control-point tools or the
    // linked colours): into the current preset, or into a new copy of a
    // protected one; then SetModified.
    void onGradientChanged() override;

    // The linked-colour tree's edit.
    void OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value) override;
    void OnRebuildPropertyControl() override {}
    void OnSelectionChanged(CustomizeUIPropertyCtrl::QtProperty* property) override { Q_UNUSED(property); }

    // Only while the page, the editor and the linked-colour tab are shown:
    // the editor's axis style and the tree's colours follow the interface.
    void onCustomUIChanged() override;

public slots:
    void OnOK() override;
    virtual void OnInitDialog();
    void OnBnClickedSpaceEvenly();
    void OnBnClickedReverseOrder();
    void OnBnClickedColorSaveScheme();
    void OnBnClickedDeleteColorScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeColorScheme();
    // Keeps the view state; edits already applied stay.
    void OnCancel() override;
    void OnBnClickedUsecurrentpeak();
    void OnBnClickedInterpolateColors();
    // From the brightness or the contrast spin box.
    void OnEditSpinChange(QDoubleSpinBox* spinBox);

protected:
    // The chosen preset into the editor, the linked-colour tree and the
    // interpolation switch.
    void applySchema(ColorGradientModel* record) override;
    void onSchemaModified() override { SetModified(); }

private:
    // The current tab and the tree's expansion into the options.
    void saveViewState();

    ColorSchemeSettingsPage m_settingsPage;
    ColorSchemeLinkedColors m_linkedColorsPage;
    std::unique_ptr<Ui::ColorSchemeDialog> ui;
};
