#include "ToolDialogs/ToneGeneratorDialog.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

// Stand-in until the page is built: the two controls the dialog needs.
ToneGeneratorDialog::ToneGeneratorDialog(QWidget* parent, Options::ToneGeneratorOptions* options)
    : QWidget(parent), options(options)
{
    auto* layout = new QVBoxLayout(this);
    pitchGroup = new QGroupBox(tr("Pitch"), this);
    applyFormantFilter = new QCheckBox(tr("Apply Resonances"), this);
    layout->addWidget(pitchGroup);
    layout->addWidget(applyFormantFilter);
}

ToneGeneratorDialog::~ToneGeneratorDialog() = default;

void ToneGeneratorDialog::loadData() {}

void ToneGeneratorDialog::storeData() {}

QCheckBox* ToneGeneratorDialog::getApplyFormantFilterBox() const { return applyFormantFilter; }

QGroupBox* ToneGeneratorDialog::getPitchGroup() const { return pitchGroup; }
