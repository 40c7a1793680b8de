/*
 * Draws a piano keyboard picture and lays the sounding and selected keys over it with GL, while
 * mouse input starts, stops and selects notes. renderBitmap paints the resting keys and fixes the
 * visible note range and the viewport, on which paintGL relies when it builds the highlight
 * rectangles from the current tone lists at each frame. The mouse handlers act through
 * KeyboardToneSource and then ask for a frame. drawn and atlasValid mark which pictures can be
 * kept.
 */
#include "Keyboard/KeyboardView.h"
#include "Analysis/FrequencyConversion.h"
#include "Input/CursorManager.h"
#include "Sessions/FileSession.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

namespace {

constexpr int stripPointingHandCursor = 10;
// These bits match the ones collectNoteStates sets. A note that is both holds 3, so equality with
// selectedBit means selected but silent.
constexpr int soundingBit = 1;
constexpr int selectedBit = 2;

} // namespace

KeyboardView::KeyboardView(FileSession* fileSession, int axisIndex, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id),
      KeyboardToneSource(fileSession),
      session(fileSession),
      renderer(&FrequencyConverter::instance(), fileSession ? &fileSession->getLinLogConverter(axisIndex) : nullptr),
      overlaySink(false, false)
{
    installEventFilter(this);
}

KeyboardView::~KeyboardView()
{
    removeEventFilter(this);
}

void KeyboardView::onCustomUIChanged()
{
    renderer.reloadStyle();
    update();
}

void KeyboardView::onScaleChanged()
{
    atlasValid = false;
    update();
}

void KeyboardView::onTonesChanged(ToneSelectionOwner*, TonePlayer::ToneGroup)
{
    // May run off the GUI thread, so noteStates is left alone here; buildOverlay reads the tone
    // lists afresh in the next frame.
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        window->requestUpdateFromThread();
}

bool KeyboardView::renderBitmap()
{
    if (drawn)
        return false;
    // A change of orientation drops the textures, so this comes before the test that loads them.
    renderer.updateOrientation();
    if (!renderer.texturesLoaded())
        renderer.loadTextures();
    renderer.renderImages(rect.width(), rect.height(), devicePixelRatio());
    renderer.geometry().visibleNoteRange(firstVisibleNote, lastVisibleNote);
    renderer.drawLabels();
    drawn = true;
    // The renderer's pictures are new, so the next paintGL has to rebuild the atlas.
    atlasValid = false;
    overlaySink.setViewportSize(deviceRect.width(), deviceRect.height());
    if (!image.isNull()) {
        QPainter painter(&image);
        const QImage& up = renderer.image(KeyboardRenderer::Up);
        if (up.isNull())
            image.fill(QColor(50, 50, 50));
        else
            painter.drawImage(QPointF(0, 0), up);
    }
    return true;
}

