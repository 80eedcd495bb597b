// Private to platform/: the program's Windows-1252 texts as the toolkit's
// strings and back, for the platform's own files. Nothing outside platform/
// includes it (tests/check_qt_confined.sh checks), since it names Qt types.
#pragma once

#include <QString>

// Every byte becomes its character; text ends at its NUL.
QString QStringFromCp1252(const char* text);
// Writes s into buf (size bytes, NUL-ended). A character Windows-1252 lacks is
// written as '?'. The number of bytes written; -1 when a character was
// replaced or the text was cut (buf then holds what fitted).
int QStringToCp1252(const QString& s, char* buf, int size);
