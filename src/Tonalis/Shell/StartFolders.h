#pragma once
#include <QString>
#include <QStringList>

// The folder a file dialog starts in when it has no file of its own to
// start from. A dialog given a folder that is not there starts in the
// process's working folder, which is wherever the program happened to be
// started (often its build or install folder): so the answer is always a
// folder that exists.
//
// The first of preferred (native or Qt separators) that is an absolute path
// of an existing folder, else the user's documents folder when it exists,
// else the home folder. Qt separators, no trailing separator.
QString startFolderFor(const QStringList& preferred);
