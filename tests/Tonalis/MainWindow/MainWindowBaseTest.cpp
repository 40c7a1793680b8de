/*
 * Checks the actions, menus and connections that MainWindowBase builds, without the full main
 * window. RecordingWindowBase supplies the recent-file and window lists and overrides some
 * handlers so that they write their names into calls. A test triggers an action or emits a menu
 * signal and then compares that record. Lookups by number are tested at the edges of the tables,
 * and the enumeration is compared with the stored command names in both directions. Connections
 * are made while the window is constructed, so WarningCollector has to be in place before that.
 */
#include "MainWindow/MainWindowBase.h"
#include "MainMenuTestSupport.h"
#include "Settings/CommandNameTable.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QSet>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A main window base with the lists the main window fills made of one
// action each, and with a record of which window handlers ran.
class RecordingWindowBase : public MainWindowBase
{
    Q_OBJECT

public:
    // The order matters: the menus take in the list actions that createActions has made, and
    // connecting needs the actions to exist. The virtual calls made from here already reach the
    // overrides below, because the base part is complete and this class's constructor is running.
    // The member initialisers have run as well, so they do not wipe the pointers set here.
    RecordingWindowBase()
    {
        createActions();
        createMenus();
        connectActions();
    }

    // There is no view, so whatever asks for the active one has to cope with null.
    VtViewBase* getActiveViewBase() override { return nullptr; }

    QAction* recentFile = nullptr;
    QAction* windowEntry = nullptr;
    // Names of the overridden handlers in the order they ran. Tests clear it before the step they
    // look at, since entries pile up otherwise.
    std::vector<QString> calls;

    QMenu* fileMenu() const { return getMenuBarMenu(FileMenu); }
    QMenu* windowMenu() const { return getMenuBarMenu(WindowMenu); }
    using MainWindowBase::retranslateUi;

public slots:
    // These overrides replace the real handlers, so a trigger leaves a name and has no other
    // effect. A handler that is not overridden leaves no trace in calls.
    void OnFileNew() override { calls.push_back(QStringLiteral("OnFileNew")); }
    void OnToolsZoomin() override { calls.push_back(QStringLiteral("OnToolsZoomin")); }
    void ShowWelcomeDialog() override { calls.push_back(QStringLiteral("ShowWelcomeDialog")); }
    void OnViewMarkerlist() override { calls.push_back(QStringLiteral("OnViewMarkerlist")); }
    void OnEggHistoryDisplayDEGGWavegram() override { calls.push_back(QStringLiteral("OnEggHistoryDisplayDEGGWavegram")); }

protected slots:
    void onUpdateActions() override { calls.push_back(QStringLiteral("onUpdateActions")); }
    // The two create functions run while the actions are made, which fixes the place of their
    // action among the window's children. The insert functions run later, while the menus are
    // filled, and rely on the pointers set here.
    void createRecentFileActions() override
    {
        recentFile = new QAction(QStringLiteral("1 take.wav"), this);
    }
    void insertRecentFileActions() override { getMenuBarMenu(FileMenu)->addAction(recentFile); }
    void createWindowListActions() override
    {
        windowEntry = new QAction(QStringLiteral("1 take.wav"), this);
    }
    void insertWindowListActions() override { getMenuBarMenu(WindowMenu)->addAction(windowEntry); }
};


// Collects the warnings Qt prints while it lives (a slot that does not
// exist, a failed connection).
class WarningCollector
{
public:
    // Replaces the handler for the whole process and keeps the former one, which the destructor
    // puts back. Messages are not passed on in the meantime.
    WarningCollector() { previous = qInstallMessageHandler(&WarningCollector::handle); }
    ~WarningCollector() { qInstallMessageHandler(previous); }
    // Static because Qt takes a plain function as handler, which has no object to write to. The
    // list therefore outlives the collector, and a test has to clear it before use.
    static QStringList& warnings()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Keeps warnings and anything graver; debug and info messages are dropped.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings().append(message);
    }
    QtMessageHandler previous = nullptr;
};

// Lets the tests ask for numbers that have no enumerator, such as 118 or 100000.
ActionID::Action command(int value)
{
    return ActionID::Action(value);
}

} // namespace

TEST(ActionIdTest, EnumeratorsAreTheStoredCommandNames)
{
    // The meta-object knows the enumeration by the names settings files
    // store, so a command can be looked up by its stored name.
    const QMetaEnum meta = QMetaEnum::fromType<ActionID::Action>();
    ASSERT_TRUE(meta.isValid());
    // From the enumeration to the table. Two enumerators with the same value would fail here,
    // since the table gives one name for a number.
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int value = meta.value(i);
        SCOPED_TRACE(meta.key(i));
        if (value == CommandNameTable::noCommand)
            continue;
        EXPECT_EQ(QString::fromLatin1(meta.key(i)), CommandNameTable::getName(value));
    }
    // From the table to the enumeration: a number has either both a key and a stored name or
    // neither. 118 is such a gap.
    for (int value = 0; value < CommandNameTable::idCount; ++value) {
        SCOPED_TRACE(value);
        EXPECT_EQ(meta.valueToKey(value) != nullptr, !CommandNameTable::getName(value).isEmpty());
    }
    // Fixed numbers catch a shift that moves the enumeration and the table together, which the
    // loops above would let pass. Settings files store the names, but the other tests here use
    // these numbers.
    EXPECT_STREQ(meta.valueToKey(0), "ID_FILE_NEW");
    EXPECT_STREQ(meta.valueToKey(325), "IDC_MASTERVOLUME");
    EXPECT_EQ(meta.valueToKey(118), nullptr);
    EXPECT_EQ(int(ActionID::NoCommand), CommandNameTable::noCommand);
}

