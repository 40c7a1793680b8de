// The dividers between the panes of the document view: what each kind of
// divider turns a pointer distance into, what it writes into the window
// layout, and the drag state that tries the sizes out on a scratch grid.
#include "DocumentView/VantorView.h"
#include "DocumentView/VantorViewStates.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <algorithm>
#include <cmath>

namespace QuillonViewStates {

namespace {

// A pane's extent as the grid counts it (the halves of a cut share the cut
// line, so right - left is the width).
int widthOf(const MainViewLayout& grid, int pane)
{
    const MainViewLayout::Rect& r = grid.getPane(pane).rect;
    return r.right - r.left;
}

int heightOf(const MainViewLayout& grid, int pane)
{
    const MainViewLayout::Rect& r = grid.getPane(pane).rect;
    return r.bottom - r.top;
}

int boundsHeight(const MainViewLayout& grid)
{
    return grid.getBounds().bottom - grid.getBounds().top;
}

double clampShare(double share)
{
    return std::clamp(share, 0.1, 0.9);
}

// The share of extent that distance stands for, kept to 10 % ... 90 %, in
// whole pixels; -1 for a pane without extent.
int limitedShare(int distance, int extent)
{
    if (extent <= 0)
        return -1;
    return static_cast<int>(clampShare(double(distance) / extent) * extent);
}

// The time ruler's height, a share of the whole view.
class ResizeTimeRulerHeightInfo : public StateInfo
{
public:
    int computeSize(const VantorView& view, int distance) const override
    {
        return limitedShare(distance, boundsHeight(view.getGrid()));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int height = boundsHeight(grid);
        if (height <= 0)
            return false;
        layout.timeRulerHeight2 = double(size + dividerMargin()) / height;
        return true;
    }
};

int roundToInt(double x)
{
    return static_cast<int>(x + 0.5);
}

// The staff's height in the horizontal layout: whole stave distances of 50 px.
class ResizeAmbitusViewHeightInfo : public StateInfo
{
public:
    int computeSize(const VantorView&, int distance) const override { return roundToInt(distance / 50.0) * 50; }
    bool applySize(const MainViewLayout&, Options::WindowLayout& layout, int size) const override
    {
        layout.setStaveDistance(roundToInt(size / 50.0));
        return true;
    }
};

// The staff's width in the vertical layout.
class ResizeAmbitusViewWidthInfo : public StateInfo
{
public:
    bool applySize(const MainViewLayout&, Options::WindowLayout& layout, int size) const override
    {
        layout.maxStaffWidth = std::clamp(size, 5, 800);
        return true;
    }
};

// The wave view's height, a share of the pane above the time ruler.
class ResizeWaveViewHeightInfo : public StateInfo
{
public:
    explicit ResizeWaveViewHeightInfo(int pane) : pane(pane) {}
    int computeSize(const VantorView& view, int distance) const override
    {
        return limitedShare(distance, heightOf(view.getGrid(), pane));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int height = heightOf(grid, pane);
        if (height <= 0)
            return false;
        layout.waveViewHeight2 = double(size + dividerMargin()) / height;
        return true;
    }

private:
    const int pane;
};

// The secondary view's width beside the main view (vertical layout); the
// size is measured from the right.
class ResizeSecondarySpectrumWidthInfo : public StateInfo
{
public:
    int computeSize(const VantorView& view, int distance) const override
    {
        return limitedShare(distance, widthOf(view.getGrid(), 15));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int width = widthOf(grid, 15);
        if (width <= 0)
            return false;
        layout.secondarySpectrumWidth = 1.0 - double(size + dividerMargin()) / width;
        return true;
    }
};

// The secondary view's height below the main view (horizontal layout).
class ResizeSecondarySpectrumHeightInfo : public StateInfo
{
public:
    int computeSize(const VantorView& view, int distance) const override
    {
        return limitedShare(distance, heightOf(view.getGrid(), 15));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int height = heightOf(grid, 15);
        if (height <= 0)
            return false;
        layout.secondarySpectrumWidth = 1.0 - double(size) / height;
        return true;
    }
};

// The horizontal spectrum's width beside a vertical spectrogram: a share of
// what the spectrogram's scale, piano and staff columns leave.
class ResizeSecondarySpectrumWidthHorzInfo : public StateInfo
{
public:
    int computeSize(const VantorView& view, int distance) const override
    {
        const MainViewLayout& grid = view.getGrid();
        const int f = sideColumns(grid);
        const int room = widthOf(grid, 32) - f;
        if (room <= 0)
            return -1;
        return f + static_cast<int>(std::lrint(room * clampShare(double(distance - f) / room) + 1e-11));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int f = sideColumns(grid);
        const int room = widthOf(grid, 32) - f;
        if (room <= 0)
            return false;
        layout.secondarySpectrumWidth = double(size - dividerMargin() - f) / room;
        return true;
    }

private:
    // The frequency scale, piano and staff columns left of the spectrogram.
    static int sideColumns(const MainViewLayout& grid)
    {
        return widthOf(grid, 6) + widthOf(grid, 0) + widthOf(grid, 2);
    }
};

// The short-term column's width, measured from the right.
class ResizeAuxPanelWidthInfo : public StateInfo
{
public:
    int computeSize(const VantorView& view, int distance) const override
    {
        return limitedShare(distance, widthOf(view.getGrid(), 16));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int width = widthOf(grid, 16);
        if (width <= 0)
            return false;
        layout.videoViewWidth = 1.0 - double(size + dividerMargin()) / width;
        return true;
    }
};

// The video's height in the short-term column.
class ResizeVideoHeightInfo : public StateInfo
{
public:
    int computeSize(const VantorView& view, int distance) const override
    {
        return limitedShare(distance, heightOf(view.getGrid(), 16));
    }
    bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const override
    {
        const int height = heightOf(grid, 16);
        if (height <= 0)
            return false;
        layout.videoViewHeight = double(size - dividerMargin()) / height;
        return true;
    }
};

} // namespace

int StateInfo::computeSize(const VantorView&, int distance) const
{
    return std::max(distance, 18);
}

bool StateInfo::applySize(const MainViewLayout&, Options::WindowLayout&, int) const
{
    return false;
}

const StateInfo* stateInfoFor(int code)
{
    switch (code) {
    case 4: { static const ResizeAmbitusViewHeightInfo info; return &info; }
    case 5: { static const ResizeAmbitusViewWidthInfo info; return &info; }
    case 6: { static const ResizeWaveViewHeightInfo info(32); return &info; }
    case 7: { static const ResizeWaveViewHeightInfo info(33); return &info; }
    case 8: { static const ResizeTimeRulerHeightInfo info; return &info; }
    case 9: { static const ResizeSecondarySpectrumWidthInfo info; return &info; }
    case 10: { static const ResizeSecondarySpectrumWidthHorzInfo info; return &info; }
    case 11: { static const ResizeSecondarySpectrumHeightInfo info; return &info; }
    case 12: { static const ResizeAuxPanelWidthInfo info; return &info; }
    case 13: { static const ResizeVideoHeightInfo info; return &info; }
    default: return nullptr;
    }
}

int dividerMargin()
{
    static const int margin = static_cast<int>(DpiScale::instance()->scaleY(4.0));
    return margin;
}

// ---------------------------------------------------------------- ResizeGeneric

void ResizeGeneric::setDivider(int code, int paneId, bool fromEnd, const StateInfo* kind)
{
    dividerCode = code;
    dividerRect = QRect();
    bool horizontalLine = true;
    if (view->getGrid().getDividerExtent(code, paneId, dividerRect, horizontalLine))
        vertical = horizontalLine;
    fromStart = !fromEnd;
    info = kind;
}

void ResizeGeneric::enter()
{
    if (MultiOpenGLMdiParentWindow* area = view->getGlArea())
        area->setMouseGrabEnabled(true);
    CursorManager::setCursor(vertical ? 4 : 5);
    changed = false;
    workingLayout = view->getOptions().windowLayout;
    // The sizes are first measured against the layout as it stands.
    grid = view->getGrid();
    rubber = QRectF();
}

void ResizeGeneric::leave(int)
{
    view->showRubberBand(QRectF());
    if (MultiOpenGLMdiParentWindow* area = view->getGlArea())
        area->setMouseGrabEnabled(false);
    // The next drag names its divider anew.
    info = nullptr;
    dividerRect = QRect();
    if (!changed)
        return;
    changed = false;
    view->getOptions().windowLayout = workingLayout;
    AppEngine* current = AppEngine::getCurrent();
    (current ? *current : AppEngine::getInstance()).requestUpdate(3);
}

bool ResizeGeneric::onLeftRelease(int, QPoint)
{
    controller->setState(VantorView::WaitStateIndex);
    return true;
}

bool ResizeGeneric::onMouseMove(int, QPoint point)
{
    // Entered without a divider (a code the grid gave no kind): nothing to
    // drag.
    if (!info || dividerRect.isNull())
        return true;
    DpiScale& dpi = *DpiScale::instance();
    rubber = QRectF(dividerRect);
    int size = -1;
    if (vertical) {
        size = fromStart ? info->computeSize(*view, point.y() - dividerRect.top())
                         : info->computeSize(*view, dividerRect.bottom() - point.y());
        // Without an accepted size the band stays at the pointer.
        const double pos = size < 0 ? point.y() : fromStart ? dividerRect.top() + size : dividerRect.bottom() - size;
        rubber.setTop(pos - dpi.scaleY(2));
        rubber.setBottom(pos + dpi.scaleY(2));
    } else {
        size = fromStart ? info->computeSize(*view, point.x() - dividerRect.left())
                         : info->computeSize(*view, dividerRect.right() - point.x());
        const double pos = size < 0 ? point.x() : fromStart ? dividerRect.left() + size : dividerRect.right() - size;
        rubber.setLeft(pos - dpi.scaleX(2));
        rubber.setRight(pos + dpi.scaleX(2));
    }

    if (size >= 0) {
        Options::WindowLayout trial = workingLayout;
        if (info->applySize(grid, trial, size)) {
            view->computeLayout(trial, grid);
            const MainViewLayout::Rect& main = grid.getPane(PaneLayout::PaneMainAnalyzer).rect;
            if (main.bottom - main.top > minimumMainPane && main.right - main.left > minimumMainPane) {
                workingLayout = trial;
                changed = true;
            }
        }
    }
    view->showRubberBand(rubber);
    return true;
}

} // namespace QuillonViewStates
