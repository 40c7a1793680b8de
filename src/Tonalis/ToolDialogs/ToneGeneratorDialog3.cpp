#include "ToolDialogs/ToneGeneratorDialog3.h"
#include <QCheckBox>
#include <QVBoxLayout>

// Stand-in until the page is built.
ToneGeneratorDialog3::ToneGeneratorDialog3(QWidget* parent, Options::ToneGeneratorOptions* options, const QIcon&,
                                           std::function<void()>)
    : QWidget(parent), options(options)
{
    auto* layout = new QVBoxLayout(this);
    applyFormantFilter = new QCheckBox(tr("Apply resonances"), this);
    layout->addWidget(applyFormantFilter);
}

ToneGeneratorDialog3::~ToneGeneratorDialog3() = default;

void ToneGeneratorDialog3::loadData() {}

void ToneGeneratorDialog3::storeResonanceRows() {}

QCheckBox* ToneGeneratorDialog3::getApplyFormantFilterBox() const { return applyFormantFilter; }

FormantPathTimeline2* ToneGeneratorDialog3::getTimeline() const { return nullptr; }
