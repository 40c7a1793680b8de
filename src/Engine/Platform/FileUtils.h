#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Free functions for handling files and folders by path. Paths use "/" as
// separator; "trailing backslash" in the names below means a trailing "/".
// Failures are reported by the result, by IOException (text files) or by a
// log line, as each function says.

// --- Simple operations -------------------------------------------------------

// True when a file or folder exists at the path.
bool fileExists(const QString& path);
inline bool fileExistsString(const QString& path) { return fileExists(path); }

// True when the file was removed.
bool removeFile(const QString& path);

// Removes the folder with everything in it; true on success. Refuses an empty
// path and the file-system root. Symbolic links inside are removed as links;
// what they point to is left alone.
bool removeFolderRecursively(const QString& path);

// With replace set, first removes the file at `to` (ignoring failure); then
// renames. False when `to` still exists or the rename fails.
bool renameFile(const QString& from, const QString& to, bool replace);

// Creates every missing folder of the folder that contains the file.
bool createFolderForFile(const QString& filePath);

// A copy that ends with exactly one "/" (an empty text becomes "/").
QString withTrailingBackslash(const QString& path);
// A copy without one trailing "/", when there is one.
QString withoutTrailingBackslash(const QString& path);

// The absolute path ("/" separators); relative paths are taken from the
// current folder.
QString getAbsoluteNativePath(const QString& path);
// The path with native separators, not made absolute.
QString toNativePath(const QString& path);

// The file-name part (after the last separator).
QString fileNameOf(const QString& path);
// The file name with its suffix when withSuffix is set, else the name up to
// its last dot.
QString getFileName(const QString& path, bool withSuffix);
// The suffix after the last dot of the file name, without the dot.
QString getFileSuffix(const QString& path);

// folder = absolute folder of the path without a trailing "/" (except for
// the root); baseName, when given, receives the complete base name.
void splitFolderAndBaseName(const QString& path, QString& folder, QString* baseName);
// The folder of splitFolderAndBaseName with one trailing "/" removed.
QString getParentFolder(const QString& path);

// The folder part of the path followed by "/" (nothing when the path has no
// folder part or it is "."), the complete base name, "." and the suffix.
QString replaceSuffix(const QString& path, const QString& suffix);

// Long and short path forms are the same here: returns the path unchanged.
QString toLongPath(const QString& path);
// The absolute, cleaned path. Case is kept: file names are case-sensitive.
QString normalizePath(const QString& path);
// True when the normalized forms of both paths, each without a trailing "/",
// are equal character for character.
bool isSamePath(const QString& a, const QString& b);

// Makes the path absolute and splits it: drive (always empty here), folder
// (with leading and trailing "/"), name and suffix (without its dot). When the
// path is empty the outputs are left untouched.
void splitPath(const QString& path, QString& drive, QString& folder, QString& name, QString& suffix);

// --- Folders -----------------------------------------------------------------

// The per-user private temporary folder (0700, owned by this user, not a
// link), ending with "/". Falls back to a private folder below the user's
// cache location when the shared temporary folder cannot be made safe.
QString getTempFolder();
// The default base of the recording temporary folder ("TnTemp/" below it):
// the user's cache folder (QStandardPaths::CacheLocation, which follows the
// application's organisation and application names), or getTempFolder() when
// the system names none; with a trailing "/". Nothing is created.
QString getDefaultRecordingTempBase();
// The names of the program's two folders of its own below such a base: the
// recording temporary folder and the cache of converted copies and peak
// files. The engine's caches lie below the recording temporary folder's
// base, or below getTempFolder() when no base is set.
inline constexpr char recordingTempFolderName[] = "TnTemp";
inline constexpr char conversionCacheFolderName[] = "TnCache";
// Where the program with its default settings keeps those folders (no
// trailing "/"): the recording temporary folder and the cache below
// getDefaultRecordingTempBase(), and the cache below getTempFolder(). What
// the helper's clean-up removes; bases that cannot be had are left out.
QStringList defaultProgramTempFolders();
// Creates the folder (mode 0700, with missing parents) when it is missing,
// then checks that it is a real folder (not a symbolic link), owned by this
// user and writable by no one else. False when any of this fails.
bool ensurePrivateFolder(const QString& path);

// The user's folder for the program's settings, profiles and log:
// GenericDataLocation + "/Brannock Software/Larkspire Video Pro/", created
// when missing; ends with "/".
QString getUserDataFolder();

// The user's documents / pictures folder (no trailing "/"), or an empty text
// when the system names none.
QString getDocumentsFolder();
QString getPicturesFolder();

// When the file exists, opens its folder in the system's file browser.
void showInExplorer(const QString& path);

// --- Names -------------------------------------------------------------------

