// The document view's edit, selection, undo and option commands on a real
// session: keys through the window's actions, the multi-step undo slots, the
// tool-bar drop-down lists, the action states and the file-information box.
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "Audio/PeakPyramid.h"
#include "DocumentView/UndoRedoMenu.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Shell/StringTableQt.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "ToolDialogs/NormalizeDialog.h"
#include "Tones/SliderData.h"
#include "Util/FrameRange.h"
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ::VantorViewTest::Scene;

// SetUp asserts that the one-second tone has exactly this many frames, so frame expectations below
// can be worked out from it: two deletions of 1000 frames leave 42100.
constexpr int32_t toneFrames = 44100;

// The main window's part in the keyboard tests: actions with the default
// keys that forward to the view, and after every command the refresh of
// the edit actions' states.
class CommandWindow : public QWidget
{
public:
    // Holds the view by reference, so the view has to outlive the window. The tests build the
    // window as a local after the fixture has made its view.
    explicit CommandWindow(VantorView& view) : view(view)
    {
        resize(320, 120);
        setWindowTitle(QStringLiteral("edit commands"));
        // The constructor parameter has the same name as the member and hides it. These lambdas
        // capture only this, so the member must be reached through this->view.
        add(QKeySequence(Qt::CTRL + Qt::Key_A), [this] { this->view.OnEditSelectAll(); });
        add(QKeySequence(Qt::CTRL + Qt::Key_X), [this] { this->view.OnEditCut(); });
        add(QKeySequence(Qt::CTRL + Qt::Key_Z), [this] { this->view.OnEditUndo(); });
        add(QKeySequence(Qt::CTRL + Qt::Key_Y), [this] { this->view.OnEditRedo(); });
        // The loop goes over the addresses of the member pointers, because it has to store the new
        // actions in the members themselves.
        for (QAction** a : {&cut, &copy, &crop, &silence}) {
            *a = new QAction(this);
            addAction(*a);
        }
        // A new QAction starts enabled, so without this first pass the four edit actions would
        // look available before any command had run.
        refresh();
    }

    // Nothing else updates the four actions. Their state is as old as the last call, which comes
    // from the constructor or from a triggered shortcut.
    void refresh()
    {
        view.OnUpdateEditCut(*cut);
        view.OnUpdateEditCopy(*copy);
        view.OnUpdateEditCroptoselection(*crop);
        view.OnUpdateEditReplacewithsilence(*silence);
    }

    VantorView& view;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* crop = nullptr;
    QAction* silence = nullptr;

private:
    // The window is parent of the action and deletes it. The command runs before the refresh, so
    // the states read after a key press already reflect its result.
    void add(const QKeySequence& key, std::function<void()> command)
    {
        auto* action = new QAction(this);
        action->setShortcut(key);
        // The command is captured by value, since the parameter is gone by the time the shortcut
        // fires.
        connect(action, &QAction::triggered, this, [this, command] {
            command();
            refresh();
        });
        // A shortcut fires only for an action that has been added to a widget; being a child of
        // the window is not enough.
        addAction(action);
    }
};

// Each test gets its own scene and a view on an open tone. Members are destroyed in reverse order,
// so the scene with its engine outlasts the view that uses it.
class VantorViewEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The options are set before the view is constructed, so it starts from a known layout and
        // analyzer mode.
        options().windowLayout.windowVisibility = WindowVisibility::defaultWord;
        options().analyzerDisplayMode = 2;
        view = std::make_unique<VantorView>(nullptr, nullptr);
        ASSERT_TRUE(scene.openTone(view->getSession(), 1.0));
        ASSERT_EQ(frames(), toneFrames);
    }
    // May run twice in one test: the file information test calls it by hand and then makes a new
    // view, which the framework's own call cleans up. Without a view it does nothing.
    void TearDown() override
    {
        if (!view)
            return;
        // The session is reached through the view but outlives it. The pointer is therefore
        // fetched first, then the view is destroyed, and the engine closes the session last, when
        // no view is left on it.
        FileSession* session = view->getSession();
        view.reset();
        scene.engine->closeFileSession(session);
    }

    Options::QuillonOptions& options() { return scene.engine->getOptions(); }
    FileSession& session() { return *view->getSession(); }
    int32_t frames() { return session().getFileManager()->getNumFrames(); }
    CommandHistory& history() { return *session().getCommandHistory(); }
    // The end frame is exclusive: selecting 0 to 1000 and clearing removes exactly 1000 frames.
    void select(int32_t start, int32_t end) { scene.engine->setSelection(FrameRange(start, end), 0, 0, true); }
    // Two undoable edits: 1000 frames deleted, then another 1000.
    void makeTwoCommands()
    {
        // Both edits can use the same range, because the second one acts on the file already
        // shortened: 44100, then 43100, then 42100 frames.
        select(0, 1000);
        view->OnEditClear();
        select(0, 1000);
        view->OnEditClear();
        // A failing ASSERT returns from this helper only, not from the test that called it, and
        // the macro requires the helper to return void.
        ASSERT_EQ(history().getCount(), 2);
        ASSERT_EQ(frames(), toneFrames - 2000);
    }

    Scene scene;
    std::unique_ptr<VantorView> view;
};

