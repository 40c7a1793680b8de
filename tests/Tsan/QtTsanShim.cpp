// Qt 5's locks, thread ends and event queue, made visible to
// ThreadSanitizer. Linked into the test programs and their helper programs
// in the LUMO_TSAN build only (tests/CMakeLists.txt).
//
// QMutex, QWaitCondition and QSemaphore wait on futexes inside libQt5Core,
// which is not instrumented: TSan never sees the lock, so every access a
// QMutex guards would be reported as a race. This file defines the
// out-of-line functions the program calls (the executable's definition comes
// first in the symbol lookup), forwards each to libQt5Core's own through
// dlvsym(RTLD_NEXT) and tells TSan what the call did: taking a lock acquires
// the lock's address, giving it back releases it.
//
// Which paths reach libQt5Core (Qt 5.15, qmutex.h):
// - QMutex::lock/tryLock/unlock are out of line. QMutexLocker calls
//   QMutex::lock and QMutex::unlock even for a QBasicMutex, and
//   QRecursiveMutex only re-exports QMutex's functions, so one wrapper
//   serves all three.
// - QBasicMutex::lock/unlock/tryLock are inline: the uncontended path is an
//   atomic compare-and-swap on the mutex's only member, compiled into the
//   caller and so seen by TSan at the mutex's own address. The contended path
//   calls the exported lockInternal/unlockInternal, wrapped below.
// - Calls inside libQt5Core bind to Qt's own functions and stay invisible:
//   a QThread's end and the posted-event queue are therefore stated below
//   from the calls the program makes; docs/TSAN.md lists what is left.
#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
// libQt5Core's definition of the function with the mangled name; every Qt 5
// symbol carries the version "Qt_5". Resolved on first use, so a lock taken
// by a static initialiser works too.
template <typename Function>
Function qtCore(const char* mangledName)
{
    void* address = dlvsym(RTLD_NEXT, mangledName, "Qt_5");
    if (!address) {
        std::fprintf(stderr, "QtTsanShim: %s not found in libQt5Core: %s\n", mangledName, dlerror());
        std::abort();
    }
    return reinterpret_cast<Function>(address);
}

// The object the caller passed, as TSan's synchronisation address.
void* syncAddress(const void* object)
{
    return const_cast<void*>(object);
}

// Qt's call, then an acquire on sync: after every call, or (for a call that
// answers) only when the answer is the one that means "taken" or "ended".
template <typename Function, typename... Args>
void acquireAfter(const void* sync, Function real, Args... args)
{
    real(args...);
    __tsan_acquire(syncAddress(sync));
}

template <typename Function, typename... Args>
bool acquireOn(bool taken, const void* sync, Function real, Args... args)
{
    const bool answer = real(args...);
    if (answer == taken)
        __tsan_acquire(syncAddress(sync));
    return answer;
}

// A release on sync, then Qt's call.
template <typename Function, typename... Args>
auto releaseBefore(const void* sync, Function real, Args... args)
{
    __tsan_release(syncAddress(sync));
    return real(args...);
}

// wait gives the mutex back while it sleeps and takes it again before it
// returns: a release before the call, an acquire after it. Qt's condition
// hands a wake to the waiter under a pthread mutex of its own, so a wake
// happens before the wait it ends; the condition's address states that
// here too, whether or not TSan sees that inner mutex.
template <typename Function, typename Timeout>
bool waitOn(QWaitCondition* condition, QMutex* lockedMutex, Function real, Timeout timeout)
{
    __tsan_release(syncAddress(lockedMutex));
    const bool woken = real(condition, lockedMutex, timeout);
    __tsan_acquire(syncAddress(condition));
    __tsan_acquire(syncAddress(lockedMutex));
    return woken;
}
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCore<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    acquireAfter(this, real, this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCore<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    return acquireOn(true, this, real, this, timeout);
}

