/*
 * Checks the conversions between frequencies, note indices, note names, keyboard geometry and
 * staff positions, all counted from C0 = 0 with A4 = 57. A converter is built from a reference
 * pitch and answers from tables; a changed notation reaches the names only after rebuildTables,
 * while loading from XML brings the tables up to date itself. Further tests cover the text written
 * and read back, and the line labels that join number, name, frequency and voice range. Many tests
 * walk a table of cases, with inputs at the edges of the note range beside ordinary ones.
 */
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Options/AmbitusData.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

const double nanFrequency = std::numeric_limits<double>::quiet_NaN();
const double infiniteFrequency = std::numeric_limits<double>::infinity();

TEST(FrequencyConversionTest, FrequencyToNoteIndex)
{
    struct Case
    {
        double reference;
        double hz;
        bool snap;
        int expected;
    };
    // The index is 57 + 12 log2(hz / reference), rounded and held within 0 to 156. At 452 Hz the
    // offset is 0.466 and the note stays 57; at 453.2 Hz it is 0.512 and the note becomes 58.
    // Frequencies that are zero, negative or not a number give 0.
    const Case cases[] = {
        {440, 440, false, 57},      {440, 452, false, 57},      {440, 453.2, false, 58},
        {440, 0, false, 0},         {440, -20, false, 0},       {440, nanFrequency, false, 0},
        {440, 8, false, 0},         // below C0: negative before rounding
        {440, 16.3516, false, 0},   {440, 100000, false, 151},  {440, 150000, false, 156},
        {440, 1e12, false, 156},    {440, infiniteFrequency, false, 156},     {415, 440, false, 58},
        {440, 277.18, false, 49},   {440, 277.18, true, 48},    // C4 15.55 Hz away, D4 16.48
        {440, 466.16, true, 57},    // A#4: A4 26.2 Hz away, B4 27.7
        {440, 440, true, 57},       {440, 1e12, true, 156},     // C13 is natural
    };
    for (const Case& c : cases) {
        const FrequencyConverter converter(c.reference);
        EXPECT_EQ(converter.frequencyToNoteIndex(c.hz, c.snap), c.expected)
            << c.hz << " Hz at " << c.reference << ", snap " << c.snap;
    }
}

TEST(FrequencyConversionTest, SnapToNaturalTakesTheUpperNeighbourOnATie)
{
    FrequencyConverter converter(440.0);
    // Exactly between C#4's neighbours C4 and D4 in Hz, which still rounds to C#4.
    const double middle = (converter.noteFrequency(48) + converter.noteFrequency(50)) / 2.0;
    // Makes sure the midpoint, about 277.65 Hz, still rounds to the black key; otherwise snapping
    // would have nothing to decide.
    ASSERT_EQ(converter.frequencyToNoteIndex(middle, false), 49);
    EXPECT_EQ(converter.frequencyToNoteIndex(middle, true), 50);
    // The next smaller double is already nearer to C4, which shows that the upper neighbour wins
    // at the exact tie only.
    EXPECT_EQ(converter.frequencyToNoteIndex(std::nextafter(middle, 0.0), true), 48);
}

TEST(FrequencyConversionTest, NoteFrequenciesAndSnapping)
{
    const FrequencyConverter converter(440.0);
    EXPECT_DOUBLE_EQ(converter.noteFrequency(57), 440.0);
    EXPECT_DOUBLE_EQ(converter.noteFrequency(69), 880.0);
    EXPECT_NEAR(converter.noteFrequency(48), 261.6256, 1e-4);
    EXPECT_NEAR(converter.c0Frequency, 16.3516, 1e-4);
    EXPECT_DOUBLE_EQ(converter.noteFrequency(0), converter.c0Frequency);
    // Beyond the table the formula goes on.
    EXPECT_DOUBLE_EQ(converter.noteFrequency(157 + 11), converter.noteFrequency(156) * 2.0);
    // An octave is 12 indices, so -12 gives half of C0, without any clamping at the lower end.
    EXPECT_DOUBLE_EQ(converter.noteFrequency(-12), converter.c0Frequency / 2.0);

    EXPECT_DOUBLE_EQ(converter.snapToNoteFrequency(452.0), 440.0);
    // Zero and negative input end at C0, in line with the index 0 they get from
    // frequencyToNoteIndex.
    EXPECT_DOUBLE_EQ(converter.snapToNoteFrequency(0.0), converter.c0Frequency);
    EXPECT_DOUBLE_EQ(converter.snapToNoteFrequency(-1.0), converter.c0Frequency);
}

