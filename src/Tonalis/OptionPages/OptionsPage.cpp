/*
 * Delays a page's OnOK until its edits pause, and turns Qt's language event into a signal.
 */
#include "OptionPages/OptionsPage.h"
#include <QEvent>
#include <QLabel>

OptionsPage::OptionsPage(QWidget* parent) : QWidget(parent)
{
    m_applyTimer.setSingleShot(true);
    m_applyTimer.setInterval(500);
    connect(&m_applyTimer, &QTimer::timeout, this, &OptionsPage::OnApplyTimer);
}

OptionsPage::~OptionsPage() = default;

void OptionsPage::padLabel(QLabel* label)
{
    label->setText(label->text() + QStringLiteral("  "));
}

void OptionsPage::SetModified()
{
    if (!m_armed)
        return;
    m_modified = true;
    emit modified();
    // Starting a running timer begins the count again: edits at 0 and 300 ms give one OnOK at 800
    // ms.
    m_applyTimer.start();
}

void OptionsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        emit languageChanged();
}
