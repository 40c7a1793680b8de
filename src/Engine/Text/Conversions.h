#pragma once
#include <QString>
#include <string>

// Conversions between the program's wide text (QString, UTF-16) and narrow
// text. "ANSI" text is Latin-1 here: one byte per UTF-16 code unit, with '?'
// for every character Latin-1 lacks, so lengths are kept. Narrow text handed
// to libraries (file paths, database text) is UTF-8 instead.
std::string toNarrowString(const QString& text);
QString toWideString(const std::string& text);
QString cStringToWideString(const char* text);

// UTF-8 <-> wide, each up to the first NUL; empty for empty input.
QString utf8ToWideString(const std::string& text);
std::string wideToUtf8String(const QString& text);
