/*
 * Ties a page of controls to a ToneGeneratorOptions record. loadData copies the record into the
 * controls and storeData copies them back; in between, the combo slots decide which boxes are
 * shown and what they mean, and edits stay in the controls. The overtone-number box and the factor
 * box each serve two fields, so the combo row beside them selects the field that is shown and
 * later stored. Separately, a single sounding piano tone sets the start of the pitch range through
 * rangeController. The record is used without a null test and must outlive the page.
 */
#include "ToolDialogs/ToneGeneratorDialog.h"
#include "Engine/AppEngine.h"
#include "Platform/DpiScale.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Widgets/FreqRangeWidgetController.h"
#include "ui_ToneGeneratorDialog.h"
#include <QCheckBox>
#include <QDebug>
#include <QGroupBox>
#include <QHideEvent>
#include <QThread>

namespace {

using Options::ToneGeneratorOptions;

// Limits of the overtone-number box in its two meanings.
constexpr double toneGenMaxOvertones = 100.0;
constexpr double toneGenMaxOvertoneHz = 24000.0;

// The pitch-movement rows in the order the combo lists them, each with the
// fundamentalType it stores.
struct ToneGenFundamentalRow
{
    // Kept untranslated; initControls translates it when it fills the combo.
    const char* text;
    // Stored as the row's item data, so the rows can be reordered without changing what a saved
    // record means.
    int type;
};
const ToneGenFundamentalRow toneGenFundamentalRows[] = {
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Constant Pitch"), ToneGeneratorOptions::ConstantPitch},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Single Step"), ToneGeneratorOptions::SingleStep},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Major triad"), ToneGeneratorOptions::MajorTriad},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Major scale"), ToneGeneratorOptions::MajorScale},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Minor triad"), ToneGeneratorOptions::MinorTriad},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Minor scale"), ToneGeneratorOptions::MinorScale},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Fifth + Fourth"), ToneGeneratorOptions::FifthFourth},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Sweep (linear)"), ToneGeneratorOptions::LinearSweep},
    {QT_TRANSLATE_NOOP("ToneGeneratorDialog", "Sweep (log)"), ToneGeneratorOptions::LogSweep},
};

// Pitch movements that step through notes, with a transition between them.
bool toneGenIsStepped(int type)
{
    // The range test leans on the numeric order of the enum. A new stepped type placed outside
    // SingleStep to MinorTriad needs its own test, as FifthFourth has.
    return (type >= ToneGeneratorOptions::SingleStep && type <= ToneGeneratorOptions::MinorTriad) ||
           type == ToneGeneratorOptions::FifthFourth;
}

QString toneGenRichTip(const QString& paragraphs)
{
    // The html wrapper makes Qt treat the tip as rich text, which it wraps over several lines. The
    // argument must already be markup.
    return QStringLiteral("<html><head/><body>%1</body></html>").arg(paragraphs);
}

