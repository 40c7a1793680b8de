/*
 * Checks the texts that describe the machine: the system report, processor, memory, operating
 * system and OpenGL, and the environment variable set according to the processor's vendor. Values
 * differ from machine to machine, so many tests check labels, their order and the shape of the
 * text, while the processor parser is given fixed input and compared exactly. Tests of logging
 * open the process-wide log in a temporary folder, write to it, reset it and then read the file
 * back.
 */
#include "TestSupport.h"
#include "Platform/SystemInfo.h"
#include "Platform/DpiScale.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

int countOf(const QString& text, const QString& part)
{
    return text.count(part);
}

// The positions of the labels must rise through the text.
void expectInOrder(const QString& text, const QStringList& labels)
{
    int position = 0;
    for (const QString& label : labels) {
        // Searching from the end of the previous label means that a label found only earlier in
        // the text counts as missing.
        const int found = text.indexOf(label, position);
        EXPECT_GE(found, 0) << "missing or out of order: " << label.toStdString() << "\n" << text.toStdString();
        // Without this label there is no position from which to judge the following ones.
        if (found < 0)
            return;
        position = found + label.size();
    }
}

// The whole log file, which is UTF-16 little-endian behind its byte-order mark.
QString readLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 2)
        return QString();
    // Skips the two bytes of the mark and counts in 16-bit units, so 10 bytes give 4 units. The
    // units are read in the machine's own byte order, which fits the file on a little-endian
    // machine.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

class SystemInfoTest : public ::testing::Test
{
protected:
    // The log is shared by the whole process, so it is reset here even when a test stops early.
    void TearDown() override { LogFile::resetForTesting(); }

    // Opens the process-wide log in a temporary folder at the message level.
    QString openLog()
    {
        const QString path = logDir.path() + "/test.log";
        LogFile::instance()->open(path, 3, true);
        return path;
    }

    // Removed when the fixture is destroyed, which is after TearDown has reset the log that lies
    // in it.
    QTemporaryDir logDir;
};

TEST_F(SystemInfoTest, ReportHasItsLabelsInOrder)
{
    // The DPI values are shared by the process, so they are saved and put back before the checks.
    // 120 and 144 differ so that exchanged axes would be noticed.
    const int savedX = DpiScale::instance()->getLogicalDpiX();
    const int savedY = DpiScale::instance()->getLogicalDpiY();
    DpiScale::setDpiForTesting(120, 144);
    const QString report = SystemInfo::buildSystemReport(nullptr, QString());
    DpiScale::setDpiForTesting(savedX, savedY);

    EXPECT_TRUE(report.startsWith("-- System Info --\nUser: ")) << report.toStdString();
    expectInOrder(report, {
        "-- System Info --\n",
        "User: ",
        "\nOperating System: Running OS Version ",
        "\n\n\nCPU: ",
        " Processors found\n\n",
        "Display: \n",
        "Screen bits per pixel: 32\n",
        "dpiX: 120  dpiY: 144\n",
        "Memory: \nTotal Physical RAM:   ",
        "\nFree Physical RAM:    ",
        "\nTotal Page File:      ",
        "\nFree Page File:       ",
        "\nTotal Virtual Memory: ",
        "\nFree Virtual Memory:  ",
        "\n\ncurrent path: " + QDir::currentPath() + "\n",
        "Free space in folder " + getTempFolder() + ": ",
    });
    EXPECT_TRUE(report.endsWith("\n"));
    // No folder was given, which leaves the line for the temporary folder.
    EXPECT_EQ(countOf(report, "Free space in folder "), 1);
    // The six memory lines and nothing between them.
    EXPECT_TRUE(QRegularExpression("Memory: \n(?:[A-Z][A-Za-z ]+: +[0-9.,]+ [MG]B\n){6}\ncurrent path: ")
                    .match(report)
                    .hasMatch())
        << report.toStdString();
}

