#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
}

RecordingOpener::RecordingOpener(int exitStatus)
    : m_oldPath(qgetenv("PATH"))
{
    QDir(m_dir.path()).mkdir(QStringLiteral("calls"));
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "dir='%1/calls'\n"
        "n=$(ls \"$dir\" | wc -l)\n"
        "out=\"$dir/$(printf '%06d' \"$n\")\"\n"
        ": > \"$out.tmp\"\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
        "mv \"$out.tmp\" \"$out\"\n"
        "exit %2\n").arg(m_dir.path()).arg(exitStatus);
    for (const char *name : {"xdg-open", "open"}) {
        const QString path = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
        WriteFileBytes(path, script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
}

RecordingOpener::~RecordingOpener()
{
    qputenv("PATH", m_oldPath);
}

QList<QStringList> RecordingOpener::Calls() const
{
    QDir dir(m_dir.path() + QStringLiteral("/calls"));
    QStringList names = dir.entryList(QDir::Files, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return n.endsWith(QLatin1String(".tmp")); }),
                names.end());
    QList<QStringList> calls;
    for (const QString &n : names) {
        const QByteArray bytes = ReadFileBytes(dir.filePath(n));
        QStringList args;
        qsizetype start = 0;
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
        out << call.join(QStringLiteral("\x01"));
    }
    return out;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QString TestData(const QString &name)
{
    return QStringLiteral(QB_TEST_DATA "/") + name;
}
