/*
 * Grabs pixels into a QImage and writes that picture once for each output instance.
 * captureWindowArea picks a rectangle in global coordinates and reads it from the screen, while
 * capturePopup lets the dialog render itself; both then paint the pointer if asked and meet in
 * writeOutputs. There each name is checked, made unique on request and handed to writePicture,
 * whose returned reason decides which line is added to the message. A failed write is reported and
 * the loop goes on, but an unusable name throws.
 */
#include "ToolDialogs/ScreenCapture.h"
#include "Engine/AppEngine.h"
#include "Options/ImageExportOptions.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "ToolDialogs/ExportNames.h"
#include "Ui/MainView.h"
#include "Util/Exceptions.h"
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {

// Stands in for QObject::tr, which ScreenCapture lacks because it is no QObject.
QString tr(const char* text)
{
    return QCoreApplication::translate("ScreenCapture", text);
}

QScreen* screenOf(const QWidget* window)
{
    // A window has no handle until its native window is created; the primary screen serves until
    // then.
    if (window) {
        if (const QWindow* handle = window->window()->windowHandle())
            if (handle->screen())
                return handle->screen();
    }
    return QGuiApplication::primaryScreen();
}

int dotsPerMeter(int dotsPerInch)
{
    // An inch is 0.0254 m, so 96 dpi gives 3779.53, rounded to 3780.
    return int(std::lround(dotsPerInch / 0.0254));
}

// Writes picture to path in the format its suffix names; the reason it
// could not, or empty when it was written. A failed write leaves no file.
QString writePicture(const QImage& picture, const QString& path)
{
    // Both checks come before the open, which would create the file or empty an existing one.
    if (picture.isNull())
        return tr("the screen could not be read");
    const QFileInfo target(path);
    if (!target.dir().exists())
        return tr("the folder does not exist");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, target.suffix().toLower().toLatin1());
    // The flush makes a late error, such as a full disk, show up here instead of being lost when
    // the file closes.
    if (writer.write(picture) && file.flush())
        return QString();
    // UnknownError is the writer's state when it has met no error itself, so the reason lies with
    // the file. It is read before remove(), which resets the file's error.
    const QString reason = writer.error() == QImageWriter::UnknownError ? file.errorString() : writer.errorString();
    file.remove();
    return reason;
}

bool showExportedFiles()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() && engine->getOptions().showExportedFilesInExplorer;
}

} // namespace

ScreenCapture::ScreenCapture(QWidget* parentWidget, MainView* activeView, ImageProcessor::FileLoader* loader)
    : parent(parentWidget), view(activeView), fileLoader(loader)
{
}

QRect ScreenCapture::windowFrameBounds(const QWidget* window)
{
    if (!window)
        return QRect();
    return window->window()->frameGeometry();
}

void ScreenCapture::setWindowFrameBounds(QWidget* window, const QRect& frame)
{
    if (!window)
        return;
    QWidget* top = window->window();
    // The window manager draws no invisible border here: the outer
    // rectangle is the visible frame, so frame needs no widening.
    const QSize border = top->frameGeometry().size() - top->geometry().size();
    top->move(frame.topLeft());
    // move() counts the frame but resize() does not, hence the subtraction. With a border of 8 x
    // 32 in total, a frame of 1000 x 700 needs a client area of 992 x 668.
    top->resize(frame.size() - border);
}

QImage ScreenCapture::grabScreenArea(const QWidget* window, const QRect& rect)
{
    QScreen* screen = screenOf(window);
    // An empty rectangle must stop here: grabWindow takes a negative width or height as "up to the
    // edge".
    if (!screen || rect.isEmpty())
        return QImage();
    // The root window of the screen: what the user sees there, GL views
    // included, which a widget's own rendering would leave black.
    const QRect local = rect.translated(-screen->geometry().topLeft());
    // The offsets are relative to the screen: on a screen starting at x = 1920, a global x of 2000
    // becomes 80.
    return screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
}