TEST_F(SystemInfoTest, FreeSpaceLineForTheTemporaryFolderOnlyOnce)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString temp = getTempFolder();
    ASSERT_TRUE(temp.endsWith("/"));
    // Without its final slash the path is different text for the same folder, so comparing plain
    // strings would give two lines.
    QString tempWithoutSeparator = temp;
    tempWithoutSeparator.chop(1);

    struct Case
    {
        QString folder;
        int expectedLines;
    };
    // An empty folder, or any spelling of the temporary one, gives one line. A different existing
    // folder adds a second, and a missing folder adds none.
    const Case cases[] = {
        {QString(), 1},
        {temp, 1},
        {tempWithoutSeparator, 1}, // the same folder written differently
        {temp + "./", 1},
        {other.path(), 2},
        {other.path() + "/missing/folder", 1}, // no free space known: left out
    };
    for (const Case& c : cases) {
        const QString report = SystemInfo::buildSystemReport(nullptr, c.folder);
        EXPECT_EQ(countOf(report, "Free space in folder "), c.expectedLines) << c.folder.toStdString();
        if (!c.folder.isEmpty() && c.expectedLines == 2) {
            // The given folder first, as given, then the temporary folder.
            expectInOrder(report, {"Free space in folder " + c.folder + ": ", "Free space in folder " + temp + ": "});
        }
    }
}

TEST_F(SystemInfoTest, LogSystemInfoWritesTheReportAsOneEntry)
{
    const QString path = openLog();
    SystemInfo::logSystemInfo(nullptr, QString());
    // The reset comes before the read, so the file is read after logging to it has ended.
    LogFile::resetForTesting();
    const QString log = readLog(path);
    // The level mark stands directly before the report's first line, and the text occurs once, so
    // the report was logged neither twice nor without its heading.
    EXPECT_EQ(countOf(log, "(Message) -- System Info --\nUser: "), 1) << log.toStdString();
    EXPECT_EQ(countOf(log, "\ncurrent path: "), 1);
}

TEST_F(SystemInfoTest, ProcessorTextFromCpuInfo)
{
    // Builds text in the form of /proc/cpuinfo, with one block for each processor. The body
    // already ends with a line feed, so the added one makes the blank line between blocks.
    auto processors = [](int count, const QString& body) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += "processor\t: " + QString::number(i) + "\n" + body + "\n";
        return text;
    };
    // The clock of 3191.500 MHz is expected as 3192MHz, so the value is rounded and not cut off.
    const QString intel = "vendor_id\t: GenuineIntel\n"
                          "cpu family\t: 6\n"
                          "model\t\t: 158\n"
                          "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
                          "stepping\t: 10\n"
                          "cpu MHz\t\t: 3191.500\n"
                          "cache size\t: 12288 KB\n";
    // Has none of the fields the text is built from, so a placeholder is expected for each and the
    // vendor is not written.
    const QString arm = "BogoMIPS\t: 48.00\nFeatures\t: fp asimd\nCPU implementer\t: 0x41\n";

    struct Case
    {
        QString cpuInfo;
        const char* expectedText;
        const char* expectedVendor;
    };
    // The number of processors is held between 1 and 8: twelve blocks are reported as 8, and empty
    // text as 1. Blanks before a model name are removed. Without family, model and stepping the
    // whole identifier becomes a placeholder, even when name and vendor are known.
    const Case cases[] = {
        {processors(4, intel),
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz / Family 6 Model 158 Stepping 10 / GenuineIntel / 3192MHz"
         " / 4 Processors found",
         "GenuineIntel"},
        {processors(12, intel),
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz / Family 6 Model 158 Stepping 10 / GenuineIntel / 3192MHz"
         " / 8 Processors found",
         "GenuineIntel"},
        {processors(2, arm), "UnknownProc / UnknownIdentifier / UnknownVendor / UnknownFreq / 2 Processors found",
         "unchanged"},
        {processors(1, "vendor_id\t: AuthenticAMD\nmodel name\t:   AMD Ryzen 5\n"),
         "AMD Ryzen 5 / UnknownIdentifier / AuthenticAMD / UnknownFreq / 1 Processors found", "AuthenticAMD"},
        {QString(), "Unknown / 1 Processors found", "unchanged"},
    };
    for (const Case& c : cases) {
        // A preset word shows whether the vendor was written; an empty start could not be told
        // from a vendor written as empty.
        QString vendor = "unchanged";
        EXPECT_EQ(SystemInfo::cpuTextFromCpuInfo(c.cpuInfo, &vendor), c.expectedText);
        EXPECT_EQ(vendor, c.expectedVendor);
        // The vendor pointer may be null, and the text must not depend on it.
        EXPECT_EQ(SystemInfo::cpuTextFromCpuInfo(c.cpuInfo, nullptr), c.expectedText);
    }

    // This machine's processor in the same shape.
    EXPECT_TRUE(QRegularExpression("^\\S.* / .* / .* / .* / [1-8] Processors found$")
                    .match(SystemInfo::getCpuText(nullptr))
                    .hasMatch())
        << SystemInfo::getCpuText(nullptr).toStdString();
}

