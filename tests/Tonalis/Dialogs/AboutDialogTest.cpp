/*
 * Checks an about dialog at several screen scales, the filling of placeholders in its credits, and
 * the credits browser that scrolls by itself. The dialog tests share a fixture that puts the
 * screen scale back after each test, because that scale is process-wide state which a dialog reads
 * when it is made. The placeholder and scrolling tests work without a dialog: one calls the static
 * filling function, the other drives two bare browsers. Expected texts come from the program name
 * and build date helpers, so the tests compare against the same values. The scrolling test depends
 * on real time and on the order of its steps.
 */
#include "Dialogs/AboutDialog.h"
#include "Platform/DpiScale.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QString programName = QStringLiteral("Larkspire Video Pro");

// Formats the date with the default locale, as the expected text must follow the language the
// tests run under.
QString buildDateText()
{
    return QLocale().toString(QDate(2019, 4, 30), QLocale::LongFormat);
}

void turnWheel(QWidget& target)
{
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    // An angle delta of -120 is one notch of a common mouse wheel, turned downwards. The pixel
    // delta stays empty, so only the angle counts.
    QWheelEvent wheel(at, target.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so callers can read the scroll position or
    // animation state on the next line.
    QApplication::sendEvent(&target, &wheel);
}

// Presses the scroll bar's handle with the mouse, where the style puts it.
void pressHandle(QScrollBar& bar)
{
    // The style computes the handle's place from the range, page step and position, so the option
    // has to carry the bar's current values. They are copied by hand because QScrollBar's own
    // initStyleOption is protected.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    // Press and release hit the same point, so the handle is not dragged and the press alone is
    // what the browser reacts to.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, handle.center());
}

// 300 paragraphs are far taller than the 160 pixel browser that shows them, which leaves the
// scroll bar a long way to travel.
QString longText()
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<p>Line %1 of the credits</p>").arg(i);
    return text;
}

class AboutDialogTest : public testing::Test
{
protected:
    // A test that ends at 192 dpi would otherwise pass that scale on to the next one. TearDown
    // also runs after a failed ASSERT.
    void TearDown() override { DpiScale::setDpiForTesting(96, 96); }

    // The save result is ignored, so a picture that cannot be written does not fail the test.
    static void saveShot(QWidget& dialog, const QString& name)
    {
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        QCoreApplication::processEvents();
        dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/AboutDialog-") + name + QStringLiteral(".png"));
    }
};

