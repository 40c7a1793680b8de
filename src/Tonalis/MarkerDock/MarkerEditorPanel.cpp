/*
 * Shows one marker in three widgets and stores edits back into the active session. setMarker
 * chooses the source: the session's own marker (editable), the object handed in (read-only) or
 * nothing; showMarker then fills the widgets and records the snapshot and swatch values as the
 * baseline. onColorChosen compares the widgets with that baseline and sends at most one change to
 * the session. currentMarkerId ties both halves together: while it is 0, a commit stores nothing,
 * so it has to change only after the pending edits are committed.
 */
#include "MarkerDock/MarkerEditorPanel.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Util/FrameNumberFormatter.h"
#include "Widgets/ClearFocusController.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Asked for again at each use and not kept, because the active session can be another one, or
// none, by the time an edit is stored.
FileSession* editorSession()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine->getActiveFileSession() : nullptr;
}

// The swatch's value of a colour word: the thumb kinds keep their codes, so
// that storing them back gives the same word.
int swatchColor(int kind, int rgb)
{
    if (kind == FileMarker::FixedColorKind3)
        return ColorPanelButton::thumbUpColor;
    if (kind == FileMarker::FixedColorKind4)
        return ColorPanelButton::thumbDownColor;
    return rgb;
}

} // namespace

EditMarkerDialog::EditMarkerDialog(FileMarkerData& markerList, QWidget* parent)
    : QWidget(parent), markerList(markerList), textField(new QTextEdit(this)),
      colorButton(new ColorPanelButton(this, this)), timeLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(colorButton);
    row->addWidget(timeLabel, 1);
    layout->addLayout(row);
    layout->addWidget(textField);

    timeLabel->setAutoFillBackground(true);
    timeLabel->setTextFormat(Qt::PlainText);
    textField->setAcceptRichText(false);
    textField->setTabChangesFocus(true);
    textField->installEventFilter(this);
    new ClearFocusController(textField);

    colorButton->setColor(0, 0);
    applyColors();
    showNoMarker();
}

EditMarkerDialog::~EditMarkerDialog() = default;

void EditMarkerDialog::applyColors()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ColorTable::getQColor(ColorTable::AuxBackground));
    colors.setColor(QPalette::WindowText, ColorTable::getQColor(ColorTable::AuxFont));
    colorButton->setPalette(colors);
    timeLabel->setPalette(colors);
    colorButton->setBackgroundColor(int(ColorTable::getColor(ColorTable::AuxBackground)));
}

void EditMarkerDialog::onCustomUIChanged()
{
    applyColors();
}

void EditMarkerDialog::showNoMarker()
{
    // The id goes first: disabling a focused text field takes its focus away, and the commit this
    // triggers would otherwise store the hint below as the marker's description.
    currentMarkerId = 0;
    timeLabel->clear();
    textField->setPlainText(tr("Click on a file marker to edit its text here."));
    textField->setEnabled(false);
    colorButton->hide();
}

QString EditMarkerDialog::editableTimeText(const FileSession& session, const FileMarker& marker) const
{
    FrameNumberFormatter formatter = session.getTimeFormatter();
    // The file's own time format applies only if the list has an entry for it; otherwise the
    // session's formatter is used as it is.
    if (markerList.fileInfos.count(marker.fileId))
        formatter.setType(markerList.getFileInfo(marker.fileId).timeFormat);
    return marker.formatTimeRange(session.getSecondsPerFrame(), formatter, true);
}

void EditMarkerDialog::setMarker(int64_t markerId, const FileMarker* marker, bool commitFirst, bool focus)
{
    // Must run before anything is replaced, since the commit reads the old id, text and swatch.
    if (commitFirst)
        onColorChosen();
    if (marker)
        markerId = marker->markerId;

    // The session's copy is preferred even when a marker object was passed in; that object is
    // shown only if the session doesn't have its id.
    FileSession* session = editorSession();
    const FileMarker* editable =
        session && markerId != 0 ? session->getFileMarkerData().findMarkerById(markerId) : nullptr;
    if (editable) {
        // A copy: the texts below may reach listeners that change the list.
        const FileMarker shown(*editable);
        showMarker(shown, editableTimeText(*session, shown), true);
    } else if (marker) {
        const FileMarker shown(*marker);
        showMarker(shown, markerList.formatMarkerTimeRange(shown, true), false);
    } else {
        showNoMarker();
        return;
    }
    if (focus)
        textField->setFocus(Qt::OtherFocusReason);
}

void EditMarkerDialog::showMarker(const FileMarker& marker, const QString& timeText, bool editable)
{
    // Read-only markers get id 0, so the hint added to their text below can't be stored.
    currentMarkerId = editable ? marker.markerId : 0;
    timeLabel->setText(timeText);
    int rgb = 0;
    shownKind = FileMarker::decodeColorCode(marker.color, rgb, marker.isPoint());
    shownColor = swatchColor(shownKind, rgb);
    colorButton->setColor(shownColor, shownKind);
    // The whole-file marker stands for the file: a colour of its own would
    // make it an ordinary marker.
    colorButton->setEnabled(!marker.isWholeFileMarker());
    colorButton->show();
    // Taken from the marker and not from the text field, so the baseline never contains the
    // read-only hint.
    marker.getInfo(snapshot);

    QString text = marker.description;
    if (!editable)
        text += tr("\n\nTo edit this marker, double-click on it to activate its file.");
    textField->setPlainText(text);
    textField->setEnabled(editable);

    // The default text of a whole-file marker is ready to be typed over;
    // other texts are extended at their end.
    QTextCursor cursor = textField->textCursor();
    // Selects the whole text with the cursor at its end; clearing the selection then leaves the
    // cursor there.
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (!marker.isDefaultWholeFileMarker())
        cursor.clearSelection();
    textField->setTextCursor(cursor);
}

void EditMarkerDialog::onColorChosen()
{
    // changeMarker can reach listeners that show a marker or move the focus and so come back here;
    // the nested call returns at once.
    if (busy)
        return;
    busy = true;
    FileSession* session = editorSession();
    const int64_t markerId = currentMarkerId;
    const QString text = textField->toPlainText();
    const bool colorChanged = colorButton->getColor() != shownColor || colorButton->getKind() != shownKind;
    // Looked up by id again, so a marker deleted since it was shown is simply not stored.
    const FileMarker* found = markerId != 0 && session ? session->getFileMarkerData().findMarkerById(markerId) : nullptr;
    if (found && (colorChanged || text != snapshot.description)) {
        // Both states start from the marker as it is stored now, so fields this panel doesn't edit
        // keep their current values.
        FileMarkerInfo before;
        found->getInfo(before);
        FileMarker changed(*found);
        changed.setDescription(text);
        if (colorChanged)
            changed.setColor(colorButton->getColor(), colorButton->getKind());
        session->changeMarker(before, changed);
        // What is stored now is what a later commit compares with, unless
        // a listener showed another marker meanwhile.
        if (currentMarkerId == markerId) {
            changed.getInfo(snapshot);
            shownColor = colorButton->getColor();
            shownKind = colorButton->getKind();
        }
    }
    busy = false;
}

bool EditMarkerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textField) {
        if (event->type() == QEvent::FocusOut) {
            onColorChosen();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Clearing the focus sends a FocusOut through this same filter, and that stores the
            // text. The key itself is consumed.
            textField->clearFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
