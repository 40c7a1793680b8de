#pragma once
#include <QString>

// What the main program and its helper program (src/Splash) must agree on
// without sharing anything at run time: the names Qt derives the per-user
// folders from, and where the main window's "shown" signal listens.

// The organisation and application names of QCoreApplication (and the
// organisation domain). QStandardPaths::CacheLocation, where the recording
// temporary folder lies, follows them: both programs set them before any
// path is asked for.
QString programNameText();
QString makerNameText();
void setProgramIdentity();

// The full name of the main window's "shown" signal, a per-user local
// server: QStandardPaths::RuntimeLocation +
// "/BE9CD044-439E-4c84-9BEE-357BC9726D85". Empty when the user has no
// runtime folder, so nobody listens at or waits for a name in "/".
QString mainWindowShownServerName();
