#pragma once
#include "ViewWidgets/FontStyleComboBox.h"

class QComboBox;

// The owner of a MidiInstrumentCombo: told when the choice changes, and the
// preview sound's player (previews are not played yet, so only
// instrumentChanged is called for now).
class MidiInstrumentComboParent
{
public:
    virtual ~MidiInstrumentComboParent() = default;

    // The chosen row changed (a category row has already been passed on to
    // its first instrument).
    virtual void instrumentChanged() = 0;
    virtual void stopPreview(bool stopImmediately) = 0;
    // use is false for the sine (-1).
    virtual void setPreviewInstrument(bool use, int program) = 0;
    virtual void playPreviewNote(float pitch) = 0;
    virtual float getPreviewPitch() = 0;
};

// A combo box of the 128 General MIDI instruments under 16 bold category
// rows, optionally led by a "Pure Sine Wave" row (program -1). Every row
// carries a program number (role Qt::UserRole + 105): an instrument's own,
// -1 for the sine, and on a category row that of the instrument after it.
// Category rows (role Qt::UserRole + 100 true) cannot stay chosen: choosing
// one moves the choice to the row after it. GUI thread only.
class MidiInstrumentCombo : public FontStyleComboBox
{
    Q_OBJECT
public:
    static constexpr int categoryRole = Qt::UserRole + 100;
    static constexpr int programRole = Qt::UserRole + 105;

    explicit MidiInstrumentCombo(QWidget* parent = nullptr);

    // Set by the owner before the list is filled.
    bool m_withSineEntry = false;
    // Not owned; null: no notices.
    MidiInstrumentComboParent* m_parent = nullptr;

public slots:
    void OnCbnSelchange(int row);
};

// Fills the combo (signals blocked throughout, restored as they were) from
// texts 107 and 108 of the string table and chooses the last row whose
// program is program (an instrument's own row, not its category's), else
// row 0. The sine row comes first when the combo is a MidiInstrumentCombo
// with m_withSineEntry set.
void fillMidiInstrumentList(QComboBox* combo, int program);
// The program number of the chosen row, or the row index when the row
// carries none.
int getSelectedMidiProgram(const QComboBox* combo);
