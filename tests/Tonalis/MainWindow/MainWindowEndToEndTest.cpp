// The real main window driven as a user drives it: started as the program
// starts it (its first show makes the GL area and the first document), keys
// pressed on the active window, the pointer on the GL area, modal boxes and
// file dialogs answered as they come, the window closed and started again.
// A screenshot of the window after each story is kept for a person to look
// at.
#include "MainWindowTestSupport.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/SpectrogramModel.h"
#include "Commands/AudioFileRecordCommand.h"
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VantorView.h"
#include "DocumentView/VantorViewStates.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Keyboard/KeyboardView.h"
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "OptionPages/AnalyzerInputOptionsDialog.h"
#include "OptionPages/OptionsSheet.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Settings/SettingsSchema.h"
#include "Shell/MainWindowToolBars.h"
#include "Shell/ProfileSections.h"
#include "Settings/HotkeyTable.h"
#include "Shell/QuillonApp.h"
#include "Support/AudioTestSupport.h"
#include "Support/JackServerTestSupport.h"
#include "Tonalis/DocumentView/DividerTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/Shell/SettingsFilesTestSupport.h"
#include "Ui/MainApp.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include "Widgets/LevelMeterSlider.h"
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRubberBand>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sndfile.h>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::product;
using DividerTestSupport::pointOnDivider;

// The real window; only its menus are reachable by name.
class EndToEndWindow : public MainWindow
{
public:
    using MainWindow::getMenuBarMenu;
    using MainWindow::MenuBarMenu;
    static constexpr MenuBarMenu toolsMenu = ToolsMenu;
    using MainWindow::inputVolumeSlider;

    // As the application applies a profile (it is the QApplication itself,
    // which a test cannot be).
    void applySettingsProfile(SettingsSchema& profile) override
    {
        if (!sections)
            sections = std::make_unique<ProfileSections>(AppEngine::getCurrent());
        sections->applySettingsSchema(profile, rebuildMainWindowToolBars);
    }
    std::unique_ptr<ProfileSections> sections;
};

// The engine's calls into the application, passed on to the window as the
// program's application object passes them (it is the QApplication itself,
// which a test cannot be).
class WindowCallsApp : public MainApp
{
public:
    void updateLayout(const char* reason, const char* source, int32_t line) override
    {
        QuillonAppWindowCalls(window).updateLayout(reason, source, line);
    }
    void newDocument() override { QuillonAppWindowCalls(window).newDocument(); }
    bool openMarkerFile(const FileMarker& marker, bool& opened) override
    {
        return QuillonAppWindowCalls(window).openMarkerFile(marker, opened);
    }
    void updateAcceleratorTable() override { QuillonAppWindowCalls(window).updateAcceleratorTable(); }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}

    MainWindow* window = nullptr;
};

// The fixture's tone: one second of 440 Hz at half scale.
std::vector<float> sineSamples()
{
    std::vector<float> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    return samples;
}

bool spinUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void spinFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    spinUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

int paneHeight(const MainViewLayout& grid, int pane)
{
    const auto& r = grid.getPane(pane).rect;
    return r.bottom - r.top;
}

class MainWindowEndToEndTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QSettings settings;
        // As on a first start: nothing of an earlier run is remembered.
        for (const char* key : {"recentFileList", "lastpath", "lastfile", "mainwindow", "Settings"})
            settings.remove(QLatin1String(key));
        settings.sync();
        savedTable = HotkeyTable::getInstance();
        savedManager = HotkeyTable::profileManager;
        loadShippedSettings();
        engine->setMainApp(&app);
        sinePath = dir.filePath(QStringLiteral("sine.wav"));
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(sinePath, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                     sineSamples()));
        fixture = AudioTestSupport::readSoundFile(sinePath);
        ASSERT_EQ(fixture.size(), 44100u);
    }

    void TearDown() override
    {
        closeWindow();
        if (engine)
            engine->setMainApp(nullptr);
        HotkeyTable::getInstance() = savedTable;
        HotkeyTable::profileManager = savedManager;
        MainWindowFixture::TearDown();
    }

    // The shipped default settings, as the start-up reads them: the keys
    // come from their hotkey table.
    void loadShippedSettings()
    {
        using namespace SettingsFilesTestSupport;
        SettingsFolders folders{dir.path() + QStringLiteral("/user/"), sourceResourcesFolder()};
        ASSERT_FALSE(folders.resourcesFolder.isEmpty());
        ASSERT_TRUE(QDir().mkpath(folders.userDataFolder));
        Profile global;
        registerProfileSections(global, 0);
        DeviceProbeScope probe;
        loadSettingsFiles(folders, global, nullptr, QLocale(QLocale::English));
        // The settings' own records stay with the engine that read them.
        engine->getOptions().fadeInOutTimeMs2 = 0;
    }

    // Made, set up and shown as the program does it; the first show's
    // post-start-up work has made the GL area and a document when this
    // returns, and the window has the keyboard.
    void startWindow()
    {
        window = std::make_unique<EndToEndWindow>();
        app.window = window.get();
        window->initMainWindow();
        window->show();
        // No window manager gives it the focus.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(spinUntil([&] { return window->getGlArea() && engine->hasActiveFileSession(); }, 5000))
            << "the post-start-up work did not run";
        settle();
    }

    // Closes the window as the user does; the engine's sessions go with the
    // program's end, as after its event loop.
    void closeWindow()
    {
        if (!window)
            return;
        {
            // What is still modified is not kept.
            ModalDialogs::Answerer answers;
            for (int i = 0; i < 10; ++i)
                answers.box(QMessageBox::No);
            window->close();
        }
        QCoreApplication::sendPostedEvents();
        app.window = nullptr;
        window.reset();
        while (engine && engine->getFileSessionCount() > 0)
            engine->closeFileSession(engine->getFileSessionManager().getFileSession(0));
        QCoreApplication::sendPostedEvents();
    }

    // Lets the GL area present what the last command changed.
    void settle() { spinFor(250); }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Without a window manager nobody hands the keyboard back to the
        // window when a dialog it ran (a progress, a question) goes.
        if (QApplication::activeWindow() != window.get()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    QAction& action(ActionID::Action id)
    {
        QAction* found = window->getActionFromID(id);
        EXPECT_NE(found, nullptr) << int(id);
        return *found;
    }

    FileSession* active() const { return engine->hasActiveFileSession() ? engine->getActiveFileSession() : nullptr; }
    int32_t activeFrames() const
    {
        FileSession* session = active();
        RecordingDestination* store = session ? session->getFileManager() : nullptr;
        return store ? store->getNumFrames() : -1;
    }
    bool isOpen(const QString& path) const
    {
        for (int32_t i = 0; i < engine->getFileSessionCount(); ++i)
            if (engine->getFileSessionManager().getFileSession(i)->getFilePath() == path)
                return true;
        return false;
    }

    static QStringList recentFiles() { return QSettings().value(QStringLiteral("recentFileList")).toStringList(); }
    static QVariant windowValue(const char* key)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("mainwindow"));
        return settings.value(QLatin1String(key));
    }
    QAction* recentEntry(int index) const
    {
        QAction* entry = window->findChild<QAction*>(QStringLiteral("RecentFileEntry%1").arg(index));
        return entry && entry->isVisible() ? entry : nullptr;
    }

    // What the screen shows of the window, GL area included, saved under
    // name; the GL area must hold a drawn picture, not a plain fill.
    void saveScreenshot(const QString& name)
    {
        settle();
        QScreen* screen = window->screen();
        ASSERT_NE(screen, nullptr);
        const QImage shot = screen->grabWindow(window->winId()).toImage();
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        EXPECT_TRUE(shot.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MainWindowEndToEnd-") + name +
                              QStringLiteral(".png")));
        QWindow* area = window->getGlArea();
        ASSERT_NE(area, nullptr);
        const QRect areaRect(window->mapFromGlobal(area->mapToGlobal(QPoint(0, 0))), area->size());
        if (engine->hasActiveFileSession()) {
            EXPECT_GT(FakeScene::shareOfContent(shot, areaRect.intersected(shot.rect())), 0.02)
                << "the GL area shows nothing drawn";
        }
    }

    WindowCallsApp app;
    std::unique_ptr<EndToEndWindow> window;
    HotkeyTable::HotkeyTableInstance savedTable;
    SettingsSchemaManager* savedManager = nullptr;
    QString sinePath;
    std::vector<float> fixture;
};

TEST_F(MainWindowEndToEndTest, OpenEditUndoSaveAsAndCloseByKeys)
{
    startWindow();
    ModalDialogs::Answerer answers;

    // Opened into the start's unused new document.
    ASSERT_TRUE(window->openFileByPath(sinePath));
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("sine.wav - ") + product);
    EXPECT_EQ(activeFrames(), 44100);
    ASSERT_FALSE(recentFiles().isEmpty());
    EXPECT_EQ(recentFiles().first(), QDir::toNativeSeparators(sinePath));
    ASSERT_NE(recentEntry(0), nullptr);
    EXPECT_EQ(recentEntry(0)->text(), QStringLiteral("&1 sine.wav"));

    // Select all: the edits of a selection come on.
    const ActionID::Action selectionEdits[] = {ActionID::ID_EDIT_CUT, ActionID::ID_EDIT_COPY,
                                               ActionID::ID_EDIT_CROPTOSELECTION,
                                               ActionID::ID_EDIT_REPLACEWITHSILENCE};
    for (ActionID::Action id : selectionEdits)
        EXPECT_FALSE(action(id).isEnabled()) << "without a selection, command " << int(id);
    press(Qt::Key_A, Qt::ControlModifier);
    for (ActionID::Action id : selectionEdits)
        EXPECT_TRUE(action(id).isEnabled()) << "with the whole file selected, command " << int(id);

    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(activeFrames(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("sine.wav *  - ") + product);

    // Close asks; Cancel keeps the document as it is.
    answers.box(QMessageBox::Cancel);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[0].title, QStringLiteral("Save Changes?"));
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("Do you want to save the changes made to sine.wav?"));
    EXPECT_TRUE(isOpen(sinePath));
    EXPECT_EQ(activeFrames(), 0);

    const struct
    {
        int key;
        int32_t frames;
    } undoSteps[] = {{Qt::Key_Z, 44100}, {Qt::Key_Y, 0}, {Qt::Key_Z, 44100}};
    for (const auto& step : undoSteps) {
        SCOPED_TRACE(QKeySequence(step.key | Qt::CTRL).toString().toStdString());
        press(step.key, Qt::ControlModifier);
        EXPECT_EQ(activeFrames(), step.frames);
    }

    // Save As, a name without suffix typed into a folder of its own.
    const QString folder = dir.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = QDir(folder).filePath(QStringLiteral("copy.wav"));
    answers.typedName(QDir(folder).filePath(QStringLiteral("copy")));
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[1].kind, QStringLiteral("file"));
    EXPECT_EQ(answers.shown[1].title, QStringLiteral("Save As"));
    EXPECT_EQ(AudioTestSupport::readSoundFile(copy), fixture) << "the fixture's frames, all of them";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("copy.wav - ") + product) << "saved: no mark";
    EXPECT_EQ(engine->getOptions().defaultRecordingFolder, QDir::toNativeSeparators(folder));
    EXPECT_EQ(recentFiles().value(0), QDir::toNativeSeparators(copy));
    saveScreenshot(QStringLiteral("savedAs"));

    // Cut again and close without saving: the file stays as it was saved.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(activeFrames(), 0);
    answers.box(QMessageBox::No);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(answers.shown.size(), 3u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[2].text, QStringLiteral("Do you want to save the changes made to copy.wav?"));
    EXPECT_FALSE(isOpen(copy));
    EXPECT_EQ(AudioTestSupport::readSoundFile(copy), fixture);

    // The recent entry brings it back whole.
    QAction* entry = recentEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("&1 copy.wav"));
    entry->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(isOpen(copy));
    ASSERT_NE(active(), nullptr);
    EXPECT_EQ(active()->getFilePath(), copy);
    EXPECT_EQ(activeFrames(), 44100);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("copy.wav - ") + product);
    EXPECT_EQ(answers.unexpected, 0) << ModalDialogs::describe(answers.shown);
    saveScreenshot(QStringLiteral("reopened"));
}

