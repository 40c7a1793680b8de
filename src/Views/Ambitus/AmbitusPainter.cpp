/*
 * Draws the pitch-range view: bars, a grand staff or written notes, labels, and through a separate
 * call the notes being played. Written positions are diatonic steps, seven to the octave with step
 * 0 at note 0: writtenNote turns a note into a step and an accidental, and stepCoordinate turns
 * the step into a y for either axis direction. paint layers background, bars, staff and labels in
 * that order. Clefs, staff lines and note heads rest on the same steps or key units, so they have
 * to change together.
 */
#include "Ambitus/AmbitusPainter.h"
#include "Ambitus/AmbitusViewSizeCalculator.h"
#include "Ambitus/MusicFont.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Settings/ColorTable.h"
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int naturalSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// The horizontal notation's staves and the range of its natural notes.
constexpr int bassStaffSteps[5] = {18, 20, 22, 24, 26};
// Lines lie two steps apart; the gap between 26 and 30 holds step 28, the C that needs a ledger
// line of its own.
constexpr int trebleStaffSteps[5] = {30, 32, 34, 36, 38};
constexpr int bassClefStep = 24;    // F3
constexpr int trebleClefStep = 32;  // G4
// Steps 10 and 46 are notes 17 and 79; writtenNote shifts what lies beyond by an octave.
constexpr int lowestWrittenStep = 10;
constexpr int highestWrittenStep = 46;

QColor colorOf(uint32_t packed)
{
    return ColorTable::toQColor(packed);
}

} // namespace

AmbitusPainter::AmbitusPainter(const AmbitusViewSizeCalculator& layout, const LinLogConverter& axis, int width,
                               int height)
    : layout(layout), axis(axis), width(width), height(height), vertical(axis.vertical)
{
}

const std::vector<int>& AmbitusPainter::grandStaffNotes()
{
    // G2 B2 D3 F3 A3, E4 G4 B4 D5 F5.
    static const std::vector<int> notes{31, 35, 38, 41, 45, 52, 55, 59, 62, 65};
    return notes;
}

int AmbitusPainter::naturalNoteOfStep(int step)
{
    // Rounds the octave down for negative steps as well, so the index stays in 0 to 6: step -1
    // gives octave -1 and index 6, which is note -1.
    const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    return octave * 12 + naturalSemitones[step - octave * 7];
}

int AmbitusPainter::stepCoordinate(int step) const
{
    if (!vertical)
        return height - layout.getUnit() * (step - 2);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    const int note = std::clamp(naturalNoteOfStep(step), 0, static_cast<int>(FrequencyConverter::TopNote));
    // The same offset of 2 key units is used for the staff lines and clefs; with another one here
    // the heads would miss their lines.
    return notes.keyUnitToPixelFlipped(notes.keyboardUnits[static_cast<size_t>(note)] + 2, axis);
}

AmbitusPainter::WrittenNote AmbitusPainter::writtenNote(int note, bool sharps) const
{
    WrittenNote written;
    written.step = FrequencyConverter::writtenStaffStep(note, sharps);
    // The remainder of a negative note is negative in C++, so 12 is added before the second one:
    // -1 gives 11.
    const int pitchClass = ((note % 12) + 12) % 12;
    if (FrequencyConverter::isBlackKey(pitchClass))
        written.accidental = sharps ? 1 : -1;
    // One octave at most: step 47 is written at 40, step 9 at 16. The ottava marks of
    // paintHorizontalNotation cover these notes, so the limits and the marks belong together.
    if (!vertical) {
        if (written.step < lowestWrittenStep)
            written.step += 7;
        else if (written.step > highestWrittenStep)
            written.step -= 7;
    }
    return written;
}

std::vector<int> AmbitusPainter::ledgerSteps(int step)
{
    std::vector<int> steps;
    if (step == 28)
        steps.push_back(28);
    // Goes outwards from the bass staff, then from the treble staff; at most one of the loops adds
    // lines. Step 13 gives 16 and 14, step 43 gives 40 and 42.
    for (int s = 16; s >= step; s -= 2) steps.push_back(s);
    for (int s = 40; s <= step; s += 2) steps.push_back(s);
    return steps;
}

int AmbitusPainter::noteX(int note) const
{
    return axis.frequencyToCoordinate(FrequencyConverter::instance().noteFrequency(note));
}

