/*
 * Checks a spin box linked to an arrow button whose popup slider sets the same number. A change
 * runs from the slider through the button's valueChanged to the spin box, which limits it to its
 * range and reports it; in the other direction the spin box moves the slider without the button
 * signalling. Slider changes count after a press once the pointer has moved, so the tests press,
 * nudge the pointer and then set the slider. The tests that open the popup skip themselves on
 * platforms other than xcb.
 */
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSlider.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
using namespace WidgetTestSupport;

// A spin box with its button in a window at a given place.
struct Editors
{
    explicit Editors(QPoint at = QPoint(300, 300), int width = 220)
    {
        window.setGeometry(QRect(at, QSize(width, 40)));
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(4, 4, 4, 4);
        spin = new NumericEditSpinBox(&window);
        button = new NumericEditButton(&window);
        layout->addWidget(spin);
        layout->addWidget(button);
    }
    // The ASSERT_ macros return without a value, so the helpers that use them have to be void.
    void showAndWait()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Presses the arrow with the pointer on it; the popup opens under it.
    void pressButton()
    {
        // The pointer is moved by the window system, which may take a moment; the press is sent
        // once the new position is reported.
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == button->mapToGlobal(button->rect().center()); }));
        sendMouse(button, QEvent::MouseButtonPress, button->rect().center(), Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(button->isSliderVisible());
    }
    // Moves the pointer sideways, so slider changes count as the user's.
    void nudgePointer()
    {
        // The target is computed once: taking it from the pointer again inside the wait would
        // chase a moving value.
        const QPoint to = QCursor::pos() + QPoint(3, 0);
        QCursor::setPos(to);
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == to; }));
    }
    // Parent of both editors and so their owner; the two pointers below stay valid as long as this
    // window does.
    QWidget window;
    NumericEditSpinBox* spin;
    NumericEditButton* button;
};

TEST(NumericEditTest, LinearSliderMovesInSpinBoxSteps)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the popup and the pointer";
    struct Case
    {
        double min, max, step;
        int sliderMin, sliderMax, position;
        double value;
    };
    // A linear slider counts in steps, so its ends are the range's ends divided by the step. For 0
    // to 5 in steps of 0.25 it runs from 0 to 20, and position 9 gives 9 * 0.25 = 2.25. A negative
    // lower end carries over: -3 to 3 in steps of 1 keeps the positions -3 to 3.
    const Case cases[] = {{0, 5, 0.25, 0, 20, 9, 2.25}, {0, 10, 0.5, 0, 20, 7, 3.5}, {-3, 3, 1, -3, 3, -2, -2}};
    for (const Case& c : cases) {
        Editors editors;
        editors.spin->linkButton(editors.button, c.min, c.max, c.min, NumericEditSpinBox::NoUnit, 2, c.step, false);
        editors.showAndWait();
        NumericEditSlider* slider = editors.button->getSlider();
        EXPECT_EQ(slider->minimum(), c.sliderMin);
        EXPECT_EQ(slider->maximum(), c.sliderMax);
        // Created after the link, so that setting the start value is not counted. The overload has
        // to be picked by type where valueChanged exists for more than one argument type.
        QSignalSpy changes(editors.spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        editors.pressButton();
        editors.nudgePointer();
        slider->setValue(c.position);
        EXPECT_DOUBLE_EQ(editors.spin->value(), c.value) << c.min << ".." << c.max << " step " << c.step;
        ASSERT_EQ(changes.count(), 1) << "one change for the dialog";
        EXPECT_DOUBLE_EQ(changes.at(0).at(0).toDouble(), c.value);
        // Ends the press, which closes the popup before the editors go out of scope.
        sendMouse(editors.button, QEvent::MouseButtonRelease, editors.button->rect().center(), Qt::LeftButton,
                  Qt::NoButton);
    }
}

