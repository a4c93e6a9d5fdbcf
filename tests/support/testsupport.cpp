/*
 * Environment and file helpers for the tests: TempHome points HOME at a temporary folder and
 * restores it, file reads and writes turn failure into empty results, and the rest build link
 * chains, fixture paths and process status readings.
 */
#include "support/testsupport.h"

#include <QFile>

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    // An unopenable file yields an empty array, the same as an empty file.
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

bool MakeLinkChain(const QString &from, int links, const QString &to, const QString &dir)
{
    QString next = to;
    // The chain is built from the far end. With links 3, link-3 points to `to`, link-2 points to
    // link-3, and `from` points to link-2.
    for (int i = links; i >= 1; --i) {
        const QString name = i == 1 ? from : dir + QStringLiteral("/link-%1").arg(i);
        if (!QFile::link(next, name))
            return false;
        next = name;
    }
    return true;
}

QString TestData(const QString &name)
{
    return QStringLiteral(QB_TEST_DATA "/") + name;
}

qint64 ProcessStatusKiB(const QString &process, const QByteArray &field)
{
    QFile status(process + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