int AmbitusPainter::firstAxisNote() const
{
    const double a = axis.positionToFrequency(axis.pixelFrom);
    const double b = axis.positionToFrequency(axis.pixelTo);
    return FrequencyConverter::instance().frequencyToNoteIndex(std::min(a, b), false);
}

void AmbitusPainter::drawGlyphs(QPainter& painter, double x, double y, const QString& text, const QFont& font) const
{
    painter.setFont(font);
    if (vertical && layout.glyphScale < 1.0) {
        // A narrow staff column squeezes the notation, not the staff lines.
        painter.save();
        // Moving the origin first makes the squeeze run from x, so the glyph's start and baseline
        // stay put.
        painter.translate(x, y);
        painter.scale(layout.glyphScale, 1.0);
        painter.drawText(QPointF(0.0, 0.0), text);
        painter.restore();
        return;
    }
    painter.drawText(QPointF(x, y), text);
}

// ---------------------------------------------------------------- the bitmap

void AmbitusPainter::paint(QPainter& painter, const Options::AmbitusData& profile, const Colors& colors,
                           bool staffShown, bool repeatAllOctaves, int transparency, const QFont& labelFont,
                           int labelFontHeight) const
{
    painter.fillRect(QRect(0, 0, width, height), colorOf(colors.background));
    // Without a staff t is 0: the bars keep nearly their full colour and the labels full opacity,
    // whatever transparency was asked for.
    const int t = staffShown ? std::clamp(transparency, 0, 255) : 0;
    AmbitusBars::Input input;
    input.profile = &profile;
    input.axis = &axis;
    input.width = width;
    input.height = height;
    input.repeatAllOctaves = repeatAllOctaves;
    input.transparency = t;
    input.background = colors.background;
    const AmbitusBars bars(input);
    for (const AmbitusBar& bar : bars.bars()) paintBar(painter, bar, colors.background);

    if (staffShown) {
        if (vertical)
            paintVerticalStaff(painter, colors);
        else
            paintHorizontalNotation(painter, colors);
    }
    const QColor labelColor = colorOf(staffShown ? colors.staffLabel : colors.staff);
    paintLabels(painter, placeLabels(bars, profile, staffShown, labelFont, labelFontHeight), labelColor,
                colorOf(colors.staff), 1.0 - t / 255.0);
}

void AmbitusPainter::paintBar(QPainter& painter, const AmbitusBar& bar, uint32_t background) const
{
    const QColor ground = colorOf(background);
    const QColor color = colorOf(bar.color);
    // One piece along the axis from coordinate a to b, fading from one
    // colour to the other; a piece whose ends meet is one pixel long.
    auto piece = [&](int a, int b, const QColor& from, const QColor& to) {
        int lo = std::min(a, b);
        int hi = std::max(a, b);
        if (hi == lo)
            ++hi;
        QRect rect = bar.rect;
        if (vertical) {
            rect.setTop(lo);
            // QRect's bottom is inclusive, hence hi - 1: a piece from 10 to 20 fills rows 10 to 19
            // and the next one starts at 20 without overlap.
            rect.setBottom(hi - 1);
        } else {
            rect.setLeft(lo);
            rect.setRight(hi - 1);
        }
        if (from == to) {
            painter.fillRect(rect, from);
            return;
        }
        // The gradient runs from a to b, not from lo to hi: on a vertical axis a is the larger
        // coordinate, and sorted ends would turn the fade round.
        const QPointF start = vertical ? QPointF(rect.left(), a) : QPointF(a, rect.top());
        const QPointF stop = vertical ? QPointF(rect.left(), b) : QPointF(b, rect.top());
        QLinearGradient gradient(start, stop);
        gradient.setColorAt(0.0, from);
        gradient.setColorAt(1.0, to);
        painter.fillRect(rect, gradient);
    };
    piece(bar.outerStart, bar.innerStart, ground, color);
    piece(bar.innerStart, bar.innerEnd, color, color);
    piece(bar.innerEnd, bar.outerEnd, color, ground);
}

