#pragma once
#include <QPoint>
#include <QString>
#include <cstdint>

class FileMarker;
class QWidget;

namespace Options {
class AuxWindowLayout;
}

// The engine's callback interface into the application (implemented by the
// application object). The engine keeps one pointer to it (AppEngine::
// setMainApp). Every operation that needs the main window does nothing, or
// answers false, while there is none; the defaults here are those answers,
// so a part of the program (or a test) implements only what it uses.
//
// GUI thread, except playerThreadEnded, which a player thread may call.
class MainApp
{
public:
    virtual ~MainApp() = default;

    // The main window lays out its panes and views anew. The texts and the
    // line only name the caller for the log.
    virtual void updateLayout(const char* reason, const char* source, int32_t line)
    {
        (void)reason;
        (void)source;
        (void)line;
    }
    // The main window's new-document command: a new empty session with its
    // document view, made the active one.
    virtual void newDocument() {}
    // A player thread ended with the code; the application hands it to the
    // engine on the GUI thread.
    virtual void playerThreadEnded(int32_t exitCode) { (void)exitCode; }
    // Accepted and ignored.
    virtual void emptyNotification() {}
    // Brings up the file of a marker of the marker dock: activates its
    // session when the file is open (opened = false), else lets the user
    // locate a missing file and opens it as a document (opened = true).
    // False when the file cannot be found or opened.
    virtual bool openMarkerFile(const FileMarker& marker, bool& opened) = 0;
    virtual bool constantTrueQuery() { return true; }
    // The main window takes over changed keyboard shortcuts.
    virtual void updateAcceleratorTable() {}
    // The main window stores its dock windows (by object name) into the
    // layout; nothing happens before the main window exists.
    virtual void saveDockLayout(Options::AuxWindowLayout& layout) = 0;
    // The main window arranges its dock windows as the layout says; a dock
    // the layout does not name gets the defaults.
    virtual void restoreDockLayout(const Options::AuxWindowLayout& layout) = 0;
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
    // The same for a point in the coordinates of a widget.
    virtual bool popupMenuAtWidget(int32_t menu, const QPoint& position, QWidget* widget, bool showExtra)
    {
        (void)menu;
        (void)position;
        (void)widget;
        (void)showExtra;
        return false;
    }
    // The program's folder, without a trailing separator; answered with or
    // without a main window. Empty by default.
    virtual QString getProgramFolder() const { return QString(); }
    // The engine's playback and recording states switch continuous
    // rendering on and off: while on, the GL window draws frame after frame
    // and ticks the engine state once per presented frame. Nothing by
    // default (no drawing surface: the engine's own timer ticks the state).
    virtual void setContinuousRendering(bool on) { (void)on; }
};
