#pragma once
#include <QString>

// The test-signal sound files the program offers in the user's folder.
// There are no test signals yet: nothing is written, and no file is ever
// missing.
class TestSignalWriter
{
public:
    // Writes every test-signal file into the folder: none.
    static void writeAll(const QString& folder);
    // Whether every test-signal file exists in the folder: always true.
    static bool allFilesExist(const QString& folder);
};
