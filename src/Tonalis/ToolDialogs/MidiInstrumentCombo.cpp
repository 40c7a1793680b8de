#include "ToolDialogs/MidiInstrumentCombo.h"
#include "Text/StringTable.h"
#include "Text/TextUtils.h"
#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <QTimerEvent>

namespace {

const QColor instrumentCategoryColours[8] = {
    QColor(255, 255, 255), QColor(204, 255, 255), QColor(255, 204, 255), QColor(204, 204, 255),
    QColor(255, 255, 204), QColor(204, 255, 204), QColor(255, 204, 204), QColor(204, 204, 204),
};

}  // namespace

MidiInstrumentCombo::MidiInstrumentCombo(QWidget* parent) : FontStyleComboBox(parent)
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MidiInstrumentCombo::OnCbnSelchange);
    // The list's frame, the popup window that holds the view.
    view()->window()->installEventFilter(this);
}

void MidiInstrumentCombo::OnCbnSelchange(int row)
{
    if (row >= 0 && itemData(row, categoryRole).toBool() && row + 1 < count()) {
        // Runs this slot again for the instrument, which tells the owner.
        setCurrentIndex(row + 1);
        return;
    }
    if (m_parent)
        m_parent->instrumentChanged();
}

void MidiInstrumentCombo::stopSounding()
{
    if (m_parent)
        m_parent->stopPreview(false);
}

void MidiInstrumentCombo::OnCbnDropdown()
{
    m_popupOpen = true;
    // The chosen row is painted highlighted first; it is not previewed.
    m_highlightedRow = currentIndex();
    stopSounding();
}

bool MidiInstrumentCombo::eventFilter(QObject* watched, QEvent* event)
{
    // The list can also be closed without hidePopup (the window losing the
    // focus): the sound and the timer still stop.
    if (event->type() == QEvent::Hide && watched == view()->window() && m_popupOpen)
        OnCbnCloseup();
    return FontStyleComboBox::eventFilter(watched, event);
}

void MidiInstrumentCombo::OnCbnCloseup()
{
    m_popupOpen = false;
    m_previewTimer.stop();
    stopSounding();
}

void MidiInstrumentCombo::showPopup()
{
    OnCbnDropdown();
    FontStyleComboBox::showPopup();
}

void MidiInstrumentCombo::hidePopup()
{
    // Hiding the combo hides its list too, also while the owner is being
    // destroyed: a list that is not open has nothing to stop.
    if (m_popupOpen)
        OnCbnCloseup();
    FontStyleComboBox::hidePopup();
}

void MidiInstrumentCombo::onItemHighlighted(int row)
{
    // The list may still be painted while it closes: a closed list starts
    // no preview.
    if (!m_popupOpen || row == m_highlightedRow)
        return;
    stopSounding();
    m_highlightedRow = row;
    // A precise timer: a coarse one may fire up to 5 % early, and the
    // preview must wait the whole delay after the last row the mouse passed.
    m_previewTimer.start(previewDelayMs, Qt::PreciseTimer, this);
}

void MidiInstrumentCombo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_previewTimer.timerId()) {
        FontStyleComboBox::timerEvent(event);
        return;
    }
    m_previewTimer.stop();
    if (!m_parent)
        return;
    m_parent->stopPreview(false);
    const QVariant program = itemData(m_highlightedRow, programRole);
    m_previewProgram = program.isValid() ? program.toInt() : m_highlightedRow;
    m_parent->setPreviewInstrument(m_previewProgram != -1, m_previewProgram);
    m_parent->playPreviewNote(m_parent->getPreviewPitch());
}

void fillMidiInstrumentList(QComboBox* combo, int program)
{
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    QFont bold = combo->font();
    bold.setBold(true);
    const auto* instrumentCombo = qobject_cast<MidiInstrumentCombo*>(combo);
    if (instrumentCombo && instrumentCombo->m_withSineEntry) {
        combo->addItem(StringTable::textOf(107));
        const int row = combo->count() - 1;
        combo->setItemData(row, bold, Qt::FontRole);
        combo->setItemData(row, -1, MidiInstrumentCombo::programRole);
        combo->setItemData(row, QColor(Qt::white), Qt::ForegroundRole);
        combo->setItemData(row, QColor(0, 204, 0), Qt::BackgroundRole);
    }
    QStringList names;
    tokenizeString(StringTable::textOf(108), QStringLiteral(";"), names);
    int colour = -1;
    int counter = 0;
    for (int i = 0; i < names.size(); ++i) {
        combo->addItem(names[i]);
        const int row = combo->count() - 1;
        if (i % 9 == 0) {
            combo->setItemData(row, bold, Qt::FontRole);
            combo->setItemData(row, true, MidiInstrumentCombo::categoryRole);
            colour = (colour + 1) % 8;
            combo->setItemData(row, counter, MidiInstrumentCombo::programRole);
        } else {
            combo->setItemData(row, counter, MidiInstrumentCombo::programRole);
            ++counter;
        }
        combo->setItemData(row, QColor(Qt::black), Qt::ForegroundRole);
        combo->setItemData(row, instrumentCategoryColours[colour], Qt::BackgroundRole);
    }
    int chosen = 0;
    for (int row = 0; row < combo->count(); ++row)
        if (combo->itemData(row, MidiInstrumentCombo::programRole).toInt() == program)
            chosen = row;
    combo->view()->setMinimumSize(combo->sizeHint().width(), 500);
    combo->setCurrentIndex(chosen);
    combo->blockSignals(wasBlocked);
}

int getSelectedMidiProgram(const QComboBox* combo)
{
    const int row = combo->currentIndex();
    const QVariant program = combo->itemData(row, MidiInstrumentCombo::programRole);
    return program.isValid() ? program.toInt() : row;
}
