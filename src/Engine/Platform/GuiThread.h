#pragma once
#include <QtCore/qnamespace.h>

// GUI-only entry points say so with LUMO_ASSERT_GUI_THREAD() (or, for an
// object tied to the thread that made it, LUMO_ASSERT_OWNER_THREAD(owner)).
// In debug builds a call from another thread goes to the violation handler,
// which by default logs the function and aborts; release builds check
// nothing. Which functions are GUI-only is listed in docs/THREADS.md.

// The thread of the application object; without one, the thread that asked
// first.
bool isGuiThread();

// Calls the handler when the current thread is not the GUI thread (or not
// owner). function names the entry point for the message.
void checkGuiThread(const char* function);
void checkOwnerThread(Qt::HANDLE owner, const char* function);

// Tests put a handler of their own in place to see a violation without
// aborting; null puts the default back. Returns the previous handler.
using GuiThreadViolationHandler = void (*)(const char* function);
GuiThreadViolationHandler setGuiThreadViolationHandler(GuiThreadViolationHandler handler);

#ifndef NDEBUG
#define LUMO_ASSERT_GUI_THREAD() checkGuiThread(Q_FUNC_INFO)
#define LUMO_ASSERT_OWNER_THREAD(owner) checkOwnerThread((owner), Q_FUNC_INFO)
#else
#define LUMO_ASSERT_GUI_THREAD() ((void)0)
#define LUMO_ASSERT_OWNER_THREAD(owner) ((void)(owner))
#endif
