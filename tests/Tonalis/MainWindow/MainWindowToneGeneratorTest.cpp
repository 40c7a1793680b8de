/*
 * Runs the main window's generate-sound command and the links it hands to the tone generator,
 * against a real window and the fixture's engine. One test follows the command from an empty
 * engine to a document and a dialog, then repeats it to see both used again. The other calls the
 * vowel chart link and looks at the dock.
 */
#include "MainWindowTestSupport.h"
#include "MainWindow/ActionID.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "ui_ToneGeneratorDialogBase.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

class MainWindowToneGeneratorTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        // Runs before the base TearDown, so a dialog that is still registered goes while the
        // fixture's set-up still stands.
        if (ToneGeneratorDialogBase* dialog = getToneGeneratorWindow())
            delete dialog;
        MainWindowFixture::TearDown();
    }

    static void waitForStagedLayout(ToneGeneratorDialogBase* dialog)
    {
        // Handling events may delete the dialog, so a guarded pointer ends the loop in that case.
        // After 50 rounds it gives up without failing the test.
        QPointer<ToneGeneratorDialogBase> watched = dialog;
        for (int pass = 0; pass < 50 && watched && !watched->isLayoutStaged(); ++pass)
            QCoreApplication::processEvents();
    }
};

TEST_F(MainWindowToneGeneratorTest, GenerateSoundMakesOneWindowOverADocumentAndShowsItAgain)
{
    TestMainWindow window;
    window.initMainWindow();
    window.show();
    ASSERT_EQ(engine->getFileSessionCount(), 0);

    window.OnEditGenerateSound();
    // The command first gets a document to generate into.
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    EXPECT_NE(engine->getActiveFileSession(), nullptr);
    ToneGeneratorDialogBase* first = getToneGeneratorWindow();
    ASSERT_NE(first, nullptr);
    waitForStagedLayout(first);
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_TRUE(first->isVisible());
    saveScreenshot(*first, QStringLiteral("MainWindowToneGenerator"));

    // The window's four transport actions, in the toolbar's order.
    auto* toolbar = first->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    using namespace ActionID;
    const QList<QAction*> expected = {window.getActionFromID(ID_MARKER_PREVIOUS), window.getActionFromID(ID_MARKER_NEXT),
                                      window.getActionFromID(ID_TOOLS_PLAY), window.getActionFromID(ID_TOOLS_STOPANALYZER)};
    EXPECT_EQ(toolbar->actions(), expected);
    EXPECT_EQ(toolbar->iconSize(), QSize(window.getToolbarIconSize(), window.getToolbarIconSize()));

    // A second command shows the first window; no second one is made.
    first->hide();
    window.OnEditGenerateSound();
    EXPECT_EQ(getToneGeneratorWindow(), first);
    EXPECT_TRUE(first->isVisible());
    // findChildren also counts hidden dialogs, so a second one that was never shown would be
    // found.
    EXPECT_EQ(window.findChildren<ToneGeneratorDialogBase*>().size(), 1);
    // The document the command found is used again, not another made.
    EXPECT_EQ(engine->getFileSessionCount(), 1);
}

TEST_F(MainWindowToneGeneratorTest, TheLinkedVowelChartCommandShowsAndRaisesTheDock)
{
    TestMainWindow window;
    window.initMainWindow();
    window.show();
    QDockWidget* dock = window.getVowelChartDock();
    ASSERT_NE(dock, nullptr);
    dock->hide();
    ToneGeneratorWindowLinks links = window.toneGeneratorLinks();
    EXPECT_FALSE(links.nodeToolIcon.isNull());
    ASSERT_TRUE(links.activateVowelChart);
    links.activateVowelChart();
    // isVisible is true only when the parents are shown too, hence the window.show() above.
    EXPECT_TRUE(dock->isVisible());
}

} // namespace
