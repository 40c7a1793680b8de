/*
 * Builds the main window's tool bars from schemes written in the tests and checks the widgets,
 * actions and icons that result. A scheme goes into the process-wide store, createToolBars turns
 * its rows into bars, and the posted deletions are then run so that only the new set is left. The
 * tests find controls by object name and compare them with the engine's options, axis and slider
 * data. Whatever a build reads, such as dpi, icon option or slider count, has to be set before the
 * build. The last test uses the shipped scheme files instead.
 */
#include "MainWindowToolbarsTestSupport.h"
#include "Analysis/LinLogConverter.h"
#include "DocumentView/UndoRedoMenu.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Settings/SettingsSchema.h"
#include "Support/AudioTestSupport.h"
#include "Tonalis/Shell/SettingsFilesTestSupport.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ViewWidgets/TnSlider.h"
#include "Widgets/IconTiles.h"
#include "Widgets/LevelMeterSlider.h"
#include "Widgets/ScaleWidgetController.h"
#include "Widgets/SlidersSpinBox.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>
#include <QWidgetAction>
#include <cmath>

namespace {

using namespace ToolbarTestSupport;
using MainWindowTestSupport::TestMainWindow;

// Gives each test a fresh, initialized main window that is not shown. Tests that need real
// geometry show it themselves and process events first.
class MainWindowToolbarsTest : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        window = std::make_unique<TestMainWindow>();
        window->initMainWindow();
    }

    void TearDown() override
    {
        // The window goes first, then the deletions still posted, and only then does the base
        // class put back the scheme store and the dpi.
        window.reset();
        flushDeletions();
        ToolbarFixture::TearDown();
    }

    // The order matters: createToolBars works from the current scheme, and the controls it
    // replaces live on until the posted deletions run. Without the flush a search by name could
    // still find an old control.
    void rebuild(const std::vector<Row>& rows)
    {
        useScheme(rows);
        window->createToolBars();
        flushDeletions();
    }

    // The window's own tool bars that still live (the docks have theirs).
    QList<QToolBar*> liveToolBars() const
    {
        // Searches the children instead of asking getToolBars(), so a bar that was dropped from
        // that list but not deleted is still counted. The pattern takes names such as "ToolBar0"
        // and "ToolBar12".
        return window->findChildren<QToolBar*>(QRegularExpression(QStringLiteral("^ToolBar\\d+$")),
                                               Qt::FindDirectChildrenOnly);
    }

    template <typename T>
    T* control(const char* name) const
    {
        // Searches at any depth and gives null when the name is absent or belongs to another type.
        // The result is a borrowed pointer that the next rebuild makes stale.
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    // The widget a tool bar shows for one of its actions.
    static QWidget* widgetOf(QToolBar* bar, QAction* action) { return bar->widgetForAction(action); }

    // Owned by pointer so that a test can destroy the window early and look at what went with it;
    // the reset in TearDown then does nothing.
    std::unique_ptr<TestMainWindow> window;
};

// Icons cannot be compared directly, so both sides are drawn at one requested size and pixel
// format, and the images are compared by their pixels.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(QSize(42, 42)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(MainWindowToolbarsTest, IconSideFollowsTheOptionAndTheScreenResolution)
{
    struct Case
    {
        int dpi;
        int option;
        int side;
    };
    // Option 9 lies outside 0 to 4 and gives the same side as option 2, which is 21 at 96 dpi. The
    // sides at 144 dpi are not always 1.5 times those at 96: 16 becomes 24, but 42 becomes 64 and
    // not 63. That is why both resolutions are listed.
    const Case cases[] = {
        {96, 0, 11},  {96, 1, 16},  {96, 2, 21},  {96, 3, 32},  {96, 4, 42},  {96, 9, 21},
        {144, 0, 16}, {144, 1, 24}, {144, 2, 32}, {144, 3, 48}, {144, 4, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, option " << c.option);
        // Both values are set before the rebuild, so the bars are built with them. The fixture's
        // TearDown sets 96 dpi again.
        DpiScale::setDpiForTesting(c.dpi, c.dpi);
        engine->getOptions().toolbarIconSize = c.option;
        rebuild({{tool(ActionID::ID_FILE_NEW), tool(ActionID::IDC_MASTERVOLUME)}});
        EXPECT_EQ(window->iconSize(), QSize(c.side, c.side));
        auto* slider = control<TnSlider>("MasterVolumeSlider");
        ASSERT_NE(slider, nullptr);
        // The slider's icon label shows its tile at the icon side.
        const QLabel* label = slider->parentWidget()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), QSize(c.side, c.side));
    }
}

