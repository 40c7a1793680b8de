/*
 * Fills a pane area with a background colour until a picture is set, and from then on paints that
 * picture into its bitmap.
 */
#include "Window/FillerPanel.h"
#include "Settings/ColorTable.h"
#include <QPainter>

FillerPanel::FillerPanel(MultiOpenGLWindow::MultiOpenGLParentView*, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id)
{
}

void FillerPanel::setImage(const QImage& image)
{
    picture = image;
    showsImage = true;
    // The frame lists hold bitmap children only while they have a texture.
    if (parentWindow)
        parentWindow->markChildrenChanged();
    update();
}

bool FillerPanel::getBackgroundColor(uint32_t& rgba)
{
    rgba = ColorTable::getColor(ColorTable::ScaleBackground);
    return !showsImage;
}

bool FillerPanel::renderBitmap()
{
    // False means that nothing was painted; the drawn flag keeps the scaling from being repeated
    // on later calls.
    if (!showsImage || drawn || image.isNull())
        return false;
    QPainter painter(&image);
    painter.drawImage(QRectF(localRect), picture, QRectF(picture.rect()));
    drawn = true;
    return true;
}
