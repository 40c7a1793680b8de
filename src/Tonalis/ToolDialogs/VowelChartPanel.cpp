/*
 * Builds a fixed-height strip from a generated form and a toolbar of borrowed actions. The
 * constructor sets margins and fonts, creates the toolbar and hides the profile controls before it
 * fixes the height, because the size hint depends on them all. Later visibility changes measure
 * and fix the height again. The two command slots call functions held in the member copy of the
 * links.
 */
#include "ToolDialogs/VowelChartPanel.h"
#include <QAction>
#include <QDebug>
#include <QMainWindow>
#include <QToolBar>

VowelChartPanel::VowelChartPanel(QWidget* parent, const VowelChartWindowLinks& links) : QWidget(parent), links(links)
{
    qDebug().noquote() << QStringLiteral("default point size: %1").arg(font().pointSize());
    setupUi(this);
    m_mainLayout->setSpacing(4);
    m_mainLayout->setContentsMargins(3, 5, 6, 0);
    m_layoutProfile1->setSpacing(4);
    m_layoutProfile2->setSpacing(4);
    // -1: the style's margin on that side.
    m_layoutProfile2->setContentsMargins(-1, 8, -1, 8);
    verticalLayout_3->setContentsMargins(0, 4, 0, 4);

    QFont small = font();
    small.setPointSize(8);
    applyFontRecursively(this, small);
    m_schemeList->setContentsMargins(0, 0, -1, 0);

    createToolbar();

    m_profileWidget->hide();
    m_mainLayout->invalidate();
    m_mainLayout->update();
    setFixedHeight(sizeHint().height());

    connect(m_openGeneratorButton, &QPushButton::clicked, this, &VowelChartPanel::onBnClickedOpenGenerator);
}

VowelChartPanel::~VowelChartPanel() = default;

void VowelChartPanel::applyFontRecursively(QWidget* widget, const QFont& font)
{
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        // children() also holds layouts and other objects that are not widgets; the cast gives
        // null for them.
        if (!childWidget || childWidget == m_schemeList)
            continue;
        childWidget->setFont(font);
        applyFontRecursively(childWidget, font);
    }
}

void VowelChartPanel::createToolbar()
{
    // A toolbar draws as one only inside a main window.
    auto* window = new QMainWindow;
    window->setIconSize(QSize(links.toolbarIconSize, links.toolbarIconSize));
    toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("vowelChartToolbar"));
    toolbar->setMovable(false);
    // The two tone-generator actions, then the two path-node ones.
    for (int i = 0; i < links.toolbarActions.size(); ++i) {
        // The index counts null entries too, so the separator keeps its place after the first two
        // slots; with two entries or fewer there is none.
        if (i == 2)
            toolbar->addSeparator();
        if (QAction* action = links.toolbarActions.at(i))
            toolbar->addAction(action);
    }
    toolbar->setStyleSheet(QStringLiteral("QToolBar { border: 0px solid black; margin: 0; padding: 0; }"));
    toolbar->setContentsMargins(0, 0, 0, 0);
    // Measured once the actions and the style sheet are in; an action added later does not widen
    // the toolbar.
    toolbar->setFixedSize(toolbar->sizeHint());
    window->addToolBar(toolbar);
    window->setContentsMargins(0, 0, 0, 0);
    // The layout gives the window a parent, which then owns it and the toolbar inside it.
    m_horizontalLayout_toolbar->addWidget(window);
    m_horizontalLayout_toolbar->addStretch();
}

void VowelChartPanel::showProfileWidget(bool visible)
{
    m_profileWidget->setVisible(visible);
    // Drops the layout's cached sizes so that the hint below counts the new visibility.
    m_mainLayout->invalidate();
    update();
    setFixedHeight(sizeHint().height());
}

void VowelChartPanel::onBnClickedOpenGenerator()
{
    if (links.openGenerator)
        links.openGenerator();
}

void VowelChartPanel::onUpdateToolbar()
{
    if (links.updateToolbar)
        links.updateToolbar();
}