TEST_F(MainWindowEndToEndTest, TimeRulerDividerDraggedWithThePointerStopsAtItsLimits)
{
    startWindow();
    ASSERT_TRUE(window->openFileByPath(sinePath));
    settle();
    VantorView* view = window->getActiveVantorView();
    ASSERT_NE(view, nullptr);
    QWindow* area = window->getGlArea();
    ASSERT_NE(area, nullptr);
    Options::WindowLayout& layout = engine->getOptions().windowLayout;
    ASSERT_FALSE(layout.timeRulerOnTop);
    const int margin = QuillonViewStates::dividerMargin();
    // Tall enough that the main analyzer pane keeps its 36 px beside a
    // ruler of nine tenths.
    window->showNormal();
    window->resize(1200, 1000);
    // On a loaded X server the new size, and the layout after it, come late.
    ASSERT_TRUE(spinUntil([&] { return window->size() == QSize(1200, 1000); }, 5000));
    settle();

    // The drag measures from the bottom edge, where the ruler stands:
    // dragged to 5 % of the height the ruler would take 95 %, and gets nine
    // tenths; to 95 % it would take 5 %, and gets one tenth.
    const struct
    {
        double pointerAt; // share of the view's height
        double share;     // of the view the ruler gets
    } cases[] = {{0.05, 0.9}, {0.95, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer at " << c.pointerAt);
        const MainViewLayout& grid = view->getGrid();
        MainViewLayout::Rect bounds = grid.getBounds();
        QPoint on = pointOnDivider(grid, PaneLayout::DividerTimeRuler);
        // A layout pass still pending moves the divider under the pointer;
        // the press then goes to a pane (and waits for a click). Such a
        // press is let go, and the divider looked up again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            bounds = grid.getBounds();
            on = pointOnDivider(grid, PaneLayout::DividerTimeRuler);
            ASSERT_NE(on, QPoint(-1, -1)) << "no time-ruler divider in the window";
            QTest::mouseMove(area, on);
            QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, on);
            if (view->getController().getCurrentIndex() == int(VantorView::ResizeStateIndex))
                break;
            QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, on);
            spinFor(600);
        }
        ASSERT_EQ(view->getController().getCurrentIndex(), int(VantorView::ResizeStateIndex));
        const int height = bounds.bottom - bounds.top;
        const QPoint target(on.x(), bounds.top + int(std::lround(c.pointerAt * height)));
        QTest::mouseMove(area, target);
        ASSERT_NE(view->getRubberBand(), nullptr);
        EXPECT_TRUE(view->getRubberBand()->isVisible());
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, target);
        QCoreApplication::processEvents();

        EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::WaitStateIndex));
        EXPECT_FALSE(view->getRubberBand()->isVisible());
        const int size = int(c.share * height);
        EXPECT_DOUBLE_EQ(layout.timeRulerHeight2, double(size + margin) / height);
        // The window laid the view out again with the ruler at that share.
        const int ruler =
            paneHeight(view->getGrid(), PaneLayout::PaneTimeRulerArea) + paneHeight(view->getGrid(), 28);
        EXPECT_NEAR(ruler, c.share * height, margin + 2);
    }
    saveScreenshot(QStringLiteral("rulerTenth"));

    // A drag that would leave the main analyzer pane 35 px or less keeps
    // the last size it accepted. The window is made low enough that nine
    // tenths of it for the ruler squeeze the pane so.
    window->showNormal();
    window->resize(window->width(), 420);
    settle();
    const double before = layout.timeRulerHeight2;
    const MainViewLayout& grid = view->getGrid();
    const MainViewLayout::Rect bounds = grid.getBounds();
    const int height = bounds.bottom - bounds.top;
    Options::WindowLayout squeezed = layout;
    squeezed.timeRulerHeight2 = double(int(0.9 * height) + margin) / height;
    MainViewLayout trial(PaneLayout::PaneCount);
    view->computeLayout(squeezed, trial);
    ASSERT_LE(paneHeight(trial, PaneLayout::PaneMainAnalyzer), 35) << "the window is still too high";

    const QPoint on = pointOnDivider(grid, PaneLayout::DividerTimeRuler);
    ASSERT_NE(on, QPoint(-1, -1));
    QTest::mouseMove(area, on);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, on);
    ASSERT_EQ(view->getController().getCurrentIndex(), int(VantorView::ResizeStateIndex));
    const QPoint roomy(on.x(), bounds.top + height / 2);
    QTest::mouseMove(area, roomy);
    const double accepted = view->getResizeState()->getWorkingLayout().timeRulerHeight2;
    EXPECT_NE(accepted, before);
    const QPoint tooHigh(on.x(), bounds.top + 2);
    QTest::mouseMove(area, tooHigh);
    EXPECT_EQ(view->getResizeState()->getWorkingLayout().timeRulerHeight2, accepted);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, tooHigh);
    QCoreApplication::processEvents();
    EXPECT_EQ(layout.timeRulerHeight2, accepted);
    EXPECT_GT(paneHeight(view->getGrid(), PaneLayout::PaneMainAnalyzer), 35);
    saveScreenshot(QStringLiteral("rulerSqueezed"));
}