TEST_F(SystemInfoTest, KmpAffinityDisabledOnlyForOtherVendors)
{
    const EnvironmentVariableScope affinity("KMP_AFFINITY");

    struct Case
    {
        const char* vendor;
        const char* before; // null: not set
        const char* expected;
    };
    // Any vendor other than the exact Intel text replaces a value that was already set, while for
    // Intel both a set and an unset variable stay as they were.
    const Case cases[] = {
        {"AuthenticAMD", nullptr, "disabled"},
        {"AuthenticAMD", "compact", "disabled"},
        {"", nullptr, "disabled"},              // unknown vendor
        {"GenuineIntel ", nullptr, "disabled"}, // must match exactly
        {"genuineintel", nullptr, "disabled"},
        {"GenuineIntel", nullptr, nullptr},
        {"GenuineIntel", "compact", "compact"},
    };
    for (const Case& c : cases) {
        // The previous case leaves its result in the environment, so the starting state is set
        // explicitly each time.
        if (c.before)
            qputenv("KMP_AFFINITY", c.before);
        else
            qunsetenv("KMP_AFFINITY");
        SystemInfo::disableKmpAffinityOnNonIntel(QString::fromLatin1(c.vendor));
        // qgetenv gives an empty array both for an unset and for an empty variable, so the unset
        // state needs its own check.
        if (c.expected)
            EXPECT_EQ(qgetenv("KMP_AFFINITY"), QByteArray(c.expected)) << c.vendor;
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet("KMP_AFFINITY")) << c.vendor;
    }

    // This machine's own vendor decides the same way.
    qunsetenv("KMP_AFFINITY");
    // Stays empty if the processor information names no vendor. That counts as not Intel, so the
    // variable is then expected to be set.
    QString vendor;
    SystemInfo::getCpuText(&vendor);
    SystemInfo::disableKmpAffinityOnNonIntel();
    EXPECT_EQ(qEnvironmentVariableIsSet("KMP_AFFINITY"), vendor != "GenuineIntel");
}

TEST_F(SystemInfoTest, OperatingSystemAndMemoryTexts)
{
    const QString os = SystemInfo::getOsVersionText();
    // Two version numbers, a service pack fixed at 0.0 and a build number, then exactly one more
    // line that is not empty.
    EXPECT_TRUE(QRegularExpression("^Running OS Version \\d+\\.\\d+ SP\\(0\\.0\\) Build \\d+\n[^\n]+\n$")
                    .match(os)
                    .hasMatch())
        << os.toStdString();

    const QString memory = SystemInfo::getMemoryText(nullptr);
    const QStringList lines = memory.split('\n');
    ASSERT_EQ(lines.size(), 7) << memory.toStdString(); // six lines, each ending with a break
    const char* labels[] = {"Total Physical RAM:   ", "Free Physical RAM:    ", "Total Page File:      ",
                            "Free Page File:       ", "Total Virtual Memory: ", "Free Virtual Memory:  "};
    for (int i = 0; i < 6; ++i) {
        // Checks the table above, not the report: equal label widths make the values start in the
        // same column.
        EXPECT_EQ(QString(labels[i]).size(), 22);
        EXPECT_TRUE(lines[i].startsWith(labels[i])) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[6].isEmpty());
}

