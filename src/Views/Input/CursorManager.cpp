#include "Input/CursorManager.h"
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QtDebug>

namespace {

// The nesting count of live WaitCursor objects.
int waitDepth = 0;

constexpr int transcribeCursorType = 12;

const QCursor& transcribeCursor()
{
    static const QCursor cursor = [] {
        const QPixmap image(QStringLiteral(":/images/transcribecursor32.png"));
        if (image.isNull())
            qWarning("CursorManager: the transcription cursor image is missing from the resources");
        return QCursor(image, 0, 0);
    }();
    return cursor;
}

// The shape of every type but 0 and 12; false for a type that is no cursor.
bool shapeOfType(int type, Qt::CursorShape& shape)
{
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor, // 0: not used, type 0 removes the override cursor
        Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeAllCursor, Qt::SplitVCursor, Qt::SplitHCursor,
        Qt::OpenHandCursor, Qt::OpenHandCursor, Qt::ClosedHandCursor, Qt::ClosedHandCursor,
        Qt::PointingHandCursor, Qt::SizeAllCursor,
        Qt::BitmapCursor, // 12: the transcription cursor
        Qt::ClosedHandCursor, Qt::ForbiddenCursor, Qt::WaitCursor,
    };
    if (type < 0 || type >= static_cast<int>(sizeof shapes / sizeof shapes[0]))
        return false;
    shape = shapes[type];
    return true;
}

void restoreNormalCursor()
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Puts cursor into the single override slot.
void showCursor(const QCursor& cursor)
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

// As showCursor, but nothing when that shape already shows.
void showShape(Qt::CursorShape shape)
{
    const QCursor* current = QGuiApplication::overrideCursor();
    if (current && current->shape() == shape)
        return;
    showCursor(QCursor(shape));
}

} // namespace

void CursorManager::setCursor(int type)
{
    if (waitDepth > 0)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (!shapeOfType(type, shape)) {
        qDebug("CursorManager::setCursor(): Unknown Cursor type passed in");
        restoreNormalCursor();
    } else if (type == 0) {
        restoreNormalCursor();
    } else if (type == transcribeCursorType) {
        showCursor(transcribeCursor());
    } else {
        showShape(shape);
    }
}

WaitCursor::WaitCursor()
{
    if (waitDepth != 0) {
        ++waitDepth;
        return;
    }
    qDebug("activating wait cursor");
    showShape(Qt::WaitCursor);
    // Counted before the events run: a timer or repaint handled meanwhile
    // must not change the cursor away from the wait cursor.
    ++waitDepth;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitCursor::~WaitCursor()
{
    if (waitDepth-- > 1)
        return;
    qDebug("removing wait cursor");
    waitDepth = 0;
    CursorManager::setCursor(0);
}
