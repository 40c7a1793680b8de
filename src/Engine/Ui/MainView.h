#pragma once
#include <QRect>
#include <cstdint>

class FileSessionImplementation;
class FileSessionViewData;

// The document view of a file session window, as the sessions, the engine
// and the window stacks call it. The sessions call each operation only while
// a view is attached; the defaults do nothing.
class MainView
{
public:
    virtual ~MainView() = default;

    // The extent in pixels of the view's frequency-axis parts (keyboard,
    // staff and scales at its edge) across the pane: their width when the
    // panes lie side by side, their height when they are stacked; 0 when the
    // view shows none in that direction.
    virtual int32_t getScalePartsExtent(bool sideBySide) const = 0;

    // After the window's placement changed: lays the view out again; true
    // when that changed anything.
    virtual bool updateLayout(bool /*force*/, bool /*flag1*/, bool /*flag2*/, int32_t /*index*/) { return false; }
    // After the window was activated (the main window then refreshes its
    // session list).
    virtual void onSessionActivated(FileSessionViewData* /*viewData*/) {}
    virtual void refreshViews() {}
    virtual void invalidateLayout() {}
    // Clears the session's synced flags and updates the window state.
    virtual void onFileChanged(bool /*modified*/) {}
    virtual void onScaleChanged() {}
    virtual void onTransparencyChanged(FileSessionImplementation* /*session*/) {}
    virtual void onAnalyzerChanged() {}
    // Asks the user to save or discard the changes; true when closing must
    // be aborted. Nothing to ask by default.
    virtual bool saveModifiedOrAbortClosing() { return false; }

    // The width of the panes beside the analyzer view that carries the
    // frequency axis (piano strip and staff); with onlyWhenVertical, 0
    // while that view's frequency axis runs horizontally.
    virtual int32_t getSidePanelWidth(bool /*onlyWhenVertical*/) const { return 0; }
    // The union of the chosen parts (a bit word of view parts) in global
    // screen coordinates; innerOut, when given, gets it in the view's
    // window coordinates. Nothing by default.
    virtual void getViewPartsRect(int32_t /*parts*/, QRect* /*out*/, QRect* /*innerOut*/) const {}
    // An outline over rect (global screen coordinates), and away again.
    virtual void drawBoundingRect(const QRect& /*rect*/) {}
    virtual void hideBoundingRect() {}
    // Brings the pane that shows the window forward.
    virtual void activate() {}
    // The analyzer views take their slider overlay again and repaint.
    virtual void refreshAnalyzerViews() {}
    virtual void repaintAnalyzerView() {}
    // Asks the window to close the view; false when it stays.
    virtual bool closeView() { return false; }
    // The analyzer views read their display options again.
    virtual void applyOptionsToAnalyzerViews() {}
    virtual bool getViewFlag() const { return false; }
    // The main window's actions follow the view's state again.
    virtual void refreshActions(int32_t /*reason*/) {}
    // The main analyzer view's child window is updated.
    virtual void updateAnalyzerView() {}
};
