#pragma once
#include <QString>
#include <QStringView>

// Trimming as the program means it everywhere: removes every leading and
// trailing character whose code is 32 or below (blanks, tabs, line breaks and
// the other control characters); characters inside the text stay.
QString Trim(const QString &s);
// The same trimming as a view into the text.
QStringView TrimmedView(QStringView s);

// At least the number of bytes that AppendUtf8 writes for s.
qsizetype Utf8SizeBound(QStringView s);
// Writes s in UTF-8, exactly as QString::toUtf8 encodes it, at out; returns
// the end of what was written.
char *AppendUtf8(char *out, QStringView s);
// The letters A to Z become a to z; every other character stays as it is.
QString AsciiLower(const QString &s);

// Letter case ignored the way QString::toCaseFolded ignores it (each code
// point folded on its own), without building a folded copy of either text.
// The order is that of the folded texts' UTF-16 code units, shorter first
// when one is the start of the other.
int FoldedCompare(QStringView a, QStringView b);
bool FoldedEqual(QStringView a, QStringView b);
// The text hashes for tables of texts from files and typing: Qt's string
// hash, keyed once per run at random, so that no file can gather texts that
// share one hash. They differ from run to run: never store them.
//
// A hash that texts FoldedEqual finds equal share, taken over the folded
// code units in pieces, never a folded copy of the text.
quint32 FoldedHash(QStringView s);
// A hash of the exact code units; `seed` chains texts (pass the ExactHash
// of the text before).
quint64 ExactHash(QStringView s, quint64 seed = 0);

// A number in the general format: the shortest form with at most 15
// significant digits and no trailing zeros, with the given decimal
// separator; below 0.0001 and from 10^15 on in exponent form ("1,5E-5",
// "1E15"). Zero, infinities and NaN read "0".
QString FormatGeneral(double value, const QString &decimalSeparator);
