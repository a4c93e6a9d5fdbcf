#pragma once
// Small fixtures shared by the test programs.
#include <QByteArray>
#include <QList>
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
// arguments, exactly as received. Exits with the given status.
class RecordingOpener {
public:
    explicit RecordingOpener(int exitStatus = 0);
    ~RecordingOpener();
    QList<QStringList> Calls() const;
    // The single argument of each call (fails the test when a call had more).
    QStringList Arguments() const;
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);
// Path of a fixture in tests/data.
QString TestData(const QString &name);
