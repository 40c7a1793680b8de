#pragma once
#include <QString>
#include <QtGlobal>

// Read-only resources (default settings, translations, fonts, sample files,
// help pages) are found relative to the program's own folder: next to the
// executable when installed, or in "../../Resources/" above it in a
// development tree. The name is relative to the resource folder and may name
// a file or a folder ("Sample Files/").
//
// A resource found in neither place is not an error here: the path next to
// the executable is returned (after a warning in the Qt message log) and the
// caller finds out when it opens it.
QString TnGetResourcePath(const QString& name);

// The same lookup; kept under its own name for the callers that use it.
QString getResourcePathString(const QString& name);

// The same lookup below a given program folder (ending with "/").
QString findResourcePath(const QString& programFolder, const QString& name);

// The absolute folder of the running executable, ending with "/".
QString getProgramFolder();

// Milliseconds since 1970-01-01 00:00 UTC.
qint64 currentTimeMs();
