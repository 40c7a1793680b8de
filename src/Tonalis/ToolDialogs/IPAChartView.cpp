/*
 * Draws a chart with one resonance frequency along its width and the other up its height, and
 * turns mouse positions on it into formants for the tone generator. layoutAxes ties both axes to
 * the scene size; dataToScene, columnToF1 and rowToF2 convert through them and need it to have
 * run. The slow content is painted into backgroundImage, while rulers, hover lines and the readout
 * are drawn over it on each repaint. The mouse handlers hold the pointer to F1 <= F2 and pass it
 * to setFormantsFromPoint, which commits to the engine. In editing mode the symbols become movable
 * items.
 */
#include "ToolDialogs/IPAChartView.h"
#include "Engine/AppEngine.h"
#include "Graph/Node.h"
#include "Options/IPAChartData.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Shell/LanguageManager.h"
#include "Tones/SliderData.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Ui/MainApp.h"
#include <QContextMenuEvent>
#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStaticText>
#include <algorithm>
#include <cmath>

namespace {

// The chart that instance() hands out: the one constructed last, or null once that one is
// destroyed.
IPAChartView* liveChart = nullptr;

// Colour entries and font slots of the chart's look.
constexpr int chartRulerColor = ColorTable::RulerLine;
constexpr int chartCursorColor = ColorTable::CursorLine;
constexpr int chartSymbolColor = ColorTable::ScaleFont;
constexpr int chartBackgroundColor = ColorTable::VowelChartBackground;
constexpr int chartNormalCrossColor = ColorTable::NormalLine;
constexpr int chartOctaveCrossColor = ColorTable::OctaveLine;
// The main window's context menu "Vowel Chart Context" (ContextMenuID);
// the main window lies above this folder, so the number stands here.
constexpr int chartContextMenu = 6;
// Axis titles "First Resonance Frequency" and "Second Resonance Frequency".
constexpr int chartF1Title = 7;
constexpr int chartF2Title = 8;
// Crosses of the resonance matrix closer than this to the last one kept in
// their column or row are left out.
constexpr double chartMinCrossSpacing = 2.0;

AppEngine& chartEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

bool isPowerOfTwo(long n)
{
    // A power of two has a single bit set, which n - 1 lacks: 8 & 7 is 0, while 6 & 5 is 4. 1
    // passes as well, so the fundamental itself counts as an octave.
    return n > 0 && (n & (n - 1)) == 0;
}

int roundedPixel(double value)
{
    // In the default rounding mode lrint takes halves to the even neighbour, so 2.5 would give 2
    // but 3.5 would give 4. The tiny addend tips halves upwards, to 3 and 4, and keeps the spacing
    // of the crosses even.
    return static_cast<int>(std::lrint(value + 1e-11));
}

// The first multiple of f0 at or above hz, and above the multiple last.
long nextMultiple(double hz, double f0, long last)
{
    // The tolerance keeps rounding noise from skipping a multiple: a quotient of 3.0000000002
    // still gives 3, while 2.5 gives 3 and 3.01 gives 4.
    const double k = std::ceil(hz / f0 - 1e-9);
    // Also taken for NaN and for a step that lands on the same multiple again; last + 1 keeps the
    // caller's loop moving.
    if (!(k > static_cast<double>(last)))
        return last + 1;
    // Far beyond any axis: the caller's loop ends on it.
    if (k > 1e15)
        return static_cast<long>(1e15);
    return static_cast<long>(k);
}

bool interfaceIsEnglish()
{
    // Without a LanguageManager the default locale decides, and the C locale counts as English.
    const QLocale locale = LanguageManager::instance() ? LanguageManager::instance()->getLocale() : QLocale();
    return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

RulerData* activeFrequencyRulers()
{
    // The pointer leads into the session's own data, so callers fetch it for each use and do not
    // keep it.
    FileSession* session = chartEngine().getActiveFileSession();
    return session ? &session->getSliderData().frequencyRulers : nullptr;
}

}  // namespace

IPAChartView::IPAChartView(QWidget* parent)
    : GraphWidget(parent, &chartEngine().getToneGeneratorOptions()),
      f1AxisLabels(&f1Mapping, &f1Axis),
      f2AxisLabels(&f2Mapping, &f2Axis),
      intervalLines(DpiScale::instance()->scaleY(4.0))
{
    // Scene, viewport and widget share one coordinate system.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scene()->setSceneRect(0, 0, width(), height());

    f1Axis.setScaleMode(LinLogConverter::Logarithmic, false);
    f2Axis.setScaleMode(LinLogConverter::Logarithmic, false);
    f1AxisLabels.titleIndex = chartF1Title;
    f2AxisLabels.titleIndex = chartF2Title;
    liveChart = this;

    editButton = new QPushButton(tr("Stop editing vowels"), this);
    // The dock connects the button: it switches the mode and its own panel
    // together. A second connection here would leave the mode before the
    // dock's switch, which would then enter it again.
    editButton->hide();

    // The options come before the nodes, so that ranges, scale mode and left margin are set when
    // rebuildFromModel runs. The button has to exist by now, as applyOptions gives it its text and
    // size.
    applyOptions();
    rebuildFromModel();
    // The hover lines need move events without a pressed button, which Qt sends only to widgets
    // with mouse tracking; in a scroll area the viewport is the one under the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

IPAChartView::~IPAChartView()
{
    // A newer chart may have taken the entry over, so it is cleared only when it still names this
    // one.
    if (liveChart == this)
        liveChart = nullptr;
    // The vowel items reach back to the view while they go; the model's
    // selection (a path node) stays as it is.
    QSignalBlocker blocker(this);
    // Selection and pressed node are released before the deletion below if they are vowel items,
    // so that no pointer to a deleted item stays behind.
    if (auto* selected = dynamic_cast<VowelNode*>(getSelectedNode()))
        if (vowelItems.contains(selected))
            setSelectedNode(nullptr);
    if (auto* pressed = dynamic_cast<VowelNode*>(getPressedNode()))
        if (vowelItems.contains(pressed))
            setPressedNode(nullptr);
    qDeleteAll(vowelItems);
    vowelItems.clear();
}

IPAChartView* IPAChartView::instance()
{
    return liveChart;
}

QSize IPAChartView::sizeHint() const
{
    const int side = DpiScale::instance()->scaleXInt(400);
    return QSize(side, side);
}

void IPAChartView::applyOptions()
{
    const Options::QuillonOptions& options = chartEngine().getOptions();
    f1Min = options.vowelChartF1Min;
    f1Max = options.vowelChartF1Max;
    f2Min = options.vowelChartF2Min;
    f2Max = options.vowelChartF2Max;
    const int mode = options.vowelChartIsLog ? LinLogConverter::Logarithmic : LinLogConverter::Linear;
    f1Axis.setScaleMode(mode, false);
    f2Axis.setScaleMode(mode, false);

    f1AxisLabels.applyFontAndColor();
    f2AxisLabels.applyFontAndColor();
    // The margin is the width of the F2 labels and depends on their font, so it is read after
    // applyFontAndColor.
    leftMargin = f2AxisLabels.getLabelAreaWidth(false);

    DpiScale& dpi = *DpiScale::instance();
    QColor rulerColor = ColorTable::getQColor(chartRulerColor);
    rulerColor.setAlphaF(0.5);
    rulerPen = QPen(rulerColor, dpi.scaleY(ColorTable::getWidth(chartRulerColor)), Qt::SolidLine);
    cursorPen = QPen(ColorTable::getQColor(chartCursorColor), ColorTable::getWidth(chartCursorColor), Qt::DotLine);
    labelOffset = dpi.scaleXInt(2);
    vowelFont = FontTable::getFont(FontTable::VowelChart).toQFont();
    setScaledLabelFont(labelFont);

    if (editButton) {
        editButton->setText(tr("Stop editing vowels"));
        editButton->adjustSize();
    }

    // The old layer and cached content go before renderBackground, so the new image is built from
    // the options just read.
    background.dropLayer();
    resetCachedContent();
    renderBackground();
    refreshScene();
}

void IPAChartView::refreshScene()
{
    scene()->update(scene()->sceneRect());
    viewport()->update();
}

void IPAChartView::repaintChart()
{
    viewport()->update();
}

// ---------------------------------------------------------------- mapping

QPointF IPAChartView::dataToScene(float f1, float f2) const
{
    // Rows grow downwards while F2 grows upwards, so its position is mirrored within the axis
    // extent: with pixelFrom 0 and pixelTo 500, position 100 lands on row 400. F1 only needs the
    // label margin added.
    return QPointF(leftMargin + f1Axis.frequencyToPosition(f1),
                   f2Axis.pixelTo - f2Axis.frequencyToPosition(f2) + f2Axis.pixelFrom);
}

double IPAChartView::columnToF1(double x) const
{
    return f1Axis.positionToFrequency(x - leftMargin);
}

double IPAChartView::rowToF2(double y) const
{
    // Undoes the mirroring of dataToScene: row 400 gives position 100 again.
    return f2Axis.positionToFrequency(f2Axis.pixelTo - y + f2Axis.pixelFrom);
}

QPointF IPAChartView::nodePosition(float x, float y)
{
    return dataToScene(x, y);
}

void IPAChartView::layoutAxes()
{
    const double w = scene()->sceneRect().width();
    const int h = static_cast<int>(scene()->sceneRect().height());
    f1Axis.setRange(f1Min, f1Max, false);
    f1Axis.setPixelExtent(w - leftMargin);
    f1Mapping.set(f1Min, f1Max, leftMargin, w);
    // The F2 axis ends just above the label band of the F1 axis, so plotBottom has to be known
    // before the F2 extent and mapping are set.
    plotBottom = f1AxisLabels.horizontalAxisTop(h) - 1;
    f2Axis.setRange(f2Min, f2Max, false);
    f2Axis.setPixelExtent(plotBottom);
    f2Mapping.set(f2Min, f2Max, 0, plotBottom);
}

VowelChartGeometry IPAChartView::geometry() const
{
    // These values decide how the background layer looks. plotBottom is the result of the last
    // layoutAxes, so that call has to come before this one.
    const Options::QuillonOptions& options = chartEngine().getOptions();
    VowelChartGeometry chart;
    chart.sceneWidth = scene()->sceneRect().width();
    chart.sceneHeight = scene()->sceneRect().height();
    chart.pixelRatio = devicePixelRatioF();
    chart.leftMargin = leftMargin;
    chart.plotBottom = plotBottom;
    chart.f1Min = f1Min;
    chart.f1Max = f1Max;
    chart.f2Min = f2Min;
    chart.f2Max = f2Max;
    chart.isLog = options.vowelChartIsLog;
    chart.english = interfaceIsEnglish();
    chart.noHarmonicVowels = !options.vowelChartHarmonicVowels;
    return chart;
}

// ---------------------------------------------------------------- background

bool IPAChartView::updateBackgroundImage()
{
    // geometry() reads plotBottom, hence the layout first. On false the callers fall back to the
    // plain layer.
    layoutAxes();
    return background.update(geometry(), intervalLines);
}

void IPAChartView::renderBackground()
{
    layoutAxes();
    ++backgroundRenders;
    const VowelChartBackgroundKey& key = background.getKey();
    backgroundImage = QImage(key.width, key.height, QImage::Format_RGB32);
    // A size of zero gives a null image, on which no painter can open, so the contents are
    // skipped.
    if (backgroundImage.isNull())
        return;
    backgroundImage.setDevicePixelRatio(key.pixelRatio);
    QPainter painter(&backgroundImage);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintBackgroundContents(painter);
}

void IPAChartView::paintBackgroundContents(QPainter& painter)
{
    layoutAxes();
    const int width = static_cast<int>(scene()->sceneRect().width());
    const int height = static_cast<int>(scene()->sceneRect().height());

    if (!updateBackgroundImage()) {
        painter.fillRect(scene()->sceneRect(), ColorTable::getQColor(chartBackgroundColor));
        background.drawLayer(false);
    }
    // The painting order decides what covers what: the layer lies at the bottom, then the matrix
    // crosses, then the symbols or the hint, and the axes come last.
    painter.drawImage(QPointF(0, 0), background.getLayer());

    const Options::QuillonOptions& options = chartEngine().getOptions();
    if (options.vowelChartShowResonanceMatrix)
        drawResonanceMatrix(painter);

    DpiScale& dpi = *DpiScale::instance();
    // While editing, the symbols are scene items; painting them here too would leave a second copy
    // standing at the old place during a drag.
    if (editingVowels) {
        const QString hint = tr("Move the characters with the mouse.");
        painter.setFont(f1AxisLabels.font);
        painter.setPen(Qt::red);
        const QFontMetrics metrics(f1AxisLabels.font);
        const int textWidth = metrics.horizontalAdvance(hint);
        const int margin = dpi.scaleXInt(10);
        // The hint is set against the right edge if it fits and otherwise starts at the left
        // margin, so that its beginning stays readable. With leftMargin 40, margin 10 and a text
        // of 200, a width of 400 gives x = 190 and a width of 240 gives x = 50.
        const int x = leftMargin + margin + textWidth < width ? width - textWidth - margin : leftMargin + margin;
        painter.drawText(QPoint(x, dpi.scaleYInt(5) + metrics.height()), hint);
    } else {
        painter.setFont(vowelFont);
        drawVowelSymbols(painter);
    }

    // applyOptions sets both axes to the same mode, so asking one of them is enough.
    if (f1Axis.isLogarithmic()) {
        f1AxisLabels.drawHorizontalLogAxis(&painter, leftMargin, width, height, f1Min, f1Max);
        f2AxisLabels.drawVerticalLogAxis(&painter, 0, leftMargin, 0, plotBottom, f2Min, f2Max, false);
    } else {
        f1AxisLabels.drawHorizontalAxis(&painter, leftMargin, width, height, f1Min, f1Max, true);
        f2AxisLabels.drawVerticalAxis(&painter, 0, leftMargin, 0, plotBottom, f2Min, f2Max, false, false);
    }
}

void IPAChartView::drawVowelSymbols(QPainter& painter)
{
    painter.setPen(ColorTable::getQColor(chartSymbolColor));
    const QFontMetrics metrics(painter.font());
    for (const IPAChartData::Vowel& vowel : chartEngine().getIPAChartData().vowels) {
        // The symbol is centred on its F1 column: at column 200 a width of 12 starts it at 194.
        // drawText takes y as the baseline, which is put half a descent below the F2 row.
        const int w = metrics.boundingRect(vowel.symbol).width();
        const int x = f1Axis.frequencyToPixel(vowel.f1) + leftMargin;
        const int y = f2Axis.frequencyToPixelFlipped(vowel.f2) + metrics.descent() / 2;
        painter.drawText(QPoint(x - w / 2, y), vowel.symbol);
    }
}

void IPAChartView::drawResonanceMatrix(QPainter& painter)
{
    qDebug() << "IPAChartView::drawResonanceMatrix";
    // Cleared before the early returns, so that without a session or a usable fundamental no
    // crosses of an earlier run remain in the lists.
    normalCrosses.clear();
    octaveCrosses.clear();
    AppEngine& engine = chartEngine();
    if (!engine.hasActiveFileSession())
        return;
    const Slider* first = engine.getCurrentSliderData().getSlider(0);
    if (!first)
        return;
    fundamental = first->fundamental;
    const double f0 = fundamental;
    // A fundamental of 0 (or below, or not a number) has no multiples to
    // walk through.
    if (!(f0 > 0.0) || !std::isfinite(f0))
        return;

    // The frequencies at the far ends of the axes end the two loops below.
    const double f1Top = f1Axis.positionToFrequency(f1Axis.pixelTo);
    const double f2Top = f2Axis.positionToFrequency(f2Axis.pixelTo);
    // Half the length of a cross arm pair: where scaleX(4) gives 4, each arm reaches 2 pixels from
    // the centre.
    const double h = DpiScale::instance()->scaleX(4) / 2.0;
    const double f2Origin = f2Axis.pixelTo + f2Axis.pixelFrom;

    // Columns and rows grow with the multiple, so the next one worth
    // drawing is the first multiple at least the spacing past the last one
    // kept: a small fundamental skips straight to it.
    for (long m = 1; m * f0 <= f1Top;) {
        const double column = f1Axis.frequencyToPosition(m * f0);
        const int x = roundedPixel(column + leftMargin);
        // Rows start at m because F1 does not go above F2 on this chart: with f0 = 100 and m = 3
        // they begin at 300 Hz, and the half beyond the diagonal stays empty.
        for (long n = m; n * f0 <= f2Top;) {
            const double position = f2Axis.frequencyToPosition(n * f0);
            const int y = roundedPixel(f2Origin - position);
            // Both multiples have to be powers of two for an octave cross: 2 and 4 qualify, 2 and
            // 3 do not.
            QVector<QLine>& crosses = isPowerOfTwo(m) && isPowerOfTwo(n) ? octaveCrosses : normalCrosses;
            crosses.push_back(QLine(roundedPixel(x - h), y, roundedPixel(x + h), y));
            crosses.push_back(QLine(x, roundedPixel(y - h), x, roundedPixel(y + h)));
            // The spacing is added in pixels and read back as a frequency, since multiples crowd
            // together towards the top of a logarithmic axis. If the position 2 pixels on reads
            // 1234 Hz and f0 is 100, n jumps to 13.
            n = nextMultiple(f2Axis.positionToFrequency(position + chartMinCrossSpacing), f0, n);
        }
        m = nextMultiple(f1Axis.positionToFrequency(column + chartMinCrossSpacing), f0, m);
    }

    // The octave crosses are drawn second, so they stay on top where the two kinds touch.
    painter.setPen(QPen(ColorTable::getQColor(chartNormalCrossColor), 1));
    painter.drawLines(normalCrosses);
    painter.setPen(QPen(ColorTable::getQColor(chartOctaveCrossColor), 1));
    painter.drawLines(octaveCrosses);
}

void IPAChartView::drawBackground(QPainter* painter, const QRectF&)
{
    painter->drawImage(QPointF(0, 0), backgroundImage);
}

// ---------------------------------------------------------------- foreground

IPAChartView::RulerCross IPAChartView::rulerCross() const
{
    RulerCross cross;
    if (chartEngine().getActiveFileSession()) {
        const RulerData* rulers = activeFrequencyRulers();
        // The first line is taken as the F1 ruler and the second as the F2 ruler, which is why the
        // lines are sorted after a drag.
        if (rulers && !rulers->lines.empty()) {
            cross.f1Ruler = rulers->lines[0].value;
            cross.xr = f1Axis.frequencyToPixel(cross.f1Ruler) + leftMargin;
        }
        if (rulers && rulers->lines.size() >= 2) {
            cross.f2Ruler = rulers->lines[1].value;
            cross.yr = f2Axis.frequencyToPixelFlipped(cross.f2Ruler);
        }
    }
    const QRectF area = scene()->sceneRect();
    // A hover point of (-1, -1) stands for a pointer outside the chart. A held left button ends
    // hovering too, so during a drag the readout shows the rulers instead of the last hover
    // frequencies.
    cross.hovering = !mouseDown && hoverPoint.x() >= 0 && hoverPoint.x() < area.right() && hoverPoint.y() >= 0
                     && hoverPoint.y() < area.bottom();
    cross.shownF1 = cross.hovering ? mouseF1 : cross.f1Ruler;
    cross.shownF2 = cross.hovering ? mouseF2 : cross.f2Ruler;
    return cross;
}

void IPAChartView::drawForeground(QPainter* painter, const QRectF&)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(vowelFont);
    const RulerCross cross = rulerCross();
    const QRectF area = scene()->sceneRect();

    painter->setPen(rulerPen);
    if (cross.xr > 0)
        painter->drawLine(QLineF(cross.xr, 0, cross.xr, area.height()));
    if (cross.yr > 0)
        painter->drawLine(QLineF(0, cross.yr, area.width(), cross.yr));

    painter->setPen(f1AxisLabels.pen);
    painter->setFont(labelFont);
    const QFontMetrics metrics(labelFont);
    const int lineSpacing = metrics.lineSpacing();
    if (cross.xr > 0)
        painter->drawStaticText(QPointF(cross.xr + labelOffset, plotBottom - lineSpacing), rulerLabels.get(1));
    if (cross.yr > 0)
        painter->drawStaticText(QPointF(labelOffset, cross.yr), rulerLabels.get(2));

    if (cross.hovering) {
        painter->setPen(cursorPen);
        if (hoverPoint.x() > 0)
            painter->drawLine(QLineF(hoverPoint.x(), 0, hoverPoint.x(), area.height()));
        if (hoverPoint.y() > 0)
            painter->drawLine(QLineF(0, hoverPoint.y(), area.width(), hoverPoint.y()));
    }

    if (cross.shownF1 > 0 || cross.shownF2 > 0) {
        const QString f1Text = tr("%1 Hz").arg(static_cast<double>(cross.shownF1), 0, 'f', 0);
        const QString f2Text = tr("%1 Hz").arg(static_cast<double>(cross.shownF2), 0, 'f', 0);
        QRectF readout = area;
        readout.setRight(area.right() - DpiScale::instance()->scaleXInt(5));
        // The two readout rows take the third and second text line above plotBottom and leave the
        // last one to the label of the F1 ruler: with plotBottom 500 and a line spacing of 20 they
        // start at 440 and 460, the ruler label at 480.
        readout.setTop(plotBottom - 3 * lineSpacing);
        QStaticText first = rulerReadoutLabels.getWithColon(1);
        // prepare lays the text out in labelFont, so that size() below is measured in the font it
        // is drawn with.
        first.prepare(QTransform(), labelFont);
        const double valueWidth = std::max(metrics.horizontalAdvance(f1Text), metrics.horizontalAdvance(f2Text));
        // Both rows share one label column, worked out from the wider value so that the labels
        // line up: a right edge of 390, a widest value of 45 and a first label of 25 give column
        // 320.
        const double column = readout.right() - valueWidth - first.size().width();
        painter->setPen(f1AxisLabels.pen);
        painter->drawStaticText(QPointF(column, readout.top()), rulerReadoutLabels.getWithColon(1));
        painter->drawText(readout, Qt::AlignRight | Qt::AlignTop, f1Text);
        readout.setTop(readout.top() + lineSpacing);
        painter->drawStaticText(QPointF(column, readout.top()), rulerReadoutLabels.getWithColon(2));
        painter->drawText(readout, Qt::AlignRight | Qt::AlignTop, f2Text);
    }
}

void IPAChartView::drawNodeDecoration(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Draws nothing itself; it leaves the painter with the font and colour of the vowel symbols.
    painter->setFont(vowelFont);
    painter->setPen(ColorTable::getQColor(chartSymbolColor));
}

void IPAChartView::positionEditButton()
{
    if (!editButton)
        return;
    DpiScale& dpi = *DpiScale::instance();
    // The distance to the right edge is taken from the button's width, so the button has to have
    // its size already; applyOptions sees to that with adjustSize.
    editButton->move(width() - editButton->width() - dpi.scaleXInt(10),
                     dpi.scaleYInt(15) + f1AxisLabels.fontHeight());
}

void IPAChartView::repositionNodes()
{
    // itemMoved ignores moves while this is set. Otherwise it would replace the exact frequencies
    // of each node by those read back from its pixel, and repeated resizing would make the nodes
    // drift.
    repositioning = true;
    for (Node* node : getNodes())
        node->setPos(dataToScene(node->getDataX(), node->getDataY()));
    for (VowelNode* item : qAsConst(vowelItems))
        item->setPos(dataToScene(item->getDataX(), item->getDataY()));
    repositioning = false;
}

// ---------------------------------------------------------------- Qt events

void IPAChartView::resizeEvent(QResizeEvent* event)
{
    GraphWidget::resizeEvent(event);
    // The scene rectangle comes first, because layoutAxes and geometry take the chart's size from
    // it.
    scene()->setSceneRect(0, 0, width(), height());
    if (editingVowels)
        positionEditButton();
    background.dropLayer();
    // A failed run leaves the plain layer, so that the drawing below does
    // not wait for the renderer a second time.
    if (!updateBackgroundImage())
        background.drawLayer(false);
    resetCachedContent();
    renderBackground();
    // Nodes keep their frequencies over a resize; their pixels are worked out again from the axes
    // just laid out.
    repositionNodes();
    refreshScene();
}

void IPAChartView::leaveEvent(QEvent* event)
{
    hoverPoint = QPointF(-1, -1);
    repaintChart();
    GraphWidget::leaveEvent(event);
}

void IPAChartView::contextMenuEvent(QContextMenuEvent* event)
{
    // The optional entries (the ruler toggle) belong to the menu of the
    // dock's toolbar, not to the chart's own.
    if (MainApp* app = chartEngine().getMainApp())
        app->popupMenuAtWidget(chartContextMenu, event->pos(), this, false);
    event->accept();
}

void IPAChartView::onAppEngineNotification()
{
    // The crosses and symbols are painted from engine data into the image, so a plain repaint
    // would still show the old ones.
    resetCachedContent();
    renderBackground();
    repaintChart();
}

void IPAChartView::onChangeRulers(bool rebuild)
{
    if (rebuild)
        rebuildFromModel();
    updateSelectionFromModel();
    // Looked up only now, since a rebuild may have replaced the nodes.
    Node* selected = getSelectedNode();
    const std::vector<ResonanceFilter>& filters = getModel()->getCurrentNodeFilters();
    // The first two filters give the node's F1 and F2, so a node with fewer keeps its place.
    if (selected && filters.size() > 1) {
        selected->setDataPosition(static_cast<float>(filters[0].frequency), static_cast<float>(filters[1].frequency));
        repositionNodes();
    }
    repaintChart();
}

// ---------------------------------------------------------------- mouse

QMouseEvent IPAChartView::clampToDiagonal(const QMouseEvent* event) const
{
    QPointF local = event->localPos();
    const double f1 = columnToF1(local.x());
    const double f2 = rowToF2(local.y());
    // A point with F1 above F2 moves along its row to the diagonal: F1 = 900 and F2 = 600 become
    // 600 and 600.
    if (f1 > f2)
        local = dataToScene(static_cast<float>(f2), static_cast<float>(f2));
    // The same shift is applied to the window and screen positions, so that the three positions of
    // the new event still agree.
    const QPointF shift = local - event->localPos();
    return QMouseEvent(event->type(), local, event->windowPos() + shift, event->screenPos() + shift, event->button(),
                       event->buttons(), event->modifiers(), event->source());
}

void IPAChartView::mousePressEvent(QMouseEvent* event)
{
    lastMousePos = event->pos();
    QMouseEvent clamped = clampToDiagonal(event);
    // GraphWidget settles the selection before the formants are set, because setFormantsFromPoint
    // prefers a selected node to the pointer.
    GraphWidget::mousePressEvent(&clamped);
    // The base class accepted or ignored the copy, so its answer is carried over to the event that
    // Qt looks at.
    event->setAccepted(clamped.isAccepted());

    if (clamped.button() == Qt::LeftButton) {
        const Options::QuillonOptions& options = chartEngine().getOptions();
        QPointF point = clamped.localPos();
        // Set only after the base class has handled the press, so a move reported during the press
        // does not count as a vowel edit in itemMoved.
        mouseDown = true;
        snappedLine = -1;
        if (options.vowelChartHarmonicVowels) {
            // The line nearest to the press is kept in snappedLine for the whole drag, so the
            // point glides along one interval and does not jump between neighbours. -1 leaves the
            // drag free.
            snappedLine = intervalLines.findNearestLine(static_cast<int>(point.x()), static_cast<int>(point.y()));
            int x = static_cast<int>(point.x());
            int y = static_cast<int>(point.y());
            if (snappedLine >= 0 && intervalLines.projectOntoLine(snappedLine, x, y))
                point = QPointF(x, y);
        }
        // The formants are committed before playback starts, so the sound begins with the vowel
        // under the pointer.
        setFormantsFromPoint(point);
        if (options.vowelChartPlayVowels) {
            chartEngine().startFormantPlayback();
            emit toolbarStatusChanged();
        }
    }
    emit toolbarStatusChanged();
}

void IPAChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isInsertMode()) {
        GraphWidget::mouseDoubleClickEvent(event);
        return;
    }
    // A fast second click sets the formants again.
    mousePressEvent(event);
}

