#include "MainWindow/ActionTexts.h"
#include "MainWindow/StatusTipFilter.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using WidgetTestSupport::waitFor;

namespace {

// A main window whose own handling of status tips is counted: with the
// filter installed it must never see one.
class Host : public QMainWindow
{
public:
    int tipsSeen = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            ++tipsSeen;
        return QMainWindow::event(event);
    }
};

// A window with a status bar that may be switched off, and a menu of its
// actions ("&Copy", "Status &Bar", "Export &Data") open below it.
class StatusTipFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar = new QStatusBar;
        window.setStatusBar(bar);
        window.installEventFilter(&filter);
        for (int id : {14, 38, 8}) {
            auto* action = new QAction(&window);
            actions[id] = action;
            menu.addAction(action);
        }
        ActionTexts::applyActionTexts([this](int id) { return actions.value(id); });
        window.resize(480, 160);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        menu.popup(window.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(waitFor([this] { return QApplication::activePopupWidget() == &menu; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }

    // Moves the pointer onto the entry as a user would, in small steps, so
    // the menu takes it for a real move and makes the entry current.
    void restOn(int id)
    {
        const QPoint centre = menu.actionGeometry(actions.value(id)).center();
        for (int step = 8; step >= 0; --step)
            QTest::mouseMove(menu.windowHandle(), centre + QPoint(step, 0));
        ASSERT_TRUE(waitFor([&] { return menu.activeAction() == actions.value(id); }));
        // The tip of the entry made current is sent at once; anything queued runs here.
        QCoreApplication::processEvents();
    }

    Host window;
    QPointer<QStatusBar> bar;
    bool statusBarOn = true;
    StatusTipFilter filter{[this]() -> QStatusBar* { return statusBarOn ? bar.data() : nullptr; }};
    QMenu menu{&window};
    QHash<int, QAction*> actions;
};

} // namespace

TEST_F(StatusTipFilterTest, RestingOnAnEntryShowsTheFirstLineOfItsTip)
{
    const struct { const char* name; int id; bool on; const char* shown; } cases[] = {
        {"tip with a short name", 14, true, "Copy the selection and put it on the Clipboard"},
        {"empty tip clears the message", 38, true, ""},
        {"tip without a line break", 8, true, "Export selected analysis output to spreadsheet file."},
        {"status bar switched off", 14, false, "Export selected analysis output to spreadsheet file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statusBarOn = c.on;
        restOn(c.id);
        if (c.id == 14 && c.on) {
            window.repaint();
            menu.repaint();
            WidgetTestSupport::saveScreenArea(window.frameGeometry().united(menu.geometry()),
                                              QStringLiteral("StatusTipFilter-copy"));
        }
        EXPECT_EQ(bar->currentMessage(), QString::fromUtf8(c.shown));
        // The window's own handling never runs: it would show the whole tip.
        EXPECT_EQ(window.tipsSeen, 0);
    }
}

// With no bar to show it in (switched off and never made), a tip is still
// swallowed and never reaches the window.
TEST_F(StatusTipFilterTest, ATipWithoutABarIsSwallowed)
{
    statusBarOn = false;
    delete window.statusBar();
    restOn(14);
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(window.tipsSeen, 0);
    // Events of other kinds reach the window as before.
    window.resize(500, 170);
    EXPECT_TRUE(waitFor([this] { return window.width() == 500; }));
}