void toneGenRetainSizeWhenHidden(QWidget* widget)
{
    if (!widget)
        return;
    // sizePolicy() returns a copy, so the change takes effect only once it is set back.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

// The order matters: the widgets must exist before the range controller and the links refer to
// them, and initControls comes last because it runs the slots, which use the linked boxes. Without
// an engine the dispatcher is null, a case takeSoundingTone tests for.
ToneGeneratorDialog::ToneGeneratorDialog(QWidget* parent, Options::ToneGeneratorOptions* options)
    : QWidget(parent),
      MidiInputSource(AppEngine::getCurrent() ? AppEngine::getCurrent()->getToneDispatcher() : nullptr, &toneOwner),
      ui(std::make_unique<Ui::ToneGeneratorDialog>()),
      options(options)
{
    ui->setupUi(this);
    // A tone notification from another thread arrives queued with the owner.
    qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");

    rangeController = std::make_unique<FreqRangeWidgetController>(
        nullptr, ui->m_minNoteCombo, ui->m_maxNoteCombo, ui->m_editSpinScaleMin, ui->m_editSpinScaleMinBtn,
        ui->m_editSpinScaleMax, ui->m_editSpinScaleMaxBtn, ui->m_octavesOnly);
    rangeController->initialize(options->fundamentalFrom, options->fundamentalTo);

    // The number row's handler links it again for its own meaning.
    ui->m_editSpinNumHarmonics->linkButton(ui->m_editSpinNumHarmonicsBtn, 1.0, toneGenMaxOvertoneHz,
                                           options->maxHarmonicFrequency, NumericEditSpinBox::Hertz, 0, 1.0, true);

    // The rows keep their places while these boxes come and go.
    for (QWidget* widget : {static_cast<QWidget*>(ui->m_editSpinNumHarmonics),
                            static_cast<QWidget*>(ui->m_editSpinNumHarmonicsBtn),
                            static_cast<QWidget*>(ui->m_editSpinLacunarity),
                            static_cast<QWidget*>(ui->m_editSpinLacunarityBtn),
                            static_cast<QWidget*>(ui->m_editSpinAmplitudeDBDelta),
                            static_cast<QWidget*>(ui->m_editSpinAmplitudeDBDeltaBtn)})
        toneGenRetainSizeWhenHidden(widget);

    if (DpiScale::instance()->getLogicalDpiY() < 100 && layout()) {
        QMargins margins = layout()->contentsMargins();
        margins.setTop(margins.top() - 1);
        layout()->setContentsMargins(margins);
    }

    ui->m_editSpinScaleTransition->linkButton(ui->m_editSpinScaleTransitionBtn, 0.0, 100.0,
                                              options->transitionFraction, NumericEditSpinBox::Percent, 0, 1.0, false);
    ui->m_editSpinLacunarity->linkButton(ui->m_editSpinLacunarityBtn, 0.0, 5.0, options->lacunarity,
                                         NumericEditSpinBox::NoUnit, 2, 0.01, false);
    ui->m_editSpinAmplitudeDBDelta->linkButton(ui->m_editSpinAmplitudeDBDeltaBtn, -32.0, 32.0,
                                               options->harmonicAmplitudeDelta, NumericEditSpinBox::Decibel, 2, 0.1,
                                               false);
    ui->m_editSpinBreathiness->linkButton(ui->m_editSpinBreathinessBtn, 0.0, 100.0, options->breathiness,
                                          NumericEditSpinBox::Percent, 2, 1.0, false);

    initControls();
}

// Defaulted here, where the headers of the Ui class and the range controller are included, because
// the unique_ptrs need complete types to delete them.
ToneGeneratorDialog::~ToneGeneratorDialog() = default;

// Fills the combos first and connects them afterwards, so the index changes caused by adding rows
// do not run slots on a half-filled page. The overtone and pitch-movement combos stay on their
// first rows until loadData selects the stored ones.
void ToneGeneratorDialog::initControls()
{
    // The row index is itself the stored waveformType, so these texts must keep the order of the
    // enum.
    ui->m_waveformTypeCombo->addItems({tr("Sine Wave"), tr("White Noise"), tr("Coherent Noise")});
    ui->m_waveformTypeCombo->setCurrentIndex(options->waveformType);

    // Here the type travels as item data, and the row index means nothing outside the combo.
    for (const ToneGenFundamentalRow& row : toneGenFundamentalRows)
        ui->m_fundamentalTypeCombo->addItem(tr(row.text), row.type);

    // In these three combos the row index is compared directly with enum values, so a row inserted
    // in the middle would shift the meaning of those after it.
    ui->m_overtoneNumberCombo->addItems({tr("Specify amount:"), tr("Up to maximum"), tr("Up to frequency:")});
    ui->m_overtoneSpacingCombo->addItems(
        {tr("Harmonic Series"), tr("Octaves"), tr("Multiply by:"), tr("Fundamental factor:")});
    ui->m_overtoneAmplitudeCombo->addItems(
        {tr("Tilt (dB/Octave):"), tr("dB/Overtone:"), tr("Half intensity/Octave")});
    ui->m_overtoneNumberCombo->setCurrentIndex(0);
    ui->m_overtoneSpacingCombo->setCurrentIndex(0);
    ui->m_overtoneAmplitudeCombo->setCurrentIndex(0);

    // The overtone group's box and the noise page's box are one setting.
    ui->m_applyFormantFilter->setChecked(options->applyFormantFilter);
    ui->m_applyFormantFilter2->setChecked(options->applyFormantFilter);
    ui->m_applyFormantFilter2->setToolTip(ui->m_applyFormantFilter->toolTip());
    // The two connections do not loop: setChecked emits toggled only when the state changes, so
    // the echo from the second box ends at the first.
    connect(ui->m_applyFormantFilter, &QCheckBox::toggled, ui->m_applyFormantFilter2, &QCheckBox::setChecked);
    connect(ui->m_applyFormantFilter2, &QCheckBox::toggled, ui->m_applyFormantFilter, &QCheckBox::setChecked);

    // currentIndexChanged is overloaded in Qt 5, so the int version must be named. The slots take
    // no argument and read the combo themselves.
    const auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui->m_waveformTypeCombo, changed, this, &ToneGeneratorDialog::onChangeWaveformType);
    connect(ui->m_fundamentalTypeCombo, changed, this, &ToneGeneratorDialog::onChangeFundamentalType);
    connect(ui->m_overtoneNumberCombo, changed, this, &ToneGeneratorDialog::onChangeOvertoneNumberType);
    connect(ui->m_overtoneSpacingCombo, changed, this, &ToneGeneratorDialog::onChangeOvertoneSpacingType);
    connect(ui->m_overtoneAmplitudeCombo, changed, this, &ToneGeneratorDialog::onChangeOvertoneAmplitudeType);
    // The slot is needed on each edit too: going from 1 to 2 overtones enables the spacing and
    // amplitude controls.
    connect(ui->m_editSpinNumHarmonics, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToneGeneratorDialog::validateOvertoneNumber);

    // The rows were chosen before the connections existed, so no slot has run yet; these calls
    // bring visibility, limits and enabling into line with them.
    onChangeOvertoneNumberType();
    onChangeOvertoneSpacingType();
    applyAmplitudeRule();
    onChangeFundamentalType();
    onChangeWaveformType();
}

