#include "Shell/CheckUpdateThread.h"
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStringList>
#include <atomic>

namespace {

const QByteArray openingTag = QByteArrayLiteral("<version>");
const QByteArray closingTag = QByteArrayLiteral("</version>");

void warnUnusable(const char* what, const QByteArray& reply)
{
    qWarning().noquote() << QStringLiteral("NewVersionChecker::handleResult(): %1, content was:\n%2")
                                .arg(QLatin1String(what), NewVersionChecker::logExcerpt(reply));
}

QMutex testHookMutex;
QString helperFolderForTesting;
std::atomic<int> timeLimitForTesting{0};

int timeLimit()
{
    const int forTesting = timeLimitForTesting.load();
    return forTesting > 0 ? forTesting : CheckUpdateThread::timeLimitMs;
}

} // namespace

// ---------------------------------------------------------------- NewVersionChecker

bool NewVersionChecker::parseVersion(const QString& version, int (&segments)[4])
{
    // Digits and dots only (ASCII: QChar::isDigit would also pass other
    // scripts' digits). Empty pieces (doubled, leading or trailing dots) are
    // dropped, and nine digits at most keep every piece within an int.
    if (version.isEmpty() || version.size() > maxVersionLength)
        return false;
    for (const QChar c : version) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    const QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        segments[i] = parts[i].size() <= maxPieceDigits ? parts[i].toInt(&ok) : 0;
        if (!ok)
            return false;
    }
    return true;
}

int NewVersionChecker::handleResult(const QString& ownVersion, const QByteArray& reply, QString& newVersion)
{
    newVersion.clear();
    // The first of each tag; a closing tag before the first opening one
    // means the reply is not of the helper's form.
    const int begin = reply.indexOf(openingTag);
    const int end = reply.indexOf(closingTag);
    if (begin < 0 || end < begin + openingTag.size()) {
        warnUnusable("No version tags in reply", reply);
        return UnusableReply;
    }
    const int start = begin + openingTag.size();
    // Every byte between the tags, a NUL included: fromLatin1 of a whole
    // QByteArray stops at its first NUL, which made "5.2.0.9999<NUL>junk" a
    // valid version.
    const QByteArray between = reply.mid(start, end - start);
    const QString latest = QString::fromLatin1(between.constData(), between.size());
    int own[4];
    int offered[4];
    if (!parseVersion(latest, offered)) {
        warnUnusable("invalid segments in reply", reply);
        return UnusableReply;
    }
    if (!parseVersion(ownVersion, own)) {
        qWarning().noquote() << QStringLiteral("NewVersionChecker::handleResult(): invalid own version %1")
                                    .arg(logExcerpt(ownVersion.toUtf8()));
        return UnusableReply;
    }
    newVersion = latest;
    return own[3] >= offered[3] ? UpToDate : NewerVersion;
}

QString NewVersionChecker::logExcerpt(const QByteArray& reply)
{
    static const QString ellipsis = QStringLiteral("...");
    QString excerpt;
    // Where the excerpt is cut when the whole reply does not fit: the last
    // whole piece that leaves room for the ellipsis.
    int cut = 0;
    for (const char c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        QString piece;
        switch (byte) {
        case '\n': piece = QStringLiteral("\\n"); break;
        case '\r': piece = QStringLiteral("\\r"); break;
        case '\t': piece = QStringLiteral("\\t"); break;
        case '\\': piece = QStringLiteral("\\\\"); break;
        default:
            if (byte >= 0x20 && byte < 0x7f)
                piece = QChar(byte);
            else
                piece = QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        }
        if (excerpt.size() + piece.size() > logExcerptLength)
            return excerpt.left(cut) + ellipsis;
        excerpt += piece;
        if (excerpt.size() <= logExcerptLength - ellipsis.size())
            cut = excerpt.size();
    }
    return excerpt;
}

// ---------------------------------------------------------------- CheckUpdateThread

CheckUpdateThread::CheckUpdateThread(bool silent) : silent(silent) {}

CheckUpdateThread::~CheckUpdateThread()
{
    requestInterruption();
    wait();
}

QString CheckUpdateThread::programVersion()
{
    return QStringLiteral("5.2.0.4202");
}

QString CheckUpdateThread::helperFileName()
{
    return QStringLiteral("Lumo");
}

QString CheckUpdateThread::helperPath()
{
    QString folder;
    {
        QMutexLocker lock(&testHookMutex);
        folder = helperFolderForTesting;
    }
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder + QLatin1Char('/') + helperFileName();
}

