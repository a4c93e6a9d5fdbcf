#pragma once
// The real program in a real X window: an Xvfb server of the test's own,
// xdotool to drive it from outside, and the program's process.
#include <QProcess>
#include <QString>
#include <QStringList>

// The main window's title, by which the tests find it.
inline const QString kMainTitle = QStringLiteral("Quellbrook - v2.0.0.7");

// Xvfb on a display it picks itself, for the life of the object. It does not
// reset when its last client leaves: between two rows no client is
// connected, and a server in the middle of its reset refuses the next one.
class TDisplay {
public:
    ~TDisplay();
    // An empty text, or why there is no display.
    QString Start();
    QString Name() const { return m_name; }
    // Runs xdotool on this display; its output lines.
    QStringList Xdo(const QStringList &args) const;

private:
    QProcess m_server;
    QString m_name;
};

// The program, ended by force if a test leaves it running.
class TProgram {
public:
    ~TProgram();
    // The built program.
    static QString Binary() { return QStringLiteral(QB_BINARY_DIR "/quellbrook"); }
    // Starts the built program on the display, with this process's
    // environment (HOME and PATH as the test has set them).
    bool Start(const TDisplay &display, int timeoutMs);
    QString Output() { return QString::fromLocal8Bit(Process.readAllStandardError()); }
    QProcess Process;
};