TEST_F(MainWindowToolbarsTest, EachRowIsANamedToolbarOnItsOwnLine)
{
    rebuild({{tool(ActionID::ID_FILE_NEW)}, {tool(ActionID::ID_FILE_OPEN)}, {tool(ActionID::ID_FILE_SAVE)}});
    const QList<QToolBar*>& bars = window->getToolBars();
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(liveToolBars().size(), 3);
    // Bars get their final positions only once the window is shown and laid out, and the y()
    // comparison below depends on that.
    window->show();
    QCoreApplication::processEvents();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bars[k]->windowTitle(), QStringLiteral("ToolBar%1").arg(k));
        EXPECT_EQ(window->toolBarArea(bars[k]), Qt::TopToolBarArea);
        EXPECT_FALSE(bars[k]->isMovable());
        EXPECT_EQ(bars[k]->layout()->spacing(), 2);
        // The break belongs to the bar that starts a new line, so the first bar has none and each
        // later one does.
        EXPECT_EQ(window->toolBarBreak(bars[k]), k > 0);
        if (k > 0) {
            EXPECT_GE(bars[k]->y(), bars[k - 1]->y() + bars[k - 1]->height());
        }
    }
    EXPECT_EQ(bars[1]->actions(), QList<QAction*>{window->getActionFromID(ActionID::ID_FILE_OPEN)});
}

TEST_F(MainWindowToolbarsTest, ARebuildLeavesExactlyOneSetAndClearsTheOldControlsAtOnce)
{
    const std::vector<Row> rows = {
        {tool(ActionID::ID_EDIT_UNDO), tool(ActionID::ID_EDIT_REDO), tool(ActionID::IDC_NUMSLIDERS),
         tool(ActionID::IDC_DYNRANGETOP), tool(ActionID::IDC_OUTPUTZOOM), tool(ActionID::IDC_INPUTVOLUME)},
        {tool(ActionID::IDC_NOTE_MIN), tool(ActionID::IDC_NOTE_MAX), tool(ActionID::IDC_SCALE_MIN),
         tool(ActionID::IDC_SCALE_MAX), tool(ActionID::ID_CHANNEL_DISPLAY), tool(ActionID::IDC_MASTERVOLUME),
         tool(ActionID::ID_TOOLS_SELECTPROFILE)}};
    rebuild(rows);
    // Guarded pointers turn null when their object dies, which lets the test tell a control that
    // was only replaced from one that was deleted.
    const QPointer<QComboBox> oldProfile = control<QComboBox>("ProfileCombo");
    const QPointer<QWidget> oldBox = control<QWidget>("NumSlidersBox");
    ASSERT_TRUE(oldProfile && oldBox);
    const QPointer<QMenu> oldHistory = control<QAction>("UndoToolAction")->menu();
    ASSERT_TRUE(oldHistory);

    // Called directly and not through rebuild(), which would flush at once and hide the state
    // between replacement and deletion.
    window->createToolBars();
    // Deferred: a signal of the old control may still be running.
    EXPECT_TRUE(oldProfile);
    // The window's refresh reaches only the new controls (and none of the
    // old ones, which go with the next event round).
    window->refreshActions();
    flushDeletions();
    EXPECT_FALSE(oldProfile);
    EXPECT_FALSE(oldBox);
    EXPECT_EQ(liveToolBars().size(), 2);
    for (const char* name : {"ProfileCombo", "NumSlidersBox", "ScaleMinBox", "ScaleMaxBox", "NoteMinCombo",
                             "NoteMaxCombo", "ChannelDisplayCombo", "MasterVolumeSlider", "InputVolumeSlider",
                             "DynRangeTopSlider", "OutputZoomSlider", "UndoToolAction", "RedoToolAction"}) {
        SCOPED_TRACE(name);
        // Searched as QObject because the names cover widgets as well as actions. A count of 2
        // would mean an old control survived, 0 that the new one was not made.
        EXPECT_EQ(window->findChildren<QObject*>(QString::fromLatin1(name)).size(), 1);
    }
    EXPECT_EQ(window->findChildren<ScaleWidgetController*>().size(), 1);
    // An action does not own the menu set on it, so deleting the old undo action alone would not
    // remove its history menu.
    EXPECT_FALSE(oldHistory);
    const QPointer<QMenu> undoHistory = control<QAction>("UndoToolAction")->menu();
    const QPointer<QMenu> redoHistory = control<QAction>("RedoToolAction")->menu();
    EXPECT_TRUE(qobject_cast<UndoRedoMenu*>(undoHistory.data()));
    EXPECT_TRUE(qobject_cast<UndoRedoMenu*>(redoHistory.data()));
    EXPECT_NE(undoHistory, redoHistory);
    // The history menus have no parent: they go with the window.
    window.reset();
    EXPECT_FALSE(undoHistory);
    EXPECT_FALSE(redoHistory);
}

