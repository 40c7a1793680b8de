// The baseline of the start-up timing: a bare QMainWindow that announces
// its first show the way lumoapp does, by listening on a local server in
// the runtime folder under the same name. It does nothing else; it stays
// until it is closed or killed.
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QStandardPaths>

namespace {

class BareShownWindow : public QMainWindow
{
public:
    BareShownWindow() { setWindowTitle(QStringLiteral("Bare Shown Window")); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        if (server.isListening())
            return;
        const QString name = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                             + QStringLiteral("/BE9CD044-439E-4c84-9BEE-357BC9726D85");
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(name);
        if (!server.listen(name))
            return;
        connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                socket->disconnectFromServer();
                socket->deleteLater();
            }
        });
    }

private:
    QLocalServer server;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareShownWindow window;
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
