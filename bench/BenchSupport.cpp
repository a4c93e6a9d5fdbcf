#include "bench/BenchSupport.h"
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/Grid.h"
#include "saved/DataFrm.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <memory>

void FillSavedSearches(TGrid &grid, int entries)
{
    static const char *const words[] = {"free", "shipping", "print", "on", "demand",
                                        "garden", "rose", "seeds", "hats", "blue"};
    grid.BeginUpdate();
    grid.SetRowCount(entries + 1);
    for (int i = 1; i <= entries; ++i) {
        if (i % 4 != 0)
            grid.SetCells(0, i, QStringLiteral("Group %1").arg(i % 97));
        QString phrase;
        for (int w = 0, n = 2 + i % 4; w < n; ++w)
            phrase += QLatin1String(words[(i * 7 + w * 3) % 10]) + QLatin1Char(' ');
        grid.SetCells(1, i, phrase + QString::number(i));
    }
    grid.EndUpdate();
}

QString BenchDataFile(int entries)
{
    static QTemporaryDir dir;
    static QHash<int, QString> made;
    if (made.contains(entries))
        return made.value(entries);
    TGrid grid;
    grid.SetColumnWidth(0, 170);
    grid.SetColumnWidth(1, 290);
    FillSavedSearches(grid, entries);
    const QString path = dir.filePath(QStringLiteral("entries-%1.qbrd").arg(entries));
    grid.SaveToFile(path, TGridRows::All);
    made.insert(entries, path);
    return path;
}

void PlaceDataFile(const QString &home, const QString &dataFile)
{
    const QString dir = home + QStringLiteral("/Harrowfen/Quellbrook/");
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("searchesdata.qbrd");
    QFile::remove(target);
    if (!dataFile.isEmpty())
        QFile::copy(dataFile, target);
}

namespace {

template <class T>
void MakeForm(T *&global)
{
    global = new T;
    global->CreateComponents();
    global->FormCreate();
}

template <class T>
void FreeForm(T *&global)
{
    delete global;
    global = nullptr;
}

std::unique_ptr<TBenchProgram> &SharedProgram()
{
    static std::unique_ptr<TBenchProgram> program;
    return program;
}

} // namespace

TBenchProgram::TBenchProgram(const QString &home)
    : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(home));
    MakeForm(MainForm);
    MakeForm(VersionForm);
    MakeForm(AboutForm);
    MakeForm(DataForm);
    // TForm::Show without the show handler's update check: the window shown,
    // the first result kind ticked, the pending events handled.
    MainForm->show();
    MainForm->TickFirstKind();
    Application.ProcessMessages();
}

TBenchProgram::~TBenchProgram()
{
    FreeForm(DataForm);
    FreeForm(AboutForm);
    FreeForm(VersionForm);
    FreeForm(MainForm);
    qputenv("HOME", m_oldHome);
}

TBenchProgram &TBenchProgram::Shared()
{
    static QTemporaryDir home;
    auto &program = SharedProgram();
    if (!program)
        program = std::make_unique<TBenchProgram>(home.path());
    return *program;
}

void TBenchProgram::EndShared()
{
    SharedProgram().reset();
}