AmbitusPainter::LabelPlacement AmbitusPainter::placeLabels(const AmbitusBars& bars,
                                                           const Options::AmbitusData& profile, bool staffShown,
                                                           const QFont& labelFont, int labelFontHeight) const
{
    LabelPlacement placement;
    const int band = bars.band();
    const int thickness = band - 2;
    // Bands below 3 pixels leave no room for text; this also catches a profile without bars, whose
    // band is 0.
    if (thickness < 1)
        return placement;
    // The pixel size alone leaves the line taller than the bar (ascent and
    // descent exceed it), so a label in the outermost band was cut by the
    // view's edge: the size shrinks until the text's height fits.
    QFont font = labelFont;
    int pixelSize = std::max(1, std::min(labelFontHeight, thickness));
    font.setPixelSize(pixelSize);
    while (pixelSize > 1 && QFontMetrics(font).height() > thickness)
        font.setPixelSize(--pixelSize);
    const QFontMetrics metrics(font);
    placement.font = font;
    // The baseline's distance from the text's middle: ascent 12 and descent 4 give 4, so the text
    // reaches 8 to each side of the centre.
    placement.baselineShift = (metrics.ascent() - metrics.descent()) / 2.0;
    const int textHeight = metrics.height();
    const std::vector<QRect> clefs = staffShown && vertical ? clefBoxes() : std::vector<QRect>();
    constexpr int clefGap = 2;

    // One label for a range, not for a bar: with octave copies the text still goes by the range's
    // own frequencies.
    for (int i = 0; i < bars.bandCount(); ++i) {
        const Options::AmbitusData::Range& range = profile.ranges[static_cast<size_t>(i)];
        const QString& text = range.displayName.isEmpty() ? range.name : range.displayName;
        if (text.isEmpty())
            continue;
        const int length = metrics.horizontalAdvance(text);
        const int outerStart = axis.frequencyToCoordinate(range.outerStart);
        const int outerEnd = axis.frequencyToCoordinate(range.outerEnd);
        const int innerStart = axis.frequencyToCoordinate(range.innerStart);
        const int span = std::abs(outerEnd - outerStart);
        // Along the axis, the start of the text in the direction the
        // frequencies rise (upwards on a vertical axis).
        const int rise = vertical ? -1 : 1;
        PlacedLabel label;
        label.text = text;
        int start = 0;
        // Text shorter than the bar is centred: ends 200 and 100 on a vertical axis with length 40
        // give a start of 170, and the text runs up to 130. Longer text starts at the solid part
        // and overruns the bar; if the bar is no longer than it is thick, the text goes 3 pixels
        // past its high end.
        if (length < span)
            start = (outerStart + outerEnd) / 2 - rise * length / 2;
        else if (span > thickness)
            start = innerStart;
        else {
            start = outerEnd + rise * 3;
            label.outside = true;
        }
        // The middle of band i, counted as addRange does: height 100 and bands of 33 put the first
        // at 83.5 on a horizontal axis.
        const double acrossCentre = vertical ? i * band + band / 2.0 : height - i * band - band / 2.0;
        const int acrossTop = static_cast<int>(std::lround(acrossCentre - textHeight / 2.0));
        // The turned text runs upwards from start.
        auto boxAt = [&](int from) {
            return vertical ? QRect(acrossTop, from - length, textHeight, length)
                            : QRect(from, acrossTop, length, textHeight);
        };
        auto onClef = [&](const QRect& box) {
            for (const QRect& clef : clefs)
                if (box.intersects(clef))
                    return true;
            return false;
        };
        if (vertical && onClef(boxAt(start))) {
            // Just below or just above each clef, the nearest one that is
            // clear of both and inside the view.
            int best = start;
            // -1 means no free spot found yet; if none turns up, best keeps the original start.
            int bestDistance = -1;
            for (const QRect& clef : clefs) {
                // start is the lower end of a turned text, so going below a clef adds the length.
                // A clef in rows 50 to 89 and a length of 30 give 122, filling rows 92 to 121, or
                // 48, filling rows 18 to 47.
                for (const int candidate : {clef.bottom() + 1 + clefGap + length, clef.top() - clefGap}) {
                    if (candidate - length < 0 || candidate > height || onClef(boxAt(candidate)))
                        continue;
                    const int distance = std::abs(candidate - start);
                    if (bestDistance < 0 || distance < bestDistance) {
                        best = candidate;
                        bestDistance = distance;
                    }
                }
            }
            start = best;
            // Moved off its bar, the label is written like one put past
            // the bar's end, readable on the background.
            const QRect moved = boxAt(start);
            if (moved.top() < std::min(outerStart, outerEnd) || moved.bottom() > std::max(outerStart, outerEnd))
                label.outside = true;
        }
        label.box = boxAt(start);
        label.origin = vertical ? QPointF(acrossCentre, start) : QPointF(start, acrossCentre);
        placement.labels.push_back(label);
    }
    return placement;
}