void IPAChartView::mouseMoveEvent(QMouseEvent* event)
{
    // Qt can send a move without a change of position; dropping it saves committing the same
    // formants again.
    if (event->pos() == lastMousePos)
        return;
    lastMousePos = event->pos();
    QMouseEvent clamped = clampToDiagonal(event);
    GraphWidget::mouseMoveEvent(&clamped);
    event->setAccepted(clamped.isAccepted());
    QPointF point = clamped.localPos();
    hoverPoint = point;
    const Options::QuillonOptions& options = chartEngine().getOptions();

    if (mouseDown) {
        // A crossing of the matrix wins over the interval line: if the snap succeeds it has
        // already moved point, and the projection below is skipped. The point also stays as it is
        // when harmonic vowels are off or the press found no line.
        const bool keep = (options.vowelChartShowResonanceMatrix && snapToResonanceMatrix(point))
                          || !options.vowelChartHarmonicVowels || snappedLine == -1;
        if (!keep) {
            int x = static_cast<int>(point.x());
            int y = static_cast<int>(point.y());
            if (intervalLines.projectOntoLine(snappedLine, x, y))
                point = QPointF(x, y);
            hoverPoint = point;
        }
        setFormantsFromPoint(point);
        return;
    }

    snappedLine = options.vowelChartHarmonicVowels
                      ? intervalLines.findNearestLine(static_cast<int>(point.x()), static_cast<int>(point.y()))
                      : -1;
    mouseF1 = static_cast<float>(columnToF1(point.x()));
    // The row is cut to a whole pixel as in itemMoved, so hovering over a spot and moving a node
    // there read the same F2.
    mouseF2 = static_cast<float>(rowToF2(std::trunc(point.y())));
    repaintChart();
}

