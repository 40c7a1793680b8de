#include "Dialogs/InsertSilenceDialog.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "ui_InsertSilenceDialog.h"
#include <QDialogButtonBox>
#include <algorithm>

namespace {

// The longest duration the edit can show: one millisecond short of a day.
constexpr qint64 longestMs = 24 * 3600 * 1000 - 1;

} // namespace

InsertSilenceDialog::InsertSilenceDialog(FileSession* session, QWidget* parent)
    : InsertSilenceDialog(session, parent, QDate::currentDate())
{
}

InsertSilenceDialog::InsertSilenceDialog(FileSession* session, QWidget* parent, const QDate& baseDay)
    : QDialog(parent), ui(std::make_unique<Ui::InsertSilenceDialog>()), session(session),
      baseTime(baseDay, QTime(0, 0), Qt::UTC)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const Options::QuillonOptions* options = session ? session->getOptions() : nullptr;
    const double seconds = options ? options->insertSilenceLength : 0.0;
    // A stored length outside what the edit shows (a hand-edited settings
    // file) would move the edit to another day; it starts at the nearest
    // length it can show instead.
    const qint64 ms = std::clamp(qint64(seconds * 1000.0), qint64(0), longestMs);
    QDateTimeEdit* edit = ui->m_durationCtrl;
    edit->setTimeSpec(Qt::UTC);
    edit->setDateTime(baseTime.addMSecs(ms));
    edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &InsertSilenceDialog::OnOK);
}

InsertSilenceDialog::~InsertSilenceDialog() = default;

void InsertSilenceDialog::OnOK()
{
    const qint64 ms = baseTime.msecsTo(ui->m_durationCtrl->dateTime());
    const double seconds = double(ms) / 1000.0;
    if (!session)
        return;
    if (Options::QuillonOptions* options = session->getOptions())
        options->insertSilenceLength = seconds;
    session->insertSilence(seconds);
}
