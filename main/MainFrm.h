#pragma once
// The main window: start-up state, the search form, the toolbar and the
// update check.
#include "platform/Forms.h"

#include <QColor>
#include <QStringList>

// Shared state, set by the main window's creation handler.
extern QString SOFTVERSION;
extern QString SOFTCHECKEDVERSION;
extern QString SoftwareName;
extern QString HarrowfenMacDir;
extern QString MacDataDir;
extern QString CurDir;
extern QString SoftIniFile;
extern QString SearchesDataFile;
extern QString WorkingDir;
extern QString ResourcesURL;
extern QString HelpURL;
extern QString DownloadURL;
extern QString VersionURL;
extern QString HarrowfenURL;
extern QStringList *defaultSaved;
extern QRgb myLightGreen;

// Host name of the maker's web server, shared by the five addresses.
extern const char *const MakerHost;

class TMainForm : public TForm {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    void CreateComponents() override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

    void OpenWorkingDir();
    void SaveWorkingDir();

    // --- update check (main/UpdateCheck.cpp) ---
    void CheckVersion();
    class THttpClient *IdHTTP1 = nullptr;
    // Ticks the first result kind ("Top") without raising the group's event.
    void TickFirstKind();

    // --- components and handlers of the window's layout (main/MainFrm.cpp) ---
};

extern TMainForm *MainForm;

// Start-up of the shared state, apart from the window so that it can be run
// on any home folder: folders, paths, the move of former settings, the
// working folder, the server addresses, the default list and the colour.
void InitSharedState(const QString &home);
// The home folder: $HOME, else the user database's entry.
QString HomeFolder();
// The 34 default saved searches ("group|phrase"), sorted.
QStringList DefaultSavedSearches();