TEST(FrequencyConversionTest, NoteNamesInEveryNotation)
{
    struct Case
    {
        int notation;
        int note;
        const char* sharp;
        const char* flat;
    };
    // Notation 0 is German, with b and h, and changes from capitals with falling numbers to small
    // letters with rising ones. Notation 1 is English. Notation 2 appends the piano key number,
    // index - 8, from 9 (A1) to 96 (C88); notes 0 and 8 get no number.
    const Case cases[] = {
        {0, 0, "C2", "C2"},     {0, 1, "Cis2", "Des2"}, {0, 12, "C1", "C1"},    {0, 24, "C", "C"},
        {0, 35, "H", "H"},      {0, 36, "c", "c"},      {0, 39, "dis", "es"},   {0, 56, "gis1", "as1"},
        {0, 57, "a1", "a1"},    {0, 58, "ais1", "b1"},  {0, 59, "h1", "h1"},    {0, 60, "c2", "c2"},
        {1, 0, "C0", "C0"},     {1, 49, "C#4", "Db4"},  {1, 57, "A4", "A4"},    {1, 58, "A#4", "Bb4"},
        {1, 156, "C13", "C13"}, {2, 8, "G#", "Ab"},     {2, 0, "C", "C"},       {2, 9, "A1", "A1"},
        {2, 57, "A49", "A49"},  {2, 96, "C88", "C88"},
    };
    for (const Case& c : cases) {
        FrequencyConverter converter(440.0);
        converter.setNotation(c.notation);
        converter.rebuildTables();
        EXPECT_EQ(converter.getNoteName(c.note), QString::fromLatin1(c.sharp)) << c.notation << "/" << c.note;
        // No rebuild follows this change, so getNoteName has to pick the sharp or the flat
        // spelling at the time of the call.
        converter.useSharpAccidental = false;
        EXPECT_EQ(converter.getNoteName(c.note), QString::fromLatin1(c.flat)) << c.notation << "/" << c.note;
    }

    FrequencyConverter converter(440.0);
    EXPECT_EQ(converter.getNoteName(-1), QString());
    EXPECT_EQ(converter.getNoteName(157), QString());
    // setNotation ignores values outside 0..2 and does not rebuild by itself.
    converter.setNotation(3);
    converter.setNotation(-1);
    EXPECT_EQ(converter.notation, 1);
    converter.setNotation(0);
    // The names still come from the tables built with notation 1, although the field already says
    // 0.
    EXPECT_EQ(converter.getNoteName(57), QStringLiteral("A4"));
    converter.rebuildTables();
    EXPECT_EQ(converter.getNoteName(57), QStringLiteral("a1"));
}

TEST(FrequencyConversionTest, NoteWithCents)
{
    struct Case
    {
        double hz;
        const char* expected;
    };
    // Cents are 1200 log2 of the ratio to the note: 446 / 440 gives 23.4, shown as 23. Above C13
    // the note stays put and the cents go on growing, so 150000 Hz reads +196. Single digits are
    // padded to two places.
    const Case cases[] = {
        {440.0, "A4+ 0ct "},     {446.0, "A4+23ct "},    {430.0, "A4-40ct "},
        {261.6256, "C4+ 0ct "},  {150000.0, "C13+196ct "}, // clamped note, cents beyond a semitone
        {0.0, "C0+ 0ct "},       {-5.0, "C0+ 0ct "},
    };
    const FrequencyConverter converter(440.0);
    for (const Case& c : cases)
        EXPECT_EQ(converter.formatNoteWithCents(c.hz), QString::fromLatin1(c.expected)) << c.hz;

    QString out;
    // The size counts one place for a terminator, so 4 leaves room for three characters, and the
    // return value is the length actually written.
    EXPECT_EQ(converter.formatNoteWithCents(440.0, out, 4), 3);
    EXPECT_EQ(out, QStringLiteral("A4+"));
    EXPECT_EQ(converter.formatNoteWithCents(440.0, out, 64), 8);
}

