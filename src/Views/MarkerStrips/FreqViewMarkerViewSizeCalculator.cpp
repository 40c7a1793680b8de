/*
 * Takes the strip's height from the marker font, building that font anew at each call.
 */
#include "MarkerStrips/FreqViewMarkerViewSizeCalculator.h"
#include "Settings/FontTable.h"

int FreqViewMarkerViewSizeCalculator::getHeight()
{
    return getFontHeight(getFont());
}

QFont FreqViewMarkerViewSizeCalculator::getFont()
{
    QFont font;
    FontTable::getFont(FontTable::Markers).applyToQFont(font, 1.0);
    return font;
}
