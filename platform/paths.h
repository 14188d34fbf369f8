#pragma once
// Where the program keeps its files: the program directory (boot.ini, ts.log, photo.tem, ...)
// and a private temporary folder.
#include <QString>

// The directory of the executable when it is writable, else the user's data folder; or the one
// set for tests.
QString ProgramDir();
// ProgramDir() + "/" + name.
QString ProgramFile(const QString& name);
// A temporary folder private to this user (created on first use, mode 0700).
QString PrivateTempDir();

// Tests run the program in a temporary directory.
void SetProgramDirForTests(const QString& dir);
// Tests keep the private temporary folder apart from other test processes (empty: the real one).
void SetPrivateTempDirForTests(const QString& dir);
