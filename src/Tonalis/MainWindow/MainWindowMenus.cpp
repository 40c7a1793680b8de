/*
 * Builds the menu bar and the context menus from tables of numbers. In each table a value from 0
 * up is a command value that is looked up as an action, while negative values stand for a
 * separator or for a group of actions inserted at that place. createMenus walks both lists of
 * tables in step with the window's menu arrays, has makeMenu name and connect each menu, and lets
 * addMenuEntries fill it. The actions must therefore exist before createMenus runs.
 */
#include "MainWindow/MainWindowBase.h"
#include <QMenu>
#include <QMenuBar>
#include <iterator>

namespace {

// Entry codes besides command values.
constexpr int separator = -1;
// This code and windowList mark a place that is filled by a method of its own, not by one
// looked-up action.
constexpr int recentFiles = -2;
constexpr int windowList = -3;

// The entries of each menu, top to bottom.
const int fileEntries[] = {0, 1, 2, 3, 4, 5, separator, 6, separator, 7, 8, separator, recentFiles, separator, 10};
const int editEntries[] = {11, 12, separator, 13, 14, 15, 16, 17, separator, 18, 19, 20, 21, 22,
                           separator, 23, 24, 25, 26, 27, separator, 28};
const int viewEntries[] = {29, 30, 31, 32, separator, 33, 34, 35, 36, 37, 38, separator, 39, 40,
                           separator, 41, 42, 43, separator, 44, 45, 46, 47, 48, 49, separator, 50,
                           separator, 51, 52, separator, 53, separator, 54};
const int filtersEntries[] = {55, 56, separator, 57, 58, separator, 59, 60, separator, 61, 62, separator, 63};
const int markersEntries[] = {64, 65, 66, separator, 67, 68, 69, separator, 70, 71, 72, 73, separator, 74, 75,
                              separator, 76, 77, separator, 78, 79, separator, 80};
const int slidersEntries[] = {81, 82, 83, separator, 84, 85, separator, 86, 87, 88, 89, 90, 91,
                              separator, 92, 93, 94};
const int toolsEntries[] = {95, 96, 97, 98, 99, separator, 100, 101, separator, 102, 103, separator, 104};
const int windowEntries[] = {105, 106, 107, 108, separator, 109, separator, 110, 111, separator, windowList};
const int helpEntries[] = {112, 113, 114, separator, 115, separator, 116, 117, separator, 119, 120};

const int spectrumEntries[] = {125, 126, 127, separator, 244, separator, 245, 246, separator, 247, 248, 249,
                               separator, 250, 251, separator, 130, 131};
// Values such as 13 to 16, 64 and 87 also stand in menu-bar tables. Both menus then hold the same
// action object, so a change to its state or text shows in both.
const int frequencyViewEntries[] = {123, 124, separator, 13, 14, 15, 16, separator, 64, 87,
                                    separator, 36, 37, separator, 132, 133};
const int staffViewEntries[] = {136, 252, 50, separator, 253};
const int verticalScaleEntries[] = {254};
const int noteSliderEntries[] = {91, 255, 256, 257};
const int frequencyRulerEntries[] = {258, 259, 52, separator, 254, separator, 128, 129};
const int vowelChartEntries[] = {260, 261, 262, 263, separator, 264, separator, 265, separator, 266, 267};
const int markerEntries[] = {268, separator, 70, 71, 72, 73, separator, 76, 77};
const int amplitudeRulerEntries[] = {269, 270, separator, 254, separator, 271, 272, 273, 274};
const int waveformEntries[] = {271, 272, 273, 274};
const int eggEntries[] = {275, 276, separator, 277, 278, separator, 279, 280, 281};
const int eggHistoryEntries[] = {282, 283, 284, 285};

// Refers to one of the tables above without owning it. The count is stored because a plain pointer
// no longer knows the length of its array.
struct MenuEntries
{
    const char* objectName;
    const int* entries;
    size_t count;
};

// N is deduced from the array, so a table can grow or shrink without a number to adjust;
// separators count too, which makes staffViewEntries 5 long.
template <size_t N>
constexpr MenuEntries entriesOf(const char* objectName, const int (&entries)[N])
{
    return {objectName, entries, N};
}

// In MenuBarMenu order.
const MenuEntries menuBarEntries[] = {
    entriesOf("FileMenu", fileEntries),       entriesOf("EditMenu", editEntries),
    entriesOf("ViewMenu", viewEntries),       entriesOf("FiltersMenu", filtersEntries),
    entriesOf("MarkersMenu", markersEntries), entriesOf("SlidersMenu", slidersEntries),
    entriesOf("ToolsMenu", toolsEntries),     entriesOf("WindowMenu", windowEntries),
    entriesOf("HelpMenu", helpEntries),
};

// In ContextMenuID order.
const MenuEntries contextMenuEntries[] = {
    entriesOf("SpectrumContext", spectrumEntries),
    entriesOf("FrequencyViewContext", frequencyViewEntries),
    entriesOf("StaffViewContext", staffViewEntries),
    entriesOf("VerticalScaleContext", verticalScaleEntries),
    entriesOf("NoteSliderContext", noteSliderEntries),
    entriesOf("FrequencyScaleRulerContext", frequencyRulerEntries),
    entriesOf("VowelChartContext", vowelChartEntries),
    entriesOf("MarkerContext", markerEntries),
    entriesOf("AmplitudeScaleRulerContext", amplitudeRulerEntries),
    entriesOf("WaveformContext", waveformEntries),
    entriesOf("EggContext", eggEntries),
    entriesOf("EggHistoryContext", eggHistoryEntries),
};

// The two asserts check lengths only. Swapping two rows still compiles, but puts the entries into
// the wrong menu.
static_assert(std::size(menuBarEntries) == 9, "one entry list per menu-bar menu");
static_assert(std::size(contextMenuEntries) == ContextMenuID::contextMenuCount, "one entry list per context menu");

} // namespace

