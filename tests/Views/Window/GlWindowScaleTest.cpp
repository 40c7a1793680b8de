// At a device pixel ratio of 1.5 session origins fall between device pixels:
// a child's textured rectangle, its upload offset and its GL viewport must
// still agree, so a one-pixel mark at a child's local x 0 or y 0 lands on
// its device x or y. The ratio is fixed when the application starts, so the
// test runs itself again in a process with QT_SCALE_FACTOR=1.5.
#include "Views/Window/SceneTestSupport.h"
#include "Sessions/PaneStackLayout.h"
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

using namespace FakeScene;
using SceneTest::hex;
using SceneTest::pixel;

namespace {

bool inScaledChild()
{
    return qgetenv("QT_SCALE_FACTOR") == "1.5";
}

// Checks the marks of every child of every session in the frame.
void expectMarksOnDeviceEdges(const FakeScene::Scene& scene, const QImage& frame, const char* tiling)
{
    for (int s = 0; s < scene.sessionCount(); ++s) {
        const FakeDocumentView* view = scene.getView(s);
        for (const FakeBitmapChild* child : view->getBitmaps()) {
            const QRect d = child->getDeviceRect();
            const QPoint column(d.x(), d.y() + blockSize + 3);
            const QPoint row(d.x() + blockSize + 3, d.y());
            EXPECT_EQ(hex(pixel(frame, column)), hex(edgeMark)) << tiling << " session " << s << " bitmap " << child->getId();
            EXPECT_EQ(hex(pixel(frame, column + QPoint(2, 0))), hex(bitmapFill)) << tiling << " bitmap " << child->getId();
            EXPECT_NE(pixel(frame, column - QPoint(1, 0)), edgeMark) << tiling << " bitmap " << child->getId();
            EXPECT_EQ(hex(pixel(frame, row)), hex(edgeMark)) << tiling << " session " << s << " bitmap " << child->getId();
            EXPECT_EQ(hex(pixel(frame, row + QPoint(0, 2))), hex(bitmapFill)) << tiling << " bitmap " << child->getId();
            EXPECT_NE(pixel(frame, row - QPoint(0, 1)), edgeMark) << tiling << " bitmap " << child->getId();
        }
        const QRect d = view->getGlChild()->getDeviceRect();
        const QPoint column(d.x(), d.y() + d.height() - 5);
        const QPoint row(d.x() + d.width() - 5, d.y());
        EXPECT_EQ(hex(pixel(frame, column)), hex(edgeMark)) << tiling << " session " << s << " GL child";
        EXPECT_EQ(hex(pixel(frame, column + QPoint(2, 0))), hex(glChildBackground)) << tiling << " GL child";
        EXPECT_EQ(hex(pixel(frame, row)), hex(edgeMark)) << tiling << " session " << s << " GL child";
        EXPECT_EQ(hex(pixel(frame, row + QPoint(0, 2))), hex(glChildBackground)) << tiling << " GL child";
    }
}

} // namespace

TEST(GlWindowScaleTest, OnePixelMarksAtLocalZeroLandOnTheDeviceEdgesAtRatio1_5)
{
    if (!inScaledChild()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_SCALE_FACTOR", "1.5");
        // The one test runs, whichever shard of the suite this is.
        environment.remove("GTEST_TOTAL_SHARDS");
        environment.remove("GTEST_SHARD_INDEX");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=GlWindowScaleTest.OnePixelMarksAtLocalZeroLandOnTheDeviceEdgesAtRatio1_5"});
        ASSERT_TRUE(child.waitForFinished(180000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (output.contains("[  SKIPPED ]"))
            GTEST_SKIP() << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    // Side by side the right-hand session starts at x 405 (607.5 device
    // pixels); stacked the lower one at y 305 (457.5).
    for (const int tiling : {int(PaneStackLayout::SideBySide), int(PaneStackLayout::Stacked)}) {
        FakeScene::SceneOptions options;
        options.tilingMode = tiling;
        options.markEdges = true;
        options.bitmapChildren = 3;
        LUMO_SHOWN_SCENE_OR_SKIP(scene, options);
        ASSERT_DOUBLE_EQ(scene.getWindow().devicePixelRatioF(), 1.5);
        const QImage frame = scene.captureFrame();
        ASSERT_EQ(frame.size(), QSize(1200, 900));
        const char* name = tiling == PaneStackLayout::SideBySide ? "side by side" : "stacked";
        SceneTest::saveShot(frame, tiling == PaneStackLayout::SideBySide ? "GlWindowScale-SideBySide"
                                                                         : "GlWindowScale-Stacked");
        expectMarksOnDeviceEdges(scene, frame, name);
    }
}