TEST(FrequencyConversionTest, KeyboardUnits)
{
    const FrequencyConverter converter(440.0);
    // Each octave is 28 units wide, seven natural keys of 4 units, and C0 starts at -1, so C4
    // starts at -1 + 4 * 28 = 111. A black key starts 3 units after the natural on its left, as
    // 114 for C#4 shows.
    EXPECT_EQ(converter.keyboardUnits[48], 111);  // C4
    EXPECT_EQ(converter.keyboardUnits[49], 114);  // C#4
    EXPECT_EQ(converter.keyboardUnits[57], 131);  // A4
    EXPECT_EQ(converter.keyboardUnits[58], 134);  // A#4
    EXPECT_EQ(converter.keyboardUnits[59], 135);  // B4
    EXPECT_EQ(converter.keyboardUnits[60], 139);  // C5
    EXPECT_EQ(converter.keyboardUnits[0], -1);    // C0 starts one unit below c0
    for (int i = 0; i + 12 < FrequencyConverter::NoteCount; ++i)
        ASSERT_EQ(converter.keyboardUnits[i + 12], converter.keyboardUnits[i] + 28) << i;

    // Natural keys are 4 units wide and follow each other without gaps.
    int naturals = 0;
    for (int i = 0; i < FrequencyConverter::NoteCount; ++i) {
        // A negative ordinal marks a black key, which has no place in the count of naturals.
        if (converter.naturalOrdinal[i] < 0) {
            EXPECT_TRUE(FrequencyConverter::isBlackKey(i % 12)) << i;
            continue;
        }
        ASSERT_EQ(converter.naturalOrdinal[i], naturals) << i;
        EXPECT_EQ(converter.naturalKeyCentres[naturals], converter.keyboardUnits[i] + 2) << i;
        ++naturals;
    }
    // 13 full octaves of 7 naturals make 91, and C13 adds one.
    EXPECT_EQ(naturals, 92);
    for (int n = 1; n < naturals; ++n)
        ASSERT_EQ(converter.naturalKeyCentres[n] - converter.naturalKeyCentres[n - 1], 4) << n;
    // The entry behind the last natural key is 0.
    EXPECT_EQ(converter.naturalKeyCentres[naturals], 0);

    EXPECT_DOUBLE_EQ(converter.keyUnitFrequency(0), converter.c0Frequency);
    // The table starts at unit -1, so unit 0 is found at index 1.
    EXPECT_DOUBLE_EQ(converter.keyUnitFrequencies[1], converter.c0Frequency);
    // One unit is a 28th of an octave: 16.3516 * 2^(-1/28) = 15.9518.
    EXPECT_NEAR(converter.keyUnitFrequency(-1), 15.9518, 1e-4);
    EXPECT_NEAR(converter.keyUnitFrequency(131), 418.7459, 1e-4);  // left edge of A4
    EXPECT_NEAR(converter.keyUnitFrequency(131 + 28), 2 * 418.7459, 1e-3);
    EXPECT_EQ(converter.keyUnitFrequencies[FrequencyConverter::KeyUnitCount - 1], 0.0);
}

TEST(FrequencyConversionTest, KeyUnitsOnAnAxis)
{
    const FrequencyConverter converter(440.0);
    // 14 octaves from c0 on 392 pixels: one pixel per keyboard unit.
    LinLogConverter logAxis;
    logAxis.setPixelExtent(392);
    // 16384 is 2^14, and 14 octaves of 28 units make the 392 pixels.
    logAxis.setRange(converter.c0Frequency, converter.c0Frequency * 16384.0, false);
    // Linear 0..1000 Hz on 1000 pixels: one pixel per Hz.
    LinLogConverter linearAxis;
    linearAxis.setScaleMode(LinLogConverter::Linear, false);
    linearAxis.setPixelExtent(1000);
    linearAxis.setRange(0.0, 1000.0, false);

    struct Case
    {
        const LinLogConverter* axis;
        int unit;
        int pixel;
        int flipped;
    };
    // Flipped pixels count from the other end: unit 111 gives 392 - 111 = 281, and unit -1 lies
    // outside at 393. On the linear axis the pixel is the rounded frequency, 418.75 Hz giving 419.
    const Case cases[] = {
        {&logAxis, -1, -1, 393},  {&logAxis, 0, 0, 392},        {&logAxis, 111, 111, 281},
        {&logAxis, 363, 363, 29}, {&linearAxis, 131, 419, 581}, {&linearAxis, 0, 16, 984},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(converter.keyUnitToPixel(c.unit, *c.axis), c.pixel) << c.unit;
        EXPECT_EQ(converter.keyUnitToPixelFlipped(c.unit, *c.axis), c.flipped) << c.unit;
        // Before rounding, the two directions must add up to the sum of the axis ends, whatever
        // the unit.
        EXPECT_NEAR(converter.keyUnitToPosition(c.unit, *c.axis) + converter.keyUnitToPositionFlipped(c.unit, *c.axis),
                    c.axis->pixelFrom + c.axis->pixelTo, 1e-9);
    }
}

