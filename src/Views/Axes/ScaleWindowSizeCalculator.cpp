/*
 * Measures axis strips for the layout with a label painter alone. Each calculator fixes a title
 * row, then copies options and font height into its fields, and the size questions answer from
 * those copies until a customisation change refreshes them. The amplitude variant also chooses its
 * title again at each such change.
 */
#include "Axes/ScaleWindowSizeCalculator.h"
#include "Options/QuillonOptions.h"

namespace {

constexpr int intensitySizingTitle = 4;
constexpr int amplitudeSizingTitle = 6;

} // namespace

ScaleWindowSizeCalculator::ScaleWindowSizeCalculator(int titleIndex) : painter(&mapping, nullptr)
{
    painter.titleIndex = titleIndex;
    refresh();
}

ScaleWindowSizeCalculator::~ScaleWindowSizeCalculator() = default;

int ScaleWindowSizeCalculator::getCompactExtent(bool singleLine)
{
    return compactExtentOf(horizontal, verticalText, singleLine, fontHeight, painter);
}

int ScaleWindowSizeCalculator::getExtent(bool singleLine)
{
    return extentOf(verticalText, singleLine, fontHeight, painter);
}

void ScaleWindowSizeCalculator::onCustomUIChanged()
{
    refresh();
}

void ScaleWindowSizeCalculator::refresh()
{
    // There is no session to ask here, so the current options record is used directly.
    const Options::WindowLayout& layout = Options::QuillonOptions::getCurrent().windowLayout;
    verticalText = layout.useVerticalScaleText;
    painter.unitOnlyTitles = layout.hideScaleLabels;
    painter.applyFontAndColor();
    // Read after applyFontAndColor, because the height belongs to the font just applied.
    fontHeight = painter.cachedFontHeight;
}

AmplitudeScaleWindowSizeCalculator::AmplitudeScaleWindowSizeCalculator()
    : ScaleWindowSizeCalculator(amplitudeSizingTitle)
{
    // The base constructor was handed the amplitude row; this switches to the intensity row when
    // waveformUseDB is on.
    chooseTitle();
}

void AmplitudeScaleWindowSizeCalculator::onCustomUIChanged()
{
    chooseTitle();
    ScaleWindowSizeCalculator::onCustomUIChanged();
}

void AmplitudeScaleWindowSizeCalculator::chooseTitle()
{
    setTitleIndex(Options::QuillonOptions::getCurrent().windowLayout.waveformUseDB ? intensitySizingTitle
                                                                                   : amplitudeSizingTitle);
}
