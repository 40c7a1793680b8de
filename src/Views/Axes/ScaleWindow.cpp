/*
 * Turns a value range into a painted axis: layout fields and range give a start and a stop pixel,
 * these set the linear mapping, and the label painter draws through it into the child's image.
 * Painting is lazy, driven by the drawn flag that resizing and option changes clear. Input arrives
 * through the controller, whose states call back into the virtual operations; several are empty
 * here for concrete axes to fill. With a session, the window is registered as its cursor listener
 * from constructor to destructor.
 */
#include "Axes/ScaleWindow.h"
#include "Axes/ScaleWindowStates.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include <QContextMenuEvent>
#include <QPainter>

// The painter is given the address of mapping, which the header declares before it, so the mapping
// already exists at this point. Keep that declaration order.
ScaleWindow::ScaleWindow(FileSession* session, LinLogConverter* converter, FrameNumberFormatter* formatter,
                         int homeStateIndex, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id),
      controller(false),
      homeStateIndex(homeStateIndex),
      session(session),
      pixelRatio(devicePixelRatio()),
      painter(&mapping, converter, formatter)
{
    // Time labels need a formatter; without one the labels are decimal.
    if (!formatter)
        painter.timeAxis = false;
    painter.devicePixelRatio = pixelRatio;
    if (session)
        session->getViewData()->addUICursorListener(this);
    // Fills the pens, the font height and the painter's options, which the initialisers leave at
    // their defaults.
    refreshOptionsAndPens();
    controller.addState(WaitStateIndex, new ScaleWindowStates::SWWaitState(&controller, this));
    controller.addState(MoveStateIndex, new ScaleWindowStates::SWMoveState(&controller, this));
    controller.setState(static_cast<unsigned>(homeStateIndex));
    // Qt offers events to an installed filter before the object's own handlers see them, so the
    // current state gets the first say.
    installEventFilter(&controller);
}

ScaleWindow::~ScaleWindow()
{
    // Stop the ticks and detach the filter while the controller still exists; the members are
    // destroyed only after this body.
    autoScrollTimer.stop();
    removeEventFilter(&controller);
    if (session)
        session->getViewData()->removeUICursorListener(this);
}

AppEngine* ScaleWindow::engine()
{
    // A handle without an implementation counts as no engine, so callers need just one null check.
    AppEngine* handle = AppEngine::getCurrent();
    return handle && handle->hasImplementation() ? handle : nullptr;
}

MainApp* ScaleWindow::mainApp()
{
    AppEngine* handle = engine();
    return handle ? handle->getMainApp() : nullptr;
}

Options::QuillonOptions& ScaleWindow::options() const
{
    // The session's own record wins; without a session, or when it has no record, the current
    // options serve.
    Options::QuillonOptions* own = session ? session->getOptions() : nullptr;
    return own ? *own : Options::QuillonOptions::getCurrent();
}

void ScaleWindow::notifyOtherViews(int32_t what, double frequency, int32_t pixel, double value) const
{
    // The cast is needed because the method is const while the notification takes a mutable
    // sender.
    if (session && session->getMainView())
        session->notifyViewListeners(const_cast<ScaleWindow*>(this), what, frequency, pixel, value);
}

// ---------------------------------------------------------------- options and sizes

void ScaleWindow::refreshOptionsAndPens()
{
    const Options::WindowLayout& layout = options().windowLayout;
    verticalText = layout.useVerticalScaleText;
    painter.unitOnlyTitles = layout.hideScaleLabels;
    painter.applyFontAndColor();
    // Copied after the font is applied, because the cached height belongs to that font.
    fontHeight = painter.cachedFontHeight;
    pointerPen = QPen(ColorTable::getQColor(ColorTable::TimeCursorLine));
    pointerPen.setWidth(static_cast<int>(ColorTable::getWidth(ColorTable::TimeCursorLine)));
    selectionPen = QPen(QBrush(ColorTable::getQColor(ColorTable::SelectionLine)),
                        ColorTable::getWidth(ColorTable::SelectionLine), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Font and pens are baked into the image, so the old bitmap is stale. Clearing the flag makes
    // the next renderBitmap paint again.
    drawn = false;
}

void ScaleWindow::onCustomUIChanged()
{
    refreshOptionsAndPens();
}

int ScaleWindow::getCompactExtent(bool singleLine)
{
    return compactExtentOf(horizontal, verticalText, singleLine, fontHeight, painter);
}

int ScaleWindow::getExtent(bool singleLine)
{
    return extentOf(verticalText, singleLine, fontHeight, painter);
}

// ---------------------------------------------------------------- the child window

bool ScaleWindow::renderBitmap()
{
    // With a null image the flag is left alone, so a pending repaint is still due once an image
    // exists.
    if (drawn || image.isNull())
        return false;
    QPainter p(&image);
    // paint works from this copy while hit tests read localRect, so after a resize the two can
    // differ until this line runs.
    paintRect = localRect;
    paint(p);
    // Ends painting explicitly, so nothing is still drawing on the image when the caller is told
    // that it changed.
    p.end();
    drawn = true;
    return true;
}

void ScaleWindow::resized(int, int)
{
    drawn = false;
}

void ScaleWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (MainApp* app = mainApp())
        app->popupMenuAtWindow(getContextMenuId(), mapToGlobal(event->pos()), false);
}