TEST_F(MainWindowToolbarsTest, FullScreenHasNoToolbarsAndLeavingItRebuildsThem)
{
    rebuild({{tool(ActionID::ID_FILE_NEW)}, {tool(ActionID::ID_TOOLS_SELECTPROFILE)}});
    ASSERT_EQ(liveToolBars().size(), 2);
    engine->getOptions().windowLayout.fullScreen = true;
    // The scheme stays current with its two rows, so the empty result comes from the full screen
    // option alone.
    window->createToolBars();
    flushDeletions();
    EXPECT_TRUE(window->getToolBars().isEmpty());
    EXPECT_TRUE(liveToolBars().isEmpty());
    EXPECT_EQ(control<QComboBox>("ProfileCombo"), nullptr);
    // With no tool bar controls left, a refresh still has to run through.
    window->refreshActions();

    engine->getOptions().windowLayout.fullScreen = false;
    window->createToolBars();
    flushDeletions();
    EXPECT_EQ(liveToolBars().size(), 2);
    EXPECT_NE(control<QComboBox>("ProfileCombo"), nullptr);
}

TEST_F(MainWindowToolbarsTest, NoCurrentSchemeOrNoRowsGivesNoToolbars)
{
    rebuild({{tool(ActionID::ID_FILE_NEW)}});
    ASSERT_EQ(liveToolBars().size(), 1);
    // A current scheme without rows is the first of the two cases; the second, further down, has
    // no current scheme at all.
    rebuild({});
    EXPECT_TRUE(liveToolBars().isEmpty());

    // Brings one bar back, so that the empty list below is the work of the missing scheme and not
    // left over from the step before.
    rebuild({{tool(ActionID::ID_FILE_NEW)}});
    ToolbarSchemaManager& store = getToolbarSchemaManager();
    // Pointer and name are cleared together, as useScheme() also does, so neither still refers to
    // the test's scheme.
    store.currentSchema = nullptr;
    store.currentName.clear();
    window->createToolBars();
    flushDeletions();
    EXPECT_TRUE(liveToolBars().isEmpty());
    EXPECT_TRUE(window->getToolBars().isEmpty());
    window->refreshActions();
}

TEST_F(MainWindowToolbarsTest, SeparatorsSpacersAndTheVideoButtonThatPlacesNothing)
{
    QAction* fileNew = window->getActionFromID(ActionID::ID_FILE_NEW);
    QAction* fileOpen = window->getActionFromID(ActionID::ID_FILE_OPEN);
    QAction* fileSave = window->getActionFromID(ActionID::ID_FILE_SAVE);
    // Seven elements give six actions: new, spacer, open, separator, save, spacer. A separator of
    // width 0 becomes a real separator, one with a positive width becomes an expanding spacer, and
    // the video tool adds nothing.
    rebuild({{tool(ActionID::ID_FILE_NEW), separator(2.0f), tool(ActionID::ID_FILE_OPEN), separator(0.0f),
              tool(ActionID::ID_TOOLS_USE_VIDEO), tool(ActionID::ID_FILE_SAVE), separator(1.5f)}});
    ASSERT_EQ(window->getToolBars().size(), 1);
    QToolBar* bar = window->getToolBars().front();
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0], fileNew);
    EXPECT_EQ(actions[2], fileOpen);
    EXPECT_TRUE(actions[3]->isSeparator());
    // Nothing between the separator and the save button.
    EXPECT_EQ(actions[4], fileSave);
    struct Spacer
    {
        int action;
        int maxWidth;
    };
    // The limits match the separator's width times an icon side of 21, cut to whole pixels: 2.0 *
    // 21 = 42, and 1.5 * 21 = 31.5 gives 31.
    for (const Spacer& s : {Spacer{1, 42}, Spacer{5, 31}}) {
        SCOPED_TRACE(s.action);
        auto* widgetAction = qobject_cast<QWidgetAction*>(actions[s.action]);
        ASSERT_NE(widgetAction, nullptr);
        QWidget* spacer = widgetOf(bar, actions[s.action]);
        ASSERT_NE(spacer, nullptr);
        EXPECT_EQ(spacer->maximumWidth(), s.maxWidth);
        EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }
}

