#pragma once
#include <QString>

class QDate;
class QSettings;

// Names of new, not yet saved documents: "lumo", the date and a counter
// that restarts every day, "lumo2024-05-01_01". The counter lives in the
// group "Settings" of the Qt settings store ("LastDate", "FileNum") and is
// shared by every running instance of the user's: a system semaphore of the
// user's own makes its read-increment-write atomic across processes.

// The next name for today, counted in the application's settings store.
QString nextNewFileName();
// The same on settings for the given day.
QString nextNewFileName(QSettings& settings, const QDate& today);