// count characters drawn uniformly from A-Z, a-z and 0-9.
QString randomString(int count);
// A new random UUID with braces and lower-case digits (38 characters).
QString createUuidText();

// Copies the files and sub-folders of source into target. With overwrite
// clear, files already in target are kept. False at the first failure.
bool copyFolderContents(const QString& source, const QString& target, bool overwrite);

// Creates a folder with a random 10-character name below base and returns
// its path with a trailing "/".
QString createUniqueFolder(const QString& base);

// The path when no file exists there; else the name with its trailing number
// (or 0) counted up until the name is free: take.wav -> take1.wav.
QString makeUniqueFileName(const QString& path);

// An absolute path that narrow-character libraries can open. A path with
// non-ASCII characters of a missing file gives an empty text unless
// createIfMissing is set, in which case the file is created empty first.
QString getShortPathIfNonAscii(const QString& path, bool createIfMissing);

// A path that was free a moment ago, made from the template (or the temporary
// folder when the template is empty); the caller creates the file.
QString createTempFileName(const QString& templatePath = QString());

// Bytes available to this user on the volume of the folder. Logs and returns
// false when they cannot be found out.
bool getFreeDiskSpace(const QString& folder, quint64& bytes);

// --- Replacing files ---------------------------------------------------------
// A file the user named is replaced in one step: the new content goes to a
// temporary beside it ("." + its name + ".lumosave-" + 8 letters and
// digits), which is flushed to the disk and renamed over the target, and
// the folder is flushed after that. Until the rename the target is never
// opened for writing, so a crash or a full disk leaves the old file or the
// new one, nothing in between. Each temporary is listed in the user data
// folder ("PendingSaves/") before it is created and taken off the list once
// it was renamed or removed; removeLeftoverReplacementFiles removes what a
// crash left. Any thread; each temporary is used by one thread.

// The stages of a replacement at which a test may stop it.
enum class ReplaceStage
{
    AfterFirstBlock,  // the first block of the new content is written
    AfterData,        // all of it is written, nothing flushed yet
    BeforeRename,     // flushed, the rename is next
};

// Creates a new, empty temporary beside target (exclusively, no link
// followed; with the mode of an existing target, else 0666 less the umask)
// and answers its descriptor, open for reading and writing, which the
// caller closes; temporary receives its path. -1 with the reason in failure
// when the folder is missing or takes no new file.
int createReplacementFile(const QString& target, QString& temporary, QString* failure = nullptr);

// Flushes the temporary (closed by its writer), renames it over target and
// flushes target's folder. False with the reason in failure when a step
// failed: the target is then as it was, and the temporary still exists
// unless the rename itself happened (only the folder's flush failed, which
// counts as failed: the rename may not be on the disk).
bool replaceFileAtomically(const QString& temporary, const QString& target, QString* failure = nullptr);

// Removes a temporary that is not used after all and its list entry.
void discardReplacementFile(const QString& temporary);

// Whether the name (without folder) is one createReplacementFile makes.
bool isReplacementFileName(const QString& name);

// At start: removes the temporaries listed as pending (a crash left them)
// that still exist, are regular files of this user and carry a name of
// createReplacementFile; every entry is taken off the list. Answers the
// number of files removed.
int removeLeftoverReplacementFiles();

// Tests only: with a query every replacement asks it at each stage; true
// stops it there as a kill would: the call fails with "stopped for
// testing", the target is untouched, the temporary and its list entry stay
// (as a crash leaves them). Null (the default) stops nothing.
void setReplaceStopForTesting(bool (*stop)(ReplaceStage stage));
// Whether the test query (when set) stops a replacement at the stage.
bool isReplaceStoppedForTesting(ReplaceStage stage);

// --- Text files --------------------------------------------------------------

// Reads a whole text file: UTF-8, or what its byte-order mark says (UTF-8,
// UTF-16 LE/BE, UTF-32 LE/BE). Throws IOException when the file is missing
// or cannot be opened.
bool readTextFile(const QString& path, QString& text);

// Writes the text as UTF-16 little-endian with a byte-order mark through a
// replacement (see above): the file is replaced only when everything was
// written and flushed; on any failure the old file is kept and IOException
// is thrown.
void writeTextFile(const QString& path, const QString& text);

// --- Outside programs --------------------------------------------------------

// Starts the program with its arguments (no shell). Returns -1 without
// starting when program and arguments joined with blanks have 1000 or more
// characters, or when the program cannot be started. Without wait: 0 once
// started. With wait: the exit code, or -1 (the child killed) when it runs
// longer than timeoutMs or crashes.
int runProcess(const QString& program, const QStringList& arguments, bool wait, int timeoutMs = 60000);
