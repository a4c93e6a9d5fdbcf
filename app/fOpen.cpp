#include "app/fOpen.h"

#include <QProcess>

int TMisc::WaitLimitMs = 5000;

QString TMisc::OpenerProgram()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

void TMisc::Open(const QString &sCommand)
{
    // The text is passed as one argument vector entry: no shell reads it, so
    // blanks, quotes, "&" and "#" reach the opener unchanged (Qt passes it
    // to the program encoded in UTF-8).
    auto *process = new QProcess;
    // The opener may become the browser itself; it must not hold our
    // output streams open after we are gone.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(OpenerProgram(), {sCommand});
    if (!process->waitForStarted(WaitLimitMs)) {
        delete process;
        return;
    }
    if (process->waitForFinished(WaitLimitMs)) {
        delete process;
        return;
    }
    // Still running: let it go on by itself and clean up when it ends. It
    // is never killed, not even when the program exits.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}
