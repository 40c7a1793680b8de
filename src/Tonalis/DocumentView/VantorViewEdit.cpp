// The document view's edit, selection, transport and undo commands, and the
// file-information box.
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "DocumentView/DocumentHost.h"
#include "DocumentView/UndoRedoMenu.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Text/StringTable.h"
#include "ToolDialogs/NormalizeDialog.h"
#include <QAction>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>

namespace {

// The action ids of the undo and redo commands, as the drop-down lists name
// them.
constexpr int undoActionId = 11;
constexpr int redoActionId = 12;
// Play commands closer together than this are one key press repeating.
constexpr qint64 playRepeatMs = 80;

// Both runners start out null and belong to this file, not to one view, so a runner set once
// serves all document views. The commands that use them do nothing while they are null.
VantorView::SessionDialogRunner selectionDialogRunner = nullptr;
VantorView::SessionDialogRunner insertSilenceDialogRunner = nullptr;

// An action without a menu, or with a menu of another class, is left as it is: the cast then gives
// null.
void fillUndoRedoMenu(QAction* action, const QStringList& items)
{
    if (auto* menu = qobject_cast<UndoRedoMenu*>(action->menu()))
        menu->setItems(items);
}

} // namespace

void VantorView::setSelectionDialogRunner(SessionDialogRunner runner)
{
    selectionDialogRunner = runner;
}

void VantorView::setInsertSilenceDialogRunner(SessionDialogRunner runner)
{
    insertSilenceDialogRunner = runner;
}

void VantorView::refreshAfterCommand()
{
    refreshActions(0);
}

// A missing session, a session without wave view input and an empty selection all give false, so
// the update handlers can call this without checks of their own.
bool VantorView::sessionHasSelection() const
{
    const WaveViewModelInput* wave = session ? session->getWaveViewModelInput() : nullptr;
    return wave && !wave->getSelection().isEmpty();
}

// ---------------------------------------------------------------- undo and redo

void VantorView::OnEditUndo()
{
    // The transport is stopped before the history moves, and the actions are refreshed last so
    // that they show the state after the step.
    engine().stopPlaybackAndRecording(true, true);
    session->undo();
    refreshAfterCommand();
}

void VantorView::OnEditRedo()
{
    engine().stopPlaybackAndRecording(true, true);
    session->redo();
    refreshAfterCommand();
}

void VantorView::OnUpdateEditUndo(QAction& action)
{
    // A session without a history disables the command, just like a history with nothing to undo.
    const CommandHistory* history = session->getCommandHistory();
    action.setEnabled(history && history->canUndo());
}

void VantorView::OnUpdateEditRedo(QAction& action)
{
    const CommandHistory* history = session->getCommandHistory();
    action.setEnabled(history && history->canRedo());
}

void VantorView::OnToolbarEditUndo()
{
    OnEditUndo();
}

void VantorView::OnToolbarEditRedo()
{
    OnEditRedo();
}

// Does the work of OnUpdateEditUndo and also refills the drop-down list. Unlike the menu handler
// it takes a pointer, and a null action is ignored.
void VantorView::OnUpdateToolbarEditUndo(QAction* action)
{
    if (!action)
        return;
    OnUpdateEditUndo(*action);
    // Without a history the list stays empty, and passing it on still clears entries left from an
    // earlier update.
    QStringList items;
    if (const CommandHistory* history = session->getCommandHistory())
        history->getUndoDescriptions(items);
    fillUndoRedoMenu(action, items);
}

void VantorView::OnUpdateToolbarEditRedo(QAction* action)
{
    if (!action)
        return;
    OnUpdateEditRedo(*action);
    QStringList items;
    if (const CommandHistory* history = session->getCommandHistory())
        history->getRedoDescriptions(items);
    fillUndoRedoMenu(action, items);
}

