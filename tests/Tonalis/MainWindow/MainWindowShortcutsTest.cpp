/*
 * Checks how the main window turns the rows of the process-wide HotkeyTable into working
 * shortcuts. Tests write keys into the table and build a window, whose initMainWindow takes the
 * keys over; a later change to the table reaches the window only through updateAcceleratorTable.
 * Results are read back from the actions' shortcut lists, from signal spies, and from a window
 * subclass that counts calls of its handlers. The fixture empties the shared table before a test
 * and restores it afterwards. Zoom keys, the screenshot key and profile keys get tests of their
 * own because they do not simply trigger a menu action.
 */
#include "MainWindowTestSupport.h"
#include "Sessions/PaneStackLayout.h"
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "Tonalis/Shell/SettingsFilesTestSupport.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <vector>

namespace {

using MainWindowTestSupport::MainWindowFixture;
using MainWindowTestSupport::TestMainWindow;

// Table row of the first profile slot; slot n sits in row firstProfile + n. The select handler
// receives this row number, not the slot number, so the expectations below compare with it.
constexpr int firstProfile = HotkeyTable::firstProfileCommand;

// The main window with its zoom and profile handlers observed.
class KeysWindow : public TestMainWindow
{
public:
    void OnToolsSelectprofileCmd(int index) override
    {
        // Noted before the refresh below, so the press counts even when the refresh replaces the
        // mapping.
        selected.push_back(index);
        // Applying a profile refreshes the shortcuts from inside the
        // mapper's emission.
        if (refreshOnSelect) {
            // sender() is valid only while the slot runs, so it is taken before the update. The
            // QPointer turns null if the update deletes the emitting object on the spot.
            const QPointer<QObject> emitting = sender();
            updateAcceleratorTable();
            emitterSurvived.push_back(!emitting.isNull());
        }
    }
    // These two end here without calling the base class. They count the route through the
    // triggered action, apart from the pointer route below, so a test can tell which of the two a
    // key took.
    void OnToolsZoomin() override { ++actionZoomIns; }
    void OnToolsZoomout() override { ++actionZoomOuts; }
    void OnZoominCurrent() override
    {
        // With counting off the call goes on to the real handler, which the wheel test needs.
        if (countPointerZooms)
            ++pointerZoomIns;
        else
            TestMainWindow::OnZoominCurrent();
    }
    void OnZoomoutCurrent() override
    {
        if (countPointerZooms)
            ++pointerZoomOuts;
        else
            TestMainWindow::OnZoomoutCurrent();
    }

    QMenu* editMenu() const { return getMenuBarMenu(EditMenu); }

    std::vector<int> selected;
    bool refreshOnSelect = false;
    // One element for each refresh made inside a selection; true means the emitting mapper
    // outlived the update.
    std::vector<bool> emitterSurvived;
    bool countPointerZooms = true;
    int actionZoomIns = 0;
    int actionZoomOuts = 0;
    int pointerZoomIns = 0;
    int pointerZoomOuts = 0;
};

// Counts the presses of other than modifier keys that reach it (a click
// with modifiers presses those first).
class KeyProbe : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            ++presses;
        // The base class still gets the key, so counting does not change how the widget treats it.
        QWidget::keyPressEvent(event);
    }

public:
    int presses = 0;
};

// Notes the wheel events sent to the drawing area and keeps them from its
// own handling (there are no views behind it here).
class WheelRecorder : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Everything but wheel events passes through untouched.
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // The event lives only as long as its delivery, so its values are copied out for checks
        // made after the zoom call has returned.
        wheels.push_back({wheel->position().toPoint(), wheel->globalPosition().toPoint(), wheel->angleDelta(),
                          wheel->pixelDelta(), wheel->buttons(), wheel->modifiers()});
        return true;
    }

public:
    struct Wheel
    {
        // Relative to the drawing area, while global is in screen coordinates; the two differ by
        // the area's top left corner.
        QPoint position;
        QPoint global;
        QPoint angle;
        QPoint pixels;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Wheel> wheels;
};

