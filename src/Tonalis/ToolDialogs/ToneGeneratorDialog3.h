#pragma once
#include "Engine/EngineListeners.h"
#include <QIcon>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class FormantPathTimeline2;
class NumericEditSpinBox;
class QCheckBox;
struct ResonanceFilter;

namespace Options {
struct ToneGeneratorOptions;
}
namespace Ui {
class ToneGeneratorDialog3;
}

// The "Resonances" page of the tone-generator dialog: the resonances of the
// current path node (the selected one, else the default node), the path on
// a timeline, and the selected node's smoothness. Every edit is committed
// to the engine at once; the page reloads when another listener commits.
//
// Showing is not editing: loading a node (loadData, a selection on the
// timeline, another listener's commit) sets the rows, the number of shown
// rows and the check boxes from the node's resonances and writes nothing
// back. Only the user's edits of the rows, the number of rows and the
// smoothness write into the options. A resonance bandwidth of 0 stands for
// the player's default of 50 Hz and is shown as that.
//
// Row n (1..9) edits resonance n of the current node; a node's list may be
// longer than nine, the rest is kept. GUI thread only.
class ToneGeneratorDialog3 : public QWidget, public AppEngineListener
{
    Q_OBJECT
public:
    static constexpr int rowCount = 9;

    // The options are the engine's record: not owned, outlive the page.
    // nodeToolIcon is drawn into the timeline's tool tip; showVowelChart
    // runs for "Show Vowel Chart" (empty: the button does nothing).
    ToneGeneratorDialog3(QWidget* parent, Options::ToneGeneratorOptions* options, const QIcon& nodeToolIcon = QIcon(),
                         std::function<void()> showVowelChart = {});
    ~ToneGeneratorDialog3() override;

    // Shows the options: the rows of the current node, the timeline, the
    // selected node.
    void loadData();
    // Writes the rows into the current node (and the default node): the
    // rows up to the last checked one become its first resonances, every
    // later resonance is disabled. A path node's list is then copied into
    // the default node.
    void storeResonanceRows();

    // The sender this page commits under.
    AppEngineListener* getListener() { return this; }
    // The page's "Apply resonances" box (the dialog keeps it equal to the
    // first page's box).
    QCheckBox* getApplyFormantFilterBox() const;
    FormantPathTimeline2* getTimeline() const;

    // Another listener committed a change of the current node: reload.
    void onChangeRulers(bool) override;

public slots:
    void onClickShowVowelChart();
    // Copies the current node's resonances up to its last enabled one into
    // the active session's frequency rulers (nothing without a session).
    void onClickShowAllRulers();
    void onClickSetDefaultBandwidth();
    void onChangeSelectedFormantPathNode();
    void onChangeFormantValue();
    void onChangeSmoothnessValue(double value);
    void onChangeNumVisibleResonances(double numResonances);

private:
    void loadResonanceRows(const std::vector<ResonanceFilter>& filters);
    void showSelectedNode();
    // Shows rows 0..n-1 and hides the others; hidden rows are unchecked.
    // With checkShown the shown rows are checked too. No signals.
    void setVisibleRows(int n, bool checkShown);
    void commit();
    QString timelineToolTip(const QIcon& nodeToolIcon) const;

    Options::ToneGeneratorOptions* options;
    std::unique_ptr<Ui::ToneGeneratorDialog3> ui;
    std::function<void()> showVowelChart;
    std::array<NumericEditSpinBox*, rowCount> frequencyBoxes{};
    std::array<NumericEditSpinBox*, rowCount> bandwidthBoxes{};
    std::array<QCheckBox*, rowCount> checkBoxes{};
};
