#pragma once
#include "Analysis/ImageOps.h"
#include "Keyboard/KeyboardGeometry.h"
#include <QFont>
#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>

class FrequencyConverter;
class LinLogConverter;

// The key images of the textured keyboard strip. One octave of keys in
// three variants (up, every black key down, every white key down) is tiled
// to ten octaves, resized to the keyboard's device length and breadth on
// the axis, and cut to the view; from those come six pictures of the
// view's size:
//   0 up, 1 black keys down, 2 white keys down (1 and 2 in Playing),
//   3 up, 4 black keys down, 5 white keys down, all in Selected,
// and the five-tile atlas the overlay draws sounding and selected keys
// from. The resized keyboards are kept while the keyboard's device length
// and breadth stay: panning only cuts them again.
//
// GUI thread only.
class KeyboardRenderer
{
public:
    enum Orientation { Horizontal = 1, Vertical = 2 };
    enum ImageIndex { Up, BlackDown, WhiteDown, UpSelected, BlackDownSelected, WhiteDownSelected, ImageCount };
    // Atlas tiles, in order.
    enum Tile { WhitePlaying, BlackPlaying, UpSelectedTile, WhiteSelected, BlackSelected, TileCount };

    KeyboardRenderer(FrequencyConverter* converter, LinLogConverter* axis);

    // Orientation from the axis's vertical flag; on a change every texture
    // buffer goes (the other orientation's textures load next).
    void updateOrientation();
    bool isVertical() const { return orientation == Vertical; }
    // The three textures of the orientation from the resources, as 8-bit
    // RGB; a texture that does not load stays empty (background only).
    void loadTextures();
    bool texturesLoaded() const { return !textures[0].isEmpty(); }
    // The six pictures for a view of w x h logical pixels at ratio r.
    void renderImages(int w, int h, double r);
    // The labels of the white keys on pictures 0, 2, 3 and 5.
    void drawLabels();
    // The five tiles side by side along x (vertical keyboard) or stacked
    // along y (horizontal), RGB32, device pixel ratio set.
    QImage makeStateAtlas() const;
    // The step between atlas tiles in device pixels.
    int tileStep() const;

    // Colours and the label font again; every buffer goes.
    void reloadStyle();

    // The key under a logical view point (scaled by the ratio).
    KeyboardGeometry::KeyHit keyAt(QPoint logical, bool strict) const;
    const KeyboardGeometry& geometry() const { return keys; }
    const QImage& image(int index) const { return images[static_cast<size_t>(index)]; }
    double getPixelRatio() const { return pixelRatio; }
    int getKeyboardStart() const { return keyboardStart; }
    const QFont& getLabelFont() const { return labelFont; }
    uint32_t getResizeCount() const { return resizeCount; }
    const std::array<uint8_t, 4>& getBackgroundColor() const { return backgroundColor; }
    const std::array<uint8_t, 4>& getSelectedColor() const { return selectedColor; }
    const std::array<uint8_t, 4>& getPlayingColor() const { return playingColor; }

    // Every pixel becomes colour * grey / 255 (grey with the weights
    // 9798, 19235, 3736 / 32768), alpha 255.
    static QImage tint(const QImage& source, const std::array<uint8_t, 4>& colour);
    // Inside rect: colour * (255 - grey) / 255 + grey per channel (the key
    // colour where the picture is dark, white where bright); alpha and
    // pixels outside stay.
    static void tintRect(QImage& image, const QRect& rect, const std::array<uint8_t, 4>& colour);

private:
    void tintBlackKeys(QImage& image, const std::array<uint8_t, 4>& colour) const;
    void resizeKeyboards(int length, int breadth);
    void cutToView(int viewLength);
    void dropBuffers();

    int orientation = Horizontal;
    FrequencyConverter* converter;
    LinLogConverter* axis;
    std::array<ImageOps::ImageBuffer, 3> textures;
    std::array<ImageOps::ImageBuffer, 3> keyboards;
    std::array<uint8_t, 4> backgroundColor{{50, 50, 50, 255}};
    std::array<uint8_t, 4> selectedColor{{0, 0, 0, 255}};
    std::array<uint8_t, 4> playingColor{{0, 0, 0, 255}};
    std::array<QImage, ImageCount> images;
    int width = 0;
    int height = 0;
    ImageOps::Resizer resizer;
    double pixelRatio = 1.0;
    QFont labelFont;
    KeyboardGeometry keys;
    int keyboardStart = 0;
    uint32_t resizeCount = 0;
};
