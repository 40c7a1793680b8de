#pragma once
#include "ViewWidgets/FontStyleComboBox.h"
#include <QBasicTimer>

class QComboBox;

// The owner of a MidiInstrumentCombo (the playback options page): told when
// the choice changes, and the player of the preview that sounds while the
// list is open. Called by the combo in the GUI thread; never called while
// the combo has no owner set.
class MidiInstrumentComboParent
{
public:
    virtual ~MidiInstrumentComboParent() = default;

    // The chosen row changed (a category row has already been passed on to
    // its first instrument).
    virtual void instrumentChanged() = 0;
    // Stop the preview that is sounding; the combo always passes false.
    virtual void stopPreview(bool stopImmediately) = 0;
    // Prepare the preview with this program; use is false for the sine (-1).
    virtual void setPreviewInstrument(bool use, int program) = 0;
    // Sound the preview note.
    virtual void playPreviewNote(float pitch) = 0;
    // The pitch of the preview note.
    virtual float getPreviewPitch() = 0;
};

// A combo box of the 128 General MIDI instruments under 16 bold category
// rows, optionally led by a "Pure Sine Wave" row (program -1). Every row
// carries a program number (role Qt::UserRole + 105): an instrument's own,
// -1 for the sine, and on a category row that of the instrument after it.
// Category rows (role Qt::UserRole + 100 true, which the styled delegate
// never paints selected) cannot stay chosen: choosing one moves the choice
// to the row after it.
//
// Preview: while the list is open, every change of the row painted as
// highlighted stops the sound and (re)starts a 300 ms timer; when it fires
// the owner is given that row's program and plays its preview note, so a
// preview sounds only once the mouse rests on a row. Opening the list
// takes the chosen row as the highlighted one (it does not sound); closing
// it (hidePopup, or the list's window hidden any other way) stops the
// timer and the sound; hiding a combo whose list is closed tells the owner
// nothing. Invariant: the timer runs only while the list is open. Without
// an owner nothing sounds and no change is told.
//
// The owner sets m_withSineEntry and m_parent before filling the list with
// fillMidiInstrumentList. An owner whose child combos outlive its own
// destructor body (they are hidden, closing an open list, in the QWidget
// destructor) clears m_parent there. GUI thread only.
class MidiInstrumentCombo : public FontStyleComboBox
{
    Q_OBJECT
public:
    static constexpr int categoryRole = Qt::UserRole + 100;
    static constexpr int programRole = Qt::UserRole + 105;
    static constexpr int previewDelayMs = 300;

    explicit MidiInstrumentCombo(QWidget* parent = nullptr);

    // Set by the owner before the list is filled.
    bool m_withSineEntry = false;
    // Not owned; null: no previews and no notices.
    MidiInstrumentComboParent* m_parent = nullptr;

    bool isPopupOpen() const { return m_popupOpen; }
    bool isPreviewPending() const { return m_previewTimer.isActive(); }

public slots:
    void OnCbnSelchange(int row);
    // The list's opening and closing bookkeeping without opening or
    // closing it; showPopup and hidePopup run them.
    void OnCbnDropdown();
    void OnCbnCloseup();
    void showPopup() override;
    void hidePopup() override;

public:
    // Called by the delegate with the row it paints highlighted.
    void onItemHighlighted(int row) override;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopSounding();

    bool m_popupOpen = false;
    // The row last painted highlighted in the open list.
    int m_highlightedRow = -1;
    // The program of the last preview.
    int m_previewProgram = -1;
    QBasicTimer m_previewTimer;
};

// Fills the combo (signals blocked throughout, restored as they were) from
// texts 107 and 108 of the string table and chooses the last row whose
// program is program (an instrument's own row, not its category's), else
// row 0. The sine row comes first when the combo is a MidiInstrumentCombo
// with m_withSineEntry set. Any QComboBox; GUI thread.
void fillMidiInstrumentList(QComboBox* combo, int program);
// The program number of the chosen row, or the row index when the row
// carries none.
int getSelectedMidiProgram(const QComboBox* combo);
