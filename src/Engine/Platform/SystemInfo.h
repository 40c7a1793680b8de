#pragma once
#include <QString>

class StringTable;
class QOpenGLContext;

// Diagnostics for support: the system report written to the log at start-up
// and the description of the OpenGL context written once the drawing surface
// exists, plus two small operations that read the same system facts.
namespace SystemInfo
{
// Builds the system report (user, machine, operating system, processor,
// screen, memory, current folder, free disk space) and writes it to the log
// as one entry at level 3. folder, when not empty, gets a free-space line of
// its own; the temporary folder gets one unless it is that folder.
void logSystemInfo(StringTable* table, const QString& folder);
// The text logSystemInfo writes.
QString buildSystemReport(StringTable* table, const QString& folder);

// Writes the description of the calling thread's current OpenGL context at
// level 3, or an error line when there is none.
void logOpenGLInfo();
// The description of the context, trimmed as it is logged; empty without a
// context.
QString buildOpenGLReport(QOpenGLContext* context);

// "<model name> / <identifier> / <vendor> / <n>MHz / <count> Processors found"
// from /proc/cpuinfo, each missing value replaced by its placeholder
// ("UnknownProc", "UnknownIdentifier", "UnknownVendor", "UnknownFreq"); just
// "Unknown / ..." when no processor can be read. The count is capped at 8.
// vendor, when given, receives the vendor when one is found.
QString getCpuText(QString* vendor);
// The same from the text of a cpuinfo file.
QString cpuTextFromCpuInfo(const QString& cpuInfo, QString* vendor);

// Two lines, each ending with a line break:
//   "Running OS Version <major>.<minor> SP(0.0) Build <patch>" from the
//   kernel release, then the distribution's name, the kernel release and the
//   word size of the processor.
// Empty when the system version cannot be read.
QString getOsVersionText();

// Six lines of physical memory, swap (as the page file) and virtual memory
// (physical memory and swap together), each a 22-character label and the
// size; empty when the memory status cannot be read.
QString getMemoryText(StringTable* table);

// Sets KMP_AFFINITY to "disabled" unless the processor vendor is exactly
// "GenuineIntel" (an unknown vendor counts as another vendor).
void disableKmpAffinityOnNonIntel();
// The same for a given vendor text (empty = unknown).
void disableKmpAffinityOnNonIntel(const QString& vendor);

// Version flags of the Windows family of systems; all false here.
struct WindowsVersionFlags
{
    bool version5OrLater = false;
    bool version51 = false;
    bool version6Minor0 = false;
    bool version6OrLater = false;
    bool version6MinorNonZero = false;
};
// The process-wide record, filled on the first call, never freed.
const WindowsVersionFlags* getWindowsVersionFlags();
}