QCheckBox* ToneGeneratorDialog::getApplyFormantFilterBox() const
{
    return ui->m_applyFormantFilter;
}

QGroupBox* ToneGeneratorDialog::getPitchGroup() const
{
    return ui->m_scaleRange_groupBox;
}

// Undoes the fixed size that hideEvent gives the Pitch group. It must run before rows in the group
// are shown or hidden, or the group could not grow or shrink with them.
void ToneGeneratorDialog::releasePitchGroupSize()
{
    // Qt takes the largest size as minimum 0 and maximum unlimited.
    ui->m_scaleRange_groupBox->setFixedSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void ToneGeneratorDialog::onChangeWaveformType()
{
    qDebug() << "ToneGeneratorDialog::onChangeWaveformType";
    // White noise has neither pitch nor overtones, only "Apply Resonances";
    // the spacer then takes the Pitch group's room.
    const bool whiteNoise = ui->m_waveformTypeCombo->currentIndex() == ToneGeneratorOptions::WhiteNoise;
    ui->m_waveformSpacer->changeSize(20, 6, QSizePolicy::Minimum,
                                     whiteNoise ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // Changing a spacer's size does not by itself make the layout compute again.
    if (layout())
        layout()->invalidate();
    ui->m_scaleRange_groupBox->setVisible(!whiteNoise);
    // Each page has its own resonance box; initControls keeps the two equal, so switching pages
    // does not change the setting.
    ui->m_stackedWidget->setCurrentWidget(whiteNoise ? ui->page_2 : ui->page);
}

void ToneGeneratorDialog::onChangeFundamentalType()
{
    qDebug() << "ToneGeneratorDialog::onChangeFundamentalType";
    releasePitchGroupSize();
    const int type = ui->m_fundamentalTypeCombo->currentData().toInt();
    // Three cases result: Single Step shows the transition controls and the range's end, Sweep
    // (linear) just the range's end, and Constant Pitch neither, leaving the start note alone.
    const bool stepped = toneGenIsStepped(type);
    ui->m_smoothnessLabel->setVisible(stepped);
    ui->m_editSpinScaleTransition->setVisible(stepped);
    ui->m_returnToStart->setVisible(stepped);

    // A constant pitch has no end to its range.
    const bool moving = type != ToneGeneratorOptions::ConstantPitch;
    ui->m_fromLabel->setVisible(moving);
    ui->m_toLabel->setVisible(moving);
    ui->m_maxNoteCombo->setVisible(moving);
    ui->m_editSpinScaleMax->setVisible(moving);
    ui->m_octavesOnly->setVisible(moving);
}

void ToneGeneratorDialog::onChangeOvertoneNumberType()
{
    qDebug() << "ToneGeneratorDialog::onChangeOvertoneNumberType";
    // The box shows the stored value of its new meaning, never what was
    // typed under the old one.
    NumericEditSpinBox* box = ui->m_editSpinNumHarmonics;
    // Each visible case links the box anew, because limits, unit and source field change together:
    // 1 to 100 without a unit from numHarmonics, or 1 to 24000 Hz from maxHarmonicFrequency. The
    // caller must have stored an edit that is to survive the change of row.
    switch (ui->m_overtoneNumberCombo->currentIndex()) {
    case ToneGeneratorOptions::SpecifyAmount:
        box->setVisible(true);
        box->setToolTip(ui->m_overtoneNumberCombo->toolTip());
        box->linkButton(ui->m_editSpinNumHarmonicsBtn, 1.0, toneGenMaxOvertones, options->numHarmonics,
                        NumericEditSpinBox::NoUnit, 0, 1.0, false);
        break;
    case ToneGeneratorOptions::UpToMaximum:
        box->setVisible(false);
        break;
    case ToneGeneratorOptions::UpToFrequency:
        box->setVisible(true);
        box->setToolTip(toneGenRichTip(
            QStringLiteral("<p>%1</p>")
                .arg(tr("Add overtones up to this frequency (or half the sampling rate, whichever is lower)."))));
        box->linkButton(ui->m_editSpinNumHarmonicsBtn, 1.0, toneGenMaxOvertoneHz, options->maxHarmonicFrequency,
                        NumericEditSpinBox::Hertz, 0, 1.0, true);
        break;
    default:
        break;
    }
    // Called directly because the box's valueChanged may not fire. With an amount of 1 the
    // overtone controls are disabled, and moving to "Up to maximum" must enable them although the
    // value stays 1.
    validateOvertoneNumber();
}

void ToneGeneratorDialog::validateOvertoneNumber()
{
    // With an amount of 1 there is no second partial to space or weaken, so the controls for both
    // are disabled. The box's value counts in the first row alone; the other two enable the
    // controls whatever it holds.
    const bool severalPartials = ui->m_overtoneNumberCombo->currentIndex() != ToneGeneratorOptions::SpecifyAmount ||
                                 ui->m_editSpinNumHarmonics->value() > 1.0;
    ui->m_overtoneSpacingCombo->setEnabled(severalPartials);
    ui->m_editSpinLacunarity->setEnabled(severalPartials);
    ui->m_overtoneAmplitudeCombo->setEnabled(severalPartials);
    ui->m_editSpinAmplitudeDBDelta->setEnabled(severalPartials);
}

void ToneGeneratorDialog::onChangeOvertoneSpacingType()
{
    qDebug() << "ToneGeneratorDialog::onChangeOvertoneSpacingType";
    NumericEditSpinBox* box = ui->m_editSpinLacunarity;
    const int row = ui->m_overtoneSpacingCombo->currentIndex();
    // Harmonic Series and Octaves need no factor. A combo without a chosen row (-1) ends here as
    // well.
    if (row != ToneGeneratorOptions::MultiplyBy && row != ToneGeneratorOptions::FundamentalFactor) {
        box->setVisible(false);
        return;
    }
    const QString mathematically = tr("In mathematical terms:");
    double value = 0.0;
    // The same box feeds two different formulas. With a fundamental of 100 Hz, multiplying by 2.0
    // gives 100, 200, 400 and 800 Hz, while a fundamental factor of 1.0 gives 100, 200, 300 and
    // 400 Hz. Each has its own field, so changing the row does not carry a factor over.
    if (row == ToneGeneratorOptions::MultiplyBy) {
        box->setToolTip(toneGenRichTip(
            QStringLiteral("<p>%1</p><p>%2<br/><code>frequency(n)&nbsp;=&nbsp;factor*frequency(n-1)</code></p>")
                .arg(tr("Each overtone will have the frequency of its predecessor multiplied by the entered factor. "
                        "If the factor is 2.0, this is the same as selecting Octaves."),
                     mathematically)));
        value = options->lacunarity;
    } else {
        box->setToolTip(toneGenRichTip(
            QStringLiteral("<p>%1</p><p>%2<br/><code>frequency(n)&nbsp;=&nbsp;n*factor*fundamental</code></p>")
                .arg(tr("Each overtone will have the frequency of the fundamental, multiplied by a factor and by "
                        "the number of the overtone. If the factor is 1.0, this will generate the harmonic series. "
                        "In other words, the factor sets the distance between consecutive overtones."),
                     mathematically)));
        value = options->addFactor;
    }
    box->setVisible(true);
    // Linked again on each change of row: the limits are the same for both meanings, but the value
    // now comes from the other field.
    box->linkButton(ui->m_editSpinLacunarityBtn, 0.0, 5.0, value, NumericEditSpinBox::NoUnit, 2, 0.01, false);
}

void ToneGeneratorDialog::onChangeOvertoneAmplitudeType()
{
    qDebug() << "ToneGeneratorDialog::onChangeOvertoneAmplitudeType";
    applyAmplitudeRule();
}

// Shared by the slot, initControls and loadData. Unlike the number and factor boxes, this one is
// not linked again, since both dB rows use the same limits and the same field,
// harmonicAmplitudeDelta.
void ToneGeneratorDialog::applyAmplitudeRule()
{
    const int row = ui->m_overtoneAmplitudeCombo->currentIndex();
    if (row < 0)
        return;
    // An unstored edit of the step is dropped: the box shows the record.
    if (row == ToneGeneratorOptions::TiltPerOctave || row == ToneGeneratorOptions::DbPerOvertone) {
        ui->m_editSpinAmplitudeDBDelta->setVisible(true);
        ui->m_editSpinAmplitudeDBDelta->setValue(options->harmonicAmplitudeDelta);
    } else {
        ui->m_editSpinAmplitudeDBDelta->setVisible(false);
    }
}

// Sets the rows before the values that depend on them, then refreshes the overtone boxes
// explicitly. Edits not yet stored are overwritten. Because the first overtone slots run while
// later rows still hold old choices, the page is consistent only at the end.
void ToneGeneratorDialog::loadData()
{
    qDebug() << "ToneGeneratorDialog::loadData";
    releasePitchGroupSize();
    // The combo changes run their slots, so visibility follows the rows.
    ui->m_waveformTypeCombo->setCurrentIndex(options->waveformType);
    // An unknown type gives -1, and the combo then keeps its present row instead of being emptied.
    const int fundamentalRow = ui->m_fundamentalTypeCombo->findData(options->fundamentalType);
    if (fundamentalRow >= 0)
        ui->m_fundamentalTypeCombo->setCurrentIndex(fundamentalRow);
    ui->m_editSpinScaleTransition->setValue(options->transitionFraction);
    ui->m_returnToStart->setChecked(options->returnToStart);
    ui->m_octavesOnly->setChecked(options->limitToOneOctave);
    rangeController->setFrequencies(options->fundamentalFrom, options->fundamentalTo);
    ui->m_editSpinBreathiness->setValue(options->breathiness);

    ui->m_overtoneNumberCombo->setCurrentIndex(options->overtoneNumberType);
    ui->m_overtoneSpacingCombo->setCurrentIndex(options->overtoneSpacingType);
    ui->m_overtoneAmplitudeCombo->setCurrentIndex(options->overtoneAmplitudeType);
    // setCurrentIndex emits nothing when the row is already chosen. If the row stays on "Specify
    // amount" while numHarmonics went from 4 to 8, it is this call that shows the 8.
    onChangeOvertoneNumberType();
    onChangeOvertoneSpacingType();
    applyAmplitudeRule();

    // With signals blocked the mirroring between the boxes does not run, so both must be set here.
    // The blockers last until the function returns.
    const QSignalBlocker blockFirst(ui->m_applyFormantFilter);
    const QSignalBlocker blockSecond(ui->m_applyFormantFilter2);
    ui->m_applyFormantFilter->setChecked(options->applyFormantFilter);
    ui->m_applyFormantFilter2->setChecked(options->applyFormantFilter);
}

// Writes the choice of each combo before the values that depend on it, because the boxes with two
// meanings are stored by the type now in the record. Fields belonging to rows not chosen keep
// their earlier values.
void ToneGeneratorDialog::storeData()
{
    qDebug() << "ToneGeneratorDialog::storeData";
    // A row of -1 (no row) or item data out of range reaches the setters as
    // a huge unsigned value, which they ignore.
    options->setWaveformType(static_cast<unsigned>(ui->m_waveformTypeCombo->currentIndex()));
    const QVariant fundamental = ui->m_fundamentalTypeCombo->currentData();
    options->setFundamentalType(static_cast<unsigned>(fundamental.isValid() ? fundamental.toInt() : -1));
    options->transitionFraction = ui->m_editSpinScaleTransition->value();
    options->returnToStart = ui->m_returnToStart->isChecked();
    // The range comes from the controller, which looks after the note combos and the frequency
    // boxes together, not from a single box.
    options->setFundamentalFrom(rangeController->lower);
    options->setFundamentalTo(rangeController->upper);
    options->limitToOneOctave = ui->m_octavesOnly->isChecked();
    options->breathiness = ui->m_editSpinBreathiness->value();

    options->setOvertoneNumberType(static_cast<unsigned>(ui->m_overtoneNumberCombo->currentIndex()));
    const auto wholeNumber = static_cast<int32_t>(ui->m_editSpinNumHarmonics->value());
    // With "Up to frequency" and 5000 in the box, maxHarmonicFrequency becomes 5000 and
    // numHarmonics stays as it was. "Up to maximum" hides the box, so its value goes nowhere.
    if (options->overtoneNumberType == ToneGeneratorOptions::SpecifyAmount)
        options->numHarmonics = wholeNumber;
    else if (options->overtoneNumberType == ToneGeneratorOptions::UpToFrequency)
        options->maxHarmonicFrequency = wholeNumber;

    options->setOvertoneSpacingType(static_cast<unsigned>(ui->m_overtoneSpacingCombo->currentIndex()));
    // The choice must match onChangeOvertoneSpacingType, which filled the box from the same field.
    // For the two rows without a factor the hidden box is ignored.
    if (options->overtoneSpacingType == ToneGeneratorOptions::MultiplyBy)
        options->lacunarity = ui->m_editSpinLacunarity->value();
    else if (options->overtoneSpacingType == ToneGeneratorOptions::FundamentalFactor)
        options->addFactor = ui->m_editSpinLacunarity->value();

    options->setOvertoneAmplitudeType(static_cast<unsigned>(ui->m_overtoneAmplitudeCombo->currentIndex()));
    // Leans on both dB rules standing before HalfPerOctave in the enum. Those are the rows for
    // which applyAmplitudeRule shows the box.
    if (options->overtoneAmplitudeType < ToneGeneratorOptions::HalfPerOctave)
        options->harmonicAmplitudeDelta = ui->m_editSpinAmplitudeDBDelta->value();

    // Asked of the page rather than the screen: the page may sit on a tab
    // that is not shown. The two boxes are kept equal in any case.
    const bool overtonePageShown = ui->m_applyFormantFilter->isVisibleTo(this);
    options->applyFormantFilter =
        overtonePageShown ? ui->m_applyFormantFilter->isChecked() : ui->m_applyFormantFilter2->isChecked();
}

// Pins the Pitch group to its present size, so layout work on the hidden page cannot alter it;
// releasePitchGroupSize lifts this in loadData and when the pitch movement changes. Under white
// noise the group is hidden already and is not pinned.
void ToneGeneratorDialog::hideEvent(QHideEvent* event)
{
    if (ui->m_scaleRange_groupBox->isVisible())
        ui->m_scaleRange_groupBox->setFixedSize(ui->m_scaleRange_groupBox->size());
    QWidget::hideEvent(event);
}

// May be called from a thread other than the GUI's. Widgets may be touched only in their own
// thread, so the work is then queued to it; since this is the context object, Qt drops the call if
// the dialog is destroyed first. The queued call reads the tones sounding when it runs, not those
// at the time of the notice.
void ToneGeneratorDialog::onTonesChanged(ToneSelectionOwner* /*selectionOwner*/, TonePlayer::ToneGroup groupID)
{
    if (groupID != ToneGroups::piano)
        return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { takeSoundingTone(); }, Qt::QueuedConnection);
        return;
    }
    takeSoundingTone();
}

void ToneGeneratorDialog::takeSoundingTone()
{
    if (!dispatcher)
        return;
    // One key held: its note starts the range. Chords and silence leave it.
    const ToneEntryList& tones = dispatcher->getTones(nullptr, ToneGroups::piano);
    // Also guards front(), which must not be called on an empty list. Holding a second key makes
    // the size 2, so the range keeps the start taken from the first.
    if (tones.size() != 1)
        return;
    rangeController->setOneFrequency(tones.front().frequency, true);
}
