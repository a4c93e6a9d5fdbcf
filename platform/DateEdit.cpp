#include "platform/DateEdit.h"

#include <QLocale>

TDateEdit::TDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    // Numbers only, so the date fits a narrow picker; where the user's
    // short format spells the month out, the ISO order is used.
    QString format = locale().dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")))
        format = QStringLiteral("yyyy-MM-dd");
    else if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    setDisplayFormat(format);
}
