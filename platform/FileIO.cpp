#include "platform/FileIO.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>

void OpenRegularFile(QFile &f, const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(path, info.isDir() ? QStringLiteral("It is a folder")
                                                     : QStringLiteral("It is not a regular file")));
    f.setFileName(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f;
    OpenRegularFile(f, path);
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return bytes;
}
