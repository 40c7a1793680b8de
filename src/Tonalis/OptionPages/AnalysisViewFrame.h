#pragma once
#include <QDockWidget>

class AnalysisViewDialog;

// The dock of the analysis panel: it owns the panel as its widget and takes
// the panel's title ("Analysis"). The main window makes it with its other
// docks; it lives as long as the main window. GUI thread only.
class AnalysisViewFrame : public QDockWidget
{
    Q_OBJECT
public:
    explicit AnalysisViewFrame(QWidget* parent = nullptr);
    ~AnalysisViewFrame() override;

    AnalysisViewDialog* getPanel() const { return panel; }

private:
    AnalysisViewDialog* panel;
};