// Hands back the menu it was given, so that creating and preparing a menu fit in one expression.
QMenu* MainWindowBase::makeMenu(QMenu* menu, const char* objectName)
{
    menu->setObjectName(QLatin1String(objectName));
    connect(menu, &QMenu::aboutToShow, this, &MainWindowBase::aboutToShowPopupMenu);
    return menu;
}

void MainWindowBase::addMenuEntries(QMenu* menu, const int* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // The negative codes are tested before the cast to an action ID. A command value without
        // an action adds nothing, and the loop goes on with the next entry.
        const int entry = entries[i];
        if (entry == separator)
            menu->addSeparator();
        else if (entry == recentFiles)
            insertRecentFileActions();
        else if (entry == windowList)
            insertWindowListActions();
        else if (QAction* action = getActionFromID(ActionID::Action(entry)))
            menu->addAction(action);
    }
}

void MainWindowBase::createMenus()
{
    // Titles come with retranslateUi. Qt's default of collapsing separators
    // stays on: a run shows as one, and none shows at either end, so the
    // entries the main window takes out leave no gaps.
    for (size_t i = 0; i < menuBarMenus.size(); ++i) {
        QMenu* menu = makeMenu(menuBar()->addMenu(QString()), menuBarEntries[i].objectName);
        // Stored before the entries are added, so the menu can already be reached through the
        // array when addMenuEntries calls the insert methods, which are not passed the menu.
        menuBarMenus[i] = menu;
        addMenuEntries(menu, menuBarEntries[i].entries, menuBarEntries[i].count);
    }
    for (size_t i = 0; i < contextMenus.size(); ++i) {
        // No menu bar creates these, so the window is made their parent and deletes them with
        // itself.
        QMenu* menu = makeMenu(new QMenu(this), contextMenuEntries[i].objectName);
        contextMenus[i] = menu;
        addMenuEntries(menu, contextMenuEntries[i].entries, contextMenuEntries[i].count);
    }
}
