/*
 * Tests, with GoogleTest and Qt Test, how the main window exports a picture of itself, a message
 * box or the tone generator to a file. The fixture binds the command to a key, catches the folder
 * the export opens and hands the tests the engine's live options. A key press or menu trigger may
 * block in a modal window's own event loop, so the answers to those windows are queued beforehand
 * and a timer runs them from inside that loop. Afterwards the tests compare the windows noted, the
 * files in the export folder and the options.
 */
#include "MainWindowTestSupport.h"
#include "TestSupport.h"
#include "DocumentView/VantorView.h"
#include "Options/ImageExportOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/HotkeyTable.h"
#include "Support/AudioTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "ToolDialogs/ExportImageDialog.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "ToolDialogs/WindowSizeDialog.h"
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// The report is compared as one whole string, this text with its line break followed by the full
// path.
const QString created = QStringLiteral("Image Export created the following file:\n");

// Every modal window that comes up, in order, each handled by the next
// step; one no step is left for is rejected, so a test never hangs.
class ModalSteps : public QObject
{
public:
    // Taken when the window is found, before its step runs, because the window may be closed or
    // deleted by the time a test looks at it.
    struct Seen
    {
        QString className;
        QString title;
        QString text;
        QSize size;
    };
    using Step = std::function<void(QWidget&)>;

    // The timer also ticks in the nested event loop of a blocking exec(), which is what lets a
    // step answer a window while the test itself is stuck in the call that opened it. Construct
    // this before that call.
    ModalSteps()
    {
        connect(&timer, &QTimer::timeout, this, &ModalSteps::poll);
        timer.start(15);
    }
    // Steps are matched to windows by order alone, not by type, so add them in the order the
    // windows come up.
    void add(Step step) { steps.push_back(std::move(step)); }
    // Leaves a window that is not a message box alone, so use it only where a box with an OK
    // button is due.
    static Step pressBoxOk()
    {
        return [](QWidget& widget) {
            if (auto* box = qobject_cast<QMessageBox*>(&widget))
                box->button(QMessageBox::Ok)->click();
        };
    }

    // An entry is added before the step for it runs, so its count tells that a window came up, not
    // that it has been closed.
    std::vector<Seen> seen;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A window stays modal over many ticks but gets one step only. The list holds QPointers,
        // which turn null on deletion, so a later window at the same address still counts as new.
        if (!modal || handled.contains(modal) || !modal->isVisible())
            return;
        handled.append(modal);
        Seen what{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), QString(), modal->size()};
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            what.text = box->text();
        seen.push_back(what);
        // The step is copied out of the queue, since the pop below destroys the original.
        Step step = steps.empty() ? Step([](QWidget& w) {
            if (auto* dialog = qobject_cast<QDialog*>(&w))
                dialog->reject();
        })
                                  : steps.front();
        if (!steps.empty())
            steps.pop_front();
        QPointer<QWidget> target = modal;
        // Runs after poll() has returned. A step may itself open a modal window, and Qt does not
        // deliver a timer again while its own event is still being handled, so a step called
        // directly from here would block the polling that has to answer the inner window. The
        // window may go away before the call, hence the guarded pointer.
        QTimer::singleShot(0, [step, target] {
            if (target)
                step(*target);
        });
    }

    QTimer timer;
    std::deque<Step> steps;
    QList<QPointer<QWidget>> handled;
};

// QDesktopServices calls the handler by slot name through the meta-object, so this needs Q_OBJECT
// and a slot that takes a QUrl. As the class lives in a .cpp file, the moc output is included at
// the end.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened.push_back(url); }

public:
    std::vector<QUrl> opened;
};

class MainWindowExportTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The hotkey table is shared by the whole process; TearDown() puts this copy back so other
        // tests find their keys unchanged.
        savedTable = HotkeyTable::getInstance();
        HotkeyTable::getInstance().clear();
        HotkeyTable::getInstance().setKey(HotkeyTable::screenshotCommand, 0, QKeySequence(Qt::Key_F12));
        // Sends file URLs to the recorder instead of the desktop's file manager, which would
        // otherwise open during the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
        // Differs in both position and height from the 0, 0, 800 x 600 frame that the size test
        // asks for, so that change can be seen.
        window->setGeometry(40, 30, 800, 560);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Only the path is set. Some tests check that the folder does not exist afterwards, so
        // those that need it beforehand make it themselves.
        exports = dir.filePath(QStringLiteral("exports"));
    }

    void TearDown() override
    {
        // The window goes first, while the URL handler and the test's key table are still in
        // place.
        window.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        HotkeyTable::getInstance() = savedTable;
        MainWindowFixture::TearDown();
    }

    // A document on "sine.wav", the active one.
    void openDocument()
    {
        const QString path = dir.filePath(QStringLiteral("sine.wav"));
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                     AudioTestSupport::makeSignal(44100, 1, 5)));
        VantorView* view = window->createDocumentView(false, QStringLiteral("sine.wav"), nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->getSession()->openFile(path, nullptr));
        engine->activateFileSession(view->getSession()->getId());
        // The active view follows the activation with a delay, so the wait keeps events running
        // until the window names this view.
        ASSERT_TRUE(waitFor([&] { return window->getActiveVantorView() == view; }, 10000));
        // The window's lists follow the new session in a queued call.
        QCoreApplication::processEvents();
    }

    // A reference to the engine's own options: what a test writes here is what the window's next
    // export uses.
    Options::ImageExportOptions& options() { return engine->getImageExportOptions(); }

    // Everything an export needs, the picture named baseName.
    void completeOptions(const QString& baseName)
    {
        options().exportPath = exports;
        options().currentData.baseName = baseName;
        options().currentData.useRecordingFilename = false;
        options().currentData.resetOutputInstances(baseName);
        options().templateData.sourceMode = 0;
        // With complete options the key exports at once; with incomplete ones it brings up
        // ExportImageDialog first.
        ASSERT_TRUE(options().isComplete());
    }

    // Returns only once the modal windows opened directly by the key are closed, so their steps
    // must be queued before the call. With no target the key goes to the main window.
    void pressScreenshotKey(QWidget* target = nullptr)
    {
        QTest::keyClick(target ? target : window.get(), Qt::Key_F12);
    }

    // Processes events while it waits, so timers, queued calls and modal steps go on; a plain
    // sleep would hold them up.
    static bool waitFor(const std::function<bool()>& condition, int ms) { return QTest::qWaitFor(condition, ms); }

    // Joins with a slash, as the report does, so the result serves both for finding the file and
    // for comparing the report's text.
    QString exportPath(const char* name) const { return exports + QLatin1Char('/') + QString::fromLatin1(name); }

    HotkeyTable::HotkeyTableInstance savedTable;
    UrlRecorder urls;
    std::unique_ptr<TestMainWindow> window;
    QString exports;
};

TEST_F(MainWindowExportTest, ScreenshotKeyWritesThePictureOfTheWindowAndReportsIt)
{
    openDocument();
    completeOptions(QStringLiteral("shot.png"));
    saveScreenshot(*window, QStringLiteral("MainWindowExportWindow"));

    ModalSteps modals;
    // One step for each key press, as each export ends in its own report.
    modals.add(ModalSteps::pressBoxOk());
    modals.add(ModalSteps::pressBoxOk());
    pressScreenshotKey();
    pressScreenshotKey();

    ASSERT_EQ(modals.seen.size(), 2u);
    EXPECT_EQ(modals.seen[0].title, QStringLiteral("Export Image"));
    EXPECT_EQ(modals.seen[0].text.toStdString(), (created + exportPath("shot.png")).toStdString());
    // The second picture is numbered; the first is kept.
    EXPECT_EQ(modals.seen[1].text.toStdString(), (created + exportPath("shot1.png")).toStdString());

    const QImage picture(exportPath("shot.png"));
    ASSERT_FALSE(picture.isNull());
    picture.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowExportShot.png"));
    EXPECT_EQ(picture.size(), window->frameGeometry().size());
    EXPECT_TRUE(QFileInfo::exists(exportPath("shot1.png")));
    // The folder was shown, and the stored choices were left as they were.
    ASSERT_FALSE(urls.opened.empty());
    // The test does not make the folder itself, so the export has to create it as well as open it.
    EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(exports));
    // The second file became shot1.png although this option is off, so the numbering must not be
    // written back into the options.
    EXPECT_FALSE(options().currentData.makeNamesUnique);
}