void IPAChartView::mouseReleaseEvent(QMouseEvent* event)
{
    QMouseEvent clamped = clampToDiagonal(event);
    // mouseDown is still set while the base class handles the release, so a last move of a vowel
    // item is reported as an edit.
    GraphWidget::mouseReleaseEvent(&clamped);
    event->setAccepted(clamped.isAccepted());
    repaintChart();

    if (clamped.button() == Qt::LeftButton) {
        AppEngine& engine = chartEngine();
        engine.releaseFormantSound();
        emit toolbarStatusChanged();
        // Hovering starts again with the next move; until then the readout shows the ruler values.
        hoverPoint = QPointF(-1, -1);
        mouseDown = false;
        // R1 and R2 follow their frequency order after the drag.
        if (engine.hasActiveFileSession()) {
            if (RulerData* rulers = activeFrequencyRulers())
                rulers->sortLines();
        }
    }
    emit toolbarStatusChanged();
}

bool IPAChartView::snapToResonanceMatrix(QPointF& point) const
{
    const double f0 = chartEngine().getCurrentFundamental();
    if (!(f0 > 0.0))
        return false;
    const double f1 = columnToF1(point.x());
    const double f2 = rowToF2(point.y());
    // The multiples on either side of the pointer give four crossings to choose from. With f0 =
    // 100, F1 = 430 and F2 = 1270 they are 400 and 500 against 1200 and 1300. On an exact multiple
    // both candidates are the same.
    const double f1Candidates[2] = {std::floor(f1 / f0) * f0, std::ceil(f1 / f0) * f0};
    const double f2Candidates[2] = {std::floor(f2 / f0) * f0, std::ceil(f2 / f0) * f0};
    const double origin = f2Axis.pixelTo + f2Axis.pixelFrom;
    // Distances are measured without the label margin, which is taken off here and added back to
    // the result.
    const QPointF at(point.x() - leftMargin, point.y());

    QPointF best;
    double bestDistance = 0.0;
    bool found = false;
    for (double a : f1Candidates) {
        for (double b : f2Candidates) {
            const QPointF candidate(f1Axis.frequencyToPosition(a), origin - f2Axis.frequencyToPosition(b));
            // The distance is in pixels, not in Hz, so the pull of a crossing is equally wide all
            // over a logarithmic chart.
            const double distance = std::hypot(candidate.x() - at.x(), candidate.y() - at.y());
            if (!found || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
                found = true;
            }
        }
    }
    // Where scaleX(16) gives 16, a crossing 15 pixels away is taken and one exactly 16 away is
    // not; point then stays untouched.
    if (!(bestDistance < DpiScale::instance()->scaleX(16)))
        return false;
    point = QPointF(leftMargin + best.x(), best.y());
    return true;
}