TEST(ActionLookupTest, OnlyTheTableCommandsHaveActions)
{
    RecordingWindowBase window;
    struct Case
    {
        int value;
        bool hasAction;
    };
    // 9 is the recent-file list, 118 no command, 286 and above commands of
    // hot keys and tool bars only.
    const Case cases[] = {{-1, false}, {0, true},    {7, true},     {8, true},    {9, false},
                          {10, true},  {117, true},  {118, false},  {119, true},  {284, true},
                          {285, true}, {286, false}, {300, false},  {325, false}, {326, false},
                          {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(window.getActionFromID(command(c.value)) != nullptr, c.hasAction);
    }
    // Every action is a distinct child of the window, named after its
    // command, and the same on every call.
    QSet<QAction*> seen;
    for (int value = 0; value < ActionID::actionTableSize; ++value) {
        QAction* action = window.getActionFromID(command(value));
        if (action == nullptr)
            continue;
        SCOPED_TRACE(value);
        EXPECT_EQ(action->objectName(), CommandNameTable::getName(value));
        EXPECT_EQ(action->parent(), &window);
        EXPECT_FALSE(seen.contains(action));
        seen.insert(action);
        EXPECT_EQ(window.getActionFromID(command(value)), action);
    }
    EXPECT_NE(window.getActionFromID(ActionID::ID_FILE_SAVESCREENSHOT),
              window.getActionFromID(ActionID::ID_EGG_HISTORY_EGG_WAVEGRAM));
}

TEST(ActionLookupTest, FreshActionsHaveNoTextAndDefaultFlags)
{
    RecordingWindowBase window;
    // Samples from the first number to 285, the last one with an action. The constructor does not
    // call retranslateUi, so the texts are still empty.
    for (int value : {0, 14, 73, 170, 285}) {
        SCOPED_TRACE(value);
        QAction* action = window.getActionFromID(command(value));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->text().isEmpty());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->shortcuts().isEmpty());
    }
}

TEST(ActionLookupTest, LookupsStayInvocableByName)
{
    RecordingWindowBase window;
    QAction* action = nullptr;
    // invokeMethod finds the method at run time by its name and by the type names as spelled in
    // the macros. Renaming either breaks such callers without a compile error.
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "getActionFromID", Q_RETURN_ARG(QAction*, action),
                                          Q_ARG(ActionID::Action, ActionID::ID_FILE_SAVESCREENSHOT)));
    EXPECT_EQ(action, window.getActionFromID(ActionID::ID_FILE_SAVESCREENSHOT));
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "getActionFromID", Q_RETURN_ARG(QAction*, action),
                                          Q_ARG(ActionID::Action, ActionID::IDC_NOTE_MAX)));
    // action still held the screenshot action from the call before, so null here shows that the
    // result was really written.
    EXPECT_EQ(action, nullptr);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "getContextMenuFromID", Q_RETURN_ARG(QMenu*, menu),
                                          Q_ARG(ContextMenuID::ContextMenu, ContextMenuID::WaveformContext)));
    EXPECT_EQ(menu, window.getContextMenuFromID(ContextMenuID::WaveformContext));
    EXPECT_NE(menu, nullptr);
}

TEST(ActionLookupTest, ListActionsAreMadeBetweenTheirNeighbours)
{
    RecordingWindowBase window;
    // Qt appends a child when it is given its parent, so the positions in this list show the order
    // in which the actions were made.
    const QObjectList children = window.children();
    const auto indexOf = [&](QObject* object) { return children.indexOf(object); };
    ASSERT_NE(window.recentFile, nullptr);
    ASSERT_NE(window.windowEntry, nullptr);
    EXPECT_EQ(indexOf(window.recentFile), indexOf(window.getActionFromID(ActionID::ID_FILE_EXPORTDATA)) + 1);
    EXPECT_EQ(indexOf(window.getActionFromID(ActionID::ID_APP_EXIT)), indexOf(window.recentFile) + 1);
    EXPECT_EQ(indexOf(window.windowEntry),
              indexOf(window.getActionFromID(ActionID::ID_WINDOW_CLOSEALLBUTACTIVE)) + 1);
    EXPECT_EQ(indexOf(window.getActionFromID(ActionID::ID_HELP_FINDER)), indexOf(window.windowEntry) + 1);

    // The lists go into their menus where the main window's entries stand:
    // the recent files between export and exit, the windows at the end.
    const std::vector<int> file = effectiveEntries(window.fileMenu());
    // The -2 between 8 and 10 is the recent-file action. It has no command number of its own, and
    // 9, the number of the list, has no action.
    const std::vector<int> expectedFile = {0, 1, 2, 3, 4, 5, -1, 6, -1, 7, 8, -1, -2, -1, 10};
    EXPECT_EQ(file, expectedFile);
    EXPECT_EQ(window.windowMenu()->actions().last(), window.windowEntry);
}

