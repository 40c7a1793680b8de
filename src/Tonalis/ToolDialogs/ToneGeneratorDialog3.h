#pragma once
#include "Engine/EngineListeners.h"
#include <QIcon>
#include <QWidget>
#include <functional>

class FormantPathTimeline2;
class QCheckBox;

namespace Options {
struct ToneGeneratorOptions;
}

// The "Resonances" page of the tone-generator dialog: the resonances of the
// current path node (the selected one, else the default node), the path on
// a timeline, and the selected node's smoothness. Every edit is committed
// to the engine at once; the page reloads when another listener commits.
// GUI thread only.
class ToneGeneratorDialog3 : public QWidget, public AppEngineListener
{
    Q_OBJECT
public:
    // The options are the engine's record: not owned, outlive the page.
    // nodeToolIcon is drawn into the timeline's tool tip; showVowelChart
    // runs for "Show Vowel Chart" (empty: the button does nothing).
    ToneGeneratorDialog3(QWidget* parent, Options::ToneGeneratorOptions* options, const QIcon& nodeToolIcon = QIcon(),
                         std::function<void()> showVowelChart = {});
    ~ToneGeneratorDialog3() override;

    // Shows the options: the rows of the current node, the timeline, the
    // selected node.
    void loadData();
    // Writes the rows into the current node (and the default node).
    void storeResonanceRows();

    // The sender this page commits under.
    AppEngineListener* getListener() { return this; }
    // The page's "Apply resonances" box (the dialog keeps it equal to the
    // first page's box).
    QCheckBox* getApplyFormantFilterBox() const;
    FormantPathTimeline2* getTimeline() const;

private:
    Options::ToneGeneratorOptions* options;
    QCheckBox* applyFormantFilter = nullptr;
};
