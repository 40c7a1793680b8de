#pragma once
#include "Audio/WaveViewLoadListener.h"
#include <QDialog>
#include <QString>

class FileSession;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

// The modal dialog a long file operation runs under: it saves the session
// to the path or opens the path into it once it is shown, and reports the
// operation's progress (the engine calls it on the GUI thread and it keeps
// the dialog responsive meanwhile). Cancel, Escape or closing the window
// ask the operation to stop; the engine stops where it can. exec() answers
// 1 when the operation completed; wasCanceled() tells a cancelled or
// refused operation. A save that does not complete leaves the file at the
// path as it was (the engine replaces it only with a complete new file).
class FileProgressDialog : public QDialog, public WaveViewLoadListener
{
    Q_OBJECT
public:
    // What *operationKind asks for.
    enum OperationKind { SaveSession = 1, OpenSession = 2 };

    // Without an operation kind the session is saved. saveAs: the path is
    // a new one for the session (only the title tells).
    FileProgressDialog(FileSession* session, const QString& nativePath, int* operationKind, QWidget* parent,
                       bool saveAs);
    ~FileProgressDialog() override;

    // True after a cancel or when the engine refused or failed the
    // operation.
    bool wasCanceled() const { return canceled; }
    // True only when the user asked to stop (Cancel, Escape, closing).
    bool wasCancelledByUser() const { return cancelRequested; }
    // Why the engine refused or failed an open or a save, in words the user
    // can read; empty otherwise (also when the engine gave no reason).
    const QString& getFailureReason() const { return failureReason; }

    // WaveViewLoadListener.
    void setActionText(const QString& text, bool resetProgress) override;
    void setActionTextById(int stringId) override;
    bool setProgress(double percent) override;
    bool isCancelled() override;
    void completed(int code) override;

public slots:
    // Before the operation started the dialog closes at once; while it runs
    // only the request is taken.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class State { Waiting, Running, Finished };

    void runOperation();
    bool saveSession();
    bool openSession();

    FileSession* session;
    QString path;
    int kind;
    State state = State::Waiting;
    bool cancelRequested = false;
    bool canceled = false;
    QString failureReason;
    QLabel* actionLabel;
    QProgressBar* progressBar;
    QPushButton* cancelButton;
};