std::vector<QRect> AmbitusPainter::clefBoxes() const
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    const QFontMetrics metrics(layout.notationFont);
    std::vector<QRect> boxes;
    // Notes 55 and 41 are those paintVerticalStaff hangs the clefs on; a change there has to be
    // made here too, or labels avoid the wrong place.
    const std::pair<int, QString> clefs[] = {{55, MusicFont::trebleClef()}, {41, MusicFont::bassClef()}};
    for (const auto& clef : clefs) {
        const int y = notes.keyUnitToPixelFlipped(notes.keyboardUnits[static_cast<size_t>(clef.first)] + 2, axis);
        // Where drawGlyphs puts the glyph: its baseline at y, from x 1, a
        // narrow column squeezing it across.
        QRect box = metrics.tightBoundingRect(clef.second).translated(1, y);
        if (layout.glyphScale < 1.0) {
            // The squeeze is taken from x 1 as in drawGlyphs, and the edges are rounded outwards
            // so the box still covers the glyph.
            const int left = 1 + static_cast<int>(std::floor((box.left() - 1) * layout.glyphScale));
            const int right = 1 + static_cast<int>(std::ceil((box.right() + 1 - 1) * layout.glyphScale));
            box.setLeft(left);
            box.setRight(right - 1);
        }
        boxes.push_back(box);
    }
    return boxes;
}

// The opacity acts on turned labels alone; the horizontal branch draws at the painter's own.
void AmbitusPainter::paintLabels(QPainter& painter, const LabelPlacement& placement, const QColor& color,
                                 const QColor& outsideColor, double opacity) const
{
    painter.setFont(placement.font);
    for (const PlacedLabel& label : placement.labels) {
        painter.setPen(label.outside ? outsideColor : color);
        if (vertical) {
            painter.save();
            painter.setOpacity(opacity);
            painter.translate(label.origin);
            // After the turn the text runs up the view and its local y points to the right, so the
            // baseline shift centres it across the band.
            painter.rotate(-90.0);
            painter.drawText(QPointF(0.0, placement.baselineShift), label.text);
            painter.restore();
        } else {
            painter.drawText(QPointF(label.origin.x(), label.origin.y() + placement.baselineShift), label.text);
        }
    }
}

// ---------------------------------------------------------------- staff and notation

void AmbitusPainter::paintVerticalStaff(QPainter& painter, const Colors& colors) const
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    QPen pen(colorOf(colors.staff));
    pen.setWidth(2);
    painter.setPen(pen);
    for (int note : grandStaffNotes()) {
        const int y = notes.keyUnitToPixelFlipped(notes.keyboardUnits[static_cast<size_t>(note)] + 2, axis);
        painter.drawLine(0, y, width, y);
    }
    painter.setPen(colorOf(colors.staff));
    const int trebleY = notes.keyUnitToPixelFlipped(notes.keyboardUnits[55] + 2, axis);
    const int bassY = notes.keyUnitToPixelFlipped(notes.keyboardUnits[41] + 2, axis);
    drawGlyphs(painter, 1.0, trebleY, MusicFont::trebleClef(), layout.notationFont);
    drawGlyphs(painter, 1.0, bassY, MusicFont::bassClef(), layout.notationFont);
}

