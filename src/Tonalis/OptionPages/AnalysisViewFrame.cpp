#include "OptionPages/AnalysisViewFrame.h"
#include "OptionPages/AnalysisViewDialog.h"

AnalysisViewFrame::AnalysisViewFrame(QWidget* parent)
    : QDockWidget(parent), panel(new AnalysisViewDialog(this))
{
    setWidget(panel);
    setWindowTitle(panel->windowTitle());
    setObjectName(QStringLiteral("AnalysisViewFrame"));
}

AnalysisViewFrame::~AnalysisViewFrame()
{
    // The panel goes first, while the dock is still whole.
    delete panel;
}
