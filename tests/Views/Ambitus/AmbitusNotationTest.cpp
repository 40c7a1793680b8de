// Where the pitch-range view writes a note: staff steps, accidentals, the
// octave shift of the horizontal notation and the ledger lines; and the
// music font itself, built and registered from the resource.
#include "Ambitus/AmbitusPainter.h"
#include "Ambitus/AmbitusViewSizeCalculator.h"
#include "Ambitus/MusicFont.h"
#include "Analysis/LinLogConverter.h"
#include "Options/WindowLayout.h"
#include "Views/GL/GlTestSupport.h"
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

namespace {

TEST(AmbitusNotationTest, StaffStepsNameTheirNaturalNotes)
{
    struct Case
    {
        int step;
        int note;
    };
    // G2, B2, C4, E4, G4, F5, C0, B-1.
    const Case cases[] = {{18, 31}, {20, 35}, {28, 48}, {30, 52}, {32, 55}, {38, 65}, {0, 0}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(AmbitusPainter::naturalNoteOfStep(c.step), c.note) << c.step;
}

TEST(AmbitusNotationTest, LedgerLinesForMiddleCAndBeyondTheStaves)
{
    struct Case
    {
        int step;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {28, {28}},          // middle C: its own line
        {27, {}},            // B3 hangs below the middle-C line
        {18, {}},            // G2, on the bass staff
        {17, {}},            // F2, just below it
        {16, {16}},          // E2
        {13, {16, 14}},      // B1
        {39, {}},            // G5, above the treble staff
        {40, {40}},          // A5
        {43, {40, 42}},      // D6
    };
    for (const Case& c : cases) EXPECT_EQ(AmbitusPainter::ledgerSteps(c.step), c.steps) << c.step;
}

TEST(AmbitusNotationTest, BlackKeysTakeTheNaturalBelowWithASharpOrAboveWithAFlat)
{
    LinLogConverter up;
    up.vertical = true;
    LinLogConverter along;
    AmbitusViewSizeCalculator upLayout(&up, 1.0);
    AmbitusViewSizeCalculator alongLayout(&along, 1.0);
    const AmbitusPainter vertical(upLayout, up, 100, 400);
    const AmbitusPainter horizontal(alongLayout, along, 400, 100);
    struct Case
    {
        int note;
        bool sharps;
        int verticalStep;
        int horizontalStep;  // below 10 an octave up, above 46 an octave down
        int accidental;
    };
    const Case cases[] = {
        {49, true, 28, 28, 1},    // C#4
        {49, false, 29, 29, -1},  // Db4
        {48, true, 28, 28, 0},    // C4
        {12, true, 7, 14, 0},     // C1: step 7 is written at 14
        {14, true, 8, 15, 0},     // D1
        {16, true, 9, 16, 0},     // E1, the last one moved up
        {17, true, 10, 10, 0},    // F1 stays
        {81, true, 47, 40, 0},    // A6: moved down
        {79, true, 46, 46, 0},    // G6 stays
        {82, true, 47, 40, 1},    // A#6
    };
    for (const Case& c : cases) {
        const AmbitusPainter::WrittenNote v = vertical.writtenNote(c.note, c.sharps);
        const AmbitusPainter::WrittenNote h = horizontal.writtenNote(c.note, c.sharps);
        EXPECT_EQ(v.step, c.verticalStep) << c.note;
        EXPECT_EQ(h.step, c.horizontalStep) << c.note;
        EXPECT_EQ(v.accidental, c.accidental) << c.note;
        EXPECT_EQ(h.accidental, c.accidental) << c.note;
    }
}

TEST(AmbitusNotationTest, TheMusicFontIsRegisteredWithEveryGlyphTheViewWrites)
{
    ASSERT_TRUE(MusicFont::registerMusicFont());
    EXPECT_TRUE(MusicFont::registerMusicFont());  // a second call is harmless
    EXPECT_TRUE(QFontDatabase().families().contains(MusicFont::family()));
    const QRawFont raw(QStringLiteral(":/fonts/Fughetta.ttf"), 40.0);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), MusicFont::family());
    const QString all = MusicFont::widthReference() + MusicFont::flatWithNoteHead() + MusicFont::bassClef() +
                        MusicFont::upperOttava() + MusicFont::lowerOttava() + MusicFont::ottavaDots();
    for (QChar c : all) EXPECT_TRUE(raw.supportsCharacter(c)) << std::hex << c.unicode();

