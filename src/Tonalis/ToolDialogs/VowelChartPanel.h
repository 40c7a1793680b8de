#pragma once
#include "ToolDialogs/VowelChartWindowLinks.h"
#include "ui_VowelChartPanel.h"
#include <QPointer>
#include <QToolBar>
#include <QWidget>

// The strip above the vowel chart in its dock: the vowel-chart preset list
// (m_schemeList), the preset buttons and the read-only box (m_profileWidget,
// hidden until the dock's vowel editing shows it), a small toolbar of the
// main window's tone-generator and path-node actions and the "Generator..."
// button. The dock fills the list and handles the preset controls; the
// panel only lays itself out, builds the toolbar and forwards its two
// commands to the main window through the links it was given.
//
// Its height is fixed to what its contents need; showProfileWidget fixes it
// again. GUI thread only.
class VowelChartPanel : public QWidget, public Ui::VowelChartPanel
{
    Q_OBJECT
public:
    explicit VowelChartPanel(QWidget* parent = nullptr, const VowelChartWindowLinks& links = VowelChartWindowLinks());
    ~VowelChartPanel() override;

    // Shows or hides the preset buttons and the read-only box and fixes the
    // panel's height to the new size hint.
    void showProfileWidget(bool visible);

    // The toolbar of the main window's actions (null once it is gone).
    QToolBar* getToolbar() const { return toolbar; }

public slots:
    // The main window's "Generate Sound" command.
    void onBnClickedOpenGenerator();
    // Asks the main window to bring its tone-generator and path-node
    // actions up to date (the chart's toolbar status changed).
    void onUpdateToolbar();

private:
    // The font at 8 points on every widget below widget, m_schemeList and
    // what it holds left as they are.
    void applyFontRecursively(QWidget* widget, const QFont& font);
    void createToolbar();

    QPointer<QToolBar> toolbar;
    VowelChartWindowLinks links;
};
