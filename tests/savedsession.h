#pragma once
// A run of the program as far as the saved-searches window needs it, and
// small readers of its list, shared by the window's test programs.
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrm.h"
#include "support/testsupport.h"

// HOME in a temporary folder, the dialogs answered by script, the main
// window's start-up; Create() then makes the saved-searches window.
class Session {
public:
    Session() { CreateFormLikeApplication(MainForm); }
    ~Session()
    {
        delete DataForm;
        DataForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
    }
    TDataForm *Create() { return CreateFormLikeApplication(DataForm); }
    QString DataFile() const { return SearchesDataFile; }

    TempHome Home;
    ScriptedDialogs Dialogs;
    // What Ok put into the main window's two fields, as "WHICH=phrase".
    QStringList HandedBack() const
    {
        QStringList out;
        if (!MainForm->Search1Edit->Text().isEmpty())
            out << QStringLiteral("SEARCH=") + MainForm->Search1Edit->Text();
        if (!MainForm->Search2Edit->Text().isEmpty())
            out << QStringLiteral("SITE=") + MainForm->Search2Edit->Text();
        return out;
    }
};

// The saved searches of a grid, "group|phrase", over every row.
inline QStringList Entries(const TGrid &grid)
{
    QStringList out;
    for (int i = 0; i < grid.AllRowCount(); ++i)
        out << grid.AllCells(0, i) + QLatin1Char('|') + grid.AllCells(1, i);
    return out;
}

// The saved searches that a data file holds.
inline QStringList FileEntries(const QString &path)
{
    TGrid grid;
    grid.Clear();
    grid.LoadFromFile(path);
    return Entries(grid);
}

inline QStringList DefaultEntries()
{
    QStringList out;
    for (const QString &t : *defaultSaved) {
        const TSavedEntry e = SplitDefaultEntry(t);
        out << e.Group + QLatin1Char('|') + e.Phrase;
    }
    return out;
}

// Resets the list and appends "group|phrase" entries by the append rule.
inline void Fill(TDataForm *f, const QStringList &entries)
{
    f->SetDataGrid();
    for (const QString &e : entries) {
        const QStringList parts = e.split(QLatin1Char('|'));
        f->AppendEntry(parts.value(0), parts.value(1));
    }
}
