/*
 * Covers a slider that shows a tip over its handle during a drag, and the label that serves as the
 * tip. On press and move the slider emits updateLabel, its owner answers with setTipText, and the
 * tip is placed above the handle until release. The drag tests send mouse events to a slider in a
 * shown window, while the value, placement and text tests work without showing anything.
 */
#include "ViewWidgets/TnSlider.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QHBoxLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>
#include <cmath>

namespace {
using namespace WidgetTestSupport;

// Exposes the handle rectangle the slider places its tip over.
class ProbeSlider : public TnSlider
{
public:
    using TnSlider::TnSlider;
    // initStyleOption is protected, hence the subclass. The rectangle is in the slider's own
    // coordinates and has to be asked again after each move.
    QRect handle()
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
};

// The fraction is the distance from the minimum over the width of the range: 25 in -50..50 gives
// 75 / 100 = 0.75. Writing a fraction goes the other way and has to round to a whole value.
TEST(TnSliderTest, ValueFractionRoundsHalvesUp)
{
    struct Case
    {
        int min, max, value;
        double fraction;
    };
    const Case reads[] = {{0, 99, 33, 1.0 / 3.0}, {0, 99, 0, 0.0}, {0, 99, 99, 1.0}, {-50, 50, 25, 0.75}};
    for (const Case& c : reads) {
        TnSlider slider;
        // The range comes first, because QAbstractSlider clamps a value to the range in force,
        // which is 0 to 99 by default for a new slider.
        slider.setRange(c.min, c.max);
        slider.setValue(c.value);
        EXPECT_NEAR(slider.getValueFraction(), c.fraction, 1e-6) << c.min << ".." << c.max << " at " << c.value;
    }
    struct Set
    {
        int min, max;
        float fraction;
        int value;
    };
    // 48.5 and -0.5 are exact halves: they go up, not to even.
    const Set writes[] = {{0, 97, 0.5f, 49}, {0, 100, 0.5f, 50}, {-1, 0, 0.5f, 0}, {10, 20, 0.0f, 10},
                          {10, 20, 1.0f, 20}, {0, 99, 1.0f / 3.0f, 33}};
    // For 0..97 a half gives 48.5 and so 49, where rounding to even would give 48. For -1..0 it
    // gives -0.5 and so 0, where rounding away from zero would give -1.
    for (const Set& s : writes) {
        TnSlider slider;
        slider.setRange(s.min, s.max);
        slider.setValueFraction(s.fraction);
        EXPECT_EQ(slider.value(), s.value) << s.min << ".." << s.max << " at " << s.fraction;
    }
}

// Owner side: answers updateLabel with the value as text.
struct Owner
{
    // The connection has no context object and the lambda holds this and the slider by reference,
    // so the owner has to live as long as the slider may still emit.
    explicit Owner(TnSlider& slider)
    {
        QObject::connect(&slider, &TnSlider::updateLabel, [&slider, this] {
            ++updates;
            slider.setTipText(QStringLiteral("Value %1").arg(slider.value()));
        });
    }
    int updates = 0;
};

TEST(TnSliderTest, DragShowsTipCentredOneSliderHeightAboveAndCloses)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the tip window";
    QWidget window;
    // Leaves room above the slider, so the correction at the screen edges stays out of the
    // expected tip position.
    window.setGeometry(300, 400, 320, 60);
    auto* layout = new QHBoxLayout(&window);
    auto* slider = new ProbeSlider(&window);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(20);
    layout->addWidget(slider);
    Owner owner(*slider);
    window.show();
    // The handle and the global position are meaningful once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const ToolTipLabel& tip = slider->tipLabel();
    EXPECT_FALSE(tip.isVisible());

    sendMouse(slider, QEvent::MouseButtonPress, slider->handle().center(), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(slider->isSliderDown());
    EXPECT_GE(owner.updates, 1);
    EXPECT_EQ(tip.text(), "Value 20");
    ASSERT_TRUE(waitFor([&] { return tip.isVisible(); }));
    // Worked out anew on each call, since the handle moves and the tip's width changes with its
    // text. With the handle centre at x 100, a tip 61 wide and a slider 20 high, the corner is at
    // (70, -20) in slider coordinates.
    auto expectedTopLeft = [&] {
        return slider->mapToGlobal(QPoint(slider->handle().center().x() - tip.width() / 2, -slider->height()));
    };
    // After a press the tip is placed by a queued call, so the position may arrive later than the
    // visibility. The check that follows prints both points on failure.
    EXPECT_TRUE(waitFor([&] { return tip.pos() == expectedTopLeft(); }));
    EXPECT_EQ(tip.pos(), expectedTopLeft());

    const QPoint from = slider->handle().center();
    sendMouse(slider, QEvent::MouseMove, from + QPoint(120, 0), Qt::NoButton, Qt::LeftButton);
    // Without a real move the text and position checks below would pass on the old state.
    ASSERT_GT(slider->value(), 20);
    EXPECT_EQ(tip.text(), QStringLiteral("Value %1").arg(slider->value()));
    // No waiting here: during a drag the tip has to move together with the handle.
    EXPECT_EQ(tip.pos(), expectedTopLeft()) << "the tip follows the handle";
    // Painted, the tip at its new place, before the screen is read: the
    // tip's update is a posted request.
    QCoreApplication::processEvents();
    window.repaint();
    // The area reaches 80 pixels above the window to take in the tip, and 20 pixels beyond it on
    // the other sides.
    EXPECT_TRUE(saveScreenArea(QRect(window.pos() - QPoint(20, 80), window.frameSize() + QSize(40, 100)),
                               "TnSlider-drag"));

    sendMouse(slider, QEvent::MouseButtonRelease, from + QPoint(120, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return !tip.isVisible(); }));