TEST_F(MainWindowToolbarsTest, AnUnknownToolIsSkippedAndTheRowGoesOn)
{
    // 9 is a command without an action of its own.
    rebuild({{tool(9), tool(ActionID::ID_FILE_SAVE)}});
    ASSERT_EQ(window->getToolBars().size(), 1);
    EXPECT_EQ(window->getToolBars().front()->actions(),
              QList<QAction*>{window->getActionFromID(ActionID::ID_FILE_SAVE)});
}

TEST_F(MainWindowToolbarsTest, TheProfileComboDropsTrailingSeparatorsAndStandsAtTheRightEnd)
{
    // Four elements give three actions: the button, a spacer that no element asked for, and the
    // combo. Both separators before the combo are gone.
    rebuild({{tool(ActionID::ID_FILE_NEW), separator(0.0f), separator(0.0f), tool(ActionID::ID_TOOLS_SELECTPROFILE)}});
    QToolBar* bar = window->getToolBars().value(0);
    // value(0) gives null for an empty list, where front() would not be allowed, so a missing bar
    // ends in a plain failure here.
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], window->getActionFromID(ActionID::ID_FILE_NEW));
    auto* combo = control<QComboBox>("ProfileCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(widgetOf(bar, actions[2]), combo);
    QWidget* spacer = widgetOf(bar, actions[1]);
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(combo->toolTip(), "Select Profile");
    EXPECT_EQ(combo->maximumWidth(), 160);
    EXPECT_EQ(combo->maxVisibleItems(), 30);
    EXPECT_EQ(combo->currentIndex(), 0);

    // The window is made wide enough that the spacer, which has no fixed width of its own, must
    // grow past 500 pixels if it really takes the free room.
    window->resize(1000, 600);
    window->show();
    QCoreApplication::processEvents();
    // The spacer takes the room between the button and the combo.
    const int comboRight = combo->mapTo(bar, QPoint(combo->width(), 0)).x();
    // Leaves 20 pixels for the bar's margins, so the check does not hang on the style's exact
    // metrics.
    EXPECT_GE(comboRight, bar->width() - 20);
    EXPECT_GT(spacer->width(), 500);
}

// A document on a generated WAV with the given channels.
void openFile(TestMainWindow& window, const QTemporaryDir& dir, int channels)
{
    // The channel count is part of the name, so the mono and stereo files of one test are
    // tone1.wav and tone2.wav and do not overwrite each other.
    const QString name = QStringLiteral("tone%1.wav").arg(channels);
    const QString path = dir.filePath(name);
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 44100,
                                                 AudioTestSupport::makeSignal(4410, channels, 5)));
    // The view is made first because the session that opens the file is taken from it. A failed
    // ASSERT in here leaves this helper only, not the calling test.
    VantorView* view = window.createDocumentView(false, name, nullptr);
    ASSERT_NE(view, nullptr);
    FileSession* session = view->getSession();
    ASSERT_TRUE(session->openFile(path, nullptr));
    // The channel combo offers the formats of the active file, so the new session has to be made
    // the active one.
    AppEngine::getCurrent()->activateFileSession(session->getId());
}