    // The outlines keep their staff conventions: the note head about one
    // staff space high around its baseline; the treble clef far taller,
    // reaching below the G line; every glyph of the view's texts inked.
    const double space = MusicFont::staffSpacePerPixelSize * 40.0;
    auto bounds = [&](QChar c) {
        const QVector<quint32> glyphs = raw.glyphIndexesForString(QString(c));
        return raw.pathForGlyph(glyphs.value(0)).boundingRect();
    };
    const QRectF head = bounds(QChar(0x00DF));
    EXPECT_NEAR(head.height(), space, 0.35 * space);
    EXPECT_NEAR(head.center().y(), 0.0, 0.1 * space);
    const QRectF treble = bounds(QChar(0x0026));
    EXPECT_GT(treble.height(), 5.0 * space);
    EXPECT_GT(treble.bottom(), 1.5 * space);  // y grows downwards
    for (QChar c : all) {
        if (c != QChar(0x0020)) {
            EXPECT_FALSE(bounds(c).isEmpty()) << std::hex << c.unicode();
        }
    }

    // A specimen on five staff lines, the baseline on the middle one.
    QFont font(MusicFont::family());
    font.setPixelSize(120);
    const double line = MusicFont::staffSpacePerPixelSize * 120;
    QImage specimen(900, 260, QImage::Format_RGB32);
    specimen.fill(Qt::white);
    {
        QPainter painter(&specimen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double middle = 130;
        painter.setPen(QColor(150, 150, 150));
        for (int i = -2; i <= 2; ++i) painter.drawLine(QPointF(0, middle + i * line), QPointF(900, middle + i * line));
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(QPointF(10, middle), MusicFont::trebleClef() + MusicFont::sharpWithNoteHead() + QChar(' ') +
                                                  MusicFont::flatWithNoteHead() + QChar(' ') + MusicFont::bassClef() +
                                                  QChar(' ') + MusicFont::upperOttava() + MusicFont::ottavaDots() +
                                                  MusicFont::ottavaDots() + MusicFont::lowerOttava());
    }
    EXPECT_FALSE(GlTestSupport::saveTestImage(specimen, QStringLiteral("Ambitus-music-font")).isEmpty());
}

TEST(AmbitusNotationTest, ANarrowStaffColumnCompressesTheGlyphs)
{
    LinLogConverter up;
    up.vertical = true;
    up.setPixelExtent(600.0);
    up.setRange(50.0, 2000.0, false);
    Options::WindowLayout layout;
    AmbitusViewSizeCalculator sizes(&up, 1.0);
    sizes.setWindowLayout(&layout);

    layout.maxStaffWidth = 800;
    const int wide = sizes.computeLayout();
    EXPECT_DOUBLE_EQ(sizes.glyphScale, 1.0);
    const QFontMetrics metrics(sizes.notationFont);
    EXPECT_EQ(wide, metrics.horizontalAdvance(MusicFont::widthReference()) + 3);
    EXPECT_EQ(sizes.noteHeadWidth, sizes.noteHeadWidthUnscaled);
    EXPECT_EQ(sizes.getSize(), 800);  // a vertical view asks for the layout's width

    layout.maxStaffWidth = wide / 2;
    EXPECT_EQ(sizes.computeLayout(), wide / 2);
    EXPECT_NEAR(sizes.glyphScale, (wide / 2) / double(wide), 1e-12);
    EXPECT_LT(sizes.noteHeadWidth, sizes.noteHeadWidthUnscaled);
    EXPECT_EQ(sizes.clefSharpWidth, wide);

    // The font follows the distance of the E4 and G4 lines on the axis.
    const int spacing = sizes.getLineSpacing();
    EXPECT_GT(spacing, 3);
    EXPECT_EQ(sizes.notationFont.pixelSize(), int(int(spacing * 8.428571428571429 + 0.5) / 2.22));
}

TEST(AmbitusNotationTest, AHorizontalViewIsFiftyStaveUnitsHigh)
{
    LinLogConverter along;
    Options::WindowLayout layout;
    layout.staveDistance = 4;
    AmbitusViewSizeCalculator sizes(&along, 1.0);
    sizes.setWindowLayout(&layout);
    EXPECT_EQ(sizes.getSize(), 200);
    EXPECT_TRUE(sizes.layoutValid);
    EXPECT_EQ(sizes.getLineSpacing(), 8);
    EXPECT_EQ(sizes.notationFont.pixelSize(), 30);  // trunc(trunc(8 x 8.43 + 0.5) / 2.22)
    EXPECT_EQ(sizes.smallNotationFont.pixelSize(), 20);
}

} // namespace
