// The settings file and the start-up state that rests on it.
#include "main/MainFrm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Encodes the text as UTF-16 with a byte order mark in the chosen byte order, so a test can pick
// LE or BE with one flag.
QByteArray utf16(const QString &text, bool littleEndian)
{
    return EncodeWithBom(text, littleEndian ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE);
}

} // namespace

// Checks IniReadString and IniWriteString byte for byte on disk, and the globals InitSharedState
// derives from a home folder.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newFileIsUtf8WithBomAndLfLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quellbrook.ini"));
        IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("/home/me/"));
        // A new file gets the UTF-8 byte order mark and LF line ends, and one empty line follows
        // the last key of each section.
        QCOMPARE(ReadFileBytes(path), QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=/home/me/\n\n"));
    }

    void missingFileReadsAsEmptyAndIsNotCreatedByReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.ini"));
        QCOMPARE(IniReadString(path, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("NONE")),
                 QStringLiteral("NONE"));
        // Reading returns the default and never creates the missing file.
        QVERIFY(!QFile::exists(path));
    }

    void rewriteKeepsOrderEncodingAndOtherSections_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The input has CRLF line ends, a comment, a key before any section, blanks around a key
        // and its value, an empty line and a key with no '='.
        const QString in = QStringLiteral(
            "; a comment\r\nstray=ignored\r\n[Settings]\r\n  DataColsCCBX = 1,0, \r\n\r\nworkingdir=/old/\r\nflag\r\n[Other]\r\nk=v\r\n");
        // In the rewrite the comment and the key before any section are gone, blanks are trimmed
        // and the empty line is dropped. The bare "flag" line stays, "workingdir" keeps its place
        // and lower-case spelling, and each section ends with an empty line.
        const QString out = QStringLiteral(
            "[Settings]\nDataColsCCBX=1,0,\nworkingdir=/new/\nflag\n\n[Other]\nk=v\n\n");
        QTest::newRow("utf-8 with bom") << EncodeWithBom(in, TTextEncoding::Utf8) << EncodeWithBom(out, TTextEncoding::Utf8);
        // A file without a mark is read as UTF-8 and gets the mark when rewritten. UTF-16 files
        // keep their byte order.
        QTest::newRow("utf-8 without bom") << in.toUtf8() << EncodeWithBom(out, TTextEncoding::Utf8);
        QTest::newRow("utf-16 le") << utf16(in, true) << utf16(out, true);
        QTest::newRow("utf-16 be") << utf16(in, false) << utf16(out, false);
    }
    void rewriteKeepsOrderEncodingAndOtherSections()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.ini"));
        WriteFileBytes(path, before);
        // Section and key names match regardless of case, so "SETTINGS" finds [Settings] and
        // "DATACOLSCCBX" finds DataColsCCBX. The value comes back without its trailing blank.
        QCOMPARE(IniReadString(path, QStringLiteral("SETTINGS"), QStringLiteral("DATACOLSCCBX"), QString()),
                 QStringLiteral("1,0,"));
        // A line with no '=' holds no value, so reading it returns the default.
        QCOMPARE(IniReadString(path, QStringLiteral("SETTINGS"), QStringLiteral("flag"), QStringLiteral("missing")),
                 QStringLiteral("missing"));
        // Writing "WorkingDir" updates the existing "workingdir" line in place instead of adding a
        // second one.
        IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("/new/"));
        QCOMPARE(ReadFileBytes(path), after);
    }

    void newKeyGoesToTheEndOfItsSection()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.ini"));
        WriteFileBytes(path, "[SETTINGS]\nWorkingDir=/a/\n[X]\ny=1\n");
        // A new key goes after the last key of its section, before the next header.
        IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("DataColsCCBX"), QStringLiteral("0,1,"));
        // A section that does not exist is added at the end of the file, and an empty value is
        // written as "z=".
        IniWriteString(path, QStringLiteral("New"), QStringLiteral("z"), QString());
        QCOMPARE(ReadFileBytes(path),
                 QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=/a/\nDataColsCCBX=0,1,\n\n[X]\ny=1\n\n[New]\nz=\n\n"));
    }

    void undecodableLinesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");      // written in SETTINGS
        QTest::addColumn<QByteArray>("after");
        // The bytes of this file are not valid UTF-8.
        const QByteArray latin1 = ReadFileBytes(TestData(QStringLiteral("ini/latin1-workingdir.ini")));
        // Lines that cannot be decoded are copied byte for byte, with only their line ends turned
        // to LF. The new key is appended after them.
        QTest::newRow("latin-1, another key written")
            << latin1 << "DataColsCCBX"
            << QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=/home/j\xF6rg/B\xFC" "cher/\nDataColsCCBX=v\n\n"
                          "[\xC4nderungen]\nTitel=Gr\xFC\xDF" "e\n\n");
        // The key name on the undecodable line still matches case-insensitively, so writing that
        // key replaces the whole line.
        QTest::newRow("latin-1, its own key written")
            << latin1 << "workingdir"
            << QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=v\n\n[\xC4nderungen]\nTitel=Gr\xFC\xDF" "e\n\n");
        // A line cut off inside a multi-byte sequence keeps its blanks as well as its bytes,
        // unlike decodable lines, which are trimmed.
        QTest::newRow("cut sequence, blanks kept with it")
            << QByteArray("\xEF\xBB\xBF[SETTINGS]\n  WorkingDir = /a\xE2\x82 \nx=1\n") << "DataColsCCBX"
            << QByteArray("\xEF\xBB\xBF[SETTINGS]\n  WorkingDir = /a\xE2\x82 \nx=1\nDataColsCCBX=v\n\n");
        // An overlong encoding counts as undecodable. The CRLF still becomes LF and the mark is
        // added.
        QTest::newRow("overlong form and a key without value")
            << QByteArray("[SETTINGS]\r\nflag\xC0\xAF\r\n") << "DataColsCCBX"
            << QByteArray("\xEF\xBB\xBF[SETTINGS]\nflag\xC0\xAF\nDataColsCCBX=v\n\n");
    }
    void undecodableLinesKeepTheirBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.ini"));
        WriteFileBytes(path, before);
        IniWriteString(path, QStringLiteral("SETTINGS"), key, QStringLiteral("v"));
        QCOMPARE(ReadFileBytes(path), after);
        // Read again and rewritten, nothing moves.
        IniWriteString(path, QStringLiteral("SETTINGS"), key, QStringLiteral("v"));
        // A second identical write leaves the bytes unchanged, so the rewrite is stable.
        QCOMPARE(ReadFileBytes(path), after);
        // No temporary or backup file is left next to the settings file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"q.ini"});
    }

    void markInsideTheTextIsACharacter()
    {
        // Only the file's first bytes can be its mark; the same bytes at the
        // start of a later line belong to that line's key name.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.ini"));
        // The mark bytes here start the second line, not the file.
        WriteFileBytes(path, "[SETTINGS]\n\xEF\xBB\xBFWorkingDir=/a/\n");
        // The key name on that line begins with the mark character, so "WorkingDir" does not match
        // it.
        QCOMPARE(IniReadString(path, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("?")),
                 QStringLiteral("?"));
        IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("/b/"));
        // The write adds a fresh line and leaves the line with the mark in front untouched.
        QCOMPARE(ReadFileBytes(path), QByteArray("\xEF\xBB\xBF[SETTINGS]\n\xEF\xBB\xBFWorkingDir=/a/\nWorkingDir=/b/\n\n"));
    }

    void utf16FileWithAnOddByteIsKeptBeforeTheRewrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.ini"));
        // One extra byte gives the file an odd length, which cannot be whole UTF-16 units.
        const QByteArray before = utf16(QStringLiteral("[SETTINGS]\nWorkingDir=/a/\n"), true) + QByteArray("\x41", 1);
        WriteFileBytes(path, before);
        IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("DataColsCCBX"), QStringLiteral("1,1,"));
        // The rewrite keeps UTF-16 LE and drops the extra byte.
        QCOMPARE(ReadFileBytes(path), utf16(QStringLiteral("[SETTINGS]\nWorkingDir=/a/\nDataColsCCBX=1,1,\n\n"), true));
        // The original bytes are saved beside the file under a name that starts with
        // "q.ini.unreadable-". Exactly one such copy exists.
        const QStringList kept = QDir(dir.path()).entryList({"q.ini.unreadable-*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadFileBytes(dir.filePath(kept.first())), before);
        // The rewritten file is whole: the next write keeps nothing more.
        IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("DataColsCCBX"), QStringLiteral("0,1,"));
        // After the rewrite the file decodes cleanly, so a second write saves no further copy.
        QCOMPARE(QDir(dir.path()).entryList({"q.ini.unreadable-*"}, QDir::Files).size(), 1);
    }

    void writeIntoAVanishedFolderIsReported()
    {
        QTemporaryDir dir;
        // The folder "gone" is never created, so the file's parent does not exist.
        const QString path = dir.filePath(QStringLiteral("gone/q.ini"));
        // The write throws EFileError instead of creating the missing folder.
        QVERIFY_THROWS_EXCEPTION(EFileError, IniWriteString(path, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("/b/")));
    }

    void folderInPlaceOfTheFileFailsClearly()
    {
        QTemporaryDir dir;
        // A folder where the file should be throws EFileError, unlike a missing file, which reads
        // as the default.
        QVERIFY_THROWS_EXCEPTION(EFileError, IniReadString(dir.path(), QStringLiteral("SETTINGS"), QStringLiteral("k"), QString()));
    }

    // --- start-up state ---

    void firstStartCreatesBothFolderLevels()
    {
        // TempHome provides an empty home folder. DataDir ends with a slash, since file names are
        // appended to it directly.
        TempHome home;
        InitSharedState(home.Path());
        QCOMPARE(MacDataDir, home.DataDir());
        // The data folder and the level above it are both created on the first start.
        QVERIFY(QFileInfo(home.DataDir()).isDir());
        QCOMPARE(CurDir, home.DataDir());
        QCOMPARE(WorkingDir, home.DataDir());
        QCOMPARE(SoftIniFile, home.DataDir() + QStringLiteral("quellbrook.ini"));
        QCOMPARE(SearchesDataFile, home.DataDir() + QStringLiteral("searchesdata.qbrd"));
        // Start-up leaves the settings file uncreated.
        QVERIFY(!QFile::exists(SoftIniFile));
        QCOMPARE(SOFTVERSION, QStringLiteral("2.0.0.7"));
        QCOMPARE(VersionURL, QStringLiteral("https://www.harrowfen.com/apps/quellbrook/version.php"));
        QCOMPARE(HarrowfenURL, QStringLiteral("https://www.harrowfen.com/"));
        QCOMPARE(myLightGreen, QRgb(0xFFC1EE75));
    }

    void workingDirFromSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // The sentinel "<cur>" is swapped for CurDir in the comparison, because CurDir is only
        // known after InitSharedState.
        QTest::addColumn<QString>("expected");  // "<cur>" stands for CurDir
        QTest::newRow("key missing") << QByteArray("[SETTINGS]\nDataColsCCBX=1,1,\n") << "<cur>";
        // An empty stored value is used as it is. Only a missing key falls back to CurDir.
        QTest::newRow("empty value") << QByteArray("[SETTINGS]\nWorkingDir=\n") << "";
        // Lower-case names still match, and the path is taken without checking that it exists.
        QTest::newRow("value used unchanged") << QByteArray("[settings]\nworkingdir=/no/such/folder\n") << "/no/such/folder";
    }
    void workingDirFromSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        TempHome home;
        QDir().mkpath(home.DataDir());
        WriteFileBytes(home.DataDir() + QStringLiteral("quellbrook.ini"), ini);
        InitSharedState(home.Path());
        QCOMPARE(WorkingDir, expected == QLatin1String("<cur>") ? CurDir : expected);
    }

    void unreadableSettingsDoNotStopStartUp()
    {
        TempHome home;
        // A folder under the settings file's name makes reading throw. Start-up still finishes,
        // with WorkingDir at CurDir and all 34 default searches.
        QDir().mkpath(home.DataDir() + QStringLiteral("quellbrook.ini"));  // a folder in its place
        InitSharedState(home.Path());
        QCOMPARE(WorkingDir, CurDir);
        QCOMPARE(defaultSaved->size(), 34);
    }

    void formerSettingsAreMovedOnce()
    {
        TempHome home;
        const QString former = home.Path() + QStringLiteral("/Quellbrook/");
        QDir().mkpath(former);
        QDir().mkpath(home.DataDir());
        WriteFileBytes(home.DataDir() + QStringLiteral("quellbrook.ini"), "[SETTINGS]\nDataColsCCBX=0,1,\n");
        // Both locations hold a settings file. The one in the former folder is UTF-16 LE with CRLF
        // line ends.
        WriteFileBytes(former + QStringLiteral("quellbrook.ini"), utf16(QStringLiteral("[SETTINGS]\r\nWorkingDir=/from/former/\r\n"), true));
        WriteFileBytes(former + QStringLiteral("notes.txt"), "keep");
        InitSharedState(home.Path());
        // The former file wins, and the DataColsCCBX entry in the current file is lost.
        QCOMPARE(WorkingDir, QStringLiteral("/from/former/"));
        // The moved file keeps UTF-16 LE, but its line ends become LF.
        QCOMPARE(ReadFileBytes(SoftIniFile), utf16(QStringLiteral("[SETTINGS]\nWorkingDir=/from/former/\n"), true));
        QVERIFY(!QFile::exists(former + QStringLiteral("quellbrook.ini")));
        QCOMPARE(ReadFileBytes(former + QStringLiteral("notes.txt")), QByteArray("keep"));

        // The next start copies nothing.
        IniWriteString(SoftIniFile, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("/later/"));
        InitSharedState(home.Path());
        QCOMPARE(WorkingDir, QStringLiteral("/later/"));
        QVERIFY(QFileInfo(former).isDir());
    }

    void formerSettingsKeepUndecodableBytes()
    {
        TempHome home;
        const QString former = home.Path() + QStringLiteral("/Quellbrook/");
        QDir().mkpath(former);
        WriteFileBytes(former + QStringLiteral("quellbrook.ini"),
                       ReadFileBytes(TestData(QStringLiteral("ini/latin1-workingdir.ini"))));
        InitSharedState(home.Path());
        // The undecodable bytes move unchanged and the mark is added. Unlike a rewrite by
        // IniWriteString, no empty line is added after each section.
        QCOMPARE(ReadFileBytes(SoftIniFile),
                 QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=/home/j\xF6rg/B\xFC" "cher/\n[\xC4nderungen]\nTitel=Gr\xFC\xDF" "e\n"));
        // The former folder held only the settings file, so it is removed once the file has moved.
        QVERIFY(!QFileInfo::exists(former));
    }

    void formerFolderWithOnlyItsSettingsIsRemoved()
    {
        TempHome home;
        const QString former = home.Path() + QStringLiteral("/Quellbrook/");
        QDir().mkpath(former);
        WriteFileBytes(former + QStringLiteral("quellbrook.ini"), "[SETTINGS]\nWorkingDir=/x/\n");
        InitSharedState(home.Path());
        QVERIFY(!QFileInfo::exists(former));
        QCOMPARE(WorkingDir, QStringLiteral("/x/"));
    }

    void homeWithTrailingSlashIsUsedAsItStands()
    {
        TempHome home;
        InitSharedState(home.Path() + QLatin1Char('/'));
        // The home path is not normalised, so the trailing slash plus the added "/" gives a double
        // slash.
        QCOMPARE(MacDataDir, home.Path() + QStringLiteral("//Harrowfen/Quellbrook/"));
    }

    void defaultListIsSortedByGroup()
    {
        // The defaults are 34 distinct "group|name" entries, with each group in one unbroken run
        // and in this order.
        const QStringList list = DefaultSavedSearches();
        QCOMPARE(list.size(), 34);
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 34);
        auto groupOf = [](const QString &e) { return e.section(QLatin1Char('|'), 0, 0); };
        QStringList groups;
        // A group name is recorded only when it changes. A group split into two runs would
        // therefore appear twice and fail the comparison.
        for (const QString &e : list)
            if (groups.isEmpty() || groups.last() != groupOf(e))
                groups << groupOf(e);
        QCOMPARE(groups, (QStringList{"ecommerce sites", "page builder sites", "print-on-demand sites", "shipping offers"}));
        QCOMPARE(list.count(QStringLiteral("shipping offers|free shipping")), 1);
        QCOMPARE(std::count_if(list.begin(), list.end(), [&](const QString &e) { return groupOf(e) == QLatin1String("print-on-demand sites"); }), 19);
        QCOMPARE(std::count_if(list.begin(), list.end(), [](const QString &e) { return e.endsWith(QLatin1String(".net")); }), 1);
    }

    void workingDirOperations()
    {
        TempHome home;
        // Records the folder paths the form asks to open instead of opening them.
        RecordingOpener opener;
        InitSharedState(home.Path());
        TMainForm form;
        // At this point WorkingDir still holds the DataDir that start-up set, and that is what
        // gets opened.
        form.OpenWorkingDir();  // no settings file: the in-memory folder
        WorkingDir = QStringLiteral("/picked/folder/");
        // Writes the in-memory WorkingDir, creating the settings file.
        form.SaveWorkingDir();
        QCOMPARE(ReadFileBytes(SoftIniFile), QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=/picked/folder/\n\n"));
        WorkingDir = QStringLiteral("/in/memory/");
        form.OpenWorkingDir();  // the stored value wins
        IniWriteString(SoftIniFile, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("NONE"));
        // A stored "NONE" counts as no stored value, so the in-memory folder is opened.
        form.OpenWorkingDir();
        QCOMPARE(opener.Arguments(), (QStringList{home.DataDir(), "/picked/folder/", "/in/memory/"}));
    }

    void titleAndStyleAfterCreation()
    {
        TempHome home;
        TMainForm form;
        // FormCreate builds the window title from the version and selects the style.
        form.FormCreate();
        QCOMPARE(form.Caption(), QStringLiteral("Quellbrook - v2.0.0.7"));
        QCOMPARE(form.StyleBook(), QStringLiteral("MacStyleBook"));
        TCloseAction action = TCloseAction::caFree;
        // FormClose takes the action by reference. Closing with caFree releases the default search
        // list, so defaultSaved becomes null.
        form.FormClose(action);
        QVERIFY(!defaultSaved);
    }
};

// Creates the application object that the form tests need and runs every private slot.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
