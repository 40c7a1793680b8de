/*
 * Builds the instrument rows from one text split at semicolons and keeps the choice off the
 * category rows. Filling stores a program number, and on categories a mark, as item data; the
 * selection slot reads the mark to step forward, and the query function reads the number. Filling
 * blocks the combo's signals, so it neither runs the slot nor tells the owner.
 */
#include "Widgets/MidiInstrumentCombo.h"
#include "Text/StringTable.h"
#include <QAbstractItemView>
#include <QColor>
#include <QFont>

namespace {

const QColor instrumentCategoryColours[8] = {
    QColor(255, 255, 255), QColor(204, 255, 255), QColor(255, 204, 255), QColor(204, 204, 255),
    QColor(255, 255, 204), QColor(204, 255, 204), QColor(255, 204, 204), QColor(204, 204, 204),
};

QString instrumentText(int id)
{
    // Stays empty when there is no string table; the list then gets no instrument rows.
    QString text;
    if (StringTable* table = StringTable::getInstance())
        table->getText(id, text);
    return text;
}

}  // namespace

MidiInstrumentCombo::MidiInstrumentCombo(QWidget* parent) : FontStyleComboBox(parent)
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MidiInstrumentCombo::OnCbnSelchange);
}

void MidiInstrumentCombo::OnCbnSelchange(int row)
{
    // Index -1, or a category with no row after it, falls through and is still reported to the
    // owner.
    if (row >= 0 && itemData(row, categoryRole).toBool() && row + 1 < count()) {
        // Runs this slot again for the instrument, which tells the owner.
        setCurrentIndex(row + 1);
        // Without this return the owner would be told twice of one choice.
        return;
    }
    if (m_parent)
        m_parent->instrumentChanged();
}

void fillMidiInstrumentList(QComboBox* combo, int program)
{
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    QFont bold = combo->font();
    bold.setBold(true);
    const auto* instrumentCombo = qobject_cast<MidiInstrumentCombo*>(combo);
    if (instrumentCombo && instrumentCombo->m_withSineEntry) {
        combo->addItem(instrumentText(107));
        const int row = combo->count() - 1;
        combo->setItemData(row, bold, Qt::FontRole);
        combo->setItemData(row, -1, MidiInstrumentCombo::programRole);
        combo->setItemData(row, QColor(Qt::white), Qt::ForegroundRole);
        combo->setItemData(row, QColor(0, 204, 0), Qt::BackgroundRole);
    }
    const QStringList names = instrumentText(108).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Name 0 is a category and raises this to 0 before it is first used as an index.
    int colour = -1;
    int counter = 0;
    for (int i = 0; i < names.size(); ++i) {
        combo->addItem(names[i]);
        const int row = combo->count() - 1;
        // Names come in groups of nine, a category and its eight instruments. A category takes the
        // counter without advancing it: name 8 has program 7, then category 9 and instrument 10
        // both have 8.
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
    // The search runs on after a match, so for program 8 the instrument's row replaces the
    // category's just above it.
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
