// Runs the program's start-up function in this process, as the program's
// main does, and watches a recording that the arguments ask for ("/record"):
// once the active session holds its first frames it counts the spectrogram
// view's bitmap updates, grabs the GL area 1 s and 2 s in, and 2 s in reads
// how many frames the session holds. Then it stops the recording, closes the
// main window, declines to save the take and prints, after the start-up
// function returned:
//   first=N frames=N bitmaps=N grabsDiffer=0|1 result=N
// (first: the frames when the watch first saw any)
// on the standard output. The two grabs go to the folder named by
// LUMO_LIVE_RESULTS (live-grab-1.png, live-grab-2.png) when it is set.
// Exits with the start-up function's value; 3 when no recording began
// within 60 s.
//   LiveRecordingHelper [ARG...]   (the arguments go to the start-up function)
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Sessions/FileSession.h"
#include "Startup.h"
#include "Ui/MainView.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/MultiOpenGLWindow.h"
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <vector>
#include <cstdio>

namespace {

std::atomic<int> bitmapUpdates{0};
QPointer<FrequencyViewSpectrogram> spectrogram;
// The row of the GL area where the spectrogram draws 1 kHz, and its
// tone's row in the second grab; -1 when unknown.
int kiloHertzRow = -1;
int toneRow = -1;
int framesAtTwoSeconds = -1;
int framesAtFirstSight = -1;
bool grabsDiffer = false;
bool recordingSeen = false;

MultiOpenGLMdiParentWindow* glArea()
{
    for (QWindow* window : QGuiApplication::allWindows())
        if (auto* area = qobject_cast<MultiOpenGLMdiParentWindow*>(window))
            return area;
    return nullptr;
}

FileSession* activeSession()
{
    AppEngine* engine = AppEngine::getCurrent();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return nullptr;
    return engine->getActiveFileSession();
}

int framesOf(FileSession* session)
{
    return session ? session->getSelectionOrFileRange().length() : 0;
}

// Counts the bitmap updates of every spectrogram of the session's views.
void countSpectrogramUpdates(FileSession* session)
{
    auto* host = dynamic_cast<MultiOpenGLWindowHost*>(session->getMainView());
    MultiOpenGLWindow* window = host ? host->getMultiOpenGLWindow() : nullptr;
    if (!window)
        return;
    for (FrequencyViewSpectrogram* view : window->findChildren<FrequencyViewSpectrogram*>()) {
        QObject::connect(view, &FrequencyView::updatedSpectrogramBitmap, view, [] { ++bitmapUpdates; },
                         Qt::DirectConnection);
        if (!spectrogram)
            spectrogram = view;
    }
}

// In the grab (GL area pixels), the middle of the rows where the
// spectrogram draws in its hottest colour (red) across its width, and the
// row its converter gives 1 kHz. A steady tone saturates the colour map over
// a few bins around its own; their middle is the tone's row.
void findToneRow(FileSession* session, MultiOpenGLMdiParentWindow* area, const QImage& grab)
{
    if (!spectrogram || grab.isNull())
        return;
    const QPoint origin = area->mapFromGlobal(spectrogram->mapToGlobal(QPoint(0, 0)));
    const QRect rect = QRect(origin, spectrogram->getRect().size()).intersected(grab.rect());
    const LinLogConverter& converter = session->getLinLogConverter(spectrogram->getFrequencyAxisIndex());
    kiloHertzRow = origin.y() + converter.frequencyToCoordinate(1000.0);
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    std::vector<int> hot(size_t(std::max(0, rect.height())), 0);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) <= 60)
                ++hot[size_t(y - rect.top())];
        }
    const int most = hot.empty() ? 0 : *std::max_element(hot.begin(), hot.end());
    if (most == 0)
        return;
    long sum = 0;
    int rows = 0;
    for (size_t i = 0; i < hot.size(); ++i)
        if (hot[i] * 2 >= most) {
            sum += long(i);
            ++rows;
        }
    toneRow = rect.top() + int((2 * sum + rows) / (2 * rows));
    std::fprintf(stderr, "LiveRecordingHelper: spectrogram at %d,%d %dx%d, %d hot rows\n", rect.x(), rect.y(),
                 rect.width(), rect.height(), rows);
}

// Declines the save question of the recorded take while the close runs.
void answerSaveQuestions()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (role == QMessageBox::NoRole || role == QMessageBox::DestructiveRole) {
                button->click();
                return;
            }
        }
    });
    timer->start(100);
}

void watch()
{
    auto* poll = new QTimer(qApp);
    auto* since = new QElapsedTimer;
    auto* first = new QImage;
    QObject::connect(poll, &QTimer::timeout, [poll, since, first] {
        FileSession* session = activeSession();
        if (!recordingSeen) {
            if (framesOf(session) <= 0)
                return;
            recordingSeen = true;
            framesAtFirstSight = framesOf(session);
            since->start();
            countSpectrogramUpdates(session);
            return;
        }
        if (first->isNull() && since->elapsed() >= 1000) {
            if (MultiOpenGLMdiParentWindow* area = glArea())
                *first = area->grabFramebuffer();
            return;
        }
        if (since->elapsed() < 2000)
            return;
        poll->stop();
        framesAtTwoSeconds = framesOf(session);
        if (MultiOpenGLMdiParentWindow* area = glArea()) {
            const QImage second = area->grabFramebuffer();
            grabsDiffer = !first->isNull() && !second.isNull() && second != *first;
            findToneRow(session, area, second);
            const QString folder = qEnvironmentVariable("LUMO_LIVE_RESULTS");
            if (!folder.isEmpty()) {
                first->save(folder + QStringLiteral("/live-grab-1.png"));
                second.save(folder + QStringLiteral("/live-grab-2.png"));
            }
        }
        AppEngine::getInstance().stopPlaybackAndRecording(false, false);
        answerSaveQuestions();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("MainWindow"))
                QMetaObject::invokeMethod(widget, "close", Qt::QueuedConnection);
        delete since;
        delete first;
    });
    poll->start(20);
    QTimer::singleShot(60000, qApp, [] {
        if (!recordingSeen) {
            std::fprintf(stderr, "LiveRecordingHelper: no recording began within 60 s\n");
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
}

} // namespace

// Runs as soon as the program has made its application object.
Q_COREAPP_STARTUP_FUNCTION(watch)

int main(int argc, char** argv)
{
    const int result = runLumoApp(argc, argv);
    std::printf("first=%d frames=%d bitmaps=%d grabsDiffer=%d kHzRow=%d toneRow=%d result=%d\n",
                framesAtFirstSight, framesAtTwoSeconds, bitmapUpdates.load(), grabsDiffer ? 1 : 0, kiloHertzRow,
                toneRow, result);
    // A leak report at exit ends the process without flushing.
    std::fflush(stdout);
    return result;
}
