#pragma once
#include <QObject>

class QWidget;

// Takes the keyboard focus away from an edit field as soon as the user
// presses a mouse button anywhere outside it (its border counts as inside),
// so that a typed value is committed and shortcuts reach the window again.
// Nothing happens while a modal dialog or a pop-up (a menu) is open. It
// watches every event of the application and consumes none. It is the
// widget's child and dies with it. GUI thread only.
class ClearFocusController : public QObject
{
    Q_OBJECT
public:
    explicit ClearFocusController(QWidget* watched);

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QWidget* watched;
};