// Turns text such as "Ctrl+Shift+F1" into a key sequence, the form in which table places and
// action shortcuts are compared.
QKeySequence key(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

class MainWindowShortcutsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A copy of the whole table, because clear() below empties the shared one. The command ids
        // survive clear(), which is what lets entryOf find rows afterwards.
        savedTable = HotkeyTable::getInstance();
        savedManager = HotkeyTable::profileManager;
        HotkeyTable::getInstance().clear();
        HotkeyTable::profileManager = &profiles;
    }

    void TearDown() override
    {
        // The manager pointer must go back as well: it points to a member of this fixture and
        // would dangle once the test object is gone.
        HotkeyTable::getInstance() = savedTable;
        HotkeyTable::profileManager = savedManager;
        MainWindowFixture::TearDown();
    }

    static HotkeyTable::HotkeyTableInstance& table() { return HotkeyTable::getInstance(); }

    // The table entry that triggers the command.
    static int entryOf(ActionID::Action id)
    {
        // The first row with the id wins. Rows are searched by id so that tests do not depend on
        // the table's order.
        for (int entry = 0; entry < HotkeyTable::commandCount; ++entry)
            if (table().commandIds[size_t(entry)] == id)
                return entry;
        ADD_FAILURE() << "no entry for command " << int(id);
        return -1;
    }

    // Writes every place of the command's row: the given keys first, empty sequences behind them.
    // One key thus fills place 0 and empties the others, and an empty list clears the row. Only
    // the table changes; a window that is already set up needs updateAcceleratorTable to notice.
    static void setKeys(ActionID::Action id, const std::vector<QKeySequence>& keys)
    {
        const int entry = entryOf(id);
        for (int place = 0; place < HotkeyTable::keysPerCommand; ++place)
            table().setKey(entry, place, place < int(keys.size()) ? keys[size_t(place)] : QKeySequence());
    }

    void showActive(KeysWindow& window)
    {
        // Takes over the keys present in the table now, so tests set their first keys before
        // calling this.
        window.initMainWindow();
        window.show();
        // No window manager gives it the focus.
        window.activateWindow();
        // Window shortcuts fire only in the active window. A failed ASSERT leaves just this
        // helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    HotkeyTable::HotkeyTableInstance savedTable;
    SettingsSchemaManager* savedManager = nullptr;
    // A profile store of the test's own, empty at first, so that a test decides which profile
    // names exist.
    SettingsSchemaManager profiles{QStringLiteral("SettingsSchemaTable")};
};

TEST_F(MainWindowShortcutsTest, ActionsGetTheKeysOfTheirEntryUpToTheFirstEmptyPlace)
{
    KeysWindow window;
    window.initMainWindow();
    QAction& cut = *window.getActionFromID(ActionID::ID_EDIT_CUT);
    QAction& copy = *window.getActionFromID(ActionID::ID_EDIT_COPY);
    QAction& paste = *window.getActionFromID(ActionID::ID_EDIT_PASTE);

    setKeys(ActionID::ID_EDIT_CUT, {key("Ctrl+X"), key("Shift+Del"), key("F5")});
    setKeys(ActionID::ID_EDIT_COPY, {key("Ctrl+1")});
    std::vector<QKeySequence> ten;
    // Letter key codes follow one another, so i = 0, 1, 2 gives Ctrl+Alt+A, B, C. The row ends up
    // full, with no empty place to end the list.
    for (int i = 0; i < HotkeyTable::keysPerCommand; ++i)
        ten.push_back(QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_A + i));
    setKeys(ActionID::ID_EDIT_PASTE, ten);
    window.updateAcceleratorTable();
    EXPECT_EQ(cut.shortcuts(), (QList<QKeySequence>{key("Ctrl+X"), key("Shift+Del"), key("F5")}));
    EXPECT_EQ(copy.shortcuts(), QList<QKeySequence>{key("Ctrl+1")});
    EXPECT_EQ(paste.shortcuts(), QList<QKeySequence>(ten.begin(), ten.end()));

    // Place 0 empty ends the list although place 1 holds a key; the keys of
    // the run before do not stay behind.
    table().setKey(entryOf(ActionID::ID_EDIT_COPY), 0, QKeySequence());
    table().setKey(entryOf(ActionID::ID_EDIT_COPY), 1, key("Ctrl+2"));
    // A key in the middle ends the list there too.
    table().setKey(entryOf(ActionID::ID_EDIT_CUT), 1, QKeySequence());
    window.updateAcceleratorTable();
    EXPECT_TRUE(copy.shortcuts().isEmpty());
    // F5 is still in place 2 of the table, but behind the gap, so the action does not get it.
    EXPECT_EQ(cut.shortcuts(), QList<QKeySequence>{key("Ctrl+X")});
}

