#pragma once
// The pure parts of the update check, apart from the window and the network
// so that they can be called on their own.
#include <QString>
#include <QTime>
#include <optional>

class THttpClient;

// The server's reply as it is kept: trimmed, then at most its first seven
// characters.
QString CutVersionReply(const QString &reply);
// A version text with every "." removed, read as a whole number: an optional
// "+" or "-", then one or more digits 0-9 and nothing else.
std::optional<qint64> VersionNumber(const QString &version);
// True when both texts read as whole numbers and the cut reply's is greater.
bool IsNewerVersion(const QString &cutReply, const QString &installed);

// The local time of day as a fraction of a day, to the millisecond.
double TimeOfDayFraction(const QTime &time);
// The "?v=" value: the time of day in the general format, every "." removed.
QString VersionQueryValue(const QTime &time, const QString &decimalSeparator);

// The request settings of the update check's client: its Accept and
// User-Agent headers and compression on. Its limits are left as they are.
void ConfigureVersionClient(THttpClient &http);
