/*
 * Turns note indexes into combo rows shaded by octave. Each fill reads the two end colours from
 * the colour table, mixes the band colours from them and moves one band on after every C. Colours
 * stay packed integers until a row's brush is made.
 */
#include "Widgets/NoteComboFill.h"
#include "Analysis/FrequencyConversion.h"
#include "Settings/ColorTable.h"
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr int noteComboBandCount = 11;

// Mixes each 8-bit channel separately, so none carries into the next. Adding 0.5 rounds to the
// nearest value: 0 to 255 at t = 0.5 gives 128.
uint32_t noteComboGradientAt(uint32_t from, uint32_t to, float t)
{
    uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = double((from >> shift) & 0xFFu);
        const double b = double((to >> shift) & 0xFFu);
        const auto channel = uint32_t(a + (b - a) * double(t) + 0.5);
        mixed |= std::min<uint32_t>(channel, 0xFFu) << shift;
    }
    return mixed;
}

QColor noteComboQColor(uint32_t rgb)
{
    return QColor(int(rgb & 0xFFu), int((rgb >> 8) & 0xFFu), int((rgb >> 16) & 0xFFu));
}

} // namespace

std::vector<uint32_t> noteComboBandColors()
{
    const uint32_t high = ColorTable::getColor(ColorTable::NoteComboHigh);
    const uint32_t low = ColorTable::getColor(ColorTable::NoteComboLow);
    std::vector<uint32_t> bands;
    // The last band has k = 10, so the gradient ends about 0.91 of the way to the low colour.
    for (int k = 0; k < noteComboBandCount; ++k)
        bands.push_back(k % 2 ? 0xFFFFFFu : noteComboGradientAt(high, low, float(k) * 0.09090909f));
    return bands;
}

void fillNoteComboEntries(QComboBox* combo, const std::vector<int32_t>& notes, bool musicalSharps, int position)
{
    if (!combo)
        return;
    const QSignalBlocker blocker(combo);
    const FrequencyConverter& converter = FrequencyConverter::instance();
    const std::vector<uint32_t> bands = noteComboBandColors();
    QFont boldFont = combo->font();
    boldFont.setBold(true);
    combo->clear();
    int band = 0;
    for (int32_t note : notes) {
        QString name = converter.getNoteName(note);
        if (musicalSharps)
            name.replace(QLatin1Char('#'), QChar(0x266F));
        combo->addItem(name);
        const int row = combo->count() - 1;
        // Notes 120 down to 0 just fit: 120 alone is band 0, 11 to 0 are band 10. Longer lists
        // keep the last colour.
        const int shade = std::clamp(band, 0, noteComboBandCount - 1);
        combo->setItemData(row, QBrush(noteComboQColor(bands[size_t(shade)])), Qt::BackgroundRole);
        // Counted after the row is coloured, so a C still belongs to the band it closes.
        if (note % 12 == 0) {
            combo->setItemData(row, boldFont, Qt::FontRole);
            ++band;
        }
    }
    if (position >= 0)
        combo->setCurrentIndex(position);
}
