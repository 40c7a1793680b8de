#include "MainWindow/MainWindow.h"
#include "Audio/RecordingRecovery.h"
#include "Dialogs/WelcomeDialogLumo.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Tabs/MdiChildWidget.h"
#include "Ui/MainApp.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {

// The program's build; a store that names another one was left by another
// build, whose session is not reopened.
constexpr int buildNumber = 4202;
const QString settingsGroup = QStringLiteral("Settings");
const QString installKey = QStringLiteral("Install");
const QString buildNumberKey = QStringLiteral("BuildNumber");

// Set on the window once its recovered recordings were told.
const char* const recoveredToldProperty = "recoveredRecordingsTold";

} // namespace

void MainWindow::postStartup()
{
    if (postStartupDone)
        return;
    postStartupDone = true;
    if (!paneHost) {
        // Without the documents' area nothing can be shown. The event loop
        // ends with an error so that the program still tears down in order
        // and saves what it holds.
        Logger::logErrorString(QStringLiteral("The document area is gone before the start-up ended; the program "
                                              "ends"));
        QCoreApplication::exit(1);
        return;
    }
    AppEngine* current = engine();
    if (!current) {
        Logger::logErrorString(QStringLiteral("No engine at the end of the start-up; the program ends"));
        QCoreApplication::exit(1);
        return;
    }

    // The GL area needs the native window, which exists only now.
    glWindow = new MultiOpenGLMdiParentWindow(&current->getPaneLayout(), windowHandle());
    paneHost->setGLWindow(glWindow);
    // Presses on the GL area activate the session under them.
    glWindow->installEventFilter(this);

    // The previous session only after a complete start of this build:
    // processStartupOptions marks the build after this test, so a first
    // start, or the first after another build ran, reopens nothing.
    {
        QSettings settings;
        settings.beginGroup(settingsGroup);
        if (settings.value(installKey, 1).toInt() == 0 && settings.value(buildNumberKey, 0).toInt() == buildNumber)
            restoreSession();
    }

    current->notifyFileMarkersChanged(nullptr);
    // The program always starts with at least one document.
    if (!current->hasActiveFileSession())
        OnFileNew();
    current->getPaneLayout().rebuildFromWindowSource();
    OnResetProfile();
    setFocus(Qt::OtherFocusReason);
    onUpdateFileSessions();

    // On another screen every view is laid out again.
    if (QWindow* handle = windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, [] {
            AppEngine* now = engine();
            if (MainApp* app = now ? now->getMainApp() : nullptr)
                app->updateLayout("Qt screen changed", "Tonalis\\MainWindow", 4647);
        });
    }

    showRecoveredRecordingsMessage();

    // The application's own part comes after this one has returned; it
    // runs processStartupOptions.
    if (!QMetaObject::invokeMethod(qApp, "onPostStartup", Qt::QueuedConnection))
        Logger::logErrorString(QStringLiteral("The application has no post-start-up work to run"));
}

bool MainWindow::processStartupOptions()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    // Absent counts as a first start; only an installation writes 1.
    const int install = settings.value(installKey, 1).toInt();
    settings.setValue(buildNumberKey, buildNumber);
    settings.setValue(installKey, 0);
    settings.endGroup();
    settings.sync();

    AppEngine* current = engine();
    const QStringList arguments = QCoreApplication::arguments();
    const bool recordAtStart = (current && current->getOptions().autoStartRecording)
                               || arguments.contains(QStringLiteral("/autostart"))
                               || arguments.contains(QStringLiteral("/record"));
    if (install == 1) {
        // The first start is for choosing a layout, not for recording.
        ShowWelcomeDialog();
    } else if (recordAtStart && current) {
        current->startRecording();
        if (FileSession* session = current->getActiveFileSession())
            session->setAudioModified(true);
    }
    return true;
}

void MainWindow::showRecoveredRecordingsMessage()
{
    if (property(recoveredToldProperty).toBool())
        return;
    const AppEngine* current = engine();
    if (!current)
        return;
    const std::vector<RecoveredRecording>& recordings = current->getRecoveredRecordings();
    const std::vector<UnrecoveredRecording>& left = current->getUnrecoveredRecordings();
    if (recordings.empty() && left.empty())
        return;
    setProperty(recoveredToldProperty, true);
    if (!left.empty())
        showUnrecoveredRecordingsMessage(left);
    if (recordings.empty())
        return;

    // Every take goes to the same folder.
    const QString firstPath = recordings.front().path;
    const QString folder = QDir::toNativeSeparators(QFileInfo(firstPath).absolutePath());
    const int count = int(recordings.size());
    const QString text =
        count == 1 ? tr("1 recording of a run that did not end normally was saved in the folder:")
                   : tr("%1 recordings of a run that did not end normally were saved in the folder:").arg(count);

    // Not modal: the window and the start-up go on while it is up.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Recovered Recordings"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("RecoveredRecordingsMessage"));
    box->setInformativeText(folder);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* open = box->addButton(tr("&Open Folder"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("OpenFolderButton"));
    connect(open, &QPushButton::clicked, box, [firstPath] { showInExplorer(firstPath); });
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::showUnrecoveredRecordingsMessage(const std::vector<UnrecoveredRecording>& left)
{
    const int count = int(left.size());
    const QString text =
        count == 1 ? tr("1 recording of a run that did not end normally could not be saved to the folder:")
                   : tr("%1 recordings of a run that did not end normally could not be saved to the folder:")
                         .arg(count);
    // Each take with its reason; they stay where they are, and the next
    // start tries again.
    QStringList lines;
    for (const UnrecoveredRecording& take : left)
        lines << tr("%1\nReason: %2").arg(QDir::toNativeSeparators(take.path), take.reason);
    const QString details =
        QDir::toNativeSeparators(QDir::cleanPath(AppEngine::getRecoveredRecordingsFolder())) +
        QStringLiteral("\n\n") + lines.join(QStringLiteral("\n")) + QStringLiteral("\n\n") +
        tr("The recordings are left where they are; make room on the disk and start the program again.");

    auto* box = new QMessageBox(QMessageBox::Warning, tr("Recordings Not Recovered"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("UnrecoveredRecordingsMessage"));
    box->setInformativeText(details);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::ShowWelcomeDialog()
{
    showWelcomeDialog(this);
}