// Common path of the drop-down lists. Kind 1 undoes and kind 2 redoes; another kind runs no step
// but still stops the transport and refreshes. DoUndo(3), for example, stops once, calls undo()
// three times and refreshes once. A count of zero or less runs no step. The count is not compared
// with the length of the history here, so callers should pass one taken from the list.
void VantorView::runUndoList(int numActions, int kind)
{
    engine().stopPlaybackAndRecording(false, true);
    if (kind == 1 || kind == 2) {
        Logger::printMessage(3, kind == 1 ? "Calling Undo List with selNum=%i" : "Calling Redo List with selNum=%i",
                             numActions);
        for (int i = 0; i < numActions; ++i) {
            if (kind == 1)
                session->undo();
            else
                session->redo();
        }
    }
    refreshAfterCommand();
    Logger::logMessageWide(QStringLiteral("finished UndoList Operation"));
}

void VantorView::DoUndo(int numActions)
{
    runUndoList(numActions, 1);
}

void VantorView::DoRedo(int numActions)
{
    runUndoList(numActions, 2);
}

void VantorView::DoUndoRedo(int numActions, int id)
{
    // Id 11 becomes kind 1 and id 12 becomes kind 2. Any other id becomes 0, for which runUndoList
    // changes nothing in the history.
    runUndoList(numActions, id == undoActionId ? 1 : id == redoActionId ? 2 : 0);
}

// ---------------------------------------------------------------- clipboard and selection edits

void VantorView::OnEditCut()
{
    engine().cutSelection();
    refreshAfterCommand();
}

void VantorView::OnEditCopy()
{
    engine().copySelection();
    refreshAfterCommand();
}

void VantorView::OnEditPaste()
{
    engine().paste();
    refreshAfterCommand();
}

void VantorView::OnUpdateEditCut(QAction& action)
{
    action.setEnabled(sessionHasSelection());
}

void VantorView::OnUpdateEditCopy(QAction& action)
{
    action.setEnabled(sessionHasSelection());
}

void VantorView::OnUpdateEditPaste(QAction& action)
{
    action.setEnabled(engine().canPaste());
}

void VantorView::OnEditClear()
{
    session->deleteSelection();
}

void VantorView::OnEditCroptoselection()
{
    session->cropToSelection();
}

void VantorView::OnUpdateEditCroptoselection(QAction& action)
{
    action.setEnabled(sessionHasSelection());
}

void VantorView::OnEditSelectAll()
{
    engine().selectWholeFile();
}

void VantorView::OnSelectvisiblerange()
{
    engine().selectVisibleRange();
}

// The dialog is reached through the installed runner, which gets this view's session and the
// parent widget.
void VantorView::OnEditSetselection()
{
    if (selectionDialogRunner)
        selectionDialogRunner(*session, parentWidget);
}

void VantorView::OnToolsClearselection()
{
    engine().clearSelection(true);
}

// Flips the shared option. OnUpdateEditLockselection reads the same field back, so the check mark
// follows from the option and needs no state of its own.
void VantorView::OnEditLockselection()
{
    Options::QuillonOptions& o = options();
    o.lockSelection2 = !o.lockSelection2;
    refreshAfterCommand();
}

void VantorView::OnUpdateEditLockselection(QAction& action)
{
    action.setCheckable(true);
    action.setChecked(options().lockSelection2);
}

void VantorView::OnEditFadein()
{
    session->fadeSelection(true);
}

void VantorView::OnEditFadeout()
{
    session->fadeSelection(false);
}

// The dialog object is built before it is shown because it supplies the range to work on. An empty
// or reversed range ends the command without a window appearing.
void VantorView::OnEditNormalizevolume()
{
    NormalizeDialog dialog(session, parentWidget);
    if (dialog.getRangeStart() >= dialog.getRangeEnd())
        return;
    if (dialog.exec() == QDialog::Accepted)
        session->normalizeSelection(dialog.getTargetLevelDb());
}

// Unlike the other selection edits, this one is also enabled without a selection, provided the
// file holds at least one frame.
void VantorView::OnUpdateEditNormalizevolume(QAction& action)
{
    RecordingDestination* store = session->getFileManager();
    action.setEnabled(sessionHasSelection() || (store && store->getNumFrames() > 0));
}

void VantorView::OnEditReplacewithsilence()
{
    session->replaceSelectionWithSilence();
}

void VantorView::OnUpdateEditReplacewithsilence(QAction& action)
{
    action.setEnabled(sessionHasSelection());
}

void VantorView::OnEditInsertsilence()
{
    if (insertSilenceDialogRunner)
        insertSilenceDialogRunner(*session, parentWidget);
}

