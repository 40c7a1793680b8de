#pragma once

// The program's standard error, passed on through a filter, so that a
// library that prints the same line over and over (PortAudio prints its
// failed checks with fprintf, with no hook to take them) cannot fill the
// disk or the terminal.
//
// Once installed, descriptor 2 is the write end of a pipe. A thread of the
// filter's own reads it and passes each line on to the standard error the
// process had before (the original), by this rule: a line equal to the one
// before it is not passed on but counted; when the count reaches 10, 100,
// 1000, ... and, with the final count, when another line comes or at a
// flush, the line
//   "(the line above was repeated N times)"
// is passed on instead. Other lines pass unchanged and in order; a line
// longer than 8191 bytes passes unchanged and is nobody's repeat.
//
// Writers are never slowed by the filter itself: the thread reads whatever
// the pipe holds in one go, and the pipe is made as large as the system
// allows. They wait only while the original cannot take what the thread
// passes on, as they would have waited without the filter. (The write end
// is blocking: made non-blocking, it would be so for every writer, also for
// the programs started from this one, and the C library would drop lines
// without telling.)
//
// What the process ends with must not be lost: a normal exit (exit, a
// return from main) puts the original back on descriptor 2 and passes on
// what the pipe still holds; whoever ends the process with _exit calls
// flush first, and a crash handler writes its last words straight to
// originalFd(). The sanitizers' reports go straight to the original too.
namespace StderrFilter
{
// Installs the filter for the whole process (see above). False when
// descriptor 2 is not open or the pipe or the thread could not be made;
// descriptor 2 is then left as it was. The thread takes no signal but its
// own faults: an original that is a closed pipe costs what is passed on
// to it, not the process. Once per process: later calls change nothing and tell whether it is
// installed. Call it early, before other threads write to standard error.
bool install();

// True from a successful install (until resetForTesting).
bool isInstalled();

// Waits until every byte written to descriptor 2 before the call has been
// passed on, with the count of repeats not told yet; at most five seconds
// (the thread may be stuck on an original that takes nothing). Returns at
// once when the filter is not installed or when called on its own thread.
// Async-signal-safe: a crash handler may call it.
void flush();

// The descriptor of the original standard error; 2 when the filter is not
// installed. Async-signal-safe.
int originalFd();

// Puts the original back on descriptor 2, passes on what the pipe holds,
// ends the thread and gives the sanitizers' reports back to descriptor 2;
// install may then be called again. Tests only: no other thread may write
// to descriptor 2 meanwhile.
void resetForTesting();
}
