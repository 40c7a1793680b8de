// The application's callbacks that end in the main window: what each does
// with a window, and that each does nothing (or answers false) without one.
#include "Engine/AppEngine.h"
#include "MarkerDock/LocateFileDialog.h"
#include "MainWindow/MainWindow.h"
#include "Markers/FileMarker.h"
#include "Platform/LogFile.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/FileSession.h"
#include "Shell/QuillonApp.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "TestSupport.h"
#include "Tonalis/MainWindow/MainMenuTestSupport.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main window with its actions and menus built as its initialisation
// builds them, a record of the files it was asked to open and of its
// new-document command, and a way to hand it a GL area.
class CallsTestWindow : public MainWindow
{
public:
    // Runs the set-up steps straight away, so getContextMenuFromID and getActionFromID have
    // something to return even in a test that does not show the window.
    CallsTestWindow()
    {
        createActions();
        createMenus();
        connectActions();
        retranslateUi();
    }

    // Takes the place of the real opening. The path is noted before the answer is given, so a
    // refused open can be seen too: with openSucceeds false, opened still grows by the path and
    // the caller gets false.
    bool openFileByPath(const QString& path) override
    {
        opened.push_back(path);
        return openSucceeds;
    }
    void OnFileNew() override { ++newDocuments; }
    // Puts the area straight into glWindow, in place of the window's start-up work. The window
    // does not take it over: the test that uses this deletes the area itself and then expects
    // getGlArea to give null.
    void setGlArea(MultiOpenGLMdiParentWindow* area) { glWindow = area; }

    std::vector<QString> opened;
    bool openSucceeds = true;
    int newDocuments = 0;

protected:
    // Shown for the pop-ups only: the start-up signal of a first show is
    // process-wide and belongs to its own tests.
    void showEvent(QShowEvent* event) override { QMainWindow::showEvent(event); }
};

bool contains(const std::vector<int>& entries, int id)
{
    return std::find(entries.begin(), entries.end(), id) != entries.end();
}

// Hidden, not closed: a close would count as the last window's and end
// the event loop of whatever runs next.
void closePopups()
{
    // Asks again after each hide, since hiding one pop-up can leave another active, such as a menu
    // below its submenu. The loop ends at once if none was open.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->hide();
    QCoreApplication::processEvents();
}

void savePopupScreenshot(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    saveTestScreenshot(widget, name);
}

// Answers the locate-file dialog and the question after it as they come:
// the dialog with `locate` (null: Cancel), a question box by `button`.
class LocateAnswers
{
public:
    // Has to be created before the call that opens the dialog. That call does not return until the
    // dialog is answered, so the answer has to come from a timer that fires inside the dialog's
    // own event loop. The button matters where a question follows; the default No suits the tests
    // that expect none.
    explicit LocateAnswers(std::function<void(LocateFileDialog&)> locate,
                           QMessageBox::StandardButton button = QMessageBox::No)
        : locate(std::move(locate)), button(button)
    {
        timer.setInterval(20);
        // The lambda holds this, and the timer is a member: when the object goes, the timer goes
        // with it and no poll can follow. Ending the scope of a LocateAnswers is therefore what
        // stops it from answering later dialogs.
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    int dialogs = 0;
    QStringList questions;

private:
    void poll()
    {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget || widget == answered)
            return;
        // Noted before the answer is given, because accept or click may run further events and
        // bring another poll while the same dialog is still active. Without it one dialog could be
        // counted and answered twice.
        answered = widget;
        if (auto* dialog = qobject_cast<LocateFileDialog*>(widget)) {
            ++dialogs;
            if (locate)
                locate(*dialog);
            else
                dialog->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            questions << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        }
    }

    std::function<void(LocateFileDialog&)> locate;
    QMessageBox::StandardButton button;
    QTimer timer;
    // A guarded pointer, so it turns null when the dialog is destroyed. A plain one could match a
    // later dialog made at the same address, which would then stay unanswered and block the call.
    QPointer<QWidget> answered;
};

} // namespace

