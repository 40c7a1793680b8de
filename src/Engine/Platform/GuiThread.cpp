/*
 * Detects calls made on the wrong thread and passes the function's name to one replaceable,
 * process-wide handler, which by default logs, prints and aborts.
 */
#include "Platform/GuiThread.h"
#include "Platform/LogFile.h"
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void abortOnViolation(const char* function)
{
    Logger::printMessage(1, "%s called outside the GUI thread", function);
    std::fprintf(stderr, "%s called outside the GUI thread\n", function);
    std::abort();
}

std::atomic<GuiThreadViolationHandler> violationHandler{&abortOnViolation};

QThread* guiThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return app->thread();
    // No application object (some tools and tests): the first thread that
    // asks stands in for it.
    static QThread* const first = QThread::currentThread();
    return first;
}

}  // namespace

bool isGuiThread()
{
    return QThread::currentThread() == guiThread();
}

void checkGuiThread(const char* function)
{
    // If an installed handler returns, so does this check, and the caller carries on.
    if (!isGuiThread())
        violationHandler.load()(function);
}

void checkOwnerThread(Qt::HANDLE owner, const char* function)
{
    // Compares thread ids, so owner must come from QThread::currentThreadId().
    if (QThread::currentThreadId() != owner)
        violationHandler.load()(function);
}

GuiThreadViolationHandler setGuiThreadViolationHandler(GuiThreadViolationHandler handler)
{
    // Null restores the aborting default, so the checks can call the stored pointer untested; the
    // previous handler is returned for putting back later.
    return violationHandler.exchange(handler ? handler : &abortOnViolation);
}
