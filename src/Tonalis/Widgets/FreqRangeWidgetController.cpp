/*
 * Keeps two note combo boxes, two frequency spin boxes and an optional octave button showing one
 * frequency range. A change in any box goes through setLowerEnd or setUpperEnd, which may move the
 * other end by an octave, and ends in setFrequencies. That stores both ends and refreshes all four
 * boxes with their signals blocked, so a refresh never comes back as a new edit. initialize has to
 * run first, since it fills the boxes and makes the connections. The range may run downwards, with
 * lower above upper.
 */
#include "Widgets/FreqRangeWidgetController.h"
#include "Analysis/FrequencyConversion.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Widgets/NoteComboFill.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Limits of the spin boxes only; setFrequencies does not hold the stored ends to them.
constexpr double lowestRangeHz = 0.1;
constexpr double highestRangeHz = 20000.0;

// The frequency of the note at a position of the all-notes list, under the
// current reference pitch; 0 for a position outside it.
double allNotesPositionFrequency(int position)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    // The position is checked before it becomes a size_t, where a negative one would turn into a
    // huge index.
    if (position < 0 || position >= int(notes.allNotesDescending.size()))
        return 0.0;
    return notes.noteFrequency(notes.allNotesDescending[size_t(position)]);
}

void linkRangeSpinBox(QDoubleSpinBox* spin, NumericEditButton* button, double value)
{
    if (!spin)
        return;
    auto* numeric = qobject_cast<NumericEditSpinBox*>(spin);
    // The linked form needs both the special spin box and its button; if either is missing, the
    // box is set up as a plain one.
    if (numeric && button) {
        numeric->linkButton(button, lowestRangeHz, highestRangeHz, value, NumericEditSpinBox::Hertz, 1, 1.0, true);
    } else {
        // Setting range and value would otherwise emit valueChanged for a mere set-up.
        const QSignalBlocker blocker(spin);
        spin->setDecimals(1);
        // The range must precede the value: a QDoubleSpinBox starts with a maximum of 99.99, so
        // 440 set first would be cut to that.
        spin->setRange(lowestRangeHz, highestRangeHz);
        spin->setValue(value);
        spin->setSingleStep(1.0);
        spin->setSuffix(QStringLiteral(" Hz"));
        // An end applies on every value change, and the other end may jump an
        // octave with it: the keystrokes of a number being typed must not
        // count as values of their own ("300" arriving as 3, 30, 300 would
        // leave the octave on the wrong side). NumericEditSpinBox is made so.
        spin->setKeyboardTracking(false);
    }
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

} // namespace

// Only stores the widgets; nothing reacts to the user until initialize has run.
FreqRangeWidgetController::FreqRangeWidgetController(QObject* parent, QComboBox* minNoteCombo,
                                                     QComboBox* maxNoteCombo, QDoubleSpinBox* minFreqSpin,
                                                     NumericEditButton* minFreqButton, QDoubleSpinBox* maxFreqSpin,
                                                     NumericEditButton* maxFreqButton, QAbstractButton* octavesOnly)
    : QObject(parent), m_minNoteCombo(minNoteCombo), m_maxNoteCombo(maxNoteCombo), m_minFreqButton(minFreqButton),
      m_maxFreqButton(maxFreqButton), m_minFreqSpin(minFreqSpin), m_maxFreqSpin(maxFreqSpin),
      m_octavesOnlyButton(octavesOnly)
{
}

void FreqRangeWidgetController::fillNoteCombo(QComboBox* combo, int position)
{
    fillNoteComboEntries(combo, FrequencyConverter::instance().allNotesDescending, true, position);
}

// Fills and links the boxes before connecting them, so the starting values do not run the slots.
// Each call adds the connections again, so call it once and use setFrequencies for later changes.
void FreqRangeWidgetController::initialize(double lowerHz, double upperHz)
{
    lower = lowerHz;
    upper = upperHz;
    const FrequencyConverter& notes = FrequencyConverter::instance();
    fillNoteCombo(m_minNoteCombo, notes.allNotesListIndex(lower));
    fillNoteCombo(m_maxNoteCombo, notes.allNotesListIndex(upper));
    linkRangeSpinBox(m_minFreqSpin, m_minFreqButton, lower);
    linkRangeSpinBox(m_maxFreqSpin, m_maxFreqButton, upper);

    if (m_minNoteCombo)
        connect(m_minNoteCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &FreqRangeWidgetController::OnCbnSelchangeNoteMin);
    if (m_maxNoteCombo)
        connect(m_maxNoteCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &FreqRangeWidgetController::OnCbnSelchangeNoteMax);
    if (m_minFreqSpin)
        connect(m_minFreqSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &FreqRangeWidgetController::OnEnKillfocusScaleMin);
    if (m_maxFreqSpin)
        connect(m_maxFreqSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &FreqRangeWidgetController::OnEnKillfocusScaleMax);
    // clicked, unlike toggled, is not emitted by setChecked, so code that sets the button's state
    // leaves the range alone.
    if (m_octavesOnlyButton)
        connect(m_octavesOnlyButton, &QAbstractButton::clicked, this, &FreqRangeWidgetController::onClickOctavesOnly);
}