TEST_F(MainWindowExportTest, ScreenshotKeyInAMessageBoxCapturesTheBox)
{
    openDocument();
    completeOptions(QStringLiteral("box.png"));
    // A dialog's picture goes into the folder as it is: none is made for it.
    ASSERT_TRUE(QDir().mkpath(exports));

    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Information, QStringLiteral("Busy"),
                                                QStringLiteral("A message over the document."), QMessageBox::Ok, window.get());
    ModalSteps modals;
    // In the box: the key, then the report's OK (the next step), then the box's own OK.
    modals.add([](QWidget& widget) {
        // Blocks while the report is open over the box. The order is: exec() shows the box, this
        // step presses the key, the second step closes the report, the key click returns, and the
        // click below closes the box so that exec() returns.
        QTest::keyClick(&widget, Qt::Key_F12);
        if (auto* open = qobject_cast<QMessageBox*>(&widget))
            open->button(QMessageBox::Ok)->click();
    });
    modals.add(ModalSteps::pressBoxOk());
    box->exec();
    delete box.data();

    ASSERT_EQ(modals.seen.size(), 2u);
    EXPECT_EQ(modals.seen[0].title, QStringLiteral("Busy"));
    EXPECT_EQ(modals.seen[1].title, QStringLiteral("Export Image"));
    EXPECT_EQ(modals.seen[1].text.toStdString(), (created + exportPath("box.png")).toStdString());
    const QImage picture(exportPath("box.png"));
    ASSERT_FALSE(picture.isNull());
    picture.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowExportBox.png"));
    // Together with the next check this proves that the box was captured and not the main window
    // behind it.
    EXPECT_EQ(picture.size(), modals.seen[0].size);
    EXPECT_NE(picture.size(), window->frameGeometry().size());
}

TEST_F(MainWindowExportTest, ScreenshotKeyOverTheToneGeneratorCapturesTheToneGenerator)
{
    openDocument();
    completeOptions(QStringLiteral("tone.png"));
    ASSERT_TRUE(QDir().mkpath(exports));
    // Over the document (the command would first make one to generate into).
    QPointer<ToneGeneratorDialogBase> generator = new ToneGeneratorDialogBase(window.get(), window->toneGeneratorLinks());
    ASSERT_EQ(getToneGeneratorWindow(), generator.data());
    // The comparison above would also hold if both pointers were null.
    ASSERT_NE(generator, nullptr);
    ASSERT_TRUE(waitFor([&] { return generator && generator->isLayoutStaged(); }, 5000));
    generator->activateWindow();
    // The generator must be the active window before the key is pressed, and activation may arrive
    // late.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == generator.data(); }, 5000));

    ModalSteps modals;
    modals.add(ModalSteps::pressBoxOk());
    pressScreenshotKey(generator);

    // The generator is open all this time but is not modal, so only the report is noted.
    ASSERT_EQ(modals.seen.size(), 1u);
    EXPECT_EQ(modals.seen[0].title, QStringLiteral("Export Image"));
    EXPECT_EQ(modals.seen[0].text.toStdString(), (created + exportPath("tone.png")).toStdString());
    const QImage picture(exportPath("tone.png"));
    ASSERT_FALSE(picture.isNull());
    picture.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowExportToneGenerator.png"));
    EXPECT_EQ(picture.size(), generator->frameGeometry().size());
    EXPECT_NE(picture.size(), window->frameGeometry().size());
}

TEST_F(MainWindowExportTest, IncompleteOptionsOpenTheDialogAndARejectedOneExportsNothing)
{
    openDocument();
    // A folder alone does not make the options complete, which the assertion below confirms before
    // the key is pressed.
    options().exportPath = exports;
    ASSERT_FALSE(options().isComplete());
    // No step is added, so the dialog gets the default answer, a reject.
    ModalSteps modals;
    pressScreenshotKey();
    ASSERT_EQ(modals.seen.size(), 1u);
    EXPECT_EQ(modals.seen[0].className, QStringLiteral("ExportImageDialog"));
    EXPECT_FALSE(QFileInfo::exists(exports));
    EXPECT_FALSE(options().isComplete());
}

