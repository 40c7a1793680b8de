/*
 * Checks which icon pixmap CircularButton paints, and where, by comparing single pixels of a
 * grabbed window. One button is taken through rest, hover, press and release in that order, each
 * step starting from the state the one before it left. A style with known shift values and an icon
 * with a distinct colour for each state make both the choice of pixmap and its offset visible in
 * the pixels.
 */
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/CircularButton.h"
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QProxyStyle>
#include <QTest>
#include <gtest/gtest.h>

using WidgetTestSupport::waitFor;

namespace {

// A style whose pressed buttons shift their contents by (3, 2).
class ShiftingStyle : public QProxyStyle
{
public:
    // The two shifts differ so that swapping the horizontal and vertical one would show; other
    // metrics come from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ButtonShiftHorizontal)
            return 3;
        if (metric == PM_ButtonShiftVertical)
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QPixmap filledPixmap(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

} // namespace

// A 40 by 40 button with a 16-pixel icon: at rest the normal (red) pixmap
// at (12, 12); under the mouse the selected (green) one there; pressed the
// selected one moved by the style's shift to (15, 14). Around the icon the
// window's white shows through.
TEST(CircularButtonTest, PaintsTheIconOfItsStateCentredAndShiftedWhenPressed)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.resize(120, 80);
    CircularButton button(&window);
    ShiftingStyle style;
    button.setStyle(&style);
    QIcon icon;
    icon.addPixmap(filledPixmap(Qt::red), QIcon::Normal, QIcon::Off);
    icon.addPixmap(filledPixmap(Qt::green), QIcon::Selected, QIcon::Off);
    // No case expects blue, so a blue pixel means the On pixmap was painted for a button that is
    // not checked.
    icon.addPixmap(filledPixmap(Qt::blue), QIcon::Selected, QIcon::On);
    button.setIcon(icon);
    button.setIconSize(QSize(16, 16));
    button.setGeometry(40, 20, 40, 40);
    EXPECT_EQ(button.styleSheet(), QStringLiteral("background:transparent;"));
    // Well outside the 120 by 80 window, so the first case starts without the mouse over the
    // button.
    QCursor::setPos(window.mapToGlobal(QPoint(0, 0)) + QPoint(300, 300));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint middle(20, 20);
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));

    // Centring gives (40 - 16) / 2 = 12 on both axes; the pressed shift makes that 12 + 3 = 15 and
    // 12 + 2 = 14.
    const struct { const char* name; QColor color; QPoint topLeft; } cases[] = {
        {"rest", Qt::red, {12, 12}},
        {"under the mouse", Qt::green, {12, 12}},
        {"pressed", Qt::green, {15, 14}},
        {"released, mouse gone", Qt::red, {12, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        if (name == QLatin1String("under the mouse")) {
            QCursor::setPos(button.mapToGlobal(middle));
            // The enter event follows the cursor move with a delay, so the state is awaited before
            // painting.
            ASSERT_TRUE(waitFor([&] { return button.underMouse(); }));
        } else if (name == QLatin1String("pressed")) {
            QTest::mousePress(&button, Qt::LeftButton, {}, middle);
            ASSERT_TRUE(button.isDown());
        } else if (name.startsWith(QLatin1String("released"))) {
            QTest::mouseRelease(&button, Qt::LeftButton, {}, middle);
            QCursor::setPos(window.mapToGlobal(QPoint(0, 0)) + QPoint(300, 300));
            ASSERT_TRUE(waitFor([&] { return !button.underMouse(); }));
        }
        button.repaint();
        // Grabs the window's area, not the button alone, so that the parent's white appears behind
        // the transparent button.
        const QImage shot = window.grab(button.geometry()).toImage();
        const QRect iconArea(c.topLeft, QSize(16, 16));
        // QRect's bottomRight is the last pixel inside: for an icon at 12 it is 12 + 16 - 1 = 27,
        // so 11 and 28 must already be white.
        for (const QPoint& p : {iconArea.topLeft(), iconArea.bottomRight(), iconArea.center()})
            EXPECT_EQ(shot.pixelColor(p), c.color) << p.x() << "," << p.y();
        for (const QPoint& p : {iconArea.topLeft() - QPoint(1, 1), iconArea.bottomRight() + QPoint(1, 1),
                                QPoint(1, 1), QPoint(38, 38)})
            EXPECT_EQ(shot.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
        window.grab().scaled(240, 160).save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/CircularButton-") +
                                            QString(name).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')) + QStringLiteral(".png"));
    }
}
