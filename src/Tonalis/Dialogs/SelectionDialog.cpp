/*
 * Edits a time selection through three linked fields and applies each edit to the engine at once.
 * The fields hold date-times counted from baseTime; fieldSeconds and showSeconds convert between
 * them and seconds, and applySelection turns seconds into frames for the engine. Changing the
 * start or the end recomputes the length, while changing the length moves the end. OnInitDialog
 * keeps the selection found at opening so that OnCancel can give it back. The view class gets
 * plain runner functions that build each dialog on the stack.
 */
#include "Dialogs/SelectionDialog.h"
#include "ui_SelectionDialog.h"
#include "Dialogs/InsertSilenceDialog.h"
#include "Analysis/WaveViewModelInput.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include <QFocusEvent>
#include <cmath>
#include <cstdlib>

namespace {

AppEngine& engine()
{
    // Falls back to the shared instance when no engine is current, so callers get a reference and
    // need no null test.
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

void runSetSelectionDialog(FileSession& session, QWidget* parent)
{
    SetSelectionDialog dialog(&session, parent);
    dialog.exec();
}

void runInsertSilenceDialog(FileSession& session, QWidget* parent)
{
    InsertSilenceDialog dialog(&session, parent);
    dialog.exec();
}

} // namespace

void QDateTimeEdit2::focusInEvent(QFocusEvent* event)
{
    // Must be read before the base class handles the event, because that handling can change the
    // current section.
    const Section section = currentSection();
    QDateTimeEdit::focusInEvent(event);
    setCurrentSection(section);
}

SetSelectionDialog::SetSelectionDialog(FileSession* session, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SetSelectionDialog>()), session(session)
{
    ui->setupUi(this);
    // Fills the fields and dereferences session, so setupUi must have run and session must not be
    // null.
    OnInitDialog();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

SetSelectionDialog::~SetSelectionDialog() = default;

QDateTimeEdit* SetSelectionDialog::startField() const
{
    return ui->m_selStartCtrl;
}

QDateTimeEdit* SetSelectionDialog::endField() const
{
    return ui->m_selEndCtrl;
}

QDateTimeEdit* SetSelectionDialog::lengthField() const
{
    return ui->m_selLengthCtrl;
}

void SetSelectionDialog::install()
{
    VantorView::setSelectionDialogRunner(&runSetSelectionDialog);
}

void installDocumentViewDialogs()
{
    SetSelectionDialog::install();
    VantorView::setInsertSilenceDialogRunner(&runInsertSilenceDialog);
}

double SetSelectionDialog::fieldSeconds(const QDateTimeEdit* field) const
{
    // A field at 00:01:30.250 on the base date is 90250 ms after baseTime and gives 90.25 seconds.
    return static_cast<double>(baseTime.msecsTo(field->dateTime())) / 1000.0;
}

void SetSelectionDialog::showSeconds(QDateTimeEdit* field, double seconds) const
{
    // Rounds to the nearest millisecond: 1.2346 s is shown as 1.235.
    field->setDateTime(baseTime.addMSecs(std::llround(seconds * 1000.0)));
}

int32_t SetSelectionDialog::toFrames(double seconds) const
{
    const double secondsPerFrame = session->getSecondsPerFrame();
    if (secondsPerFrame <= 0.0)
        return 0;
    // lrint rounds ties to the even number in the default mode; the small addend pushes a tie
    // upwards. 0.625 s at 0.25 s per frame is 2.5, which would give 2 but now gives 3.
    return static_cast<int32_t>(std::lrint(seconds / secondsPerFrame + 1e-11));
}

namespace {

// The engine widens every range it is given to its smallest selection, so
// an empty one (the fields' start equal to their end, or no selection when
// the dialog opened) is given back as no selection at all.
void selectOrClear(const FrameRange& range)
{
    // Compared in frames, so two different times may still count as empty: at 0.01 s per frame,
    // 1.001 s and 1.002 s both become frame 100.
    if (range.start == range.end)
        engine().clearSelection(true);
    else
        engine().setSelection(range, 0, 0, true);
}

} // namespace

void SetSelectionDialog::applySelection(double start, double end) const
{
    selectOrClear(FrameRange(toFrames(start), toFrames(end)));
}

void SetSelectionDialog::OnInitDialog()
{
    // Midnight in UTC: no clock change ever falls between it and a field's
    // value.
    baseTime = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC);
    for (QDateTimeEdit* field : {ui->m_selStartCtrl, ui->m_selEndCtrl, ui->m_selLengthCtrl})
        field->setTimeSpec(Qt::UTC);

    const WaveViewModelInput* wave = session->getWaveViewModelInput();
    originalSelection = wave->getSelection();
    const double secondsPerFrame = session->getSecondsPerFrame();
    const double start = originalSelection.start * secondsPerFrame;
    const double end = originalSelection.end * secondsPerFrame;
    // Without a selection the fields show the empty selection at the time
    // cursor: typing only an end selects from there, and OK untouched
    // selects nothing. (The end of the old empty selection, often 0, would
    // show an end before the start and make OK select from it to the
    // cursor.)
    const bool hasSelection = start < end;
    const double cursor = wave->getCursorFrame() * secondsPerFrame;
    showSeconds(ui->m_selStartCtrl, hasSelection ? start : cursor);
    showSeconds(ui->m_selEndCtrl, hasSelection ? end : cursor);
    showSeconds(ui->m_selLengthCtrl, hasSelection ? end - start : 0.0);

    const QTime time = ui->m_selStartCtrl->time();
    // The minutes decide first: 01:05:00 starts in the hours, 00:05:00 in the minutes, and a time
    // with zero minutes, such as 00:00:20, in the seconds.
    if (time.minute() != 0)
        ui->m_selStartCtrl->setCurrentSection(time.hour() != 0 ? QDateTimeEdit::HourSection
                                                           : QDateTimeEdit::MinuteSection);
    else
        ui->m_selStartCtrl->setCurrentSection(QDateTimeEdit::SecondSection);

    // Escape and the close button also end in rejected, so they restore the old selection too.
    connect(this, &QDialog::rejected, this, &SetSelectionDialog::OnCancel);
    connect(this, &QDialog::accepted, this, &SetSelectionDialog::OnOK);
    // Connected after the fields are filled, so that showing the initial values does not touch the
    // engine's selection.
    connect(ui->m_selStartCtrl, &QDateTimeEdit::dateTimeChanged, this, &SetSelectionDialog::OnChangeSelStart);
    connect(ui->m_selEndCtrl, &QDateTimeEdit::dateTimeChanged, this, &SetSelectionDialog::OnChangeSelEnd);
    connect(ui->m_selLengthCtrl, &QDateTimeEdit::dateTimeChanged, this, &SetSelectionDialog::OnChangeSelLength);
}

void SetSelectionDialog::OnChangeSelStart()
{
    const double start = fieldSeconds(ui->m_selStartCtrl);
    const double end = fieldSeconds(ui->m_selEndCtrl);
    {
        // Without the blocker OnChangeSelLength would move the end: start 5 s and end 3 s show the
        // length 2 s, and the end would jump to 7 s.
        const QSignalBlocker quiet(ui->m_selLengthCtrl);
        showSeconds(ui->m_selLengthCtrl, std::fabs(end - start));
    }
    applySelection(start, end);
}

void SetSelectionDialog::OnChangeSelEnd()
{
    OnChangeSelStart();
}

void SetSelectionDialog::OnChangeSelLength()
{
    const double start = fieldSeconds(ui->m_selStartCtrl);
    const double end = start + fieldSeconds(ui->m_selLengthCtrl);
    {
        // Keeps OnChangeSelEnd from running, which would recompute the length being typed and
        // apply the selection a second time.
        const QSignalBlocker quiet(ui->m_selEndCtrl);
        showSeconds(ui->m_selEndCtrl, end);
    }
    applySelection(start, end);
}

void SetSelectionDialog::OnOK()
{
    const double start = fieldSeconds(ui->m_selStartCtrl);
    // Applied again because OK may come without any edit, when no change handler has run.
    applySelection(start, fieldSeconds(ui->m_selEndCtrl));
    AppEngine& app = engine();
    app.setTimeCursor(toFrames(start), false, true);
    app.onSelectionChanged(false);
}

void SetSelectionDialog::OnCancel()
{
    // Kept in frames since opening, so it comes back without the millisecond rounding of the
    // fields.
    selectOrClear(originalSelection);
}
