#pragma once
#include <QObject>

// The context menus that the document view's panes pop up at the mouse,
// handed out by the main window's getContextMenuFromID.
namespace ContextMenuID {
Q_NAMESPACE

enum ContextMenu : int {
    SpectrumContext = 0,
    FrequencyViewContext = 1,
    StaffViewContext = 2,
    VerticalScaleContext = 3,
    NoteSliderContext = 4,
    FrequencyScaleRulerContext = 5,
    VowelChartContext = 6,
    MarkerContext = 7,
    AmplitudeScaleRulerContext = 8,
    WaveformContext = 9,
    EggContext = 10,
    EggHistoryContext = 11,
};
Q_ENUM_NS(ContextMenu)

constexpr int contextMenuCount = 12;

} // namespace ContextMenuID
