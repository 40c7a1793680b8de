/*
 * Derives the music font's pixel size from the staff-line spacing, then measures glyphs in that
 * font to get the widths the staff is laid out with. computeLayout does this in order and leaves
 * fonts, scale and widths in the object's public fields. Those fields hold results only after a
 * pass, and a later change to the axis or the layout record reaches them with the next one.
 */
#include "Ambitus/AmbitusViewSizeCalculator.h"
#include "Ambitus/MusicFont.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Options/QuillonOptions.h"
#include "Util/Rounding.h"
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The music font's pixel size for a staff-line spacing (at least 1).
int notationPixelSize(int lineSpacing)
{
    // A spacing of 10 gives 84.79, cut to 84, and 84 / 2.22 = 37.8, cut to 37. A spacing of 0 ends
    // at 0 and is raised to 1 below, since QFont::setPixelSize needs a size above zero.
    const double size = std::trunc(std::trunc(lineSpacing * 8.428571428571429 + 0.5) / 2.22);
    return std::max(1, static_cast<int>(size));
}

} // namespace

AmbitusViewSizeCalculator::AmbitusViewSizeCalculator(LinLogConverter* converter, double glyphScale)
    : converter(converter), glyphScale(glyphScale)
{
}

const Options::WindowLayout& AmbitusViewSizeCalculator::layout() const
{
    return windowLayout ? *windowLayout : Options::QuillonOptions::getCurrent().windowLayout;
}

bool AmbitusViewSizeCalculator::isVerticalAxis() const
{
    return converter && converter->vertical;
}

int AmbitusViewSizeCalculator::getUnit() const
{
    return std::max(1, layout().staveDistance);
}

int AmbitusViewSizeCalculator::computeLayout()
{
    // Must come before the QFont is made: without the registered family Qt substitutes another
    // font, and the widths would be those of other glyphs.
    MusicFont::registerMusicFont();
    const bool vertical = isVerticalAxis();
    if (vertical) {
        // A copy: the key-unit mapping must not disturb the shared axis.
        const LinLogConverter axis = *converter;
        const FrequencyConverter& notes = FrequencyConverter::instance();
        lineSpacing = std::abs(notes.keyUnitToPixelFlipped(notes.keyboardUnits[55] + 2, axis) -
                               notes.keyUnitToPixelFlipped(notes.keyboardUnits[52] + 2, axis));
    } else {
        lineSpacing = 2 * getUnit();
    }

    const int pixelSize = notationPixelSize(lineSpacing);
    notationFont = QFont(MusicFont::family());
    notationFont.setPixelSize(pixelSize);
    smallNotationFont = notationFont;
    smallNotationFont.setPixelSize(std::max(1, static_cast<int>(pixelSize / 1.5)));

    const QFontMetrics metrics(notationFont);
    const int width = metrics.horizontalAdvance(MusicFont::widthReference()) + 3;
    const int available = layout().maxStaffWidth;
    int size = width;
    // Reset on each pass, so that an earlier compression does not outlast a widened view. With a
    // needed width of 80 and 60 available the scale becomes 0.75, and a note head of 21 pixels is
    // stored as 16.
    glyphScale = 1.0;
    if (vertical && available < width) {
        glyphScale = available / static_cast<double>(width);
        size = available;
    }

    ascent = metrics.ascent();
    noteHeadWidthUnscaled = metrics.horizontalAdvance(MusicFont::noteHead());
    sharpNoteWidthUnscaled = metrics.horizontalAdvance(MusicFont::sharpWithNoteHead());
    flatNoteWidthUnscaled = metrics.horizontalAdvance(MusicFont::flatWithNoteHead());
    noteHeadWidth = static_cast<int>(roundHalfUp(noteHeadWidthUnscaled * glyphScale));
    sharpNoteWidth = static_cast<int>(roundHalfUp(sharpNoteWidthUnscaled * glyphScale));
    flatNoteWidth = static_cast<int>(roundHalfUp(flatNoteWidthUnscaled * glyphScale));
    halfNoteHeadWidth = noteHeadWidth / 2;
    clefSharpWidth = width;
    clefSharpWidthScaled = static_cast<int>(roundHalfUp(width * glyphScale));
    layoutValid = true;
    return size;
}

int AmbitusViewSizeCalculator::getSize()
{
    if (isVerticalAxis())
        return layout().maxStaffWidth;
    computeLayout();
    return 50 * getUnit();
}
