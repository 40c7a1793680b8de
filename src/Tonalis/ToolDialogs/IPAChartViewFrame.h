#pragma once
#include "Options/IPAChartData.h"
#include "ToolDialogs/IPAChartView.h"
#include "ToolDialogs/VowelChartWindowLinks.h"
#include "Ui/MainAppWindow.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include <QDockWidget>

class QVBoxLayout;
class VowelChartPanel;

// The dock "Vowel Chart" of the main window: the VowelChartPanel above the
// IPAChartView. As the editor of the vowel-chart presets it chooses the
// chart in use: every applied choice puts its working copy back into the
// process-wide vowel-chart presets and copies the current preset into the
// engine's chart in use (AppEngine::getIPAChartData).
//
// The preset list always ends with the row "Edit Vowel Chart"; choosing it
// switches the chart's vowel editing on or off (as do the chart's own
// "Stop editing" button and the main window's "Edit vowel positions"
// command) and the list goes back to the current preset. The preset
// buttons and the read-only box are shown exactly while vowels are edited.
// Each vowel moved with the mouse changes the current preset at once, or,
// when that one is read-only, a new editable copy of it under a numbered
// name, which becomes current; the chart in use and the process-wide
// presets follow.
//
// The main window makes the dock (object name "VowelChartDock", which its
// saved window states use; the content widget is "IPAChartViewFrame") and
// reaches the chart through getChart for its vowel-chart commands. The
// customisation notification (fonts, colours, the vowel-chart option
// toggles, language) refills the list and has the chart apply the options.
//
// The chart is a member: it goes first when the dock is destroyed, then the
// listener leaves the registry, then the editor and its working copy.
// GUI thread only.
class IPAChartViewFrame : public QDockWidget,
                          public SchemaEditorBase<IPAChartData, FontStyleComboBox, IPAChartSchemaManager>,
                          public CustomUIListener
{
    Q_OBJECT
public:
    explicit IPAChartViewFrame(QWidget* parent = nullptr, const VowelChartWindowLinks& links = VowelChartWindowLinks());
    ~IPAChartViewFrame() override;

    IPAChartView& getChart() { return chart; }
    VowelChartPanel* getPanel() const { return panel; }
    const IPAChartSchemaManager& getWorkingCopy() const { return workingCopy; }

    // Refills the list (the family's fill), appends the row "Edit Vowel
    // Chart" and, with select, handles the current row as a new choice.
    void fillSchemaCombo(bool select) override;
    // Refills the list with the current preset selected and has the chart
    // apply the options.
    void onCustomUIChanged() override;

public slots:
    // Vowel editing off when on, else on; the panel follows.
    void toggleEditVowelPositionsMode();
    // A row of the list was chosen.
    void OnCbnSelchangeScheme();
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    // A vowel item was moved with the mouse: the chart's vowels, in item
    // order, into the current preset (or a copy of a read-only one), the
    // chart in use and the process-wide presets.
    void OnDataChanged();

protected:
    // The process-wide presets take the working copy; the engine's chart in
    // use takes the record (nothing when null); then onCustomUIChanged.
    void applySchema(IPAChartData* record) override;
    void onSchemaModified() override {}
    void onNoSchemaSelected() override {}
    // The preset's whole description after the row text.
    void decorateItem(int row, const QString& name, const IPAChartData& record) override;

private:
    // The vowel editing follows on: the chart, the panel, the layout.
    void setVowelEditing(bool on);

    QVBoxLayout* column = nullptr;
    IPAChartView chart;
    VowelChartPanel* panel = nullptr;
};
