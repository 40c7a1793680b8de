#include "ToolDialogs/IPAChartViewFrame.h"
#include "Engine/AppEngine.h"
#include "Graph/Node.h"
#include "ToolDialogs/VowelChartPanel.h"
#include "ViewWidgets/WidgetTreeUtils.h"
#include <QColor>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The chart in use that the dock sets: that of a test's own engine while it
// lives, else the program's; null while no engine is running.
IPAChartData* vowelChartDockChartInUse()
{
    AppEngine* current = AppEngine::getCurrent();
    AppEngine& handle = current ? *current : AppEngine::getInstance();
    return handle.hasImplementation() ? &handle.getIPAChartData() : nullptr;
}

} // namespace

IPAChartViewFrame::IPAChartViewFrame(QWidget* parent, const VowelChartWindowLinks& links)
    : QDockWidget(parent), SchemaEditorBase(getIPAChartSchemaManager())
{
    setObjectName(QStringLiteral("VowelChartDock"));
    chart.setWindowTitle(tr("Vowel Chart"));
    setWindowTitle(tr("Vowel Chart"));
    connect(chart.getEditButton(), &QPushButton::clicked, this, &IPAChartViewFrame::toggleEditVowelPositionsMode);

    auto* content = new QWidget(this);
    column = new QVBoxLayout(content);
    chart.setParent(content);
    // The editor's own combo is never shown; the panel's list takes its place.
    column->addWidget(ownedCombo.get());
    ownedCombo->hide();

    panel = new VowelChartPanel(this, links);
    column->addWidget(panel);
    setCombo(panel->m_schemeList);
    connect(panel->m_schemeList, QOverload<int>::of(&QComboBox::activated), this,
            &IPAChartViewFrame::OnCbnSelchangeScheme, Qt::UniqueConnection);
    connect(panel->m_saveSchemeButton, &QPushButton::clicked, this, &IPAChartViewFrame::OnBnClickedSaveScheme);
    connect(panel->m_deleteSchemeButton, &QPushButton::clicked, this, &IPAChartViewFrame::OnBnClickedDeleteScheme);
    connect(panel->m_isReadOnlyCheckBox, &QCheckBox::toggled, this, &IPAChartViewFrame::OnBnClickedReadOnly);
    connect(&chart, &IPAChartView::modifiedVowelPositionByMouse, this, &IPAChartViewFrame::OnDataChanged);
    connect(&chart, &IPAChartView::toolbarStatusChanged, panel, &VowelChartPanel::onUpdateToolbar,
            Qt::UniqueConnection);
    setDeleteButton(panel->m_deleteSchemeButton);
    setSaveButton(panel->m_saveSchemeButton);
    setReadOnlyCheckBox(panel->m_isReadOnlyCheckBox);

    column->setSpacing(0);
    column->addWidget(&chart);
    chart.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->setContentsMargins(0, 0, 0, 0);
    panel->m_schemeList->setSizePolicy(QSizePolicy::Expanding, panel->m_schemeList->sizePolicy().verticalPolicy());

    // The first selection applies: the engine gets its chart in use here.
    if (combo)
        fillSchemaCombo(true);

    chart.applyOptions();
    setWidget(content);
    content->setObjectName(QStringLiteral("IPAChartViewFrame"));
}

IPAChartViewFrame::~IPAChartViewFrame() = default;

void IPAChartViewFrame::fillSchemaCombo(bool select)
{
    SchemaEditorBase::fillSchemaCombo(false);
    if (!combo)
        return;
    {
        const QSignalBlocker blocker(combo.data());
        combo->addItem(tr("Edit Vowel Chart"));
        const int row = combo->count() - 1;
        combo->setItemData(row, QColor(200, 200, 200), Qt::BackgroundRole);
        combo->setItemData(row, QColor(Qt::black), Qt::ForegroundRole);
    }
    if (select)
        onSchemaSelected(false);
}

void IPAChartViewFrame::applySchema(IPAChartData* record)
{
    getIPAChartSchemaManager() = workingCopy;
    IPAChartData* inUse = vowelChartDockChartInUse();
    if (record && inUse)
        *inUse = *record;
    onCustomUIChanged();
}

void IPAChartViewFrame::decorateItem(int row, const QString& name, const IPAChartData& record)
{
    (void)name;
    combo->setItemData(row, record.description, SchemaEditorRoles::Description);
}

void IPAChartViewFrame::onCustomUIChanged()
{
    // The refill selects the current preset again; that applies only when
    // the current preset changed, so this does not come back here.
    if (combo)
        fillSchemaCombo(true);
    chart.applyOptions();
}

void IPAChartViewFrame::setVowelEditing(bool on)
{
    if (on)
        chart.enterEditVowelPositionsMode();
    else
        chart.leaveEditVowelPositionsMode();
    panel->showProfileWidget(chart.isEditingVowels());
    relayoutWidgetTree(column->parentWidget());
}

void IPAChartViewFrame::toggleEditVowelPositionsMode()
{
    setVowelEditing(!chart.isEditingVowels());
}

void IPAChartViewFrame::OnCbnSelchangeScheme()
{
    if (!combo)
        return;
    const int row = combo->currentIndex();
    const int rows = combo->count();
    if (row < rows - 1) {
        if (!chart.isEditingVowels()) {
            onSchemaSelected(false);
            return;
        }
        // The vowel items are made from the chart in use: made again, they
        // show the newly chosen chart.
        chart.leaveEditVowelPositionsMode();
        onSchemaSelected(false);
        chart.enterEditVowelPositionsMode();
        return;
    }
    // The last row, "Edit Vowel Chart": a switch, not a choice that stays.
    setVowelEditing(!chart.isEditingVowels());
    onCustomUIChanged();
}

void IPAChartViewFrame::OnBnClickedSaveScheme()
{
    saveSchemaAs();
}

void IPAChartViewFrame::OnBnClickedDeleteScheme()
{
    deleteSchema();
}

void IPAChartViewFrame::OnBnClickedReadOnly()
{
    readOnlyToggled();
}

void IPAChartViewFrame::OnDataChanged()
{
    IPAChartData edited;
    if (const IPAChartData* current = workingCopy.currentSchema) {
        edited.description = current->description;
        edited.category = current->category;
    }
    for (const VowelNode* item : chart.getVowelItems())
        edited.vowels.push_back({item->getLabel(), item->getDataX(), item->getDataY()});
    // Into the current preset, or into a numbered copy of a read-only one;
    // without a current preset the presets stay as they are.
    commitEditedSchema(edited);
    if (IPAChartData* inUse = vowelChartDockChartInUse())
        *inUse = edited;
    getIPAChartSchemaManager() = workingCopy;
}