QStringList comboItemTexts(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

TEST_F(MainWindowToolbarsTest, TheChannelComboIsNarrowAndOffersTheFormatsOfTheActiveFile)
{
    rebuild({{tool(ActionID::ID_CHANNEL_DISPLAY)}});
    auto* combo = control<QComboBox>("ChannelDisplayCombo");
    ASSERT_NE(combo, nullptr);
    // Equal minimum and maximum fix the width at 99 whatever the item texts need.
    EXPECT_EQ(combo->minimumWidth(), 99);
    EXPECT_EQ(combo->maximumWidth(), 99);
    EXPECT_EQ(combo->toolTip(), "Displayed Channel Format");

    const QString heading = "Channel Display for current file:";
    openFile(*window, dir, 1);
    window->updateChannelDisplayCombo();
    // The heading is an item of the list itself, at index 0, so the real choices begin at index 1:
    // one for a mono file, three for a stereo file.
    EXPECT_EQ(comboItemTexts(*combo), (QStringList{heading, "mono"}));
    openFile(*window, dir, 2);
    window->updateChannelDisplayCombo();
    EXPECT_EQ(comboItemTexts(*combo), (QStringList{heading, "stereo", "left only", "right only"}));
}

TEST_F(MainWindowToolbarsTest, ValueControlsHaveTheirRangesTipsAndConnections)
{
    // Set before the rebuild, so the new spin box has to start with 7 and not with a default.
    engine->getCurrentSliderData().setNumSliders(7, true);
    rebuild({{tool(ActionID::IDC_NUMSLIDERS, false), tool(ActionID::IDC_DYNRANGETOP), tool(ActionID::IDC_OUTPUTZOOM),
              tool(ActionID::IDC_INPUTVOLUME), tool(ActionID::IDC_MASTERVOLUME), tool(ActionID::ID_EDIT_UNDO),
              tool(ActionID::ID_EDIT_REDO)}});
    auto* box = control<QWidget>("NumSlidersBox");
    ASSERT_NE(box, nullptr);
    // Without its icon the box holds just the spin box and the button.
    EXPECT_EQ(box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    auto* spin = box->findChild<SlidersSpinBox*>();
    auto* button = box->findChild<NumericEditButton*>();
    ASSERT_TRUE(spin && button);
    EXPECT_EQ(spin->value(), 7.0);
    EXPECT_EQ(spin->maximum(), 16.0);
    EXPECT_EQ(spin->decimals(), 0);
    EXPECT_EQ(spin->toolTip(), "Number of note sliders");
    EXPECT_EQ(button->statusTip(), "Set the number of fixed note sliders visible on the screen");

    struct Slider
    {
        const char* name;
        int min;
        int max;
    };
    // (Their tool tips follow their values: the slider labels' work.)
    for (const Slider& s : {Slider{"DynRangeTopSlider", 0, 50}, Slider{"OutputZoomSlider", 5, 200}}) {
        SCOPED_TRACE(s.name);
        auto* slider = control<TnSlider>(s.name);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), s.min);
        EXPECT_EQ(slider->maximum(), s.max);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        // The limit of 160 is on the parent that holds the slider, not on the slider itself.
        EXPECT_EQ(slider->parentWidget()->maximumWidth(), 160);
    }
    // Looked up as a plain widget and then cast, so the check fails for a missing control and for
    // one of another class.
    EXPECT_NE(qobject_cast<LevelMeterSlider*>(control<QWidget>("InputVolumeSlider")), nullptr);

    // The brightness slider writes the colour map's top.
    control<TnSlider>("DynRangeTopSlider")->setValue(33);
    // The slider counts upwards from 0 to 50 while the option holds the negated value: 33 on the
    // slider is -33.0 in the options.
    EXPECT_DOUBLE_EQ(engine->getOptions().analyzerData.colorMapTop, -33.0);

    auto* undo = control<QAction>("UndoToolAction");
    auto* redo = control<QAction>("RedoToolAction");
    ASSERT_TRUE(undo && redo);
    EXPECT_NE(qobject_cast<UndoRedoMenu*>(undo->menu()), nullptr);
    EXPECT_NE(qobject_cast<UndoRedoMenu*>(redo->menu()), nullptr);
    const QPixmap edit = loadIconTiles(QStringLiteral(":/res/hiresEdit@2x.png"));
    EXPECT_EQ(imageOf(undo->icon()), imageOf(iconFromTile(edit, 7)));
    EXPECT_EQ(imageOf(redo->icon()), imageOf(iconFromTile(edit, 8)));
    const int before = window->refreshes;
    undo->trigger();
    // Only a rise is required, since one trigger may refresh the window more than once.
    EXPECT_GT(window->refreshes, before);
}