void IPAChartView::setFormantsFromPoint(QPointF point)
{
    // With a node selected the position passed in is ignored, including any snapping done by the
    // caller.
    Node* selected = getSelectedNode();
    // The dragged node leads.
    if (selected)
        point = selected->pos();
    AppEngine& engine = chartEngine();
    if (!engine.hasActiveFileSession())
        return;
    mouseF1 = static_cast<float>(columnToF1(point.x()));
    mouseF2 = static_cast<float>(rowToF2(point.y()));
    // The point may come from a node or from a snapped position and so may not have passed
    // clampToDiagonal; the order of the two formants is enforced again before they reach the
    // model.
    if (mouseF1 > mouseF2)
        mouseF1 = mouseF2;
    // The node gets the corrected pair, so that a later repositionNodes puts it where the
    // committed formants are.
    if (mouseDown && selected)
        selected->setDataPosition(mouseF1, mouseF2);
    Options::ToneGeneratorOptions& options = *getModel();
    // The node has to hold the new formants before the commit tells the engine about them. The
    // view passes itself as the sender of the change.
    options.getCurrentNode().setFormants(mouseF1, mouseF2, options.defaultNode);
    engine.commitFormantNodeChange(this, false, true, true);
    repaintChart();
}

void IPAChartView::itemMoved(Node* node)
{
    if (repositioning)
        return;
    // The row is truncated before the conversion: a node at y = 120.7 gets the F2 of row 120.
    node->setDataPosition(static_cast<float>(columnToF1(node->x())),
                          static_cast<float>(rowToF2(std::trunc(node->y()))));
    auto* vowel = dynamic_cast<VowelNode*>(node);
    // Only a vowel item moved with the left button held is reported; path nodes and moves made by
    // code are not.
    if (mouseDown && vowel && vowelItems.contains(vowel))
        emit modifiedVowelPositionByMouse();
}

