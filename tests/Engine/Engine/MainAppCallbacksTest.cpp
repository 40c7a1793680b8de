// What the engine asks of the application through MainApp: the layout
// update that ends an update of level 3, and the new document a recording
// goes into when no open session can take it.
#include "Support/SilentMainApp.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Support/EngineTestSupport.h"
#include "Ui/MainApp.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The application's side, recorded: every layout update with its texts and
// every new-document request, which runs newDocumentAction when set.
class RecordingMainApp : public MainApp
{
public:
    struct Layout
    {
        std::string reason;
        std::string source;
        int32_t line;
    };

    void updateLayout(const char* reason, const char* source, int32_t line) override
    {
        layouts.push_back({reason ? reason : "", source ? source : "", line});
    }
    void newDocument() override
    {
        ++newDocuments;
        if (newDocumentAction)
            newDocumentAction();
    }
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}

    std::vector<Layout> layouts;
    int newDocuments = 0;
    std::function<void()> newDocumentAction;
};

// Only what every application must answer: the rest keeps its defaults.
using MinimalMainApp = SilentMainApp;

class MainAppCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        handle->setMainApp(&app);
    }

    void TearDown() override
    {
        handle->setMainApp(nullptr);
        handle.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    RecordingMainApp app;
};
}

TEST_F(MainAppCallbacksTest, OnlyAnUpdateOfLevelThreeEndsInOneLayoutUpdateWithItsReason)
{
    handle->createFileSession(true, nullptr);   // updates are committed for an active session
    struct Case
    {
        int32_t level;
        size_t layouts;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {3, 1}};
    for (const Case& c : cases) {
        app.layouts.clear();
        handle->requestUpdate(c.level);
        ASSERT_EQ(app.layouts.size(), c.layouts) << "level " << c.level;
    }
    EXPECT_EQ(app.layouts.front().reason, "update level 3");
    EXPECT_FALSE(app.layouts.front().source.empty());

    // While updates are held back, a later lower level does not lower the
    // pending one: the layout update comes once, when they are let go.
    app.layouts.clear();
    handle->setUpdatesSuspended(true);
    handle->requestUpdate(3);
    handle->requestUpdate(2);
    EXPECT_TRUE(app.layouts.empty());
    handle->setUpdatesSuspended(false);
    EXPECT_EQ(app.layouts.size(), 1u);

    // Without an application the update still commits.
    handle->setMainApp(nullptr);
    handle->requestUpdate(3);
    EXPECT_EQ(app.layouts.size(), 1u);
}

TEST_F(MainAppCallbacksTest, ARecordingWithoutAFittingSessionGoesIntoTheApplicationsNewDocument)
{
    struct Case
    {
        const char* what;
        bool withApp;
        bool appOpensDocument;
        bool fittingSessionExists;
        int newDocuments;
        int32_t sessionsAdded;
    };
    const Case cases[] = {
        {"the application opens a document", true, true, false, 1, 1},
        {"the application has no window to open one", true, false, false, 1, 1},
        {"no application", false, false, false, 0, 1},
        {"an empty session can take the recording", true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        auto own = EngineTestSupport::makeEngine(dir.path());
        RecordingMainApp application;
        FileSession* opened = nullptr;
        if (c.appOpensDocument)
            application.newDocumentAction = [&] { opened = own->createFileSession(true, nullptr); };
        own->setMainApp(c.withApp ? &application : nullptr);
        FileSession* fitting = c.fittingSessionExists ? own->createFileSession(false, nullptr) : nullptr;
        const int32_t before = own->getFileSessionCount();

        FileSession* session = own->getRecordingFileSession();
        ASSERT_NE(session, nullptr) << c.what;
        EXPECT_EQ(session, own->getActiveFileSession()) << c.what;
        EXPECT_EQ(application.newDocuments, c.newDocuments) << c.what;
        EXPECT_EQ(own->getFileSessionCount(), before + c.sessionsAdded) << c.what;
        if (opened) {
            EXPECT_EQ(session, opened) << c.what;
        }
        if (fitting) {
            EXPECT_EQ(session, fitting) << c.what;
        }
        own->setMainApp(nullptr);
    }
}

TEST(MainAppDefaultsTest, WithoutAMainWindowTheOperationsDoNothingAndAnswerNo)
{
    MinimalMainApp app;
    app.updateLayout("reason", "source", 1);
    app.newDocument();
    app.playerThreadEnded(0);
    app.emptyNotification();
    app.updateAcceleratorTable();
    app.setContinuousRendering(true);
    EXPECT_TRUE(app.constantTrueQuery());
    EXPECT_FALSE(app.popupMenuAtWindow(5, QPoint(10, 10), true));
    EXPECT_FALSE(app.popupMenuAtWidget(5, QPoint(10, 10), nullptr, true));
    EXPECT_TRUE(app.getProgramFolder().isEmpty());
}