// The ends are kept as given, while a plain spin box rounds to one decimal: 261.63 is stored and
// 261.6 shown.
void FreqRangeWidgetController::setFrequencies(double lowerHz, double upperHz)
{
    lower = lowerHz;
    upper = upperHz;
    const auto show = [](QDoubleSpinBox* spin, double hz) {
        if (!spin)
            return;
        // Without the blocker, showing one end would run its slot, which would call back into this
        // method.
        const QSignalBlocker blocker(spin);
        spin->setValue(hz);
    };
    show(m_minFreqSpin, lower);
    show(m_maxFreqSpin, upper);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    const auto choose = [](QComboBox* combo, int position) {
        if (!combo)
            return;
        const QSignalBlocker blocker(combo);
        // A negative position, meaning no entry for the frequency, selects the first entry.
        combo->setCurrentIndex(position < 0 ? 0 : position);
    };
    choose(m_minNoteCombo, notes.allNotesListIndex(lower));
    choose(m_maxNoteCombo, notes.allNotesListIndex(upper));
}

void FreqRangeWidgetController::setOneFrequency(double frequency, bool isLower)
{
    if (isLower)
        setLowerEnd(frequency);
    else
        setUpperEnd(frequency);
}

bool FreqRangeWidgetController::octavesOnly() const
{
    return m_octavesOnlyButton && m_octavesOnlyButton->isChecked();
}

// The two ends decide the direction differently: the lower end by how the
// range ran before, the upper end by where the new upper lies against the
// old lower.
void FreqRangeWidgetController::setLowerEnd(double frequency)
{
    double newUpper = upper;
    // With 200 to 400 stored, a new lower end of 300 gives 300 to 600; with 400 to 200 it gives
    // 300 to 150. Equal ends count as running upwards.
    if (octavesOnly())
        newUpper = lower <= upper ? 2.0 * frequency : frequency / 2.0;
    setFrequencies(frequency, newUpper);
}

void FreqRangeWidgetController::setUpperEnd(double frequency)
{
    double newLower = lower;
    // With an old lower end of 200, a new upper end of 300 gives 150 to 300, and one of 150 gives
    // 300 to 150. A new upper equal to the old lower halves the lower.
    if (octavesOnly())
        newLower = frequency >= lower ? frequency / 2.0 : 2.0 * frequency;
    setFrequencies(newLower, frequency);
}

void FreqRangeWidgetController::OnCbnSelchangeNoteMin()
{
    // A combo box without a selection reports -1, which must not be applied as a frequency of 0.
    if (m_minNoteCombo && m_minNoteCombo->currentIndex() >= 0)
        setLowerEnd(allNotesPositionFrequency(m_minNoteCombo->currentIndex()));
}

void FreqRangeWidgetController::OnCbnSelchangeNoteMax()
{
    if (m_maxNoteCombo && m_maxNoteCombo->currentIndex() >= 0)
        setUpperEnd(allNotesPositionFrequency(m_maxNoteCombo->currentIndex()));
}

// Connected to valueChanged, so it also runs for steps made while the box keeps the focus.
void FreqRangeWidgetController::OnEnKillfocusScaleMin()
{
    if (m_minFreqSpin)
        setLowerEnd(m_minFreqSpin->value());
}

void FreqRangeWidgetController::OnEnKillfocusScaleMax()
{
    if (m_maxFreqSpin)
        setUpperEnd(m_maxFreqSpin->value());
}

void FreqRangeWidgetController::onClickOctavesOnly()
{
    if (!octavesOnly())
        return;
    // Switching on keeps the lower end and the direction: 200 to 500 becomes 200 to 400, and 500
    // to 200 becomes 500 to 250. Switching off leaves the range as it is.
    setFrequencies(lower, lower <= upper ? 2.0 * lower : lower / 2.0);
}
