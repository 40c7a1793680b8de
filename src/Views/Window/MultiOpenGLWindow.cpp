/*
 * Draws one session's part of a shared GL window and routes the input events of that part to the
 * document view. Children add and remove themselves through their constructor and destructor.
 * Layout, child and ruler changes set dirty flags without touching GL, and the next render acts on
 * them in order: texture, frame lists, then the drawing layers, which read those lists. The
 * batches must be initialized with the GL context current before render is called.
 */
#include "Window/MultiOpenGLWindow.h"
#include "Analysis/Line.h"
#include "Analysis/LinLogConverter.h"
#include "GL/LineSink.h"
#include "GL/TexturedRectSink.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Tones/SliderData.h"
#include "Ui/MainView.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QColor>
#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

// Red in the low byte, then green, blue and alpha.
uint32_t packRgba(const QColor& color)
{
    // The casts come before the shifts, since an alpha of 128 or more shifted by 24 would not fit
    // a signed int. Red 255, green 128, blue 0, alpha 128 gives 0x800080FF.
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8)
           | (static_cast<uint32_t>(color.blue()) << 16) | (static_cast<uint32_t>(color.alpha()) << 24);
}

// The converter's unrounded coordinate of a frequency; on a vertical axis
// counted from the bottom (extent end minus position plus origin).
double guideCoordinate(const LinLogConverter& converter, double hz)
{
    // With pixelFrom 0 and pixelTo 400, a vertical position of 100 becomes 300.
    const double position = converter.frequencyToPosition(hz);
    return converter.vertical ? converter.pixelTo - position + converter.pixelFrom : position;
}

// A template because bitmapList holds a derived pointer type. Elements are compared as pointers
// and not dereferenced, which matters because removeChild runs from the child's base destructor.
template <typename T>
void eraseAll(std::vector<T*>& list, const OpenGLChildWindow* child)
{
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
}

} // namespace

MultiOpenGLWindow* sessionWindowOf(const FileSession* session)
{
    MainView* view = session ? session->getMainView() : nullptr;
    // A null view casts to null, so a missing session, a missing view and a view that is no host
    // all end in the same null result.
    auto* host = dynamic_cast<MultiOpenGLWindowHost*>(view);
    return host ? host->getMultiOpenGLWindow() : nullptr;
}

// It has no QObject parent, so whoever creates it must delete it. The sinks get their GL side
// later, in initializeBatches.
MultiOpenGLWindow::MultiOpenGLWindow(MultiOpenGLMdiParentWindow* glWindow, MultiOpenGLParentView* parentView,
                                     FileSession* session)
    : QObject(nullptr),
      glWindow(glWindow),
      parentView(parentView),
      backgroundSink(std::make_unique<LineSink>()),
      guideLineSink(std::make_unique<LineSink>()),
      textureSink(std::make_unique<TexturedRectSink>(true, false)),
      session(session)
{
}

MultiOpenGLWindow::~MultiOpenGLWindow()
{
    // The children's and the batches' GL objects go with the GL window's
    // context current; the children are deleted here, while the lists they
    // leave still exist (the QObject base would delete them too late).
    MultiOpenGLMdiParentWindow::ContextScope current(glWindow.data());
    if (glWindow)
        glWindow->forgetSessionWindow(this);
    // Each child's destructor calls removeChild, which takes it out of this vector. That ends the
    // loop, and it is why no iterator may be held across the delete.
    while (!children.empty())
        delete children.front();
    // Reset by hand because the members would otherwise be destroyed after the body, when the
    // context scope has already ended.
    backgroundSink.reset();
    guideLineSink.reset();
    textureSink.reset();
}

// Both edges are truncated and the size is their difference. With ratio 1.5, x 3 and width 5 give
// left 4 and right 12, so width 8, where truncating the width by itself would give 7 and could cut
// off a child at the right edge.
QRect MultiOpenGLWindow::deviceRectOf(const QRect& logical, double ratio)
{
    const int left = static_cast<int>(logical.x() * ratio);
    const int top = static_cast<int>(logical.y() * ratio);
    const int right = static_cast<int>((logical.x() + logical.width()) * ratio);
    const int bottom = static_cast<int>((logical.y() + logical.height()) * ratio);
    return QRect(left, top, right - left, bottom - top);
}

// render takes its rectangle from the session, not from geometry; a change here matters there only
// through the flag.
void MultiOpenGLWindow::setGeometry(const QRect& rect)
{
    if (rect == geometry)
        return;
    geometry = rect;
    childrenChanged = true;
}

// Runs inside the child's base constructor, so only the pointer may be stored. The virtual methods
// are asked in rebuildFrameLists, once the child is complete.
void MultiOpenGLWindow::addChild(OpenGLChildWindow* child)
{
    if (std::find(children.begin(), children.end(), child) == children.end())
        children.push_back(child);
    childrenChanged = true;
}

