#include "ToolDialogs/FormantPathTimeline2.h"
#include "Engine/AppEngine.h"

FormantPathTimeline2::FormantPathTimeline2(QWidget* parent)
    : GraphWidget(parent, &AppEngine::getInstance().getToneGeneratorOptions())
{
}

void FormantPathTimeline2::relayout() {}
