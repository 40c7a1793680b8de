#include "ToolDialogs/IPAChartView.h"
#include "Engine/AppEngine.h"
#include "Graph/Node.h"
#include <QPushButton>

// A stand-in: the empty chart with its editing switch; the drawing and the
// mouse come next.

namespace {

IPAChartView* liveChart = nullptr;

Options::ToneGeneratorOptions* chartModel()
{
    AppEngine* current = AppEngine::getCurrent();
    return &(current ? *current : AppEngine::getInstance()).getToneGeneratorOptions();
}

}  // namespace

IPAChartView::IPAChartView(QWidget* parent) : GraphWidget(parent, chartModel())
{
    liveChart = this;
    editButton = new QPushButton(tr("Stop editing vowels"), this);
    editButton->hide();
}

IPAChartView::~IPAChartView()
{
    if (liveChart == this)
        liveChart = nullptr;
}

IPAChartView* IPAChartView::instance()
{
    return liveChart;
}

QSize IPAChartView::sizeHint() const
{
    return QSize(400, 400);
}

void IPAChartView::applyOptions() {}

void IPAChartView::refreshScene()
{
    viewport()->update();
}

void IPAChartView::enterEditVowelPositionsMode()
{
    if (editingVowels)
        return;
    editingVowels = true;
    editButton->show();
}

bool IPAChartView::isEditingVowels() const
{
    return editingVowels;
}

const QVector<VowelNode*>& IPAChartView::getVowelItems() const
{
    return vowelItems;
}

QPushButton* IPAChartView::getEditButton() const
{
    return editButton;
}

void IPAChartView::leaveEditVowelPositionsMode()
{
    if (!editingVowels)
        return;
    editButton->hide();
    editingVowels = false;
}