TEST_F(MainWindowEndToEndTest, QuitKeepsTheWindowAndItsFileAndTheNextStartReopensIt)
{
    const QString copy = dir.filePath(QStringLiteral("copy.wav"));
    ASSERT_TRUE(QFile::copy(sinePath, copy));
    engine->getOptions().reopenLastSession = true;

    // A first start: three quarters of the screen, then maximised.
    startWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QSize firstSize(int(std::lround(available.width() * 0.75)), int(std::lround(available.height() * 0.75)));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->normalGeometry().isValid() ? window->normalGeometry().size() : window->size(), firstSize);
    ASSERT_TRUE(window->openFileByPath(copy));
    // As the first start's own end leaves the store (its welcome dialog,
    // which the application shows then, is not this story's).
    {
        QSettings settings;
        settings.setValue(QStringLiteral("Settings/Install"), 0);
        settings.setValue(QStringLiteral("Settings/BuildNumber"), 4202);
    }

    closeWindow();
    EXPECT_FALSE(windowValue("geometry").toByteArray().isEmpty());
    EXPECT_FALSE(windowValue("savestate").toByteArray().isEmpty());
    EXPECT_TRUE(windowValue("maximized").toBool());
    EXPECT_FALSE(windowValue("pos").isValid()) << "closed maximised";
    EXPECT_FALSE(windowValue("size").isValid()) << "closed maximised";
    EXPECT_EQ(windowValue("sessionFiles").toStringList(), QStringList{copy});
    EXPECT_EQ(windowValue("activeSessionFile").toString(), copy);

    // The next start reopens the file by itself and makes it the active
    // one; no new document beside it.
    startWindow();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(engine->getFileSessionCount(), 1);
    ASSERT_NE(active(), nullptr);
    EXPECT_EQ(active()->getFilePath(), copy);
    EXPECT_EQ(activeFrames(), 44100);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("copy.wav - ") + product);
    saveScreenshot(QStringLiteral("restored"));
    closeWindow();
    EXPECT_FALSE(windowValue("pos").isValid());
    EXPECT_FALSE(windowValue("size").isValid());
}

struct TakeCounter : CommandVisitor
{
    int takes = 0;
    int commands = 0;
    bool visit(Command& command) override
    {
        ++commands;
        if (dynamic_cast<FileManagerCommands::AudioFileRecordCommand*>(&command))
            ++takes;
        return true;
    }
};

// ---------------------------------------------------------------- settings reaching the panes

// Two seconds of a 220 Hz sawtooth at half scale: a pitch line and a ladder
// of harmonics for the frequency panes.
std::vector<float> sawtoothSamples()
{
    std::vector<float> samples(2 * 44100);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = std::fmod(220.0 * double(i) / 44100.0, 1.0);
        samples[i] = float(0.5 * (2.0 * phase - 1.0));
    }
    return samples;
}

// What the active document shows that a change of the settings must renew.
struct PaneReadings
{
    std::map<int, QRect> panes;        // the panes given room, by id
    bool axisLog = false;              // the frequency axis's labels
    double axisFrom = 0.0;
    double axisTo = 0.0;
    bool imageLog = false;             // the spectrogram's mapping
    int firstNote = -1;                // of the piano strip
    int lastNote = -1;
    QImage picture;                    // the GL area as the screen shows it
};

