// Test entry point: a QGuiApplication exists for the whole run, because
// screen-dependent helpers (DPI scaling, fonts) need one. Tests run with
// QT_QPA_PLATFORM=offscreen unless the environment says otherwise.
// Widget and OpenGL test programs build this file with LUMO_TEST_WIDGETS:
// they get a QApplication, and the views' resources (shaders, images) when
// LUMO_TEST_VIEWS_RESOURCES is set too.
#ifdef LUMO_TEST_WIDGETS
#include <QApplication>
#else
#include <QGuiApplication>
#endif
#include <gtest/gtest.h>
#include <cstdlib>
#include "Support/AddressSanitizerCheck.h"
#ifdef LUMO_TEST_ASAN
#include <QThreadPool>
#include <sanitizer/lsan_interface.h>
#endif
#ifdef LUMO_TEST_VIEWS_RESOURCES
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include <QMetaType>
#endif

// Qt's platform plugins and font caches keep a few allocations until exit
// on purpose; they are not ours to report. Nor is what libjack keeps of a
// client that found no server (the MIDI and device scans try one).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libjack.so\n"
           "leak:libqxcb.so\n"
           "leak:libQt5XcbQpa.so\n"
           "leak:libQt5Gui.so\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // QCoreApplication sets the C locale from the environment, so tests run
    // under LC_ALL=de_DE.UTF-8 really see a comma locale.
#ifdef LUMO_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
#ifdef LUMO_TEST_VIEWS_RESOURCES
    Q_INIT_RESOURCE(Views);
    // What the views' queued signals carry, as the program's main registers.
    registerFrameRangeMetaTypes();
    qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");
#endif
    const int result = RUN_ALL_TESTS();
#ifdef LUMO_TEST_ASAN
    // The leak check runs here, while every thread of the run (the GL
    // driver's workers, Qt's pools) waits idle, instead of at exit, where
    // those threads end while LeakSanitizer stops them: on a busy machine
    // its tracer then crashed now and then ("Tracer caught signal 11") and
    // failed a run whose tests had all passed. It reports and fails just as
    // the check at exit would, which it replaces. Qt's pool threads are
    // joined first (for ten seconds at most, so a task a test left blocked
    // cannot hang the run): an idle one ends by itself after 30 s, and a
    // thread that ends while the tracer stops the threads is what it
    // stumbles on.
    QThreadPool::globalInstance()->waitForDone(10000);
    __lsan_do_leak_check();
#endif
    return result;
}
