#pragma once
#include "Ambitus/AmbitusBars.h"
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class AmbitusViewSizeCalculator;
class LinLogConverter;
class QPainter;

// Draws the pitch-range view: the bars of the profile with their labels,
// the grand staff with its clefs (vertical axis) or the notation along a
// horizontal axis, and notes with their ledger lines (the sounding tones of
// the overlay, the natural notes of the horizontal notation).
//
// Staff positions are staff steps (octave x 7 + the natural's place, C4 =
// 28). A vertical axis puts a step at the axis coordinate of its natural
// note's key centre (key unit + 2); a horizontal one at height - unit x
// (step - 2), the notes along the axis at their frequencies.
//
// GUI thread only.
class AmbitusPainter
{
public:
    struct Colors
    {
        uint32_t background = 0;  // colour-table entry 29
        uint32_t staff = 0;       // 30: staff, ledger lines, labels
        uint32_t staffLabel = 0;  // 31: labels while the staff is shown
        uint32_t playing = 0;     // 2: sounding note heads
    };

    AmbitusPainter(const AmbitusViewSizeCalculator& layout, const LinLogConverter& axis, int width, int height);

    // Background, bars, staff or notation, labels, in that order.
    // transparency is the blend's t while the staff is shown.
    void paint(QPainter& painter, const Options::AmbitusData& profile, const Colors& colors, bool staffShown,
               bool repeatAllOctaves, int transparency, const QFont& labelFont, int labelFontHeight) const;

    // The sounding notes (indices 0..156; others are skipped) as heads in
    // the playing colour with ledger lines in the staff colour.
    void paintNotes(QPainter& painter, const std::vector<int>& notes, const Colors& colors, bool sharps) const;

    // Where a staff step lies across the staff (y on either axis).
    int stepCoordinate(int step) const;
    // The step a note is written on and whether it carries a sharp or a
    // flat; horizontal notation moves steps below 10 an octave up and above
    // 46 an octave down.
    struct WrittenNote
    {
        int step = 0;
        int accidental = 0;  // 0 none, 1 sharp, -1 flat
    };
    WrittenNote writtenNote(int note, bool sharps) const;
    // The steps that need a ledger line for a note on step: 28 alone, the
    // even steps from 16 down to it, or from 40 up to it.
    static std::vector<int> ledgerSteps(int step);
    // The natural note on a staff step.
    static int naturalNoteOfStep(int step);

    // Step positions of the vertical grand staff's ten lines.
    static const std::vector<int>& grandStaffNotes();

    // Where the range labels go: the font they share (its height fits the
    // bars' thickness) and, per label, its text, its box in the view and
    // the point its text starts from (turned upwards on a vertical axis:
    // the box's bottom-left, across-centred). outside marks a label put past
    // its bar's end, drawn in the staff colour.
    struct PlacedLabel
    {
        QString text;
        QRect box;
        QPointF origin;
        bool outside = false;
    };
    struct LabelPlacement
    {
        QFont font;
        double baselineShift = 0.0;
        std::vector<PlacedLabel> labels;
    };
    // With the staff shown beside a vertical axis, a label that would lie
    // on a clef is moved along its bar to the nearest place clear of both
    // clefs inside the view.
    LabelPlacement placeLabels(const AmbitusBars& bars, const Options::AmbitusData& profile, bool staffShown,
                               const QFont& labelFont, int labelFontHeight) const;
    // The boxes of the treble and the bass clef beside a vertical axis.
    std::vector<QRect> clefBoxes() const;

private:
    void paintBar(QPainter& painter, const AmbitusBar& bar, uint32_t background) const;
    void paintLabels(QPainter& painter, const LabelPlacement& placement, const QColor& color,
                     const QColor& outsideColor, double opacity) const;
    void paintVerticalStaff(QPainter& painter, const Colors& colors) const;
    void paintHorizontalNotation(QPainter& painter, const Colors& colors) const;
    void paintNote(QPainter& painter, int note, const QColor& head, const QColor& ledger, int ledgerWidth,
                   bool sharps) const;
    // x of a note along a horizontal axis.
    int noteX(int note) const;
    // The first note the horizontal axis shows.
    int firstAxisNote() const;
    void drawGlyphs(QPainter& painter, double x, double y, const QString& text, const QFont& font) const;

    const AmbitusViewSizeCalculator& layout;
    const LinLogConverter& axis;
    int width;
    int height;
    bool vertical;
};