TEST(FrequencyConversionTest, NoteLists)
{
    const FrequencyConverter converter(440.0);
    // The lists run from C10 (120) down to C0 (0): ten octaves plus one note, which makes 121
    // notes, or 71 naturals.
    ASSERT_EQ(converter.allNotesDescending.size(), 121u);
    EXPECT_EQ(converter.allNotesDescending.front(), 120);
    EXPECT_EQ(converter.allNotesDescending.back(), 0);
    ASSERT_EQ(converter.naturalNotesDescending.size(), 71u);
    EXPECT_EQ(converter.naturalNotesDescending[1], 119);

    EXPECT_EQ(converter.allNotesListIndex(440.0), 120 - 57);
    EXPECT_EQ(converter.allNotesListIndex(0.0), 120);
    // A note above C10 is not in the list and gives -1, while 0 Hz above still finds C0 at the
    // end.
    EXPECT_EQ(converter.allNotesListIndex(converter.noteFrequency(121)), -1);
    // A4 is the 33rd natural above C0 and the list starts at the 70th, so its index is 70 - 33 =
    // 37.
    EXPECT_EQ(converter.naturalNotesListIndex(440.0), 37);
    EXPECT_EQ(converter.naturalNotesListIndex(466.16), 37);  // A#4 snaps down to A4
    EXPECT_EQ(converter.naturalNotesListIndex(converter.noteFrequency(124)), -1);
}

TEST(FrequencyConversionTest, ReadsTheFreqElement)
{
    struct Case
    {
        const char* text;
        bool overlay;
        double a1Freq;
        int notation;
        bool sharps;
    };
    // The converter starts from 442 Hz, German notation, flats.
    const Case cases[] = {
        {"<Freq a1Freq=\"415.5\" notation=\"2\" useSharpAccidental=\"true\"/>", false, 415.5, 2, true},
        {"<Freq notation=\"7\"/>", false, 442, 1, false},
        {"<Freq notation=\"-1\"/>", true, 442, 1, false},
        {"<Freq/>", false, 442, 1, false},
        {"<Freq/>", true, 442, 0, false},
        {"<Freq notation=\"\"/>", false, 442, 1, false},
        {"<Freq a1Freq=\"\" useSharpAccidental=\"\"/>", true, 442, 0, false},
        {"<Freq useSharpAccidental=\"TRUE\"/>", true, 442, 0, false},
        {"<Freq a1Freq=\"0\"/>", true, 442, 0, false},
        {"<Freq a1Freq=\"-440\"/>", true, 442, 0, false},
        {"<Freq a1Freq=\"nan\"/>", true, 442, 0, false},
    };
    for (const Case& c : cases) {
        FrequencyConverter converter(442.0);
        // Notation and accidental are moved away from the values a new converter has, so that a
        // value kept and a value reset can be told apart.
        converter.notation = 0;
        converter.useSharpAccidental = false;
        if (c.overlay) {
            // The overlay mode is bound to this object's lifetime, so it covers the load below and
            // ends with the block.
            LoadableFromXML::OverlayScope overlay;
            ASSERT_TRUE(converter.loadFromText(QString::fromLatin1(c.text))) << c.text;
        } else {
            ASSERT_TRUE(converter.loadFromText(QString::fromLatin1(c.text))) << c.text;
        }
        EXPECT_DOUBLE_EQ(converter.a1Freq, c.a1Freq) << c.text;
        EXPECT_EQ(converter.notation, c.notation) << c.text;
        EXPECT_EQ(converter.useSharpAccidental, c.sharps) << c.text;
        // The tables follow the values read.
        EXPECT_DOUBLE_EQ(converter.noteFrequency(57), c.a1Freq) << c.text;
    }
}

