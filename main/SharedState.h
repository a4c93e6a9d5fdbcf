#pragma once
// The program's shared state: version, names, folders and files, server
// addresses, the default saved-search list and the highlight colour. The main
// window's creation handler sets it (main/MainStartup.cpp); every window reads
// it from here, without needing the main window itself.
#include <QRgb>
#include <QString>
#include <QStringList>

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

// Start-up of the shared state, apart from the window so that it can be run
// on any home folder: folders, paths, the move of former settings, the
// working folder, the server addresses, the default list and the colour.
void InitSharedState(const QString &home);
// The home folder: $HOME, else the user database's entry.
QString HomeFolder();
// The 34 default saved searches ("group|phrase"), sorted.
QStringList DefaultSavedSearches();
