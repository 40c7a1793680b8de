// Mouse input of the document view, where its parts lie on screen, the
// outline window and the divider band.
#include "DocumentView/DocumentHost.h"
#include "DocumentView/VantorView.h"
#include "DocumentView/VantorViewStates.h"
#include "FrequencyView/FrequencyView.h"
#include "Input/CursorManager.h"
#include "Sessions/FileSession.h"
#include "Axes/ScaleWindow.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

// True while a modal dialog or a popup such as an open menu is up; both event handlers below use
// it to keep the view from reacting behind one.
bool modalOrPopupActive()
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

// The union of child rectangles (window coordinates, edges included).
struct PartsAccumulator
{
    // The bounds start inside out, so the first rectangle added replaces all four of them, and
    // isEmpty() can tell that nothing was added.
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;

    void add(const QRect& r)
    {
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    // A null child is skipped, so getViewPartsRect can pass panes that hold no view at the moment.
    void add(const OpenGLChildWindow* child)
    {
        if (child)
            add(child->getRect());
    }
    bool isEmpty() const { return left > right || top > bottom; }

};

} // namespace

// Offers an event to the current view state first and to the controller only if that state did not
// take it. Mouse moves behind a dialog or popup reach neither: the cursor is set to kind 0 and the
// event is reported as not handled.
bool VantorView::handleEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove && modalOrPopupActive()) {
        CursorManager::setCursor(0);
        return false;
    }
    if (auto* state = dynamic_cast<QuillonViewStates::QuillonViewState*>(controller.getCurrentState()))
        if (state->offerEvent(event))
            return true;
    return controller.eventFilter(this, event);
}

void VantorView::setDeferTarget(OpenGLChildWindow* child)
{
    // Without a child the position is the origin, since there is no rectangle to take a corner
    // from.
    if (deferState)
        deferState->setChild(child, child ? child->getRect().topLeft() : QPoint());
}

void VantorView::setDivider(int code, int paneId, bool fromEnd)
{
    if (resizeState)
        resizeState->setDivider(code, paneId, fromEnd);
}

// Watches for presses only to let the host activate the session under the mouse. It returns false
// in every case, so the press still reaches the watched object.
bool VantorView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !modalOrPopupActive()) {
        if (DocumentHost* host = DocumentHost::get()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->pos();
            qDebug() << "mouse click at " << at;
            host->activateSessionAt(at);
        }
    }
    (void)watched;
    return false;
}