bool KeyboardView::buildOverlay()
{
    if (!collectNoteStates(noteStates))
        return false;
    const KeyboardGeometry& keys = renderer.geometry();
    const bool vertical = renderer.isVertical();
    const int last = std::min(lastVisibleNote, KeyboardGeometry::lastNote);
    // White keys go in first and black keys in the second pass, so a black key's picture lies over
    // the white ones beside it.
    for (int n = std::max(firstVisibleNote, 0); n <= last; ++n) {
        if (noteStates[size_t(n)] == 0)
            continue;
        const KeyboardGeometry::KeyHit key = keys.keyRects(n);
        if (!key.isWhite)
            continue;
        const int tile = noteStates[size_t(n)] == selectedBit ? KeyboardRenderer::UpSelectedTile
                                                               : KeyboardRenderer::WhitePlaying;
        overlaySink.addRectStepped(key.rear, tile, vertical);
        overlaySink.addRectStepped(key.front, tile, vertical);
    }
    for (int n = std::max(firstVisibleNote, 0); n <= last; ++n) {
        const int state = noteStates[size_t(n)];
        if (state == 0)
            continue;
        const KeyboardGeometry::KeyHit key = keys.keyRects(n);
        if (key.note < 0 || key.isWhite)
            continue;
        const bool sounding = (state & soundingBit) != 0;
        overlaySink.addRectStepped(key.rear, sounding ? KeyboardRenderer::BlackPlaying : KeyboardRenderer::UpSelectedTile,
                                   vertical);
        if (!sounding)
            continue;
        // The pressed black key's picture also darkens the white key
        // beside it; that key's rear part is drawn again over it.
        const int neighbour = vertical ? n - 1 : n + 1;
        // For black note 61 the neighbour is 60 on a vertical keyboard and 62 on a horizontal one;
        // outside the visible range there is nothing to redraw.
        if (neighbour < firstVisibleNote || neighbour > last)
            continue;
        const int neighbourState = noteStates[size_t(neighbour)];
        // The black key is down here, so a silent, unselected white key comes from the
        // BlackPlaying tile and a selected, silent one from BlackSelected.
        const int tile = neighbourState == 0            ? KeyboardRenderer::BlackPlaying
                         : neighbourState == selectedBit ? KeyboardRenderer::BlackSelected
                                                         : KeyboardRenderer::WhitePlaying;
        QRect rear = keys.keyRects(neighbour).rear;
        // The top left corner stays: a rear part of 20 x 60 becomes 18 x 58, which leaves a strip
        // of the black key's picture at the right and bottom.
        rear.setSize(rear.size() - QSize(2, 2));
        overlaySink.addRectStepped(rear, tile, vertical);
    }
    return true;
}

void KeyboardView::paintGL()
{
    if (!overlayInitialized) {
        overlaySink.initialize();
        overlayInitialized = true;
    }
    if (!atlasValid) {
        const QImage atlas = renderer.makeStateAtlas();
        // atlasValid stays false, so the next frame tries again.
        if (atlas.isNull())
            return;
        overlaySink.setImage(atlas, true, false);
        overlaySink.setStepSize(renderer.tileStep());
        atlasValid = true;
    }
    overlaySink.clear();
    if (!buildOverlay())
        return;
    overlaySink.bindForDrawing(false);
    overlaySink.buildQuadIndicesForVertices();
    overlaySink.uploadVertices();
    const int count = overlaySink.uploadIndices();
    if (count > 0)
        overlaySink.draw(count);
    overlaySink.releaseAfterDrawing();
}

bool KeyboardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        return OpenGLBitmapChildWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        onMousePress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        onMouseRelease(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        onMouseMove(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

void KeyboardView::onMousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || buttonHeld)
        return;
    buttonHeld = true;
    const int n = renderer.keyAt(event->pos(), true).note;
    if (n >= 0) {
        if (event->modifiers() & Qt::ControlModifier) {
            // State 1 becomes 3 and selects the note, 3 becomes 1 and deselects it. Changing the
            // local state lets a second Ctrl-press toggle back even before a frame has refreshed
            // it.
            noteStates[size_t(n)] ^= selectedBit;
            setKeySelected(n, (noteStates[size_t(n)] & selectedBit) != 0);
        } else if (n != pressedNote) {
            startKeyTone(n);
        }
    }
    pressedNote = n;
    OpenGLChildWindow::update();
}

void KeyboardView::onMouseMove(QMouseEvent* event)
{
    if (buttonHeld) {
        const int n = renderer.keyAt(event->pos(), true).note;
        // Off the keys n is below 0, and the last note sounds on until another key is reached or
        // the button goes up.
        if (n >= 0 && n != pressedNote) {
            if (pressedNote >= 0)
                stopKeyTone(pressedNote, false);
            pressedNote = n;
            startKeyTone(n);
            OpenGLChildWindow::update();
        }
    }
    CursorManager::setCursor(stripPointingHandCursor);
}

void KeyboardView::onMouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !buttonHeld)
        return;
    buttonHeld = false;
    if (pressedNote >= 0) {
        stopKeyTone(pressedNote, true);
        pressedNote = -1;
    }
    OpenGLChildWindow::update();
}
