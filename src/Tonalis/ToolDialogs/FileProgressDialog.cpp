#include "ToolDialogs/FileProgressDialog.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

FileProgressDialog::FileProgressDialog(FileSession* session, const QString& nativePath, int* operationKind,
                                       QWidget* parent, bool saveAs)
    : QDialog(parent), session(session), path(nativePath), kind(operationKind ? *operationKind : SaveSession)
{
    setModal(true);
    const QString name = QFileInfo(nativePath).fileName();
    if (kind == OpenSession)
        setWindowTitle(QStringLiteral("Opening %1").arg(name));
    else
        setWindowTitle(saveAs ? QStringLiteral("Saving %1 as").arg(name) : QStringLiteral("Saving %1").arg(name));

    actionLabel = new QLabel(this);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancelButton, &QPushButton::clicked, this, &FileProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(actionLabel);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

FileProgressDialog::~FileProgressDialog() = default;

void FileProgressDialog::setActionText(const QString& text, bool resetProgress)
{
    actionLabel->setText(text);
    if (resetProgress)
        progressBar->setValue(0);
    QCoreApplication::processEvents();
}

void FileProgressDialog::setActionTextById(int stringId)
{
    QString text;
    if (const StringTable* table = StringTable::getInstance())
        table->getText(stringId, text);
    setActionText(text, true);
}

bool FileProgressDialog::setProgress(double percent)
{
    progressBar->setValue(static_cast<int>(std::clamp<long>(roundHalfUp(percent), 0, 100)));
    // The operation runs on this thread: the Cancel button is served here.
    QCoreApplication::processEvents();
    return !cancelRequested;
}

bool FileProgressDialog::isCancelled()
{
    return cancelRequested;
}

void FileProgressDialog::completed(int)
{
    progressBar->setValue(100);
}

void FileProgressDialog::reject()
{
    cancelRequested = true;
    if (state == State::Running)
        return;
    if (state == State::Waiting) {
        state = State::Finished;
        canceled = true;
    }
    QDialog::reject();
}

void FileProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (state == State::Waiting)
        QTimer::singleShot(0, this, &FileProgressDialog::runOperation);
}

void FileProgressDialog::runOperation()
{
    if (state != State::Waiting)
        return;
    state = State::Running;
    const bool done = session && (kind == OpenSession ? openSession() : saveSession());
    state = State::Finished;
    canceled = !done;
    if (done)
        accept();
    else
        QDialog::reject();
}

bool FileProgressDialog::saveSession()
{
    // The engine writes a new file beside the target and renames it over
    // the target only when it is complete: a save that does not complete
    // leaves whatever stood there as it was.
    QString reason;
    const bool saved = session->saveFile(path, this, &reason);
    if (!saved) {
        Logger::printMessage(2, "Saving %s did not complete: %s", path, reason);
        failureReason = reason;
    }
    return saved;
}

bool FileProgressDialog::openSession()
{
    QString reason;
    const bool opened = session->openFile(path, this, &reason);
    if (!opened) {
        Logger::printMessage(2, "Opening %s did not complete: %s", path, reason);
        failureReason = reason;
    }
    return opened;
}
