#include "OptionPages/AnalyzerViewSettingsParent.h"
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

AnalyzerViewSettingsParent::AnalyzerViewSettingsParent(QWidget* parent) : OptionsPage(parent)
{
    setObjectName(QStringLiteral("AnalyzerViewSettingsParent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("<html><head/><body><h2>Analyzer View</h2></body></html>"), this));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    m_tabWidget->addTab(new QWidget, tr("Acoustic"));
    m_tabWidget->addTab(new QWidget, tr("EGG"));
    m_tabWidget->setCurrentIndex(0);
    layout->addWidget(m_tabWidget);
    setWindowTitle(tr("Analyzer View"));
}