TEST_F(VantorViewEditTest, KeysSelectCutUndoAndRedoTheWholeFile)
{
    CommandWindow window(*view);
    window.show();
    // Without a window manager nothing activates a shown window.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // With nothing selected the selection edits are off.
    for (QAction* a : {window.cut, window.copy, window.crop, window.silence})
        EXPECT_FALSE(a->isEnabled());

    // Selecting all goes through the window's shortcut, so the same key press also refreshes the
    // four actions, and their states can be checked without a further call.
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(session().getWaveViewModelInput()->getSelection(), FrameRange(0, toneFrames));
    for (QAction* a : {window.cut, window.copy, window.crop, window.silence})
        EXPECT_TRUE(a->isEnabled());

    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(frames(), 0);
    EXPECT_TRUE(view->isModified());
    // Cutting the whole file leaves no selection, which switches the cut action off again.
    EXPECT_FALSE(window.cut->isEnabled());

    // QPixmap::save does not create folders, so the path is made first. The picture is for looking
    // at; its result is not checked and cannot fail the test.
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    window.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/VantorViewEditKeys.png"));

    // The steps build on each other, starting from the file emptied by the cut: undo restores
    // 44100 frames, redo empties it, and undo restores it once more.
    const struct
    {
        Qt::Key key;
        int32_t frames;
    } steps[] = {{Qt::Key_Z, toneFrames}, {Qt::Key_Y, 0}, {Qt::Key_Z, toneFrames}};
    for (const auto& step : steps) {
        QTest::keyClick(&window, step.key, Qt::ControlModifier);
        // The Qt codes of letter keys equal their upper-case ASCII codes, so the cast prints a
        // readable Z or Y.
        EXPECT_EQ(frames(), step.frames) << "after Ctrl+" << char(step.key);
    }
}

