#pragma once
#include "Markers/FileMarker.h"
#include "Ui/MainAppWindow.h"
#include "Widgets/ColorPanelButton.h"
#include <QWidget>
#include <cstdint>

class QLabel;
class QTextEdit;
class FileSession;

// The panel under the marker tree: the last selected marker's time range,
// colour swatch and text. A marker of the active session can be edited;
// each change becomes one undoable marker change of the session, stored
// when the text field loses the focus, on Escape, on a colour choice and
// before another marker is shown. A marker of another file is shown
// read-only. GUI thread only.
class EditMarkerDialog : public QWidget, public CustomUIListener, public ColorPanelButton::Client
{
    Q_OBJECT
public:
    // markerList: the engine's marker list of the dock (not owned), which
    // formats the times of read-only markers.
    EditMarkerDialog(FileMarkerData& markerList, QWidget* parent);
    ~EditMarkerDialog() override;

    // Shows the marker with the id in the active session's list, editable;
    // else the given marker read-only; else nothing (showNoMarker). With
    // commitFirst pending edits are stored first; with focus the text field
    // takes the keyboard focus.
    void setMarker(int64_t markerId, const FileMarker* marker, bool commitFirst, bool focus);
    void showNoMarker();

    // Stores the text and the colour when either differs from what was
    // shown (ColorPanelButton::Client).
    void onColorChosen() override;
    void onCustomUIChanged() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // 0 while nothing editable is shown.
    int64_t getCurrentMarkerId() const { return currentMarkerId; }
    ColorPanelButton* getColorButton() const { return colorButton; }
    QTextEdit* getTextField() const { return textField; }
    QLabel* getTimeLabel() const { return timeLabel; }

private:
    void applyColors();
    void showMarker(const FileMarker& marker, const QString& timeText, bool editable);
    QString editableTimeText(const FileSession& session, const FileMarker& marker) const;

    int64_t currentMarkerId = 0;
    FileMarkerInfo snapshot;
    FileMarkerData& markerList;
    bool busy = false;
    // The swatch as the marker was shown: a commit stores a colour only
    // when the user changed it, so special colour words stay as they are.
    int shownColor = 0;
    int shownKind = 0;
    QTextEdit* textField;
    ColorPanelButton* colorButton;
    QLabel* timeLabel;
};