void ScreenCapture::captureWindowArea(const QString& folder, const Options::ImageData& data, QString& message)
{
    if (!parent || !screenOf(parent)) {
        Logger::logErrorNarrow("Could not initialize screen capture.");
        throw NMException(tr("No picture was exported: there is no screen to capture."));
    }
    const QString target = withTrailingBackslash(getAbsoluteNativePath(folder));
    // The result is not tested; if the folder is still missing, writePicture reports it for each
    // output.
    QDir().mkpath(target);

    QPoint cursor = QCursor::pos();
    QRect area = windowFrameBounds(parent);
    bool cursorInside = area.contains(cursor);
    // Without a view the entire window is captured, whatever the mode asks for.
    if (data.sourceMode != 0 && view) {
        QRect parts;
        view->getViewPartsRect(data.sourceWindows, &parts, nullptr);
        area = parts;
        cursorInside = area.contains(cursor);
    }
    // Makes the pointer relative to the picture: (500, 400) in an area starting at (300, 250)
    // becomes (200, 150).
    cursor -= area.topLeft();

    QImage picture = grabScreenArea(parent, area);
    if (captureCursor && cursorInside)
        drawMouseCursor(picture, cursor);
    writeOutputs(picture, target, data, data.makeNamesUnique, message);
}

bool ScreenCapture::capturePopup(QWidget& window, const Options::ImageExportOptions& options, QString& message)
{
    if (!options.isComplete())
        return false;
    // The dialog's own rendering is used, so windows lying over it do not appear. The picture's
    // origin is the dialog's client corner, which is why mapFromGlobal fits below.
    QImage picture = window.grab().toImage();
    if (options.captureCursor)
        drawMouseCursor(picture, window.mapFromGlobal(QCursor::pos()));
    writeOutputs(picture, withTrailingBackslash(options.exportPath), options.currentData, true, message);
    return true;
}

void ScreenCapture::writeOutputs(const QImage& source, const QString& folder, const Options::ImageData& data,
                                  bool unique, QString& message) const
{
    QImage picture = source;
    DpiScale& dpi = *DpiScale::instance();
    picture.setDotsPerMeterX(dotsPerMeter(dpi.getLogicalDpiX()));
    picture.setDotsPerMeterY(dotsPerMeter(dpi.getLogicalDpiY()));
    for (const Options::ImageData::OutputInstance& output : data.outputInstances) {
        // A name from the settings file is taken as a file name only: no
        // folder part of it may lead out of the export folder.
        const QString name = bareExportName(output.name);
        // Outputs handled before the bad name stay written, and their lines stay in the message.
        if (name.isEmpty())
            throw NMException(tr("The image name \"%1\" is no file name.").arg(output.name));
        // Plain joining: folder must already end with its separator.
        QString path = folder + name;
        // Done just before each write, so two outputs of the same name see each other's files.
        if (unique)
            path = makeUniqueFileName(path);
        if (!message.isEmpty() && !message.endsWith(QLatin1Char('\n')))
            message += QLatin1Char('\n');
        const QString failure = writePicture(picture, path);
        if (failure.isEmpty()) {
            message += path;
            if (showExportedFiles())
                showInExplorer(path);
        } else {
            message += tr("Error creating: %1 (%2)").arg(path, failure);
        }
    }
}

void ScreenCapture::drawMouseCursor(QImage& picture, const QPoint& at) const
{
    // capturePopup passes the position unchecked, so a pointer outside the dialog ends here.
    if (picture.isNull() || !picture.rect().contains(at))
        return;
    DpiScale& dpi = *DpiScale::instance();
    const double width = std::floor(dpi.scaleX(12));
    const double height = std::floor(dpi.scaleY(19));
    // An arrow pointer, tip at the point, cut off by the picture's edge.
    const QPointF shape[] = {{0, 0}, {0, 1.0}, {0.33, 0.74}, {0.55, 1.0}, {0.7, 0.93}, {0.5, 0.68}, {1.0, 0.68}};
    QPolygonF arrow;
    // The corners are fractions of the arrow's size: at 12 x 19 pixels, (0.33, 0.74) lies 3.96
    // right of and 14.06 below the tip.
    for (const QPointF& corner : shape)
        arrow << QPointF(at) + QPointF(corner.x() * width, corner.y() * height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);
}
