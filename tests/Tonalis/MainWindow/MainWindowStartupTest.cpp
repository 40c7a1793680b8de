/*
 * Tests what the main window shows at the start of a run: the welcome dialog of a first start and
 * the message about recordings left by a run that died. The welcome dialog blocks its caller, so
 * the tests run such calls under timers that note the dialog and close it. For the recordings,
 * takes are planted in the engine's recording folder before the engine is initialised; the engine
 * then moves or keeps them, and the window only reports the result in a box that does not block.
 * Settings, engine and data folder belong to the fixture.
 */
#include "Audio/RecordingRecovery.h"
#include "Dialogs/WelcomeDialogLumo.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "MainWindowTestSupport.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "TestSupport.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {


// Notes the URLs the desktop is asked to open instead of opening them.
class FileUrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Qt calls the handler by its slot name, "open", which is why this class needs Q_OBJECT and
    // the file includes its own moc output at the end.
    FileUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler is registered for the whole application and must not outlive this object.
    ~FileUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

void saveStartupShot(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    widget.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowStartup-") + name + QStringLiteral(".png"));
}

// What a modal dialog run during a call looked like; it is closed at once.
struct ModalSeen
{
    bool welcome = false;
    // Kept only to compare addresses; it stays null when no welcome dialog was seen.
    QWidget* parent = nullptr;
    bool modal = false;
};

// Runs call; a welcome dialog it runs is noted and rejected. A dialog that
// stays up is closed after 10 s so the test cannot hang.
template <typename Call>
ModalSeen runClosingWelcome(Call call)
{
    ModalSeen seen;
    QTimer poll;
    // call() blocks in the dialog's own event loop, and that loop delivers these timeouts. With no
    // modal widget up, the cast gives null and the tick does nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<WelcomeDialogLumo*>(modal)) {
            // The dialog is read before reject(), since call() may destroy it as soon as its run
            // ends.
            seen.welcome = true;
            seen.parent = dialog->parentWidget();
            seen.modal = dialog->isModal();
            dialog->reject();
        }
    });
    poll.start(20);
    QTimer guard;
    // Catches a modal widget that the poll does not recognise, such as a message box. If call()
    // returns sooner, the timer goes with this function and never fires.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(10000);
    call();
    return seen;
}

} // namespace

using MainWindowTestSupport::TestMainWindow;

// A settings store, runtime folder and engine of the test's own (the main
// window fixture's), and a user data folder of its own for recovered takes.
class MainWindowStartupTest : public MainWindowTestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Made after the base SetUp, because the folder lies inside the fixture's temporary
        // directory.
        data.emplace(dir.filePath(QStringLiteral("data")));
    }

    void TearDown() override
    {
        // The engine goes first, while the user data folder it works with is still set up.
        engine.reset();
        data.reset();
        MainWindowFixture::TearDown();
    }

    // Puts frames-long takes into the recording folder, as a run that died
    // leaves them, and starts the engine, which keeps them.
    void startWithTakes(const std::vector<int>& frames)
    {
        // In a store's folder, as a run leaves them.
        const QString temp = engine->getDeviceOptionsManager().getRecordingTempPath() + QStringLiteral("store00001/");
        ASSERT_TRUE(QDir().mkpath(temp));
        ASSERT_TRUE(markRecordingStoreFolder(temp));
        for (size_t i = 0; i < frames.size(); ++i) {
            // Mono 16-bit files at 44100 Hz, so 4410 frames last a tenth of a second. They are
            // named take0.wav, take1.wav and so on.
            ASSERT_TRUE(AudioTestSupport::writeSoundFile(
                temp + QStringLiteral("take%1.wav").arg(i), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                AudioTestSupport::makeSignal(frames[i], 1, 3 + uint32_t(i))));
        }
        // Recovery happens in here, so the takes must already be in place. An empty list simply
        // starts the engine with nothing to recover.
        engine->getImplementation()->initializeEngine();
    }

    // Finds the boxes by object name among the window's descendants. A closed box is still found
    // until its deferred delete has run.
    static std::vector<QMessageBox*> recoveredBoxes(QWidget& window)
    {
        std::vector<QMessageBox*> boxes;
        for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("RecoveredRecordingsMessage")))
            boxes.push_back(box);
        return boxes;
    }

    // Optional so that SetUp can create it once the base fixture is ready and TearDown can end it
    // at a chosen moment.
    std::optional<UserDataFolder> data;
};

