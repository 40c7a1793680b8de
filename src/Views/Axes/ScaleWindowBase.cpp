/*
 * Computes the pixels an axis strip needs across its direction: a figure from the font height for
 * single-line or turned labels, otherwise the painter's label area width.
 */
#include "Axes/ScaleWindowBase.h"
#include "Axes/AxisLabelPainter.h"
#include "Util/Rounding.h"

int ScaleWindowBase::compactExtentOf(bool horizontal, bool verticalText, bool singleLine, int fontHeight,
                                     const AxisLabelPainter& painter)
{
    if (horizontal || verticalText || singleLine)
        return static_cast<int>(roundHalfUp(AxisLabelPainter::rotatedLabelExtraWidth() + fontHeight));
    return painter.getLabelAreaWidth(painter.unitOnlyTitles);
}

int ScaleWindowBase::extentOf(bool verticalText, bool singleLine, int fontHeight, const AxisLabelPainter& painter)
{
    // A font height of 14 gives 21 pixels.
    if (singleLine || verticalText)
        return static_cast<int>(roundHalfUp(1.5 * fontHeight));
    return painter.getLabelAreaWidth(painter.unitOnlyTitles);
}