TEST_F(MainWindowToolbarsTest, OneScaleControllerOnlyOverAllSixRangeControls)
{
    // Only some of them: no controller, and refreshing them is safe.
    rebuild({{tool(ActionID::IDC_NOTE_MIN), tool(ActionID::IDC_SCALE_MAX)}});
    EXPECT_TRUE(window->findChildren<ScaleWidgetController*>().isEmpty());
    window->refreshActions();

    // Spread over two rows and followed by a third: still one.
    LinLogConverter& axis = engine->getLinLogConverter();
    // Set before the rebuild, so the boxes made below have a known axis range to show.
    axis.setRange(100.0, 3000.0, false);
    // The controller needs all six range controls, yet they may stand in different rows; the extra
    // row shows that building further bars does not add a second controller.
    rebuild({{tool(ActionID::IDC_NOTE_MIN), tool(ActionID::IDC_NOTE_MAX), tool(ActionID::IDC_SCALE_MIN)},
             {tool(ActionID::IDC_SCALE_MAX)},
             {tool(ActionID::ID_FILE_NEW)}});
    const QList<ScaleWidgetController*> controllers = window->findChildren<ScaleWidgetController*>();
    ASSERT_EQ(controllers.size(), 1);
    // Compares addresses: the controller must work on the engine's own axis and not on a copy.
    EXPECT_EQ(controllers.front()->getConverter(), &axis);
    auto* minSpin = control<QWidget>("ScaleMinBox")->findChild<NumericEditSpinBox*>();
    auto* maxSpin = control<QWidget>("ScaleMaxBox")->findChild<NumericEditSpinBox*>();
    ASSERT_TRUE(minSpin && maxSpin);
    EXPECT_EQ(minSpin->suffix(), " Hz");
    EXPECT_EQ(minSpin->maximum(), 100000.0);
    // The boxes show whole hertz while the axis keeps fractions, so the expected value is rounded
    // in the same way.
    EXPECT_EQ(minSpin->value(), std::round(axis.requiredMin));
    EXPECT_EQ(maxSpin->value(), std::round(axis.requiredMax));
    EXPECT_TRUE(control<QWidget>("ScaleMaxBox")->findChild<NumericEditButton*>()->isLogarithmic());
    EXPECT_GT(control<QComboBox>("NoteMinCombo")->count(), 0);
}

// ---------------------------------------------------------------- icons and drop-downs

