#include "Shell/ShownSignal.h"
#include "Platform/LogFile.h"
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace {

// Owned by the application object once made, so it goes before Qt does.
QPointer<QLocalServer>& server()
{
    static QPointer<QLocalServer> instance;
    return instance;
}

} // namespace

bool isMainWindowShownSignalled()
{
    return server() && server()->isListening();
}

void signalMainWindowShown()
{
    if (isMainWindowShownSignalled())
        return;
    QPointer<QLocalServer>& current = server();
    if (!current)
        current = new QLocalServer(QCoreApplication::instance());
    current->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = mainWindowShownServerName();
    if (name.isEmpty()) {
        Logger::logErrorWide(QStringLiteral("could not signal the shown main window: no runtime folder"));
        return;
    }
    // A program that ended without closing its server leaves the socket file
    // behind, and listen refuses an existing file.
    QLocalServer::removeServer(name);
    if (!current->listen(name)) {
        Logger::logErrorWide(QStringLiteral("could not signal the shown main window at ") + name
                             + QStringLiteral(": ") + current->errorString());
        return;
    }
    // A waiter only needs the connection to succeed; close each at once.
    QObject::connect(current.data(), &QLocalServer::newConnection, current.data(), [s = current.data()] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
    });
}

void closeMainWindowShownSignal()
{
    delete server().data();
}
