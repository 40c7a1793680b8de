/*
 * Shows the slider options in a form and writes them back when the page applies. The values come
 * from two records, the current slider set and the main options, and OnInitDialog reads both
 * before it connects the handlers. From then on the controls alone hold the pending edits: the
 * handlers mark the page, and one also switches the count field, but none touches the engine. OnOK
 * fetches both records anew and fills them from the controls.
 */
#include "OptionPages/SliderOptionsDialog.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Widgets/IconTiles.h"
#include "ui_SliderOptionsForm.h"
#include <QPalette>

namespace {

constexpr int sliderPageFixedTile = 2;
constexpr int sliderPageTransparencyTile = 7;
// Limits of the transparency in percent.
constexpr double sliderPageLeastTransparency = 20.0;
constexpr double sliderPageMostTransparency = 90.0;

// An engine without an implementation counts as none, so OnInitDialog and OnOK need only a null
// test.
AppEngine* sliderPageEngine()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

} // namespace

SliderOptionsDialog::SliderOptionsDialog(QWidget* parent)
    : OptionsPage(parent), ui(std::make_unique<Ui::SliderOptionsForm>())
{
    ui->setupUi(this);
    QPalette white = palette();
    // Covers the inactive and disabled states too, so the page does not change colour with its
    // window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Base, Qt::white);
        white.setColor(group, QPalette::Window, Qt::white);
    }
    setPalette(white);
    // Needed for the white to show: a child widget does not fill its background from its palette
    // unless told to.
    setAutoFillBackground(true);
    OnInitDialog();
}

SliderOptionsDialog::~SliderOptionsDialog() = default;

bool SliderOptionsDialog::OnInitDialog()
{
    AppEngine* engine = sliderPageEngine();
    const Options::QuillonOptionsValues defaultOptions;
    const SliderData defaultSliders;
    // Without an engine the references bind to the local defaults above, which therefore have to
    // live until the end of this function.
    const Options::QuillonOptionsValues& options = engine ? engine->getOptions() : defaultOptions;
    const SliderData& sliders = engine ? engine->getCurrentSliderData() : defaultSliders;

    // Linking sets range and value of both; the values land within range.
    ui->m_editSpinSliderTransparency->linkButton(ui->m_editSpinSliderTransparencyBtn, sliderPageLeastTransparency,
                                                 sliderPageMostTransparency, options.sliderTransparencyValue,
                                                 NumericEditSpinBox::NoUnit, 0, 1.0, false);
    ui->m_editSpinSliderTransparency->setSuffix(tr("%"));
    ui->m_editSpinNumSliders->linkButton(ui->m_editSpinNumSlidersBtn, 0.0, sliders.maxSliders, sliders.count,
                                         NumericEditSpinBox::NoUnit, 0, 1.0, false);

    ui->m_hideMiddleLabels->setChecked(sliders.hideMiddleLabels);
    ui->m_playTopLabels->setChecked(sliders.playTopLabels);
    ui->m_playBottomLabels->setChecked(sliders.playBottomLabels);
    ui->m_playbackPlaySliders->setChecked(sliders.playbackPlay);
    ui->m_showSliders->setChecked(sliders.showSliders);
    ui->m_onlyUndertoneOctaves->setChecked(sliders.drawOnlyUndertoneOctaves);
    ui->m_highlightNoteBoundaries->setChecked(sliders.highlightNoteBoundaries);
    ui->m_playStereo->setChecked(options.playSlidersInStereo);
    ui->m_remoteControlSingleSlider->setChecked(options.remoteControlSingleSlider);
    ui->m_transparentSliders->setChecked(options.drawTransparentSliders);

    // 3 is "off, tempered notes remembered"; an unknown mode checks none.
    switch (options.snapMode) {
    case 0:
    case 3: ui->m_snapModeNone->setChecked(true); break;
    case 1: ui->m_snapModeTempered->setChecked(true); break;
    case 2: ui->m_snapModePeak->setChecked(true); break;
    default: break;
    }

    // The box has the opposite sense of the record: a time-bound set leaves it unchecked, which
    // also disables the count field on the next line.
    ui->m_slidersSpatial->setChecked(!sliders.temporal);
    ui->m_editSpinNumSliders->setEnabled(ui->m_slidersSpatial->isChecked());

    const auto spinChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    // Connected only now, since linkButton has set both values above and would have run the
    // handler.
    connect(ui->m_editSpinNumSliders, spinChanged, this, &SliderOptionsDialog::OnEditSpinChange);
    connect(ui->m_editSpinSliderTransparency, spinChanged, this, &SliderOptionsDialog::OnEditSpinChange);
    // A press gives one clicked signal, whereas toggled would come twice, from the button left and
    // from the one chosen.
    for (QRadioButton* button : {ui->m_snapModeNone, ui->m_snapModeTempered, ui->m_snapModePeak})
        connect(button, &QRadioButton::clicked, this, &SliderOptionsDialog::OnBnClicked);
    for (QCheckBox* box : {ui->m_showSliders, ui->m_hideMiddleLabels, ui->m_transparentSliders,
                           ui->m_onlyUndertoneOctaves, ui->m_highlightNoteBoundaries, ui->m_playbackPlaySliders,
                           ui->m_playTopLabels, ui->m_playBottomLabels, ui->m_playStereo,
                           ui->m_remoteControlSingleSlider})
        connect(box, &QCheckBox::toggled, this, &SliderOptionsDialog::OnBnClicked);
    connect(ui->m_slidersSpatial, &QCheckBox::toggled, this, &SliderOptionsDialog::OnBnClickedSlidersSpatial);

    registerIconStrips();
    const QPixmap strip = loadIconTiles(QStringLiteral(":/res/hiresSliders@2x.png"));
    ui->m_slidersSpatial->setIcon(iconFromTile(strip, sliderPageFixedTile));
    ui->m_transparentSliders->setIcon(iconFromTile(strip, sliderPageTransparencyTile));
    return true;
}

