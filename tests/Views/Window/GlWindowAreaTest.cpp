// The GL window area drawing two sessions side by side with fake document
// views: what each part of the frame shows, read back from the window.
#include "Views/Window/SceneTestSupport.h"
#include "Analysis/Line.h"
#include "Engine/AppEngine.h"
#include "Analysis/LinLogConverter.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Settings/ColorTable.h"
#include "Tones/SliderData.h"
#include "TestSupport.h"
#include "Window/FillerPanel.h"
#include <QFontMetrics>
#include <QPalette>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

using namespace FakeScene;
using SceneTest::hex;
using SceneTest::pixel;

namespace {

// The program log in a folder of its own for the scope.
class LogScope
{
public:
    LogScope()
    {
        LogFile::resetForTesting();
        LogFile::instance()->open(dir.path() + "/test.log", 1, true);
    }
    ~LogScope() { LogFile::resetForTesting(); }
    QStringList entries() const
    {
        LogFile::instance()->flush();
        return readLogEntries(dir.path() + "/test.log");
    }

private:
    QTemporaryDir dir;
};

QRgb opaqueFromPacked(uint32_t packedColor)
{
    return qRgb(packedColor & 0xff, (packedColor >> 8) & 0xff, (packedColor >> 16) & 0xff);
}

QPoint centreOf(const QRect& r)
{
    return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

// Checks every bitmap child of the scene: red at its top-left device pixel
// and its fill just beyond the block.
void expectBitmapBlocks(const FakeScene::Scene& scene, const QImage& frame, const char* when)
{
    for (int s = 0; s < scene.sessionCount(); ++s) {
        for (const FakeBitmapChild* child : scene.getView(s)->getBitmaps()) {
            const QPoint corner = child->getDeviceRect().topLeft();
            EXPECT_EQ(hex(pixel(frame, corner)), hex(bitmapBlock))
                << when << ": session " << s << " child " << child->getId();
            EXPECT_EQ(hex(pixel(frame, corner + QPoint(blockSize + 2, blockSize + 2))), hex(bitmapFill))
                << when << ": session " << s << " child " << child->getId();
        }
    }
}

} // namespace

TEST(GlWindowAreaTest, WithoutSessionsTheWindowShowsThePaletteWindowColour)
{
    FakeScene::SceneOptions options;
    options.sessionCount = 0;
    LUMO_SHOWN_SCENE_OR_SKIP(scene, options);
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, "GlWindowArea-NoSessions");
    const QRgb expected = QPalette().color(QPalette::Window).rgba();
    for (QPoint at : {QPoint(0, 0), QPoint(399, 300), QPoint(799, 599), QPoint(405, 10)})
        EXPECT_EQ(hex(pixel(frame, at)), hex(expected)) << at.x() << "," << at.y();
}