TEST_F(MainWindowToolbarsTest, ActionsGetTheirTilesFromEveryStrip)
{
    struct Case
    {
        ActionID::Action id;
        const char* strip;
        int tile;
    };
    // Each row names an action, the strip its picture comes from and the tile's index in that
    // strip. Inserting a tile in a strip shifts the ones after it, and the rows here have to
    // follow.
    const Case cases[] = {
        {ActionID::ID_TOOLS_OPTIONS, "hiresMainframe", 2},
        {ActionID::ID_EDIT_LOCKSELECTION, "hiresMainframe", 11},
        {ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM, "hiresMainframe", 1},
        {ActionID::ID_EDIT_REDO, "hiresEdit", 8},
        {ActionID::ID_MARKER_NEXT, "hiresMarkersWide", 5},
        {ActionID::ID_MARKERTYPE_AUTO, "hiresMarkerTypeFilter", 2},
        {ActionID::ID_TOOLS_LOOPSELECTION, "hiresMenuImages", 9},
        {ActionID::ID_TOOLS_STARTANALYZER, "hiresTransportVideo", 3},
        {ActionID::ID_TOOLBAR_FIXSLIDERSONSCREEN, "hiresSliders", 2},
        {ActionID::ID_TOOLBAR_SNAPTOTEMPERED, "hiresSliders", 9},
        {ActionID::ID_TOOLBAR_SCALELOG, "hiresScale", 1},
        {ActionID::ID_VOWELCHART_DELETENODE, "hiresTransportVowelChart", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QPixmap strip = loadIconTiles(QStringLiteral(":/res/%1@2x.png").arg(QLatin1String(c.strip)));
        // The checks for null come before the comparison because a null icon renders to a null
        // image, and two null images compare equal.
        ASSERT_FALSE(strip.isNull());
        QAction* action = window->getActionFromID(c.id);
        ASSERT_NE(action, nullptr);
        ASSERT_FALSE(action->icon().isNull());
        EXPECT_EQ(imageOf(action->icon()), imageOf(iconFromTile(strip, c.tile)));
    }
    EXPECT_EQ(window->getActionFromID(ActionID::ID_TOOLBAR_DRAWTEMPERED)->toolTip(), "Draw piano note lines");
    EXPECT_EQ(window->getActionFromID(ActionID::ID_TOOLBAR_DRAW_TRANSPARENT)->toolTip(), "Transparent sliders");
}

TEST_F(MainWindowToolbarsTest, BothVerticalOrientationsShareOneIconAndBothHorizontalOnesAnother)
{
    const auto icon = [this](ActionID::Action id) { return imageOf(window->getActionFromID(id)->icon()); };
    EXPECT_EQ(icon(ActionID::ID_SCALEVERTICAL_SPECTRUM), icon(ActionID::ID_SCALEVERTICAL_SPECTROGRAM));
    EXPECT_EQ(icon(ActionID::ID_SCALEHORIZONTAL_SPECTRUM), icon(ActionID::ID_SCALEHORIZONTAL_SPECTROGRAM));
    // Without this the two checks above would also pass if all four actions had the same icon.
    EXPECT_NE(icon(ActionID::ID_SCALEVERTICAL_SPECTRUM), icon(ActionID::ID_SCALEHORIZONTAL_SPECTRUM));
}

TEST_F(MainWindowToolbarsTest, DropDownsListTheirSectionsInOrderAndRefreshWhenOpened)
{
    // A section reads as "[title]", an action as its ID.
    const auto layout = [this](ActionID::Action owner) {
        QStringList entries;
        QMenu* menu = window->getActionFromID(owner)->menu();
        // An action without a drop-down gives an empty list, which then fails the comparison with
        // the expected entries.
        if (!menu)
            return entries;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                // Qt keeps a section title as the text of a separator action, so a separator
                // without a title would read as "[]".
                entries << QStringLiteral("[%1]").arg(action->text());
                continue;
            }
            // Finds the ID by trying each value below ID_TOOLS_SELECTPROFILE and stops at the
            // first match. An action that matches none adds no entry, so it would go unnoticed
            // here.
            for (int id = 0; id < ActionID::ID_TOOLS_SELECTPROFILE; ++id) {
                if (window->getActionFromID(ActionID::Action(id)) == action) {
                    entries << QString::number(id);
                    break;
                }
            }
        }
        return entries;
    };
    EXPECT_EQ(layout(ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM),
              (QStringList{"[Content]", "125", "126", "127", "[Piano and Staff]", "250", "251", "[Orientation]",
                           "130", "131"}));
    EXPECT_EQ(layout(ActionID::ID_TOOLBAR_ANALYZER_SPECTROGRAM),
              (QStringList{"123", "124", "[Piano and Staff]", "36", "37", "[Orientation]", "132", "133"}));
    EXPECT_EQ(layout(ActionID::ID_TOOLBAR_SNAPTOTEMPERED), (QStringList{"121", "122"}));

    for (ActionID::Action owner : {ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM, ActionID::ID_TOOLBAR_ANALYZER_SPECTROGRAM,
                                   ActionID::ID_TOOLBAR_SNAPTOTEMPERED}) {
        SCOPED_TRACE(owner);
        const int before = window->refreshes;
        // Sends the signal by hand, so no menu has to pop up. The count must rise by exactly one:
        // a second connection to the same menu would make it two.
        emit window->getActionFromID(owner)->menu()->aboutToShow();
        EXPECT_EQ(window->refreshes, before + 1);
    }
}