TEST_F(MainWindowExportTest, ExportNowFromTheMenuExportsAfterTheDialogLeft)
{
    openDocument();
    options().exportPath = exports;
    options().templateData.useRecordingFilename = false;
    ModalSteps modals;
    modals.add([this](QWidget& widget) {
        auto* dialog = qobject_cast<ExportImageDialog*>(&widget);
        // A failed assertion leaves only this lambda; the test body goes on and fails at its own
        // checks.
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("m_imageNameCtrl"))->setText(QStringLiteral("menu.png"));
        dialog->findChild<QLineEdit*>(QStringLiteral("m_outputFolderControl"))->setText(exports);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    modals.add(ModalSteps::pressBoxOk());
    // Returns when the dialog has closed. The export itself runs later from the event loop, so its
    // report appears only during the wait below.
    window->getActionFromID(ActionID::ID_FILE_SAVESCREENSHOT)->trigger();

    // The dialog is gone and the choices are stored, but the picture waits.
    ASSERT_EQ(modals.seen.size(), 1u);
    EXPECT_TRUE(options().isComplete());
    EXPECT_FALSE(QFileInfo::exists(exportPath("menu.png")));
    ASSERT_TRUE(waitFor([&] { return modals.seen.size() == 2; }, 3000));
    EXPECT_EQ(modals.seen[1].text.toStdString(), (created + exportPath("menu.png")).toStdString());
    EXPECT_TRUE(QFileInfo::exists(exportPath("menu.png")));
}

// "Set size..." on the real window: its frame becomes 800 x 600 at the
// screen's corner, and the size shown follows when the window's GL area
// reports its new layout.
TEST_F(MainWindowExportTest, SetSizeGivesTheWindowThatFrameAndTheSizeShownFollows)
{
    openDocument();
    options().templateData.sourceMode = 0;
    // A GL area that is never shown: this test window paints none.
    MultiOpenGLMdiParentWindow glArea(&engine->getPaneLayout());
    window->setGlWindow(&glArea);
    // Both are filled in while the dialog is open, since it is gone once the trigger returns.
    QString sizeShown;
    QRect frame;
    ModalDialogs::Answerer answers;
    answers.dialog<ExportImageDialog>([&](ExportImageDialog& dialog) {
        auto* size = dialog.findChild<QLineEdit*>(QStringLiteral("m_originalSizeControl"));
        EXPECT_EQ(size->text(), QStringLiteral("%1x%2").arg(window->frameGeometry().width()).arg(window->frameGeometry().height()));
        // Opens SetWindowSizeDialog and blocks until the second handler below has answered it;
        // both handlers are therefore registered before the trigger.
        dialog.findChild<QPushButton*>(QStringLiteral("m_setSizeControl"))->click();
        // The window system may apply the new frame late. Whether it arrived is checked at the end
        // through the stored frame.
        waitFor([&] { return window->frameGeometry() == QRect(0, 0, 800, 600); }, 5000);
        EXPECT_NE(size->text(), QStringLiteral("800x600")) << "not before the GL area is laid out anew";
        // What the GL area reports from its next paint.
        emit glArea.resized();
        sizeShown = size->text();
        frame = window->frameGeometry();
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ExportImageDialog-after-set-size.png"));
        window->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindow-after-set-size.png"));
        // Leaves the dialog without exporting, which lets the trigger return.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    answers.dialog<SetWindowSizeDialog>([](SetWindowSizeDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("m_width"))->setText(QStringLiteral("800"));
        dialog.findChild<QLineEdit*>(QStringLiteral("m_height"))->setText(QStringLiteral("600"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window->getActionFromID(ActionID::ID_FILE_SAVESCREENSHOT)->trigger();
    ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_EQ(frame, QRect(0, 0, 800, 600));
    EXPECT_EQ(sizeShown, QStringLiteral("800x600"));
    // The requested size is kept in the options even though the export dialog was left with
    // Escape.
    EXPECT_EQ(options().lastRequestedSize, QSize(800, 600));
    // The GL area is a local that dies with this test, while the window lives on until TearDown(),
    // so the window has to let go of it here.
    window->setGlWindow(nullptr);
}

// With the dialog's own choice, the picture named after the recording, the
// export runs: from the menu after the dialog, and from the screenshot key
// that opened it. An existing folder is written into as it is.
TEST_F(MainWindowExportTest, ExportNowWithTheRecordingsNameWritesThePicture)
{
    openDocument();
    struct Case
    {
        const char* route;
        bool fromKey;
    };
    for (const Case& c : {Case{"menu", false}, Case{"screenshot key", true}}) {
        SCOPED_TRACE(c.route);
        // The first pass stores the dialog's choices. Without fresh options the second pass would
        // start with complete ones, and the key would export without opening the dialog.
        options() = Options::ImageExportOptions();
        ASSERT_TRUE(QDir().mkpath(exports));
        // Removes the picture of the pass before, so that the count of one below covers this pass
        // only.
        for (const QString& name : QDir(exports).entryList(QDir::Files))
            QFile::remove(QDir(exports).filePath(name));
        ASSERT_TRUE(options().templateData.useRecordingFilename);
        ModalSteps modals;
        modals.add([this](QWidget& widget) {
            auto* dialog = qobject_cast<ExportImageDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("m_outputFolderControl"))->setText(exports);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // The report's OK; a dialog that came back instead is turned away.
        modals.add([](QWidget& widget) {
            if (auto* box = qobject_cast<QMessageBox*>(&widget))
                box->button(QMessageBox::Ok)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(&widget))
                dialog->reject();
        });
        if (c.fromKey)
            pressScreenshotKey();
        else
            window->getActionFromID(ActionID::ID_FILE_SAVESCREENSHOT)->trigger();

        ASSERT_TRUE(waitFor([&] { return modals.seen.size() == 2; }, 3000)) << modals.seen.size();
        EXPECT_EQ(modals.seen[0].className, QStringLiteral("ExportImageDialog"));
        EXPECT_EQ(modals.seen[1].title, QStringLiteral("Export Image"));
        // The test does not fix the file's extension, so it reads the name from the folder: for
        // the recording sine.wav any name that begins with "sine." is accepted, and the report
        // must then give that same name.
        const QStringList written = QDir(exports).entryList(QDir::Files);
        ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(written[0].startsWith(QStringLiteral("sine."))) << written[0].toStdString();
        EXPECT_EQ(modals.seen[1].text.toStdString(),
                  (created + exports + QLatin1Char('/') + written[0]).toStdString());
        EXPECT_FALSE(QImage(QDir(exports).filePath(written[0])).isNull());
    }
}

TEST_F(MainWindowExportTest, AFailedExportIsToldAndTheWindowGoesOn)
{
    openDocument();
    // Complete, but the name is only a folder: no file can be named from it.
    completeOptions(QStringLiteral("pictures/"));
    ModalSteps modals;
    modals.add(ModalSteps::pressBoxOk());
    pressScreenshotKey();
    ASSERT_EQ(modals.seen.size(), 1u);
    EXPECT_EQ(modals.seen[0].title, QStringLiteral("Error"));
    // Lists no files for a missing folder too, so this holds whether or not the failed export made
    // it.
    EXPECT_TRUE(QDir(exports).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowExportTest, WithoutADocumentTheKeyAndCommandsDoNothingVisible)
{
    // With complete options the missing document is the only thing left to stop the export.
    completeOptions(QStringLiteral("nothing.png"));
    ModalSteps modals;
    pressScreenshotKey();
    window->getActionFromID(ActionID::ID_FILE_SAVESCREENSHOT)->trigger();
    // Calls the export directly as the third route, after the key and the menu action.
    window->exportImage(window.get(), true);
    // Time itself: the modal watcher polls every 15 ms, so a box opened
    // without blocking would be seen within this.
    QTest::qWait(100);
    EXPECT_TRUE(modals.seen.empty());
    EXPECT_FALSE(QFileInfo::exists(exports));
}

} // namespace

#include "MainWindowExportTest.moc"