void QMutex::unlock() noexcept
{
    static const auto real = qtCore<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    releaseBefore(this, real, this);
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCore<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    acquireAfter(this, real, this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCore<bool (*)(QBasicMutex*, int)>("_ZN11QBasicMutex12lockInternalEi");
    return acquireOn(true, this, real, this, timeout);
}

void QBasicMutex::unlockInternal() noexcept
{
    static const auto real = qtCore<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    releaseBefore(this, real, this);
}

bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static const auto real =
        qtCore<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return waitOn(this, lockedMutex, real, deadline);
}

bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time)
{
    static const auto real =
        qtCore<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    return waitOn(this, lockedMutex, real, time);
}

void QWaitCondition::wakeOne()
{
    static const auto real = qtCore<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    releaseBefore(this, real, this);
}

void QWaitCondition::wakeAll()
{
    static const auto real = qtCore<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    releaseBefore(this, real, this);
}

// The tests hand work between threads with QSemaphore, which on Linux is a
// futex of its own: a release happens before the acquire that takes it.
void QSemaphore::acquire(int n)
{
    static const auto real = qtCore<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    acquireAfter(this, real, this, n);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto real = qtCore<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    return acquireOn(true, this, real, this, n);
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto real = qtCore<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    return acquireOn(true, this, real, this, n, timeout);
}

void QSemaphore::release(int n)
{
    static const auto real = qtCore<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    releaseBefore(this, real, this, n);
}

// A QThread's end. QThread::wait, isFinished and isRunning read the thread's
// state under Qt's internal mutex, after the thread emitted finished: a
// thread seen ended acquires what the thread released when it emitted
// finished, which is after run() returned.
namespace
{
const char* const finishAnnounced = "_lumoTsanFinishAnnounced";

// Once per thread object: its finished signal releases the object's address
// on the ending thread.
void announceFinish(QThread* thread)
{
    if (thread->property(finishAnnounced).isValid())
        return;
    thread->setProperty(finishAnnounced, true);
    QObject::connect(thread, &QThread::finished, [thread] { __tsan_release(syncAddress(thread)); });
}
}

void QThread::start(Priority priority)
{
    static const auto real = qtCore<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    announceFinish(this);
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto real = qtCore<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    return acquireOn(true, this, real, this, deadline);
}

bool QThread::wait(unsigned long time)
{
    static const auto real = qtCore<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    return acquireOn(true, this, real, this, time);
}

bool QThread::isFinished() const
{
    static const auto real = qtCore<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    return acquireOn(true, this, real, this);
}

bool QThread::isRunning() const
{
    static const auto real = qtCore<bool (*)(const QThread*)>("_ZNK7QThread9isRunningEv");
    return acquireOn(false, this, real, this);
}

// The posted-event queue. postEvent and a queued invokeMethod add to the
// receiving thread's queue under Qt's internal mutex, and that thread takes
// the queue under the same mutex before it delivers: a post happens before
// the events delivered after it. Here a post holds a lock of the shim for
// the whole call (Qt allocates the event inside it), and Qt calls the
// callback below, which takes and gives back that lock, before it delivers
// any event, posted or sent. One lock stands for every queue: in the engine
// only the GUI thread runs an event loop. Qt gives up its own queue mutex
// before it delivers, so the callback never waits while holding it.
namespace
{
std::recursive_mutex posting;

bool orderAfterPosts(void**)
{
    std::lock_guard<std::recursive_mutex> lock(posting);
    return false;  // not handled: Qt delivers the event as usual
}

const bool postsWatched = QInternal::registerCallback(QInternal::EventNotifyCallback, orderAfterPosts);

template <typename Function, typename... Args>
auto postUnderLock(Function real, Args... args)
{
    std::lock_guard<std::recursive_mutex> lock(posting);
    return real(args...);
}
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static const auto real =
        qtCore<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    postUnderLock(real, receiver, event, priority);
}

// Only a call that posts holds the lock: a direct call may run a slot that
// waits for the GUI thread, and a blocking queued one waits for it itself.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static const auto real = qtCore<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const bool posts = type == Qt::QueuedConnection ||
                       (type == Qt::AutoConnection && object && object->thread() != QThread::currentThread());
    return posts ? postUnderLock(real, object, slot, type, ret) : real(object, slot, type, ret);
}