TEST_F(MainWindowToolbarsTest, ScreenshotOfTheMainWindowWithItsToolbars)
{
    // Three rows that mix plain buttons, drop-downs, value controls and both kinds of separator,
    // so that one picture shows how they look side by side.
    rebuild({{tool(ActionID::ID_FILE_NEW), tool(ActionID::ID_FILE_OPEN), tool(ActionID::ID_FILE_SAVE), separator(),
              tool(ActionID::ID_EDIT_UNDO), tool(ActionID::ID_EDIT_REDO), separator(), tool(ActionID::ID_EDIT_CUT),
              tool(ActionID::ID_EDIT_COPY), tool(ActionID::ID_EDIT_PASTE), separator(),
              tool(ActionID::ID_TOOLS_REWIND_TO_START), tool(ActionID::ID_TOOLS_PLAY),
              tool(ActionID::ID_TOOLS_STOPANALYZER), tool(ActionID::ID_TOOLS_STARTANALYZER),
              tool(ActionID::ID_TOOLS_FORWARD_TO_END), separator(), tool(ActionID::IDC_INPUTVOLUME),
              tool(ActionID::IDC_MASTERVOLUME), separator(1.0f), tool(ActionID::ID_TOOLS_SELECTPROFILE)},
             {tool(ActionID::ID_TOOLBAR_ANALYZER_SPECTROGRAM), tool(ActionID::ID_TOOLBAR_ANALYZER_SPECTRUM),
              separator(), tool(ActionID::ID_TOOLS_ZOOMIN), tool(ActionID::ID_TOOLS_ZOOMOUT),
              tool(ActionID::ID_TOOLS_ZOOMTOSELECTION), tool(ActionID::ID_VIEW_ZOOMOUTFULLY), separator(),
              tool(ActionID::ID_MARKER_ADD), tool(ActionID::ID_MARKER_THUMB_UP), tool(ActionID::ID_MARKER_THUMB_DOWN),
              tool(ActionID::ID_MARKER_PREVIOUS), tool(ActionID::ID_MARKER_NEXT), separator(),
              tool(ActionID::IDC_NUMSLIDERS), tool(ActionID::ID_TOOLBAR_SNAPTOTEMPERED),
              tool(ActionID::ID_TOOLBAR_DRAWTEMPERED), tool(ActionID::ID_CHANNEL_DISPLAY)},
             {tool(ActionID::IDC_NOTE_MIN), tool(ActionID::IDC_NOTE_MAX), tool(ActionID::IDC_SCALE_MIN),
              tool(ActionID::IDC_SCALE_MAX), tool(ActionID::ID_TOOLBAR_SCALELINEAR),
              tool(ActionID::ID_TOOLBAR_SCALELOG), separator(), tool(ActionID::IDC_DYNRANGETOP),
              tool(ActionID::IDC_OUTPUTZOOM), separator(), tool(ActionID::ID_TOOLS_OPTIONS),
              tool(ActionID::ID_HELP_FINDER)}});
    window->resize(1200, 500);
    window->show();
    // Lets the layout and the first paint run before the picture is taken.
    QCoreApplication::processEvents();
    saveScreenshot(*window, QStringLiteral("MainWindowToolbars"));
    EXPECT_EQ(window->getToolBars().size(), 3);
}

TEST_F(MainWindowToolbarsTest, ScreenshotOfTheShippedToolbars)
{
    using namespace SettingsFilesTestSupport;
    // ToolbarFixture itself puts back the toolbar schemes and the dpi. The settings schemes are
    // copied here and put back on the last line, because loading the files may change them.
    const SettingsSchemaManager savedProfiles = getSettingsSchemaManager();
    // A new, empty user folder, so no toolbar file of the person running the test can take the
    // place of the shipped one.
    QTemporaryDir userFolder;
    SettingsFolders folders{userFolder.path() + QStringLiteral("/"), sourceResourcesFolder()};
    ASSERT_FALSE(folders.resourcesFolder.isEmpty());
    Profile global;
    registerProfileSections(global, 0);
    {
        // The probe scope has a block of its own, so it ends as soon as the files are loaded. The
        // fixed locale keeps the result independent of the machine's language.
        DeviceProbeScope probe;
        loadSettingsFiles(folders, global, nullptr, QLocale(QLocale::English));
    }
    const ToolbarSchema* scheme = getToolbarSchemaManager().currentSchema;
    ASSERT_NE(scheme, nullptr);
    // Not rebuild(), whose useScheme() would replace the scheme just loaded with one made by the
    // test.
    window->createToolBars();
    flushDeletions();
    // Every row of the scheme must give a bar. The next check rules out that both counts are
    // simply 0.
    EXPECT_EQ(liveToolBars().size(), int(scheme->table.rows.size()));
    EXPECT_FALSE(liveToolBars().isEmpty());
    window->resize(1280, 600);
    window->show();
    QCoreApplication::processEvents();
    saveScreenshot(*window, QStringLiteral("MainWindowShippedToolbars"));
    getSettingsSchemaManager() = savedProfiles;
}

} // namespace
