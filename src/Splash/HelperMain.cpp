/*
 * Turns the command line into at most one job and runs it to an exit code. helperMain collects the
 * arguments, chooseHelperCommand picks the job, and an unknown command returns before any
 * application object exists. The uninstall and update jobs finish within their call, while the
 * splash job stays in the event loop until something quits it.
 */
#include "HelperMain.h"
#include "Platform/DpiScale.h"
#include "Platform/FileUtils.h"
#include "Platform/ProgramIdentity.h"
#include "LoadTnThread.h"
#include "SplashScreen.h"
#include "VersionDownload.h"
#include <QApplication>
#include <QPixmap>
#include <memory>

HelperCommand chooseHelperCommand(const QStringList& arguments)
{
    if (arguments.contains(QLatin1String("/uninstall")))
        return HelperCommand::Uninstall;
    if (arguments.contains(QLatin1String("/checkupdate")))
        return HelperCommand::CheckUpdate;
    if (arguments.contains(QLatin1String("startup")))
        return HelperCommand::Startup;
    return HelperCommand::Nothing;
}

void removeTempFolders()
{
    for (const QString& folder : defaultProgramTempFolders())
        removeFolderRecursively(folder);
}

QPixmap loadSplashPicture()
{
    // Registers the compiled-in picture before its path is opened; resources linked in from a
    // static library are not registered by themselves.
    Q_INIT_RESOURCE(SplashPicture);
    QPixmap picture(QStringLiteral(":/res/splash_Lumo_Pro.png"));
    picture.setDevicePixelRatio(DpiScale::instance()->getFactorX());
    return picture;
}

int runSplashScreen()
{
    // Outlives the window, which only refers to it.
    const QPixmap picture = loadSplashPicture();
    SplashScreen window(picture);
    window.show();
    window.fadeIn();
    // Locals are destroyed in reverse order: the watcher first, which joins its thread, then the
    // window that thread uses, then the picture. Keep the declarations in this order.
    LoadTnThread watcher(&window);
    watcher.start(QThread::InheritPriority);
    return QApplication::exec();
}

int helperMain(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const HelperCommand command = chooseHelperCommand(arguments);
    if (command == HelperCommand::Nothing)
        return 0;
    std::unique_ptr<QCoreApplication> application;
    if (command == HelperCommand::Startup)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    setProgramIdentity();
    switch (command) {
    case HelperCommand::Uninstall:
        removeTempFolders();
        return 0;
    case HelperCommand::CheckUpdate:
        return checkUpdate();
    case HelperCommand::Startup:
        return runSplashScreen();
    case HelperCommand::Nothing:
        break;
    }
    return 0;
}
