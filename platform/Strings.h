#pragma once
#include <QString>

// Trimming as the program means it everywhere: removes every leading and
// trailing character whose code is 32 or below (blanks, tabs, line breaks and
// the other control characters); characters inside the text stay.
QString Trim(const QString &s);
// The letters A to Z become a to z; every other character stays as it is.
QString AsciiLower(const QString &s);
