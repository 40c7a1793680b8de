/*
 * Cuts pictures for the window's actions out of image strips, then hangs drop-down menus on three
 * toolbar actions. Actions are looked up by ID, so they must exist before createActionIcons runs;
 * an ID without an action is skipped silently. Two helpers assign the tiles: one takes explicit
 * tile numbers, the other counts up from 0. The drop-down menus reuse the same action objects, so
 * icons set in the first half also belong to the entries added in the second.
 */
#include "MainWindow/MainWindow.h"
#include "Widgets/IconTiles.h"
#include <QAction>
#include <QMenu>
#include <utility>

namespace {

using Tile = std::pair<int, ActionID::Action>;

// Each pair carries its own tile number, so the order of the list is free, tiles can be left out
// and one tile can serve several actions.
void giveIcons(MainWindowBase& window, const QPixmap& strip, std::initializer_list<Tile> tiles)
{
    for (const Tile& tile : tiles) {
        if (QAction* action = window.getActionFromID(tile.second))
            action->setIcon(iconFromTile(strip, tile.first));
    }
}

// The actions from first on get the tiles from 0 on, in order.
void giveIconsInOrder(MainWindowBase& window, const QPixmap& strip, std::initializer_list<ActionID::Action> ids)
{
    int tile = 0;
    for (ActionID::Action id : ids) {
        if (QAction* action = window.getActionFromID(id))
            action->setIcon(iconFromTile(strip, tile));
        // Counts on even when the ID has no action, so that the following ones keep their
        // pictures: in the marker list ID_MARKER_THUMB_DOWN gets tile 2 whether or not
        // ID_MARKER_THUMB_UP was found.
        ++tile;
    }
}

} // namespace