void MultiOpenGLWindow::removeChild(OpenGLChildWindow* child)
{
    eraseAll(children, child);
    // Out of the frame lists at once: an overlay pass must not reach it
    // before the next rebuild.
    eraseAll(glList, child);
    eraseAll(guideList, child);
    eraseAll(overlayList, child);
    eraseAll(bitmapList, child);
    childrenChanged = true;
}

OpenGLChildWindow* MultiOpenGLWindow::findChildWindow(int id) const
{
    for (OpenGLChildWindow* child : children)
        if (child->getId() == id)
            return child;
    return nullptr;
}

void MultiOpenGLWindow::onChangeRulers(bool)
{
    // Only marked here, because uploading vertices needs the GL context that render has.
    guideLinesDirty = true;
    if (glWindow)
        glWindow->onRequestUpdate();
}

bool MultiOpenGLWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // Without a parent view these events count as unhandled; they do not fall back to
        // QObject::event.
        return parentView && parentView->handleEvent(event);
    default:
        return QObject::event(event);
    }
}

void MultiOpenGLWindow::initializeBatches()
{
    if (initialized)
        return;
    initialized = true;
    backgroundSink->initialize();
    guideLineSink->initialize();
    textureSink->initialize();
}

bool MultiOpenGLWindow::ensureTexture(const QSize& deviceSize)
{
    // An empty size keeps the current texture, if there is one.
    if (deviceSize.isEmpty() || (textureSink->hasTexture() && textureSize == deviceSize))
        return false;
    QImage image(deviceSize, QImage::Format_RGB32);
    image.setDevicePixelRatio(glWindow ? glWindow->devicePixelRatioF() : 1.0);
    image.fill(Qt::transparent);
    textureSink->setImage(image, false, false);
    // drawBitmapChildren cuts its uploads to this size, so it must match the texture just made.
    textureSize = deviceSize;
    return true;
}

void MultiOpenGLWindow::rebuildFrameLists(const QRect& logical, const QRect& device)
{
    backgroundSink->clear();
    textureSink->clear();
    glList.clear();
    bitmapList.clear();
    guideList.clear();
    overlayList.clear();
    // Fills and guide lines are given in logical pixels, textured rectangles in device pixels.
    // Each sink gets the size in its own unit, so all of them cover the same GL viewport.
    backgroundSink->setViewportSize(logical.width(), logical.height());
    guideLineSink->setViewportSize(logical.width(), logical.height());
    textureSink->setViewportSize(device.width(), device.height());

    for (OpenGLChildWindow* child : children) {
        uint32_t color = 0;
        if (child->getBackgroundColor(color))
            backgroundSink->addFilledRect(child->getRect().translated(-logical.topLeft()), color);
        if (child->isGLWindow())
            glList.push_back(child);
        if (child->getFrequencyAxisIndex() >= 0)
            guideList.push_back(child);
        if (child->wantsOverlayPass())
            overlayList.push_back(child);
        auto* bitmap = dynamic_cast<OpenGLBitmapChildWindow*>(child);
        if (bitmap && bitmap->hasTexture()) {
            bitmapList.push_back(bitmap);
            textureSink->addRect(bitmap->getDeviceRect().translated(-device.topLeft()));
            // Marks the image as due for painting, so that renderBitmap, called later in the same
            // frame, can report a change and have it uploaded to its possibly new place.
            bitmap->update();
        }
    }

    backgroundSink->bindForDrawing(false);
    backgroundSink->uploadVertices();
    backgroundSink->uploadIndices();
    backgroundSink->releaseAfterDrawing();
    if (!bitmapList.empty()) {
        textureSink->bindForDrawing(false);
        // One quad for each addRect call above; bitmapList grows in step with those calls.
        textureSink->buildQuadIndices(static_cast<int>(bitmapList.size()));
        textureSink->uploadVertices();
        textureSink->uploadIndices();
        textureSink->releaseAfterDrawing();
    }
    childrenChanged = false;
    // The guide lines are cut to the children's rectangles and placed relative to the session's
    // origin, so a new layout outdates them too.
    guideLinesDirty = true;
}

