#include "ToolDialogs/IPAChartViewFrame.h"

IPAChartViewFrame::IPAChartViewFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IPAChartViewFrame"));
}