TEST_F(AboutDialogTest, SizeAndCreditsAreaFollowTheScreenScale)
{
    struct Case
    {
        int dpi;
        QSize size;
        QRect credits;
    };
    // w = width * 0.93, h = height * 0.64, both cut; x centred; y the
    // centred top (cut) times 1.12, cut.
    const std::vector<Case> cases = {
        {96, QSize(480, 320), QRect(17, 64, 446, 204)},
        {144, QSize(720, 480), QRect(25, 96, 669, 307)},
        {192, QSize(960, 640), QRect(34, 128, 892, 409)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        // The scale has to be set before the dialog is made, since the sizes are checked straight
        // after construction, without showing it.
        DpiScale::setDpiForTesting(c.dpi, c.dpi);
        CAboutDlg dialog(nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Larkspire Video Pro"));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        // The picture is drawn for twice the nominal size.
        ASSERT_FALSE(dialog.getBackground().isNull());
        EXPECT_EQ(dialog.getBackground().size(), QSize(960, 640));
        // The pixel size stays 960 by 640 at each scale and only the ratio changes, for example
        // 144 / 96 = 1.5.
        EXPECT_DOUBLE_EQ(dialog.getBackground().devicePixelRatio(), c.dpi / 96.0);
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        EXPECT_EQ(dialog.minimumSize(), c.size);
        EXPECT_EQ(dialog.maximumSize(), c.size);
        EXPECT_EQ(dialog.getBrowser()->geometry(), c.credits);
    }
}

TEST_F(AboutDialogTest, AtTwiceTheResolutionThePictureIsDrawnPixelForPixel)
{
    DpiScale::setDpiForTesting(192, 192);
    CAboutDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Equal sizes let one coordinate address the same spot in both images below.
    EXPECT_EQ(dialog.size(), dialog.getBackground().size());
    const QImage face = dialog.grab().toImage();
    const QImage picture = dialog.getBackground().toImage();
    // Points outside the credits: the bands of waves above and below.
    for (const QPoint& at : {QPoint(5, 5), QPoint(480, 62), QPoint(300, 20), QPoint(700, 600), QPoint(950, 630)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toStdString());
        const QColor shown = face.pixelColor(at);
        const QColor drawn = picture.pixelColor(at);
        // Two steps per channel are allowed for rounding while drawing.
        EXPECT_LE(std::abs(shown.red() - drawn.red()), 2);
        EXPECT_LE(std::abs(shown.green() - drawn.green()), 2);
        EXPECT_LE(std::abs(shown.blue() - drawn.blue()), 2);
    }
}

TEST_F(AboutDialogTest, CreditsHaveTheirPlaceholdersFilledAndShowHalfTransparent)
{
    CAboutDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    AutoscrollTextBrowser& browser = *dialog.getBrowser();
    const QString text = browser.toPlainText();
    EXPECT_TRUE(text.contains(programName));
    EXPECT_TRUE(text.contains(QStringLiteral("Built on ") + buildDateText()));
    for (const QString& placeholder : {QStringLiteral("APP_NAME"), QStringLiteral("BUILD_DATE"),
                                       QStringLiteral("FONT_SIZE")}) {
        EXPECT_FALSE(text.contains(placeholder));
        // The HTML is searched as well, because a placeholder left inside markup, such as a font
        // size, would not appear in the plain text.
        EXPECT_FALSE(browser.toHtml().contains(placeholder));
    }
    const QTextCursor builtOn = browser.document()->find(QStringLiteral("Built on"));
    // find gives a null cursor when the text is missing, and the font size read from it would then
    // say nothing about the credits.
    ASSERT_FALSE(builtOn.isNull());
    EXPECT_DOUBLE_EQ(builtOn.charFormat().fontPointSize(), 8.0);

    EXPECT_TRUE(browser.isVisible());
    EXPECT_TRUE(browser.isReadOnly());
    EXPECT_TRUE(browser.openExternalLinks());
    EXPECT_EQ(browser.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(browser.windowFlags() & Qt::FramelessWindowHint);
    // An alpha of 220 out of 255 is about 86 % opaque.
    EXPECT_EQ(browser.viewport()->palette().color(QPalette::Base).alpha(), 220);
    saveShot(dialog, QStringLiteral("96dpi"));
}

TEST(AboutDialogPlaceholderTest, EveryPlaceholderIsReplacedExactlyAsWritten)
{
    struct Case
    {
        QString text;
        QString filled;
    };
    const QString date = buildDateText();
    // Matching is case-sensitive and ignores word boundaries: "app_name" stays as it is, while
    // "APP_NAMES" becomes "Larkspire Video ProS". Repeated placeholders are each replaced, and
    // empty text stays empty.
    const std::vector<Case> cases = {
        {QStringLiteral("APP_NAME"), programName},
        {QStringLiteral("BUILD_DATE"), date},
        {QStringLiteral("FONT_SIZE"), QStringLiteral("8.0")},
        {QStringLiteral("<b>APP_NAME</b> APP_NAME, FONT_SIZEpt"),
         QStringLiteral("<b>%1</b> %1, 8.0pt").arg(programName)},
        {QStringLiteral("app_name Build_Date font_size"), QStringLiteral("app_name Build_Date font_size")},
        {QStringLiteral("APP_NAMES"), programName + QStringLiteral("S")},
        {QStringLiteral("<p>Nothing to fill in.</p>"), QStringLiteral("<p>Nothing to fill in.</p>")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CAboutDlg::fillPlaceholders(c.text), c.filled);
    }
}

TEST(AutoscrollTextBrowserTest, ScrollsAfterTwoSecondsUntilTheWheelOrTheScrollBarStopsIt)
{
    // One is turned before its scrolling starts, which keeps nothing from
    // starting; the other is stopped by a press on its scroll bar. The two
    // seconds count from the browser's making.
    QElapsedTimer clock;
    // Started before the browsers are made, so the time measured cannot come out shorter than
    // their own delay.
    clock.start();
    AutoscrollTextBrowser wheeled(nullptr);
    AutoscrollTextBrowser pressed(nullptr);
    for (AutoscrollTextBrowser* browser : {&wheeled, &pressed}) {
        browser->setHtml(longText());
        browser->resize(300, 160);
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    }
    const QPropertyAnimation& animation = wheeled.getAnimation();
    EXPECT_EQ(animation.duration(), 30000);
    EXPECT_EQ(animation.startValue().toInt(), 0);
    EXPECT_EQ(animation.endValue().toInt(), 1000);
    EXPECT_EQ(animation.targetObject(), wheeled.verticalScrollBar());
    EXPECT_EQ(animation.propertyName(), QByteArray("value"));

    turnWheel(*wheeled.viewport());
    const int turnedTo = wheeled.verticalScrollBar()->value();
    EXPECT_GT(turnedTo, 0);
    ASSERT_TRUE(FakeScene::waitFor([&] { return wheeled.getAnimation().state() == QAbstractAnimation::Running; }, 5000));
    // The limit lies 100 ms below two seconds, to allow for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 1900);
    ASSERT_TRUE(FakeScene::waitFor([&] { return pressed.getAnimation().state() == QAbstractAnimation::Running; }, 1000));
    // From 0 upwards: the wheel's position does not hold.
    EXPECT_LT(wheeled.verticalScrollBar()->value(), turnedTo);
    // Makes sure the second browser is really moving before it is stopped. At an even pace, 1000
    // steps in 30 s are about 33 a second, so passing 4 takes some 150 ms.
    ASSERT_TRUE(FakeScene::waitFor([&] { return pressed.verticalScrollBar()->value() > 4; }, 3000));

    // The same wheel turn that could not prevent the start now has to stop the running animation.
    turnWheel(*wheeled.viewport());
    pressHandle(*pressed.verticalScrollBar());
    EXPECT_EQ(wheeled.getAnimation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(pressed.getAnimation().state(), QAbstractAnimation::Stopped);
    // Read after the stop, so the wheel's own step is already included. An animation still running
    // would move about 13 steps in the 400 ms that follow.
    const int wheeledAt = wheeled.verticalScrollBar()->value();
    const int pressedAt = pressed.verticalScrollBar()->value();
    // Time itself is tested: a stopped scroll does not move on by itself.
    QTest::qWait(400);
    EXPECT_EQ(wheeled.verticalScrollBar()->value(), wheeledAt);
    EXPECT_EQ(pressed.verticalScrollBar()->value(), pressedAt);
    EXPECT_EQ(wheeled.getAnimation().state(), QAbstractAnimation::Stopped);
}

} // namespace