void MainWindow::createActionIcons()
{
    using namespace ActionID;
    registerIconStrips();
    mainFrameTiles = loadIconTiles(QStringLiteral(":/res/hiresMainframe@2x.png"));
    vowelChartTiles = loadIconTiles(QStringLiteral(":/res/hiresTransportVowelChart@2x.png"));
    // Tiles 0 and 1 come last in this list; that is harmless, because giveIcons goes by the number
    // in the pair and not by the position.
    giveIcons(*this, mainFrameTiles,
              {{2, ID_TOOLS_OPTIONS}, {3, ID_TOOLS_ZOOMIN}, {4, ID_TOOLS_ZOOMOUT}, {5, ID_TOOLS_ZOOMTOSELECTION},
               {6, ID_VIEW_ZOOMOUTFULLY}, {7, ID_WINDOW_TILEHORIZONTALLY}, {8, ID_WINDOW_TILEVERTICALLY},
               {9, ID_WINDOW_TILING_OFF}, {10, ID_WINDOW_NEWWINDOWOFCURRENTFILE}, {11, ID_EDIT_LOCKSELECTION},
               {0, ID_TOOLBAR_ANALYZER_SPECTROGRAM}, {1, ID_TOOLBAR_ANALYZER_SPECTRUM}});

    {
        const QPixmap edit = loadIconTiles(QStringLiteral(":/res/hiresEdit@2x.png"));
        // The order of the IDs is the order of the tiles in the strip: ID_FILE_NEW takes tile 0
        // and ID_EDIT_REDO tile 8. An ID inserted in the middle shifts the picture of each one
        // after it.
        giveIconsInOrder(*this, edit,
                         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                          ID_EDIT_CLEAR, ID_EDIT_UNDO, ID_EDIT_REDO});
        const QPixmap markers = loadIconTiles(QStringLiteral(":/res/hiresMarkersWide@2x.png"));
        giveIconsInOrder(*this, markers,
                         {ID_MARKER_ADD, ID_MARKER_THUMB_UP, ID_MARKER_THUMB_DOWN, ID_MARKER_DELETE,
                          ID_MARKER_PREVIOUS, ID_MARKER_NEXT});
        const QPixmap markerTypes = loadIconTiles(QStringLiteral(":/res/hiresMarkerTypeFilter@2x.png"));
        giveIconsInOrder(*this, markerTypes, {ID_MARKERTYPE_RANGE, ID_MARKERTYPE_POINT, ID_MARKERTYPE_AUTO});
        const QPixmap menuImages = loadIconTiles(QStringLiteral(":/res/hiresMenuImages@2x.png"));
        // Only tiles 1, 4, 6, 8 and 9 are used from this strip, which is why the numbers are
        // written out.
        giveIcons(*this, menuImages,
                  {{1, ID_HELP_FINDER}, {4, ID_FILE_SAVEALL}, {6, ID_DISPLAYSTAFFLINESANDCLEF},
                   {8, ID_USE_TRANSCRIBE_TOOL}, {9, ID_TOOLS_LOOPSELECTION}});
        const QPixmap transport = loadIconTiles(QStringLiteral(":/res/hiresTransportVideo@2x.png"));
        giveIconsInOrder(*this, transport,
                         {ID_TOOLS_REWIND_TO_START, ID_TOOLS_PLAY, ID_TOOLS_STOPANALYZER, ID_TOOLS_STARTANALYZER,
                          ID_TOOLS_FORWARD_TO_END, ID_TOOLS_USE_VIDEO});
        const QPixmap sliders = loadIconTiles(QStringLiteral(":/res/hiresSliders@2x.png"));
        giveIcons(*this, sliders,
                  {{0, ID_TOOLS_STARTTONEGENERATOR}, {1, ID_TOOLS_STOPTONEGENERATOR},
                   {2, ID_TOOLBAR_FIXSLIDERSONSCREEN}});
        const QPixmap scale = loadIconTiles(QStringLiteral(":/res/hiresScale@2x.png"));
        // Tiles 2 and 3 are each given twice, so the spectrum and the spectrogram show the same
        // picture for the same orientation.
        giveIcons(*this, scale,
                  {{0, ID_TOOLBAR_SCALELINEAR}, {1, ID_TOOLBAR_SCALELOG}, {2, ID_SCALEVERTICAL_SPECTRUM},
                   {2, ID_SCALEVERTICAL_SPECTROGRAM}, {3, ID_SCALEHORIZONTAL_SPECTRUM},
                   {3, ID_SCALEHORIZONTAL_SPECTROGRAM}});
        // Second use of the slider strip, now from tile 4 on; the pixmap has to stay in scope
        // until here.
        giveIcons(*this, sliders,
                  {{4, ID_TOOLBAR_SHOW_NOTENAME}, {5, ID_TOOLBAR_SHOW_FREQUENCY}, {6, ID_USESHARPACCIDENTAL},
                   {7, ID_TOOLBAR_DRAW_TRANSPARENT}, {8, ID_TOOLBAR_DRAWTEMPERED}, {9, ID_TOOLBAR_SNAPTOTEMPERED}});
        // tr() is evaluated now, so this tooltip keeps the language in force at this moment until
        // something sets it again.
        if (QAction* action = getActionFromID(ID_TOOLBAR_DRAW_TRANSPARENT))
            action->setToolTip(tr("Transparent sliders"));
        if (QAction* action = getActionFromID(ID_TOOLBAR_DRAWTEMPERED))
            action->setToolTip(tr("Draw piano note lines"));
        giveIconsInOrder(*this, vowelChartTiles,
                         {ID_SOUNDGENERATOR_STARTPLAYBACK, ID_SOUNDGENERATOR_STOP, ID_SOUNDGENERATOR_RECORD,
                          ID_VOWELCHART_ADDNODES, ID_VOWELCHART_DELETENODE});
        // The strips above go with this block; the two members stay.
    }

    // The drop-down menus: each opens with the states refreshed.
    const auto dropDown = [this](Action owner, std::initializer_list<std::pair<QString, std::initializer_list<Action>>>
                                                  sections) {
        QAction* button = getActionFromID(owner);
        if (!button)
            return;
        // The window is the parent because QAction::setMenu does not take ownership of the menu.
        auto* menu = new QMenu(this);
        // The name ends in the numeric value of the owning action's ID, which keeps the names of
        // these menus distinct.
        menu->setObjectName(QStringLiteral("DropDown%1").arg(int(owner)));
        for (const auto& section : sections) {
            // An empty title adds no section heading; the entries then simply follow what is
            // already in the menu.
            if (!section.first.isEmpty())
                menu->addSection(section.first);
            for (Action id : section.second) {
                if (QAction* action = getActionFromID(id))
                    menu->addAction(action);
            }
        }
        button->setMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::aboutToShowPopupMenu);
    };
    // A single section without a title, so this menu shows its two entries with no heading above
    // them.
    dropDown(ID_TOOLBAR_SNAPTOTEMPERED, {{QString(), {ID_SNAPOPTIONS_SNAPTOMUSICNOTES, ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS}}});
    dropDown(ID_TOOLBAR_ANALYZER_SPECTROGRAM,
             {{QString(), {ID_DISPLAY_SPECTROGRAM, ID_DISPLAY_PITCH}},
              {tr("Piano and Staff"), {ID_VIEW_PIANO, ID_VIEW_AMBITUSVIEW}},
              {tr("Orientation"), {ID_SCALEVERTICAL_SPECTROGRAM, ID_SCALEHORIZONTAL_SPECTROGRAM}}});
    dropDown(ID_TOOLBAR_ANALYZER_SPECTRUM,
             {{tr("Content"), {ID_DISPLAY_SPECTRUM, ID_DISPLAY_AVERAGESPECTRUM, ID_DISPLAY_PITCH_ON_SPECTRUM}},
              {tr("Piano and Staff"), {ID_VIEW_SPECTRUM_PIANO, ID_VIEW_SPECTRUM_AMBITUSVIEW}},
              {tr("Orientation"), {ID_SCALEVERTICAL_SPECTRUM, ID_SCALEHORIZONTAL_SPECTRUM}}});
}
