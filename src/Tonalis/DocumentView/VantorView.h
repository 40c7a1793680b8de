#pragma once
#include "DocumentView/VtViewBase.h"
#include "Ui/MainView.h"
#include <QObject>
#include <QString>

class FileSession;
class QAction;
class QWidget;

// The document view of one window on an open file: it owns the session
// handle's child views inside the main window's GL area, lays them out on
// the pane grid and carries the window's command interface.
//
// GUI thread only.
class VantorView : public QObject, public MainView, public VtViewBase
{
    Q_OBJECT

public:
    // parentWidget is the main window's pane area (the Qt parent of the
    // view and of its dialogs). sourceSession may be null (a new session);
    // when given, the new handle copies its view state.
    VantorView(QWidget* parentWidget, FileSession* sourceSession);
    ~VantorView() override;

    // The view's own session handle; the main window closes it after
    // deleting the view.
    FileSession* getSession() const { return session; }

    const QString& getTitle() const { return title; }
    void setTitle(const QString& text) { title = text; }

    // The session has unsaved changes.
    bool isModified() const;
    // Asked before the window closes the view: the last window of an unsaved
    // session asks to save; false when the user cancelled. Otherwise the
    // session's update threads are stopped and the answer is true.
    bool queryClose();

    // The undo and redo tool-bar buttons follow the session's undo list
    // (either may be null).
    void updateUndoRedoToolActions(QAction* undoAction, QAction* redoAction);

    // MainView
    int32_t getScalePartsExtent(bool sideBySide) const override;

private:
    QWidget* parentWidget = nullptr;
    FileSession* session = nullptr;
    QString title;
};
