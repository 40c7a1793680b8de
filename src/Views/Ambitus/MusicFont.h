#pragma once
#include <QString>

// The music font "Fughetta" the pitch-range view writes its staff with: a
// font of our own, drawn at build time and compiled into the views library
// as the resource ":/fonts/Fughetta.ttf".
//
// Its glyphs sit on their staff position: the baseline is the centre of a
// note head (and of the note head that follows an accidental), the G line
// of the treble clef, the F line of the bass clef and the middle of an
// ottava mark. One staff space is 0.264 of the pixel size.
namespace MusicFont
{
// The family name to ask QFont for.
inline QString family() { return QStringLiteral("Fughetta"); }

// The text of each use, in the font's code points.
inline QString noteHead() { return QString(QChar(0x00DF)); }
inline QString sharpWithNoteHead() { return QString(QChar(0x0023)) + QChar(0x00DF); }
inline QString flatWithNoteHead() { return QString(QChar(0x0062)) + QChar(0x00DF); }
// Clef, sharp and note head: the widest thing a staff column holds.
inline QString widthReference() { return QString(QChar(0x0026)) + QChar(0x0023) + QChar(0x00DF); }
inline QString trebleClef() { return QString(QChar(0x0026)); }
inline QString bassClef() { return QString(QChar(0x003F)); }
inline QString upperOttava() { return QString(QChar(0x00C3)); }
inline QString lowerOttava() { return QString(QChar(0x00D7)); }
inline QString ottavaDots() { return QString(QChar(0x002E)) + QChar(0x0020); }

// One staff space of a font of this pixel size, in pixels.
constexpr double staffSpacePerPixelSize = 0.264;

// Registers the font with the application's font database once (the
// application calls it at start-up; the pitch-range view calls it too, so
// a view made without it still finds its font). True when the font is
// registered. Needs a QGuiApplication; GUI thread.
bool registerMusicFont();
}
