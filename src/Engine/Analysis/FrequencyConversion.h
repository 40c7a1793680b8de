#pragma once
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class LinLogConverter;

namespace Options {
class AmbitusData;
}

// Converts between frequencies and the twelve-tone equal-tempered notes
// around a reference pitch: note indices 0..156 (C0 to C13, 57 is A4, the
// reference), note frequencies, cents, note names in three notations, and
// positions on the piano keyboard in keyboard units of 1/28 octave (a
// natural key is 4 units wide; C4 starts at unit 111, A4 at 131).
//
// The application-wide converter (instance) is the settings section "Freq"
// and follows the user's reference and notation; the standard-tuning one
// (440 Hz, never read from settings) serves MIDI note numbers, test signals
// and overtone lines.
class FrequencyConverter : public LoadableFromXML
{
public:
    enum { NoteCount = 157, TopNote = 156, ReferenceNote = 57, UnitsPerOctave = 28, KeyUnitCount = 393 };
    enum Notation { German = 0, English = 1, PianoKeys = 2 };

    // Reference a1Freq, English notation, sharps; tables built.
    explicit FrequencyConverter(double a1Freq = 440.0);
    ~FrequencyConverter() override;

    // The application-wide converter and the standard-tuning one; both made
    // on first use (thread-safe) and kept until the program ends.
    static FrequencyConverter& instance();
    static FrequencyConverter& standardTuningInstance();

    // Recomputes every table from a1Freq, notation and useSharpAccidental.
    // Callers that change one of those call it afterwards; read does so.
    void rebuildTables();
    // Stores n when it is 0..2; anything else is ignored. Tables not rebuilt.
    void setNotation(int n);

    // 0 for hz <= 0 (and for a value that is not a number); otherwise the
    // nearest note, limited to 0..156. With snapToNatural a black key gives
    // the neighbour nearer in Hz (the upper one on a tie).
    int frequencyToNoteIndex(double hz, bool snapToNatural) const;
    // The table value for 0..156, the formula above that (and below 0).
    double noteFrequency(int index) const;
    // The frequency of the nearest note; that of note 0 for hz <= 0.
    double snapToNoteFrequency(double hz) const;
    // Sharp or flat name of the note; an empty text outside 0..156.
    QString getNoteName(int index) const;

    // "A4+ 0ct ": note name, sign, the magnitude of the cents padded to two
    // places, "ct ". A frequency at or below 0 shows note 0 with 0 cents.
    QString formatNoteWithCents(double hz) const;
    // The same into a buffer of capacity characters (terminator included):
    // out gets at most capacity - 1 characters; returns their number.
    int formatNoteWithCents(double hz, QString& out, int capacity) const;

    // Position of the nearest note in allNotesDescending, or -1 (notes
    // above 120); of the nearest natural note in naturalNotesDescending.
    int allNotesListIndex(double hz) const;
    int naturalNotesListIndex(double hz) const;

    // The frequency of a keyboard unit: c0 * 2^(unit / 28).
    double keyUnitFrequency(int unit) const;
    // The unit's frequency as a position on the axis (unrounded; 0 for a
    // frequency that is not positive), rounded to a pixel, and both
    // mirrored within the axis's pixel interval.
    double keyUnitToPosition(int unit, const LinLogConverter& axis) const;
    int keyUnitToPixel(int unit, const LinLogConverter& axis) const;
    double keyUnitToPositionFlipped(int unit, const LinLogConverter& axis) const;
    int keyUnitToPixelFlipped(int unit, const LinLogConverter& axis) const;

    // "a1Freq", "notation", "useSharpAccidental"; tables rebuilt after a
    // read. A reference that is not a positive finite number is ignored.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Settings.
    double a1Freq = 440.0;
    int32_t notation = English;
    bool useSharpAccidental = true;
    // Kept here for the options dialog; not saved and not used by the
    // conversions.
    bool drawAmbitus = true;

    // Tables, rebuilt by rebuildTables; read-only for users.
    double c0Frequency = 0.0;
    std::array<double, NoteCount> noteFrequencies{};
    std::array<int32_t, NoteCount> keyboardUnits{};
    // Entry k = c0 * 2^((k - 1) / 28) for k = 0..391; entry 392 is 0. The
    // frequency of unit u is entry u + 1.
    std::array<double, KeyUnitCount> keyUnitFrequencies{};
    std::array<QString, NoteCount> sharpNames;
    std::array<QString, NoteCount> flatNames;
    // Running number among the natural notes, -1 for a black key.
    std::array<int32_t, NoteCount> naturalOrdinal{};
    // The note's line or space on the staff, counted in steps from C0:
    // octave * 7 + the natural's place in its octave (C 0 .. B 6), so G2 is
    // 18, C4 28, F5 38. A black key has no step of its own and holds
    // -(1 + the step of the natural below it): C#4 is -29. Independent of
    // the notation.
    std::array<int32_t, NoteCount> staffSteps{};
    // Entry n: keyboard unit + 2 of the n-th natural note; 0 after the last.
    std::array<int32_t, NoteCount> naturalKeyCentres{};
    std::vector<int32_t> allNotesDescending;      // 120, 119, ... 0
    std::vector<int32_t> naturalNotesDescending;  // the naturals among them

    // Pitch class 0..11 (C..B) is a black key (C#, D#, F#, G#, A#).
    static bool isBlackKey(int pitchClass);
    // The staff step a note is written on: its own for a natural; for a
    // black key that of the natural below (written with a sharp) or, with
    // sharps false, of the natural above (with a flat). Computed for any
    // note, also outside 0..156.
    static int32_t writtenStaffStep(int note, bool sharps);
};

// The label of a tone, overtone or ruler line, as shown beside the line,
// built with the application-wide converter. number is the zero-based
// partial number (negative for undertones, shown as "1/n"); with sampleText
// the note is "G#3" with 99 cents (for measuring the widest label). When
// rangeIndex is not -1 and the ambitus data holds that range, "- <range
// name><cents>ct" follows (numbered labels only). out is replaced; its
// length stays below the 150-character label buffer. Returns the number of
// characters written.
int formatLineLabel(bool showNumber, bool showNoteName, bool showHz, int number, double frequency, QString& out,
                    bool sampleText, int rangeIndex, double rangeCents,
                    const Options::AmbitusData* ambitus = nullptr);
