#pragma once
#include <QPoint>
#include <cstdint>

class FileMarker;

namespace Options {
class AuxWindowLayout;
}

// The engine's callback interface into the application (implemented by the
// application object), as far as the settings sections and the marker
// requests use it.
class MainApp
{
public:
    virtual ~MainApp() = default;

    // The main window stores its dock windows (by object name) into the
    // layout; nothing happens before the main window exists.
    virtual void saveDockLayout(Options::AuxWindowLayout& layout) = 0;
    // The main window arranges its dock windows as the layout says; a dock
    // the layout does not name gets the defaults.
    virtual void restoreDockLayout(const Options::AuxWindowLayout& layout) = 0;
    // Brings up the file of a marker of the marker dock: activates its
    // session when the file is open (opened = false), else lets the user
    // locate a missing file and opens it as a document (opened = true).
    // False when the file cannot be found or opened.
    virtual bool openMarkerFile(const FileMarker& marker, bool& opened) = 0;
    // The engine's playback and recording states switch continuous
    // rendering on and off: while on, the GL window draws frame after frame
    // and ticks the engine state once per presented frame. Nothing by
    // default (no drawing surface: the engine's own timer ticks the state).
    virtual void setContinuousRendering(bool on) { (void)on; }
    // Pops up the main window's context menu number menu at a screen
    // position (the view maps its own point to the screen); showExtra shows
    // the menu's two optional entries. False when there is no main window or
    // no such menu, as by default.
    virtual bool popupMenuAtWindow(int32_t menu, const QPoint& globalPosition, bool showExtra)
    {
        (void)menu;
        (void)globalPosition;
        (void)showExtra;
        return false;
    }
};