TEST(FrequencyConversionTest, WritesWithADecimalPointInACommaLocale)
{
    ThreadLocaleScope german("de_DE.UTF-8");
    // Skipped and not failed, because the locale has to be installed on the system.
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";

    // 442.5 has a fraction on purpose: a writer that followed the locale would produce 442,5.
    FrequencyConverter converter(442.5);
    converter.notation = 0;
    converter.useSharpAccidental = false;
    QString text;
    converter.writeToText(text, false);
    EXPECT_TRUE(text.contains(QStringLiteral("a1Freq=\"442.5\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("notation=\"0\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("useSharpAccidental=\"false\""))) << text.toStdString();

    FrequencyConverter copy(440.0);
    ASSERT_TRUE(copy.loadFromText(text));
    EXPECT_DOUBLE_EQ(copy.a1Freq, 442.5);
    EXPECT_EQ(copy.notation, 0);
    EXPECT_FALSE(copy.useSharpAccidental);
    EXPECT_EQ(copy.getElementName(), QStringLiteral("Freq"));
}

TEST(FrequencyConversionTest, SharedInstancesAreDistinctAndStandardTuned)
{
    EXPECT_NE(&FrequencyConverter::instance(), &FrequencyConverter::standardTuningInstance());
    // Repeated calls must return the same object, while the standard tuning has an object of its
    // own.
    EXPECT_EQ(&FrequencyConverter::instance(), &FrequencyConverter::instance());
    EXPECT_DOUBLE_EQ(FrequencyConverter::standardTuningInstance().a1Freq, 440.0);
}

TEST(FrequencyConversionTest, LineLabels)
{
    struct Case
    {
        bool number, name, hz;
        int partial;
        double frequency;
        bool sample;
        const char* expected;
    };
    // The partial counts from 0, so 0 is labelled 1 and 7 is labelled 8, while -1 stands for the
    // half. A number on its own has no spaces or colon. Frequencies are rounded to whole Hz, 439.5
    // giving 440.
    const Case cases[] = {
        {true, true, true, 0, 440.0, false, " 1: A4 (440Hz) "},
        {true, true, true, 0, 446.0, false, " 1: A4+23ct (446Hz) "},
        {true, true, false, 0, 430.0, false, " 1: A4-40ct "},
        {true, true, false, -1, 440.0, false, " 1/2: A4 "},
        {true, false, true, 2, 1320.4, false, " 3: 1320Hz "},
        {true, false, false, 7, 440.0, false, "8"},
        {true, true, false, 4, 440.0, true, " 5: G#3+99ct "},
        {false, true, false, 0, 440.2, false, " A4 "},       // 0.79 ct is not shown
        {false, true, false, 0, 440.3, false, " A4+1ct "},   // 1.18 ct is
        {false, true, true, 0, 440.0, false, " A4 (440Hz) "},
        {false, true, true, 0, 446.0, false, " A4+23ct (446Hz) "},
        {false, false, true, 0, 439.5, false, " 440Hz "},
        {false, false, false, 0, 440.0, false, ""},
    };
    for (const Case& c : cases) {
        // The old content shows that out is replaced, even by an empty label, and not appended to.
        QString out = QStringLiteral("stale");
        const int written = formatLineLabel(c.number, c.name, c.hz, c.partial, c.frequency, out, c.sample, -1, 0.0);
        EXPECT_EQ(out, QString::fromLatin1(c.expected)) << c.expected;
        EXPECT_EQ(written, out.size()) << c.expected;
    }
}

