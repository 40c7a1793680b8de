/*
 * Moves the EGG view switches and the CQ method between the engine's options and a form of check
 * boxes, radio buttons and a level field. loadControls copies options to controls with signals
 * blocked, and OnOK copies them back, asks for an update and loads again. User changes only reach
 * OnBnClicked, which marks the page modified. With no usable engine the form shows default options
 * and OnOK discards the edits.
 */
#include "OptionPages/EggSettingsDialog.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ui_EggSettingsDialog.h"
#include <QButtonGroup>
#include <QSignalBlocker>
#include <vector>

namespace {

// Gives null unless the current engine has an implementation; there is no fallback instance here,
// so both callers test the result.
AppEngine* eggTabEngine()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

} // namespace

EggSettingsDialog::EggSettingsDialog(QWidget* parent)
    : OptionsPage(parent), ui(std::make_unique<Ui::EggSettingsDialog>())
{
    ui->setupUi(this);
    QFont bold = ui->m_CQHistoryButton->font();
    bold.setBold(true);
    ui->m_CQHistoryButton->setFont(bold);
    ui->m_shortTermAudioEggButton->setFont(bold);
    // The clicked signal comes from user action only, so setChecked in loadControls would not mark
    // the page modified even without blockers.
    for (QCheckBox* box :
         {ui->m_CQHistoryButton, ui->m_eggHistoryCQ, ui->m_eggHistoryDEGGMinMax, ui->m_eggHistoryWavegram,
          ui->m_eggHistoryDEGGWavegram, ui->m_shortTermAudioEggButton, ui->m_shortTermAudio,
          ui->m_shortTermAudioDerivative, ui->m_shortTermEGG, ui->m_shortTermDEGG})
        connect(box, &QCheckBox::clicked, this, &EggSettingsDialog::OnBnClicked);
    ui->m_criterionLevelCtrl->linkButton(ui->m_criterionLevelCtrlBtn, 0.0, 100.0, 35.0, -1, 0, 1.0, false);
    ui->m_criterionLevelCtrl->setSuffix(tr("%"));
    // Unlike clicked, valueChanged also fires when code sets the value, which is why loadControls
    // has to block this control.
    connect(ui->m_criterionLevelCtrl, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EggSettingsDialog::OnBnClicked);
    // The ids are the numbers stored in cqMethod: loadControls looks a button up by id and OnOK
    // stores the checked id. Renumbering them would change the meaning of stored options.
    ui->m_CQMethod_buttonGroup->setId(ui->m_cqMethod_criterionLevel, 0);
    ui->m_CQMethod_buttonGroup->setId(ui->m_cqMethod_dEGG_minMax, 1);
    ui->m_CQMethod_buttonGroup->setId(ui->m_cqMethod_dEGGmax_clMin, 2);
    connect(ui->m_CQMethod_buttonGroup, &QButtonGroup::idClicked, this,
            &EggSettingsDialog::OnBnClicked);
    // Loading comes before arm, so the initial values are in place before the page starts to react
    // to edits.
    loadControls();
    arm();
}

EggSettingsDialog::~EggSettingsDialog() = default;