// The values a logarithmic slider gives at its positions, through a real
// popup.
TEST(NumericEditTest, LogarithmicSliderSpreadsHundredPositionsRoundedToTwoDigits)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the popup and the pointer";
    struct Case
    {
        double min, max;
        int position;
        double value;
    };
    // The values follow min * (max / min)^(position / 100), rounded to two significant digits.
    // Position 75 of 100 to 10000 gives 100 * 100^0.75, about 3162, hence 3200; position 2 gives
    // about 109.6, hence 110. Position 50 of 20 to 20000 gives about 632, hence 630.
    const Case cases[] = {{100, 10000, 50, 1000},  {100, 10000, 75, 3200}, {100, 10000, 100, 10000},
                          {100, 10000, 2, 110},    {20, 20000, 100, 20000}, {20, 20000, 50, 630}};
    for (const Case& c : cases) {
        Editors editors;
        editors.spin->linkButton(editors.button, c.min, c.max, c.min, NumericEditSpinBox::Hertz, 0, 1, true);
        editors.showAndWait();
        NumericEditSlider* slider = editors.button->getSlider();
        EXPECT_EQ(slider->minimum(), 1);
        EXPECT_EQ(slider->maximum(), 100);
        // Listens to the button rather than the spin box, so the rounding is checked before the
        // spin box can alter the number.
        QSignalSpy values(editors.button, &NumericEditButton::valueChanged);
        editors.pressButton();
        editors.nudgePointer();
        slider->setValue(c.position);
        ASSERT_EQ(values.count(), 1) << c.min << ".." << c.max << " at " << c.position;
        EXPECT_NEAR(values.at(0).at(0).toDouble(), c.value, 1e-9) << c.min << ".." << c.max << " at " << c.position;
        EXPECT_NEAR(editors.spin->value(), c.value, 1e-9);
        sendMouse(editors.button, QEvent::MouseButtonRelease, editors.button->rect().center(), Qt::LeftButton,
                  Qt::NoButton);
    }
}

TEST(NumericEditTest, LogarithmicValuesFindTheirPositionsAndClampToTheSlider)
{
    // Used without a spin box, a window or a popup, so this test runs on other platforms too.
    NumericEditButton button;
    button.setLogarithmic(true);
    button.setRange(100, 10000);
    struct Case
    {
        double value;
        int position;
    };
    // 0 and below count as the lower end, one step before position 1.
    const Case cases[] = {{1000, 50}, {10000, 100}, {100, 1}, {0, 1}, {-5, 1}, {1e6, 100}};
    // The way back from value to position: 1000 lies halfway between 100 and 10000 on a
    // logarithmic scale, hence 50. 1e6 would be position 200 and is held at 100. 0 and -5 have no
    // logarithm, so they need the lower end in their place.
    for (const Case& c : cases) {
        button.setValue(c.value);
        EXPECT_EQ(button.getSlider()->value(), c.position) << c.value;
    }
}

