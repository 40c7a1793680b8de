/*
 * Checks a clickable label on a live window in two stages: synthetic clicks first, then movements
 * of the real pointer. The window counts presses that get past the label, and a signal spy counts
 * clicks across both stages, so the later totals build on the earlier ones.
 */
#include "Input/ClickableLabel.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

TEST(ClickableLabelTest, PressEmitsClickedAndHoverUnderlines)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the xcb platform for real pointer enter and leave";
    // The press must not reach the parent: the label consumes it.
    class Parent : public QWidget
    {
    public:
        int presses = 0;

    protected:
        // Qt offers a mouse press to the parent when the child ignores it, so this count stays 0
        // only if the label accepts the press.
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    Parent window;
    window.setGeometry(300, 300, 240, 80);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new ClickableLabel(QStringLiteral("Open the recording folder"), &window);
    auto* plain = new QLabel(QStringLiteral("(plain label beside it)"), &window);
    layout->addWidget(label);
    layout->addWidget(plain);
    // Parked outside the window, which starts at (300, 300), so that no hover has styled the label
    // before the empty check below.
    QCursor::setPos(QPoint(5, 5));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(label->styleSheet().isEmpty());

    QSignalSpy clicked(label, &ClickableLabel::clicked);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    EXPECT_EQ(clicked.count(), 1);
    // The right button counts too, taking the total from 1 to 2.
    QTest::mouseClick(label, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(window.presses, 0);

    // The real pointer over the label, then over the other one.
    QCursor::setPos(label->mapToGlobal(label->rect().center()));
    // Enter events arrive through the event loop some time after the pointer moves, hence the
    // wait.
    EXPECT_TRUE(WidgetTestSupport::waitFor([&] { return !label->styleSheet().isEmpty(); }));
    EXPECT_EQ(label->styleSheet(), "QLabel { text-decoration: underline; }");
    EXPECT_TRUE(label->font().underline());
    // The grab paints the label as it is now; only queued polish runs first.
    QCoreApplication::processEvents();
    const QString shots = QStringLiteral(LUMO_TEST_RESULTS_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(window.grab().save(shots + "/ClickableLabel-hovered.png"));

    QCursor::setPos(plain->mapToGlobal(plain->rect().center()));
    // Leaving sets a black style sheet instead of restoring the empty one, so waiting for an empty
    // sheet would time out.
    EXPECT_TRUE(WidgetTestSupport::waitFor([&] { return label->styleSheet() == "QLabel { color: black; }"; }));
    EXPECT_EQ(label->styleSheet(), "QLabel { color: black; }");
    EXPECT_FALSE(label->font().underline());
    // Still 2: hovering emits no click.
    EXPECT_EQ(clicked.count(), 2);
}

} // namespace
