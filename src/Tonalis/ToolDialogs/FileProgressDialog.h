#pragma once
#include "Audio/WaveViewLoadListener.h"
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>

class FileSession;
class QCloseEvent;
class QLabel;

// Turns the reports of a long file operation into signals for the dialog
// and runs the dialog's own operation (open or save) from its event loop.
// Everything runs on the GUI thread: the operation is called from doWork
// and its reports reach the dialog through direct connections; the user's
// Cancel arrives while the dialog sets its progress value (a window-modal
// progress dialog serves pending events then) and is seen by the operation
// at its next reportProgress or isCancelled.
// Reports are throttled: none in the first second of a phase, then at most
// one every 250 ms.
class FileProgressWorker : public QObject, public WaveViewLoadListener
{
    Q_OBJECT
public:
    FileProgressWorker(FileSession* session, const QString& nativePath, int mode, QObject* parent);

    // WaveViewLoadListener. A new phase restarts the clock; it does not
    // take back a cancel: an operation of several phases that was told to
    // stop in one must not go on with the next.
    void beginAction(const QString& text, bool resetProgress) override;
    void beginActionById(unsigned stringId) override;
    bool reportProgress(double percent) override;
    bool isCancelled() override { return m_cancelled; }

    // Why the operation refused or failed, in words the user can read;
    // empty otherwise (also when the engine gave no reason).
    const QString& getFailureReason() const { return m_failureReason; }

    // Tests drive the throttling with their own clock (milliseconds, never
    // going back); a phase begins at the time read then. Set it before the
    // first phase; null restores the real clock.
    void setClockForTesting(std::function<qint64()> nowMs) { m_testClock = std::move(nowMs); }

signals:
    // remainingSeconds -1: not known (a phase just began).
    void progressChanged(int percentCompleted, int remainingSeconds);
    void actionTextChanged(const QString& text);
    // Emitted also by the engine's WaveViewLoadListener::completed.
    void completed(bool success) override;

public slots:
    // Mode 0 opens the path into the session, mode 1 saves the session to
    // it; other modes do nothing here.
    void doWork();
    void onCancel();

private:
    qint64 nowMs() const;
    void restartClock();

    FileSession* m_session;
    QString m_path;
    int m_mode;
    QElapsedTimer m_clock;
    qint64 m_phaseStartMs = 0;
    double m_lastReportMs = 0;
    bool m_cancelled = false;
    QString m_failureReason;
    std::function<qint64()> m_testClock;
};

// The window-modal dialog a long file operation of a session runs under.
// Modes: 0 opens the path into the session, 1 saves the session to the
// path (both started from the event loop; the owner runs exec(): Accepted
// means the operation succeeded, after Rejected wasCanceled() tells a
// cancel from a failure); 4 is driven from outside through getListener()
// (the owner creates it on the heap; it closes and deletes itself when the
// operation reports completed). A save is cancellable only with the flag;
// without it neither Cancel nor Escape nor the window's close stop it.
// The dialog stays transparent until the first progress report, so an
// operation that ends within a second is never seen.
class FileProgressDialog : public QProgressDialog
{
    Q_OBJECT
public:
    enum Mode { OpenMode = 0, SaveMode = 1, ExternalMode = 4 };

    FileProgressDialog(FileSession* session, const QString& nativePath, int mode, QWidget* parent,
                       bool cancellable);
    ~FileProgressDialog() override;

    FileProgressWorker* getWorker() const { return m_worker; }
    WaveViewLoadListener* getListener() const { return m_worker; }
    const QString& getFailureReason() const { return m_worker->getFailureReason(); }
    // The label text as the user sees it (base text and status line).
    QString getLabelText() const;

public slots:
    void updateProgressStatus(int percentCompleted, int remainingSeconds);
    void complete(bool success);
    void setActionText(const QString& text);
    // Escape: a cancel where cancelling is allowed, nothing otherwise; the
    // dialog ends only when its operation has.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool canCancel() const;
    void widenToFit(const QString& text);

    int m_mode;
    bool m_cancellable;
    QString m_baseText;
    QString m_actionText;
    QString m_minutesFormat;
    QString m_secondsFormat;
    bool m_shown = false;
    int m_neededWidth = 0;
    bool m_finished = false;
    QPointer<QLabel> m_label;
    FileProgressWorker* m_worker;
};
