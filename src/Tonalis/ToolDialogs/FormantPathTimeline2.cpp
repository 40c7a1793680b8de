/*
 * Shows the resonance path of a sound as a row of nodes over a time axis and turns pointer
 * positions into time fractions of that path. relayout derives two mappings from the widget width,
 * one from the duration and one from the 0..1 fraction to pixels; node placing, pointer reading
 * and the axis image rest on them. The mouse handlers clamp the pointer, let GraphWidget settle
 * the selection and then set the cursor. Without a selected node, a left drag commits the
 * interpolated resonances under the cursor as a preview.
 */
#include "ToolDialogs/FormantPathTimeline2.h"
#include "Engine/AppEngine.h"
#include "Graph/Node.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace {

// Colour entries of the timeline's look.
constexpr int cursorColorEntry = 3;
constexpr int backgroundColorEntry = 71;

AppEngine& timelineEngine()
{
    // getCurrent may return null; the shared instance then stands in, so callers get a reference
    // and need no check of their own.
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

}  // namespace

// axisPainter is handed the addresses of timeMapping and timeFormatter, so both have to stay
// declared ahead of it in the class: members are constructed in declaration order.
FormantPathTimeline2::FormantPathTimeline2(QWidget* parent)
    : GraphWidget(parent, &timelineEngine().getToneGeneratorOptions()),
      timeFormatter(0.0, false),
      axisPainter(&timeMapping, nullptr, &timeFormatter),
      verticalMargin(DpiScale::instance()->scaleYInt(5))
{
    setNodeScale(1.0);
    // Scene and widget share one coordinate system: the mappings are in
    // widget pixels and the nodes are placed with them.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);

    duration = getModel()->duration;
    timeFormatter.setTypeForDuration(duration, true);
    axisPainter.titleIndex = 0;
    axisPainter.applyFontAndColor();
    makeCursorPen();
    rebuildNodes();
}

FormantPathTimeline2::~FormantPathTimeline2() = default;

double FormantPathTimeline2::fractionAt(double x) const
{
    // The negated comparison below also catches NaN, so an unusable width gives fraction 0 instead
    // of a division by zero.
    const double w = fractionMapping.forwardFactor;
    if (!(w > 0.0))
        return 0.0;
    // In a widget 431 pixels wide the mapping runs from 15 to 415, with factor 400 and centre 215:
    // x = 315 gives 100 / 400 + 0.5 = 0.75. The clamped pointer can reach 416, one pixel past the
    // end, because QRect::right() is width - 1; that gives 1.0025, which is held to 1.
    return std::max(0.0, std::min(1.0, (x - fractionMapping.centreB) / w + 0.5));
}

double FormantPathTimeline2::xAtFraction(double fraction) const
{
    return fractionMapping.map(fraction);
}

void FormantPathTimeline2::relayout()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(2.25 * axisPainter.horizontalAxisHeight()));

    const QRect r = rect();
    leftMargin = margin;
    rightMargin = margin;
    scene()->setSceneRect(0, 0, r.width(), r.height());

    duration = getModel()->duration;
    timeFormatter.setTypeForDuration(duration, true);

    const int left = r.left() + leftMargin;
    const int right = r.right() - rightMargin;
    const double w = right - left;
    const double c = (left + right) / 2.0;
    // A timeline narrower than its margins, or a sound without length,
    // would give infinite factors; the mappings then stay finite and the
    // axis is left out.
    const bool hasDuration = std::isfinite(duration) && duration > 0.0;
    timeMapping.extentA = hasDuration ? duration : 0.0;
    timeMapping.centreA = hasDuration ? duration / 2.0 : 0.0;
    timeMapping.forwardFactor = hasDuration ? w / duration : 0.0;
    // At a widget width of 31 both ends fall on pixel 15 and w is 0, so the inverse factors are
    // set to 0 rather than divided.
    timeMapping.inverseFactor = hasDuration && w > 0.0 ? duration / w : 0.0;
    timeMapping.centreB = c;
    fractionMapping.extentA = 1.0;
    fractionMapping.centreA = 0.5;
    fractionMapping.forwardFactor = w;
    fractionMapping.inverseFactor = w > 0.0 ? 1.0 / w : 0.0;
    fractionMapping.centreB = c;

    // The nodes are placed through fractionMapping, so they are rebuilt only once its new values
    // stand.
    rebuildNodes();

    resetCachedContent();
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels while painting stays in widget coordinates: 400 by 60 at
    // a ratio of 1.5 becomes 600 by 90. The lower bound of 1 avoids a null image, on which a
    // QPainter cannot open.
    background = QImage(std::max(1, static_cast<int>(r.width() * dpr)), std::max(1, static_cast<int>(r.height() * dpr)),
                        QImage::Format_RGB32);
    background.setDevicePixelRatio(dpr);
    ++backgroundDraws;
    QColor fill = ColorTable::getQColor(backgroundColorEntry);
    fill.setAlpha(255);
    background.fill(fill);
    {
        QPainter painter(&background);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        axisPainter.devicePixelRatio = dpr;
        if (hasDuration && w > 0.0)
            axisPainter.drawHorizontalAxis(&painter, left, right, r.bottom(), 0.0, duration, false);
    }
    repaintAll();
}