// The panes whose pictures depend on the frequency settings.
const int frequencyPanes[] = {PaneLayout::PaneMainAnalyzer, PaneLayout::PaneSecondaryAnalyzer,
                              PaneLayout::PaneFrequencyScale, PaneLayout::PaneKeyboard, PaneLayout::PaneStaff};

// Mean difference of the three channels over rect, 0..255.
double meanDifference(const QImage& a, const QImage& b, const QRect& rect)
{
    const QRect inside = rect.intersected(a.rect()).intersected(b.rect());
    if (inside.isEmpty())
        return 255.0;
    double sum = 0.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * double(inside.width()) * double(inside.height()));
}

class MainWindowSettingsReachPanesTest : public MainWindowEndToEndTest
{
protected:
    void SetUp() override
    {
        MainWindowEndToEndTest::SetUp();
        for (const char* name : {"first.wav", "fresh.wav", "fresh2.wav", "fresh3.wav"}) {
            const QString path = dir.filePath(QLatin1String(name));
            ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                                         sawtoothSamples()));
        }
    }

    QString sawtooth(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // The window started at a size that gives every pane room, the profile
    // chosen and the first sawtooth opened in it.
    void openInProfile(const char* profile)
    {
        startWindow();
        window->showNormal();
        window->resize(1200, 900);
        ASSERT_TRUE(spinUntil([&] { return window->size() == QSize(1200, 900); }, 5000));
        chooseProfile(QLatin1String(profile));
        ASSERT_TRUE(window->openFileByPath(sawtooth("first.wav")));
    }

    // Up to this mean difference per pane (of 255), two pictures count as the same.
    static constexpr double limit = 4.0;

    // As a choice in the toolbar's profile list.
    void chooseProfile(const QString& name)
    {
        auto* combo = window->findChild<QComboBox*>(QStringLiteral("ProfileCombo"));
        ASSERT_NE(combo, nullptr) << "no profile list on the tool bars";
        const int index = combo->findText(name, Qt::MatchContains);
        ASSERT_GE(index, 0) << name.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QCoreApplication::processEvents();
    }

    // The GL area once it has held still for a while with the spectrogram
    // drawn (its columns come in batches, late on a loaded machine).
    QImage stillPicture(const QRect& spectrogram)
    {
        QWindow* area = window->getGlArea();
        const QRect areaRect(window->mapFromGlobal(area->mapToGlobal(QPoint(0, 0))), area->size());
        auto grab = [&] { return window->screen()->grabWindow(window->winId()).toImage().copy(areaRect); };
        QImage last = grab();
        int stillFor = 0;
        QElapsedTimer guard;
        guard.start();
        while (stillFor < 3 && guard.elapsed() < 30000) {
            spinFor(500);
            QImage next = grab();
            const bool drawn = spectrogram.isEmpty() || FakeScene::shareOfContent(next, spectrogram) > 0.1;
            stillFor = next == last && drawn ? stillFor + 1 : 0;
            last = next;
        }
        EXPECT_EQ(stillFor, 3) << "the picture never held still";
        return last.convertToFormat(QImage::Format_RGB32);
    }

    PaneReadings readPanes()
    {
        PaneReadings out;
        // A layout pass still pending is done by the first frames.
        settle();
        VantorView* view = window->getActiveVantorView();
        EXPECT_NE(view, nullptr);
        if (!view)
            return out;
        const MainViewLayout& grid = view->getGrid();
        for (int pane : frequencyPanes) {
            const QRect rect = grid.getPane(pane).rect.toQRect();
            if (view->getChildView(pane) && rect.width() > 1 && rect.height() > 1)
                out.panes[pane] = rect;
        }
        auto spectrogram = out.panes.find(PaneLayout::PaneMainAnalyzer);
        out.picture = stillPicture(spectrogram == out.panes.end() ? QRect() : spectrogram->second);
        if (auto* axis = dynamic_cast<FreqViewFrequencyScale*>(view->getChildView(PaneLayout::PaneFrequencyScale))) {
            out.axisLog = axis->isLogAxis();
            out.axisFrom = axis->getRangeFrom();
            out.axisTo = axis->getRangeTo();
        }
        if (auto* piano = qobject_cast<KeyboardView*>(view->getChildView(PaneLayout::PaneKeyboard))) {
            out.firstNote = piano->getFirstVisibleNote();
            out.lastNote = piano->getLastVisibleNote();
        }
        if (FileSessionViewData* data = view->getSession()->getViewData())
            out.imageLog = data->getSpectrogram().getBuffer().getSettings().axis.isLogarithmic();
        return out;
    }

    // The panes of a document that took the settings while open against a
    // fresh one opened with them.
    static void expectSamePanes(const PaneReadings& changed, const PaneReadings& fresh)
    {
        EXPECT_EQ(changed.axisLog, fresh.axisLog) << "the frequency axis's labels";
        EXPECT_EQ(changed.imageLog, fresh.imageLog) << "the spectrogram's mapping";
        EXPECT_EQ(changed.axisLog, changed.imageLog) << "labels and image disagree";
        EXPECT_NEAR(changed.axisFrom, fresh.axisFrom, 0.5);
        EXPECT_NEAR(changed.axisTo, fresh.axisTo, 0.5);
        EXPECT_EQ(changed.firstNote, fresh.firstNote) << "the piano's lowest note";
        EXPECT_EQ(changed.lastNote, fresh.lastNote) << "the piano's highest note";
        std::vector<int> changedIds, freshIds;
        for (const auto& entry : changed.panes)
            changedIds.push_back(entry.first);
        for (const auto& entry : fresh.panes)
            freshIds.push_back(entry.first);
        EXPECT_EQ(changedIds, freshIds) << "the panes given room";
        for (const auto& entry : fresh.panes) {
            auto found = changed.panes.find(entry.first);
            if (found == changed.panes.end())
                continue;
            EXPECT_EQ(found->second, entry.second) << "pane " << entry.first;
            EXPECT_LT(meanDifference(changed.picture, fresh.picture, entry.second), limit) << "pane " << entry.first;
        }
    }
};