void EggSettingsDialog::loadControls()
{
    // Declared ahead of the references below, which may bind to them and need them alive until the
    // function returns.
    const Options::WindowLayout defaultLayout;
    const Options::LmOptions defaultEgg;
    AppEngine* engine = eggTabEngine();
    const Options::WindowLayout& layout = engine ? engine->getOptions().windowLayout : defaultLayout;
    const Options::LmOptions& egg = engine ? engine->getOptions().analyzerData.eggOptions : defaultEgg;

    // The blockers live until the function returns and then restore each object's former signal
    // state. They are held by pointer because QSignalBlocker cannot be copied.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* control : std::initializer_list<QObject*>{
             ui->m_CQHistoryButton, ui->m_eggHistoryCQ, ui->m_eggHistoryDEGGMinMax, ui->m_eggHistoryWavegram,
             ui->m_eggHistoryDEGGWavegram, ui->m_shortTermAudioEggButton, ui->m_shortTermAudio,
             ui->m_shortTermAudioDerivative, ui->m_shortTermEGG, ui->m_shortTermDEGG, ui->m_criterionLevelCtrl,
             ui->m_criterionLevelCtrlBtn, ui->m_CQMethod_buttonGroup, ui->m_cqMethod_criterionLevel,
             ui->m_cqMethod_dEGG_minMax, ui->m_cqMethod_dEGGmax_clMin})
        blockers.push_back(std::make_unique<QSignalBlocker>(control));

    const bool history = (layout.windowVisibility & WindowVisibility::EggHistory) != 0;
    ui->m_CQHistoryButton->setChecked(history);
    ui->m_eggHistoryCQ->setChecked(layout.eggHistoryShowCQ);
    ui->m_eggHistoryDEGGMinMax->setChecked(layout.eggHistoryShowMinMax);
    ui->m_eggHistoryWavegram->setChecked(layout.eggHistoryShowWavegram);
    ui->m_eggHistoryDEGGWavegram->setChecked(layout.eggHistoryShowDEggWavegram);
    ui->m_eggHistoryCQ->setEnabled(history);
    ui->m_eggHistoryDEGGMinMax->setEnabled(history);

    const bool shortTerm = (layout.windowVisibility & WindowVisibility::ShortTermViews) != 0;
    ui->m_shortTermAudioEggButton->setChecked(shortTerm);
    ui->m_shortTermAudio->setChecked(layout.displayShortTermAudio);
    ui->m_shortTermAudioDerivative->setChecked(layout.displayShortTermDAudio);
    ui->m_shortTermEGG->setChecked(layout.displayShortTermEgg);
    ui->m_shortTermDEGG->setChecked(layout.displayShortTermDEgg);
    // The four detail boxes can be used only while the short-term views are switched on; their
    // check marks are kept either way.
    for (QCheckBox* box :
         {ui->m_shortTermAudio, ui->m_shortTermAudioDerivative, ui->m_shortTermEGG, ui->m_shortTermDEGG})
        box->setEnabled(shortTerm);

    // The option is a fraction and the control shows percent: 0.35 appears as 35, and OnOK divides
    // by 100 to get 0.35 back.
    ui->m_criterionLevelCtrl->setValue(egg.criterionLevel * 100.0);
    // Taken from the spin box rather than the option, so the button gets the value after the box
    // has applied its range and rounding.
    ui->m_criterionLevelCtrlBtn->setValue(ui->m_criterionLevelCtrl->value());
    // An id with no button gives null, and the radio buttons are then left as they are.
    if (QAbstractButton* method = ui->m_CQMethod_buttonGroup->button(egg.cqMethod))
        method->setChecked(true);
}

void EggSettingsDialog::OnOK()
{
    if (!isModified())
        return;
    AppEngine* engine = eggTabEngine();
    // With nowhere to write, the edits are dropped and the page counts as unmodified.
    if (!engine) {
        clearModified();
        return;
    }
    Options::QuillonOptions& options = engine->getOptions();
    Options::WindowLayout& layout = options.windowLayout;
    WindowVisibility::setEggHistory(layout.windowVisibility, ui->m_CQHistoryButton->isChecked());
    layout.eggHistoryShowCQ = ui->m_eggHistoryCQ->isChecked();
    layout.eggHistoryShowMinMax = ui->m_eggHistoryDEGGMinMax->isChecked();
    layout.eggHistoryShowWavegram = ui->m_eggHistoryWavegram->isChecked();
    layout.eggHistoryShowDEggWavegram = ui->m_eggHistoryDEGGWavegram->isChecked();
    WindowVisibility::setShortTermViews(layout.windowVisibility, ui->m_shortTermAudioEggButton->isChecked());
    layout.displayShortTermAudio = ui->m_shortTermAudio->isChecked();
    layout.displayShortTermDAudio = ui->m_shortTermAudioDerivative->isChecked();
    layout.displayShortTermEgg = ui->m_shortTermEGG->isChecked();
    layout.displayShortTermDEgg = ui->m_shortTermDEGG->isChecked();
    Options::LmOptions& egg = options.analyzerData.eggOptions;
    egg.criterionLevel = ui->m_criterionLevelCtrl->value() / 100.0;
    // QButtonGroup returns -1 when nothing is checked; the stored method is then kept.
    const int method = ui->m_CQMethod_buttonGroup->checkedId();
    if (method >= 0)
        egg.cqMethod = method;
    engine->requestUpdate(4);
    clearModified();
    // Shows the stored state again and updates which detail boxes are enabled, since a click on a
    // main box does not do that by itself. Blocked signals keep the page unmodified.
    loadControls();
}

// Takes no arguments, so it can serve signals that carry a bool, a double or an int; Qt drops the
// surplus ones.
void EggSettingsDialog::OnBnClicked()
{
    SetModified();
}
