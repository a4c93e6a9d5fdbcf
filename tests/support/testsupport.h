#pragma once
// Small fixtures shared by the test programs. The opener fixtures drive the
// program's opener queue (app/fOpen.h) and are defined in support/openers.cpp,
// which only the program's tests link; the rest serve every test.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Points HOME at a fresh temporary folder for the fixture's lifetime.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString Path() const { return m_dir.path(); }
    // The data folder as start-up makes it: HOME + "/Harrowfen/Quellbrook/".
    QString DataDir() const { return Path() + QStringLiteral("/Harrowfen/Quellbrook/"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// An opener program placed first on PATH that records every call: each call's
// arguments, exactly as received. Exits with the given status. Reading the
// calls first lets the opener queue hand over every call made so far, and
// waits for the openers it has started to end (at the program's end it
// starts them without waiting).
class RecordingOpener {
public:
    explicit RecordingOpener(int exitStatus = 0);
    ~RecordingOpener();
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;
    QList<QStringList> Calls() const;
    // The single argument of each call (fails the test when a call had more).
    QStringList Arguments() const;
    QString Dir() const { return m_dir.path(); }

private:
    void WaitForCalls() const;

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    QStringList m_running;   // arguments of the openers started and not ended
    QList<QMetaObject::Connection> m_watch;
};

// An opener placed first on PATH that notes "start ARG" when it is called,
// then waits until Release() (every call) or Release(ARG) (the calls with
// that argument) before it notes "end ARG" and exits: an opener that stays
// in the foreground (as xdg-open does when it becomes the browser), for as
// long as the test wants. Given seconds, each call instead stays that long
// and ends by itself. It also notes which process started it.
class GatedOpener {
public:
    explicit GatedOpener(int seconds = 0);
    ~GatedOpener();
    void Release();
    void Release(const QString &argument);
    QStringList Log() const;
    // The process that started the call with this argument; 0 while none
    // has.
    qint64 Parent(const QString &argument) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// Handles events until the opener queue has started every call made so far
// and none is within its time limit.
bool WaitForOpenerQueue(int timeoutMs = 60000);

QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);
// A chain of `links` symbolic links from `from` (the first of them) to `to`,
// the others named link-2, link-3... in `dir`; false when one cannot be made.
bool MakeLinkChain(const QString &from, int links, const QString &to, const QString &dir);
// Path of a fixture in tests/data.
QString TestData(const QString &name);
// A field of a process's status file in kB ("VmRSS", "VmHWM"), for the
// process's folder in /proc ("/proc/self", "/proc/<pid>"); -1 when
// unreadable.
qint64 ProcessStatusKiB(const QString &process, const QByteArray &field);