StatusbarInfo& ScaleWindow::getStatusbarInfo()
{
    // Precondition: the window has a session.
    return session->getStatusbarInfo();
}

void ScaleWindow::fillStatusbar(StatusbarInfo&) {}

void ScaleWindow::onCursorChanged(int32_t, double, int32_t, double) {}

// ---------------------------------------------------------------- geometry and timer

int ScaleWindow::axisEndPixel() const
{
    // An axisEnd of 0 means unset. QRect::bottom is top + height - 1, so a window 200 rows high
    // starting at 0 ends at 199.
    return axisEnd != 0 ? axisEnd : localRect.bottom();
}

// Both bounds are exclusive: with axisStart 40, a right edge of 299 and an end inset of 10, x from
// 41 to 288 is inside.
bool ScaleWindow::isInAxisArea(QPoint point) const
{
    // The local rectangle is the one the next repaint copies; it is current
    // as soon as the window has its geometry.
    if (horizontal)
        return axisStart < point.x() && point.x() < localRect.right() - axisEndInset;
    return localRect.top() < point.y() && point.y() < axisEndPixel();
}

void ScaleWindow::startAutoScrollTimer()
{
    // Starting a QBasicTimer that is already running restarts it, so repeated calls would keep
    // postponing the tick. SWMoveState therefore calls this only on entering an end zone.
    autoScrollTimer.start(autoScrollMs, this);
}

void ScaleWindow::stopAutoScrollTimer()
{
    autoScrollTimer.stop();
}

// ---------------------------------------------------------------- default operations

void ScaleWindow::trackPointer(QPoint point)
{
    // 0 acts as "no line", since paint draws the pointer only for positions above 0.
    if (horizontal)
        pointerPos = point.x() < axisStart ? 0 : point.x();
    else
        pointerPos = point.y();
    update();
}

void ScaleWindow::clearPointerTracking()
{
    // A horizontal axis turns this into 0 and a vertical one stores -1; both fail paint's test for
    // a position above 0.
    trackPointer(QPoint(-1, -1));
}

void ScaleWindow::updateValueAtPointer(QPoint) {}
void ScaleWindow::setAxisExtent(int) {}
void ScaleWindow::dragTo(int, double, int) {}
void ScaleWindow::autoScroll(int) {}
void ScaleWindow::zoomByWheel(int, int, int) {}

int ScaleWindow::pixelOf(double value) const
{
    return static_cast<int>(roundHalfUp(mapping.map(value)));
}

// ---------------------------------------------------------------- painting

void ScaleWindow::updateMapping(int start, int stop)
{
    if (rangeTo == rangeFrom || stop == start)
        return;
    mapping.set(rangeFrom, rangeTo, start, stop);
}

void ScaleWindow::paint(QPainter& p)
{
    // Without a length, a horizontal axis with axisStart 40, end inset 10 and a paint rectangle of
    // x 0 and width 300 runs from 40 to 290.
    const int end = axisEndPixel();
    int start = 0;
    int stop = 0;
    if (horizontal) {
        start = axisStart;
        stop = axisLength != 0 ? start + axisLength : paintRect.x() - axisEndInset + paintRect.width();
    } else {
        start = paintRect.top();
        stop = axisLength != 0 ? start + axisLength : end;
        // A span from 0 to 199 is cut to 0 to 99 by the integer division.
        if (halfAxis)
            stop = start + (stop - start) / 2;
    }
    // Has to precede the drawing below, because the painter reads this mapping through its
    // pointer.
    updateMapping(start, stop);

    // The background call stands first in the condition so that it runs even when there is no
    // pointer line; swapping the operands would skip the fill. The line is drawn before ticks and
    // labels, which therefore lie over it.
    if (paintBackground(p) && pointerPos > 0) {
        const QPen previous = p.pen();
        p.setPen(pointerPen);
        if (horizontal)
            p.drawLine(pointerPos, 0, pointerPos, paintRect.bottom());
        else
            p.drawLine(0, pointerPos, paintRect.right(), pointerPos);
        p.setPen(previous);
    }

    if (horizontal) {
        if (logAxis)
            painter.drawHorizontalLogAxis(&p, start, stop, paintRect.bottom(), rangeFrom, rangeTo);
        else
            painter.drawHorizontalAxis(&p, start, stop, paintRect.bottom(), rangeFrom, rangeTo, labelsBelow);
    } else if (logAxis) {
        // logAxis is tested before halfAxis, so with both set the logarithmic drawing is used,
        // over the already halved span.
        painter.drawVerticalLogAxis(&p, paintRect.left(), paintRect.right(), start, stop, rangeFrom, rangeTo,
                                    verticalText);
    } else if (halfAxis) {
        painter.drawVerticalBottomUpAxis(&p, paintRect.left(), paintRect.right(), start, stop, rangeFrom, rangeTo,
                                         verticalText, 60.0);
    } else {
        painter.drawVerticalAxis(&p, paintRect.left(), paintRect.right(), start, stop, rangeFrom, rangeTo, topDown,
                                 verticalText);
    }
}

bool ScaleWindow::paintBackground(QPainter& p)
{
    p.fillRect(paintRect, ColorTable::getQColor(ColorTable::ScaleBackground));
    return true;
}