// The first presented frame already holds the bitmap children (their
// texture is made and filled in the frame that lays them out), and so does
// the frame after a resize, which makes every image and the texture anew.
TEST(GlWindowAreaTest, TwoSessionsSideBySideShowEveryPartInTheFirstFrameAndAfterAResize)
{
    LogScope log;
    FakeScene::SceneOptions options;
    options.overlayTexts = 3;   // one text in each list
    if (!probeGl33Core(false))
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");
    FakeScene::Scene scene(options);
    scene.getWindow().requestCapture();
    if (!scene.show())
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted");
    const QImage first = scene.getWindow().takeCapture();
    ASSERT_FALSE(first.isNull());
    SceneTest::saveShot(first, "GlWindowArea-TwoSessions-FirstFrame");
    ASSERT_EQ(first.size(), QSize(800, 600));
    EXPECT_EQ(scene.getWindow().errorAfterCapture, 0u);

    const PaneStackLayout& layout = scene.getEngine().getPaneLayout();
    ASSERT_EQ(layout.getTilingMode(), PaneStackLayout::SideBySide);
    const QRect dividers[] = {layout.getDividerLine1(), layout.getDividerInner(), layout.getDividerLine2()};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hex(pixel(first, centreOf(dividers[i]))), hex(opaqueFromPacked(layout.getDividerColor(i))))
            << "divider part " << i;

    expectBitmapBlocks(scene, first, "first frame");
    for (int s = 0; s < 2; ++s) {
        const FakeDocumentView* view = scene.getView(s);
        const QRect gl = view->getGlChild()->getDeviceRect();
        EXPECT_EQ(hex(pixel(first, gl.bottomRight() - QPoint(5, 5))), hex(glChildBackground)) << "session " << s;
        const QRect filler = view->getFiller()->getDeviceRect();
        EXPECT_EQ(hex(pixel(first, centreOf(filler))),
                  hex(opaqueFromPacked(ColorTable::getColor(ColorTable::ScaleBackground))))
            << "session " << s;
    }

    // The list-2 text sits on an opaque black box in the GL child's colour
    // field; the texts were queued in child pixels and moved to the window.
    const FakeGlChild* child = scene.getView(1)->getGlChild();
    const std::vector<MultiOpenGLMdiParentWindow::OverlayText>& list2 = scene.getWindow().getOverlayList(2);
    ASSERT_FALSE(list2.empty());
    const auto& text = list2.back();
    EXPECT_EQ(text.position, child->getRect().topLeft() + QPoint(20, 70));
    EXPECT_EQ(text.child, child);
    const QFontMetrics metrics(scene.getWindow().getOverlayFont(2));
    const QRect box(text.position.x(), text.position.y() - metrics.ascent(), metrics.horizontalAdvance(text.text),
                    metrics.ascent() + metrics.descent());
    int black = 0;
    int background = 0;
    for (int y = box.top() + 1; y < box.bottom(); ++y) {
        for (int x = box.left() + 1; x < box.right(); ++x) {
            const QRgb c = pixel(first, QPoint(x, y));
            black += c == qRgb(0, 0, 0);
            background += c == glChildBackground;
        }
    }
    EXPECT_EQ(background, 0) << "the list-2 box lets the background through";
    EXPECT_GT(black, box.width() * box.height() / 3) << "black pixels in the box";
    // The whole frame is opaque.
    EXPECT_EQ(qAlpha(pixel(first, QPoint(799, 599))), 255);

    scene.getWindow().resize(900, 650);
    ASSERT_TRUE(waitFor([&] { return scene.getWindow().width() == 900; }, 5000));
    const QImage resized = scene.captureFrame();
    ASSERT_FALSE(resized.isNull());
    SceneTest::saveShot(resized, "GlWindowArea-TwoSessions-Resized");
    ASSERT_EQ(resized.size(), QSize(900, 650));
    expectBitmapBlocks(scene, resized, "after the resize");
    EXPECT_EQ(scene.getWindow().errorAfterCapture, 0u);
    for (const QString& entry : log.entries())
        EXPECT_FALSE(entry.contains("gl error")) << entry.toStdString();
}

// Guide lines over a child with a frequency axis, in the session's own
// pixels: the right-hand session starts at x 405, so a band drawn without
// the session's origin would miss the child.
TEST(GlWindowAreaTest, RulerGuideLinesCrossTheChildWithAFrequencyAxisAndCacheTheirPixel)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    FileSession* session = scene.getSession(1);
    RulerData& rulers = session->getSliderData().frequencyRulers;
    rulers.addRuler(440.0f);
    rulers.addRuler(150000.0f);   // above the axis: nothing drawn
    MultiOpenGLWindow* window = scene.getView(1)->getMultiOpenGLWindow();
    window->refreshGuideLines();
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, "GlWindowArea-GuideLine");

    const LinLogConverter& axis = session->getLinLogConverter(0);
    const double p = axis.pixelTo + axis.pixelFrom - axis.frequencyToPosition(440.0);
    const double above = axis.pixelTo + axis.pixelFrom - axis.frequencyToPosition(150000.0);
    ASSERT_EQ(rulers.lines.size(), 2u);
    EXPECT_EQ(rulers.lines[0].axisPixel[0], static_cast<int>(p));
    EXPECT_EQ(rulers.lines[1].axisPixel[0], static_cast<int>(above));
    ASSERT_LT(above, 0.0);

    // The band lies on the line's pixel (its thickness follows the colour
    // table's width for the entry).
    const QRect gl = scene.getView(1)->getGlChild()->getRect();
    const QColor ruler = ColorTable::getQColor(ColorTable::RulerLine);
    const QRgb expected = qRgb((ruler.red() + qRed(glChildBackground)) / 2, (ruler.green() + qGreen(glChildBackground)) / 2,
                               (ruler.blue() + qBlue(glChildBackground)) / 2);
    const auto isMixed = [&](QPoint at) {
        const QRgb c = pixel(frame, at);
        return std::abs(qRed(c) - qRed(expected)) <= 2 && std::abs(qGreen(c) - qGreen(expected)) <= 2
               && std::abs(qBlue(c) - qBlue(expected)) <= 2;
    };
    const int centreX = gl.left() + gl.width() / 2;
    int row = -1;
    for (int y = gl.top() + static_cast<int>(p) - 2; y <= gl.top() + static_cast<int>(p) + 2 && row < 0; ++y)
        if (isMixed(QPoint(centreX, y)))
            row = y;
    ASSERT_GE(row, 0) << "no guide line near row " << gl.top() + static_cast<int>(p) << ", "
                      << hex(pixel(frame, QPoint(centreX, gl.top() + static_cast<int>(p))));
    // Across the whole child and no further: the scale beside it has no axis.
    EXPECT_TRUE(isMixed(QPoint(gl.left(), row)));
    EXPECT_TRUE(isMixed(QPoint(gl.left() + gl.width() - 1, row)));
    EXPECT_EQ(hex(pixel(frame, QPoint(gl.left() - 20, row))), hex(bitmapFill));
    EXPECT_EQ(hex(pixel(frame, QPoint(centreX, row + 10))), hex(glChildBackground));
    // The left-hand session has no rulers.
    const QRect left = scene.getView(0)->getGlChild()->getRect();
    EXPECT_EQ(hex(pixel(frame, QPoint(left.left() + left.width() / 2, row))), hex(glChildBackground));
}

