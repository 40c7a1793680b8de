/*
 * Maps frequencies to equal-tempered notes, cents, names and piano-keyboard positions around the
 * reference a1Freq. rebuildTables fills the note, name, staff and keyboard tables together, and
 * the lookups read them, while frequencyToNoteIndex works from a1Freq directly; a changed
 * reference without a rebuild would therefore make the two disagree. Note names, cents and list
 * positions start from frequencyToNoteIndex. The keyboard methods go from unit to frequency to
 * axis position to pixel. formatLineLabel stands outside the class and reads the converter from
 * instance(), so its text follows the settings.
 */
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Options/AmbitusData.h"
#include "Text/Format.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <algorithm>
#include <climits>
#include <cmath>

using AdvXMLParser::Element;

namespace {

const QString a1FreqName = QStringLiteral("a1Freq");
const QString notationName = QStringLiteral("notation");
const QString sharpName = QStringLiteral("useSharpAccidental");

// Offset of each pitch class from the A of the octave o' (the octave of A
// for A, A# and B, the one below for C..G#), in keyboard units.
constexpr int unitOffsets[12] = {6, 9, 10, 13, 14, 18, 21, 22, 25, -2, 1, 2};

const char* const englishSharp[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const englishFlat[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
// In German naming H is the natural and B the flat below it, so B appears only in the flat table;
// the sharp table has Ais there.
const char* const germanSharp[12] = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"};
const char* const germanFlat[12] = {"C", "Des", "D", "Es", "E", "F", "Ges", "G", "As", "A", "B", "H"};

// The suffix that follows the pitch-class text of note i.
QString noteSuffix(int notation, int i)
{
    // German octaves are told apart by letter case as well as by digits: notes 24 to 47 carry no
    // suffix, and rebuildTables lowers the case from 36 on. Note 57 gets (57 - 36) / 12 = 1 and
    // reads "a1".
    switch (notation) {
    case FrequencyConverter::German:
        if (i < 12) return QStringLiteral("2");
        if (i < 24) return QStringLiteral("1");
        if (i < 48) return QString();
        return QString::number((i - 36) / 12);
    case FrequencyConverter::PianoKeys:
        // Key 1 is note 9 (A0), so A4 gets 57 - 8 = 49; notes below A0 have no key number and show
        // the bare letter.
        return i - 8 >= 1 ? QString::number(i - 8) : QString();
    default:
        return QString::number(i / 12);
    }
}

// Rounds (halves up) without handing lrint a value no int holds.
int roundToPixel(double position)
{
    // NaN is tested first because it fails both range comparisons below and would reach the cast.
    if (std::isnan(position)) return 0;
    if (position >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (position <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(roundHalfUp(position));
}

} // namespace

bool FrequencyConverter::isBlackKey(int pitchClass)
{
    switch (pitchClass) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

int32_t FrequencyConverter::writtenStaffStep(int note, bool sharps)
{
    // The natural's place in its octave for every pitch class, a black key
    // taking the natural below.
    static constexpr int32_t placeBelow[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // Floor division, so that notes below C0 land in negative octaves.
    const int octave = note >= 0 ? note / 12 : -((11 - note) / 12);
    // Stays in 0..11 for negative notes too, which the table index needs: note -1 gives octave -1
    // and pitch class 11, hence step -7 + 6 = -1.
    const int pitchClass = note - 12 * octave;
    const int32_t below = 7 * octave + placeBelow[pitchClass];
    // C#4 (note 49) has 28 below it: written with a sharp it stays on 28, as a flat it moves to
    // 29.
    return isBlackKey(pitchClass) && !sharps ? below + 1 : below;
}

FrequencyConverter::FrequencyConverter(double a1Freq) : a1Freq(a1Freq)
{
    rebuildTables();
}

FrequencyConverter::~FrequencyConverter() = default;

FrequencyConverter& FrequencyConverter::instance()
{
    static FrequencyConverter converter(440.0);
    return converter;
}

FrequencyConverter& FrequencyConverter::standardTuningInstance()
{
    // A separate object from the one in instance(), so a new reference read from the settings
    // leaves this one at 440 Hz.
    static FrequencyConverter converter(440.0);
    return converter;
}

void FrequencyConverter::rebuildTables()
{
    // C0 lies 57 semitones below the reference, about 16.35 Hz for 440 Hz.
    c0Frequency = a1Freq * std::pow(2.0, -57.0 / 12.0);
    for (int i = 0; i < NoteCount; ++i) {
        noteFrequencies[i] = a1Freq * std::pow(2.0, (i - 57) / 12.0);
        const int pitchClass = i % 12;
        const int octave = i / 12;
        // Must match unitOffsets, which counts C to G# from the A of the octave below.
        const int octaveOfA = pitchClass <= 8 ? octave - 1 : octave;
        // C4 (note 48) gives 28 * 3 + 21 + 6 = 111, and A4 gives 28 * 4 + 21 - 2 = 131.
        keyboardUnits[i] = UnitsPerOctave * octaveOfA + 21 + unitOffsets[pitchClass];
    }
    for (int k = 0; k < KeyUnitCount - 1; ++k)
        keyUnitFrequencies[k] = c0Frequency * std::pow(2.0, (k - 1) / static_cast<double>(UnitsPerOctave));
    keyUnitFrequencies[KeyUnitCount - 1] = 0.0;

    const bool german = notation == German;
    // There are fewer naturals than entries, so the tail has to be cleared here; the loop below
    // writes only one entry for each natural.
    naturalKeyCentres.fill(0);
    int ordinal = 0;
    for (int i = 0; i < NoteCount; ++i) {
        const int pitchClass = i % 12;
        const QString suffix = noteSuffix(notation, i);
        QString sharp = QLatin1String(german ? germanSharp[pitchClass] : englishSharp[pitchClass]);
        QString flat = QLatin1String(german ? germanFlat[pitchClass] : englishFlat[pitchClass]);
        if (german && i >= 36) {
            sharp = sharp.toLower();
            flat = flat.toLower();
        }
        // Both spellings are always built, so getNoteName can follow a change of
        // useSharpAccidental without a rebuild.
        sharpNames[i] = sharp + suffix;
        flatNames[i] = flat + suffix;
        // The extra 1 keeps black keys apart from naturals even at step 0: C0 holds 0 and C#0
        // holds -1.
        staffSteps[i] = isBlackKey(pitchClass) ? -(1 + writtenStaffStep(i, true)) : writtenStaffStep(i, true);
        if (isBlackKey(pitchClass)) {
            naturalOrdinal[i] = -1;
        } else {
            naturalOrdinal[i] = ordinal;
            // Half the 4-unit width of a natural key, taken from its left edge.
            naturalKeyCentres[ordinal] = keyboardUnits[i] + 2;
            ++ordinal;
        }
    }

    // Emptied first, since a rebuild would otherwise append a second run of notes.
    allNotesDescending.clear();
    naturalNotesDescending.clear();
    for (int i = 120; i >= 0; --i) {
        allNotesDescending.push_back(i);
        if (!isBlackKey(i % 12)) naturalNotesDescending.push_back(i);
    }
}

void FrequencyConverter::setNotation(int n)
{
    if (n >= German && n <= PianoKeys) notation = n;
}

int FrequencyConverter::frequencyToNoteIndex(double hz, bool snapToNatural) const
{
    if (!(hz > 0.0)) return 0;
    // Distance from the reference in semitones, moved to its index: 450 Hz against 440 Hz gives
    // about 57.39, so note 57.
    const double exact = 12.0 * std::log2(hz / a1Freq) + ReferenceNote;
    if (!(exact >= 0.0)) return 0;  // also a reference that made it NaN
    // The limit is tested before the cast so that a huge or infinite value never becomes an int.
    // Values from 156.5 up to 157 round to 157, and the min brings them back to 156.
    int index = exact >= TopNote + 1 ? TopNote : std::min<int>(static_cast<int>(roundHalfUp(exact)), TopNote);
    if (snapToNatural && isBlackKey(index % 12)) {
        if (index == TopNote) {
            index = TopNote - 1;
        } else {
            // A black key has a natural on each side, so one step either way is enough. Distances
            // are in Hz, where the upper gap is wider than the lower: an exact A#4 (466.16 Hz) is
            // 26.16 from A4 and 27.72 from B4 and goes to A4.
            const double below = hz - noteFrequency(index - 1);
            const double above = noteFrequency(index + 1) - hz;
            index = above <= below ? index + 1 : index - 1;
        }
    }
    return std::max(index, 0);
}

double FrequencyConverter::noteFrequency(int index) const
{
    if (index >= 0 && index < NoteCount) return noteFrequencies[index];
    // Continues the table's formula, so values stay consistent across the table's ends.
    return a1Freq * std::pow(2.0, (index - 57) / 12.0);
}

double FrequencyConverter::snapToNoteFrequency(double hz) const
{
    return noteFrequency(frequencyToNoteIndex(hz, false));
}

QString FrequencyConverter::getNoteName(int index) const
{
    if (index < 0 || index >= NoteCount) return QString();
    return useSharpAccidental ? sharpNames[index] : flatNames[index];
}

QString FrequencyConverter::formatNoteWithCents(double hz) const
{
    const int index = frequencyToNoteIndex(hz, false);
    int cents = 0;
    if (hz > 0.0) {
        // Beyond the top note the index stays at 156, so the cents there can grow far past 50.
        const float ratio = static_cast<float>(hz / noteFrequency(index));
        const float exact = 1200.0f * std::log2(ratio);
        // An infinite frequency has no finite cents and keeps 0.
        if (std::isfinite(exact)) cents = static_cast<int>(roundHalfUp(exact));
    }
    // The sign is printed apart from the magnitude so that the padding falls between them: "A4+
    // 0ct ", and 450 Hz reads "A4+39ct ".
    return formatW("%s%s%2ict ", getNoteName(index), cents < 0 ? "-" : "+", std::abs(cents));
}

int FrequencyConverter::formatNoteWithCents(double hz, QString& out, int capacity) const
{
    out = formatNoteWithCents(hz);
    // One place is kept for the terminator; a capacity of 0 or less leaves an empty text.
    if (out.size() > capacity - 1) out.truncate(std::max(capacity - 1, 0));
    return out.size();
}

int FrequencyConverter::allNotesListIndex(double hz) const
{
    const int note = frequencyToNoteIndex(hz, false);
    const auto it = std::find(allNotesDescending.begin(), allNotesDescending.end(), note);
    return it == allNotesDescending.end() ? -1 : static_cast<int>(it - allNotesDescending.begin());
}

int FrequencyConverter::naturalNotesListIndex(double hz) const
{
    // Snapping makes the note a natural, so the search can fail only for notes above the list's
    // start at 120.
    const int note = frequencyToNoteIndex(hz, true);
    const auto it = std::find(naturalNotesDescending.begin(), naturalNotesDescending.end(), note);
    return it == naturalNotesDescending.end() ? -1 : static_cast<int>(it - naturalNotesDescending.begin());
}

double FrequencyConverter::keyUnitFrequency(int unit) const
{
    // The table begins at unit -1, hence the shift by one: unit 0 reads entry 1, which is
    // c0Frequency.
    if (unit >= -1 && unit + 1 < KeyUnitCount) return keyUnitFrequencies[unit + 1];
    return c0Frequency * std::pow(2.0, unit / static_cast<double>(UnitsPerOctave));
}

double FrequencyConverter::keyUnitToPosition(int unit, const LinLogConverter& axis) const
{
    const double hz = keyUnitFrequency(unit);
    if (!(hz > 0.0)) return 0.0;
    return axis.frequencyToPosition(hz);
}

int FrequencyConverter::keyUnitToPixel(int unit, const LinLogConverter& axis) const
{
    return roundToPixel(keyUnitToPosition(unit, axis));
}

double FrequencyConverter::keyUnitToPositionFlipped(int unit, const LinLogConverter& axis) const
{
    return axis.pixelFrom + axis.pixelTo - keyUnitToPosition(unit, axis);
}

int FrequencyConverter::keyUnitToPixelFlipped(int unit, const LinLogConverter& axis) const
{
    // Subtracts the rounded pixel, so this and keyUnitToPixel add up to the same sum for each
    // unit. Rounding the flipped position could differ by one: on 0..100, position 10.5 gives 100
    // - 11 = 89, while 89.5 would round to 90.
    return roundToPixel(axis.pixelFrom + axis.pixelTo) - keyUnitToPixel(unit, axis);
}

void FrequencyConverter::read(Element& element)
{
    // Read into a local, so a rejected value never reaches a1Freq or the tables.
    double reference = a1Freq;
    readDouble(valueNode(element.findAttribute(a1FreqName)), reference);
    // A reference of 0, below 0 or not a number would turn every conversion
    // into nonsense; such a value is not taken.
    if (std::isfinite(reference) && reference > 0.0) a1Freq = reference;
    readEnumerated(element.findAttribute(notationName), notation, 3, English);
    readBoolValue(valueNode(element.findAttribute(sharpName)), useSharpAccidental);
    // Runs after the reference and the notation are both settled, because the frequencies depend
    // on one and the names on the other.
    rebuildTables();
}

void FrequencyConverter::write(Element& element)
{
    element.getOrAddAttribute(a1FreqName)->setDoubleValue(a1Freq);
    element.getOrAddAttribute(notationName)->setIntValue(notation);
    element.getOrAddAttribute(sharpName)->setBoolValue(useSharpAccidental);
}

QString FrequencyConverter::getElementName() const
{
    return QStringLiteral("Freq");
}

// --- Line labels -------------------------------------------------------------

int formatLineLabel(bool showNumber, bool showNoteName, bool showHz, int number, double frequency, QString& out,
                    bool sampleText, int rangeIndex, double rangeCents, const Options::AmbitusData* ambitus)
{
    constexpr int bufferSize = 150;  // characters, terminator included
    constexpr int suffixLimit = 99;

    const FrequencyConverter& converter = FrequencyConverter::instance();
    QString note;
    float cents = 0.0f;
    if (sampleText) {
        note = QStringLiteral("G#3");
        cents = 99.0f;
    } else {
        const int index = converter.frequencyToNoteIndex(frequency, false);
        note = converter.getNoteName(index);
        cents = 1200.0f * std::log2(static_cast<float>(frequency / converter.noteFrequency(index)));
        // A frequency of 0 or below has no usable logarithm and is labelled as note 0 without
        // cents.
        if (!std::isfinite(cents)) cents = 0.0f;
    }
    // Decided before rounding: 0.7 cents would round to 1 but is left out, while 1.0 is shown.
    const bool withCents = std::fabs(cents) >= 1.0f;
    const int shownCents = roundToPixel(cents);

    if (showNumber) {
        // Partial 0 shows as "1" and 2 as "3"; -1 shows as "1/2" and -2 as "1/3".
        const QString numberText = number < 0 ? formatW("1/%i", 1 - number) : formatW("%i", number + 1);
        if (showNoteName && showHz)
            out = withCents ? formatW(" %s: %s%+ict (%.*lfHz) ", numberText, note, shownCents, 0, frequency)
                            : formatW(" %s: %s (%.*lfHz) ", numberText, note, 0, frequency);
        else if (showNoteName)
            out = withCents ? formatW(" %s: %s%+ict ", numberText, note, shownCents)
                            : formatW(" %s: %s ", numberText, note);
        else if (showHz)
            out = formatW(" %s: %.*lfHz ", numberText, 0, frequency);
        else
            out = formatW("%s", numberText);
        // Must come before the suffix is added: it keeps the room computed there from going
        // negative, and QString::left returns the whole text for a negative length.
        out.truncate(bufferSize - 1);

        if (rangeIndex != -1 && ambitus && rangeIndex >= 0
            && rangeIndex < static_cast<int>(ambitus->ranges.size())) {
            QString suffix = formatW("- %s%+ict  ", ambitus->ranges[static_cast<size_t>(rangeIndex)].displayName,
                                     roundToPixel(rangeCents));
            suffix.truncate(suffixLimit);
            // The suffix takes only the room left: after 140 characters at most 9 more fit, and
            // after 149 none.
            out += suffix.left(bufferSize - 1 - out.size());
        }
        return out.size();
    }

    if (showNoteName && showHz)
        out = withCents ? formatW(" %s%+ict (%.*lfHz) ", note, shownCents, 0, frequency)
                        : formatW(" %s (%.*lfHz) ", note, 0, frequency);
    else if (showNoteName)
        out = withCents ? formatW(" %s%+ict ", note, shownCents) : formatW(" %s ", note);
    else if (showHz)
        out = formatW(" %.*lfHz ", 0, frequency);
    else
        out.clear();
    out.truncate(bufferSize - 1);
    return out.size();
}
