// The update check: when the main window is shown, ask the maker's web server
// for the newest version and show the new-version notice when it is higher.
// Every failure ends the check silently.
#include "main/UpdateCheck.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/HttpClient.h"
#include "platform/Strings.h"

#include <QLocale>

QString CutVersionReply(const QString &reply)
{
    return Trim(reply).left(7);
}

std::optional<qint64> VersionNumber(const QString &version)
{
    // The dots go first, so "1.2.3" is read as 123.
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    qsizetype i = 0;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        i = 1;
    // An empty text or a lone sign has no digits and reads as no number.
    if (i >= digits.size())
        return std::nullopt;
    for (; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        // Any other character, a blank included, rejects the whole text.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // ok is false when the digits overflow a qint64, for example a text of twenty digits.
    if (!ok)
        return std::nullopt;
    return number;
}

bool IsNewerVersion(const QString &cutReply, const QString &installed)
{
    const std::optional<qint64> offered = VersionNumber(cutReply);
    // If either text is unreadable the answer is "not newer", so no notice is shown.
    if (!offered)
        return false;
    const std::optional<qint64> current = VersionNumber(installed);
    if (!current)
        return false;
    // The dotless numbers are compared as they stand: "1.2.10" reads as 1210 and "1.3.0" as 130.
    return *offered > *current;
}

double TimeOfDayFraction(const QTime &time)
{
    // A day has 86 400 000 ms, so 12:00:00 gives 0.5.
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QString VersionQueryValue(const QTime &time, const QString &decimalSeparator)
{
    QString value = FormatGeneral(TimeOfDayFraction(time), decimalSeparator);
    // Only "." is removed; a comma separator passed in stays in the value. The value follows the
    // clock, so two checks a millisecond apart send different addresses.
    value.remove(QLatin1Char('.'));
    return value;
}

void ConfigureVersionClient(THttpClient &http)
{
    http.Request.Accept = QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    http.Request.UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
    http.Compress = true;
}

void TMainForm::CheckVersion()
{
    try {
        const QString query = VersionQueryValue(QTime::currentTime(), QLocale().decimalPoint());
        // The client is made on the first check and reused afterwards; as a child of the window it
        // goes when the window goes.
        if (!IdHTTP1)
            IdHTTP1 = new THttpClient(this);
        ConfigureVersionClient(*IdHTTP1);
        const QString reply = IdHTTP1->Get(VersionURL + QStringLiteral("?v=") + query);
        // The cut reply is stored in the shared state whether or not it is newer.
        SOFTCHECKEDVERSION = CutVersionReply(reply);
        // The notice opens only when its window exists and no terminate has been requested, so no
        // modal loop starts while the program is ending.
        if (IsNewerVersion(SOFTCHECKEDVERSION, SOFTVERSION) && VersionForm && !Application.Terminated())
            VersionForm->ShowModal();
    } catch (...) {
        // Any failure ends the check silently.
    }
}
