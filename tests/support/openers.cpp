/*
 * Fake opener programs for the tests: each fixture writes one shell script under the names
 * xdg-open and open into its temporary folder, puts that folder first on PATH, and puts the old
 * PATH back in its destructor. RecordingOpener's script writes each call's arguments, each ended
 * by a NUL byte, to a numbered file under calls/. The fixture follows the opener queue's Started
 * and Ended signals, so Calls() can wait for the queue and for the openers it started before
 * reading those files back in name order. GatedOpener's script notes its parent process, then a
 * start line, holds, and finally notes an end line. WaitForOpenerQueue handles events until the
 * queue reports idle.
 */
#include "support/testsupport.h"
#include "app/fOpen.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>

namespace {

// The test programs lie in a folder of their own, not beside the hand-off
// helper that the program looks for beside its executable.
void UseBuiltHandOffHelper()
{
    // The path comes from QB_OPENER_HELPER at build time; both constructors set it before any call
    // can reach the queue.
    TMisc::HandOffHelper = QStringLiteral(QB_OPENER_HELPER);
}

} // namespace

// The old PATH is taken here, before the body prepends the script folder, so the destructor can
// restore exactly this value.
RecordingOpener::RecordingOpener(int exitStatus)
    : m_oldPath(qgetenv("PATH"))
{
    UseBuiltHandOffHelper();
    QDir(m_dir.path()).mkdir(QStringLiteral("calls"));
    // Each call fills a .tmp file and then renames it to a zero-padded number counted from the
    // files already in calls/. The rename keeps Calls() from reading a half-written record, and
    // the padding makes name order match call order.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "dir='%1/calls'\n"
        "n=$(ls \"$dir\" | wc -l)\n"
        "out=\"$dir/$(printf '%06d' \"$n\")\"\n"
        ": > \"$out.tmp\"\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
        "mv \"$out.tmp\" \"$out\"\n"
        "exit %2\n").arg(m_dir.path()).arg(exitStatus);
    // The same script goes under both opener names, so whichever name the program runs from PATH
    // lands here; owner execute permission lets the shell run it.
    for (const char *name : {"xdg-open", "open"}) {
        const QString path = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
        WriteFileBytes(path, script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Prepending makes these scripts win over any installed opener of the same name.
    qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
    TOpenerQueue &queue = TOpenerQueue::Instance();
    // The connections are kept so the destructor can cut them before the lambdas' this dangles.
    // removeOne drops a single entry, so two calls with the same argument are counted apart.
    m_watch << QObject::connect(&queue, &TOpenerQueue::Started, [this](const QString &a) { m_running << a; })
            << QObject::connect(&queue, &TOpenerQueue::Ended, [this](const QString &a) { m_running.removeOne(a); });
}

RecordingOpener::~RecordingOpener()
{
    // Calls still waiting were aimed at this opener: let them reach it
    // before it goes.
    WaitForCalls();
    for (const QMetaObject::Connection &c : std::as_const(m_watch))
        QObject::disconnect(c);
    qputenv("PATH", m_oldPath);
}

void RecordingOpener::WaitForCalls() const
{
    WaitForOpenerQueue();
    // Waits up to 60 seconds for every started opener to report its end; on timeout it only warns,
    // and Calls() still reads whatever was written.
    if (!QTest::qWaitFor([this] { return m_running.isEmpty(); }, 60000))
        qWarning("a recording opener did not end");
}

QList<QStringList> RecordingOpener::Calls() const
{
    WaitForCalls();
    QDir dir(m_dir.path() + QStringLiteral("/calls"));
    QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // A name ending in .tmp is a record whose script has not yet renamed it, so it is skipped.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return n.endsWith(QLatin1String(".tmp")); }),
                names.end());
    QList<QStringList> calls;
    for (const QString &n : names) {
        const QByteArray bytes = ReadFileBytes(dir.filePath(n));
        QStringList args;
        qsizetype start = 0;
        // Every argument ends with a NUL, so "a\0b\0" gives ["a", "b"] and an empty file gives a
        // call with no arguments; bytes after the last NUL are dropped.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes.at(i) == '\0') {
                args << QString::fromUtf8(bytes.mid(start, i - start));
                start = i + 1;
            }
        }
        calls << args;
    }
    return calls;
}

