#include "Platform/DpiScale.h"
#include "Util/Rounding.h"
#include <QGuiApplication>
#include <QScreen>
#include <climits>
#include <cstdint>

namespace {

const int designDpi = 96;

double factorFor(int dpi)
{
    const double factor = dpi / static_cast<double>(designDpi);
    return factor > 1.0 ? factor : 1.0;
}

int clampToInt(long value)
{
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

DpiScale* DpiScale::instance()
{
    static DpiScale scale;
    return &scale;
}

void DpiScale::ensureInitialized()
{
    if (initialised)
        return;
    // The screen can only be asked once the application object exists. Until
    // a screen has been read (a program without one, or a call that comes
    // too early) the design resolution answers and nothing is remembered, so
    // the real values are still taken once a screen is there.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    initializeFrom(static_cast<int>(screen->logicalDotsPerInchX()),
                   static_cast<int>(screen->logicalDotsPerInchY()));
}

void DpiScale::initializeFrom(int logicalDpiX, int logicalDpiY)
{
    // A screen that reports nothing sensible is treated as the design size.
    dpiX = logicalDpiX > 0 ? logicalDpiX : designDpi;
    dpiY = logicalDpiY > 0 ? logicalDpiY : designDpi;
    factorX = factorFor(dpiX);
    factorY = factorFor(dpiY);
    initialised = true;
}

void DpiScale::setDpiForTesting(int x, int y)
{
    instance()->initializeFrom(x, y);
}

int DpiScale::getLogicalDpiX()
{
    ensureInitialized();
    return dpiX;
}

int DpiScale::getLogicalDpiY()
{
    ensureInitialized();
    return dpiY;
}

double DpiScale::getFactorX()
{
    ensureInitialized();
    return factorX;
}

double DpiScale::getFactorY()
{
    ensureInitialized();
    return factorY;
}

int DpiScale::scaleXInt(int pixels)
{
    ensureInitialized();
    return clampToInt(roundHalfUp(pixels * factorX));
}

int DpiScale::scaleYInt(int pixels)
{
    ensureInitialized();
    return clampToInt(roundHalfUp(pixels * factorY));
}

double DpiScale::scaleX(double value)
{
    ensureInitialized();
    return value * factorX;
}

double DpiScale::scaleY(double value)
{
    ensureInitialized();
    return value * factorY;
}

int DpiScale::pointsToPixels(int points)
{
    ensureInitialized();
    const int64_t product = static_cast<int64_t>(points) * dpiY;
    int64_t quotient = product / 72;
    const int64_t remainder = product % 72;
    // Halves round away from zero, as the Windows MulDiv does.
    if (2 * (remainder < 0 ? -remainder : remainder) >= 72)
        quotient += product < 0 ? -1 : 1;
    if (quotient > INT_MAX) return INT_MAX;
    if (quotient < INT_MIN) return INT_MIN;
    return static_cast<int>(quotient);
}