    // Switched off in the middle of a drag, the tip still closes on release.
    const QPoint again = slider->handle().center();
    sendMouse(slider, QEvent::MouseButtonPress, again, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tip.isVisible(); }));
    // Switching off stops new tips, but the one already open still depends on the release to close
    // it.
    slider->setShowTip(false);
    sendMouse(slider, QEvent::MouseMove, again - QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, again - QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return !tip.isVisible(); }));
}

TEST(TnSliderTest, WithShowTipOffADragShowsNoTipAndAsksNoText)
{
    QWidget window;
    window.setGeometry(300, 400, 320, 60);
    auto* layout = new QHBoxLayout(&window);
    auto* slider = new ProbeSlider(&window);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    layout->addWidget(slider);
    slider->setShowTip(false);
    // Connected before the drag, so a request sent as early as the press would be counted.
    QSignalSpy updates(slider, &TnSlider::updateLabel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPoint from = slider->handle().center();
    sendMouse(slider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseMove, from + QPoint(100, 0), Qt::NoButton, Qt::LeftButton);
    // The press would show the tip at once and place it by a queued call.
    QCoreApplication::processEvents();
    // Guards the checks after it: if the events had not moved the slider, a missing tip would
    // prove nothing.
    EXPECT_GT(slider->value(), 0) << "the drag itself works";
    EXPECT_FALSE(slider->tipLabel().isVisible());
    // While tips are off, a text offered by the owner is dropped and the label stays empty.
    slider->setTipText(QStringLiteral("ignored"));
    EXPECT_TRUE(slider->tipLabel().text().isEmpty());
    sendMouse(slider, QEvent::MouseButtonRelease, from + QPoint(100, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_FALSE(slider->tipLabel().isVisible());
}

// A tip that would cross the right or bottom edge flips to the other side of the point, while one
// beyond the top or left edge is pushed back to that edge.
TEST(TnSliderTest, PlaceAtKeepsTheTipOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect g = screen->geometry();
    ToolTipLabel tip;
    tip.setTipText(QStringLiteral("A tip of some width"));
    // Read after the text is set, because setTipText resizes the label to fit.
    const int w = tip.width();
    const int h = tip.height();
    // Keeps the point used for the right edge, right - w + 10, on the screen.
    ASSERT_GT(w, 10);
    // One past the last column; QRect::right() would be one less.
    const int right = g.x() + g.width();
    const int bottom = g.y() + g.height();
    struct Case
    {
        const char* what;
        QPoint at;
        QPoint expected;
    };
    // On a screen 1920 wide starting at 0, a tip 120 wide asked for at x 1810 would end at 1930.
    // It goes to 1810 - 124 = 1686, so it ends 4 pixels left of the point. Downwards the gap is 24
    // pixels.
    const Case cases[] = {
        {"inside", {g.x() + 100, g.y() + 100}, {g.x() + 100, g.y() + 100}},
        {"just fits on the right", {right - w, g.y() + 100}, {right - w, g.y() + 100}},
        {"past the right edge: left of the point", {right - w + 10, g.y() + 100}, {right - w + 10 - (w + 4), g.y() + 100}},
        {"past the bottom: above the point", {g.x() + 100, bottom - h + 5}, {g.x() + 100, bottom - h + 5 - (h + 24)}},
        {"above the top: clamped", {g.x() + 100, g.y() - 50}, {g.x() + 100, g.y()}},
        {"left of the screen: clamped", {g.x() - 30, g.y() + 100}, {g.x(), g.y() + 100}},
    };
    for (const Case& c : cases) {
        tip.placeAt(c.at);
        EXPECT_EQ(tip.pos(), c.expected) << c.what;
    }
}

TEST(TnSliderTest, SetTipTextWrapsRichTextOnlyAndFitsTheText)
{
    ToolTipLabel tip;
    // Rich text goes first, so the plain text after it shows that wrapping is switched off again
    // and not just left off.
    tip.setTipText(QStringLiteral("<b>-12.0</b> dB"));
    EXPECT_TRUE(tip.wordWrap());
    tip.setTipText(QStringLiteral("-12.0 dB"));
    EXPECT_FALSE(tip.wordWrap());
    EXPECT_EQ(tip.width(), tip.sizeHint().width() + 1);
    const QFontMetrics metrics(tip.font());
    // The height gets one extra pixel for fonts with a descent of exactly 2 and an ascent above
    // 10: ascent 11 adds it, ascent 10 does not. Computing it here keeps the test independent of
    // the font in use.
    const int extraHeight = metrics.descent() == 2 && metrics.ascent() > 10 ? 1 : 0;
    EXPECT_EQ(tip.height(), tip.sizeHint().height() + extraHeight);
    const int shortWidth = tip.width();
    tip.setTipText(QStringLiteral("-12.0 dB and a much longer text"));
    // The label has to grow again for a longer text and not keep the size of the previous one.
    EXPECT_GT(tip.width(), shortWidth);
}

} // namespace