// A profile chosen in the tool bar's list while a document is open: every
// pane of it shows what a document opened afterwards shows.
TEST_F(MainWindowSettingsReachPanesTest, AProfileFromTheToolbarListRedrawsEveryPaneOfTheOpenDocument)
{
    openInProfile("Larkspire Lin Layout");
    const PaneReadings lin = readPanes();
    EXPECT_FALSE(lin.axisLog);
    saveScreenshot(QStringLiteral("profileLinBefore"));

    const struct
    {
        const char* profile;
        const char* freshFile;
        bool log;
    } steps[] = {{"Larkspire Log Layout", "fresh.wav", true}, {"Larkspire Lin Layout", "fresh2.wav", false}};
    PaneReadings lastFresh;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.profile);
        // The document opened last, in the other profile, takes this one.
        chooseProfile(QLatin1String(step.profile));
        const PaneReadings changed = readPanes();
        saveScreenshot(QStringLiteral("profileChanged-") + QLatin1String(step.freshFile));
        EXPECT_EQ(changed.axisLog, step.log);
        ASSERT_TRUE(window->openFileByPath(sawtooth(step.freshFile)));
        lastFresh = readPanes();
        saveScreenshot(QStringLiteral("profileFresh-") + QLatin1String(step.freshFile));
        expectSamePanes(changed, lastFresh);
    }
    {
        // The first document stood behind its tab through the last change.
        SCOPED_TRACE("a document in the background, its tab chosen");
        FileSession* first = nullptr;
        for (int32_t i = 0; i < engine->getFileSessionCount(); ++i)
            if (engine->getFileSessionManager().getFileSession(i)->getFilePath() == sawtooth("first.wav"))
                first = engine->getFileSessionManager().getFileSession(i);
        ASSERT_NE(first, nullptr);
        window->activatePaneOf(first->getId());
        window->onActivateFileSession(first->getId());
        ASSERT_EQ(active(), first);
        expectSamePanes(readPanes(), lastFresh);
        saveScreenshot(QStringLiteral("profileBackgroundTab"));
    }

    // A profile holding the whole settings, written in the Lin layout and
    // applied over a document in the Log layout (as the profile manager
    // activates one).
    SettingsSchema whole;
    whole.included = int64_t(1) << 6;
    ASSERT_TRUE(window->sections);
    window->sections->captureSettingsSchema(whole);
    chooseProfile(QStringLiteral("Larkspire Log Layout"));
    ASSERT_TRUE(readPanes().axisLog);
    window->applySettingsProfile(whole);
    const PaneReadings changed = readPanes();
    saveScreenshot(QStringLiteral("profileWholeChanged"));
    EXPECT_FALSE(changed.axisLog);
    ASSERT_TRUE(window->openFileByPath(sawtooth("fresh3.wav")));
    const PaneReadings fresh = readPanes();
    expectSamePanes(changed, fresh);
}

// The spectrogram resolution changed on the Analyzer Settings page while a
// document is open: the document shows what one opened at the new
// resolution shows, as soon as the page has applied it and after OK.
TEST_F(MainWindowSettingsReachPanesTest, ANewSpectrogramResolutionRedrawsTheOpenDocument)
{
    openInProfile("Larkspire Log Layout");
    const PaneReadings before = readPanes();
    ASSERT_EQ(engine->getOptions().analyzerData.numPointsPerTransform, 8192);

    engine->updateOptionsFromEngine();
    QPointer<OptionsSheet> sheet = new OptionsSheet(QStringLiteral("Options"), window.get(),
                                                    OptionsSheet::AnalyzerSettingsPage);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
    auto* page = sheet->findChild<AnalyzerInputOptionsDialog*>();
    ASSERT_NE(page, nullptr);
    auto* list = page->findChild<QComboBox*>(QStringLiteral("m_frequencyResolution"));
    ASSERT_NE(list, nullptr);
    const int coarser = list->findText(QStringLiteral("21.5 Hz"));
    ASSERT_GE(coarser, 0);
    // Where a window manager puts it: over the middle of the window.
    sheet->move(window->geometry().center() - sheet->rect().center());
    spinFor(300);
    saveScreenshot(QStringLiteral("optionsOverDocument"));
    // Out of the picture of the document (no window manager places it).
    sheet->move(window->screen()->geometry().right() + 50, 0);
    {
        SCOPED_TRACE("the sheet open, nothing changed yet");
        expectSamePanes(readPanes(), before);
    }
    list->setCurrentIndex(coarser);
    ASSERT_TRUE(spinUntil([&] { return !page->isModified(); }, 10000)) << "the page never applied the size";
    ASSERT_EQ(engine->getOptions().analyzerData.numPointsPerTransform, 2048);
    const PaneReadings whileOpen = readPanes();
    saveScreenshot(QStringLiteral("resolutionWhileOpen"));

    sheet->close();
    ASSERT_TRUE(spinUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull();
        },
        5000));
    const PaneReadings afterOk = readPanes();
    saveScreenshot(QStringLiteral("resolutionAfterOk"));

    ASSERT_TRUE(window->openFileByPath(sawtooth("fresh.wav")));
    const PaneReadings fresh = readPanes();
    saveScreenshot(QStringLiteral("resolutionFresh"));
    ASSERT_GT(meanDifference(before.picture, fresh.picture, fresh.panes.at(PaneLayout::PaneMainAnalyzer)), limit)
        << "the two resolutions draw alike: the test shows nothing";
    for (const PaneReadings* changed : {&whileOpen, &afterOk}) {
        SCOPED_TRACE(changed == &whileOpen ? "the sheet open" : "after OK");
        expectSamePanes(*changed, fresh);
    }
}

