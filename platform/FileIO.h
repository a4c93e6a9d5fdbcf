#pragma once
// Reading a whole file for the program's own files and the files the user
// picks.
#include <QByteArray>
#include <QString>

// The bytes of a regular file (a link to one is followed). Anything else in
// its place (a folder, a named pipe, a device) is refused rather than opened:
// a pipe nobody writes would block the reader for good, and a device such as
// /dev/zero never ends. Throws EFileError when the file cannot be opened or
// read.
QByteArray ReadWholeFile(const QString &path);
// Opens a regular file for reading under the same rule, for readers that
// take it in blocks.
void OpenRegularFile(class QFile &file, const QString &path);
