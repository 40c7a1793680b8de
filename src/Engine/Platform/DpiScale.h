#pragma once

// Turns the pixel sizes the user interface is designed with (at 96 dots per
// inch) into sizes for the actual screen, and point sizes into pixels.
//
// The primary screen's logical resolution is read once, on first use, and
// never refreshed. The first use must happen on the user-interface thread,
// after the QGuiApplication exists; without a screen 96 dots per inch are
// assumed, so nothing is scaled.
class DpiScale
{
public:
    static DpiScale* instance();

    void ensureInitialized();

    int getLogicalDpiX();
    int getLogicalDpiY();

    // Scale factors: logical dpi / 96, never below 1.0.
    double getFactorX();
    double getFactorY();

    // Scaled and rounded to the nearest pixel, exact halves upwards.
    int scaleXInt(int pixels);
    int scaleYInt(int pixels);

    // Scaled, not rounded.
    double scaleX(double value);
    double scaleY(double value);

    // points x vertical dpi / 72, rounded to nearest, halves away from zero.
    int pointsToPixels(int points);

    // Tests only: use the given resolution instead of the screen's.
    static void setDpiForTesting(int dpiX, int dpiY);

private:
    DpiScale() = default;
    void initializeFrom(int logicalDpiX, int logicalDpiY);

    bool initialised = false;
    double factorX = 1.0;
    double factorY = 1.0;
    int dpiX = 96;
    int dpiY = 96;
};