// The same window on an engine whose devices are the private JACK server's.
class MainWindowEndToEndJackTest : public MainWindowEndToEndTest
{
protected:
    void SetUp() override
    {
        LUMO_REQUIRE_JACK_SERVER();
        MainWindowEndToEndTest::SetUp();
        wasStarted = AppEngineImplementation::isEngineStarted();
        // Takes reach the session's history only after the start-up.
        AppEngineImplementation::setEngineStarted(true);
        AppEngineImplementation& impl = *engine->getImplementation();
        ASSERT_TRUE(JackServerTestSupport::chooseJackDevices(impl.getDeviceOptionsManager()));
        impl.getOptions().insertSilenceAfterTake = 0.0;
        impl.getOptions().clearRecordingTimeM = 0;
        impl.applySettings();
        impl.initializeEngine();
        ASSERT_NE(impl.getCurrentState(), nullptr);
    }

    void TearDown() override
    {
        if (engine && engine->hasImplementation())
            engine->stopPlaybackAndRecording(false, true);
        MainWindowEndToEndTest::TearDown();
        AppEngineImplementation::setEngineStarted(wasStarted);
    }

    int stateType() const
    {
        const AppEngineState* state = engine->getCurrentState();
        return state ? state->getType() : -1;
    }

    // The action among the entries of the menu or its submenus.
    static bool menuHolds(QMenu* menu, QAction* wanted)
    {
        if (!menu)
            return false;
        for (QAction* entry : menu->actions())
            if (entry == wanted || menuHolds(entry->menu(), wanted))
                return true;
        return false;
    }

    bool wasStarted = false;
};

