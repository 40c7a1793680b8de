#pragma once
#include "Axes/AxisLabelPainter.h"
#include "Axes/ScaleWindowBase.h"
#include "Settings/LinearMapping.h"
#include "Ui/MainAppWindow.h"

// Answers the size questions of one kind of axis strip for the document
// view's layout, without an axis window: a painter of the axis's title, the
// options that change the strip's size (turned labels, unit-only titles)
// and the font height, all read again after every customisation change.
// The document view owns one per kind of axis it lays out.
//
// GUI thread only.
class ScaleWindowSizeCalculator : public ScaleWindowBase, public CustomUIListener
{
public:
    // titleIndex: the painter's title table row (0 time, 3 frequency, 4
    // intensity, 6 amplitude, 10 contact quotient).
    explicit ScaleWindowSizeCalculator(int titleIndex);
    ~ScaleWindowSizeCalculator() override;

    void setHorizontal(bool flag) override { horizontal = flag; }
    int getCompactExtent(bool singleLine) override;
    int getExtent(bool singleLine) override;
    // The options, the painter's font and the font height again.
    void onCustomUIChanged() override;

    bool isHorizontal() const { return horizontal; }
    int getFontHeight() const { return fontHeight; }
    const AxisLabelPainter& getPainter() const { return painter; }

protected:
    // Reads the options into the flags and the painter, then its font.
    void refresh();
    void setTitleIndex(int index) { painter.titleIndex = index; }

private:
    bool horizontal = false;
    bool verticalText = false;
    int fontHeight = 0;
    // The painter's mapping; the size questions never consult it.
    LinearMapping mapping;
    AxisLabelPainter painter;
};

// The amplitude axis: its title follows the option waveformUseDB
// ("Intensity (dB)" when on, "Amplitude" otherwise).
class AmplitudeScaleWindowSizeCalculator : public ScaleWindowSizeCalculator
{
public:
    AmplitudeScaleWindowSizeCalculator();
    void onCustomUIChanged() override;

private:
    void chooseTitle();
};

// The contact-quotient axis of the EGG history.
class CQHistoryScaleSizeCalculator : public ScaleWindowSizeCalculator
{
public:
    CQHistoryScaleSizeCalculator() : ScaleWindowSizeCalculator(10) {}
};
