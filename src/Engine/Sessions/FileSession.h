#pragma once
#include "Analysis/WaveViewModelInput.h"
#include "Sessions/FreqViewModelInput.h"
#include "Util/FrameRange.h"
#include <QRect>
#include <QString>
#include <cstdint>

class MainView;

// The handle of one open file with its document window.
class FileSession
{
public:
    virtual ~FileSession() = default;

    virtual int32_t getId() const = 0;
    // The path of the session's sound file.
    virtual QString getFilePath() const = 0;
    // The session's document view, or null when none is attached.
    virtual MainView* getMainView() const = 0;
    virtual FreqViewModelInput* getFreqViewModelInput() const = 0;
    virtual WaveViewModelInput* getWaveViewModelInput() const = 0;
    // Places the document view in rect and shows it only when isCurrent is
    // true. showScale: whether the view shows its frequency-axis parts (false
    // for a pane that shares the scale of another). position: 0 when the
    // panes are not tiled or lie side by side, 1 for the top pane and 2 for a
    // lower pane of stacked tiling.
    virtual void setWindowPlacement(const QRect& rect, bool isCurrent, bool showScale, int32_t position) = 0;
};
