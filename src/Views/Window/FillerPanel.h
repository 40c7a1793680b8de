#pragma once
#include "Window/MultiOpenGLWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QImage>

// A child window that fills an otherwise empty pane area: with the scale
// background colour, or, once it has a picture, with that picture scaled
// to the panel (painted into the panel's image once, and again only after a
// resize or an update). GUI thread only.
class FillerPanel : public OpenGLBitmapChildWindow
{
    Q_OBJECT

public:
    // The document view is not used; the panel is a child of the session
    // window.
    FillerPanel(MultiOpenGLWindow::MultiOpenGLParentView* documentView, MultiOpenGLWindow* parent, int id);

    // Shows the picture from the next frame on (the session window's frame
    // lists are rebuilt, as the panel now has a texture).
    void setImage(const QImage& image);

    // Colour-table entry "ScaleBackground" while there is no picture.
    bool getBackgroundColor(uint32_t& rgba) override;
    bool hasTexture() const override { return showsImage; }
    bool renderBitmap() override;

private:
    bool showsImage = false;
    QImage picture;
};