void MultiOpenGLWindow::render(int framebufferHeight)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!glWindow || !session || !context)
        return;
    QOpenGLFunctions* gl = context->functions();
    const double ratio = glWindow->devicePixelRatioF();
    const QRect logical = session->getWindowGeometry();
    const QRect device = deviceRectOf(logical, ratio);
    const auto setSessionViewport = [&] {
        // GL counts y from the bottom, Qt from the top: in a framebuffer 1000 high, a rectangle at
        // y 100 with height 300 starts at 600.
        gl->glViewport(device.x(), framebufferHeight - device.y() - device.height(), device.width(),
                       device.height());
    };
    setSessionViewport();

    // The texture first: the textured rectangles are made against its size.
    const bool newTexture = ensureTexture(device.size());
    if (newTexture)
        childrenChanged = true;
    if (childrenChanged)
        rebuildFrameLists(logical, device);

    if (backgroundSink->getIndexCount() > 0) {
        backgroundSink->bindForDrawing(false);
        backgroundSink->draw(backgroundSink->getIndexCount());
        backgroundSink->releaseAfterDrawing();
    }
    if (textureSink->getIndexCount() > 0)
        drawBitmapChildren(device, newTexture);

    // paintGL must not destroy a child: removeChild would erase from the list being walked here.
    for (OpenGLChildWindow* child : glList) {
        const QRect& r = child->getDeviceRect();
        gl->glViewport(r.x(), framebufferHeight - r.y() - r.height(), r.width(), r.height());
        child->paintGL();
    }

    // Without rulers the step is skipped, so old vertices stay undrawn and a set dirty flag waits
    // until there are rulers again.
    if (!session->getSliderData().frequencyRulers.lines.empty()) {
        // The GL children have left their own viewports behind.
        setSessionViewport();
        guideLineSink->bindForDrawing(false);
        // Inside the bind, because drawFrequencyGuideLines uploads without binding the sink
        // itself.
        if (guideLinesDirty)
            drawFrequencyGuideLines(logical);
        if (guideLineSink->getIndexCount() > 0) {
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            guideLineSink->draw(guideLineSink->getIndexCount());
            gl->glDisable(GL_BLEND);
        }
        guideLineSink->releaseAfterDrawing();
    }
}

void MultiOpenGLWindow::drawBitmapChildren(const QRect& device, bool uploadAll)
{
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    // Stays bound through the loop, since glTexSubImage2D writes to the currently bound texture.
    textureSink->bindForDrawing(false);
    if (!textureSink->isDrawable()) {
        textureSink->releaseAfterDrawing();
        return;
    }
    const QRect texture(QPoint(0, 0), textureSize);
    for (OpenGLBitmapChildWindow* child : bitmapList) {
        // Every child renders (its image may need painting); after a new
        // texture every image goes up again, changed or not.
        if (!child->renderBitmap() && !uploadAll)
            continue;
        const QImage image = TexturedRectSink::textureImage(child->getImage(), true);
        // The child's place in the texture, cut to the texture and to the
        // image (a child laid out beyond its session shows what fits).
        const QRect place = child->getDeviceRect().translated(-device.topLeft());
        // For a child placed at (10, -5) with size 40x20, the target is (10, 0) with size 40x15,
        // and from below becomes (0, 5): the first five image rows are skipped.
        const QRect target = place.intersected(texture).intersected(QRect(place.topLeft(), image.size()));
        if (target.isEmpty())
            continue;
        const QPoint from = target.topLeft() - place.topLeft();
        const bool partRow = target.width() != image.width();
        // GL otherwise takes the rows as packed at the target's width. For 200 of 300 pixels it
        // must step 300 pixels per row to reach the next one.
        if (partRow)
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, image.width());
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, target.x(), target.y(), target.width(), target.height(), GL_RGBA,
                            GL_UNSIGNED_BYTE, image.constScanLine(from.y()) + from.x() * 4);
        // The setting belongs to the context, so leaving it would skew later uploads.
        if (partRow)
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    textureSink->draw(textureSink->getIndexCount());
    textureSink->releaseAfterDrawing();
}

void MultiOpenGLWindow::drawFrequencyGuideLines(const QRect& logical)
{
    guideLineSink->clear();
    QColor color = ColorTable::getQColor(ColorTable::RulerLine);
    color.setAlphaF(0.5);
    const uint32_t rgba = packRgba(color);
    const double half = DpiScale::instance()->scaleY(ColorTable::getWidth(ColorTable::RulerLine)) * 0.5;
    // Not const, because the loop stores each line's pixel back into the session's slider data.
    std::vector<Line>& lines = session->getSliderData().frequencyRulers.lines;

    for (OpenGLChildWindow* child : guideList) {
        const int axis = child->getFrequencyAxisIndex();
        // Only axes 0 and 1 are used to pick a converter and an axisPixel entry.
        if (axis > 1)
            continue;
        // Session-relative, as the background fills.
        const QRect r = child->getRect().translated(-logical.topLeft());
        const LinLogConverter& converter = session->getLinLogConverter(axis);
        for (Line& line : lines) {
            const double p = guideCoordinate(converter, line.value);
            // The ruler's hit test reads the pixel, drawn or not.
            line.axisPixel[axis] = static_cast<int32_t>(p);
            // A vertical axis gets a horizontal line across the child, any other a vertical one.
            // With r.top() 20, p 100.6 and half 1, the edges are 119 and 121. Lines outside the
            // child's extent are left out.
            if (converter.vertical) {
                if (p >= 0.0 && p <= r.height())
                    guideLineSink->addEdgeRect(r.left(), static_cast<int>(r.top() + p - half), r.left() + r.width(),
                                               static_cast<int>(r.top() + p + half), rgba);
            } else if (p >= 0.0 && p <= r.width()) {
                guideLineSink->addEdgeRect(static_cast<int>(r.left() + p - half), r.top(),
                                           static_cast<int>(r.left() + p + half), r.top() + r.height(), rgba);
            }
        }
    }
    guideLineSink->uploadVertices();
    guideLineSink->uploadIndices();
    guideLinesDirty = false;
}