// Repeats the insertion with the length kept in the options, so no dialog is opened.
void VantorView::OnEditReinsertsilence()
{
    session->insertSilence(options().insertSilenceLength);
}

void VantorView::OnToolsZoomtoselection()
{
    engine().zoomToSelection();
}

void VantorView::OnViewZoomoutfully()
{
    engine().zoomOutFully();
}

void VantorView::OnToolsCenterOnReticule()
{
    engine().centreOnCursor();
}

// ---------------------------------------------------------------- tones and transport

void VantorView::OnToolsStarttonegenerator()
{
    engine().startPlayingSelectedFrequencies();
}

void VantorView::OnToolsStoptonegenerator()
{
    engine().stopPlayingSelectedFrequencies();
}

void VantorView::OnToolsDeselectalltones()
{
    engine().deselectAllTones();
}

void VantorView::OnToolsRewindToStart()
{
    // To the start of the selection when there is one, else of the file.
    engine().rewindToStart(false, true);
}

void VantorView::OnToolsForwardToEnd()
{
    engine().moveCursorToEnd(false);
}

void VantorView::OnToolsRewindPage()
{
    engine().scrollPageBack();
}

void VantorView::OnToolsRewind()
{
    engine().scrollStepBack();
}

void VantorView::OnToolsForward()
{
    engine().scrollStep();
}

void VantorView::OnToolsForwardPage()
{
    engine().scrollByKind(0);
}

// Toggles playback unless the previous call was 80 ms ago or less. With calls at 0, 50, 100 and
// 300 ms, the first toggles, the next two come 50 ms after their predecessors and are dropped, and
// the last comes after a gap of 200 ms and toggles again.
void VantorView::OnToolsPlay()
{
    // Before the first call the timer is not valid, so that call is let through without asking for
    // an elapsed time.
    if (!playCommandTimer.isValid() || playCommandTimer.elapsed() > playRepeatMs)
        engine().togglePlayback();
    // Restarted for dropped calls too. The gap is therefore measured from the last repeat, and a
    // held key cannot toggle again once 80 ms have passed since the first press.
    playCommandTimer.start();
}

// Ends the selected tones as well as playback and recording, so one command silences both kinds of
// output.
void VantorView::OnToolsStopanalyzer()
{
    AppEngine& app = engine();
    app.stopSelectedFrequencies();
    app.stopPlaybackAndRecording(true, true);
    refreshAfterCommand();
}

void VantorView::OnStartrecording()
{
    engine().toggleRecording();
    refreshAfterCommand();
}

// Passes the opposite of the current selection loop and hands the whole-file loop flag back as it
// was, so that only the first setting is asked to change.
void VantorView::OnToolsLoopselection()
{
    const Options::QuillonOptions& o = options();
    engine().setLooping(!o.loopSelection, o.loopEntireFile);
}

void VantorView::OnUpdateToolsLoopselection(QAction& action)
{
    action.setCheckable(true);
    action.setChecked(options().loopSelection);
}

void VantorView::OnReplaylasttake()
{
    session->replayLastTake();
}

// ---------------------------------------------------------------- file information

void VantorView::OnFileFileinfo()
{
    StringTable* strings = StringTable::getInstance();
    QString info;
    bool hasAudio = false;
    // Without a file store the text stays empty and hasAudio stays false; the box is still shown,
    // only without the widening below.
    if (RecordingDestination* store = session->getFileManager())
        hasAudio = store->getFileInfo(16, &session->getTimeFormatter(), strings, info);
    QString title;
    if (strings)
        strings->getText(554, title);

    QMessageBox box(parentWidget);
    // The text is read as HTML in every case, where the default setting would guess from its
    // content.
    box.setTextFormat(Qt::RichText);
    box.setWindowTitle(title);
    box.setText(info);
    if (hasAudio) {
        // At least this wide, so the path does not wrap into a narrow box.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            // A message box sizes itself from its layout, so the width is forced by a spacer in a
            // new last row that spans all columns. The 500 units are scaled for the screen first.
            // The grid takes ownership of the spacer, so it is not deleted here.
            auto* spacer =
                new QSpacerItem(DpiScale::instance()->scaleXInt(500), 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
            grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    box.exec();
}
