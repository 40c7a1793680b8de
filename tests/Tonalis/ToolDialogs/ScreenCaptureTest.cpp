/*
 * Runs ScreenCapture against real windows on the screen and checks both the image files it writes
 * and the text it appends to the caller's message. The fixture shows a window that is red on the
 * left and blue on the right, and waits until those colours can be read from the screen before a
 * test captures anything. A capture goes from the window, through an optional view that supplies a
 * rectangle, into a temporary folder, where the test loads the file and samples pixels. Other
 * tests cover file naming, failures, the mouse cursor, OpenGL content and dialogs.
 */
#include "Options/ImageExportOptions.h"
#include "Platform/DpiScale.h"
#include "ToolDialogs/ScreenCapture.h"
#include "Ui/MainView.h"
#include "Util/Exceptions.h"
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include "TestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <gtest/gtest.h>

namespace {

// The three colours lie far apart (red and blue differ by 190 in two channels), so the tolerance
// of less than 8 used below can't take one for another.
const QColor red(220, 30, 30);
const QColor blue(30, 30, 220);
const QColor green(20, 200, 60);

// The parent owns the returned widget. A plain child widget paints no background of its own, so
// without autoFillBackground the palette colour would not appear.
QWidget* filled(const QColor& colour, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

// Clears itself to green with OpenGL: only a grab of the screen sees it.
class GreenGlWindow : public QOpenGLWindow
{
protected:
    // QOpenGLWindow makes its context current before calling this, so the functions can be used
    // directly.
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(green.redF(), green.greenF(), green.blueF(), 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Reports the left half of its window as the chosen parts.
class LeftHalfView : public MainView
{
public:
    // Keeps only a reference, so the window must outlive the view.
    explicit LeftHalfView(QWidget& window) : window(window) {}
    int32_t getScalePartsExtent(bool) const override { return 0; }
    // Gives the same rectangle in two coordinate systems: innerOut relative to the window, out in
    // global coordinates. For a 240 x 120 window at (100, 80), innerOut is (0, 0) and out is (100,
    // 80), both 120 x 120. Either pointer may be null.
    void getViewPartsRect(int32_t parts, QRect* out, QRect* innerOut) const override
    {
        askedParts = parts;
        const QRect inner(0, 0, window.width() / 2, window.height());
        if (innerOut)
            *innerOut = inner;
        if (out)
            *out = inner.translated(window.mapToGlobal(QPoint(0, 0)));
    }
    QWidget& window;
    // Mutable because the const getter records the request here. It stays -1 until the view is
    // asked, so a capture that ignores the view is noticed.
    mutable int32_t askedParts = -1;
};

Options::ImageData oneOutput(const QString& name)
{
    Options::ImageData data;
    data.resetOutputInstances(name);
    return data;
}

// Waits until the screen shows colour at the global point: the capture
// reads the screen, so what it is to find must be there first.
bool onScreen(const QPoint& global, const QColor& colour)
{
    // Grabs a single pixel of the primary screen on each poll, so the window has to be on that
    // screen. The differences must be below 8: a red of 220 matches from 213 to 227.
    return WidgetTestSupport::waitFor([&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QColor seen = screen->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
        return std::abs(seen.red() - colour.red()) < 8 && std::abs(seen.green() - colour.green()) < 8 &&
               std::abs(seen.blue() - colour.blue()) < 8;
    });
}

// A window red on the left half and blue on the right, on the screen.
class ScreenCaptureTest : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, so no test captures a window that
    // is not yet on the screen.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Without a frame the window is just its content, which the tests' exact sizes and pixel
        // positions depend on.
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        auto* row = new QHBoxLayout(&window);
        // With no margins or spacing the two children share the 240 pixels evenly: red covers x 0
        // to 119, blue x 120 to 239.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(filled(red, &window));
        row->addWidget(filled(blue, &window));
        window.setGeometry(100, 80, 240, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Being exposed does not prove that the pixels have arrived, so the middle of each half is
        // checked on the screen itself.
        ASSERT_TRUE(onScreen(window.mapToGlobal(QPoint(60, 60)), red));
        ASSERT_TRUE(onScreen(window.mapToGlobal(QPoint(180, 60)), blue));
    }

    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    }

    // Each test gets a fixture of its own and so an empty folder, which is why file names can be
    // reused between tests.
    QTemporaryDir dir;
    QWidget window;
};

TEST_F(ScreenCaptureTest, EntireWindowIsWrittenAsShownIntoAFolderItMakes)
{
    ScreenCapture job(&window, nullptr, nullptr);
    // Neither "new" nor "sub" exists, so the capture has to create both levels.
    const QString folder = dir.filePath(QStringLiteral("new/sub"));
    // The capture appends to the message; the heading must still be in front of the path
    // afterwards.
    QString message = QStringLiteral("created:\n");
    job.captureWindowArea(folder, oneOutput(QStringLiteral("shot.png")), message);

    const QString path = folder + QStringLiteral("/shot.png");
    EXPECT_EQ(message, QStringLiteral("created:\n") + path);
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    image.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ScreenCaptureEntireWindow.png"));
    EXPECT_EQ(image.size(), QSize(240, 120));
    EXPECT_TRUE(near(at(image, 30, 60), red)) << at(image, 30, 60).name().toStdString();
    EXPECT_TRUE(near(at(image, 210, 60), blue)) << at(image, 210, 60).name().toStdString();
    // The picture says the screen's resolution (96 dpi under the tests).
    EXPECT_NEAR(image.dotsPerMeterX(), DpiScale::instance()->getLogicalDpiX() / 0.0254, 1.0);
}

TEST_F(ScreenCaptureTest, ChosenPartsAreTheViewsRectangle)
{
    // The view is passed to the job as the source of the rectangle; the other tests pass null and
    // get the whole window.
    LeftHalfView view(window);
    ScreenCapture job(&window, &view, nullptr);
    Options::ImageData data = oneOutput(QStringLiteral("parts.png"));
    data.sourceMode = 1;
    // The view does not interpret this value. It only has to arrive unchanged, which askedParts
    // shows.
    data.sourceWindows = 0x1000000 | 0x80;
    QString message;
    job.captureWindowArea(dir.path(), data, message);
    EXPECT_EQ(view.askedParts, 0x1000000 | 0x80);
    QImage image(dir.filePath(QStringLiteral("parts.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 120));
    EXPECT_TRUE(near(at(image, 5, 5), red));
    // Samples near opposite corners confirm the position as well as the size: a rectangle 5 pixels
    // too far right would have blue at x 115.
    EXPECT_TRUE(near(at(image, 115, 115), red));
}

TEST_F(ScreenCaptureTest, UniqueNamesNeverOverwriteAndEveryOutputAddsALine)
{
    ScreenCapture job(&window, nullptr, nullptr);
    Options::ImageData data = oneOutput(QStringLiteral("shot.png"));
    // The second output is a copy of the first under another name and suffix, so one capture
    // writes a PNG and a JPEG.
    data.outputInstances.push_back(data.outputInstances.front());
    data.outputInstances.back().name = QStringLiteral("other.jpg");
    data.makeNamesUnique = true;
    QString first;
    job.captureWindowArea(dir.path(), data, first);
    QString second;
    job.captureWindowArea(dir.path(), data, second);
    const QString folder = QDir(dir.path()).absolutePath() + QLatin1Char('/');
    // Paths are separated by a line break, with none after the last one.
    EXPECT_EQ(first, folder + QStringLiteral("shot.png\n") + folder + QStringLiteral("other.jpg"));
    // The names are taken by now, so a number goes in before the suffix, for each output
    // separately.
    EXPECT_EQ(second, folder + QStringLiteral("shot1.png\n") + folder + QStringLiteral("other1.jpg"));
    EXPECT_EQ(QImage(folder + QStringLiteral("other1.jpg")).size(), QSize(240, 120));

    // Without unique names the same file is written again.
    data.makeNamesUnique = false;
    QString third;
    job.captureWindowArea(dir.path(), data, third);
    EXPECT_EQ(third, first);
}

TEST_F(ScreenCaptureTest, NamesCannotLeaveTheFolderAndFailuresAreReported)
{
    ScreenCapture job(&window, nullptr, nullptr);
    const QString folder = dir.filePath(QStringLiteral("inside"));
    QString message;
    // Only the last part of the name is used: "../outside.png" is written as "inside/outside.png".
    job.captureWindowArea(folder, oneOutput(QStringLiteral("../outside.png")), message);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/outside.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outside.png"))));

    // A name that is only a folder names no file.
    QString none;
    // A name without a file part throws, whereas a failed write below is reported in the message
    // and does not throw.
    EXPECT_THROW(job.captureWindowArea(folder, oneOutput(QStringLiteral("pictures/")), none), NMException);

    // A folder that cannot be made: a plain file stands in its way.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString failed = QStringLiteral("created:\n");
    job.captureWindowArea(blocker.fileName() + QStringLiteral("/deeper"), oneOutput(QStringLiteral("shot.png")), failed);
    // The line names the file and why it could not be written.
    EXPECT_EQ(failed, QStringLiteral("created:\nError creating: ") + blocker.fileName() +
                          QStringLiteral("/deeper/shot.png (the folder does not exist)"));
}

// A write that fails says which file and why, and leaves no file behind.
TEST_F(ScreenCaptureTest, AFailedWriteNamesTheFileAndTheReason)
{
    ScreenCapture job(&window, nullptr, nullptr);
    // A folder already has this name, so no file can be written there. The other case fails
    // because Qt has no image writer for the suffix "xyz".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.png")));
    struct Case
    {
        const char* name;
        bool leavesFile; // the name is a folder that stays
    };
    for (const Case& c : {Case{"shot.xyz", false}, Case{"taken.png", true}}) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir.path()).absoluteFilePath(QString::fromLatin1(c.name));
        QString message;
        job.captureWindowArea(dir.path(), oneOutput(QString::fromLatin1(c.name)), message);
        const QString prefix = QStringLiteral("Error creating: ") + path + QStringLiteral(" (");
        EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
        // A reason, in words, between the brackets.
        EXPECT_TRUE(message.endsWith(QLatin1Char(')'))) << message.toStdString();
        // The prefix ends with the opening bracket, so more than 4 further characters means at
        // least 4 of reason plus the closing bracket.
        EXPECT_GT(message.size(), prefix.size() + 4) << message.toStdString();
        EXPECT_EQ(QFileInfo(path).isFile(), false);
        EXPECT_EQ(QFileInfo::exists(path), c.leavesFile);
    }
}

TEST_F(ScreenCaptureTest, CursorIsPaintedOnlyWhenAsked)
{
    QCursor::setPos(window.mapToGlobal(QPoint(60, 40)));
    // The result is not used because the next line compares the position again. Some platforms do
    // not let a program move the pointer, and then the test is skipped.
    WidgetTestSupport::waitFor([&] { return QCursor::pos() == window.mapToGlobal(QPoint(60, 40)); }, 5000);
    if (QCursor::pos() != window.mapToGlobal(QPoint(60, 40)))
        GTEST_SKIP() << "the pointer cannot be moved on this display";
    // Inside the arrow, a little below and right of its tip.
    const QPoint inArrow(60 + 2, 40 + 8);

    ScreenCapture plain(&window, nullptr, nullptr);
    QString message;
    plain.captureWindowArea(dir.path(), oneOutput(QStringLiteral("plain.png")), message);
    // The pointer is over this pixel during the capture too, yet red shows that it was not painted
    // in.
    EXPECT_TRUE(near(QImage(dir.filePath(QStringLiteral("plain.png"))).pixelColor(inArrow), red));

    ScreenCapture withCursor(&window, nullptr, nullptr);
    // Has to be called before the capture it is meant for.
    withCursor.setCaptureCursor();
    withCursor.captureWindowArea(dir.path(), oneOutput(QStringLiteral("cursor.png")), message);
    const QImage image(dir.filePath(QStringLiteral("cursor.png")));
    image.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ScreenCaptureCursor.png"));
    EXPECT_FALSE(near(image.pixelColor(inArrow), red)) << image.pixelColor(inArrow).name().toStdString();
    // Far from the pointer the picture is unchanged.
    EXPECT_TRUE(near(image.pixelColor(30, 100), red));
}

TEST_F(ScreenCaptureTest, OpenGlContentIsCapturedFromTheScreen)
{
    QWidget host;
    host.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* gl = new GreenGlWindow;
    auto* row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    // The container takes ownership of the GL window, and the layout gives the container to the
    // host.
    row->addWidget(QWidget::createWindowContainer(gl, &host));
    host.setGeometry(400, 300, 160, 100);
    int swaps = 0;
    // Counts presented frames, since an exposed host does not show that its GL child has drawn
    // yet.
    QObject::connect(gl, &QOpenGLWindow::frameSwapped, [&swaps] { ++swaps; });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    gl->update();
    WidgetTestSupport::waitFor([&swaps] { return swaps > 0; });
    ASSERT_GT(swaps, 0) << "the GL window presented no frame";
    ASSERT_TRUE(onScreen(host.mapToGlobal(QPoint(80, 50)), green));

    ScreenCapture job(&host, nullptr, nullptr);
    QString message;
    job.captureWindowArea(dir.path(), oneOutput(QStringLiteral("gl.png")), message);
    const QImage image(dir.filePath(QStringLiteral("gl.png")));
    ASSERT_FALSE(image.isNull());
    image.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ScreenCaptureOpenGl.png"));
    EXPECT_TRUE(near(image.pixelColor(80, 50), green)) << image.pixelColor(80, 50).name().toStdString();
}

TEST_F(ScreenCaptureTest, DialogsAreCapturedOnlyWithCompleteOptions)
{
    Options::ImageExportOptions options;
    options.exportPath = dir.path();
    options.currentData.baseName = QStringLiteral("dialog.png");
    ScreenCapture job(&window, nullptr, nullptr);
    // A base name alone is not enough; without an output the call returns false and leaves both
    // message and folder untouched.
    QString message;
    // No output yet: incomplete, nothing written.
    EXPECT_FALSE(job.capturePopup(window, options, message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    options.currentData.resetOutputInstances(QStringLiteral("dialog.png"));
    QString first = QStringLiteral("created:\n");
    ASSERT_TRUE(job.capturePopup(window, options, first));
    QString second;
    // "dialog.png" now exists, so the second capture takes "dialog1.png" although this test never
    // sets makeNamesUnique.
    ASSERT_TRUE(job.capturePopup(window, options, second));
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(first, QStringLiteral("created:\n") + folder + QStringLiteral("dialog.png"));
    // Always under a free name.
    EXPECT_EQ(second, folder + QStringLiteral("dialog1.png"));
    const QImage image(folder + QStringLiteral("dialog.png"));
    EXPECT_EQ(image.size(), window.size());
    EXPECT_TRUE(near(image.pixelColor(30, 60), red));

    // Unlike an export of the views, a dialog's capture makes no folder.
    options.exportPath = dir.filePath(QStringLiteral("missing"));
    QString failed;
    // The return value only says that the options were complete. It is true here although the
    // write fails, and the failure shows only in the message.
    ASSERT_TRUE(job.capturePopup(window, options, failed));
    EXPECT_EQ(failed, QStringLiteral("Error creating: ") + options.exportPath +
                          QStringLiteral("/dialog.png (the folder does not exist)"));
    EXPECT_FALSE(QFileInfo::exists(options.exportPath));
}

} // namespace
