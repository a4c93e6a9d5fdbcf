/*
 * Starts a private Xvfb server, runs the built program on it and drives the display through
 * separate xdotool runs. TDisplay::Start has to succeed before Xdo or TProgram::Start is used,
 * because both put its display name into DISPLAY. Each destructor ends a process that is still
 * running: the display's server is asked to terminate first and is killed only if that fails,
 * while the program is killed at once.
 */
#include "support/xprogram.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

TDisplay::~TDisplay()
{
    // Each wait is bounded to five seconds, so a stuck server cannot hold up the end of the test.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

QString TDisplay::Start()
{
    // Both tools are checked before anything starts, so the caller gets a reason it can report
    // instead of a failure later on.
    for (const char *tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    // With -displayfd 1, Xvfb picks a free display number itself and writes it to standard output,
    // followed by a newline.
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // The loop reads until a whole line has arrived, the 20-second deadline passes or the server
    // exits; the 200 ms slices let it notice any of the three.
    while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
    // The number printed by Xvfb becomes the display name by gaining a leading colon and losing
    // the newline.
    m_name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    return QString();
}

QStringList TDisplay::Xdo(const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    // Empty lines, including the one after the final newline, are dropped.
    return QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TProgram::~TProgram()
{
    if (Process.state() != QProcess::NotRunning) {
        Process.kill();
        Process.waitForFinished(5000);
    }
}

bool TProgram::Start(const TDisplay &display, int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.Name());
    Process.setProcessEnvironment(env);
    Process.start(Binary(), {});
    // The result is false when the process has not started within timeoutMs.
    return Process.waitForStarted(timeoutMs);
}
