#pragma once
#include <QPoint>
#include <QString>

class FileSession;
class MultiOpenGLMdiParentWindow;
class VantorView;

// What a document view asks of the window that hosts it. The main window
// implements it and registers itself for its lifetime; a view made while no
// host is registered (a test, the shutdown) does without: each caller
// checks get() first.
//
// GUI thread only.
class DocumentHost
{
public:
    // The registered host, or null.
    static DocumentHost* get();
    // The host registers in its constructor and passes null in its
    // destructor; registering null while another host is registered
    // clears it too.
    static void set(DocumentHost* host);

    // The GL window that draws every session's panes; null until the
    // window's first show made it, and after it went.
    virtual MultiOpenGLMdiParentWindow* getGlArea() = 0;
    // Brings forward the pane that holds the session (by its id).
    virtual void activatePaneOf(int fileSessionId) = 0;
    // A press at a point of the GL window: when it lies in another pane
    // than the current one, that pane and its session become current.
    // True when a session was activated.
    virtual bool activateSessionAt(const QPoint& glWindowPoint) = 0;
    // Asks the view whether it may close, then deletes it and closes its
    // session. False when the user cancelled (the view stays).
    virtual bool closeDocumentView(VantorView* view) = 0;
    // The window refreshes its actions' states for the active view.
    virtual void refreshActions() = 0;
    // Caption, save states and window list again.
    virtual void updateWindowState() = 0;
    // The analysis dock, when it exists, shows the session's analysis.
    virtual void attachAnalysisView(FileSession& session) = 0;
    // The vowel chart, when it exists, draws its scene again.
    virtual void redrawVowelChart() = 0;
    // A document was saved under a new path: the window takes it as the
    // active file's and puts it first in the recent-file list. Nothing by
    // default.
    virtual void addRecentFile(const QString& path) { (void)path; }

protected:
    ~DocumentHost() = default;
};