// Shared by the snap buttons and the plain check boxes. It need not know which one changed,
// because OnOK reads every control.
void SliderOptionsDialog::OnBnClicked()
{
    SetModified();
}

void SliderOptionsDialog::OnEditSpinChange()
{
    SetModified();
}

// A time-bound set ignores a count, so the field can be edited only while the box is checked.
void SliderOptionsDialog::OnBnClickedSlidersSpatial()
{
    ui->m_editSpinNumSliders->setEnabled(ui->m_slidersSpatial->isChecked());
    SetModified();
}

void SliderOptionsDialog::OnOK()
{
    AppEngine* engine = sliderPageEngine();
    if (!engine) {
        clearModified();
        return;
    }
    // A reference, so the assignments below change the engine's set directly.
    SliderData& sliders = engine->getCurrentSliderData();
    // The count is tried before the mode: a time-bound set ignores it.
    sliders.setNumSliders(static_cast<int32_t>(ui->m_editSpinNumSliders->value()));
    sliders.hideMiddleLabels = ui->m_hideMiddleLabels->isChecked();
    sliders.playTopLabels = ui->m_playTopLabels->isChecked();
    sliders.playBottomLabels = ui->m_playBottomLabels->isChecked();
    sliders.playbackPlay = ui->m_playbackPlaySliders->isChecked();
    sliders.showSliders = ui->m_showSliders->isChecked();
    sliders.drawOnlyUndertoneOctaves = ui->m_onlyUndertoneOctaves->isChecked();
    sliders.highlightNoteBoundaries = ui->m_highlightNoteBoundaries->isChecked();
    // Stands after the count for the opposite switch as well: when a fixed set becomes time-bound,
    // a count changed in the same apply is still taken, because the set is fixed until this line.
    sliders.setTemporal(!ui->m_slidersSpatial->isChecked());

    Options::QuillonOptions& options = engine->getOptions();
    // Off is left to disableSnapping instead of being written as 0, because 3 means off as well.
    // With none of the three buttons checked, as after an unknown stored mode, no branch runs and
    // the stored mode stays.
    if (ui->m_snapModeNone->isChecked())
        options.disableSnapping();
    else if (ui->m_snapModeTempered->isChecked())
        options.snapMode = 1;
    else if (ui->m_snapModePeak->isChecked())
        options.snapMode = 2;
    options.drawTransparentSliders = ui->m_transparentSliders->isChecked();
    // A stored 95 was shown as 90, so 90 is written here even if the user never touched the field.
    options.sliderTransparencyValue = static_cast<int32_t>(ui->m_editSpinSliderTransparency->value());
    options.remoteControlSingleSlider = ui->m_remoteControlSingleSlider->isChecked();
    options.playSlidersInStereo = ui->m_playStereo->isChecked();

    // Has to be tested before clearModified below. The records are already written at this point,
    // so the update finds the new values.
    if (isModified()) {
        // The next playback is prepared anew with the new playback switches.
        if (FileSession* session = engine->getActiveFileSession())
            session->clearSyncedFlags();
        engine->requestUpdate(4);
    }
    clearModified();
}
