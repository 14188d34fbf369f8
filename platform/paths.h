#pragma once
// Where the program keeps its files: the program directory (boot.ini, ts.log, photo.tem, ...)
// and a private temporary folder.
#include <QByteArray>
#include <QString>

// The directory of the executable when it is writable, else the user's data folder; or the one
// set for tests.
QString ProgramDir();
// ProgramDir() + "/" + name.
QString ProgramFile(const QString& name);
// A temporary folder no other user can enter: "pelora" in the runtime folder (the system's
// temporary folder when there is none) while that is a real directory of this user with mode
// 0700; otherwise a folder of a random name made once for this run and removed at exit. Empty
// when neither can be had.
QString PrivateTempDir();
// Writes bytes to path (created with mode 0600, else truncated), never through a symbolic link
// in its last component. False on any failure.
bool WriteFileWithoutFollowing(const QString& path, const QByteArray& bytes);

// Tests run the program in a temporary directory.
void SetProgramDirForTests(const QString& dir);
// Tests keep the private temporary folder apart from other test processes (empty: the real one).
void SetPrivateTempDirForTests(const QString& dir);
// Tests put a stand-in for the runtime folder in its place (empty: the real one).
void SetPrivateTempBaseForTests(const QString& base);