// Placing a session window where it is changes nothing; a new rectangle
// rebuilds its frame lists, which paints every bitmap child again.
TEST(GlWindowAreaTest, OnlyANewRectangleRebuildsTheSessionWindow)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    scene.settle();
    MultiOpenGLWindow* window = scene.getView(0)->getMultiOpenGLWindow();
    const FakeBitmapChild* scale = scene.getView(0)->getScale();
    const int painted = scale->paintCount;
    window->setGeometry(window->getGeometry());
    ASSERT_TRUE(scene.renderFrames(2));
    EXPECT_EQ(scale->paintCount, painted);

    window->setGeometry(window->getGeometry().adjusted(0, 0, -1, 0));
    ASSERT_TRUE(scene.renderFrames(2));
    EXPECT_EQ(scale->paintCount, painted + 1);
}

TEST(GlWindowAreaTest, AChildLeavesItsSessionWindowWhenDestroyedAndTheOthersKeepTheirOrder)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    MultiOpenGLWindow* window = scene.getView(0)->getMultiOpenGLWindow();
    auto* first = new FakeBitmapChild(window, 9);
    auto* second = new FakeBitmapChild(window, 10);
    first->setGeometry(QRect(0, 0, 20, 20));
    second->setGeometry(QRect(20, 0, 20, 20));
    const auto ids = [window] {
        std::vector<int> out;
        for (const OpenGLChildWindow* child : window->getChildren())
            out.push_back(child->getId());
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 9, 10}));
    EXPECT_EQ(window->findChildWindow(9), first);
    ASSERT_TRUE(scene.renderFrames(1));
    ASSERT_EQ(window->getBitmapList().size(), 4u);
    EXPECT_EQ(window->getBitmapList()[2], first);

    delete first;
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 10}));
    EXPECT_EQ(window->findChildWindow(9), nullptr);
    ASSERT_TRUE(scene.renderFrames(1));
    ASSERT_EQ(window->getBitmapList().size(), 3u);
    EXPECT_EQ(window->getBitmapList()[2], second);
}

// Without a picture the panel is a colour fill and in no texture; with one
// the picture fills the panel, painted once until a resize or update.
TEST(GlWindowAreaTest, AFillerPanelShowsItsColourUntilItGetsAPicture)
{
    LUMO_SHOWN_SCENE_OR_SKIP(scene, FakeScene::SceneOptions());
    FillerPanel* filler = scene.getView(0)->getFiller();
    MultiOpenGLWindow* window = scene.getView(0)->getMultiOpenGLWindow();
    const auto& bitmaps = window->getBitmapList();
    EXPECT_EQ(std::count(bitmaps.begin(), bitmaps.end(), filler), 0);

    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 0));
    filler->setImage(picture);
    const QImage frame = scene.captureFrame();
    ASSERT_FALSE(frame.isNull());
    SceneTest::saveShot(frame, "GlWindowArea-FillerPicture");
    EXPECT_EQ(std::count(bitmaps.begin(), bitmaps.end(), filler), 1);
    const QRect r = filler->getDeviceRect();
    // Scaled: the top-left quarter blue, the bottom-right quarter yellow.
    EXPECT_EQ(hex(pixel(frame, r.topLeft() + QPoint(r.width() / 4, r.height() / 4))), hex(qRgb(0, 0, 255)));
    EXPECT_EQ(hex(pixel(frame, r.topLeft() + QPoint(r.width() * 3 / 4, r.height() * 3 / 4))), hex(qRgb(255, 255, 0)));
    EXPECT_TRUE(filler->isDrawn());
    EXPECT_FALSE(filler->renderBitmap()) << "painted again without a change";
    filler->update();
    EXPECT_FALSE(filler->isDrawn());
    EXPECT_TRUE(filler->renderBitmap());
}
