#include "OptionPages/CustomizeOtherDialog.h"
#include <QTimer>

CustomizeOtherDialog::CustomizeOtherDialog(QWidget* parent) : OptionsPage(parent)
{
    setWindowTitle(tr("Advanced Settings"));
}

void CustomizeOtherDialog::scrollToVowelChartOptions()
{
    QTimer::singleShot(0, this, &CustomizeOtherDialog::onScrollToVowelChartOptions);
}

void CustomizeOtherDialog::onScrollToVowelChartOptions()
{
    // The property tree that scrolls is not there yet.
    ++m_vowelChartScrolls;
}
