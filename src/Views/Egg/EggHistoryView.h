#pragma once
#include "Analysis/ViewListeners.h"
#include "Egg/EggHistoryColumns.h"
#include "GL/LineNormalSink.h"
#include "GL/LineSink.h"
#include "Input/GuiController.h"
#include "Ui/MainAppWindow.h"
#include "Util/FrameRange.h"
#include "Window/OpenGLChildWindow.h"
#include <cstdint>
#include <vector>

class FileSession;
class QContextMenuEvent;

// The history of the EGG analysis over the time range of the analysis
// views: per column the contact quotient and the dEGG minimum and maximum,
// drawn as three curves over the selection band and the time cursor. When
// the sound's channels are both shown as audio there is no EGG to show, and
// the pane carries a hint instead.
//
// Threads: the session's EGG history update thread fills the history's
// column buffer and calls onEggHistoryUpdated, which only emits
// updatedEggHistoryTexture; that signal reaches the view's own slot queued
// on the GUI thread and asks for a frame. paintGL takes the buffer's front
// slot (under the buffer's lock), copies its columns into the view's ring
// and consumes the slot. Everything else runs on the GUI thread.
class EggHistoryView : public OpenGLChildWindow,
                       public RangedViewBase,
                       public EggHistoryListener,
                       public CustomUIListener
{
    Q_OBJECT

public:
    // The hint's entry in the string table.
    static constexpr int channelHintTextId = 555;
    // The context menu of the history.
    static constexpr int32_t contextMenuId = 11;

    EggHistoryView(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~EggHistoryView() override;

    // ---- the child window
    bool getBackgroundColor(uint32_t& rgba) override;
    void paintGL() override;
    // The session gives the pane's size to the history's models and to the
    // linked wave view.
    void resized(int width, int height) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // ---- RangedViewBase: the linked wave view's mapping; the history
    // starts no drags for others.
    void beginSelectionDrag(const QPoint&, int32_t) override {}
    LinearMapping getTimeMapping() const override;

    // ---- listeners
    // The update thread's call: only emits updatedEggHistoryTexture.
    void onEggHistoryUpdated(const FrameRange& frames) override;
    // The seven colours and three widths again.
    void onCustomUIChanged() override;

    // A click at x places the time cursor there: the selection goes unless
    // "lockSelection2" is on and Ctrl is not held; a frame outside the
    // frequency views' requested columns is animated into view when animate
    // is set and the engine's state agrees, else the range's follow
    // position moves there.
    void placeTimeCursor(int modifiers, int x, bool animate);

    GuiControllerQt& getController() { return controller; }
    const EggHistoryColumns& getColumns() const { return columns; }
    // Batches refused for holding other than four values a column.
    int getRefusedBatches() const { return refusedBatches; }
    const LineSink& getMarkerBatch() const { return markerBatch; }

    // The hint of the string table, or its English text before the table
    // exists.
    static QString channelHintText();

signals:
    void updatedEggHistoryTexture(FrameRange range);

public slots:
    // A repaint; the range is not used.
    void onUpdateEggHistoryTexture(FrameRange range);

private:
    void drawMarkers();
    // Takes the buffer's front slot, draws the enabled curves, consumes it.
    void drawHistory();
    void drawCurve(const SignalProcessing::AlignedVector<float>& values, uint32_t color, float width);

    GuiControllerQt controller;
    bool initialised = false;
    LineSink markerBatch;
    LineNormalSink curveBatch;
    uint32_t backgroundColor = 0;
    uint32_t cqColor = 0;
    float cqWidth = 1.0f;
    uint32_t deggMinColor = 0;
    uint32_t deggMaxColor = 0;
    float deggMinWidth = 1.0f;
    float deggMaxWidth = 1.0f;
    uint32_t cursorColor = 0;
    float cursorWidth = 1.0f;
    uint32_t selectionBackground = 0;
    uint32_t selectionLine = 0;
    EggHistoryColumns columns;
    int refusedBatches = 0;
};