TEST_F(VantorViewEditTest, MultiStepUndoAndRedoRunTheirCountAndAlwaysRefresh)
{
    makeTwoCommands();
    struct Step
    {
        const char* name;
        std::function<void(VantorView&)> call;
        int32_t position;  // of the history afterwards
    };
    // The rows share one history and must stay in this order, since each starts where the last one
    // ended. From position 2 they go to 0, 1, 1, 2, 0, 0 and 0.
    const Step steps[] = {
        // Three undo steps with two commands: the third finds nothing.
        {"DoUndo(3)", [](VantorView& v) { v.DoUndo(3); }, 0},
        {"DoRedo(1)", [](VantorView& v) { v.DoRedo(1); }, 1},
        {"DoUndoRedo(2, 13) runs no step", [](VantorView& v) { v.DoUndoRedo(2, 13); }, 1},
        {"DoUndoRedo(1, 12) redoes", [](VantorView& v) { v.DoUndoRedo(1, 12); }, 2},
        {"DoUndoRedo(2, 11) undoes", [](VantorView& v) { v.DoUndoRedo(2, 11); }, 0},
        {"DoUndo(0) runs no step", [](VantorView& v) { v.DoUndo(0); }, 0},
        {"DoRedo(-1) runs no step", [](VantorView& v) { v.DoRedo(-1); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Sampled anew for each row, so the check further down counts the refreshes of this one
        // call.
        const int refreshes = scene.host->actionRefreshes;
        step.call(*view);
        EXPECT_EQ(history().getPosition(), step.position);
        // Every command still applied accounts for 1000 missing frames, so position 1 means 43100
        // frames and position 0 the full 44100.
        EXPECT_EQ(frames(), toneFrames - 1000 * step.position);
        // One refresh is expected per call, whatever the number of steps: three requested undo
        // steps cause one, and so does a count of 0 or -1.
        EXPECT_EQ(scene.host->actionRefreshes, refreshes + 1);
    }
}

TEST_F(VantorViewEditTest, TheToolBarUpdateFillsTheDropDownListsNearestFirst)
{
    makeTwoCommands();
    QStringList undoTexts;
    // Read while both commands are still applied. These texts are the reference for the undo list
    // now and for the redo list after one step back.
    history().getUndoDescriptions(undoTexts);
    ASSERT_EQ(undoTexts.size(), 2);

    QAction undo(nullptr);
    QAction redo(nullptr);
    UndoRedoMenu undoMenu;
    UndoRedoMenu redoMenu;
    redoMenu.setRedo(1);
    undo.setMenu(&undoMenu);
    redo.setMenu(&redoMenu);

    // Nothing has been undone yet, so the undo list gets both commands while the redo button is
    // off and its list empty.
    view->updateUndoRedoToolActions(&undo, &redo);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
    ASSERT_EQ(undoMenu.getList()->count(), 2);
    EXPECT_EQ(undoMenu.getList()->item(0)->text(), undoTexts[0]);
    EXPECT_EQ(redoMenu.getList()->count(), 0);

    // One step back moves one command from the undo list to the redo list, so each ends up with a
    // single entry. The lists change only with the update call that follows.
    view->OnToolbarEditUndo();
    view->updateUndoRedoToolActions(&undo, &redo);
    EXPECT_TRUE(redo.isEnabled());
    ASSERT_EQ(undoMenu.getList()->count(), 1);
    ASSERT_EQ(redoMenu.getList()->count(), 1);
    EXPECT_EQ(redoMenu.getList()->item(0)->text(), undoTexts[0]) << "the step just undone is the next redo";

    // A button without a list and a missing button are served alike.
    QAction plain(nullptr);
    view->updateUndoRedoToolActions(&plain, nullptr);
    EXPECT_TRUE(plain.isEnabled());
    // QAction does not own its menu. The menus were declared after the actions and are destroyed
    // before them, so they are detached first.
    undo.setMenu(nullptr);
    redo.setMenu(nullptr);
}

TEST_F(VantorViewEditTest, EditActionStatesFollowSelectionAndFile)
{
    QAction action(nullptr);
    // Inverts the action's state before calling the handler, so that in a row of equal
    // expectations each handler has to set it itself. After cut has left the action disabled, copy
    // starts from enabled and must switch it off.
    const auto enabled = [&](void (VantorView::*update)(QAction&)) {
        action.setEnabled(!action.isEnabled());
        (view.get()->*update)(action);
        return action.isEnabled();
    };
    // No selection: only normalize (the whole file) stays on.
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditCut));
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditCopy));
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditCroptoselection));
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditReplacewithsilence));
    EXPECT_TRUE(enabled(&VantorView::OnUpdateEditNormalizevolume));
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditUndo));
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditRedo));

    // An empty file has nothing to normalize.
    select(0, toneFrames);
    view->OnEditClear();
    ASSERT_EQ(frames(), 0);
    EXPECT_FALSE(enabled(&VantorView::OnUpdateEditNormalizevolume));
    // Clearing the file is itself a command in the history, so undo is available although no audio
    // is left.
    EXPECT_TRUE(enabled(&VantorView::OnUpdateEditUndo));

    // Lock selection is a checked toggle of the option.
    const bool locked = options().lockSelection2;
    // The option is compared with the value it had at the start, so the test does not depend on
    // the default. The second toggle puts it back.
    view->OnEditLockselection();
    view->OnUpdateEditLockselection(action);
    EXPECT_TRUE(action.isCheckable());
    EXPECT_EQ(action.isChecked(), !locked);
    view->OnEditLockselection();
    EXPECT_EQ(options().lockSelection2, locked);
}

TEST_F(VantorViewEditTest, CropSilenceAndReinsertEditTheSession)
{
    // Cropping keeps only the selection, 22050 - 11025 = 11025 frames. The steps that follow work
    // on this shorter file.
    select(11025, 22050);
    view->OnEditCroptoselection();
    EXPECT_EQ(frames(), 11025);

    select(0, 100);
    view->OnEditReplacewithsilence();
    // Silencing overwrites the 100 frames in place: the length stays the same, but the history
    // grows to two commands.
    EXPECT_EQ(frames(), 11025);
    EXPECT_EQ(history().getCount(), 2);

    // The length used last, at the cursor.
    options().insertSilenceLength = 0.5;
    // Reinserting is tested at the cursor, so the selection is dropped first.
    scene.engine->clearSelection(true);
    view->OnEditReinsertsilence();
    // The stored length is in seconds: 0.5 s at 44100 frames per second adds 22050 frames, which
    // makes 33075 in all.
    EXPECT_EQ(frames(), 11025 + 22050);
}

