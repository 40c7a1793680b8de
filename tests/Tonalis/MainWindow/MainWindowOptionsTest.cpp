/*
 * Triggers the options commands of the main window and checks that the modal sheet opens on the
 * expected page, belongs to the window, is destroyed after closing and saves the settings once per
 * run. Triggering blocks until the sheet closes, so a timer started beforehand looks at the sheet
 * from inside its event loop, records what it sees and closes it. The expectations then run on the
 * recorded values.
 */
#include "MainWindowTestSupport.h"
#include "MainWindow/ActionID.h"
#include "OptionPages/OptionsSheet.h"
#include "Options/QuillonOptions.h"
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

class MainWindowOptionsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The saver captures this fixture, so TearDown swaps in an empty one before the fixture
        // goes away.
        OptionsSheet::setUserSettingsSaver([this] { ++saves; });
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        OptionsSheet::setUserSettingsSaver({});
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<TestMainWindow> window;
    int saves = 0;
};

}  // namespace

// Each options command runs the sheet modally over the main window on its
// page; the sheet is gone once the command returns.
TEST_F(MainWindowOptionsTest, EachOptionsCommandOpensTheSheetOnItsPage)
{
    const struct
    {
        ActionID::Action id;
        const char* page;
    } cases[] = {
        {ActionID::ID_TOOLS_OPTIONS, "Analyzer Settings"},  // the page shown last
        {ActionID::ID_OPTIONS_AUDIO, "Recording"},
        {ActionID::ID_OPTIONS_DEVICE, "Playback"},
        {ActionID::ID_OPTIONS_ANALYZER, "Analyzer Settings"},
        {ActionID::ID_OPTIONS_ANALYZERVIEW, "Analyzer View"},
        {ActionID::ID_OPTIONS_COLORMAP, "Colormap Editor"},
        {ActionID::ID_OPTIONS_SCALE, "Scale"},
        {ActionID::ID_OPTIONS_SLIDERS, "Note Sliders"},
        {ActionID::ID_EDITFUNDAMENTALRANGESCHEME, "Fundamental Ranges"},
        {ActionID::ID_VOWELCHARTCONTEXT_EDITFREQUENCYRANGES, "Advanced Settings"},
    };
    int expectedSaves = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Set again for each case, so the page of the previous case cannot decide where the plain
        // options command lands.
        engine->getOptions().lastOptionsPage = 2;
        QPointer<OptionsSheet> shown;
        QString title;
        QString page;
        QWidget* parent = nullptr;
        QTimer poll;
        int waited = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* sheet = qobject_cast<OptionsSheet*>(QApplication::activeModalWidget());
            if (!sheet) {
                // At 20 ms a tick, polling gives up after about 10 seconds without a sheet.
                if (++waited > 500)
                    poll.stop();
                return;
            }
            poll.stop();
            shown = sheet;
            title = sheet->windowTitle();
            page = sheet->getStack()->currentWidget()->windowTitle();
            parent = sheet->parentWidget();
            if (c.id == ActionID::ID_OPTIONS_SLIDERS)
                saveScreenshot(*sheet, QStringLiteral("MainWindowOptions-sheet"));
            sheet->close();
        });
        poll.start(20);
        QAction* action = window->getActionFromID(c.id);
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(title, QStringLiteral("Options"));
        EXPECT_EQ(page, QLatin1String(c.page));
        EXPECT_EQ(parent, window.get());
        EXPECT_TRUE(shown.isNull()) << "deleted once closed";
        // The counter runs on across the cases: 1 after the first, 10 after the last.
        EXPECT_EQ(saves, ++expectedSaves);
    }
}
