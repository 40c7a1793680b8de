#pragma once
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class MainView;
namespace ImageProcessor {
class FileLoader;
}
namespace Options {
class ImageData;
class ImageExportOptions;
}

// One image export: grabs the main window, the screen rectangle of chosen
// parts of the document view, or one dialog, and writes a PNG (or JPEG, by
// the name's suffix) for every output of the description. The pixels come
// from the screen, so the OpenGL views are captured as they are shown.
//
// Made for one run on the GUI thread.
class ScreenCapture
{
public:
    // parent: the main window; view: the active document view (may be
    // null: then only the entire window can be captured).
    ScreenCapture(QWidget* parent, MainView* view, ImageProcessor::FileLoader* fileLoader);

    // The mouse pointer is painted into the pictures.
    void setCaptureCursor() { captureCursor = true; }

    // Captures what data chooses (sourceMode 0 the entire window, else the
    // parts of sourceWindows) and writes each output into folder, which is
    // made when missing. Every output adds a line to message (which may
    // end with a line break already): the path written, or
    // "Error creating: " with the path and the reason in brackets. With
    // makeNamesUnique an existing file is never overwritten. Throws
    // NMException when an output has no usable file name or there is no
    // screen to capture.
    void captureWindowArea(const QString& folder, const Options::ImageData& data, QString& message);

    // Writes a picture of window under each output of the options' current
    // image data into the export folder, always under a name not yet taken.
    // False, writing nothing, while the options are incomplete. Adds lines
    // to message as captureWindowArea does and throws as it does.
    bool capturePopup(QWidget& window, const Options::ImageExportOptions& options, QString& message);

    // The screen area rect (global coordinates) as shown; null when there
    // is no screen.
    static QImage grabScreenArea(const QWidget* window, const QRect& rect);
    // The visible frame of a top-level window in global coordinates.
    static QRect windowFrameBounds(const QWidget* window);
    // Places window's top-level window so that its visible frame covers
    // frame, the border around the client area kept as it is.
    static void setWindowFrameBounds(QWidget* window, const QRect& frame);

private:
    // The picture under every output of data, into folder (ending "/").
    void writeOutputs(const QImage& picture, const QString& folder, const Options::ImageData& data,
                      bool unique, QString& message) const;
    void drawMouseCursor(QImage& picture, const QPoint& at) const;

    QPointer<QWidget> parent;
    MainView* view = nullptr;
    // The application's file loader. Writing pictures needs nothing of it.
    [[maybe_unused]] ImageProcessor::FileLoader* fileLoader = nullptr;
    bool captureCursor = false;
};
