/*
 * Collects facts about the machine from C library calls, /proc and Qt and turns them into labelled
 * plain text for the log. buildSystemReport joins the pieces in a fixed order; a fact that cannot
 * be read becomes an empty piece, a placeholder or an error line, so one failure does not end the
 * report. Reading /proc/cpuinfo is kept apart from parsing it, and the same parse also hands the
 * processor vendor to the KMP_AFFINITY switch. The OpenGL report stands by itself and needs a
 * context that is current on the calling thread.
 */
#include "Platform/SystemInfo.h"
#include "Platform/DpiScale.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Text/StringTable.h"
#include "Text/TextUtils.h"
#include "Util/Rounding.h"
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>
#include <QSurfaceFormat>
#include <QSysInfo>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

const QString lineBreak = QStringLiteral("\n");

// Reads a file of /proc; those report a size of 0, so read until the end.
QString readProcFile(const char* path)
{
    // A file that cannot be opened reads as empty text. The parsers then find none of their keys
    // and keep their fallback values.
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString userLine()
{
    // getpwuid need not touch errno when it merely finds no entry, so it is cleared first;
    // otherwise an error left by some earlier call would be reported as the reason here.
    errno = 0;
    const passwd* entry = getpwuid(geteuid());
    if (entry && entry->pw_name && entry->pw_name[0])
        return QStringLiteral("User: ") + QString::fromLocal8Bit(entry->pw_name) + lineBreak;
    // A user without an entry leaves errno at 0; report ENOENT then, so the
    // line always carries a code.
    const int code = errno ? errno : ENOENT;
    return QStringLiteral("User: could not get user name due to error ") + QString::number(code) + lineBreak;
}

QString computerNameLine()
{
    // Names of up to 15 characters, as the system's own computer names are;
    // a longer name, or none, leaves the line out.
    char name[16];
    if (gethostname(name, sizeof name) != 0)
        return QString();
    // The search for the terminator comes before name is used as a string, since a name cut to fit
    // may have none. 15 characters and the terminator just fill the 16 bytes.
    if (!std::memchr(name, '\0', sizeof name) || !name[0])
        return QString();
    return QStringLiteral("ComputerName: ") + QString::fromLocal8Bit(name) + lineBreak;
}

QString freeSpaceLine(StringTable* table, const QString& folder)
{
    quint64 bytes = 0;
    if (!getFreeDiskSpace(folder, bytes))
        return QString();
    return QStringLiteral("Free space in folder ") + folder + QStringLiteral(": ") + formatByteSize(table, bytes)
           + lineBreak;
}

// One processor's "key : value" lines of /proc/cpuinfo.
struct CpuEntry
{
    QString modelName;
    QString vendor;
    QString family;
    QString model;
    QString stepping;
    QString megahertz;
};

// Cuts at the first colon only, so a value with colons of its own stays whole. With keyOf, "cpu
// family\t: 6" gives the key "cpu family" and the value "6"; a line without a colon gives empty
// text for both.
QString valueOf(const QString& line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : line.mid(colon + 1).trimmed();
}

QString keyOf(const QString& line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : line.left(colon).trimmed();
}

QString orPlaceholder(const QString& value, const char* placeholder)
{
    return value.isEmpty() ? QString::fromLatin1(placeholder) : value;
}

// glGetString answers null for a name the context does not know or when the call fails; that
// becomes empty text, and the report shows a label with nothing after it.
QString glText(QOpenGLFunctions* functions, GLenum name)
{
    const GLubyte* text = functions->glGetString(name);
    return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

namespace SystemInfo
{

// Goes through the lines once, counting every "processor" key but taking values from the first
// entry only. Family 6, model 158, stepping 10 and "cpu MHz : 2399.998" in the first of four
// entries give "<model name> / Family 6 Model 158 Stepping 10 / <vendor> / 2400MHz / 4 Processors
// found".
QString cpuTextFromCpuInfo(const QString& cpuInfo, QString* vendor)
{
    // Entries are separated by blank lines and start with "processor : n".
    int processorCount = 0;
    bool inFirst = false;
    CpuEntry first;
    const QStringList lines = cpuInfo.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString key = keyOf(line);
        if (key == QLatin1String("processor")) {
            ++processorCount;
            // Turns false at the second "processor" line and stays so, which keeps later entries
            // from overwriting the first while the count goes on.
            inFirst = processorCount == 1;
            continue;
        }
        // Also drops whatever stands before the first "processor" line.
        if (!inFirst)
            continue;
        const QString value = valueOf(line);
        // Keys are compared whole, so "model" does not catch "model name" and the order of these
        // tests does not matter.
        if (key == QLatin1String("model name"))
            first.modelName = value;
        else if (key == QLatin1String("vendor_id"))
            first.vendor = value;
        else if (key == QLatin1String("cpu family"))
            first.family = value;
        else if (key == QLatin1String("model"))
            first.model = value;
        else if (key == QLatin1String("stepping"))
            first.stepping = value;
        else if (key == QLatin1String("cpu MHz"))
            first.megahertz = value;
    }

    QString text = QStringLiteral("Unknown");
    // Without any entry the text stays "Unknown" and the lower bound of the count applies:
    // "Unknown / 1 Processors found". Sixteen entries are told as 8.
    if (processorCount > 0) {
        QString identifier;
        // All three parts or none: a single missing one makes the whole identifier its
        // placeholder.
        if (!first.family.isEmpty() && !first.model.isEmpty() && !first.stepping.isEmpty())
            identifier = QStringLiteral("Family ") + first.family + QStringLiteral(" Model ") + first.model
                         + QStringLiteral(" Stepping ") + first.stepping;
        QString frequency;
        // An empty or malformed frequency leaves this false, so frequency stays empty and its
        // placeholder is used.
        bool numeric = false;
        const double megahertz = first.megahertz.toDouble(&numeric); // always "." in /proc
        if (numeric)
            frequency = QString::number(roundHalfUp(megahertz)) + QStringLiteral("MHz");
        // The caller's string is left alone when no vendor was found, so its starting value tells
        // that case.
        if (vendor && !first.vendor.isEmpty())
            *vendor = first.vendor;
        text = orPlaceholder(first.modelName, "UnknownProc") + QStringLiteral(" / ")
               + orPlaceholder(identifier, "UnknownIdentifier") + QStringLiteral(" / ")
               + orPlaceholder(first.vendor, "UnknownVendor") + QStringLiteral(" / ")
               + orPlaceholder(frequency, "UnknownFreq");
    }

    // Processor 0 counts even when it could not be read; at most 8 are told.
    const int count = qBound(1, processorCount, 8);
    // Values come trimmed, so the text never starts with a blank.
    return text + QStringLiteral(" / ") + QString::number(count) + QStringLiteral(" Processors found");
}

QString getCpuText(QString* vendor)
{
    return cpuTextFromCpuInfo(readProcFile("/proc/cpuinfo"), vendor);
}

QString getOsVersionText()
{
    utsname names;
    if (uname(&names) != 0)
        return QString();
    const QString release = QString::fromLatin1(names.release);
    // "6.1.0-18-amd64": major, minor and patch level.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?")).match(release);
    // A group that took no part in the match captures empty text and is written as 0; a release
    // that does not begin with a digit therefore gives 0.0 and Build 0.
    const auto number = [&match](int group) {
        const QString part = match.captured(group);
        return part.isEmpty() ? QStringLiteral("0") : part;
    };
    QString text = QStringLiteral("Running OS Version ") + number(1) + QLatin1Char('.') + number(2)
                   + QStringLiteral(" SP(0.0) Build ") + number(3) + lineBreak;

    QString description = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + release
                          + QLatin1Char(')');
    // Judged by the ending of the name: "x86_64" and "arm64" count as 64-bit, "i386" and "arm" as
    // 32-bit.
    const QString architecture = QSysInfo::currentCpuArchitecture();
    if (!architecture.isEmpty())
        description += architecture.endsWith(QLatin1String("64")) ? QStringLiteral(", 64-bit")
                                                                   : QStringLiteral(", 32-bit");
    return text + description + lineBreak;
}

QString getMemoryText(StringTable* table)
{
    // The word struct is needed, because the function sysinfo has the same name and hides the
    // type.
    struct sysinfo status;
    if (sysinfo(&status) != 0)
        return QString();
    // The kernel gives its sizes in multiples of mem_unit bytes; a unit of 0 is taken as 1. Each
    // size is widened to 64 bits before the multiplication, which could overflow where unsigned
    // long has 32.
    const quint64 unit = status.mem_unit ? status.mem_unit : 1;
    const quint64 totalRam = quint64(status.totalram) * unit;
    quint64 freeRam = quint64(status.freeram) * unit;
    // What programs can still get includes the reclaimable caches; the
    // kernel tells that as MemAvailable (in kB).
    const QStringList lines = readProcFile("/proc/meminfo").split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // From "MemAvailable:    8123456 kB" valueOf leaves "8123456 kB", and the part before the
        // first blank is the number. If the line is absent or the number unreadable, the free
        // memory from sysinfo stands.
        if (keyOf(line) == QLatin1String("MemAvailable")) {
            bool ok = false;
            const quint64 kilobytes = valueOf(line).section(QLatin1Char(' '), 0, 0).toULongLong(&ok);
            if (ok)
                freeRam = kilobytes * 1024;
            break;
        }
    }
    const quint64 totalSwap = quint64(status.totalswap) * unit;
    const quint64 freeSwap = quint64(status.freeswap) * unit;

    const struct
    {
        const char* label;
        quint64 bytes;
    } rows[] = {
        {"Total Physical RAM:   ", totalRam},
        {"Free Physical RAM:    ", freeRam},
        {"Total Page File:      ", totalSwap},
        {"Free Page File:       ", freeSwap},
        {"Total Virtual Memory: ", totalRam + totalSwap},
        {"Free Virtual Memory:  ", freeRam + freeSwap},
    };
    QString text;
    for (const auto& row : rows)
        text += QString::fromLatin1(row.label) + formatByteSize(table, row.bytes) + lineBreak;
    return text;
}

// The pieces differ in how they end, which decides the blank lines. The operating system text
// brings its own line break, so the two added here leave two blank lines after it; the processor
// text brings none, so the same two leave one. Keep this in mind when changing what a helper
// returns.
QString buildSystemReport(StringTable* table, const QString& folder)
{
    QString report = QStringLiteral("-- System Info --") + lineBreak;
    report += userLine();
    report += computerNameLine();
    report += QStringLiteral("Operating System: ") + getOsVersionText() + lineBreak + lineBreak;
    report += QStringLiteral("CPU: ") + getCpuText(nullptr) + lineBreak + lineBreak;
    report += QStringLiteral("Display: ") + lineBreak;
    report += QStringLiteral("Screen bits per pixel: 32") + lineBreak;
    DpiScale* scale = DpiScale::instance();
    report += QStringLiteral("dpiX: ") + QString::number(scale->getLogicalDpiX()) + QStringLiteral("  dpiY: ")
              + QString::number(scale->getLogicalDpiY()) + lineBreak;
    report += QStringLiteral("Memory: ") + lineBreak + getMemoryText(table) + lineBreak;
    report += QStringLiteral("current path: ") + QDir::currentPath() + lineBreak;

    if (!folder.isEmpty())
        report += freeSpaceLine(table, folder);
    const QString tempFolder = getTempFolder();
    if (folder.isEmpty() || !isSamePath(folder, tempFolder))
        report += freeSpaceLine(table, tempFolder);
    return report;
}

void logSystemInfo(StringTable* table, const QString& folder)
{
    Logger::logMessageString(buildSystemReport(table, folder));
}

// The glGet calls answer for the context current on the calling thread, so context has to be that
// one; logOpenGLInfo ensures this by passing currentContext().
QString buildOpenGLReport(QOpenGLContext* context)
{
    if (!context)
        return QString();
    QOpenGLFunctions* functions = context->functions();
    // Starts at 0 because glGetIntegerv leaves the variable untouched when it fails.
    GLint maxTextureSize = 0;
    functions->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    QString text;
    QTextStream out(&text);
    out << "*** Context information ***\n";
    out << "Vendor: " << glText(functions, GL_VENDOR) << '\n';
    out << "Renderer: " << glText(functions, GL_RENDERER) << '\n';
    out << "OpenGL version: " << glText(functions, GL_VERSION) << '\n';
    out << "GLSL version: " << glText(functions, GL_SHADING_LANGUAGE_VERSION) << '\n';
    out << "Max Texture Size: " << maxTextureSize << '\n';

    const QSurfaceFormat format = context->format();
    out << "\n*** QSurfaceFormat from context ***\n";
    out << "OpenGL version: " << format.majorVersion() << '.' << format.minorVersion() << '\n';
    out << "Profile: ";
    switch (format.profile()) {
    case QSurfaceFormat::NoProfile: out << "none"; break;
    case QSurfaceFormat::CoreProfile: out << "core"; break;
    case QSurfaceFormat::CompatibilityProfile: out << "compatibility"; break;
    }
    out << '\n';
    out << "Options: ";
    if (format.testOption(QSurfaceFormat::DeprecatedFunctions))
        out << "deprecated functions (not forward compatible) ";
    if (format.testOption(QSurfaceFormat::DebugContext))
        out << "debug context ";
    if (format.testOption(QSurfaceFormat::StereoBuffers))
        out << "stereo buffers ";
    out << '\n';
    out << "Renderable type: ";
    // The types not named here, such as OpenVG, leave the rest of the line blank.
    switch (format.renderableType()) {
    case QSurfaceFormat::DefaultRenderableType: out << "default"; break;
    case QSurfaceFormat::OpenGL: out << "OpenGL"; break;
    case QSurfaceFormat::OpenGLES: out << "OpenGL ES"; break;
    default: break;
    }
    out << '\n';
    out << "Depth buffer size:   " << format.depthBufferSize() << '\n';
    out << "Stencil buffer size: " << format.stencilBufferSize() << '\n';
    out << "Samples:             " << format.samples() << '\n';
    out << "Red buffer size:     " << format.redBufferSize() << '\n';
    out << "Green buffer size:   " << format.greenBufferSize() << '\n';
    out << "Blue buffer size:    " << format.blueBufferSize() << '\n';
    out << "Alpha buffer size:   " << format.alphaBufferSize() << '\n';
    out << "Swap interval:       " << format.swapInterval() << '\n';

    out << "\n*** Qt build information ***\n";
    out << "Qt OpenGL configuration: ";
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL)
        out << "Desktop";
    else
        out << "GLES 2";
    out << '\n';
    out.flush();
    return trimWhitespace(text);
}

void logOpenGLInfo()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        Logger::logErrorNarrow("no valid GL context available for SystemInfo::logOpenGLInfo");
        return;
    }
    Logger::logMessageString(buildOpenGLReport(context));
}

// The OpenMP runtime that knows this variable reads it while it initialises, so the call has to
// come before the first parallel work. For an Intel processor the environment is left as it is,
// including a value set by the user.
void disableKmpAffinityOnNonIntel(const QString& vendor)
{
    if (vendor != QLatin1String("GenuineIntel"))
        qputenv("KMP_AFFINITY", "disabled");
}

// vendor stays empty when /proc/cpuinfo cannot be read or names none, and the empty text then
// counts as another vendor.
void disableKmpAffinityOnNonIntel()
{
    QString vendor;
    getCpuText(&vendor);
    disableKmpAffinityOnNonIntel(vendor);
}

const WindowsVersionFlags* getWindowsVersionFlags()
{
    // Nothing of the Windows family runs here: every flag stays false.
    static const WindowsVersionFlags* const flags = new WindowsVersionFlags;
    return flags;
}

}