// The install value decides about the welcome: absent or 1 shows it, 0 does not, whatever build
// number is stored. Afterwards the store must hold 0 and the number of this build in each case,
// even where 4100 stood before.
TEST_F(MainWindowStartupTest, OnlyAFirstStartShowsTheWelcomeAndEveryStartMarksThisBuild)
{
    struct Case
    {
        const char* name;
        QVariant install;      // invalid: the key is absent
        QVariant buildNumber;
        bool autoStartRecording;
        bool welcome;
    };
    const Case cases[] = {
        {"fresh store", {}, {}, false, true},
        {"install set again", 1, 4202, false, true},
        // The first start is for the layout even when recording is asked for.
        {"fresh store, recording asked for", {}, {}, true, true},
        {"done before by this build", 0, 4202, false, false},
        {"done before by another build", 0, 4100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block ends this object, and its destructor writes the changes out before the
            // window reads the store.
            QSettings settings;
            settings.clear();
            if (c.install.isValid())
                settings.setValue(QStringLiteral("Settings/Install"), c.install);
            if (c.buildNumber.isValid())
                settings.setValue(QStringLiteral("Settings/BuildNumber"), c.buildNumber);
        }
        // Recording needs an input device the test has not: only the first
        // start's case asks for it.
        engine->getOptions().autoStartRecording = c.autoStartRecording;
        TestMainWindow window;
        bool result = false;
        // Rejecting the dialog does not count as a failed start: the result must be true with or
        // without it.
        const ModalSeen seen = runClosingWelcome([&] { result = window.processStartupOptions(); });
        EXPECT_TRUE(result);
        EXPECT_EQ(seen.welcome, c.welcome);
        if (c.welcome) {
            EXPECT_EQ(seen.parent, &window);
            EXPECT_TRUE(seen.modal);
        }
        EXPECT_FALSE(engine->hasActiveFileSession()) << "nothing was recorded into a new session";
        QSettings after;
        // Compared as text, since a store may give a number back as a string.
        EXPECT_EQ(after.value(QStringLiteral("Settings/Install")).toString(), "0");
        EXPECT_EQ(after.value(QStringLiteral("Settings/BuildNumber")).toString(), "4202");
        // The cases share one engine, so the option must not carry over into the next.
        engine->getOptions().autoStartRecording = false;
    }
}

TEST_F(MainWindowStartupTest, TheWelcomeCommandRunsTheDialogOverTheWindow)
{
    TestMainWindow window;
    const ModalSeen seen = runClosingWelcome([&] { window.ShowWelcomeDialog(); });
    EXPECT_TRUE(seen.welcome);
    EXPECT_EQ(seen.parent, &window);
    EXPECT_TRUE(seen.modal);
    // A dialog left behind as a child would pile up with each use of the command.
    EXPECT_TRUE(window.findChildren<WelcomeDialogLumo*>().isEmpty()) << "the dialog ends with its run";
}

