/*
 * Shows an error that escaped a handler in an error box, with its message ending in a full stop.
 */
#include "platform/Guard.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

QString ErrorBoxText(const QString &message)
{
    // "Read timed out" gets a full stop, while "Done." is returned unchanged.
    if (message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

void ShowException(const std::exception &e)
{
    Dialogs().MessageDlg(ErrorBoxText(ExceptionMessage(e)), TMsgDlgType::mtError, mbOK);
}
