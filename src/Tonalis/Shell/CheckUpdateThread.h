#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

// Reads the update helper's reply and compares its version with the
// program's own. The reply is untrusted text from another program: the text
// between its first "<version>" and its first "</version>" (which must come
// after it) must be digits and dots only, at most 40 characters, and split
// at the dots, empty pieces dropped, give four numbers of at most nine
// digits each; only the fourth numbers (the build numbers) are compared.
// Anything around the tags, later blocks included, is ignored. A reply that
// does not keep to that is unusable. Thread-safe (no state).
class NewVersionChecker
{
public:
    enum Result
    {
        NewerVersion = 0,
        UpToDate = 1,
        UnusableReply = 2,
    };

    // Returns a Result. newVersion gets the version between the tags when
    // it has the four numbers, else it is cleared. An unusable reply, or an
    // own version that is not of that form, writes a warning with the start
    // of the reply to the Qt message log.
    static int handleResult(const QString& ownVersion, const QByteArray& reply, QString& newVersion);

    // At most 200 characters of a reply for the log, every control or
    // non-ASCII byte written as "\xHH" (line ends as "\n", "\r", tabs as
    // "\t"), so a reply can neither forge log lines nor fill the log.
    static QString logExcerpt(const QByteArray& reply);
    static constexpr int logExcerptLength = 200;

    // The four numbers of a version text, or false when it is not of the
    // form above (digits and dots, at most maxVersionLength characters,
    // four non-empty pieces of at most maxPieceDigits digits).
    static bool parseVersion(const QString& version, int (&segments)[4]);
    static constexpr int maxVersionLength = 40;
    static constexpr int maxPieceDigits = 9;
};

// Asks the update helper program whether a newer version exists, off the GUI
// thread: the helper "Lumo" in the program's own folder is started with
// "/checkupdate" (never through a shell, never found on a search path), at
// most 30 s are waited for it, and at most 4 KiB of what it prints are read;
// a longer reply is unusable. Nothing is downloaded or run for the reply.
//
// The result reaches the owner through hasResult, queued into the owner's
// thread: 0 a newer version, 1 up to date, 2 no usable reply. A silent
// thread reports only a newer version, or that no reply came at all (no
// helper, nothing printed, more than 4 KiB, or not ended within the time
// limit); a non-silent one reports every outcome. Each run reports at most
// once, and never after an interruption.
//
// The wait runs in short slices and ends early on requestInterruption, so
// an owner that quits waits a slice, not the whole time limit. The thread
// is made and deleted on the GUI thread; the destructor interrupts a running
// check and waits for it.
class CheckUpdateThread : public QThread
{
    Q_OBJECT

public:
    explicit CheckUpdateThread(bool silent);
    ~CheckUpdateThread() override;

    bool isSilent() const { return silent; }

    // The program's own version, four dot-separated numbers.
    static QString programVersion();
    // The helper's file name in the program folder.
    static QString helperFileName();
    // The helper's path: the program folder (or the folder set for tests)
    // and the helper's file name.
    static QString helperPath();

    static constexpr int timeLimitMs = 30000;
    static constexpr int waitSliceMs = 50;
    static constexpr int maxReplyBytes = 4096;

    // Tests only: the helper is looked for in this folder instead of the
    // program's folder (empty restores that), and the time limit is this
    // many ms (0 restores 30 s). Set while no check runs.
    static void setHelperFolderForTesting(const QString& folder);
    static void setTimeLimitForTesting(int milliseconds);

signals:
    void hasResult(int result, QString newVersion);

public slots:
    // Starts the check with the creating thread's priority.
    void startThread();

protected:
    void run() override;

private:
    enum class Reply
    {
        Read,
        Nothing,
        TooLong,
        Interrupted,
    };
    // Starts the helper and reads its reply into reply.
    Reply readHelperReply(QByteArray& reply);

    const bool silent;
};

// The check after start-up: one silent thread, started after a delay, that
// tells only of a newer version. The thread is deleted (later) once its
// finished() arrived, which comes after its result (both are queued from the
// worker, in that order), so no receiver of the result ever runs inside a
// thread that is going, and the result's receiver may run a modal dialog.
//
// GUI thread only.
class SilentUpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit SilentUpdateCheck(QObject* parent = nullptr);
    // Stops a running check (see stop).
    ~SilentUpdateCheck() override;

    // Makes the thread, unless one exists, and starts it delayMs later.
    void start(int delayMs);
    // Quitting: nothing more starts or is reported; a running check is
    // interrupted, waited for (a wait slice and the helper's end) and freed.
    void stop();

    // The check's thread from start until it ended; null before and after.
    CheckUpdateThread* getThread() const { return thread; }

signals:
    // A newer version. Emitted from the event loop after the thread's
    // result, never from within the thread's own signal.
    void newVersionFound(const QString& version);
    // The thread ended and is released.
    void checkFinished();

private slots:
    void onVersionResult(int result, const QString& newVersion);
    void onVersionCheckFinished();

private:
    QPointer<CheckUpdateThread> thread;
    QTimer startTimer;
    bool stopped = false;
};
