#pragma once
// Runs the helper program Lumo as the main program does (its standard
// output and exit code), side by side when asked, with a local HTTP server
// of the test's own that answers as each case prepares.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <sys/socket.h>
#include <vector>

namespace splashtest {

// One connection's answer: the reply once the request has come in, then
// close, keep the connection open or reset it. With dripMs the reply goes
// out one byte at a time, a byte every dripMs, the first at once.
struct ReplyScript
{
    enum class Then { Close, KeepOpen, Reset };
    QByteArray reply;
    Then then = Then::Close;
    int dripMs = 0;
};

class ScriptedReplyServer : public QObject
{
public:
    explicit ScriptedReplyServer(ReplyScript script) : script(std::move(script))
    {
        listening = server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequestBytes(socket); });
            }
        });
    }
    bool isListening() const { return listening; }
    QByteArray endpoint() const { return "127.0.0.1:" + QByteArray::number(server.serverPort()); }
    quint16 port() const { return server.serverPort(); }

    int connections = 0;
    QByteArray request;  // what came before the first blank line

private:
    void onRequestBytes(QTcpSocket* socket)
    {
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || answered)
            return;
        answered = true;
        request = buffer.left(end + 4);
        if (script.dripMs > 0) {
            auto* timer = new QTimer(socket);
            auto next = std::make_shared<int>(0);
            auto sendOne = [socket, next, this] {
                if (*next < script.reply.size())
                    socket->write(script.reply.mid((*next)++, 1));
            };
            connect(timer, &QTimer::timeout, socket, sendOne);
            sendOne();
            timer->start(script.dripMs);
            return;
        }
        socket->write(script.reply);
        socket->flush();
        switch (script.then) {
        case ReplyScript::Then::Close:
            socket->disconnectFromHost();
            break;
        case ReplyScript::Then::KeepOpen:
            break;
        case ReplyScript::Then::Reset: {
            // A zero linger time turns the close into a reset.
            linger immediately{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof(immediately));
            socket->abort();
            break;
        }
        }
    }

    ReplyScript script;
    QTcpServer server;
    bool listening = false;
    bool answered = false;
    QByteArray buffer;
};

// The helper's environment: no display at all (a QApplication would abort
// there; only "startup" may need one), the version endpoint given, and the
// sandbox's home and temporary folders when given.
inline QProcessEnvironment helperEnvironment(const QByteArray& endpoint, const QString& home = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (endpoint.isEmpty())
        environment.remove(QStringLiteral("LUMO_VERSION_HOST"));
    else
        environment.insert(QStringLiteral("LUMO_VERSION_HOST"), QString::fromLatin1(endpoint));
    if (!home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    }
    return environment;
}

struct HelperRun
{
    QStringList arguments;
    QProcessEnvironment environment;
    // Results.
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    qint64 elapsedMs = 0;
};

// Starts every run at once and lets the event loop (the test's servers)
// go on until all have ended, at most limitMs; a run still going then is
// killed and stays unfinished.
inline void runHelpersSideBySide(std::vector<HelperRun>& runs, int limitMs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QEventLoop loop;
    int running = 0;
    QElapsedTimer clock;
    clock.start();
    for (HelperRun& run : runs) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(run.environment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(process.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                         [&run, &running, &loop, &clock, p = process.get()](int code, QProcess::ExitStatus status) {
                             run.finished = status == QProcess::NormalExit;
                             run.exitCode = code;
                             run.output = p->readAllStandardOutput();
                             run.elapsedMs = clock.elapsed();
                             if (--running == 0)
                                 loop.quit();
                         });
        process->start(QStringLiteral(LUMO_HELPER_PROGRAM), run.arguments);
        ++running;
        processes.push_back(std::move(process));
    }
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (running > 0)
        loop.exec();
    for (auto& process : processes) {
        if (process->state() != QProcess::NotRunning) {
            process->disconnect();
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

inline HelperRun runHelper(const QStringList& arguments, const QProcessEnvironment& environment, int limitMs = 15000)
{
    std::vector<HelperRun> runs(1);
    runs[0].arguments = arguments;
    runs[0].environment = environment;
    runHelpersSideBySide(runs, limitMs);
    return runs[0];
}

} // namespace splashtest