TEST_F(MainWindowShortcutsTest, AKeyMovedToAnotherCommandFiresOnlyThatOne)
{
    KeysWindow window;
    setKeys(ActionID::ID_EDIT_UNDO, {key("Ctrl+Z")});
    setKeys(ActionID::ID_EDIT_REDO, {key("Ctrl+Y")});
    showActive(window);
    QSignalSpy undo(window.getActionFromID(ActionID::ID_EDIT_UNDO), &QAction::triggered);
    QSignalSpy redo(window.getActionFromID(ActionID::ID_EDIT_REDO), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    // Proves that key presses reach the window at all; without it the zero counts further down
    // would mean nothing.
    ASSERT_EQ(undo.count(), 1) << "the keys as loaded work";
    ASSERT_EQ(redo.count(), 0);

    // As the shortcut page does it: the key leaves undo and goes to redo.
    setKeys(ActionID::ID_EDIT_UNDO, {});
    setKeys(ActionID::ID_EDIT_REDO, {key("Ctrl+Z")});
    window.updateAcceleratorTable();
    // Redo has not fired yet, so after this both spies count from zero.
    undo.clear();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(redo.count(), 1);
    EXPECT_EQ(undo.count(), 0);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(redo.count(), 1) << "the old redo key went";
    // The Edit menu shows the key beside redo and none beside undo.
    QMenu& edit = *window.editMenu();
    // popup() returns at once, unlike exec(), so the test can take its picture and close the menu
    // itself.
    edit.popup(window.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    saveScreenshot(edit, QStringLiteral("MainWindowShortcuts-moved-key-edit-menu"));
    edit.close();

    // A key taken out of the table fires nothing.
    setKeys(ActionID::ID_EDIT_REDO, {});
    window.updateAcceleratorTable();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    // Still the one from the moved key: Ctrl+Z now belongs to neither command.
    EXPECT_EQ(redo.count(), 1);
    EXPECT_EQ(undo.count(), 0);
}

// Three slots with a key each: one whose profile exists, one assigned to a name the store lacks,
// and one never assigned. Only the first may get a shortcut and reach the select handler.
TEST_F(MainWindowShortcutsTest, ProfileKeysSelectTheirProfileWhileItExists)
{
    // An entry under the name is enough for the profile to exist; its settings play no part here.
    profiles.schemas[QStringLiteral("Choir")] = SettingsSchema();
    table().assignProfileSlot(QStringLiteral("Choir"));
    table().assignProfileSlot(QStringLiteral("Gone"));  // never in the store
    // Slots are handed out in the order of assignment. The rows and the PROFILE00 and PROFILE01
    // actions used below depend on that.
    ASSERT_EQ(table().findProfileCommandIndex(QStringLiteral("Choir")), firstProfile);
    ASSERT_EQ(table().findProfileCommandIndex(QStringLiteral("Gone")), firstProfile + 1);
    table().setKey(firstProfile, 0, key("Ctrl+Shift+F1"));
    table().setKey(firstProfile + 1, 0, key("Ctrl+Shift+F2"));
    // A slot nobody was given, with a key left in it.
    table().setKey(firstProfile + 2, 0, key("Ctrl+Shift+F3"));

    KeysWindow window;
    showActive(window);
    QAction& choir = *window.getActionFromID(ActionID::ID_PROFILES_PROFILE00);
    QAction& gone = *window.getActionFromID(ActionID::ID_PROFILES_PROFILE01);
    QAction& unassigned = *window.getActionFromID(ActionID::ID_PROFILES_PROFILE02);
    EXPECT_EQ(choir.shortcuts(), QList<QKeySequence>{key("Ctrl+Shift+F1")});
    EXPECT_TRUE(gone.shortcuts().isEmpty());
    EXPECT_TRUE(unassigned.shortcuts().isEmpty());

    // No menu holds the profile slots: the key works because the window
    // holds the action.
    QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.selected, std::vector<int>{firstProfile});
    QTest::keyClick(&window, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    // Triggered directly, past the missing shortcut, to show that the actions have no mapping to a
    // profile either.
    gone.trigger();
    unassigned.trigger();
    EXPECT_EQ(window.selected, std::vector<int>{firstProfile});

    // A second run replaces the mapping instead of adding one.
    window.updateAcceleratorTable();
    // Had the second run added a mapping beside the first, this one trigger would record two
    // selections, making three in all.
    choir.trigger();
    EXPECT_EQ(window.selected, (std::vector<int>{firstProfile, firstProfile}));

    // The profile deleted: its key goes with the mapping.
    profiles.schemas.clear();
    window.updateAcceleratorTable();
    EXPECT_TRUE(choir.shortcuts().isEmpty());
    choir.trigger();
    // The action itself still exists and can be triggered, but it no longer leads to a selection.
    EXPECT_EQ(window.selected.size(), 2u);
}

TEST_F(MainWindowShortcutsTest, AProfileKeyThatRefreshesTheShortcutsFiresOncePerPress)
{
    profiles.schemas[QStringLiteral("Choir")] = SettingsSchema();
    table().assignProfileSlot(QStringLiteral("Choir"));
    table().setKey(firstProfile, 0, key("Ctrl+Shift+F1"));
    KeysWindow window;
    window.refreshOnSelect = true;
    showActive(window);
    // The mapper that is emitting is the one the refresh replaces: it goes
    // on with its emission afterwards, so it may go only once that is over.
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
        // A mapper left connected by an earlier refresh would record the next press twice and put
        // the size ahead of the press number.
        EXPECT_EQ(window.selected.size(), size_t(press));
        // deleteLater() works through a posted DeferredDelete event. Sending it here destroys the
        // replaced mapper before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChildren<QSignalMapper*>().size(), 1) << "the replaced ones went";
    }
    EXPECT_EQ(window.emitterSurvived, std::vector<bool>(3, true));
}

TEST_F(MainWindowShortcutsTest, WindowWideCommandsWorkWithoutAMenuEntry)
{
    // Commands no menu shows (the transport's page and step keys, the
    // analyser display modes, an output volume step).
    const ActionID::Action commands[] = {ActionID::ID_TOOLS_REWIND, ActionID::ID_TOOLS_FORWARD_PAGE,
                                         ActionID::ID_DISPLAY_ANALYZER_OFF, ActionID::ID_NORMALIZESPECTRUM,
                                         ActionID::ID_TOOLS_REWIND_PAGE, ActionID::ID_VOLUME_DECREASEOUTPUT};
    // Function key codes follow one another, so the six commands get Ctrl+Alt+F1 to Ctrl+Alt+F6.
    // The second loop starts again at F1 and walks the same order, which pairs each command with
    // its key.
    int nextKey = Qt::Key_F1;
    for (ActionID::Action id : commands)
        setKeys(id, {QKeySequence(Qt::CTRL + Qt::ALT + nextKey++)});
    KeysWindow window;
    showActive(window);
    nextKey = Qt::Key_F1;
    for (ActionID::Action id : commands) {
        QAction* action = window.getActionFromID(id);
        ASSERT_NE(action, nullptr);
        // An action's shortcut works only if some widget holds the action; for these commands that
        // is the window itself.
        EXPECT_TRUE(window.actions().contains(action)) << int(id);
        QSignalSpy triggered(action, &QAction::triggered);
        QTest::keyClick(&window, Qt::Key(nextKey++), Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(triggered.count(), 1) << "command " << int(id);
    }
    // The table assigns no profile here, so the window must hold the slot actions whether or not
    // they have a key.
    for (int id = ActionID::ID_PROFILES_PROFILE00; id <= ActionID::ID_PROFILES_PROFILE42; ++id)
        EXPECT_TRUE(window.actions().contains(window.getActionFromID(ActionID::Action(id)))) << id;
}

TEST_F(MainWindowShortcutsTest, ZoomKeysZoomAtThePointerAndClicksAtTheAnchor)
{
    setKeys(ActionID::ID_TOOLS_ZOOMIN, {key("Ctrl+Shift+I")});
    setKeys(ActionID::ID_TOOLS_ZOOMOUT, {key("Ctrl+Shift+O")});
    KeysWindow window;
    showActive(window);
    QAction& zoomIn = *window.getActionFromID(ActionID::ID_TOOLS_ZOOMIN);
    QAction& zoomOut = *window.getActionFromID(ActionID::ID_TOOLS_ZOOMOUT);
    QSignalSpy zoomInTriggered(&zoomIn, &QAction::triggered);

    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    // Pressed twice so that the counts differ, 1 in and 2 out; handlers swapped by mistake would
    // show.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.pointerZoomIns, 1);
    EXPECT_EQ(window.pointerZoomOuts, 2);
    EXPECT_EQ(zoomInTriggered.count(), 0) << "a key never triggers the action";
    EXPECT_EQ(window.actionZoomIns + window.actionZoomOuts, 0);

    // A menu or tool-bar click triggers it as usual.
    zoomIn.trigger();
    zoomOut.trigger();
    EXPECT_EQ(window.actionZoomIns, 1);
    EXPECT_EQ(window.actionZoomOuts, 1);
    // Unchanged from the key presses: the click route does not run the pointer handlers.
    EXPECT_EQ(window.pointerZoomIns, 1);
    EXPECT_EQ(window.pointerZoomOuts, 2);
}

// Runs the real pointer zoom handlers and catches the wheel event they send to the drawing area.
// The cursor is placed inside, on the corners and outside the area, and an event may come only for
// the first two.
TEST_F(MainWindowShortcutsTest, ZoomAtThePointerIsOneWheelStepIntoTheDrawingArea)
{
    KeysWindow window;
    window.countPointerZooms = false;
    window.initMainWindow();
    window.OnZoominCurrent();  // no drawing area yet: nothing

    MultiOpenGLMdiParentWindow area(&engine->getPaneLayout());
    // Covers x 200 to 519 and y 150 to 389 on the screen. So (519, 389) is the last point inside
    // and x = 520 is already out.
    area.setGeometry(200, 150, 320, 240);
    WheelRecorder recorder;
    area.installEventFilter(&recorder);
    window.setGlWindow(&area);

    const struct
    {
        QPoint cursor;
        bool zoomIn;
        // One notch of a usual wheel is 120 in Qt's units of an eighth of a degree; positive zooms
        // in, negative zooms out.
        int angle;  // 0: no event
    } cases[] = {
        {{260, 190}, true, 120},
        {{519, 389}, false, -120},  // the last pixel inside
        {{200, 150}, true, 120},
        {{520, 200}, true, 0},      // just right of it
        {{10, 10}, false, 0},
    };
    for (const auto& c : cases) {
        QCursor::setPos(c.cursor);
        // The window system may move the pointer a little later, and the handler goes by where the
        // pointer is, so the test waits until the position has arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == c.cursor; }));
        recorder.wheels.clear();
        if (c.zoomIn)
            window.OnZoominCurrent();
        else
            window.OnZoomoutCurrent();
        if (c.angle == 0) {
            EXPECT_TRUE(recorder.wheels.empty()) << c.cursor.x() << "," << c.cursor.y();
            continue;
        }
        ASSERT_EQ(recorder.wheels.size(), 1u) << c.cursor.x() << "," << c.cursor.y();
        const WheelRecorder::Wheel& wheel = recorder.wheels.front();
        // Global minus the area's corner: a cursor at (260, 190) gives (60, 40).
        EXPECT_EQ(wheel.position, c.cursor - QPoint(200, 150));
        EXPECT_EQ(wheel.global, c.cursor);
        EXPECT_EQ(wheel.angle, QPoint(0, c.angle));
        EXPECT_EQ(wheel.pixels, QPoint(0, 0));
        EXPECT_EQ(wheel.buttons, Qt::MouseButtons(Qt::MiddleButton));
        EXPECT_EQ(wheel.modifiers, Qt::KeyboardModifiers(Qt::NoModifier));
    }
    // The area is declared after the window and so is destroyed first; the window must let go of
    // its pointer before that.
    window.setGlWindow(nullptr);
}

TEST_F(MainWindowShortcutsTest, TheScreenshotKeyIsSwallowedUntilTheTableClearsIt)
{
    const int screenshot = HotkeyTable::screenshotCommand;
    // Having no action, this key cannot work as an ordinary shortcut. The window keeps it apart
    // and reports it through getScreenshotKeys.
    ASSERT_EQ(table().commandIds[size_t(screenshot)], 286) << "a command without an action";
    table().setKey(screenshot, 0, key("F12"));
    KeysWindow window;
    showActive(window);
    EXPECT_EQ(window.getScreenshotKeys(), key("F12"));
    // A widget of its own, not a child of the window. A key that fails to arrive here was taken
    // before delivery, even though it was meant for another widget.
    KeyProbe probe;

    QTest::keyClick(&probe, Qt::Key_F12);
    EXPECT_EQ(probe.presses, 0) << "the window's filter took it";
    QTest::keyClick(&probe, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(probe.presses, 1) << "other modifiers are another key";

    // A keypad key is the same key as the one above the letters.
    table().setKey(screenshot, 0, key("Ctrl+5"));
    window.updateAcceleratorTable();
    QTest::keyClick(&probe, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(&probe, Qt::Key_5, Qt::ControlModifier);
    // Still the one Shift+F12 press: both forms of Ctrl+5 were swallowed.
    EXPECT_EQ(probe.presses, 1);

    table().setKey(screenshot, 0, QKeySequence());
    window.updateAcceleratorTable();
    EXPECT_TRUE(window.getScreenshotKeys().isEmpty());
    QTest::keyClick(&probe, Qt::Key_5, Qt::ControlModifier);
    QTest::keyClick(&probe, Qt::Key_F12);
    // The old and the older key both arrive again, which takes the count from 1 to 3.
    EXPECT_EQ(probe.presses, 3);
}

TEST_F(MainWindowShortcutsTest, TheShippedDefaultsGiveTheUsualKeys)
{
    using namespace SettingsFilesTestSupport;
    // An empty user folder, so the keys can come only from the resources folder.
    QTemporaryDir userFolder;
    SettingsFolders folders{userFolder.path() + QStringLiteral("/"), sourceResourcesFolder()};
    ASSERT_FALSE(folders.resourcesFolder.isEmpty());
    Profile global;
    registerProfileSections(global, 0);
    {
        // The scope covers just the loading and ends before the window is made.
        DeviceProbeScope probe;
        // A fixed locale keeps the outcome independent of the machine's language.
        loadSettingsFiles(folders, global, nullptr, QLocale(QLocale::English));
    }
    // Made after the loading, because initMainWindow reads the table that the loading has filled.
    KeysWindow window;
    window.initMainWindow();
    const struct
    {
        ActionID::Action id;
        // Compared in order: redo must list Ctrl+Y before Ctrl+Shift+Z. An empty list means that
        // the command ships without a key.
        QList<QKeySequence> keys;
    } cases[] = {
        {ActionID::ID_FILE_NEW, {key("Ctrl+N")}},
        {ActionID::ID_FILE_SAVE_AS, {key("Ctrl+Shift+S")}},
        {ActionID::ID_FILE_CLOSE, {key("Ctrl+W")}},
        {ActionID::ID_EDIT_UNDO, {key("Ctrl+Z")}},
        {ActionID::ID_EDIT_REDO, {key("Ctrl+Y"), key("Ctrl+Shift+Z")}},
        {ActionID::ID_EDIT_CUT, {key("Ctrl+X")}},
        {ActionID::ID_EDIT_SELECT_ALL, {key("Ctrl+A")}},
        {ActionID::ID_EDIT_CLEAR, {key("Del")}},
        {ActionID::ID_TOOLS_ZOOMIN, {key("Ctrl++")}},
        {ActionID::ID_VIEW_FULLSCREEN, {key("F11")}},
        {ActionID::ID_EDIT_FADEIN, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window.getActionFromID(c.id)->shortcuts(), c.keys) << "command " << int(c.id);
    // Asked of the window because no action carries this key.
    EXPECT_EQ(window.getScreenshotKeys(), key("F12"));
}

} // namespace
