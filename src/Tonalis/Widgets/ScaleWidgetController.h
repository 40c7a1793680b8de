#pragma once
#include <QObject>
#include <QPointer>

class LinLogConverter;
class NumericEditButton;
class QComboBox;
class QDoubleSpinBox;

// Ties four controls of a frequency range to one frequency axis: for each
// end a note combo and a frequency spin box with its slider button. A
// choice in either note combo, a finished edit in a spin box or a drag of a
// button moves the axis's range, shows the range in the controls and emits
// commitScaleChange; a change of the axis from elsewhere reaches the
// controls through onChangeScaleText(false, false). The scale options page
// owns one over its copy of the engine's axis, the tool bar another over
// the engine's own.
//
// The note combos list the application-wide converter's notes highest
// first, so a larger combo index is a lower note. Notes chosen align both
// ends to piano-key edges; frequencies typed are taken as they are. The
// ends are put in order by the axis (LinLogConverter::setRange), never
// refused: a "from" note above the "to" note becomes the upper end.
//
// The widgets are held guarded, so one that went is skipped; the axis is
// not owned and must outlive the controller. GUI thread only.
class ScaleWidgetController : public QObject
{
    Q_OBJECT

public:
    ScaleWidgetController(QObject* parent, QComboBox* minNoteCombo, QComboBox* maxNoteCombo,
                          QDoubleSpinBox* minFreqSpin, NumericEditButton* minFreqButton,
                          QDoubleSpinBox* maxFreqSpin, NumericEditButton* maxFreqButton);

    void setConverter(LinLogConverter* converter) { m_converter = converter; }
    LinLogConverter* getConverter() const { return m_converter; }

    // Once, after setConverter: logarithmic buttons and spin boxes over 1 to
    // 100000 Hz (whole Hz, no arrows), values and notes from the axis, and
    // the connections among the widgets and to the controller.
    void setupControls();

    // Fills the combo with the note list (the current notation's names,
    // highest first), its signals blocked: octave bands counted from the
    // top, alternately white and a colour running from "Note Combo High" to
    // "Note Combo Low", each band ending with its C, which is bold. index
    // becomes current when it is 0 or more.
    static void fillNoteCombo(QComboBox* combo, int index);

signals:
    void commitScaleChange();

public slots:
    // The axis's range again in the controls (from the spin boxes, or with
    // useSliderValue false from the engine's axis); commits when asked.
    void onChangeScaleText(bool commit = true, bool useSliderValue = true);
    // Sets the axis to the spin boxes' range (useSliderValue) or to the
    // engine's axis's range, aligned to piano keys when asked, and shows the
    // result in the spin boxes and note combos (their signals blocked; the
    // buttons stay). Does not commit.
    virtual void applyScale(bool alignPianoKeyBoundaries, bool useSliderValue = true);
    // The buttons' and spin boxes' ranges and values and the note combos
    // from the axis, without connecting anything.
    void initScaleMinMax();
    void OnCbnSelchangeNoteMin();
    void OnCbnSelchangeNoteMax();
    void OnEnKillfocusScaleMin();
    void OnEnKillfocusScaleMax();
    // Either note combo changed: the range from the lower to the higher of
    // the two notes chosen (one note wider when both are the same), aligned,
    // then committed.
    void onChangeScaleCombo();

private:
    QPointer<QComboBox> m_minNoteCombo;
    QPointer<QComboBox> m_maxNoteCombo;
    QPointer<NumericEditButton> m_minFreqButton;
    QPointer<NumericEditButton> m_maxFreqButton;
    QPointer<QDoubleSpinBox> m_minFreqSpin;
    QPointer<QDoubleSpinBox> m_maxFreqSpin;
    LinLogConverter* m_converter = nullptr;
};