void AmbitusPainter::paintHorizontalNotation(QPainter& painter, const Colors& colors) const
{
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    for (int note = 0; note <= 120; note += 12) {
        const int x = noteX(note);
        painter.drawLine(x, 0, x, height);
    }
    const QColor staff = colorOf(colors.staff);
    painter.setPen(QPen(staff, 1));
    for (int step : bassStaffSteps) {
        const int y = stepCoordinate(step);
        painter.drawLine(noteX(0), y, noteX(48), y);
    }
    for (int step : trebleStaffSteps) {
        const int y = stepCoordinate(step);
        painter.drawLine(noteX(42), y, noteX(100), y);
    }
    const int first = firstAxisNote();
    // The clefs follow the lowest note on the axis within limits: with 21 they stand at 21 and 42,
    // with 50 the bass clef stays behind at 35 and the treble clef moves to 50.
    drawGlyphs(painter, noteX(std::min(first, 35)), stepCoordinate(bassClefStep), MusicFont::bassClef(),
               layout.notationFont);
    drawGlyphs(painter, noteX(std::max(first, 42)), stepCoordinate(trebleClefStep), MusicFont::trebleClef(),
               layout.notationFont);

    for (int note = 0; note <= 97; ++note)
        if (!FrequencyConverter::isBlackKey(note % 12))
            paintNote(painter, note, Qt::black, staff, 1, true);

    // Ottava marks over the notes written an octave away, each followed by
    // a row of dots up to the last such note.
    const QFontMetrics small(layout.smallNotationFont);
    // At least 1, since a width of 0 would keep the dot loop from advancing.
    const int dotsWidth = std::max(1, small.horizontalAdvance(MusicFont::ottavaDots()));
    auto markWithDots = [&](const QString& mark, int fromNote, int toNote, int step) {
        const int y = stepCoordinate(step);
        const int x = noteX(fromNote);
        painter.setPen(staff);
        drawGlyphs(painter, x, y, mark, layout.smallNotationFont);
        const int end = noteX(toNote);
        for (int dx = x + small.horizontalAdvance(mark); dx + dotsWidth <= end; dx += dotsWidth)
            drawGlyphs(painter, dx, y, MusicFont::ottavaDots(), layout.smallNotationFont);
    };
    // Note 81 is step 47, the first one writtenNote lowers, and 96 is the last natural drawn
    // above. Note 16 is step 9, the last one it raises; a view that starts above 16 leaves a lone
    // mark there.
    markWithDots(MusicFont::upperOttava(), 81, 96, highestWrittenStep + 1);
    markWithDots(MusicFont::lowerOttava(), std::min(first, 16), 16, 4);
}

void AmbitusPainter::paintNotes(QPainter& painter, const std::vector<int>& notes, const Colors& colors,
                                bool sharps) const
{
    const int ledgerWidth = vertical ? 2 : 1;
    // Notes outside the keyboard are dropped: stepCoordinate would clamp them on a vertical axis
    // and show them at the end key.
    for (int note : notes)
        if (note >= 0 && note <= FrequencyConverter::TopNote)
            paintNote(painter, note, colorOf(colors.playing), colorOf(colors.staff), ledgerWidth, sharps);
}

void AmbitusPainter::paintNote(QPainter& painter, int note, const QColor& head, const QColor& ledger,
                               int ledgerWidth, bool sharps) const
{
    const WrittenNote written = writtenNote(note, sharps);
    const int y = stepCoordinate(written.step);
    // The head's left edge: on a vertical axis in the column after the
    // clef, right-aligned with a sharp's head; on a horizontal axis centred
    // on the note's frequency.
    int headX = 0;
    if (vertical) {
        const QFontMetrics metrics(layout.notationFont);
        const int clefWidth =
            static_cast<int>(std::lround(metrics.horizontalAdvance(MusicFont::trebleClef()) * layout.glyphScale));
        // Leaves room for the sharp between clef and head: a clef of 20, a sharp glyph of 16 and a
        // head of 10 give 27, and the sharp glyph then starts at 21, right after the clef.
        headX = 1 + clefWidth + layout.sharpNoteWidth - layout.noteHeadWidth;
    } else {
        headX = noteX(note) - layout.halfNoteHeadWidth;
    }
    QPen pen(ledger);
    pen.setWidth(ledgerWidth);
    painter.setPen(pen);
    const int pad = std::max(2, layout.halfNoteHeadWidth / 2);
    // Ledger lines go by the written step, so a note shifted by an octave gets those of its
    // written place.
    for (int step : ledgerSteps(written.step)) {
        const int ly = stepCoordinate(step);
        painter.drawLine(headX - pad, ly, headX + layout.noteHeadWidth + pad, ly);
    }
    painter.setPen(head);
    // The accidental glyphs include the head, so they start further left by their extra width and
    // the head still lands at headX.
    if (written.accidental > 0)
        drawGlyphs(painter, headX - (layout.sharpNoteWidth - layout.noteHeadWidth), y,
                   MusicFont::sharpWithNoteHead(), layout.notationFont);
    else if (written.accidental < 0)
        drawGlyphs(painter, headX - (layout.flatNoteWidth - layout.noteHeadWidth), y,
                   MusicFont::flatWithNoteHead(), layout.notationFont);
    else
        drawGlyphs(painter, headX, y, MusicFont::noteHead(), layout.notationFont);
}