TEST_F(SystemInfoTest, OpenGLReportWithoutContextLogsTheErrorLine)
{
    // An earlier test may have left a context current on this thread, and the error line is
    // expected when there is none.
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
    EXPECT_TRUE(SystemInfo::buildOpenGLReport(nullptr).isEmpty());

    const QString path = openLog();
    SystemInfo::logOpenGLInfo();
    LogFile::resetForTesting();
    const QString log = readLog(path);
    EXPECT_EQ(countOf(log, "(Error)   no valid GL context available for SystemInfo::logOpenGLInfo\n"), 1)
        << log.toStdString();
    // The section headings carry these stars, so no part of a report was logged beside the error.
    EXPECT_EQ(countOf(log, "***"), 0);
}

TEST_F(SystemInfoTest, OpenGLReportDescribesTheCurrentContext)
{
    QOpenGLContext context;
    if (!context.create())
        GTEST_SKIP() << "no OpenGL on this platform (run under Xvfb with the xcb platform)";
    // Gives the context something to be current on without a window. It takes the context's own
    // format so that the two fit together.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        GTEST_SKIP() << "the OpenGL context cannot be made current";

    // The report and the log entry are both made while the context is current.
    const QString report = SystemInfo::buildOpenGLReport(&context);
    const QString path = openLog();
    SystemInfo::logOpenGLInfo();
    LogFile::resetForTesting();
    // Released before the function ends, because the surface was declared last and is therefore
    // destroyed before the context.
    context.doneCurrent();

    EXPECT_TRUE(report.startsWith("*** Context information ***\nVendor: ")) << report.toStdString();
    // "OpenGL version" stands in two sections. The second one is searched together with its
    // heading, so the first cannot be taken for it.
    expectInOrder(report, {
        "\nRenderer: ",
        "\nOpenGL version: ",
        "\nGLSL version: ",
        "\nMax Texture Size: ",
        "\n\n*** QSurfaceFormat from context ***\nOpenGL version: ",
        "\nProfile: ",
        "\nOptions: ",
        "\nRenderable type: ",
        "\nDepth buffer size:   ",
        "\nStencil buffer size: ",
        "\nSamples:             ",
        "\nRed buffer size:     ",
        "\nGreen buffer size:   ",
        "\nBlue buffer size:    ",
        "\nAlpha buffer size:   ",
        "\nSwap interval:       ",
        "\n\n*** Qt build information ***\nQt OpenGL configuration: ",
    });
    EXPECT_TRUE(report.endsWith("Desktop") || report.endsWith("GLES 2")) << report.toStdString();
    // The first digit must not be zero, so a size of 0 from a failed query would not match.
    EXPECT_TRUE(QRegularExpression("\nMax Texture Size: [1-9]\\d*\n").match(report).hasMatch());
    EXPECT_EQ(countOf(readLog(path), "(Message) *** Context information ***\n"), 1);
}

TEST_F(SystemInfoTest, WindowsVersionFlagsAreAllFalse)
{
    const SystemInfo::WindowsVersionFlags* flags = SystemInfo::getWindowsVersionFlags();
    ASSERT_NE(flags, nullptr);
    // Both calls give the same address, so the flags are one shared object and not a new one for
    // each call.
    EXPECT_EQ(flags, SystemInfo::getWindowsVersionFlags());
    EXPECT_FALSE(flags->version5OrLater || flags->version51 || flags->version6Minor0 || flags->version6OrLater
                 || flags->version6MinorNonZero);
}

} // namespace
