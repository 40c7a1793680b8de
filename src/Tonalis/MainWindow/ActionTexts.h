#pragma once
#include <QString>
#include <functional>

class QAction;
class QMenu;

// The texts of the main window's shared actions and the titles of its menus:
// English source texts translated in the context "MainWindowBase", so that
// every place showing a shared action follows the display language.
//
// An action has a text ("&" marks the mnemonic letter) and a status tip. A
// status tip holds a long description, a line break and the command's short
// name; the status bar shows only the part before the line break. Some tips
// have no line break, many are empty. No tool tip is set from here: a
// tool-bar button shows the text without "&" unless its owner sets one.
namespace ActionTexts {

// The translation context of every text below.
constexpr const char* context = "MainWindowBase";
// Command ids run from 0 to commandCount - 1; only ids below
// firstIdWithoutAction can have an action (9, the recent-file list, and 118,
// which names no command, have none).
constexpr int commandCount = 326;
constexpr int firstIdWithoutAction = 286;

// The menus of the menu bar, in their order on it.
enum MainMenu { FileMenu, EditMenu, ViewMenu, FiltersMenu, MarkersMenu, SlidersMenu, ToolsMenu, WindowMenu,
                HelpMenu, mainMenuCount };
// The context menus are numbered 0 to contextMenuCount - 1, as the panes
// name them.
constexpr int contextMenuCount = 12;

struct Source
{
    const char* text;      // null when the id has no action
    const char* statusTip; // null when the id has no action, else maybe ""
};

// The English source texts of a command id; both null for an id without an
// action (9, 118, 286 and above, negative ids).
Source source(int id);
// Whether the id has an action, and so a text.
bool hasText(int id);

// The translated text and status tip of a command id; empty texts for an id
// without an action.
QString text(int id);
QString statusTip(int id);

// The translated titles; empty for an index outside the menus.
QString mainMenuTitle(int menu);
QString contextMenuTitle(int contextMenu);
// Their English source texts; null outside the menus.
const char* mainMenuTitleSource(int menu);
const char* contextMenuTitleSource(int contextMenu);

using ActionLookup = std::function<QAction*(int id)>;
using MenuLookup = std::function<QMenu*(int index)>;

// Sets the translated text and status tip of every action the lookup gives
// for the ids that have texts; a null answer is skipped. Touches nothing else
// (icons, tool tips, shortcuts, states), so it may run any number of times.
void applyActionTexts(const ActionLookup& actionFor);
// Sets the translated title of every menu bar menu (MainMenu order) and
// every context menu the lookups give; null answers are skipped.
void applyMenuTitles(const MenuLookup& mainMenuFor, const MenuLookup& contextMenuFor);
// Both of the above: what a change of display language needs.
void retranslate(const ActionLookup& actionFor, const MenuLookup& mainMenuFor,
                 const MenuLookup& contextMenuFor);

} // namespace ActionTexts

// The part of a status tip that the status bar shows: the text before the
// first line break, or the whole tip when it has none.
QString statusBarPart(const QString& statusTip);