QStringList RecordingOpener::Arguments() const
{
    QStringList out;
    for (const QStringList &call : Calls()) {
        if (call.size() != 1)
            qWarning() << "opener called with" << call.size() << "arguments:" << call;
        // A call with other than one argument is only warned about. Joining on \x01 keeps all of
        // its arguments in one string, so a comparison with the expected list shows them.
        out << call.join(QStringLiteral("\x01"));
    }
    return out;
}

GatedOpener::GatedOpener(int seconds)
    : m_oldPath(qgetenv("PATH"))
{
    UseBuiltHandOffHelper();
    // With seconds above zero the call just sleeps. Otherwise it polls every 0.02 s until the
    // release file exists or its first argument is a whole line of released (grep -F fixed text,
    // -x whole line). So Release("x") ends a call on "x" but not one on "xy".
    const QString stay =
        seconds > 0 ? QStringLiteral("sleep %1").arg(seconds)
                    : QStringLiteral("while [ ! -e '%1/release' ] && ! grep -Fxq -e \"$1\" '%1/released' 2>/dev/null; "
                                     "do sleep 0.02; done")
                          .arg(m_dir.path());
    // The parent line is written before the wait, so Parent() can answer while the call is still
    // held; the start and end lines bracket the wait in log.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "printf '%s %s\\n' \"$PPID\" \"$1\" >> '%1/parents'\n"
        "printf 'start %s\\n' \"$1\" >> '%1/log'\n"
        "%2\n"
        "printf 'end %s\\n' \"$1\" >> '%1/log'\n").arg(m_dir.path(), stay);
    for (const char *name : {"xdg-open", "open"}) {
        const QString path = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
        WriteFileBytes(path, script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
}

GatedOpener::~GatedOpener()
{
    // Releasing every held call first lets the queue drain; otherwise the wait below would run out
    // on openers that never end.
    Release();
    WaitForOpenerQueue();
    // Every opener that started has noted its end before the folder goes.
    const auto allEnded = [this] {
        const QStringList log = Log();
        const auto ends = std::count_if(log.begin(), log.end(),
                                        [](const QString &l) { return l.startsWith(QLatin1String("end ")); });
        // Each opener writes one start line and one end line, so all have ended exactly when ends
        // are half the lines. Three starts and two ends give five lines, and 2 * 2 is not 5.
        return ends * 2 == log.size();
    };
    if (!QTest::qWaitFor(allEnded, 10000))
        qWarning("a gated opener did not end");
    qputenv("PATH", m_oldPath);
}

void GatedOpener::Release()
{
    // An empty file is enough, since the scripts test only that it exists.
    WriteFileBytes(m_dir.path() + QStringLiteral("/release"), QByteArray());
}

void GatedOpener::Release(const QString &argument)
{
    QFile released(m_dir.path() + QStringLiteral("/released"));
    // The file is opened for appending, so releases add up, one line per argument, which is what
    // grep -x matches.
    if (!released.open(QIODevice::Append) || released.write(argument.toUtf8() + '\n') < 0)
        qWarning("a gated opener could not be released");
}

qint64 GatedOpener::Parent(const QString &argument) const
{
    const QString text = QString::fromUtf8(ReadFileBytes(m_dir.path() + QStringLiteral("/parents")));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines read "PID ARG" and are split at the first blank, so an argument holding blanks
        // still matches whole; the first matching line wins.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank > 0 && line.mid(blank + 1) == argument)
            return line.left(blank).toLongLong();
    }
    return 0;
}

QStringList GatedOpener::Log() const
{
    return QString::fromUtf8(ReadFileBytes(m_dir.path() + QStringLiteral("/log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool WaitForOpenerQueue(int timeoutMs)
{
    // An idle queue returns at once, without handling any events.
    if (TOpenerQueue::Idle())
        return true;
    const bool idle = QTest::qWaitFor([] { return TOpenerQueue::Idle(); }, timeoutMs);
    if (!idle)
        qWarning("the opener queue is still busy");
    return idle;
}
