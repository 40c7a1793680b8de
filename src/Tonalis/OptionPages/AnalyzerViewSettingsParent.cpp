/*
 * Hosts two settings pages as tabs and passes OnOK on to both. The tab last shown is read from the
 * engine's options on construction and written back on destruction.
 */
#include "OptionPages/AnalyzerViewSettingsParent.h"
#include "Engine/AppEngine.h"
#include "OptionPages/AnalyzerOutputOptionsDialog.h"
#include "OptionPages/EggSettingsDialog.h"
#include "Options/QuillonOptions.h"
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Null without a ready engine; the tab is then neither restored nor saved.
Options::QuillonOptions* analyzerViewPageOptions()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getOptions() : nullptr;
}

} // namespace

AnalyzerViewSettingsParent::AnalyzerViewSettingsParent(QWidget* parent) : OptionsPage(parent)
{
    setObjectName(QStringLiteral("AnalyzerViewSettingsParent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("<html><head/><body><h2>Analyzer View</h2></body></html>"), this));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    // Created without a parent; addTab below hands the page to the tab widget, which then deletes
    // it.
    m_acousticSettings = new AnalyzerOutputOptionsDialog;
    m_acousticSettings->setObjectName(QStringLiteral("m_acousticSettings"));
    m_eggSettings = new EggSettingsDialog;
    m_eggSettings->setObjectName(QStringLiteral("m_eggSettings"));
    m_tabWidget->addTab(m_acousticSettings, tr("Acoustic"));
    m_tabWidget->addTab(m_eggSettings, tr("EGG"));
    m_tabWidget->setCurrentIndex(0);
    layout->addWidget(m_tabWidget);
    setWindowTitle(tr("Analyzer View"));
    if (const Options::QuillonOptions* options = analyzerViewPageOptions()) {
        const int tab = options->activeAnalyzerViewTab;
        // The stored index is checked against the tabs already added: with two tabs, 0 and 1 are
        // accepted, and anything else keeps the first tab.
        if (tab >= 0 && tab < m_tabWidget->count())
            m_tabWidget->setCurrentIndex(tab);
    }
}

AnalyzerViewSettingsParent::~AnalyzerViewSettingsParent()
{
    // The tab widget still exists here, as Qt deletes child widgets only in the base destructor.
    if (Options::QuillonOptions* options = analyzerViewPageOptions())
        options->activeAnalyzerViewTab = m_tabWidget->currentIndex();
}

void AnalyzerViewSettingsParent::OnOK()
{
    m_acousticSettings->OnOK();
    m_eggSettings->OnOK();
}
