#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include <QWidget>

VantorView::VantorView(QWidget* parent, FileSession* sourceSession) : QObject(parent), parentWidget(parent)
{
    (void)sourceSession;
}

VantorView::~VantorView() = default;

bool VantorView::isModified() const
{
    return false;
}

bool VantorView::queryClose()
{
    return true;
}

void VantorView::updateUndoRedoToolActions(QAction* undoAction, QAction* redoAction)
{
    (void)undoAction;
    (void)redoAction;
}

int32_t VantorView::getScalePartsExtent(bool sideBySide) const
{
    (void)sideBySide;
    return 0;
}
