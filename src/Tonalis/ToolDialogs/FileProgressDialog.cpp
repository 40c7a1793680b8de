#include "ToolDialogs/FileProgressDialog.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int maxTimeTextLength = 120;
constexpr int widthMargin = 50;

} // namespace

FileProgressWorker::FileProgressWorker(FileSession* session, const QString& nativePath, int mode, QObject* parent)
    : QObject(parent), m_session(session), m_path(nativePath), m_mode(mode)
{
    m_clock.start();
}

qint64 FileProgressWorker::nowMs() const
{
    return m_testClock ? m_testClock() : m_clock.elapsed();
}

void FileProgressWorker::restartClock()
{
    m_phaseStartMs = nowMs();
    m_lastReportMs = 0;
}

void FileProgressWorker::beginAction(const QString& text, bool resetProgress)
{
    emit actionTextChanged(text);
    restartClock();
    if (resetProgress)
        emit progressChanged(0, -1);
}

void FileProgressWorker::beginActionById(unsigned stringId)
{
    beginAction(StringTable::textOf(static_cast<int>(stringId)), false);
}

bool FileProgressWorker::reportProgress(double percent)
{
    const double elapsed = static_cast<double>(nowMs() - m_phaseStartMs);
    if (elapsed - m_lastReportMs >= 250 && elapsed >= 1000) {
        m_lastReportMs = elapsed;
        if (percent > 0 && std::isfinite(percent)) {
            const double clamped = std::min(percent, 100.0);
            const int remaining = static_cast<int>(std::lround(elapsed / clamped * (100 - clamped) / 1000));
            emit progressChanged(static_cast<int>(roundHalfUp(clamped)), remaining);
        }
    }
    return !m_cancelled;
}

void FileProgressWorker::onCancel()
{
    m_cancelled = true;
}

void FileProgressWorker::doWork()
{
    QCoreApplication::processEvents();
    restartClock();
    if (m_mode != FileProgressDialog::OpenMode && m_mode != FileProgressDialog::SaveMode)
        return;
    // Cancelled before it began (Escape while the dialog came up): nothing
    // is touched.
    bool success = false;
    if (m_session && !m_cancelled) {
        const bool open = m_mode == FileProgressDialog::OpenMode;
        QString reason;
        success = open ? m_session->openFile(m_path, this, &reason) : m_session->saveFile(m_path, this, &reason);
        if (!success && !m_cancelled) {
            // The engine replaces a saved file only with a complete new
            // one: a save that does not complete leaves it as it was.
            Logger::printMessage(2, open ? "Opening %s did not complete: %s" : "Saving %s did not complete: %s",
                                 m_path, reason);
            m_failureReason = reason;
        }
    }
    emit completed(success);
}

FileProgressDialog::FileProgressDialog(FileSession* session, const QString& nativePath, int mode, QWidget* parent,
                                       bool cancellable)
    : QProgressDialog(parent), m_mode(mode), m_cancellable(cancellable)
{
    setRange(0, 100);
    setValue(0);
    setMinimumDuration(0);
    setAutoClose(false);
    // At 100 the bar would otherwise empty itself and forget a cancel.
    setAutoReset(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QString modeText;
    if (mode == OpenMode) {
        modeText = StringTable::textOf(549);
    } else if (mode == SaveMode) {
        modeText = StringTable::textOf(548);
        if (!cancellable) {
            setCancelButton(nullptr);
            setWindowFlag(Qt::WindowCloseButtonHint, false);
        }
    } else if (mode == ExternalMode) {
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    setWindowTitle(QStringLiteral("Larkspire Video Pro"));

    m_minutesFormat = tr("%i:%02i minutes");
    m_secondsFormat = tr("%i seconds");
    m_baseText = modeText + QStringLiteral(" <b>%1</b><br/>").arg(QFileInfo(nativePath).fileName().toHtmlEscaped());

    setWindowModality(Qt::WindowModal);
    setWindowOpacity(0);

    auto* label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    m_label = label;
    setLabel(label);
    label->setText(m_baseText);
    widenToFit(m_baseText);

    m_worker = new FileProgressWorker(session, nativePath, mode, this);
    connect(m_worker, &FileProgressWorker::progressChanged, this, &FileProgressDialog::updateProgressStatus);
    connect(m_worker, &FileProgressWorker::completed, this, &FileProgressDialog::complete);
    connect(m_worker, &FileProgressWorker::actionTextChanged, this, &FileProgressDialog::setActionText);
    connect(this, &QProgressDialog::canceled, m_worker, &FileProgressWorker::onCancel);

    if (mode != ExternalMode)
        QTimer::singleShot(0, m_worker, &FileProgressWorker::doWork);
}

FileProgressDialog::~FileProgressDialog() = default;

QString FileProgressDialog::getLabelText() const
{
    return m_label ? m_label->text() : QString();
}

void FileProgressDialog::widenToFit(const QString& text)
{
    if (!m_label)
        return;
    // Measured in the font the label is shown in, not the one it had
    // before its first show.
    ensurePolished();
    const int needed = QFontMetrics(m_label->font()).horizontalAdvance(text) + widthMargin;
    m_neededWidth = std::max(m_neededWidth, needed);
    if (needed > width())
        resize(needed, height());
}

void FileProgressDialog::updateProgressStatus(int percentCompleted, int remainingSeconds)
{
    if (!m_shown) {
        m_shown = true;
        setWindowOpacity(1);
    }
    QString status = m_actionText;
    if (remainingSeconds != -1) {
        const int seconds = std::max(remainingSeconds, 0);
        // The formats are translations: typed formatting, so that a
        // translation with other conversions cannot read past the values.
        QString time = seconds > 59 ? formatW(m_minutesFormat, seconds / 60, seconds % 60)
                                    : formatW(m_secondsFormat, seconds);
        time.truncate(maxTimeTextLength);
        status += QStringLiteral(" (%1 left)").arg(time);
    }
    if (status.size() > m_baseText.size())
        widenToFit(status);
    if (m_label)
        m_label->setText(m_baseText + status);
    // A window-modal progress dialog serves pending events here: this is
    // where the user's Cancel gets through while the operation runs.
    setValue(std::clamp(percentCompleted, 0, 100));
    // Showing itself on the first value, the base dialog sizes itself to
    // its size hint, which knows nothing of the widening.
    if (width() < m_neededWidth)
        resize(m_neededWidth, height());
}

void FileProgressDialog::complete(bool success)
{
    m_finished = true;
    const bool wasActive = isActiveWindow();
    QPointer<QWidget> owner = parentWidget();
    if (success)
        accept();
    else
        QDialog::reject();
    // Hidden while still transparent, the dialog does not reliably hand the
    // keyboard back to its window (no window manager does it for it); the
    // window takes it back.
    if (wasActive && owner)
        owner->activateWindow();
}

void FileProgressDialog::setActionText(const QString& text)
{
    m_actionText = text;
}

bool FileProgressDialog::canCancel() const
{
    return m_mode != SaveMode || m_cancellable;
}

void FileProgressDialog::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // The Cancel button's signal: the operation is asked to stop and the
    // base dialog notes wasCanceled.
    if (canCancel() && !wasCanceled())
        emit canceled();
}

void FileProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!m_finished && !canCancel()) {
        event->ignore();
        return;
    }
    QProgressDialog::closeEvent(event);
}
