#pragma once
#include <QString>

class FileSession;

// Folder and file names of an image export, taken from the stored choices
// or from the active recording.

// exportPath unchanged without useRecordingFolder. With it: the folder of
// the session's sound file, or, while the session has no file yet, the
// options' default recording folder. Without a session: exportPath.
QString makeExportFolder(const FileSession* session, const QString& exportPath, bool useRecordingFolder);

// The base name without useRecordingFilename (or without a session). With
// it, the recording's name: a file that can be saved in place under its
// own name keeps its extension in front of the new one ("take.wav.png"),
// any other gets its extension replaced ("take.png").
// The result is always a bare file name, so a stored or typed name cannot
// place a picture outside the export folder.
QString makeExportFileName(const FileSession* session, const QString& baseName, bool useRecordingFilename,
                       const QString& extension);

// The file-name part of name: what follows its last "/"; empty for "." and
// "..", which name no file.
QString bareExportName(const QString& name);
