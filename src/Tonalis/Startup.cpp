#include "Startup.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "MainWindow/MainWindow.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "Platform/FileUtils.h"
#include "Platform/StderrFilter.h"
#include "Shell/CrashHandler.h"
#include "Shell/MetaTypes.h"
#include "Shell/ProxyStyle.h"
#include "Shell/QuillonApp.h"
#include "Audio/FileManager.h"
#include <QFont>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int wantedSamples = 16;

// The request only says what was asked for; the driver may give fewer
// samples (Xvfb often none), so the log tells what the default framebuffer
// really has.
void logRealSampleCount()
{
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return;
    GLint samples = 0;
    context.functions()->glGetIntegerv(GL_SAMPLES, &samples);
    Logger::printMessage(3, "GL_SAMPLES of the default format: %i (asked for %i)", int(samples),
                         QSurfaceFormat::defaultFormat().samples());
    context.doneCurrent();
}

// --- crash handling ---
// Ctrl+C, SIGTERM and SIGHUP end the program as the window's close button
// does: unsaved work is asked about and the settings are saved. A signal
// that comes while that close still asks starts no second one.
void closeOnTerminationSignals(TerminationSignalNotifier& notifier, MainWindow* window)
{
    const auto closing = std::make_shared<bool>(false);
    QObject::connect(&notifier, &TerminationSignalNotifier::terminationRequested, window,
                     [window, closing](int signalNumber) {
                         if (*closing)
                             return;
                         Logger::printMessage(3, "signal %i: closing the main window", signalNumber);
                         *closing = true;
                         window->close();
                         *closing = false;
                     });
}

// Without the X display nothing can be shown or asked any more, nor the
// settings saved (they hold the window's state, which is gone): the
// engine's threads stop, and a recording is left in its folder as a kill
// leaves it, for the next start to recover.
void endAfterLostDisplay()
{
    Logger::printMessage(3, "the X display is gone: stopping the engine and ending");
    AppEngine::getInstance().leaveTakesForRecovery();
    AppEngine::getInstance().prepareShutdown();
    Logger::printMessage(3, "the engine stopped after the X display went");
    Logger::flush();
}
// --- end of crash handling ---

} // namespace

bool hasAngleSwitch(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "/ANGLE") == 0)
            return true;
    }
    return false;
}

QSurfaceFormat chooseDefaultSurfaceFormat(const QStringList& arguments, bool probeSucceeded, int maxSamples)
{
    const bool angle = arguments.contains(QStringLiteral("/ANGLE"));
    const bool legacy = angle || arguments.contains(QStringLiteral("/legacyProfile"));
    QSurfaceFormat format;
    if (probeSucceeded && !legacy) {
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setAlphaBufferSize(8);
        format.setSamples(maxSamples > 0 ? std::min(wantedSamples, maxSamples) : wantedSamples);
    } else if (angle) {
        format.setMajorVersion(3);
    }
    return format;
}

int runLumoApp(int argc, char** argv)
{
    // Before anything can print: a library that repeats a line (PortAudio
    // prints its failed checks straight to stderr) fills no disk with it.
    StderrFilter::install();
    // The attribute acts only before the application object exists.
    const bool angle = hasAngleSwitch(argc, argv);
    if (angle)
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);

    Q_INIT_RESOURCE(Views);
    int exitValue = 0;
    {
        CQuillonApp app(argc, argv);
        // --- crash handling: from here on a fatal signal, std::terminate or
        // a failed allocation ends the process with exit value 1 and a line
        // in the crash report of the user data folder.
        CCrashHandler crashHandler;
        crashHandler.installProcessHooks(getUserDataFolder());
        // After the application object: it opened the display and set
        // Qt's own Xlib handler, which this one replaces.
        DisplayLossHandler::install(&endAfterLostDisplay);
        // --- end of crash handling ---
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        registerMetaTypes();
        QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));

        const unsigned initialized = app.initializeApplication();
        if (initialized != 1) {
            exitValue = int(initialized);
        } else {
            if (angle) {
                // There is no OpenGL ES layer here: the views draw with
                // desktop OpenGL and their legacy shaders.
                Logger::logMessageNarrow("\"/ANGLE\": no ANGLE layer on this system; drawing with desktop "
                                         "OpenGL and legacy shaders");
                setAngleMode(false);
                probeGl33Core(true);
            }
            QApplication::setStyle(new ProxyStyle);
            const bool probe = probeGl33Core(false);
            const QSurfaceFormat format =
                chooseDefaultSurfaceFormat(QCoreApplication::arguments(), probe, gl33CoreFormat().samples());
            QSurfaceFormat::setDefaultFormat(format);
            if (format.profile() == QSurfaceFormat::CoreProfile)
                logRealSampleCount();

            installDefaultRecordingDestinationCreator();
            AppEngine& engine = AppEngine::getInstance();
            // The main window always starts without sliders; the options
            // record keeps the number it read for the settings it saves.
            engine.getOptions().initialNumSliders = 0;

            MainWindow* window = new MainWindow(nullptr);
            app.setMainWindow(window);
            engine.createInputVolumeControl();
            window->initMainWindow();
            window->show();
            // --- crash handling ---
            TerminationSignalNotifier terminationSignals;
            closeOnTerminationSignals(terminationSignals, window);
            // --- end of crash handling ---

            exitValue = QApplication::exec();

            app.shutdown();
            app.setMainWindow(nullptr);
            delete window;
        }
        AppEngine::getInstance().destroyImplementation();
    }
    return exitValue;
}
