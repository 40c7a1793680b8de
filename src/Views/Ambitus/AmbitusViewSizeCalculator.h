#pragma once
#include <QFont>

class LinLogConverter;
namespace Options {
class WindowLayout;
}

// The size the pitch-range view asks for across its frequency axis.
class AmbitusViewBase
{
public:
    virtual ~AmbitusViewBase() = default;
    virtual int getSize() = 0;
};

// The notation layout of the pitch-range view: the music font's size from
// the staff-line spacing, and the glyph widths the staff is drawn with.
//
// Line spacing: with a vertical frequency axis the distance of the E4 and G4
// treble lines on the axis (key unit + 2 of notes 52 and 55); with a
// horizontal axis twice the layout's stave distance (the "ambitus unit").
// The font's pixel size follows from it; the width of clef, sharp and note
// head plus 3 is the width a staff needs. A vertical view narrower than that
// (the layout's maxStaffWidth) compresses the glyphs horizontally by the
// glyph scale.
//
// The converter is the session's axis, shared with the frequency view and
// read at every layout; the layout record is the options' window layout.
// GUI thread only.
class AmbitusViewSizeCalculator : public AmbitusViewBase
{
public:
    AmbitusViewSizeCalculator(LinLogConverter* converter, double glyphScale);

    // The layout record read by computeLayout and getSize; none: the
    // current options' one.
    void setWindowLayout(const Options::WindowLayout* layout) { windowLayout = layout; }

    // Recomputes fonts, widths and the glyph scale; returns the size across
    // the axis (see the class comment).
    int computeLayout();
    // Vertical axis: the layout's maxStaffWidth without a layout pass;
    // horizontal: 50 x the stave distance after a layout pass.
    int getSize() override;

    bool isVerticalAxis() const;
    // The staff-line spacing the layout used last.
    int getLineSpacing() const { return lineSpacing; }
    // The horizontal axis's unit (pixels per staff step): the stave distance.
    int getUnit() const;

    LinLogConverter* converter;
    double glyphScale;
    int ascent = 0;
    int noteHeadWidth = 0;
    int sharpNoteWidth = 0;
    int flatNoteWidth = 0;
    int noteHeadWidthUnscaled = 0;
    int sharpNoteWidthUnscaled = 0;
    int flatNoteWidthUnscaled = 0;
    int halfNoteHeadWidth = 0;
    int clefSharpWidth = 0;
    int clefSharpWidthScaled = 0;
    bool layoutValid = false;
    QFont notationFont;
    QFont smallNotationFont;

private:
    const Options::WindowLayout& layout() const;

    const Options::WindowLayout* windowLayout = nullptr;
    int lineSpacing = 0;
};
