/*
 * Shows and edits the level, the vibrato, the tremolo and the noise of six targets in the tone
 * options. loadData fills the controls and storeData writes back the level, vibrato and tremolo,
 * while the noise boxes write on every change. Five noise boxes serve all targets, and
 * options->selectedNoiseTarget decides whose settings they show and receive. A new list selection
 * therefore first moves that number and then refills the boxes with their signals blocked, because
 * an unblocked box would write into the options while it is only being shown.
 */
#include "ToolDialogs/ToneGeneratorDialog2.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ui_ToneGeneratorDialog2.h"
#include <QDebug>
#include <QEvent>
#include <QListWidget>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <array>
#include <vector>

namespace {

using Options::ToneGeneratorOptions;

// The names of the magnitude types; the type box offers the first two.
const char* const toneGenMagnitudeNames[] = {
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Normalize after filter"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Normalize before filter"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Don't normalize"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Sweep (linear)"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Sweep (log)"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Follow fundamental"),
};
// A record can hold a type beyond these two. findData then returns -1 in loadData and the box is
// left alone.
constexpr int toneGenOfferedMagnitudeTypes = 2;

// The noise targets by number (the list row and the item's user data).
const char* const toneGenNoiseTargetNames[ToneGeneratorOptions::noiseTargetCount] = {
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Fundamental Frequency"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "Fundamental Amplitude"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "FM Frequency"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "FM Amplitude"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "AM Frequency"),
    QT_TRANSLATE_NOOP("ToneGeneratorDialog2", "AM Amplitude"),
};

Qt::CheckState toneGenCheckState(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// Fills the lists, gives each box its range and button, and connects the signals last, so that
// none of the values set during the build reaches a handler.
ToneGeneratorDialog2::ToneGeneratorDialog2(QWidget* parent, Options::ToneGeneratorOptions* options)
    : QWidget(parent), ui(std::make_unique<Ui::ToneGeneratorDialog2>()), options(options)
{
    ui->setupUi(this);
    ui->m_editSpinMagnitudeMin->setToolTip(ui->m_magnitudeTypeCombo->toolTip());
    ui->m_editSpinMagnitudeMax->setToolTip(ui->m_magnitudeTypeCombo->toolTip());
    // The list gets its font before its fixed size is worked out below, since the size hints
    // depend on the font.
    QFont listFont = ui->m_noiseTarget->font();
    listFont.setPointSize(9);
    ui->m_noiseTarget->setFont(listFont);

    // The type number travels as the item's data. loadData searches for it and storeData reads it
    // back, so neither depends on the row an entry stands in.
    for (int type = 0; type < toneGenOfferedMagnitudeTypes; ++type)
        ui->m_magnitudeTypeCombo->addItem(tr(toneGenMagnitudeNames[type]), type);

    // Items must be added in target order and stay unsorted. The check flags go by the item's
    // data, but loadData and onCurrentNoiseTargetChanged use the row itself as the target number.
    for (int target = 0; target < ToneGeneratorOptions::noiseTargetCount; ++target) {
        // An item built with the list as its parent adds itself at the end and belongs to the
        // list, so nothing here deletes it.
        auto* item = new QListWidgetItem(tr(toneGenNoiseTargetNames[target]), ui->m_noiseTarget);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(toneGenCheckState(options->noiseParams[target].enabled));
        item->setData(Qt::UserRole, target);
    }
    // Without a scroll bar the list has to be tall enough for every row. With a row hint of 18
    // pixels and six targets the height below is (18 + 2) * 6 = 120 pixels.
    ui->m_noiseTarget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->m_noiseTarget->setFixedWidth(ui->m_noiseTarget->sizeHintForColumn(0) + 5);
    ui->m_noiseTarget->setFixedHeight((ui->m_noiseTarget->sizeHintForRow(0) + 2) * ui->m_noiseTarget->count());

    ui->m_editSpinMagnitudeMin->linkButton(ui->m_editSpinMagnitudeMinBtn, -100.0, 0.0, 0.0,
                                           NumericEditSpinBox::Decibel, 0, 1.0, false);
    ui->m_editSpinMagnitudeMax->linkButton(ui->m_editSpinMagnitudeMaxBtn, -100.0, 0.0, 0.0,
                                           NumericEditSpinBox::Decibel, 0, 1.0, false);
    ui->m_editSpinVibratoFrequency->linkButton(ui->m_editSpinVibratoFrequencyBtn, 0.0, 20.0,
                                               options->vibratoFrequency, NumericEditSpinBox::Hertz, 2, 0.1, false);
    ui->m_editSpinVibratoAmplitude->linkButton(ui->m_editSpinVibratoAmplitudeBtn, 0.0, 200.0,
                                               options->vibratoAmplitude, NumericEditSpinBox::Cent, 0, 1.0, false);
    ui->m_editSpinTremoloFrequency->linkButton(ui->m_editSpinTremoloFrequencyBtn, 0.0, 20.0,
                                               options->tremoloFrequency, NumericEditSpinBox::Hertz, 2, 1.0, true);
    ui->m_editSpinTremoloAmplitude->linkButton(ui->m_editSpinTremoloAmplitudeBtn, 0.0, 100.0,
                                               options->tremoloAmplitude, NumericEditSpinBox::Decibel, 2, 1.0, true);
    // The noise boxes start from plain numbers rather than from the options, because
    // showCurrentNoiseParam fills them once a target is shown.
    ui->m_editSpinNoiseFrequency->linkButton(ui->m_editSpinNoiseFrequencyBtn, 0.0, 1000.0, 0.0,
                                             NumericEditSpinBox::Hertz, 2, 1.0, true);
    ui->m_editSpinNoiseAmplitude->linkButton(ui->m_editSpinNoiseAmplitudeBtn, 0.0, 400.0, 0.0,
                                             NumericEditSpinBox::Percent, 2, 0.1, false);
    ui->m_editSpinNumHarmonics->linkButton(ui->m_editSpinNumHarmonicsBtn, 1.0, 20.0, 0.0, NumericEditSpinBox::NoUnit,
                                           0, 1.0, false);
    ui->m_editSpinLacunarity->linkButton(ui->m_editSpinLacunarityBtn, 0.0, 10.0, 0.0, NumericEditSpinBox::NoUnit, 2,
                                         0.1, false);
    // Narrower than the form's -50..50.
    ui->m_editSpinAmplitudeDBDelta->linkButton(ui->m_editSpinAmplitudeDBDeltaBtn, -32.0, 32.0, 0.0,
                                               NumericEditSpinBox::Decibel, 2, 1.0, false);

    // The slot takes no index: it reads the type from the current item's data, which lets loadData
    // call it directly too.
    connect(ui->m_magnitudeTypeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToneGeneratorDialog2::onChangeMagnitudeType);
    connect(ui->m_noiseTarget, &QListWidget::currentItemChanged, this,
            &ToneGeneratorDialog2::onCurrentNoiseTargetChanged);
    connect(ui->m_noiseTarget, &QListWidget::itemClicked, this, &ToneGeneratorDialog2::onItemClicked);
    // One handler serves all five boxes and writes all five values together, so the boxes must
    // show one and the same target whenever any of them signals.
    for (NumericEditSpinBox* box : {ui->m_editSpinNoiseFrequency, ui->m_editSpinNoiseAmplitude,
                                    ui->m_editSpinNumHarmonics, ui->m_editSpinLacunarity,
                                    ui->m_editSpinAmplitudeDBDelta})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &ToneGeneratorDialog2::onChangeCurrentNoiseValues);
    // This box has two handlers. Slots run in the order of their connection, so the options hold
    // the new count before the dependent boxes are switched.
    connect(ui->m_editSpinNumHarmonics, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToneGeneratorDialog2::onChangeNumOvertones);
}

// Defined here, where the generated Ui class is complete, because the unique_ptr needs the full
// type to delete it.
ToneGeneratorDialog2::~ToneGeneratorDialog2() = default;

// Can be called repeatedly. Qt sends no change signal when the type or the list item is already
// the current one, so the handlers' work is also done by direct calls below.
void ToneGeneratorDialog2::loadData()
{
    qDebug() << "ToneGeneratorDialog2::loadData";
    // Types the box does not offer leave it on its entry.
    const int typeRow = ui->m_magnitudeTypeCombo->findData(options->magnitudeType);
    // findData gives -1 when no entry carries the type.
    if (typeRow >= 0)
        ui->m_magnitudeTypeCombo->setCurrentIndex(typeRow);
    ui->m_editSpinMagnitudeMin->setValue(options->fromMagnitude);
    ui->m_editSpinMagnitudeMax->setValue(options->toMagnitude);

    // A modulation without rate or depth loads switched off; its boxes keep
    // what they show.
    const bool vibrato = options->useVibrato && options->vibratoFrequency > 0.0 && options->vibratoAmplitude > 0.0;
    // A record with useVibrato set, 5 Hz and a depth of 0 leaves the group unchecked, and the next
    // storeData then writes useVibrato as false.
    ui->m_groupBox_Vibrato->setChecked(vibrato);
    if (vibrato) {
        ui->m_editSpinVibratoFrequency->setValue(options->vibratoFrequency);
        ui->m_editSpinVibratoAmplitude->setValue(options->vibratoAmplitude);
    }
    const bool tremolo = options->useTremolo && options->tremoloFrequency > 0.0 && options->tremoloAmplitude > 0.0;
    ui->m_groupBox_Tremolo->setChecked(tremolo);
    if (tremolo) {
        ui->m_editSpinTremoloFrequency->setValue(options->tremoloFrequency);
        ui->m_editSpinTremoloAmplitude->setValue(options->tremoloAmplitude);
    }
    // Needed even after setCurrentIndex, which stays silent when the row does not change. The
    // level boxes would otherwise keep the visibility they had.
    onChangeMagnitudeType();

    // Setting a check state raises itemChanged, which is not connected here. Only clicks reach
    // onItemClicked, so this loop does not write the flags back.
    for (int row = 0; row < ui->m_noiseTarget->count(); ++row) {
        QListWidgetItem* item = ui->m_noiseTarget->item(row);
        item->setCheckState(toneGenCheckState(options->noiseParams[item->data(Qt::UserRole).toInt()].enabled));
    }
    // item() returns null for a row outside the list, such as -1, and the current item then stays
    // as it is.
    if (QListWidgetItem* selected = ui->m_noiseTarget->item(options->selectedNoiseTarget))
        ui->m_noiseTarget->setCurrentItem(selected);
    // Covers the case where the wanted item was already current, so that no selection handler ran,
    // although the options may have changed since.
    showCurrentNoiseParam();
}

void ToneGeneratorDialog2::storeData()
{
    qDebug() << "ToneGeneratorDialog2::storeData";
    const QVariant type = ui->m_magnitudeTypeCombo->currentData();
    // With no current entry the data is invalid, and toInt() alone would give 0, which is a real
    // type number. The -1 turns into the largest unsigned value instead, which is out of range for
    // the setter.
    options->setMagnitudeType(static_cast<unsigned>(type.isValid() ? type.toInt() : -1));
    options->fromMagnitude = ui->m_editSpinMagnitudeMin->value();
    options->toMagnitude = ui->m_editSpinMagnitudeMax->value();
    // The rate and depth are stored whether or not the group is checked, so a modulation that is
    // switched off still leaves its numbers in the options.
    options->useVibrato = ui->m_groupBox_Vibrato->isChecked();
    options->vibratoFrequency = ui->m_editSpinVibratoFrequency->value();
    options->vibratoAmplitude = ui->m_editSpinVibratoAmplitude->value();
    options->useTremolo = ui->m_groupBox_Tremolo->isChecked();
    options->tremoloFrequency = ui->m_editSpinTremoloFrequency->value();
    options->tremoloAmplitude = ui->m_editSpinTremoloAmplitude->value();
}

bool ToneGeneratorDialog2::eventFilter(QObject* watched, QEvent* event)
{
    // The casts below rely on the event type tested just before them.
    if (watched == ui->m_magnitudeTypeCombo && event) {
        if (event->type() == QEvent::Move)
            qDebug() << "ToneGeneratorDialog2::eventFilter" << event->type()
                     << static_cast<QMoveEvent*>(event)->pos();
        else if (event->type() == QEvent::Resize)
            qDebug() << "ToneGeneratorDialog2::eventFilter" << event->type()
                     << static_cast<QResizeEvent*>(event)->size();
    }
    // False lets the event go on to the watched object.
    return false;
}

// The first level box has two roles: the single target level when normalizing, then labelled
// "To:", and the start of a moving level, then labelled "From:". A normalizing type therefore has
// its target in fromMagnitude.
void ToneGeneratorDialog2::onChangeMagnitudeType()
{
    qDebug() << "ToneGeneratorDialog2::onChangeMagnitudeType";
    const int type = ui->m_magnitudeTypeCombo->currentData().toInt();
    if (type == ToneGeneratorOptions::NormalizeAfterFilter || type == ToneGeneratorOptions::NormalizeBeforeFilter) {
        // One target level.
        ui->m_editSpinMagnitudeMin->setVisible(true);
        ui->m_editSpinMagnitudeMax->setVisible(false);
        ui->m_magnitudeFromLabel->setText(tr("To:"));
        ui->m_magnitudeFromLabel->setVisible(true);
        ui->m_magnitudeToLabel->setVisible(false);
    } else if (type == ToneGeneratorOptions::DontNormalize) {
        // Hidden boxes keep their values, and storeData writes them all the same.
        ui->m_editSpinMagnitudeMin->setVisible(false);
        ui->m_editSpinMagnitudeMax->setVisible(false);
        ui->m_magnitudeFromLabel->setVisible(false);
        ui->m_magnitudeToLabel->setVisible(false);
    } else {
        // A level that moves from one value to another.
        ui->m_editSpinMagnitudeMin->setVisible(true);
        ui->m_editSpinMagnitudeMax->setVisible(true);
        ui->m_magnitudeFromLabel->setText(tr("From:"));
        ui->m_magnitudeFromLabel->setVisible(true);
        ui->m_magnitudeToLabel->setVisible(true);
    }
}

// The selected number has to change before showCurrentNoiseParam runs, because that method looks
// up the settings by it.
void ToneGeneratorDialog2::onCurrentNoiseTargetChanged(QListWidgetItem* current, QListWidgetItem* /*previous*/)
{
    qDebug() << "ToneGeneratorDialog2::onCurrentNoiseTargetChanged";
    // The current item is null when the list loses its selection, for instance when it is cleared.
    // The old target then stays selected.
    if (!current)
        return;
    // One bold line per word of the target's name.
    QString name = current->text();
    name.replace(QLatin1Char(' '), QStringLiteral("<br/>"));
    ui->m_noiseTargetLabel->setText(QStringLiteral("<b>%1</b>").arg(name));
    const int row = ui->m_noiseTarget->currentRow();
    if (row >= 0)
        options->selectedNoiseTarget = row;
    showCurrentNoiseParam();
}

// Reads the settings through options->selectedNoiseTarget, not through the list, so that number
// must be up to date before the call.
void ToneGeneratorDialog2::showCurrentNoiseParam()
{
    const NoiseParam& param = options->getSelectedNoiseParams();
    const std::array<NumericEditSpinBox*, 5> boxes = {ui->m_editSpinNoiseFrequency, ui->m_editSpinNoiseAmplitude,
                                                      ui->m_editSpinNumHarmonics, ui->m_editSpinLacunarity,
                                                      ui->m_editSpinAmplitudeDBDelta};
    const std::array<double, 5> values = {param.frequency, param.amplitude, double(param.numOvertones),
                                          param.lacunarity, param.dbDelta};
    // The blocks last until the method returns. If the frequency box signalled while the others
    // still showed the previous target, onChangeCurrentNoiseValues would write that target's
    // amplitude, overtones and the rest into the new one.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(1 + 2 * boxes.size());
    blockers.emplace_back(ui->m_noiseTarget);
    for (NumericEditSpinBox* box : boxes) {
        blockers.emplace_back(box);
        if (box->linkedButton())
            blockers.emplace_back(box->linkedButton());
    }

    if (QListWidgetItem* current = ui->m_noiseTarget->currentItem())
        current->setCheckState(toneGenCheckState(param.enabled));
    for (size_t i = 0; i < boxes.size(); ++i) {
        // The box fits the value to its range, and the button gets the fitted one: a dB step of 40
        // shows as 32 on both. The options keep 40 until the next edit of a noise box.
        boxes[i]->setValue(values[i]);
        // The box's signal is blocked: move its slider by hand.
        boxes[i]->sendValueToButton(boxes[i]->value());
    }
    // Called directly because the blocked overtone box cannot run onChangeNumOvertones.
    enableOvertoneControls();
}

// A click anywhere on the row arrives here, not just one on the check mark. The state is read
// rather than toggled, so a click that leaves the mark alone writes the same flag again.
void ToneGeneratorDialog2::onItemClicked(QListWidgetItem* item)
{
    qDebug() << "ToneGeneratorDialog2::onItemClicked";
    if (!item)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    // Stored before the item is made current below. That selection runs showCurrentNoiseParam,
    // which sets the check mark from this flag and would clear it again if the flag were still the
    // old one.
    options->noiseParams[item->data(Qt::UserRole).toInt()].enabled = checked;
    // Switching a target on also shows its settings.
    if (checked)
        ui->m_noiseTarget->setCurrentItem(item);
}

// Copies all five boxes whichever of them changed, along with the check mark of the current item.
void ToneGeneratorDialog2::onChangeCurrentNoiseValues()
{
    qDebug() << "ToneGeneratorDialog2::onChangeCurrentNoiseValues";
    NoiseParam& param = options->getSelectedNoiseParams();
    const QListWidgetItem* current = ui->m_noiseTarget->currentItem();
    // Without a current item the target counts as switched off.
    param.enabled = current && current->checkState() == Qt::Checked;
    param.frequency = ui->m_editSpinNoiseFrequency->value();
    param.amplitude = ui->m_editSpinNoiseAmplitude->value();
    param.numOvertones = static_cast<int32_t>(ui->m_editSpinNumHarmonics->value());
    param.lacunarity = ui->m_editSpinLacunarity->value();
    param.dbDelta = ui->m_editSpinAmplitudeDBDelta->value();
}

void ToneGeneratorDialog2::onChangeNumOvertones()
{
    enableOvertoneControls();
}

// The limit is strict: 1 overtone disables both boxes and 2 enable them. A disabled box keeps its
// value, which onChangeCurrentNoiseValues still stores.
void ToneGeneratorDialog2::enableOvertoneControls()
{
    const bool severalOvertones = ui->m_editSpinNumHarmonics->value() > 1.0;
    ui->m_editSpinLacunarity->setEnabled(severalOvertones);
    ui->m_editSpinAmplitudeDBDelta->setEnabled(severalOvertones);
}