TEST(ActionConnectionTest, TriggersReachTheirHandlers)
{
    // Made on the heap so that it outlives the block in which the collector listens. The
    // connections are made in the constructor, so a handler name that does not exist would be
    // reported there.
    RecordingWindowBase* window = nullptr;
    {
        WarningCollector collector;
        WarningCollector::warnings().clear();
        window = new RecordingWindowBase;
        EXPECT_TRUE(WarningCollector::warnings().isEmpty()) << WarningCollector::warnings().join('\n').toStdString();
    }
    struct Case
    {
        ActionID::Action id;
        // Compared as a whole, so a handler that ran twice or a second one that ran as well fails
        // too. An empty list says that none of the recorded handlers ran.
        std::vector<QString> calls;
    };
    // 2, 3, 5, 10, 80 and 102 are the main window's to connect; 140, 150
    // and 170 have no handler at all.
    const Case cases[] = {
        {ActionID::ID_FILE_NEW, {QStringLiteral("OnFileNew")}},
        {ActionID::ID_TOOLS_ZOOMIN, {QStringLiteral("OnToolsZoomin")}},
        {ActionID::ID_HELP_SHOW_WELCOME_DIALOG, {QStringLiteral("ShowWelcomeDialog")}},
        {ActionID::ID_VIEW_MARKERLIST, {QStringLiteral("OnViewMarkerlist")}},
        {ActionID::ID_EGG_HISTORY_DEGG_WAVEGRAM, {QStringLiteral("OnEggHistoryDisplayDEGGWavegram")}},
        {ActionID::ID_FILE_SAVE, {}},
        {ActionID::ID_FILE_SAVE_AS, {}},
        {ActionID::ID_FILE_CLOSE, {}},
        {ActionID::ID_APP_EXIT, {}},
        {ActionID::ID_VIEW_MARKERLIST_TWO, {}},
        {ActionID::ID_TOOLS_SAVEPROFILES, {}},
        {ActionID::IDC_SPECTRUM_POINTS, {}},
        {ActionID::ID_MARKERS_SEARCH, {}},
        {ActionID::ID_MARKER_ACTIVATEMARKER1, {}},
        {ActionID::ID_EDIT_COPY, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        window->calls.clear();
        window->getActionFromID(c.id)->trigger();
        EXPECT_EQ(window->calls, c.calls);
    }
    delete window;
}

TEST(ContextMenuLookupTest, TwelveMenusApartFromTheMenuBar)
{
    RecordingWindowBase window;
    // The titles compared below are texts, and constructing the window does not ask for them.
    window.retranslateUi();
    QSet<QMenu*> barMenus;
    for (QAction* entry : window.menuBar()->actions())
        barMenus.insert(entry->menu());
    QSet<QMenu*> seen;
    for (int value = 0; value < ContextMenuID::contextMenuCount; ++value) {
        SCOPED_TRACE(value);
        QMenu* menu = window.getContextMenuFromID(ContextMenuID::ContextMenu(value));
        // Stops the test at a missing menu, because the title checks further down use the pointers
        // without testing them.
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(barMenus.contains(menu));
        EXPECT_FALSE(seen.contains(menu));
        seen.insert(menu);
    }
    struct Case
    {
        int value;
        const char* title;
    };
    const Case cases[] = {{0, "Spectrum Context"},
                          {5, "Frequency Scale Ruler Context"},
                          {9, "Waveform Context"},
                          {11, "EGG History Context"}};
    for (const Case& c : cases)
        EXPECT_EQ(window.getContextMenuFromID(ContextMenuID::ContextMenu(c.value))->title(), QString::fromUtf8(c.title));
    // The numbers just outside both ends, 12 being the first past the last menu, and one far away.
    for (int value : {-1, 12, 100})
        EXPECT_EQ(window.getContextMenuFromID(ContextMenuID::ContextMenu(value)), nullptr) << value;
}

TEST(MenuRefreshTest, EveryMenuRefreshesTheActionsBeforeItOpens)
{
    RecordingWindowBase window;
    std::vector<QMenu*> menus;
    for (QAction* entry : window.menuBar()->actions())
        menus.push_back(entry->menu());
    for (int value = 0; value < ContextMenuID::contextMenuCount; ++value)
        menus.push_back(window.getContextMenuFromID(ContextMenuID::ContextMenu(value)));
    for (QMenu* menu : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        window.calls.clear();
        // Emitting the signal stands for opening the menu without showing a popup. The slot runs
        // directly within the emit, so the record is complete on the next line. The comparison
        // asks for exactly one refresh and no other recorded handler.
        emit menu->aboutToShow();
        EXPECT_EQ(window.calls, std::vector<QString>{QStringLiteral("onUpdateActions")});
    }
}

#include "MainWindowBaseTest.moc"