// ---------------------------------------------------------------- vowel editing

void IPAChartView::enterEditVowelPositionsMode()
{
    if (editingVowels)
        return;
    // Set before renderBackground, which then paints the hint instead of the symbols that are
    // about to become items.
    editingVowels = true;
    editButton->show();
    editButton->raise();
    positionEditButton();
    for (const IPAChartData::Vowel& vowel : chartEngine().getIPAChartData().vowels) {
        auto* item = new VowelNode(this, vowel.symbol);
        item->setPos(f1Axis.frequencyToPixel(vowel.f1) + leftMargin, f2Axis.frequencyToPixelFlipped(vowel.f2));
        // The data position is set after setPos, so the exact frequencies of the table remain even
        // if placing the item on a whole pixel had written its own reading.
        item->setDataPosition(vowel.f1, vowel.f2);
        scene()->addItem(item);
        // The item joins the list last; until then itemMoved does not take it for a vowel of this
        // chart. The list owns the items, which the destructor or leaveEditVowelPositionsMode
        // deletes.
        vowelItems.push_back(item);
    }
    resetCachedContent();
    renderBackground();
    refreshScene();
}

bool IPAChartView::isEditingVowels() const
{
    return editingVowels;
}

const QVector<VowelNode*>& IPAChartView::getVowelItems() const
{
    return vowelItems;
}

QPushButton* IPAChartView::getEditButton() const
{
    return editButton;
}

void IPAChartView::leaveEditVowelPositionsMode()
{
    if (!editingVowels)
        return;
    editButton->hide();
    // Selection and pressed node have to let go of the items before these are deleted. The
    // selection is cleared whatever it holds, unlike in the destructor.
    setSelectedNode(nullptr);
    if (auto* pressed = dynamic_cast<VowelNode*>(getPressedNode()))
        if (vowelItems.contains(pressed))
            setPressedNode(nullptr);
    // Deleting a graphics item also takes it out of its scene, so no removeItem is needed.
    qDeleteAll(vowelItems);
    vowelItems.clear();
    // Cleared before renderBackground, so that the symbols are painted into the image again, at
    // the positions the vowel table holds by then.
    editingVowels = false;
    resetCachedContent();
    renderBackground();
    refreshScene();
}
