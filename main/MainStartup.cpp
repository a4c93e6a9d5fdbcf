// The main window's start-up work and the shared state it sets: version,
// data folder, settings file, the move of former settings, working folder,
// server addresses, the default saved-search list and the highlight colour;
// and its showing: the first result kind ticked, then the update check.
#include "app/FormHelpers.h"
#include "app/header.h"
#include "main/MainFrm.h"
#include "main/SharedState.h"
#include "main/Version.h"
#include "platform/AntiFreeze.h"
#include "platform/Application.h"
#include "platform/CheckGroup.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

QString SOFTVERSION;
QString SOFTCHECKEDVERSION;
QString SoftwareName;
QString HarrowfenMacDir;
QString MacDataDir;
QString CurDir;
QString SoftIniFile;
QString SearchesDataFile;
QString WorkingDir;
QString ResourcesURL;
QString HelpURL;
QString DownloadURL;
QString VersionURL;
QString HarrowfenURL;
QStringList *defaultSaved = nullptr;
QRgb myLightGreen = 0;
TMainForm *MainForm = nullptr;

TForm *MainWindow()
{
    return MainForm;
}

const char *const MakerHost = "www.harrowfen.com";

namespace {

TAntiFreeze *myf = nullptr;

const QString kSettings = QStringLiteral("SETTINGS");
const QString kWorkingDir = QStringLiteral("WorkingDir");

// The former settings file's lines with LF line ends, in the encoding they
// were read in, with its mark. A UTF-8 file is changed byte by byte, so that
// a line it cannot decode arrives as it was.
QByteArray FormerSettingsAsWritten(const QByteArray &bytes)
{
    const TDecodedText decoded = DecodeByBom(bytes);
    if (decoded.Encoding == TTextEncoding::Utf8) {
        QByteArray body = decoded.HadBom ? bytes.mid(3) : bytes;
        body.replace("\r\n", "\n").replace('\r', '\n');
        if (!body.isEmpty() && !body.endsWith('\n'))
            body += '\n';
        return QByteArrayLiteral("\xEF\xBB\xBF") + body;
    }
    QString text = decoded.Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return EncodeWithBom(text, decoded.Encoding);
}

// Copies the former settings file over the current one (lines kept, in the
// encoding they were read in, LF line ends), deletes it only once that write
// has succeeded, and removes the former folder when it is then empty.
void MoveFormerSettings(const QString &home)
{
    const QString formerDir = home + QStringLiteral("/Quellbrook/");
    if (!QFileInfo(formerDir).isDir())
        return;
    const QString formerIni = formerDir + SoftwareName + QStringLiteral(".ini");
    if (QFileInfo(formerIni).isFile()) {
        try {
            WriteFileAtomically(SoftIniFile, FormerSettingsAsWritten(ReadWholeFile(formerIni)));
            QFile::remove(formerIni);
        } catch (const std::exception &e) {
            qWarning("Quellbrook: former settings not moved: %s", e.what());
            return;
        }
    }
    QDir().rmdir(formerDir);
}

} // namespace

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd *pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_dir);
    return QString();
}

QStringList DefaultSavedSearches()
{
    QStringList list;
    list << QStringLiteral("shipping offers|free shipping");
    const char *const printOnDemand[] = {
        "printful.com", "printify.com", "teespring.com", "redbubble.com", "zazzle.com",
        "cafepress.com", "spreadshirt.com", "society6.com", "teepublic.com", "gearlaunch.com",
        "gooten.com", "customcat.com", "sunfrog.com", "merchbar.com", "threadless.com",
        "spod.com", "teelaunch.com", "printaura.com", "viralstyle.com"};
    for (const char *d : printOnDemand)
        list << QStringLiteral("print-on-demand sites|") + QLatin1String(d);
    const char *const ecommerce[] = {
        "shopify.com", "etsy.com", "woocommerce.com", "bigcommerce.com", "ebay.com", "amazon.com"};
    for (const char *d : ecommerce)
        list << QStringLiteral("ecommerce sites|") + QLatin1String(d);
    const char *const pageBuilders[] = {
        "clickfunnels.com", "leadpages.net", "unbounce.com", "instapage.com",
        "wix.com", "squarespace.com", "weebly.com", "kartra.com"};
    for (const char *d : pageBuilders)
        list << QStringLiteral("page builder sites|") + QLatin1String(d);

    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return list;
}

void InitSharedState(const QString &home)
{
    SOFTVERSION = QStringLiteral(QB_VERSION);
    SoftwareName = QStringLiteral("quellbrook");

    HarrowfenMacDir = home + QStringLiteral("/Harrowfen/");
    if (!QFileInfo::exists(HarrowfenMacDir))
        QDir().mkdir(HarrowfenMacDir);
    MacDataDir = HarrowfenMacDir + QStringLiteral("Quellbrook/");
    if (!QFileInfo::exists(MacDataDir))
        QDir().mkdir(MacDataDir);
    CurDir = MacDataDir;
    SoftIniFile = MacDataDir + SoftwareName + QStringLiteral(".ini");
    SearchesDataFile = MacDataDir + QStringLiteral("searchesdata.qbrd");

    MoveFormerSettings(home);

    WorkingDir = CurDir;

    const QString site = QStringLiteral("https://") + QLatin1String(MakerHost);
    ResourcesURL = site + QStringLiteral("/resources.php");
    HelpURL = site + QStringLiteral("/apps/quellbrook/help.php");
    DownloadURL = site + QStringLiteral("/apps/quellbrook/download.php");
    VersionURL = site + QStringLiteral("/apps/quellbrook/version.php");
    HarrowfenURL = site + QStringLiteral("/");

    if (QFileInfo::exists(SoftIniFile)) {
        // An unreadable settings file must not stop the program: the
        // working folder then stays the data folder.
        try {
            WorkingDir = IniReadString(SoftIniFile, kSettings, kWorkingDir, CurDir);
        } catch (const std::exception &e) {
            qWarning("Quellbrook: settings file not read: %s", e.what());
        }
    }

    delete defaultSaved;
    defaultSaved = new QStringList(DefaultSavedSearches());
    myLightGreen = qRgba(193, 238, 117, 255);
}

void TMainForm::FormCreate()
{
    SOFTVERSION = QStringLiteral(QB_VERSION);
    if (!myf)
        myf = new TAntiFreeze;
    TAntiFreeze::DoProcess();
    SetStyleBook(QStringLiteral("MacStyleBook"));
    InitSharedState(HomeFolder());
    SetCaption(QStringLiteral("Quellbrook - v") + SOFTVERSION);
}

void TMainForm::TickFirstKind()
{
    // Without any change event, and without touching "select all".
    SearchTypeGP->SetChecked(0, true);
}

void TMainForm::FormShow()
{
    TickFirstKind();
    try {
        Application.ProcessMessages();
        CheckVersion();
    } catch (...) {
        // The update check never reports anything.
    }
}

void TMainForm::FormClose(TCloseAction &)
{
    delete myf;
    myf = nullptr;
    delete defaultSaved;
    defaultSaved = nullptr;
}

void TMainForm::OpenWorkingDir()
{
    QString dir = IniReadString(SoftIniFile, kSettings, kWorkingDir, QStringLiteral("NONE"));
    if (dir == QLatin1String("NONE"))
        dir = WorkingDir;
    ShellOpen(dir);
}

void TMainForm::SaveWorkingDir()
{
    IniWriteString(SoftIniFile, kSettings, kWorkingDir, WorkingDir);
}