TEST(QuillonAppWindowCallsTest, WithoutAWindowNothingHappensAndEveryQuestionIsAnsweredNo)
{
    const QuillonAppWindowCalls calls(nullptr);
    QWidget widget;
    FileMarker marker;
    marker.fileId = 1;
    // Starts as true on purpose: the openMarkerFile row returns the answer or this flag, so it is
    // false only if the call answers false and also sets the flag to false.
    bool opened = true;
    struct Case
    {
        const char* call;
        std::function<bool()> answer;
    };
    // Each row wraps its call into a function that answers bool. The calls without a result return
    // a plain false, so for them the row checks that the call comes back and leaves no pop-up or
    // modal dialog behind.
    const Case cases[] = {
        {"popupMenu", [&] { return calls.popupMenu(ContextMenuID::FrequencyScaleRulerContext, QPoint(50, 50), true); }},
        {"popupMenuAtWidget",
         [&] { return calls.popupMenuAtWidget(ContextMenuID::WaveformContext, QPoint(5, 5), &widget, false); }},
        {"openDocumentFile", [&] { return calls.openDocumentFile(QStringLiteral("/tmp/take.wav")); }},
        {"openMarkerFile", [&] { return calls.openMarkerFile(marker, opened) || opened; }},
        {"updateLayout", [&] { calls.updateLayout("test", "QuillonAppWindowCallsTest", __LINE__); return false; }},
        {"newDocument", [&] { calls.newDocument(); return false; }},
        {"updateAcceleratorTable", [&] { calls.updateAcceleratorTable(); return false; }},
        {"setContinuousRendering", [&] { calls.setContinuousRendering(true); return false; }},
        {"loadFile", [&] { calls.loadFile(QStringLiteral("/tmp/take.wav")); return false; }},
        {"processStartupOptions", [&] { calls.processStartupOptions(); return false; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.call);
        EXPECT_FALSE(row.answer());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    closePopups();
}

TEST(QuillonAppWindowCallsTest, FileLoaderOpensDocumentsButNoSettingsOrPresetFiles)
{
    CallsTestWindow window;
    const QuillonAppWindowCalls calls(&window);
    struct Case
    {
        const char* name;
        bool opens;
    };
    // The ending decides, in upper or lower case alike: ".tn" and ".tni" are passed over, whatever
    // folder they lie in. "take.tn.wav" opens because its last ending is ".wav", "notes.tnx"
    // because its ending is a longer one, and "tn" because it has no dot.
    const Case cases[] = {
        {"x.TN", false},
        {"y.tni", false},
        {"/home/user/Profiles/Mine.Tn", false},
        {"/home/user/presets/Voice.TNI", false},
        {"/home/user/take.wav", true},
        {"/home/user/take.tn.wav", true},
        {"/home/user/notes.tnx", true},
        {"/home/user/tn", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // One window serves all rows, so the record is emptied first; otherwise a path from an
        // earlier row would be counted here.
        window.opened.clear();
        calls.loadFile(QString::fromUtf8(row.name));
        if (row.opens) {
            ASSERT_EQ(window.opened.size(), 1u);
            EXPECT_EQ(window.opened.front(), QString::fromUtf8(row.name));
        } else {
            EXPECT_TRUE(window.opened.empty());
        }
    }
}

TEST(QuillonAppWindowCallsTest, DocumentsAndNewDocumentsGoToTheWindow)
{
    CallsTestWindow window;
    const QuillonAppWindowCalls calls(&window);
    // The window's own answer has to come back unchanged, so both answers are tried with the same
    // path.
    for (bool succeeds : {true, false}) {
        window.openSucceeds = succeeds;
        EXPECT_EQ(calls.openDocumentFile(QStringLiteral("/data/take.wav")), succeeds);
    }
    EXPECT_EQ(window.opened, (std::vector<QString>{QStringLiteral("/data/take.wav"), QStringLiteral("/data/take.wav")}));
    calls.newDocument();
    EXPECT_EQ(window.newDocuments, 1);
}

TEST(QuillonAppWindowCallsTest, RulerEntriesFollowTheFlagOfEachPopup)
{
    CallsTestWindow window;
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QuillonAppWindowCalls calls(&window);
    QMenu* rulerMenu = window.getContextMenuFromID(ContextMenuID::FrequencyScaleRulerContext);
    ASSERT_NE(rulerMenu, nullptr);
    QAction* frequencyDelete = window.getActionFromID(ActionID::ID_FREQSCALE_DELETERULER);
    QAction* amplitudeDelete = window.getActionFromID(ActionID::ID_AMPLITUDESCALE_DELETERULER);
    ASSERT_NE(frequencyDelete, nullptr);
    ASSERT_NE(amplitudeDelete, nullptr);
    // Makes sure the entry is in this menu at all, so that its absence later on comes from the
    // flag.
    ASSERT_TRUE(rulerMenu->actions().contains(frequencyDelete));

    // On, off, on again: a pop-up never keeps what the one before showed.
    const QPoint at = window.mapToGlobal(QPoint(200, 150));
    for (bool showDelete : {true, false, true, false}) {
        SCOPED_TRACE(showDelete ? "with the delete entries" : "without them");
        ASSERT_TRUE(calls.popupMenu(ContextMenuID::FrequencyScaleRulerContext, at, showDelete));
        // popup returns at once: the menu is up while this goes on.
        EXPECT_EQ(QApplication::activePopupWidget(), rulerMenu);
        EXPECT_EQ(frequencyDelete->isVisible(), showDelete);
        EXPECT_EQ(amplitudeDelete->isVisible(), showDelete);
        EXPECT_EQ(contains(effectiveEntries(rulerMenu), ActionID::ID_FREQSCALE_DELETERULER), showDelete);
        savePopupScreenshot(*rulerMenu, showDelete ? QStringLiteral("QuillonAppPopup-withDeleteRuler")
                                              : QStringLiteral("QuillonAppPopup-withoutDeleteRuler"));
        // Closed before the next round: the same QMenu object is used each time, so one left open
        // would satisfy the check for the active pop-up by itself.
        closePopups();
    }
}

TEST(QuillonAppWindowCallsTest, PopupsOpenAtTheirScreenPointAndOnlyForKnownMenus)
{
    CallsTestWindow window;
    window.resize(640, 480);
    // A child with a place of its own in the window. The point is given in this widget's
    // coordinates, so (30, 40) has to be mapped through it and not through the window.
    auto* content = new QWidget(&window);
    window.setCentralWidget(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QuillonAppWindowCalls calls(&window);

    QMenu* waveformMenu = window.getContextMenuFromID(ContextMenuID::WaveformContext);
    ASSERT_NE(waveformMenu, nullptr);
    const QPoint inWidget(30, 40);
    ASSERT_TRUE(calls.popupMenuAtWidget(ContextMenuID::WaveformContext, inWidget, content, false));
    EXPECT_EQ(QApplication::activePopupWidget(), waveformMenu);
    EXPECT_EQ(waveformMenu->geometry().topLeft(), content->mapToGlobal(inWidget));
    savePopupScreenshot(*waveformMenu, QStringLiteral("QuillonAppPopup-waveformAtWidget"));
    closePopups();

    const QPoint at = window.mapToGlobal(QPoint(100, 100));
    // Ids that name no menu: a negative one, the count itself, and 100. Both calls answer false
    // for them, although the point and the widget are good.
    for (int menu : {-1, ContextMenuID::contextMenuCount, 100}) {
        SCOPED_TRACE(menu);
        EXPECT_FALSE(calls.popupMenu(menu, at, true));
        EXPECT_FALSE(calls.popupMenuAtWidget(menu, QPoint(1, 1), content, true));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // Here the menu is known and the widget is missing: with nothing to map the point through, the
    // answer is false as well.
    EXPECT_FALSE(calls.popupMenuAtWidget(ContextMenuID::WaveformContext, inWidget, nullptr, false));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    closePopups();
}

// Gives a test an engine over a temporary folder and a window made after it. The window registers
// with the engine, so it is created later and reset earlier. The engine pointer is borrowed from
// handle and must not be used once handle is reset. dir is declared first and so destroyed last,
// after what works in it.
class QuillonAppWindowCallsEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        window = std::make_unique<CallsTestWindow>();
    }

    void TearDown() override
    {
        // The window leaves the engine it registered with before it goes.
        window.reset();
        handle.reset();
    }

    // Writes 4410 samples of one channel at 44100 per second, a tenth of a second of sound, and
    // returns the full path. The check is an EXPECT because ASSERT needs a function that returns
    // void.
    QString writeWav(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                     AudioTestSupport::makeSignal(4410, 1, 3)));
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    std::unique_ptr<CallsTestWindow> window;
};

TEST_F(QuillonAppWindowCallsEngineTest, ContinuousRenderingReachesTheGlAreaOnlyWhileItExists)
{
    const QuillonAppWindowCalls calls(window.get());
    // No GL area yet (before the window's start-up work): nothing to reach.
    calls.setContinuousRendering(true);

    auto* area = new MultiOpenGLMdiParentWindow(&handle->getPaneLayout());
    window->setGlArea(area);
    // On, off and on again, so a call that ignored its argument or worked just once would show.
    for (bool on : {true, false, true}) {
        calls.setContinuousRendering(on);
        EXPECT_EQ(area->isContinuousRendering(), on);
    }
    // Gone: the guarded pointer is empty and the call does nothing (the
    // sanitizer would report a touch of the deleted area).
    delete area;
    EXPECT_EQ(window->getGlArea(), nullptr);
    calls.setContinuousRendering(false);
    calls.setContinuousRendering(true);
}

TEST_F(QuillonAppWindowCallsEngineTest, MarkerFilesAreActivatedWhenOpenAndOpenedFromDiskOtherwise)
{
    const QuillonAppWindowCalls calls(window.get());
    ASSERT_TRUE(handle->openMarkerDatabase(QFile::encodeName(dir.filePath(QStringLiteral("markers.db")))));

    // Two open sessions; the second is active.
    FileSession* first = engine->createFileSession(false, nullptr);
    ASSERT_TRUE(first->openFile(writeWav(QStringLiteral("first.wav")), nullptr));
    FileSession* second = engine->createFileSession(false, nullptr);
    ASSERT_TRUE(second->openFile(writeWav(QStringLiteral("second.wav")), nullptr));
    engine->setActiveFileSession(second, false);
    ASSERT_EQ(handle->getActiveFileSession(), second);
    const int64_t firstId = first->getDatabaseFileId();
    // A marker names its file by id alone, so the two sessions must differ in it for the rows
    // below to tell them apart.
    ASSERT_NE(firstId, second->getDatabaseFileId());

    const QString onDisk = writeWav(QStringLiteral("closed.wav"));
    const QString missing = dir.filePath(QStringLiteral("moved away.wav"));
    FileMarkerData& list = handle->getFileMarkerData();
    list.fileInfos[firstId] = FileMarkerFileInfo(QStringLiteral("first.wav"), first->getFilePath(), 1.0 / 44100,
                                                 4410, true);
    list.fileInfos[900] = FileMarkerFileInfo(QStringLiteral("closed.wav"), onDisk, 1.0 / 44100, 4410, false);
    list.fileInfos[901] = FileMarkerFileInfo(QStringLiteral("moved away.wav"), missing, 1.0 / 44100, 4410, false);
    // An entry that says open, but no session has its file any more.
    list.fileInfos[902] = FileMarkerFileInfo(QStringLiteral("gone.wav"), onDisk, 1.0 / 44100, 4410, true);

    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    LogFile::instance()->open(logPath, 3, true);
    struct Case
    {
        const char* what;
        int64_t fileId;
        bool windowOpens;
        bool result;
        bool opened;
        std::vector<QString> asked;
    };
    // The entry's open flag is followed first: 902 lies at a path that exists, yet it says open
    // and no session has it, so the answer is false and the disk is not tried. The cancelled
    // search for 901 and the refused open of 900 also answer false, but both still set opened to
    // true.
    const Case cases[] = {
        {"open in a session", firstId, true, true, false, {}},
        {"on disk", 900, true, true, true, {onDisk}},
        {"on disk, the window fails", 900, false, false, true, {onDisk}},
        {"missing from its place", 901, true, false, true, {}},
        {"said open, no session", 902, true, false, false, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        window->opened.clear();
        window->openSucceeds = row.windowOpens;
        // Makes second active again, since the row that finds first in a session switches to it;
        // the last check of the loop relies on this start.
        engine->setActiveFileSession(second, false);
        ASSERT_EQ(handle->getActiveFileSession(), second);
        FileMarker marker;
        marker.fileId = row.fileId;
        // Starts as the opposite of what is expected, so the call has to write the flag in each
        // row to pass.
        bool opened = !row.opened;
        // A missing file asks where it went: cancelled here.
        LocateAnswers cancel(nullptr);
        EXPECT_EQ(calls.openMarkerFile(marker, opened), row.result);
        EXPECT_EQ(cancel.dialogs, row.fileId == 901 ? 1 : 0);
        EXPECT_EQ(opened, row.opened);
        EXPECT_EQ(window->opened, row.asked);
        EXPECT_EQ(handle->getActiveFileSession() == first, row.fileId == firstId);
    }
    LogFile::resetForTesting();
    const QStringList failures = readLogEntries(logPath).filter(QStringLiteral("through FileMarkerListCtrl"));
    // Of the five rows one leaves this entry: the one where the file is on disk and the window
    // refuses it. The cancelled search and the lost session leave none.
    ASSERT_EQ(failures.size(), 1) << readLogEntries(logPath).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(failures.front().contains(QStringLiteral("Failed to open file ") + onDisk)) << failures.front().toStdString();
}

// A marker's file that moved: the user names its new place (the database
// takes it on and the window opens it there) or deletes its markers after a
// second question.
TEST_F(QuillonAppWindowCallsEngineTest, AMovedMarkerFileIsLocatedOrItsMarkersDeleted)
{
    const QuillonAppWindowCalls calls(window.get());
    ASSERT_TRUE(handle->openMarkerDatabase(QFile::encodeName(dir.filePath(QStringLiteral("markers.db")))));
    MarkerDatabase& database = handle->getMarkerDatabase();
    FileMarkerData& list = handle->getFileMarkerData();

    // Registers a stored file at a place it has left.
    auto registerMoved = [&](const QString& name) {
        const QString oldPath = dir.filePath(name);
        // The save fills in the id: it goes in as -1 and has to come back as 0 or more. The same
        // id is then the key in the list, because it is all that the marker given to
        // openMarkerFile says about its file.
        int64_t id = -1;
        FileMarkerData stored;
        database.saveFileAndMarkers(id, oldPath, 44100, 4410, QString(), stored);
        EXPECT_GE(id, 0);
        list.fileInfos[id] = FileMarkerFileInfo(name, oldPath, 1.0 / 44100, 4410, false);
        return id;
    };
    auto setNewLocation = [](const QString& path) {
        // path is captured by value: the returned function runs later, from the timer, when the
        // reference parameter may no longer be valid.
        return [path](LocateFileDialog& dialog) {
            dialog.m_newLocationCtrl->setText(path);
            dialog.accept();
        };
    };

    // The new place: registered there, opened there.
    const int64_t movedId = registerMoved(QStringLiteral("moved.wav"));
    const QString newPlace = writeWav(QStringLiteral("found.wav"));
    {
        LocateAnswers answers(setNewLocation(newPlace));
        FileMarker marker;
        marker.fileId = movedId;
        bool opened = false;
        EXPECT_TRUE(calls.openMarkerFile(marker, opened));
        EXPECT_TRUE(opened);
        EXPECT_EQ(answers.dialogs, 1);
        EXPECT_EQ(window->opened, std::vector<QString>{newPlace});
        // The id stays the same and now belongs to the new path, so markers stored under it keep
        // their file.
        EXPECT_EQ(database.findFileId(newPlace), movedId);
    }

    // A new place that is no file: the record stays and nothing opens.
    window->opened.clear();
    const int64_t lostId = registerMoved(QStringLiteral("lost.wav"));
    {
        LocateAnswers answers(setNewLocation(dir.filePath(QStringLiteral("nowhere.wav"))));
        FileMarker marker;
        marker.fileId = lostId;
        bool opened = false;
        EXPECT_FALSE(calls.openMarkerFile(marker, opened));
        EXPECT_TRUE(window->opened.empty());
        EXPECT_EQ(database.findFileId(dir.filePath(QStringLiteral("nowhere.wav"))), -1);
    }

    // Deleting: No keeps the record, Yes drops it; neither opens anything.
    const QString lostPath = dir.filePath(QStringLiteral("lost.wav"));
    // Shows that the failed relocation left the old path in place; both rounds below start from
    // this record.
    ASSERT_EQ(database.findFileId(lostPath), lostId);
    // No comes first, because Yes removes the record that the No round needs.
    for (QMessageBox::StandardButton button : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(button == QMessageBox::Yes ? "Yes" : "No");
        LocateAnswers answers(
            [](LocateFileDialog& dialog) {
                dialog.m_deleteRadio->setChecked(true);
                dialog.accept();
            },
            button);
        FileMarker marker;
        marker.fileId = lostId;
        bool opened = false;
        EXPECT_FALSE(calls.openMarkerFile(marker, opened));
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(answers.questions[0],
                  QStringLiteral("Confirm deletion|Do you really want to delete the markers for the file '") + lostPath
                      + QStringLiteral("'?\nThis cannot be undone."));
        EXPECT_EQ(database.findFileId(lostPath), button == QMessageBox::Yes ? -1 : lostId);
        EXPECT_TRUE(window->opened.empty());
    }
}