TEST_F(MainWindowEndToEndJackTest, RecordWithoutADocumentMakesOneAndStopLeavesOneUndoableTake)
{
    startWindow();
    QMenu* tools = window->getMenuBarMenu(EndToEndWindow::toolsMenu);
    QAction& record = action(ActionID::ID_TOOLS_STARTANALYZER);
    QAction& stop = action(ActionID::ID_TOOLS_STOPANALYZER);
    ASSERT_TRUE(menuHolds(tools, &record));
    ASSERT_TRUE(menuHolds(tools, &stop));

    const struct
    {
        const char* how;
        std::function<void()> startRecording;
        const char* screenshot;
    } cases[] = {
        {"Tools > Record", [&] { record.trigger(); }, "recordedFromMenu"},
        {"key R", [&] { press(Qt::Key_R); }, "recordedByKey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ModalDialogs::Answerer answers;
        // The document of the start (or of the case before) goes first; a
        // take is not kept.
        answers.box(QMessageBox::No);
        while (engine->getFileSessionCount() > 0) {
            const int before = engine->getFileSessionCount();
            press(Qt::Key_W, Qt::ControlModifier);
            ASSERT_LT(engine->getFileSessionCount(), before) << "Close left the document open";
        }
        ASSERT_EQ(window->getActiveViewBase(), nullptr);

        c.startRecording();
        ASSERT_EQ(stateType(), AppEngineState::RecordingType);
        ASSERT_EQ(engine->getFileSessionCount(), 1);
        VantorView* view = window->getActiveVantorView();
        ASSERT_NE(view, nullptr);
        FileSession* session = view->getSession();
        RecordingDestination* store = session->getFileManager();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(spinUntil([&] { return store->getNumFrames() > 0; }, 5000)) << "no frames arrived";
        spinFor(300);
        stop.trigger();
        ASSERT_TRUE(spinUntil([&] { return stateType() == AppEngineState::WaitingType; }, 5000));
        const int32_t recorded = store->getNumFrames();
        EXPECT_GT(recorded, 0);
        EXPECT_EQ(engine->getFileSessionCount(), 1);
        CommandHistory* history = session->getCommandHistory();
        ASSERT_NE(history, nullptr);
        TakeCounter counter;
        history->visitAll(counter);
        EXPECT_EQ(counter.commands, 1);
        EXPECT_EQ(counter.takes, 1);
        EXPECT_TRUE(history->canUndo());
        saveScreenshot(QLatin1String(c.screenshot));

        // Undone by key, the take goes.
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(store->getNumFrames(), 0);
        EXPECT_FALSE(history->canUndo());
        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(store->getNumFrames(), recorded);
    }
}

// A test client plays 1 kHz at a quarter of full scale into every input port
// of this process: the tool bar's record button records it, and the input
// slider's meter shows its level.
TEST_F(MainWindowEndToEndJackTest, RecordButtonRecordsTheLiveInputAndTheMeterShowsItsLevel)
{
    const QString server = JackServerTestSupport::serverName();
    // The tone, and a loop that connects it to this process's input ports
    // whenever new ones come (a recording opens its own).
    QProcess tone;
    tone.start(QStringLiteral("jack_metro"), {QStringLiteral("-n"), QStringLiteral("tone"), QStringLiteral("-f"),
                                              QStringLiteral("1000"), QStringLiteral("-b"), QStringLiteral("60"),
                                              QStringLiteral("-D"), QStringLiteral("980"), QStringLiteral("-a"),
                                              QStringLiteral("1"), QStringLiteral("-d"), QStringLiteral("1"),
                                              QStringLiteral("-A"), QStringLiteral("0.25")});
    ASSERT_TRUE(tone.waitForStarted(5000)) << "jack_metro did not start";
    QProcess connector;
    const QString script = QStringLiteral(
        "while :; do"
        "  out=$(jack_lsp -s \"$1\" 2>/dev/null | grep -m1 '^tone:');"
        "  for input in $(jack_lsp -s \"$1\" -p 2>/dev/null | awk '/^[^ \\t]/ { port = $0; next }"
        "    /properties:/ && /input/ && port !~ /^(system|tone):/ { print port }'); do"
        "    [ -n \"$out\" ] && jack_connect -s \"$1\" \"$out\" \"$input\" 2>/dev/null;"
        "  done; sleep 0.1;"
        "done");
    connector.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("connector"), server});
    ASSERT_TRUE(connector.waitForStarted(5000));
    struct Stop
    {
        QProcess& process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished(5000);
        }
    } stopTone{tone}, stopConnector{connector};

    startWindow();
    LevelMeterSlider* meter = window->inputVolumeSlider;
    ASSERT_NE(meter, nullptr) << "the tool bars have no input slider";
    QWidget* recordButton = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* widget = bar->widgetForAction(&action(ActionID::ID_TOOLS_STARTANALYZER)))
            recordButton = widget;
    ASSERT_NE(recordButton, nullptr) << "no record button on the tool bars";
    ASSERT_TRUE(recordButton->isVisible());

    QTest::mouseClick(recordButton, Qt::LeftButton);
    ASSERT_EQ(stateType(), AppEngineState::RecordingType);
    FileSession* session = window->getActiveVantorView()->getSession();
    RecordingDestination* store = session->getFileManager();
    ASSERT_TRUE(spinUntil([&] { return store->getNumFrames() > 0; }, 5000)) << "no frames arrived";
    QElapsedTimer sinceClick;
    sinceClick.start();
    // The recording's own input ports are connected to the tone a moment
    // after they come.
    ASSERT_TRUE(spinUntil([&] { return meter->getLevel() > 0.1f; }, 10000)) << "the tone never reached the input";

    // Two seconds of the tone: the meter's widest bar over them is the
    // tone's level (the beeps' short gaps only narrow it), and the meter
    // repaints at most its rate.
    const int paintsBefore = meter->getPaintCount();
    QElapsedTimer clock;
    clock.start();
    int widest = 0;
    spinUntil(
        [&] {
            widest = std::max(widest, meter->levelBarRect().width());
            return clock.elapsed() >= 2000;
        },
        4000);
    const int paints = meter->getPaintCount() - paintsBefore;
    saveScreenshot(QStringLiteral("recordButtonWithLevel"));
    EXPECT_GE(store->getNumFrames(), int32_t(1.5 * 44100))
        << "less than 1.5 s recorded in " << sinceClick.elapsed() << " ms";
    const int span = meter->width() - 2 * meter->getInset();
    {
        std::vector<float> recorded(size_t(store->getNumFrames()));
        store->readFloatFrames(recorded.data(), 0, store->getNumFrames(), true, false);
        float loudest = 0.0f;
        for (float v : recorded)
            loudest = std::max(loudest, std::fabs(v));
        EXPECT_NEAR(loudest, 0.25f, 0.02f) << "the take's loudest sample";
    }
    EXPECT_NEAR(widest, 0.80 * span + meter->getInset(), 2.0) << "span " << span << " level " << meter->getLevel();
    const int rate = engine->getOptions().levelMeterUpdateFreq;
    EXPECT_LE(paints, rate * 2 + 2) << "the meter repainted " << paints << " times in 2 s";
    EXPECT_GT(paints, 0);

    // A second click stops, with one undoable take.
    QTest::mouseClick(recordButton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stateType() == AppEngineState::WaitingType; }, 5000));
    CommandHistory* history = session->getCommandHistory();
    ASSERT_NE(history, nullptr);
    TakeCounter counter;
    history->visitAll(counter);
    EXPECT_EQ(counter.takes, 1);
    EXPECT_TRUE(history->canUndo());
}

} // namespace