TEST_F(MainWindowStartupTest, RecoveredRecordingsAreToldOnceWithHowManyAndWhere)
{
    struct Case
    {
        const char* name;
        std::vector<int> takes;
        QString text;
    };
    const Case cases[] = {
        {"one take", {4410}, "1 recording of a run that did not end normally was saved in the folder:"},
        {"two takes", {4410, 100}, "2 recordings of a run that did not end normally were saved in the folder:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old engine is gone before the new one starts on the same folder. A fresh engine for
        // each case also keeps the takes of the first case out of the second one's count.
        engine.reset();
        engine = EngineTestSupport::makeEngine(dir.path());
        startWithTakes(c.takes);
        // A reference into the engine, valid because this engine stays until the next case begins.
        const std::vector<RecoveredRecording>& kept = engine->getRecoveredRecordings();
        ASSERT_EQ(kept.size(), c.takes.size());

        TestMainWindow window;
        window.resize(800, 500);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.showRecoveredRecordingsMessage();
        std::vector<QMessageBox*> boxes = recoveredBoxes(window);
        ASSERT_EQ(boxes.size(), 1u);
        QMessageBox* box = boxes.front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(box->windowTitle(), "Recovered Recordings");
        EXPECT_EQ(box->text(), c.text);
        // The box names a single folder, taken here from the first take; the loop below checks
        // that the other takes lie there too.
        const QString folder = QFileInfo(kept.front().path).absolutePath();
        EXPECT_EQ(box->informativeText(), QDir::toNativeSeparators(folder));
        EXPECT_TRUE(folder.startsWith(dir.filePath(QStringLiteral("data")))) << folder.toStdString();
        for (const RecoveredRecording& take : kept) {
            EXPECT_EQ(QFileInfo(take.path).absolutePath(), folder);
            EXPECT_TRUE(QFileInfo::exists(take.path)) << take.path.toStdString();
        }
        // The window goes on working while the box is up.
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Turns a case name into a file name: "one take" is saved as
        // MainWindowStartup-one_take.png.
        saveStartupShot(*box, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));

        // Told once: a second call shows nothing more.
        window.showRecoveredRecordingsMessage();
        EXPECT_EQ(recoveredBoxes(window).size(), 1u);

        // In place before the click, so that no real file manager opens during the test.
        FileUrlRecorder browser;
        auto* open = box->findChild<QPushButton*>(QStringLiteral("OpenFolderButton"));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), "&Open Folder");
        // Becomes null when the box is deleted, so the wait below never touches a dead box.
        QPointer<QMessageBox> watched(box);
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_EQ(browser.opened.size(), 1u);
        // Both sides are cleaned so that a trailing slash makes no difference.
        EXPECT_EQ(QDir::cleanPath(browser.opened.front().toLocalFile()), QDir::cleanPath(folder));
        // The box goes with its close.
        (void)QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 10000);
        EXPECT_TRUE(watched.isNull() || !watched->isVisible());
        // Runs a pending deleteLater(), after which the window must have no such child left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(recoveredBoxes(window).empty());
    }
}

TEST_F(MainWindowStartupTest, TakesThatCouldNotBeRecoveredAreToldWithWhereTheyAreAndWhy)
{
    // A file where the folder of recovered takes would be made.
    const QString blocked = withoutTrailingBackslash(AppEngine::getRecoveredRecordingsFolder());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).absolutePath()));
    {
        QFile file(blocked);
        // Leaving the block closes the file. With a file of that name in the way, the folder
        // cannot be created and the recovery fails.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    startWithTakes({4410});
    EXPECT_TRUE(engine->getRecoveredRecordings().empty());
    const std::vector<UnrecoveredRecording>& left = engine->getUnrecoveredRecordings();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(left.front().path)) << "the take stays where it was";

    TestMainWindow window;
    window.resize(800, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showRecoveredRecordingsMessage();
    const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>(QStringLiteral("UnrecoveredRecordingsMessage"));
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->windowTitle(), "Recordings Not Recovered");
    EXPECT_EQ(box->text(), "1 recording of a run that did not end normally could not be saved to the folder:");
    const QString details = box->informativeText();
    // The text must name the folder that could not be used, the place where the take still lies
    // and the engine's reason. Each is looked for separately, so the wording around them may
    // change.
    EXPECT_TRUE(details.contains(QDir::toNativeSeparators(blocked))) << details.toStdString();
    EXPECT_TRUE(details.contains(QDir::toNativeSeparators(left.front().path))) << details.toStdString();
    EXPECT_TRUE(details.contains(left.front().reason)) << details.toStdString();
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_TRUE(recoveredBoxes(window).empty()) << "nothing was recovered";
    saveStartupShot(*box, QStringLiteral("not_recovered"));
    // The box is still open here, so a second one would show up in the count.
    window.showRecoveredRecordingsMessage();
    EXPECT_EQ(window.findChildren<QMessageBox*>(QStringLiteral("UnrecoveredRecordingsMessage")).size(), 1)
        << "told once";
    box->close();
}

TEST_F(MainWindowStartupTest, NothingRecoveredTellsNothing)
{
    // The store folder is created but holds no takes.
    startWithTakes({});
    ASSERT_TRUE(engine->getRecoveredRecordings().empty());
    TestMainWindow window;
    window.showRecoveredRecordingsMessage();
    EXPECT_TRUE(recoveredBoxes(window).empty());
}

#include "MainWindowStartupTest.moc"