TEST(NumericEditTest, DragFollowsThePointerAndReleaseClosesThePopup)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the popup and the pointer";
    Editors editors;
    editors.spin->linkButton(editors.button, 0, 5, 1.0, NumericEditSpinBox::Decibel, 2, 0.25, false);
    editors.showAndWait();
    NumericEditSlider* slider = editors.button->getSlider();
    QSignalSpy values(editors.button, &NumericEditButton::valueChanged);
    // The start value 1.0 in steps of 0.25 is position 1.0 / 0.25 = 4.
    editors.pressButton();
    EXPECT_TRUE(editors.button->isDown());
    EXPECT_EQ(slider->value(), 4) << "opened at the spin box's value";
    // The popup lies just below the button, its handle under the pointer.
    EXPECT_EQ(slider->pos().y(), editors.button->mapToGlobal(QPoint(0, editors.button->height())).y());
    // One pixel of tolerance, as the handle's centre is rounded to whole pixels.
    EXPECT_NEAR(slider->mapToGlobal(slider->handleCentre()).x(), QCursor::pos().x(), 1);

    // The synthetic press does not count as a change.
    slider->setValue(6);
    // Position 6 would mean 1.5, but the pointer has not moved since the press, so the button
    // stays silent and the spin box keeps 1.0.
    EXPECT_EQ(values.count(), 0);
    EXPECT_DOUBLE_EQ(editors.spin->value(), 1.0);

    const QPoint to = QCursor::pos() + QPoint(70, 0);
    QCursor::setPos(to);
    // Sent to the button and not to the slider, as the button received the press. The event
    // carries the position twice, in the button's coordinates and on the screen, and the left
    // button still counts as held.
    QMouseEvent move(QEvent::MouseMove, editors.button->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(editors.button, &move);
    ASSERT_TRUE(waitFor([&] { return values.count() > 0; }));
    // How far 70 pixels take the handle depends on the slider's size, so the test checks the
    // direction here and the relation of value to position next.
    EXPECT_GT(slider->value(), 6);
    EXPECT_DOUBLE_EQ(editors.spin->value(), slider->value() * 0.25);
    // Painted now, before the screen is read.
    editors.window.repaint();
    slider->repaint();
    EXPECT_TRUE(saveScreenArea(editors.window.frameGeometry().united(slider->geometry()).adjusted(-10, -10, 10, 10),
                               "NumericEdit-drag"));

    QMouseEvent release(QEvent::MouseButtonRelease, editors.button->mapFromGlobal(to), to, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editors.button, &release);
    // The result of the wait is not needed: on a timeout the next check reports the failure.
    waitFor([&] { return !editors.button->isSliderVisible(); });
    EXPECT_FALSE(editors.button->isSliderVisible());
    EXPECT_FALSE(editors.button->isDown());
    // The release closes the popup but does not take the dragged value back.
    const double kept = editors.spin->value();
    EXPECT_GT(kept, 1.0);

    // And back: the spin box moves the slider without a signal round trip.
    values.clear();
    // 0.5 / 0.25 = 2. The button must not signal this move, or the number would travel back to the
    // spin box it came from.
    editors.spin->setValue(0.5);
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(values.count(), 0);
}

TEST(NumericEditTest, PopupAtTheRightScreenEdgeShiftsLeftAndMovesThePointer)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the popup and the pointer";
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    Editors editors(QPoint(g.right() - 120, 300), 120);
    editors.spin->linkButton(editors.button, 0, 100, 50, NumericEditSpinBox::Percent, 0, 1, false);
    editors.showAndWait();
    // A window manager may place the window itself. The test needs the button within 60 pixels of
    // the right edge, so that a popup centred on the pointer would not fit.
    ASSERT_TRUE(waitFor([&] { return editors.button->mapToGlobal(QPoint(0, 0)).x() > g.right() - 60; }));
    editors.pressButton();
    NumericEditSlider* slider = editors.button->getSlider();
    EXPECT_EQ(slider->pos().x(), g.right() - slider->width());
    // The popup is a window of its own, so pos() is in screen coordinates, and adding the handle's
    // offset gives the point where the pointer is expected.
    const QPoint handle = slider->pos() + slider->handleCentre();
    EXPECT_TRUE(waitFor([&] { return QCursor::pos() == handle; }));
    EXPECT_EQ(QCursor::pos(), handle) << "the pointer is put onto the handle";
    // The pointer was moved by the popup, so the release position is taken from where it is now.
    sendMouse(editors.button, QEvent::MouseButtonRelease, editors.button->mapFromGlobal(QCursor::pos()),
              Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(editors.spin->value(), 50) << "no move, no change";
}

TEST(NumericEditTest, RoundedSliderValuesStayInTheSpinBoxRange)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the popup and the pointer";
    // 9680 at the last position rounds to 9700 (two digits): the box
    // holds 9680 and must report that, not the rounded value.
    Editors editors;
    editors.spin->linkButton(editors.button, 20, 9680, 20, NumericEditSpinBox::Hertz, 0, 1, true);
    editors.showAndWait();
    QSignalSpy changes(editors.spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    editors.pressButton();
    editors.nudgePointer();
    editors.button->getSlider()->setValue(100);
    EXPECT_DOUBLE_EQ(editors.spin->value(), 9680);
    // One signal with the limited number: a second one, or one that carries 9700, would mean that
    // the rounded value had reached the listeners.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_DOUBLE_EQ(changes.at(0).at(0).toDouble(), 9680);
}

