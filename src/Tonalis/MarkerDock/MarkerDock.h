#pragma once
#include "Engine/EngineListeners.h"
#include "MarkerDock/FileMarkerListCtrl.h"
#include "MarkerDock/SearchBoxEdit.h"
#include "Markers/FileMarker.h"
#include "Ui/MainAppWindow.h"
#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

// The tree's compare call re-posts itself by name with its marker pointer.
Q_DECLARE_METATYPE(const FileMarker*)

class QAction;
class QRadioButton;
class QSplitter;
class QToolBar;
class QToolButton;

// What the marker dock takes from the main window: the shared actions of
// its tool bar and context menu, the id of the marker context menu, the
// side of the tool-bar icons, and the active document view's update handler
// of the delete-marker command (which does nothing without a view).
struct MarkerViewSetup
{
    QAction* addMarker = nullptr;
    QAction* thumbUp = nullptr;
    QAction* thumbDown = nullptr;
    QAction* deleteMarker = nullptr;
    QAction* previousMarker = nullptr;
    QAction* nextMarker = nullptr;
    QAction* exploreFolder = nullptr;
    int contextMenuId = -1;
    int iconSize = 16;
    std::function<void(QAction&)> updateDeleteAction;
};

// The content of the main window's dock "Files / Markers": a tool bar (add
// marker with its menu, delete, previous, next, the search box), the tree of
// files and markers, the marker editor panel and the choice which files the
// tree shows (current, open, all). It listens to the engine's marker
// notifications while it is shown; showing it refreshes the tree.
//
// Search flags: bit 0 marker texts, bit 1 file names (from the search box),
// bit 2 only the current file, bit 3 the open files (neither: all files;
// both from the filter). GUI thread only: engine notifications that arrive
// on another thread re-post themselves here.
class MarkerView : public QMainWindow,
                   public CustomUIListener,
                   public FileMarkerListener,
                   public FileMarkerListCtrl::Client,
                   public SearchBoxEdit::Client
{
    Q_OBJECT
public:
    enum Filter { FilterCurrent = 0, FilterOpen = 1, FilterAll = 2 };
    // refreshList flags: keep the flags of the last refresh.
    static constexpr int keepStoredFlags = 16;

    explicit MarkerView(const MarkerViewSetup& setup, QWidget* parent = nullptr);
    ~MarkerView() override;

    // Refills the engine's marker list and rebuilds the tree, unless the
    // engine is stepping between markers. Flags 0 mean marker texts,
    // keepStoredFlags the last ones; the filter supplies bits 2 and 3. A
    // search that finds nothing in the current or open files is repeated
    // over all files.
    void refreshList(const QString& text, int flags, bool useStoredText);

    QByteArray saveSplitterState() const;
    // Empty bytes leave the splitter as it is.
    void restoreSplitterState(const QByteArray& state);
    // The recent searches live in the options' search history; these two
    // only keep the main window's settings key filled.
    QStringList recentSearches() const { return QStringList(); }
    void setRecentSearches(const QStringList&) {}

    int getFilter() const { return filter; }
    int getSearchFlags() const { return searchFlags; }
    const QString& getStoredSearchText() const { return storedSearchText; }
    QSplitter* getSplitter() const { return splitter; }
    QToolBar* getToolBar() const { return toolBar; }
    QToolButton* getAddMarkerButton() const { return addMarkerButton; }
    QRadioButton* getFilterButton(int which) const;
    class EditMarkerDialog* getEditor() const { return editor; }

    // CustomUIListener: the editor panel follows colour changes itself.
    void onCustomUIChanged() override {}

    // FileMarkerListener: the engine's notifications, re-posted to the GUI
    // thread when they come from another.
    void onMarkersChanged() override;
    void onMarkerEdited(const FileMarker& marker) override;
    void onCurrentMarkerChanged(int64_t markerId, bool focusDescription) override;

    // FileMarkerListCtrl::Client
    void onSelectMarkerFromListCtrl(const FileMarker* marker, int selectedCount, const FrameRange* selectedRange,
                                    bool isFileRow) override;
    Q_INVOKABLE void onDoubleClickMarkerFromListCtrl(int markerIndex, bool isFileRow, bool zoom) override;
    Q_INVOKABLE void onSelectMarkerFromInactiveFile(int markerIndex, bool isFileRow) override;
    // The marker is looked up again by its index (a queued call gets none).
    Q_INVOKABLE void onSelectMarkerForComparison(const FileMarker* marker, bool checked, int markerIndex) override;

    // SearchBoxEdit::Client
    void onRecentSearchChosen(const QString& text, int flags) override;
    void onSearchText(const QString& text) override;

    // Public: the main window's commands reach them.
    SearchBoxEdit* searchBox = nullptr;
    FileMarkerListCtrl* tree = nullptr;

public slots:
    void onChangeFlags(SearchHistoryData::Flags flags) override;
    void onChangeFilter(int newFilter) override;
    void slotOnChangeFilter();
    void onUpdateFileMarkers();
    void onUpdateSingleFileMarker(const FileMarker& marker);
    void onUpdateMarkerSelection(qint64 newSelectedMarker, bool editImmediately);
    void updateDeleteAction();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the editor panel: a marker id, or a marker object shown as it is.
    void showInEditor(int64_t markerId, const FileMarker* marker, bool commitFirst, bool focus);
    // True on the GUI thread; elsewhere false (the caller re-posts itself).
    static bool onGuiThread();

    MarkerViewSetup setup;
    QSplitter* splitter = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* addMarkerButton = nullptr;
    int searchFlags = 0;
    int filter = FilterAll;
    QString storedSearchText;
    QRadioButton* filterButtons[3] = {nullptr, nullptr, nullptr};
    // Null without an engine, whose marker list it shows.
    class EditMarkerDialog* editor = nullptr;
    QPixmap tiles;
    bool registered = false;
};
