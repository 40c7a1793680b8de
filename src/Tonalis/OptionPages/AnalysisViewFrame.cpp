#include "OptionPages/AnalysisViewFrame.h"

AnalysisViewFrame::AnalysisViewFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnalysisViewFrame"));
}