void CheckUpdateThread::setHelperFolderForTesting(const QString& folder)
{
    QMutexLocker lock(&testHookMutex);
    helperFolderForTesting = folder;
}

void CheckUpdateThread::setTimeLimitForTesting(int milliseconds)
{
    timeLimitForTesting.store(milliseconds);
}

void CheckUpdateThread::startThread()
{
    start(QThread::InheritPriority);
}

CheckUpdateThread::Reply CheckUpdateThread::readHelperReply(QByteArray& reply)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    // The helper gets no input, and its error texts are not ours to read:
    // left unread they could fill their pipe and stall it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // An absolute path: the helper is never looked for on the search path
    // or in whatever the working folder is.
    process.start(helperPath(), {QStringLiteral("/checkupdate")}, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeLimit()))
        return Reply::Nothing;

    QElapsedTimer clock;
    clock.start();
    Reply outcome = Reply::Nothing;
    for (;;) {
        if (isInterruptionRequested()) {
            outcome = Reply::Interrupted;
            break;
        }
        const bool ended = process.state() == QProcess::NotRunning;
        if (!ended && !process.waitForReadyRead(waitSliceMs) && process.state() != QProcess::NotRunning) {
            // No data: the helper may have closed its output and go on
            // running, and then waitForReadyRead does not wait at all.
            process.waitForFinished(waitSliceMs);
        }
        // One byte more than allowed tells a reply that is too long.
        reply += process.read(maxReplyBytes + 1 - reply.size());
        if (reply.size() > maxReplyBytes) {
            outcome = Reply::TooLong;
            break;
        }
        if (ended && process.bytesAvailable() == 0) {
            outcome = Reply::Read;
            break;
        }
        if (clock.elapsed() >= timeLimit())
            break;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (outcome != Reply::Read)
        reply.clear();
    return outcome;
}

void CheckUpdateThread::run()
{
    QByteArray reply;
    const Reply outcome = readHelperReply(reply);
    if (outcome == Reply::Interrupted || isInterruptionRequested())
        return;
    if (outcome == Reply::TooLong)
        qWarning().noquote() << QStringLiteral("CheckUpdateThread: the update helper wrote more than %1 bytes")
                                    .arg(maxReplyBytes);
    if (reply.isEmpty()) {
        emit hasResult(NewVersionChecker::UnusableReply, QString());
        return;
    }
    QString newVersion;
    const int result = NewVersionChecker::handleResult(programVersion(), reply, newVersion);
    if (!silent || result == NewVersionChecker::NewerVersion)
        emit hasResult(result, newVersion);
}

// ---------------------------------------------------------------- SilentUpdateCheck

SilentUpdateCheck::SilentUpdateCheck(QObject* parent) : QObject(parent)
{
    startTimer.setSingleShot(true);
    connect(&startTimer, &QTimer::timeout, this, [this] {
        if (thread && !stopped)
            thread->startThread();
    });
}

SilentUpdateCheck::~SilentUpdateCheck()
{
    stop();
}

void SilentUpdateCheck::start(int delayMs)
{
    if (stopped || thread)
        return;
    thread = new CheckUpdateThread(true);
    connect(thread, &CheckUpdateThread::hasResult, this, &SilentUpdateCheck::onVersionResult, Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, &SilentUpdateCheck::onVersionCheckFinished, Qt::QueuedConnection);
    startTimer.start(delayMs);
}

void SilentUpdateCheck::stop()
{
    stopped = true;
    startTimer.stop();
    if (!thread)
        return;
    CheckUpdateThread* running = thread;
    thread = nullptr;
    running->disconnect(this);
    running->requestInterruption();
    running->wait();
    delete running;
}

void SilentUpdateCheck::onVersionResult(int result, const QString& newVersion)
{
    if (stopped || result != NewVersionChecker::NewerVersion)
        return;
    // Not from here: a receiver that runs a modal dialog would run it
    // inside the thread's own signal, while its finished() arrives.
    QMetaObject::invokeMethod(
        this,
        [this, newVersion] {
            if (!stopped)
                emit newVersionFound(newVersion);
        },
        Qt::QueuedConnection);
}

void SilentUpdateCheck::onVersionCheckFinished()
{
    auto* ended = qobject_cast<CheckUpdateThread*>(sender());
    if (!ended || ended != thread)
        return;
    thread = nullptr;
    // finished() comes just before the thread's own end; its result, when
    // it sent one, has arrived already.
    ended->wait();
    ended->deleteLater();
    emit checkFinished();
}
