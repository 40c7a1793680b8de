#include "Support/SilentMainApp.h"
#include "OptionPages/NavigationOptionsDialog.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Shell/ActionsHost.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Ui/MainApp.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using WidgetTestSupport::waitFor;

namespace {

void saveNavigationPageScreenshot(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    saveTestScreenshot(widget, name);
}

using NavigationPageApp = SilentMainApp;

// Stands in for the main window: records the record's two switches, and
// the time, at every refresh of its actions.
class NavigationPageActions : public ActionsHost
{
public:
    struct Refresh
    {
        bool lock;
        bool hover;
        qint64 atMs;
    };

    void refreshActions() override
    {
        refreshes.push_back({options->lockSelection2, options->enableHoverCursor, clock.elapsed()});
    }

    const Options::QuillonOptions* options = nullptr;
    QElapsedTimer clock;
    std::vector<Refresh> refreshes;
};

// A real engine (with the application's callbacks of a test) whose options
// record the page edits, and the stand-in window registered for the
// page's refreshes.
class NavigationOptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        actions.options = &options();
        actions.clock.start();
        ActionsHost::set(&actions);
    }

    void TearDown() override
    {
        ActionsHost::set(nullptr);
        engine->setMainApp(nullptr);
    }

    Options::QuillonOptions& options() { return engine->getOptions(); }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<NavigationOptionsDialog> openPage()
    {
        auto page = std::make_unique<NavigationOptionsDialog>(nullptr);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->arm();
        return page;
    }

    static QCheckBox& box(QWidget& page, const char* name)
    {
        auto* found = page.findChild<QCheckBox*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    static bool helpLabelVisible(QWidget& page)
    {
        auto* label = page.findChild<QLabel*>(QStringLiteral("m_modifierHelpLabel"));
        EXPECT_NE(label, nullptr);
        return label && label->isVisible();
    }

    QTemporaryDir dir;
    NavigationPageApp app;
    NavigationPageActions actions;
    std::unique_ptr<AppEngine> engine;
};

TEST_F(NavigationOptionsDialogTest, OpensOnTheRecordsSwitchesUnmodified)
{
    // The record's defaults first, then the other way round.
    ASSERT_TRUE(options().lockSelection2);
    ASSERT_FALSE(options().enableHoverCursor);
    struct Case
    {
        bool lock;
        bool hover;
    };
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lock << ", hover " << c.hover);
        options().lockSelection2 = c.lock;
        options().enableHoverCursor = c.hover;
        std::unique_ptr<NavigationOptionsDialog> page = openPage();
        EXPECT_EQ(box(*page, "m_lockSelection").isChecked(), c.lock);
        EXPECT_EQ(box(*page, "m_enableHover").isChecked(), c.hover);
        EXPECT_FALSE(page->isModified());
        EXPECT_FALSE(page->isApplyPending());
        EXPECT_EQ(page->windowTitle(), QStringLiteral("Selection"));
        EXPECT_FALSE(box(*page, "m_lockSelection").icon().isNull()) << "the padlock tile of the main strip";
        EXPECT_FALSE(helpLabelVisible(*page));
        if (c.lock && !c.hover) {
            page->resize(page->sizeHint().expandedTo(QSize(560, 340)));
            saveNavigationPageScreenshot(*page, QStringLiteral("NavigationOptionsDialog-defaults"));
        }
    }
    EXPECT_TRUE(actions.refreshes.empty());
}

TEST_F(NavigationOptionsDialogTest, TwoTogglesWithinTheDelayApplyOnceWithTheFinalStates)
{
    // The second toggle comes 300 ms after the first; 600 ms after the
    // first nothing is applied yet, 500 ms after the second the page
    // writes both switches once and refreshes the window's actions once.
    // The record is set against the boxes behind the page's back, so a
    // write of either switch shows.
    struct Case
    {
        const char* first;
        const char* second;
        bool lock;
        bool hover;
    };
    const Case cases[] = {
        {"m_enableHover", "m_enableHover", true, false},
        {"m_lockSelection", "m_enableHover", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", then " << c.second);
        options().lockSelection2 = true;
        options().enableHoverCursor = false;
        std::unique_ptr<NavigationOptionsDialog> page = openPage();
        options().lockSelection2 = !c.lock;
        options().enableHoverCursor = !c.hover;
        actions.refreshes.clear();

        QCheckBox& first = box(*page, c.first);
        QTest::mouseClick(&first, Qt::LeftButton, Qt::NoModifier, first.rect().center());
        EXPECT_TRUE(page->isModified());
        // Time itself: the second toggle comes within the apply delay.
        QTest::qWait(300);
        QCheckBox& second = box(*page, c.second);
        QTest::mouseClick(&second, Qt::LeftButton, Qt::NoModifier, second.rect().center());
        const qint64 lastToggle = actions.clock.elapsed();
        // Time itself is tested: no refresh before the delay after the last toggle.
        QTest::qWait(300);
        // A machine that stalled past the delay proves nothing here.
        if (actions.clock.elapsed() - lastToggle < 450) {
            EXPECT_TRUE(actions.refreshes.empty());
            EXPECT_EQ(options().lockSelection2, !c.lock);
            EXPECT_EQ(options().enableHoverCursor, !c.hover);
        }

        ASSERT_TRUE(waitFor([&] { return !actions.refreshes.empty(); }));
        ASSERT_EQ(actions.refreshes.size(), 1u);
        const NavigationPageActions::Refresh& refresh = actions.refreshes.front();
        EXPECT_EQ(refresh.lock, c.lock);
        EXPECT_EQ(refresh.hover, c.hover);
        // A coarse timer may fire up to 5 % early, and the clock is read
        // just after the click; a count begun at the first toggle would
        // have ended about 200 ms after the second.
        EXPECT_GE(refresh.atMs - lastToggle, 450);
        EXPECT_EQ(options().lockSelection2, c.lock);
        EXPECT_EQ(options().enableHoverCursor, c.hover);
        // The page keeps its flag: its OnOK never clears it.
        EXPECT_TRUE(page->isModified());
        EXPECT_FALSE(helpLabelVisible(*page));
    }
}

TEST_F(NavigationOptionsDialogTest, OnOKWritesBothSwitchesAndRefreshesEvenWhenNothingChanged)
{
    std::unique_ptr<NavigationOptionsDialog> page = openPage();
    options().lockSelection2 = false;
    options().enableHoverCursor = true;

    page->OnOK(); // as the sheet does when it closes
    EXPECT_TRUE(options().lockSelection2);
    EXPECT_FALSE(options().enableHoverCursor);
    ASSERT_EQ(actions.refreshes.size(), 1u);
    EXPECT_FALSE(page->isModified());

    // Every run writes and refreshes again.
    options().enableHoverCursor = true;
    page->OnOK();
    EXPECT_FALSE(options().enableHoverCursor);
    EXPECT_EQ(actions.refreshes.size(), 2u);

    // Without a main window the switches are still written.
    ActionsHost::set(nullptr);
    options().lockSelection2 = false;
    page->OnOK();
    EXPECT_TRUE(options().lockSelection2);
    EXPECT_EQ(actions.refreshes.size(), 2u);
    EXPECT_FALSE(helpLabelVisible(*page));
}

} // namespace
