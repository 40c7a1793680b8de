#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/ClearFocusController.h"
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>

using WidgetTestSupport::waitFor;

namespace {

// A window like the main window's tool bar: the note-slider count field
// (watched by the controller) beside a tool button.
class ClearFocusControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&window);
        countField = new QLineEdit(QStringLiteral("12"), &window);
        toolButton = new QToolButton(&window);
        toolButton->setText(QStringLiteral("Play"));
        layout->addWidget(countField);
        layout->addWidget(toolButton);
        new ClearFocusController(countField);
        window.resize(300, 60);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void focusField()
    {
        countField->setFocus();
        ASSERT_TRUE(waitFor([this] { return countField->hasFocus(); }));
    }

    QWidget window;
    QLineEdit* countField = nullptr;
    QToolButton* toolButton = nullptr;
};

} // namespace

TEST_F(ClearFocusControllerTest, APressOutsideTheFieldClearsItsFocusOneInsideKeepsIt)
{
    const struct { const char* name; std::function<void()> click; bool keepsFocus; } cases[] = {
        {"tool button", [this] { QTest::mouseClick(toolButton, Qt::LeftButton); }, false},
        {"empty window area", [this] { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(2, 2)); }, false},
        {"middle of the field", [this] { QTest::mouseClick(countField, Qt::LeftButton); }, true},
        {"field's top-left corner", [this] { QTest::mouseClick(countField, Qt::LeftButton, {}, QPoint(0, 0)); },
         true},
        {"field's bottom-right corner",
         [this] {
             QTest::mouseClick(countField, Qt::LeftButton, {},
                               QPoint(countField->width() - 1, countField->height() - 1));
         },
         true},
        {"right button on the tool button", [this] { QTest::mouseClick(toolButton, Qt::RightButton); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        focusField();
        c.click();
        if (!c.keepsFocus)
            waitFor([this] { return !countField->hasFocus(); });
        QCoreApplication::processEvents();
        EXPECT_EQ(countField->hasFocus(), c.keepsFocus);
    }
    WidgetTestSupport::saveScreenArea(window.frameGeometry(), QStringLiteral("ClearFocusController"));
}

TEST_F(ClearFocusControllerTest, APressWhileAMenuIsOpenChangesNothing)
{
    focusField();
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Record"));
    menu.addAction(QStringLiteral("Stop"));
    menu.popup(window.mapToGlobal(QPoint(window.width() / 2, window.height())));
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == &menu; }));
    const QRect shown = window.frameGeometry().united(menu.geometry());
    WidgetTestSupport::saveScreenArea(shown, QStringLiteral("ClearFocusController-menu"));
    // The field still counts as focused while the menu is open; the press
    // outside both goes to the menu, which closes. Sent to the window, the
    // press takes the path a real one takes while a menu is open.
    EXPECT_TRUE(countField->hasFocus());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, toolButton->geometry().center());
    ASSERT_TRUE(waitFor([&] { return !menu.isVisible(); }));
    // The focus comes back to the field once the closed menu lets go of it.
    waitFor([this] { return countField->hasFocus(); });
    EXPECT_TRUE(countField->hasFocus());
}