void FormantPathTimeline2::rebuildNodes()
{
    // itemMoved returns while signals are blocked, so placing nodes here does not write their
    // positions back to the model as if they had been dragged.
    QSignalBlocker blocker(this);
    clearNodes();
    const int y = static_cast<int>(height() / 3.0);
    const std::vector<FormantPathNode>& pathNodes = getModel()->nodes;
    const size_t count = pathNodes.size();
    // With three path nodes only the middle one ends up movable; with one or two, none does.
    for (size_t i = 0; i < count; ++i) {
        Node* node = addNode(QPointF(xAtFraction(pathNodes[i].timeFraction), y));
        node->setFixedY(static_cast<float>(y));
        node->setColor(ColorTable::toQColor(pathNodes[i].color));
        // The ends of the path stay at the start and the end of the sound.
        node->setFlag(QGraphicsItem::ItemIsMovable, i > 0 && i + 1 < count);
    }
    updateSelectionFromModel();
}

void FormantPathTimeline2::makeCursorPen()
{
    cursorPen = QPen(QBrush(ColorTable::getQColor(cursorColorEntry), Qt::SolidPattern),
                     ColorTable::getWidth(cursorColorEntry), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void FormantPathTimeline2::clampMouseX(QMouseEvent* event) const
{
    QPointF position = event->localPos();
    // The lower bound wins in a widget narrower than both margins: at width 20 the upper bound is
    // 5, yet the result is 15.
    position.setX(std::max<qreal>(margin, std::min<qreal>(width() - margin, position.x())));
    event->setLocalPos(position);
}

void FormantPathTimeline2::placeCursor(double x)
{
    // With a node selected the line follows the node, not the pointer.
    const Node* selected = getSelectedNode();
    cursorX = selected ? selected->x() : x;
}

void FormantPathTimeline2::previewAtCursor()
{
    Options::ToneGeneratorOptions& options = *getModel();
    // Without a path the interpolator has nothing to give: a copy would
    // only wipe the default node's resonances.
    if (getSelectedNode() || options.nodes.empty())
        return;
    const FormantPathNode& atCursor = interpolator.nodeAt(fractionAt(cursorX));
    // The address check skips copying the filters onto themselves when the interpolator returns
    // the default node.
    if (&atCursor.filters != &options.defaultNode.filters)
        options.defaultNode.filters = atCursor.filters;
    // No sender: the page showing this timeline reloads, and that rebuilds
    // every node of this widget.
    timelineEngine().commitFormantNodeChange(nullptr, false, false, true);
}

void FormantPathTimeline2::repaintAll()
{
    scene()->update(QRectF(rect()));
    viewport()->update();
}

void FormantPathTimeline2::mousePressEvent(QMouseEvent* event)
{
    clampMouseX(event);
    // The base class goes first, because the selection it leaves decides whether this press holds
    // a node or starts a preview.
    GraphWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    placeCursor(event->localPos().x());
    Options::ToneGeneratorOptions& options = *getModel();
    if (!getSelectedNode() && !options.nodes.empty()) {
        // The interpolator is built once per press, after ensureSixFilters has adjusted the
        // options it is built from; the moves of the same drag only query it.
        options.ensureSixFilters();
        interpolator.build(options);
        previewAtCursor();
    }
    dragging = true;
    repaintAll();
}

void FormantPathTimeline2::mouseMoveEvent(QMouseEvent* event)
{
    clampMouseX(event);
    GraphWidget::mouseMoveEvent(event);
    if (!dragging)
        return;
    placeCursor(event->localPos().x());
    previewAtCursor();
    repaintAll();
}

void FormantPathTimeline2::mouseReleaseEvent(QMouseEvent* event)
{
    clampMouseX(event);
    GraphWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    dragging = false;
    // A negative cursorX keeps drawForeground from drawing the line.
    cursorX = -1.0;
    repaintAll();
}

void FormantPathTimeline2::leaveEvent(QEvent* event)
{
    cursorX = -1.0;
    repaintAll();
    GraphWidget::leaveEvent(event);
}

void FormantPathTimeline2::itemMoved(Node* node)
{
    if (signalsBlocked())
        return;
    // The write goes to the path node selected in the options, not to one looked up from the item,
    // so the two selections have to agree.
    FormantPathNode* selected = getModel()->getSelectedNode();
    if (!selected)
        return;
    selected->setTimeFraction(fractionAt(node->x()));
    emit selectedNodeChanged();
}

void FormantPathTimeline2::onCustomUIChanged()
{
    makeCursorPen();
    axisPainter.applyFontAndColor();
}

void FormantPathTimeline2::resizeEvent(QResizeEvent* event)
{
    GraphWidget::resizeEvent(event);
    scene()->setSceneRect(0, 0, width(), height());
    relayout();
    repaintAll();
}

void FormantPathTimeline2::drawBackground(QPainter* painter, const QRectF&)
{
    // The axis is copied from the prepared image, so a repaint during a drag does not draw its
    // labels again.
    painter->drawImage(QPointF(0, 0), background);
}

void FormantPathTimeline2::drawForeground(QPainter* painter, const QRectF&)
{
    if (cursorX < 0)
        return;
    painter->setPen(cursorPen);
    painter->drawLine(QLineF(cursorX, 0, cursorX, height()));
}
