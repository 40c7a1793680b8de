#pragma once
#include <QObject>
#include <QString>

class QSocketNotifier;

// Ends the process in order when it dies abnormally: a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), std::terminate (an uncaught
// exception, a pure virtual call) or a failed allocation. Each of them
// writes one line to the crash report ("Crash: signal 11", "Crash:
// terminate", "Crash: out of memory") and to standard error (after what the
// standard-error filter still holds, to the original standard error, see
// Platform/StderrFilter.h), tells the registered client, and ends the
// process with exit value 1 (_exit: no destructors, no atexit work).
//
// The hooks run on whichever thread crashed, inside a signal handler: all
// they do is write and _exit, and the report is opened when the hooks are
// installed. Only the first crash is handled; a second thread that crashes
// meanwhile waits for the first to end the process, and a crash inside the
// client ends it at once.
//
// One instance at a time is kept by its owner; deleting it leaves the hooks
// in place.
class CCrashHandler
{
public:
    // Told of a crash before the process ends. onCrash runs in a signal
    // handler on the crashing thread: it may make async-signal-safe calls
    // only (write, close, _exit; no allocation, locks, Qt, stdio, log).
    class Client
    {
    public:
        virtual void onCrash() = 0;

    protected:
        ~Client() = default;
    };

    // The report's name in the folder given to installProcessHooks.
    static const char* const reportFileName; // "CrashReport.txt"

    CCrashHandler() = default;
    virtual ~CCrashHandler() = default;
    CCrashHandler(const CCrashHandler&) = delete;
    CCrashHandler& operator=(const CCrashHandler&) = delete;

    // The client told of a crash, or null for none. Set it before the
    // hooks are installed; it must live until the process ends.
    static void setClient(Client* client);
    static Client* client();

    // Opens the report in reportFolder (which ends with a separator; made
    // when missing): appended to, mode 0600, refused when it is a symbolic
    // link or no regular file. Then installs the fatal-signal handlers (one
    // shot, on the alternate signal stack), the terminate handler and the
    // allocation-failure handler for the whole process, and the alternate
    // stack of the calling thread. Once per process: later calls change
    // nothing. False when the report could not be opened; the hooks are in
    // place all the same and report to standard error only.
    bool installProcessHooks(const QString& reportFolder);

    // Gives the calling thread an alternate signal stack of its own, so a
    // stack overflow on it still reaches the handler; freed when the thread
    // ends. The handlers themselves are process-wide.
    void installThreadHooks();
};

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C, a polite kill, a closed
// terminal) into a Qt signal on the thread that made the object: the
// signal handler only writes the signal's number as one byte to a pipe,
// and a socket notifier reads it there and emits terminationRequested. The
// owner decides what ending in order means (the program closes its main
// window).
//
// One instance at a time; it takes the three signals from construction to
// destruction and then gives them back their earlier dispositions. The pipe
// is made once and kept until the process ends, so a handler still running
// on another thread while an instance goes never writes to a closed file.
class TerminationSignalNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignalNotifier(QObject* parent = nullptr);
    ~TerminationSignalNotifier() override;

    // False when the pipe could not be made or another instance holds the
    // signals; the signals then keep their dispositions.
    bool isInstalled() const { return notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier* notifier = nullptr;
};

// Ends the process in order when the X display goes away under it (the X
// server ended, the session was closed). Qt's xcb platform would print
// "The X11 connection broke" and call exit(1) from wherever it noticed: the
// static destructors then ran under the engine's running threads and under
// objects still alive, and the process crashed.
//
// install takes over Xlib's I/O error handler (process-wide: call it after
// the application object opened its display, which installs Qt's own) and
// the Qt message handler (the one before it still gets every message). On
// the GUI thread the ending given is run once, then what the
// standard-error filter holds is passed on and the process ends with exit
// value 1 (_exit: no destructors, no atexit work, nothing more to the
// display). A thread that meets the dead display otherwise waits for the
// GUI thread to end the process, which Qt's event loop finds at its next
// turn; after 30 s it ends the process itself. A loss met again during the
// ending ends the process at once. Once per process: later calls change
// nothing.
class DisplayLossHandler
{
public:
    // Runs on the GUI thread, with the display gone: no boxes, nothing
    // through the display, no settings.
    using Ending = void (*)();

    static void install(Ending ending);

    // Whether a Qt message tells that the connection to the X server broke.
    static bool isLossMessage(const QString& message);
};
