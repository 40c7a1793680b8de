#pragma once
#include <QObject>

class NumericEditButton;
class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;

// Keeps a frequency range, lower and upper in Hz, in step with the controls
// of one dialog: a note combo, a frequency spin box and its slider button for
// each end, and an optional "octaves only" switch. Choosing a note or
// entering a frequency sets that end; while the switch is checked the other
// end follows one octave away, on the side the range ran before. The range
// may fall (lower above upper).
//
// The controls are the dialog's and must outlive the controller; the switch
// may be null. The spin boxes are meant to be NumericEditSpinBoxes (they are
// then linked to their buttons). GUI thread only.
//
// Invariant after initialize: every change of an end goes through
// setFrequencies, so the spin boxes and note combos show lower and upper.
// The buttons are not part of that: setFrequencies blocks the spin boxes'
// signals, so a button takes its spin box's value only when the user
// changes that value.
class FreqRangeWidgetController : public QObject
{
    Q_OBJECT

public:
    FreqRangeWidgetController(QObject* parent, QComboBox* minNoteCombo, QComboBox* maxNoteCombo,
                              QDoubleSpinBox* minFreqSpin, NumericEditButton* minFreqButton,
                              QDoubleSpinBox* maxFreqSpin, NumericEditButton* maxFreqButton,
                              QAbstractButton* octavesOnly);

    // Fills the note combos, links the spin boxes to their buttons (0.1 to
    // 20000 Hz, one decimal, step 1, logarithmic slider), removes their
    // arrows and connects the controls. Call once.
    void initialize(double lowerHz, double upperHz);

    // Sets both ends and shows them, the controls' signals blocked. A
    // frequency above the combo's highest note shows its first entry.
    void setFrequencies(double lowerHz, double upperHz);

    // Sets one end as a choice in the controls would, octave rule included.
    void setOneFrequency(double frequency, bool isLower);

    // Fills combo with every note from 120 down to 0, highest first, in
    // octave bands with bold Cs, sharps written with the musical sign; makes
    // position current when it is not negative. Signals blocked.
    static void fillNoteCombo(QComboBox* combo, int position);

    double lower = 0.0;
    double upper = 0.0;

public slots:
    void OnCbnSelchangeNoteMin();
    void OnCbnSelchangeNoteMax();
    void OnEnKillfocusScaleMin();
    void OnEnKillfocusScaleMax();
    void onClickOctavesOnly();

private:
    bool octavesOnly() const;
    void setLowerEnd(double frequency);
    void setUpperEnd(double frequency);

    QComboBox* m_minNoteCombo;
    QComboBox* m_maxNoteCombo;
    NumericEditButton* m_minFreqButton;
    NumericEditButton* m_maxFreqButton;
    QDoubleSpinBox* m_minFreqSpin;
    QDoubleSpinBox* m_maxFreqSpin;
    QAbstractButton* m_octavesOnlyButton;
};
