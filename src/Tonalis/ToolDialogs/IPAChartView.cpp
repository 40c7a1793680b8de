#include "ToolDialogs/IPAChartView.h"
#include "Engine/AppEngine.h"
#include "Graph/Node.h"
#include "Options/IPAChartData.h"
#include <QGraphicsScene>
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
    AppEngine* current = AppEngine::getCurrent();
    IPAChartData& chart = (current ? *current : AppEngine::getInstance()).getIPAChartData();
    for (const IPAChartData::Vowel& vowel : chart.vowels) {
        auto* item = new VowelNode(this, vowel.symbol);
        item->setDataPosition(vowel.f1, vowel.f2);
        scene()->addItem(item);
        vowelItems.push_back(item);
    }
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
    setSelectedNode(nullptr);
    qDeleteAll(vowelItems);
    vowelItems.clear();
    editingVowels = false;
}