TEST(FrequencyConversionTest, LineLabelVoiceRangeSuffix)
{
    Options::AmbitusData ambitus;
    ambitus.ranges = {Options::AmbitusData::Range(QStringLiteral("Tenor"), 100, 130, 440, 520, 0),
                      Options::AmbitusData::Range(QString(200, QLatin1Char('x')), 100, 130, 440, 520, 0)};
    QString out;
    formatLineLabel(true, true, false, 0, 440.0, out, false, 0, 12.4, &ambitus);
    // The suffix joins the name of the range at the given index with the rounded cents, 12.4
    // becoming 12.
    EXPECT_EQ(out, QStringLiteral(" 1: A4 - Tenor+12ct  "));
    formatLineLabel(true, true, false, 0, 440.0, out, false, 0, -0.5, &ambitus);
    EXPECT_EQ(out, QStringLiteral(" 1: A4 - Tenor+0ct  "));  // halves round up
    // Without a number, with index -1 or an index the list lacks: no suffix.
    formatLineLabel(false, true, false, 0, 440.0, out, false, 0, 12.0, &ambitus);
    EXPECT_EQ(out, QStringLiteral(" A4 "));
    formatLineLabel(true, true, false, 0, 440.0, out, false, -1, 12.0, &ambitus);
    EXPECT_EQ(out, QStringLiteral(" 1: A4 "));
    formatLineLabel(true, true, false, 0, 440.0, out, false, 5, 12.0, &ambitus);
    EXPECT_EQ(out, QStringLiteral(" 1: A4 "));
    // A long range name: the suffix stops at 99 characters.
    const int written = formatLineLabel(true, true, false, 0, 440.0, out, false, 1, 3.0, &ambitus);
    EXPECT_EQ(out, QStringLiteral(" 1: A4 - ") + QString(97, QLatin1Char('x')));
    // The label before the suffix, " 1: A4 ", has 7 characters. The suffix takes 99: a dash, a
    // space and 97 letters of the name, leaving no room for the cents.
    EXPECT_EQ(written, 7 + 99);
    EXPECT_LE(written, 149);
}

} // namespace

TEST(FrequencyConversionTest, StaffStepsCountNaturalsFromC0)
{
    struct Case
    {
        int note;
        int step;          // the table's entry
        int sharpWritten;  // the natural a sharp is written on
        int flatWritten;   // the natural a flat is written on
    };
    // A natural's step is 7 per octave plus its place in the scale, so C4 is 28. A black key
    // stores -(step of the natural below) - 1: C#4 is -29 and stands on 28 as a sharp or 29 as a
    // flat. Without the extra 1, C#0 would be 0 like C0.
    const Case cases[] = {
        {0, 0, 0, 0},        // C0
        {1, -1, 0, 1},       // C#0: must not collide with C0's 0
        {11, 6, 6, 6},       // B0
        {12, 7, 7, 7},       // C1
        {31, 18, 18, 18},    // G2, the bass staff's lowest line
        {48, 28, 28, 28},    // C4
        {49, -29, 28, 29},   // C#4 / Db4
        {58, -34, 33, 34},   // A#4 / Bb4
        {65, 38, 38, 38},    // F5, the treble staff's top line
        {119, 69, 69, 69},   // B9
        {156, 91, 91, 91},   // C13
    };
    // Run for each notation because the staff steps must not depend on how the notes are named.
    for (const FrequencyConverter::Notation notation :
         {FrequencyConverter::English, FrequencyConverter::German, FrequencyConverter::PianoKeys}) {
        FrequencyConverter converter(440.0);
        converter.setNotation(notation);
        converter.rebuildTables();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "note " << c.note << ", notation " << notation);
            EXPECT_EQ(converter.staffSteps[c.note], c.step);
            EXPECT_EQ(FrequencyConverter::writtenStaffStep(c.note, true), c.sharpWritten);
            EXPECT_EQ(FrequencyConverter::writtenStaffStep(c.note, false), c.flatWritten);
        }
    }

    // Every natural is one step above the one before; every black key names
    // the natural below it.
    const FrequencyConverter converter(440.0);
    // Starting at -1 makes the loop require step 0 for C0.
    int previousNatural = -1;
    for (int note = 0; note < FrequencyConverter::NoteCount; ++note) {
        const int step = converter.staffSteps[note];
        if (FrequencyConverter::isBlackKey(note % 12)) {
            // Undoes the encoding: -(-29) - 1 = 28, the step of C4. Index note - 1 is valid, since
            // note 0 is a natural and never comes here.
            ASSERT_EQ(-step - 1, converter.staffSteps[note - 1]) << note;
        } else {
            ASSERT_EQ(step, previousNatural + 1) << note;
            previousNatural = step;
        }
    }
    // Below C0 the octaves go on downwards.
    EXPECT_EQ(FrequencyConverter::writtenStaffStep(-1, true), -1);    // B-1
    // The octave has to be rounded down and not towards zero: note -1 belongs to the octave below
    // C0, giving -7 + 6 = -1, and note -12 is the C that starts it, giving -7.
    EXPECT_EQ(FrequencyConverter::writtenStaffStep(-12, true), -7);   // C-1
    EXPECT_EQ(FrequencyConverter::writtenStaffStep(-11, false), -6);  // Db-1
}
