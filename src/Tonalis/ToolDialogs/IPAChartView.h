#pragma once
#include "Engine/EngineListeners.h"
#include "Graph/GraphWidget.h"
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QVector>

class QPushButton;
class VowelNode;

// The vowel chart: F1 to the right, F2 upward, the vowel symbols of the
// chart in use, the tone generator's resonance path as draggable nodes, the
// active session's rulers R1 and R2 as a cross-hair and, optionally, the
// resonance matrix. A press or drag sets the first two resonances of the
// tone generator's current node (and through the engine the rulers and the
// held vowel sound); in the vowel-editing mode the symbols become items
// that can be moved.
//
// GUI thread only. One chart view exists at a time (instance()).
class IPAChartView : public GraphWidget, public AppEngineListener
{
    Q_OBJECT
public:
    explicit IPAChartView(QWidget* parent = nullptr);
    ~IPAChartView() override;

    // The chart view alive, or null.
    static IPAChartView* instance();

    QSize sizeHint() const override;

    // Reads the ranges, scale, fonts and colours from the options and
    // tables, drops the background layer and draws everything again.
    void applyOptions();
    // Repaints the whole scene (no new background).
    void refreshScene();

    // The vowel symbols become movable items (nothing when already on).
    void enterEditVowelPositionsMode();
    bool isEditingVowels() const;
    // The vowel items while editing, in the chart's vowel order.
    const QVector<VowelNode*>& getVowelItems() const;
    // "Stop editing vowels", visible only while editing.
    QPushButton* getEditButton() const;

signals:
    // The enabled state of the chart's toolbar actions may have changed.
    void toolbarStatusChanged();
    // A vowel item was moved with the mouse.
    void modifiedVowelPositionByMouse();

public slots:
    // Throws the vowel items away and draws the chart's symbols again
    // (nothing when not editing).
    void leaveEditVowelPositionsMode();

private:
    QVector<VowelNode*> vowelItems;
    QPointer<QPushButton> editButton;
    bool editingVowels = false;
};