// Unites the rectangles of the parts chosen by the bits of the mask; bit 26 adds the scales that
// belong to several of them. The result goes to innerOut in window coordinates and to out in
// screen coordinates, and either pointer may be null.
void VantorView::getViewPartsRect(int32_t parts, QRect* out, QRect* innerOut) const
{
    const auto has = [parts](int bit) { return (parts & (int32_t(1) << bit)) != 0; };
    const bool withScales = has(26);
    const bool frequencyVertical = options().windowLayout.spectrogramFrequencyVertical;
    PartsAccumulator acc;
    const auto child = [this](int32_t pane) { return getChildView(pane); };
    // A time scale reaches past the view it measures: only its part from
    // the axis start (vertical frequency) or down to its axis end counts.
    const auto addTrimmed = [&](int32_t pane) {
        const auto* scale = dynamic_cast<const ScaleWindow*>(child(pane));
        if (!scale)
            return;
        QRect r = scale->getRect();
        // An axis end of 0 means the full height. For a scale at (100, 50) with axis start 20 and
        // axis end 300, the cut is at (120, 350): the left edge moves to 120 with vertical
        // frequency, otherwise the bottom edge moves to 350.
        const int end = scale->getAxisEnd() != 0 ? scale->getAxisEnd() : scale->getRect().height() - 1;
        const QPoint cut = r.topLeft() + QPoint(scale->getAxisStart(), end);
        if (frequencyVertical)
            r.setLeft(cut.x());
        else
            r.setBottom(cut.y());
        acc.add(r);
    };

    FrequencyViewBase* main = getMainAnalyzerView();
    // Bit 24 adds nothing while the main pane shows something other than a spectrogram.
    if (has(24) && main && main->isSpectrogramView()) {
        acc.add(child(PaneLayout::PaneMainAnalyzer));
        if (withScales) {
            acc.add(child(PaneLayout::PaneFrequencyScale));
            addTrimmed(PaneLayout::PaneFrequencyViewTimeScale);
        }
    }
    if (has(25)) {
        // The spectrum sits in the main pane when it is the main view and in the secondary pane
        // otherwise, so the pane and its frequency scale must be picked together.
        const bool mainIsSpectrum = main && main->isSpectrumView();
        acc.add(child(mainIsSpectrum ? PaneLayout::PaneMainAnalyzer : PaneLayout::PaneSecondaryAnalyzer));
        if (withScales) {
            acc.add(child(mainIsSpectrum ? PaneLayout::PaneFrequencyScale : PaneLayout::PaneSecondFrequencyScale));
            acc.add(child(PaneLayout::PaneIntensityScale));
        }
    }
    if (has(8))
        acc.add(child(PaneLayout::PaneSpectrogramMarkers));
    if (has(0)) {
        acc.add(child(PaneLayout::PaneKeyboard));
        acc.add(child(PaneLayout::PaneSecondKeyboard));
    }
    if (has(1)) {
        acc.add(child(PaneLayout::PaneStaff));
        acc.add(child(PaneLayout::PaneSecondStaff));
    }
    if (has(2))
        addTrimmed(PaneLayout::PaneFrequencyViewTimeScale);
    if (has(3)) {
        acc.add(child(PaneLayout::PaneTimeRuler));
        if (withScales)
            acc.add(child(PaneLayout::PaneTimeRulerTimeScale));
    }
    if (has(5))
        acc.add(child(PaneLayout::PaneIntensityScale));
    if (has(6))
        acc.add(child(PaneLayout::PaneFrequencyScale));
    if (has(7)) {
        acc.add(child(PaneLayout::PaneWaveView));
        if (withScales) {
            acc.add(child(PaneLayout::PaneWaveViewTimeScale));
            acc.add(child(PaneLayout::PaneAmplitudeScale));
        }
    }
    // Either bit brings in the same three panes.
    if (has(13) || has(14)) {
        acc.add(child(PaneLayout::PaneShortTermAudio));
        acc.add(child(PaneLayout::PaneShortTermEgg));
        acc.add(child(PaneLayout::PaneEggStatusBar));
    }
    if (has(16)) {
        acc.add(child(PaneLayout::PaneEggHistory));
        if (withScales) {
            acc.add(child(PaneLayout::PaneEggHistoryTimeScale));
            acc.add(child(PaneLayout::PaneEggHistoryScale));
        }
    }

    // Nothing chosen is present: one pixel at the corner.
    QRect rect = acc.isEmpty() ? QRect(0, 0, 1, 1) : QRect(QPoint(acc.left, acc.top), QPoint(acc.right, acc.bottom));
    // Must be stored before the translation below, which moves the same rectangle to screen
    // coordinates.
    if (innerOut)
        *innerOut = rect;
    if (parentWidget)
        rect.translate(parentWidget->mapToGlobal(QPoint(0, 0)));
    if (out)
        *out = rect;
}

void VantorView::drawBoundingRect(const QRect& rect)
{
    qDebug() << Q_FUNC_INFO
             << QStringLiteral("%1,%2,%3x%4").arg(rect.left()).arg(rect.top()).arg(rect.width()).arg(rect.height());
    if (!boundingRectWidget)
        return;
    boundingRectWidget->show();
    boundingRectWidget->raise();
    boundingRectWidget->setGeometry(rect);
}

void VantorView::hideBoundingRect()
{
    if (boundingRectWidget)
        boundingRectWidget->hide();
}

// Takes a rectangle in the parent's coordinates and shows the band at its place on the screen. An
// empty rectangle hides the band.
void VantorView::showRubberBand(const QRectF& rect)
{
    if (!rubberBand)
        return;
    if (rect.isEmpty()) {
        rubberBand->hide();
        return;
    }
    QRect r = rect.toRect();
    // Only the corner is mapped, so the size stays as rounded by toRect().
    if (parentWidget)
        r.moveTopLeft(parentWidget->mapToGlobal(r.topLeft()));
    rubberBand->setGeometry(r);
    rubberBand->show();
}