TEST(NumericEditTest, LinkSetsUpValueSuffixAndDecimals)
{
    struct Case
    {
        int kind;
        QString suffix;
    };
    // The first five kinds set a suffix of their own, which for NoUnit is empty. 7 is none of
    // these kinds and leaves the suffix set before the link in place.
    const Case cases[] = {{NumericEditSpinBox::NoUnit, ""},      {NumericEditSpinBox::Hertz, " Hz"},
                          {NumericEditSpinBox::Percent, "%"},    {NumericEditSpinBox::Decibel, " dB"},
                          {NumericEditSpinBox::Cent, " cent"},   {7, " kept"}};
    for (const Case& c : cases) {
        NumericEditSpinBox spin;
        NumericEditButton button;
        spin.setSuffix(QStringLiteral(" kept"));
        spin.setToolTip(QStringLiteral("Gain"));
        // Three decimals: the value must not be rounded to the default two.
        spin.linkButton(&button, 0, 1, 0.125, c.kind, 3, 0.005, false);
        EXPECT_EQ(spin.suffix(), c.suffix) << c.kind;
        EXPECT_DOUBLE_EQ(spin.value(), 0.125);
        EXPECT_EQ(spin.decimals(), 3);
        EXPECT_DOUBLE_EQ(spin.singleStep(), 0.005);
        // 0.125 / 0.005 = 25. A value cut to two decimals would land on another position.
        EXPECT_EQ(button.getSlider()->value(), 25);
        // The tip was set before the link, so linking has to copy it; later changes are covered by
        // a test further down.
        EXPECT_EQ(button.toolTip(), "Gain");
        EXPECT_EQ(button.getSpinBox(), &spin);
    }
}

TEST(NumericEditTest, TextCursorStaysOutOfTheSuffixAndDoubleClickSelectsTheNumber)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for real input";
    Editors editors;
    editors.spin->linkButton(editors.button, 0, 1000, 440, NumericEditSpinBox::Hertz, 1, 1, false);
    editors.showAndWait();
    QLineEdit* edit = editors.spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), "440.0 Hz");
    edit->setFocus();
    edit->setCursorPosition(edit->text().length());
    // The number "440.0" takes the positions 0 to 5, so 5 is just behind the last digit and before
    // the blank of " Hz". The length asked for was 8.
    EXPECT_EQ(edit->cursorPosition(), 5);
    QTest::keyClick(edit, Qt::Key_End);
    EXPECT_EQ(edit->cursorPosition(), 5);
    // Left goes to 4 and the first Right back to 5; the second Right would enter the suffix and
    // must have no effect.
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->cursorPosition(), 5);

    // Clicks four pixels from the right edge, away from the digits, and still expects the whole
    // number to be selected, decimal point included.
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 4, edit->height() / 2));
    EXPECT_EQ(edit->selectedText(), "440.0");
}

TEST(NumericEditTest, EnablingShowingAndTipCarryOverToTheButton)
{
    Editors editors;
    editors.spin->linkButton(editors.button, 0, 10, 1, NumericEditSpinBox::NoUnit, 1, 1, false);
    // isVisible() is true just for widgets whose window is shown as well, so without this call the
    // visibility checks below could not tell hiding from never having been shown.
    editors.window.show();
    EXPECT_TRUE(editors.button->isVisible());
    editors.spin->setEnabled(false);
    EXPECT_FALSE(editors.button->isEnabled());
    editors.spin->setEnabled(true);
    EXPECT_TRUE(editors.button->isEnabled());
    editors.spin->hide();
    EXPECT_FALSE(editors.button->isVisible());
    editors.spin->show();
    EXPECT_TRUE(editors.button->isVisible());
    editors.spin->setToolTip(QStringLiteral("Frequency"));
    EXPECT_EQ(editors.button->toolTip(), "Frequency");
    // A disabled button opens nothing.
    editors.spin->setEnabled(false);
    sendMouse(editors.button, QEvent::MouseButtonPress, editors.button->rect().center(), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_FALSE(editors.button->isSliderVisible());
}

} // namespace