// The box shows rich text; a file name with markup characters must show as
// written.
TEST_F(VantorViewEditTest, NormalizeRunsTheDialogAndBringsTheRangeToTheChosenLevel)
{
    const FrameRange range(11025, 22050);
    PeakPyramid& peaks = *session().getPeakData();
    // The reference level of a stretch clear of the normalized range, which ends at 22050. Any
    // change to it later means the command reached beyond its selection.
    const float outsideBefore = peaks.getMaxAbsAmplitude(FrameRange(30000, toneFrames));
    // Differs from both levels chosen below, so a cancelled dialog that stored something would be
    // noticed.
    options().normalizeToDB = -1.5;
    struct Case
    {
        const char* entry; // empty: cancelled
        int32_t commands;
        double storedAfter;
    };
    // The command counts are totals for the history, not per case: the cancelled dialog adds none,
    // and the two accepted ones bring it to 1 and then 2.
    const Case cases[] = {{"", 0, -1.5}, {"-3.0 dB", 1, -3.0}, {"-0.1 dB", 2, -0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        select(range.start, range.end);
        ModalDialogs::Answerer answers;
        const QString entry = QString::fromLatin1(c.entry);
        // The reply is registered before the command runs, because the command does not return
        // until its modal dialog is closed.
        answers.dialog<NormalizeDialog>([entry](NormalizeDialog& dialog) {
            if (entry.isEmpty()) {
                dialog.reject();
                return;
            }
            // The entry must match the text of the list exactly; findText returns -1 when there is
            // no such item.
            dialog.getNewAmplitudeCtrl()->setCurrentIndex(dialog.getNewAmplitudeCtrl()->findText(entry));
            dialog.accept();
        });
        view->OnEditNormalizevolume();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(history().getCount(), c.commands);
        EXPECT_DOUBLE_EQ(options().normalizeToDB, c.storedAfter);
        // The peak is the amplitude for the chosen decibel value: -3.0 dB gives 10^(-3/20), about
        // 0.708, and -0.1 dB about 0.989. After the cancelled case there is no new level to
        // compare.
        if (c.commands > 0)
            EXPECT_NEAR(peaks.getMaxAbsAmplitude(range), std::pow(10.0, c.storedAfter / 20.0), 1e-3);
        EXPECT_FLOAT_EQ(peaks.getMaxAbsAmplitude(FrameRange(30000, toneFrames)), outsideBefore);
    }

    // An empty file has nothing to normalize: no dialog.
    select(0, toneFrames);
    view->OnEditClear();
    ASSERT_EQ(frames(), 0);
    // No reply is registered here, as no dialog may appear. The fresh object also starts with an
    // empty list of shown dialogs.
    ModalDialogs::Answerer answers;
    view->OnEditNormalizevolume();
    EXPECT_TRUE(answers.shown.empty()) << ModalDialogs::describe(answers.shown);
}

TEST_F(VantorViewEditTest, TheFileInformationBoxShowsAMarkupNameAsWritten)
{
    StringTableQt strings;
    strings.initTexts();
    // Closes the tone's session from SetUp so that the test can go on with a new view on its own
    // file. The framework's later TearDown closes that one.
    TearDown();
    view = std::make_unique<VantorView>(nullptr, nullptr);
    // The name holds the three characters that rich text treats specially. The file system has to
    // accept them, which Windows does not for the angle brackets.
    const QString path = scene.folder.filePath(QStringLiteral("a<b>&.wav"));
    ASSERT_TRUE(VantorViewTest::writeTone(path, 0.5));
    ASSERT_TRUE(view->getSession()->openFile(path, nullptr));

    QString title;
    QString text;
    int width = 0;
    // The command blocks in the box's own event loop, so the timer is started first and fires
    // inside that loop. The captured locals stay valid, because the command returns before they go
    // out of scope.
    QTimer::singleShot(0, [&] {
        // If something other than a message box is active, the strings stay empty and the checks
        // below fail.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        width = box->width();
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        box->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/VantorViewFileInfo.png"));
        // Ends the modal loop and lets the command return. Title, text and width have to be read
        // before this.
        box->accept();
    });
    view->OnFileFileinfo();
    EXPECT_EQ(title, QStringLiteral("File Info"));
    // The name appears escaped: each angle bracket and the ampersand become an entity. Left raw,
    // the b in brackets would be taken for a bold tag and vanish from the display.
    EXPECT_TRUE(text.contains(QStringLiteral("a&lt;b&gt;&amp;.wav"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("a<b>"))) << text.toStdString();
    EXPECT_GE(width, 500) << "a box with audio is at least the spacer's width";
}

TEST_F(VantorViewEditTest, ViewTogglesFlipTheirBitAndShowIt)
{
    // A reference to the live option, so each comparison sees what the command has just written.
    int32_t& word = options().windowLayout.windowVisibility;
    QAction action(nullptr);
    struct Toggle
    {
        const char* name;
        void (VantorView::*command)();
        void (VantorView::*update)(QAction&);
        int32_t bit;
    };
    const Toggle toggles[] = {
        {"time ruler", &VantorView::OnViewTimeruler, &VantorView::OnUpdateViewTimeruler, WindowVisibility::TimeRuler},
        {"wave view", &VantorView::OnViewWaveview, &VantorView::OnUpdateViewWaveview, WindowVisibility::WaveView},
        {"frequency scale", &VantorView::OnViewFrequencyscale, &VantorView::OnUpdateViewFrequencyscale,
         WindowVisibility::FrequencyScale},
        {"timeline time scale", &VantorView::OnViewTimelineTimeScale, &VantorView::OnUpdateViewTimelineTimeScale,
         WindowVisibility::TimelineTimeScale},
    };
    // Every command runs twice, so the second call restores the word and the next row starts from
    // the same bits.
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        const int32_t before = word;
        (view.get()->*t.command)();
        // The exclusive or flips the row's bit and keeps all others, so the comparison also
        // catches a command that touches a neighbouring bit.
        EXPECT_EQ(word, before ^ t.bit) << "only its own bit";
        (view.get()->*t.update)(action);
        EXPECT_TRUE(action.isCheckable());
        EXPECT_EQ(action.isChecked(), (word & t.bit) != 0);
        (view.get()->*t.command)();
        EXPECT_EQ(word, before);
    }

    // The video pane is only ever switched on, and never shown checked.
    WindowVisibility::setVideo(word, false);
    // The first pass switches the pane on from the cleared state. The second shows that repeating
    // the command leaves it on, unlike the toggles above.
    for (int i = 0; i < 2; ++i) {
        view->OnViewVideo();
        EXPECT_NE(word & WindowVisibility::Video, 0);
        view->OnUpdateViewVideo(action);
        EXPECT_FALSE(action.isChecked());
    }

    // The scales of a hidden view are disabled.
    options().analyzerDisplayMode = 2;
    view->OnUpdateViewIntensityscale(action);
    EXPECT_FALSE(action.isEnabled());
    view->OnUpdateViewFreqviewscale(action);
    EXPECT_TRUE(action.isEnabled());
    // Mode 1 shows only the spectrum and mode 2 only the spectrogram, so the two scale actions
    // swap their states with the mode.
    options().analyzerDisplayMode = 1;
    view->OnUpdateViewFreqviewscale(action);
    EXPECT_FALSE(action.isEnabled());
    view->OnUpdateViewIntensityscale(action);
    EXPECT_TRUE(action.isEnabled());
}

TEST_F(VantorViewEditTest, AnalyzerModesChangeOnlyWhenDifferentAndSnappingCycles)
{
    options().analyzerDisplayMode = 1;
    int refreshes = scene.host->actionRefreshes;
    view->OnDisplayShowonlyspectrum();
    EXPECT_EQ(scene.host->actionRefreshes, refreshes) << "already showing only the spectrum";
    view->OnDisplayAnalyzerOff();
    EXPECT_EQ(options().analyzerDisplayMode, 2u) << "off leaves the spectrogram";
    EXPECT_EQ(scene.host->actionRefreshes, refreshes + 1);
    // In mode 0 the analyzer counts as off already, so the command causes no refresh.
    options().analyzerDisplayMode = 0;
    refreshes = scene.host->actionRefreshes;
    view->OnDisplayAnalyzerOff();
    EXPECT_EQ(scene.host->actionRefreshes, refreshes);

    // snapMode after each command, from 0.
    options().snapMode = 0;
    QAction notes(nullptr);
    QAction peaks(nullptr);
    QAction tempered(nullptr);
    struct Step
    {
        void (VantorView::*command)();
        int32_t mode;
        bool notesChecked, peaksChecked, temperedChecked;
    };
    // The rows form one sequence, each starting from the mode before it. The tempered button is
    // checked in modes 1 and 2 and unchecked in 0 and 3; pressing it leads from 3 back to 1, but
    // from 2 to 0.
    const Step steps[] = {
        {&VantorView::OnSnapoptionsSnaptomusicnotes, 1, true, false, true},
        {&VantorView::OnSnapoptionsSnaptomusicnotes, 3, false, false, false},
        {&VantorView::OnToolbarSnaptotempered, 1, true, false, true},
        {&VantorView::OnSnapoptionsSnaptospectralpeaks, 2, false, true, true},
        {&VantorView::OnToolbarSnaptotempered, 0, false, false, false},
        {&VantorView::OnSnapoptionsSnaptospectralpeaks, 2, false, true, true},
        {&VantorView::OnSnapoptionsSnaptospectralpeaks, 0, false, false, false},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        (view.get()->*step.command)();
        EXPECT_EQ(options().snapMode, step.mode);
        view->OnUpdateSnapoptionsSnaptomusicnotes(notes);
        view->OnUpdateSnapoptionsSnaptospectralpeaks(peaks);
        view->OnUpdateToolbarSnaptotempered(tempered);
        EXPECT_EQ(notes.isChecked(), step.notesChecked);
        EXPECT_EQ(peaks.isChecked(), step.peaksChecked);
        EXPECT_EQ(tempered.isChecked(), step.temperedChecked);
    }
}

TEST_F(VantorViewEditTest, WaveformStylesAreFourExclusiveChoices)
{
    VantorView& v = *view;
    struct Style
    {
        std::function<void()> command;
        std::function<void(QAction&)> update;
        bool symmetric, decibel;
    };
    const Style styles[] = {
        {[&] { v.OnWaveformSymmetricLinear(); }, [&](QAction& a) { v.OnUpdateWaveformSymmetricLinear(a); }, true,
         false},
        {[&] { v.OnWaveformSymmetricDecibel(); }, [&](QAction& a) { v.OnUpdateWaveformSymmetricDecibel(a); }, true,
         true},
        {[&] { v.OnWaveformSkylineLinear(); }, [&](QAction& a) { v.OnUpdateWaveformSkylineLinear(a); }, false, false},
        {[&] { v.OnWaveformSkylineDecibel(); }, [&](QAction& a) { v.OnUpdateWaveformSkylineDecibel(a); }, false,
         true},
    };
    for (const Style& chosen : styles) {
        SCOPED_TRACE(testing::Message() << chosen.symmetric << chosen.decibel);
        chosen.command();
        EXPECT_EQ(options().windowLayout.symmetricWaveform, chosen.symmetric);
        EXPECT_EQ(options().windowLayout.waveformUseDB, chosen.decibel);
        // Each choice is followed by a look at all four update handlers, of which only the chosen
        // one may check its action.
        for (const Style& other : styles) {
            // A new action starts unchecked, so no state is carried over from the style tested
            // before.
            QAction action(nullptr);
            other.update(action);
            // Compares addresses within the one table, so both loops must take their elements by
            // reference.
            EXPECT_EQ(action.isChecked(), &other == &chosen);
        }
    }
}

TEST_F(VantorViewEditTest, NoteNameLabelsTakeTheirNewValueFromTheEngineDefaults)
{
    // A second window whose session disagrees with the engine's default set.
    auto second = std::make_unique<VantorView>(nullptr, nullptr);
    SliderData& defaults = scene.engine->getDefaultSliderData();
    // The two values are set apart to show which one is inverted. The default true becomes false
    // and is given to the session; inverting the session's own false would have produced true.
    defaults.showNoteName = true;
    second->getSession()->getSliderData().showNoteName = false;
    second->OnToolbarShowNotename();
    EXPECT_FALSE(defaults.showNoteName);
    EXPECT_FALSE(second->getSession()->getSliderData().showNoteName) << "not the session's value inverted";
    QAction action(nullptr);
    second->OnUpdateToolbarShowNotename(action);
    EXPECT_FALSE(action.isChecked());
    // TearDown knows only the fixture's view, so this session is closed here, in the same order:
    // pointer first, then the view, then the session.
    FileSession* secondSession = second->getSession();
    second.reset();
    scene.engine->closeFileSession(secondSession);
}

} // namespace
