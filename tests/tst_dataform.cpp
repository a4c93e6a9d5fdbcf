// The saved-searches window: start-up with and without its files, Add, the
// Return key, picking and choosing rows, Ok and Cancel, the opening from the
// main window's list buttons, and failures of the data file.
#include "app/header.h"
#include "main/MainFrm.h"
#include "platform/CheckGroup.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/GridData.h"
#include "platform/GridFile.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "saved/DataFrm.h"
#include "savedsession.h"
#include "support/ownedform.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A key pressed and released in a field.
void TypeKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, key, mods);
}

// Double-clicks the grid with the pointer at a point of the view's viewport
// or header.
void DoubleClickAt(QWidget *part, const QPoint &pos)
{
    QCursor::setPos(part->mapToGlobal(pos));
    QTest::mouseDClick(part, Qt::LeftButton, Qt::NoModifier, pos);
}

// Holds a file where it is: its folder made read-only, or, for the
// superuser whom modes do not stop, the file marked immutable.
class TFileHeldInPlace {
public:
    TFileHeldInPlace(const QString &folder, const QString &file)
        : m_folder(folder), m_file(file)
    {
        if (geteuid() != 0) {
            m_locked = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_byMode = m_locked;
        } else {
            m_locked = SetImmutable(true);
        }
    }
    ~TFileHeldInPlace() { Unlock(); }
    bool Locked() const { return m_locked; }
    void Unlock()
    {
        if (!m_locked)
            return;
        if (m_byMode)
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        else
            SetImmutable(false);
        m_locked = false;
    }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString m_folder;
    QString m_file;
    bool m_locked = false;
    bool m_byMode = false;
};

// For the object's lifetime this thread runs without the superuser's right
// to pass over file modes (for anyone else modes hold anyway).
class TFileModesHold {
public:
    TFileModesHold()
    {
        if (geteuid() != 0) {
            m_holding = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct less[2] = {m_saved[0], m_saved[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, less) == 0;
        m_holding = m_dropped;
    }
    ~TFileModesHold()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool Holding() const { return m_holding; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
    bool m_holding = false;
};

// A data file of "group|phrase" entries, as the program writes it.
QByteArray GridFileOf(const QStringList &entries)
{
    TGridData g;
    g.SetRowCount(1 + int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const QStringList parts = entries.at(i).split(QLatin1Char('|'));
        g.SetCells(0, i + 1, parts.at(0));
        g.SetCells(1, i + 1, parts.at(1));
    }
    return g.SaveToBytes();
}

const QString kTooLongToHandBack =
    QStringLiteral("This saved search is longer than a search field can hold (%1 characters). Pick or type a shorter one.")
        .arg(QLocale().toString(kMaxFieldLength));

// The data files kept aside because they could not be read, by full path.
QStringList KeptDataFiles(const Session &s)
{
    QStringList out;
    const QFileInfo data(s.DataFile());
    for (const QFileInfo &fi : QDir(data.absolutePath()).entryInfoList({data.fileName() + ".unreadable-*"}, QDir::Files, QDir::Name))
        out << data.path() + QLatin1Char('/') + fi.fileName();
    return out;
}

} // namespace

class TestDataForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartWritesMergedDefaults()
    {
        Session s;
        QVERIFY(!QFile::exists(s.DataFile()));
        TDataForm *f = s.Create();
        const QStringList expected = DefaultEntries();
        QCOMPARE(expected.size(), 34);
        QCOMPARE(Entries(*f->DataGrid), expected);
        QCOMPARE(FileEntries(s.DataFile()), expected);
        QVERIFY(s.Dialogs.Log.isEmpty());
        QCOMPARE(f->Constraints().MinWidth, 500);
        QCOMPARE(f->Constraints().MinHeight, 500);
        QVERIFY(f->SearchLayout->isHidden());
        QVERIFY(whichButton.isEmpty());
    }

    void laidOutAsDesigned()
    {
        Session s;
        TDataForm *f = s.Create();
        QCOMPARE(f->Caption(), QStringLiteral("Saved Searches"));
        QCOMPARE(f->size(), QSize(500, 500));
        QCOMPARE(f->WordEdit->geometry(), QRect(189, 19, 227, 25));
        QCOMPARE(f->OkBtn->geometry(), QRect(349, 11, 70, 22));
        QCOMPARE(f->DataGrid->Cells(0, 0), QStringLiteral("Group"));
        QCOMPARE(f->DataGrid->Cells(1, 0), QStringLiteral("Saved Searches"));
        QCOMPARE(f->DataGrid->ColumnWidth(0), 170.0f);
        QCOMPARE(f->DataGrid->ColumnWidth(1), 290.0f);
        QVERIFY(f->StatusBar1->isSizeGripEnabled());
        QVERIFY(f->SaveDialog.OverwritePrompt);
        QVERIFY(f->TempGrid->isHidden());

        // Wider: the phrase field, the search field and the right-hand
        // buttons follow the right edge; the grid keeps its margins.
        f->Show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->resize(700, 600);
        QTRY_COMPARE(f->WordEdit->geometry(), QRect(189, 19, 427, 25));
        QCOMPARE(f->AddWordBtn->geometry(), QRect(621, 20, 70, 22));
        QCOMPARE(f->SearchEdit->width(), 541);
        QCOMPARE(f->CloseBtn->geometry(), QRect(622, 11, 70, 22));
        QCOMPARE(f->FileBtn->geometry(), QRect(9, 11, 70, 22));
        QCOMPARE(f->Layout2->geometry(), QRect(8, 51, 684, 600 - 51 - 38 - 22));
        QCOMPARE(f->StatusBar1->geometry(), QRect(0, 578, 700, 22));
        f->SearchBtnClick();
        QCOMPARE(f->SearchLayout->geometry(), QRect(0, 600 - 22 - 38 - 50, 700, 50));
        QCOMPARE(f->Layout2->height(), 600 - 51 - 38 - 22 - 50);
    }

    void menusHaveEveryItem_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("grid") << "DataGridPopup"
                              << QStringList{"CopySelectedMI:Copy selected", "CopyAllMI:Copy all", "MenuItem8:-",
                                             "WordDeleteSelectedMI:Delete selected row(s)", "ClearAllMI:Clear all"};
        QTest::newRow("file") << "FilePopup"
                              << QStringList{"SaveToDataFileMI:Save to data file",
                                             "LoadFromDataFileMI:Load from data file", "MenuItem4:-",
                                             "SaveToTextFileMI:Save to txt file",
                                             "LoadFromTextFileMI:Import from txt file", "MenuItem5:-",
                                             "LoadDefaultsMI:Load defaults", "MenuItem3:-",
                                             "OpenWorkingMI:Open last working folder",
                                             "OpenInstallMI:Open install folder", "MenuItem6:-",
                                             "ClearAll2MI:Clear all"};
    }
    void menusHaveEveryItem()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        Session s;
        TDataForm *f = s.Create();
        auto *m = f->findChild<QMenu *>(menu);
        QVERIFY(m);
        QStringList actual;
        for (QAction *a : m->actions()) {
            actual << a->objectName() + QLatin1Char(':') + (a->isSeparator() ? QStringLiteral("-") : a->text());
            QCOMPARE(a->icon().isNull(), a->isSeparator());
        }
        QCOMPARE(actual, items);
    }

    void columnChoiceAtStart_data()
    {
        QTest::addColumn<QByteArray>("ini");   // empty: no settings file
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("phrase");
        QTest::addColumn<QString>("stored");  // the key afterwards; "-" no file
        QTest::newRow("no settings file") << QByteArray() << false << false << "-";
        QTest::newRow("key missing") << QByteArray("[SETTINGS]\nWorkingDir=/tmp/\n") << true << true << "1,1,";
        QTest::newRow("key empty") << QByteArray("[SETTINGS]\nDataColsCCBX=\n") << true << true << "1,1,";
        QTest::newRow("phrase only") << QByteArray("[SETTINGS]\nDataColsCCBX=0,1,\n") << false << true << "0,1,";
    }
    void columnChoiceAtStart()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, group);
        QFETCH(bool, phrase);
        QFETCH(QString, stored);
        Session s;
        if (!ini.isEmpty())
            WriteFileBytes(SoftIniFile, ini);
        TDataForm *f = s.Create();
        QCOMPARE(f->DataColsCCBX->GetChecked(0), group);
        QCOMPARE(f->DataColsCCBX->GetChecked(1), phrase);
        if (stored == QLatin1String("-"))
            QVERIFY(!QFile::exists(SoftIniFile));
        else
            QCOMPARE(IniReadString(SoftIniFile, "SETTINGS", "DataColsCCBX", "?"), stored);
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    void undecodableSettingsSurviveStartUp()
    {
        // A folder name stored in Latin-1 in a file read as UTF-8: the start
        // that stores the column choice rewrites the file, and must put the
        // name's bytes back as they were.
        Session s;
        const QByteArray latin1 = ReadFileBytes(TestData(QStringLiteral("ini/latin1-workingdir.ini")));
        WriteFileBytes(SoftIniFile, latin1);
        InitSharedState(s.Home.Path());
        TDataForm *f = s.Create();
        const QByteArray afterStart("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=/home/j\xF6rg/B\xFC" "cher/\nDataColsCCBX=1,1,\n\n"
                                    "[\xC4nderungen]\nTitel=Gr\xFC\xDF" "e\n\n");
        QCOMPARE(ReadFileBytes(SoftIniFile), afterStart);

        // The next start reads the same and writes nothing.
        delete DataForm;
        DataForm = nullptr;
        InitSharedState(s.Home.Path());
        f = s.Create();
        QCOMPARE(ReadFileBytes(SoftIniFile), afterStart);

        // A folder the user picks replaces the stored one; the rest stays.
        s.Dialogs.NextFileName(s.Home.Path() + QStringLiteral("/saved.txt"));
        f->SaveToTextFileMI->trigger();
        QCOMPARE(ReadFileBytes(SoftIniFile),
                 QByteArray("\xEF\xBB\xBF[SETTINGS]\nWorkingDir=") + QFile::encodeName(s.Home.Path())
                     + QByteArray("/\nDataColsCCBX=1,1,\n\n[\xC4nderungen]\nTitel=Gr\xFC\xDF" "e\n\n"));
    }

    void refusedDataFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("mark alone") << QByteArray("\xFF\xFE", 2);
        QTest::newRow("zero columns") << QByteArray("0,3\ncw 0,170\n");
        QTest::newRow("no digits") << QByteArray("abc\n0,1,x\n");
    }
    void refusedDataFile()
    {
        QFETCH(QByteArray, bytes);
        Session s;
        WriteFileBytes(s.DataFile(), bytes);
        TDataForm *f = s.Create();
        const QString path = QFileInfo(s.DataFile()).absoluteFilePath();
        // The refused file is moved aside at once, and the box says where.
        const QStringList kept = KeptDataFiles(s);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(s.Dialogs.Messages(), QStringList{"File contains no data or corrupt file " + path + ". It has been moved to \""
                                                   + kept.first() + "\" and is kept there."});
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
        QCOMPARE(f->DataGrid->RowCount(), 2);
        QCOMPARE(Entries(*f->DataGrid), QStringList{"|"});
        QCOMPARE(f->DataGrid->Cells(1, 0), QStringLiteral("Saved Searches"));
        QCOMPARE(ReadFileBytes(kept.first()), bytes);
        QVERIFY(!QFile::exists(s.DataFile()));

        // The next Add writes the list beside the kept file.
        f->WordEdit->setText("red shoes");
        f->AddWordBtnClick();
        QCOMPARE(FileEntries(s.DataFile()), QStringList{"|red shoes"});
        QCOMPARE(ReadFileBytes(kept.first()), bytes);
        QCOMPARE(s.Dialogs.Log.size(), 1);
    }

    void damagedListSurvivesTheNextWrites()
    {
        // A thousand entries whose count line was damaged: the rows are all
        // there, and they must still be there after Add and Ok.
        Session s;
        TGrid g;
        g.SetRowCount(1001);
        for (int row = 1; row <= 1000; ++row)
            g.SetCells(1, row, QStringLiteral("phrase %1").arg(row));
        const QString text = DecodeByBom(g.SaveToBytes()).Text;
        const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
        QCOMPARE(text.left(firstLineEnd), QStringLiteral("2,1001"));
        const QByteArray damaged = EncodeWithBom(QStringLiteral("x,3") + text.mid(firstLineEnd), TTextEncoding::Utf16LE);
        WriteFileBytes(s.DataFile(), damaged);

        TDataForm *f = s.Create();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        f->Show();
        f->WordEdit->setText("red shoes");
        f->AddWordBtnClick();
        f->OkBtnClick();
        QCOMPARE(FileEntries(s.DataFile()), QStringList{"|red shoes"});

        // The kept file is the damaged one, byte for byte; with its count
        // line mended it reads as the thousand entries.
        const QStringList kept = KeptDataFiles(s);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadFileBytes(kept.first()), damaged);
        TGrid mended;
        QVERIFY(mended.LoadFromBytes(EncodeWithBom(text, TTextEncoding::Utf16LE)));
        QCOMPARE(mended.AllRowCount(), 1000);
        QCOMPARE(mended.AllCells(1, 999), QStringLiteral("phrase 1000"));

        // The next damaged file is kept under a name of its own, also within
        // the same second; the earlier kept file stays as it was.
        WriteFileBytes(s.DataFile(), "x,3\n");
        delete DataForm;
        DataForm = nullptr;
        s.Create();
        const QStringList both = KeptDataFiles(s);
        QCOMPARE(both.size(), 2);
        QCOMPARE(ReadFileBytes(kept.first()), damaged);
        const QString second = both.at(both.first() == kept.first() ? 1 : 0);
        QCOMPARE(ReadFileBytes(second), QByteArray("x,3\n"));
    }

    void unreadableFileThatCannotBeMovedIsNotWrittenOver()
    {
        Session s;
        const QByteArray bytes("x,3\n0,1,garden\n1,1,rose seeds\n");
        WriteFileBytes(s.DataFile(), bytes);
        TFileHeldInPlace lock(s.Home.DataDir(), s.DataFile());
        if (!lock.Locked())
            QSKIP("the file cannot be held in place here");
        TDataForm *f = s.Create();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QVERIFY2(s.Dialogs.Log.first().Text.contains("could not be moved aside and is not written over"),
                 qPrintable(s.Dialogs.Log.first().Text));
        f->Show();

        // Add keeps the row in the list and says why nothing was saved; Ok
        // hands nothing back and the window stays open.
        f->WordEdit->setText("red shoes");
        f->AddWordBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 2);
        QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtError);
        QVERIFY2(s.Dialogs.Log.last().Text.contains("so the list is not saved over it"), qPrintable(s.Dialogs.Log.last().Text));
        QCOMPARE(Entries(*f->DataGrid), QStringList{"|red shoes"});
        f->OkBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 3);
        QVERIFY(f->isVisible());
        QVERIFY(s.HandedBack().isEmpty());
        QCOMPARE(ReadFileBytes(s.DataFile()), bytes);
        QVERIFY(KeptDataFiles(s).isEmpty());

        // Once it can be moved, the next Ok moves it, says where, and writes.
        // (Taking the superuser's immutable mark off changes the file's
        // status time, so the file counts as changed on disk: it is read
        // again, refused again, and the box is then an error box.)
        lock.Unlock();
        f->OkBtn->click();
        const QStringList kept = KeptDataFiles(s);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadFileBytes(kept.first()), bytes);
        QCOMPARE(s.Dialogs.Log.size(), 4);
        QVERIFY(s.Dialogs.Log.last().Type != TMsgDlgType::mtWarning);
        QVERIFY(s.Dialogs.Log.last().Text.contains(kept.first()));
        QCOMPARE(FileEntries(s.DataFile()), QStringList{"|red shoes"});
        QVERIFY(!f->isVisible());
    }

    // Two copies of the program on one data folder: each step is "a" or "b"
    // (the copy), then "+group|phrase" (Add), "-phrase" (the row deleted in
    // the list, nothing written) or "ok".
    void twoCopiesLoseNothing_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("file");
        QTest::newRow("each copy's addition") << QStringList{"a+|alpha one", "b+|beta two"}
                                              << QStringList{"g|one", "g|two", "|beta two", "|alpha one"};
        QTest::newRow("written on Ok") << QStringList{"a+|alpha one", "bok"}
                                       << QStringList{"g|one", "g|two", "|alpha one"};
        QTest::newRow("back and forth") << QStringList{"a+|alpha one", "b+|beta two", "a+|gamma", "bok"}
                                        << QStringList{"g|one", "g|two", "|beta two", "|alpha one", "|gamma"};
        QTest::newRow("this copy's deletion stays") << QStringList{"a-two", "b+|beta two", "aok"}
                                                    << QStringList{"g|one", "|beta two"};
        QTest::newRow("the other copy's deletion is undone") << QStringList{"b-two", "b+|beta two", "a+|alpha one"}
                                                             << QStringList{"g|one", "g|two", "|alpha one", "|beta two"};
        QTest::newRow("same entry in both, once") << QStringList{"a+g|three", "b+g|three"}
                                                  << QStringList{"g|one", "g|two", "g|three"};
        QTest::newRow("same phrase, other group") << QStringList{"a+x|three", "b+y|three"}
                                                  << QStringList{"g|one", "g|two", "y|three", "x|three"};
    }
    void twoCopiesLoseNothing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, file);
        Session s;
        TGrid g;
        g.SetRowCount(3);
        g.SetCells(0, 1, "g");
        g.SetCells(1, 1, "one");
        g.SetCells(0, 2, "g");
        g.SetCells(1, 2, "two");
        g.SaveToFile(s.DataFile());
        TDataForm *a = s.Create();
        // A second copy of the program's window, beside the global one.
        TDataForm *second = nullptr;
        std::unique_ptr<TDataForm> b(CreateFormLikeApplication(second));
        TDataForm *last = nullptr;
        for (const QString &step : steps) {
            TDataForm *f = step.startsWith('a') ? a : b.get();
            const QString what = step.mid(1);
            if (what.startsWith('+')) {
                const QStringList parts = what.mid(1).split('|');
                f->GroupEdit->setText(parts.at(0));
                f->WordEdit->setText(parts.at(1));
                f->AddWordBtnClick();
                last = f;
            } else if (what.startsWith('-')) {
                for (int row = 1; row < f->DataGrid->RowCount(); ++row)
                    if (f->DataGrid->Cells(1, row) == what.mid(1)) {
                        f->DataGrid->SelectRows(row, row);
                        f->WordDeleteSelectedMIClick();
                    }
            } else {
                f->WordEdit->setText("chosen");
                f->OkBtnClick();
                last = f;
            }
        }
        QCOMPARE(FileEntries(s.DataFile()), file);
        // The copy that wrote last shows what it wrote.
        QCOMPARE(Entries(*last->DataGrid), file);
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    // Two lists that together are more than a data file can hold: the other
    // copy's entries that this list lacks are kept in a file beside, and the
    // box says where.
    void otherCopysEntriesThatDoNotFitAreKeptAside()
    {
        const int most = int(kMaxGridCells / 2) - 1;
        Session s;
        WriteFileBytes(s.DataFile(),
                       EncodeWithBom(QStringLiteral("2,%1\n1,1,first\n").arg(most), TTextEncoding::Utf16LE));
        TDataForm *a = s.Create();
        TDataForm *second = nullptr;
        std::unique_ptr<TDataForm> b(CreateFormLikeApplication(second));
        QCOMPARE(b->DataGrid->AllRowCount(), most - 1);
        a->WordEdit->setText(QStringLiteral("alpha one"));
        a->AddWordBtnClick();
        s.Dialogs.Clear();
        b->WordEdit->setText(QStringLiteral("beta two"));
        b->AddWordBtnClick();
        QCOMPARE(s.Dialogs.Messages().size(), 1);
        QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtWarning);
        const QStringList kept = QDir(QFileInfo(s.DataFile()).path())
                                     .entryList({QFileInfo(s.DataFile()).fileName() + QStringLiteral(".other-copy-*")});
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QFileInfo(s.DataFile()).path() + QLatin1Char('/') + kept.first();
        QVERIFY2(s.Dialogs.Messages().first().contains(keptPath), qPrintable(s.Dialogs.Messages().first()));
        // The kept file holds the other copy's entry that this list lacks.
        QCOMPARE(FileEntries(keptPath), QStringList{"|alpha one"});
        TGrid written;
        written.LoadFromFile(s.DataFile());
        QCOMPARE(written.AllRowCount(), most);
        QCOMPARE(written.AllCells(1, most - 1), QStringLiteral("beta two"));
    }

    // Another program rewrote a three-column data file with rows of its
    // own, the last a group with a blank phrase, or with rows that share
    // their group and phrase and differ only in the third cell: the next Add
    // keeps every cell of them, in the list and in the file. A two-column
    // list takes the file's third column. A row this window deleted stays
    // out, and its twin in the third cell, which the other program added,
    // comes in.
    void anotherWritersRowsComeInWhole_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QStringList>>("start");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QList<QStringList>>("theirs");
        QTest::addColumn<QList<QStringList>>("taken");
        const QList<QStringList> start{{"g", "one", "x1"}};
        const QList<QStringList> own{{"a", "new1", "c1"}, {"", "new2", "c2"}, {"h", "", "c3"}};
        const QList<QStringList> pairs{{"g", "p", "x1"}, {"g", "p", "x2"}, {"", "", "y1"},
                                       {"", "", "y2"}, {"h", "", "z1"}, {"h", "", "z2"}};
        for (int columns : {3, 2}) {
            QTest::addRow("their own rows, %d columns", columns) << columns << start << 0 << own << own;
            QTest::addRow("rows that differ only in the third cell, %d columns", columns)
                << columns << start << 0 << pairs << pairs;
        }
        QTest::newRow("a deleted row's twin in the third cell")
            << 3 << QList<QStringList>{{"g", "one", "x1"}, {"g", "p", "x1"}} << 2
            << QList<QStringList>{{"g", "p", "x2"}} << QList<QStringList>{{"g", "p", "x2"}};
    }
    void anotherWritersRowsComeInWhole()
    {
        QFETCH(int, columns);
        QFETCH(QList<QStringList>, start);
        QFETCH(int, deleted);
        QFETCH(QList<QStringList>, theirs);
        QFETCH(QList<QStringList>, taken);
        auto fileOf = [&](const QList<QStringList> &rows, int cols) {
            TGridData g;
            g.SetColumnCount(cols);
            g.SetRowCount(1);
            for (const QStringList &row : rows)
                g.AppendRow(row);
            return g.SaveToBytes(TGridRows::All);
        };
        Session s;
        WriteFileBytes(s.DataFile(), fileOf(start, columns));
        TDataForm *f = s.Create();
        QCOMPARE(f->DataGrid->ColumnCount(), columns);
        // The other program read the file as this window did, and wrote it
        // again in three columns with its rows added.
        QList<QStringList> read;
        for (const QStringList &row : start)
            read << row.mid(0, columns) + QStringList(3 - columns, QString());
        QList<QStringList> expected = read;
        if (deleted > 0) {
            expected.removeAt(deleted - 1);
            f->DataGrid->SelectRows(deleted, deleted);
            f->WordDeleteSelectedMIClick();
        }
        WriteFileBytes(s.DataFile(), fileOf(read + theirs, 3));
        f->WordEdit->setText(QStringLiteral("red shoes"));
        f->AddWordBtnClick();
        QVERIFY(s.Dialogs.Log.isEmpty());

        expected << QStringList{"", "red shoes", ""};
        expected += taken;
        TGrid written;
        written.LoadFromFile(s.DataFile());
        for (const TGrid *g : std::initializer_list<const TGrid *>{&written, f->DataGrid}) {
            QCOMPARE(g->ColumnCount(), 3);
            QList<QStringList> rows;
            for (int i = 0; i < g->AllRowCount(); ++i)
                rows << QStringList{g->AllCells(0, i), g->AllCells(1, i), g->AllCells(2, i)};
            QCOMPARE(rows, expected);
        }
    }

    // Another program's rows taken in on Ok by a window whose list holds a
    // single row with a blank phrase: a row of blanks is no entry and the
    // first row fills it; a group or a third cell beside the blank phrase is
    // an entry and stays. Rows with blank phrases that come in are each
    // kept.
    void rowsTakenInKeepTheListsOnlyRow_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QList<QStringList>>("theirs");
        QTest::addColumn<QList<QStringList>>("expected");
        const QList<QStringList> theirs{{"h", "", "z1"}, {"h", "", "z2"}, {"a", "new1", "c1"}};
        QTest::newRow("a row of blanks") << QStringList{" ", "", ""} << theirs << theirs;
        QTest::newRow("a group and a blank phrase")
            << QStringList{"g", "", ""} << theirs << QList<QStringList>{{"g", "", ""}} + theirs;
        QTest::newRow("a third cell beside a blank phrase")
            << QStringList{"", "", "x"} << theirs << QList<QStringList>{{"", "", "x"}} + theirs;
    }
    void rowsTakenInKeepTheListsOnlyRow()
    {
        QFETCH(QStringList, start);
        QFETCH(QList<QStringList>, theirs);
        QFETCH(QList<QStringList>, expected);
        auto fileOf = [&](const QList<QStringList> &rows) {
            TGridData g;
            g.SetColumnCount(3);
            g.SetRowCount(1);
            for (const QStringList &row : rows)
                g.AppendRow(row);
            return g.SaveToBytes(TGridRows::All);
        };
        Session s;
        WriteFileBytes(s.DataFile(), fileOf({start}));
        TDataForm *f = s.Create();
        QCOMPARE(f->DataGrid->AllRowCount(), 1);
        WriteFileBytes(s.DataFile(), fileOf(QList<QStringList>{start} + theirs));
        f->WordEdit->setText(QStringLiteral("chosen"));
        f->OkBtnClick();
        QVERIFY(s.Dialogs.Log.isEmpty());

        TGrid written;
        written.LoadFromFile(s.DataFile());
        for (const TGrid *g : std::initializer_list<const TGrid *>{&written, f->DataGrid}) {
            QList<QStringList> rows;
            for (int i = 0; i < g->AllRowCount(); ++i)
                rows << QStringList{g->AllCells(0, i), g->AllCells(1, i), g->AllCells(2, i)};
            QCOMPARE(rows, expected);
        }
    }

    // A backup restored over the data file while the window runs, by
    // another program: copied in place (cp), copied in place with its
    // modification time set back (cp, then touch -r: the same size and time
    // as the file it replaced), or renamed over it (mv). The next Add or Ok
    // keeps every restored entry beside this window's own.
    void backupRestoredWhileRunningIsKept_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("add");
        for (const char *how : {"copied in place", "copied in place, time set back", "renamed over it"}) {
            QTest::addRow("%s, then Add", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, then Ok", how) << QString::fromLatin1(how) << false;
        }
    }
    void backupRestoredWhileRunningIsKept()
    {
        QFETCH(QString, how);
        QFETCH(bool, add);
        auto listOf = [](const QString &stem) {
            QStringList entries{"g|one", "g|two"};
            for (int i = 1; i <= 5; ++i)
                entries << QStringLiteral("|%1 %2").arg(stem).arg(i);
            return entries;
        };
        // The running list and the backup: the same size in the file.
        const QStringList current = listOf(QStringLiteral("now"));
        const QStringList backup = listOf(QStringLiteral("old"));
        Session s;
        WriteFileBytes(s.DataFile(), GridFileOf(current));
        TDataForm *f = s.Create();
        const QByteArray backupBytes = GridFileOf(backup);
        QCOMPARE(backupBytes.size(), ReadFileBytes(s.DataFile()).size());

        const QByteArray path = QFile::encodeName(s.DataFile());
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        if (how.startsWith(QLatin1String("copied"))) {
            QFile file(s.DataFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(backupBytes), backupBytes.size());
            file.close();
            if (how.endsWith(QLatin1String("set back"))) {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
            }
        } else {
            const QString restored = s.DataFile() + QStringLiteral(".restored");
            WriteFileBytes(restored, backupBytes);
            QVERIFY(QFile::rename(s.DataFile(), s.DataFile() + QStringLiteral(".gone")));
            QVERIFY(QFile::rename(restored, s.DataFile()));
        }

        QStringList expected = current;
        if (add) {
            f->WordEdit->setText(QStringLiteral("red shoes"));
            f->AddWordBtnClick();
            expected << QStringLiteral("|red shoes");
        } else {
            f->WordEdit->setText(QStringLiteral("chosen"));
            f->OkBtnClick();
        }
        expected << backup.mid(2);
        QCOMPARE(FileEntries(s.DataFile()), expected);
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    // Two copies whose lists together are more than a data file can hold
    // (1 024 columns: 9 764 entries at most), each only picking a phrase
    // with Ok, six times in turn: each copy keeps the other's entries aside
    // once, and every entry of both lists is in a file.
    void copiesPastTheLimitKeepEachOthersEntriesAsideOnce()
    {
        auto listOf = [](const QString &stem, int count) {
            TGridData g;
            g.SetColumnCount(kMaxGridColumns);
            g.SetRowCount(1 + count);
            for (int row = 1; row <= count; ++row)
                g.SetCells(1, row, QStringLiteral("%1 %2").arg(stem).arg(row));
            return g.SaveToBytes();
        };
        Session s;
        // Copy b started with its own list in the file, then copy a.
        WriteFileBytes(s.DataFile(), listOf(QStringLiteral("beta"), 5000));
        TDataForm *second = nullptr;
        std::unique_ptr<TDataForm> b(CreateFormLikeApplication(second));
        WriteFileBytes(s.DataFile(), listOf(QStringLiteral("alpha"), 5000));
        TDataForm *a = s.Create();
        QCOMPARE(a->DataGrid->ColumnCount(), kMaxGridColumns);
        for (int i = 0; i < 6; ++i) {
            TDataForm *f = i % 2 == 0 ? a : b.get();
            f->WordEdit->setText(QStringLiteral("chosen"));
            f->OkBtnClick();
        }
        const QFileInfo data(s.DataFile());
        const QStringList kept =
            QDir(data.absolutePath()).entryList({data.fileName() + QStringLiteral(".other-copy-*")}, QDir::Files);
        QVERIFY2(kept.size() <= 2, qPrintable(kept.join(QLatin1Char(' '))));
        QSet<QString> onDisk;
        for (const QString &name : kept + QStringList{data.fileName()})
            for (const QString &e : FileEntries(data.absolutePath() + QLatin1Char('/') + name))
                onDisk.insert(e);
        for (const TDataForm *f : std::initializer_list<const TDataForm *>{a, b.get()})
            for (const QString &e : Entries(*f->DataGrid))
                QVERIFY2(onDisk.contains(e), qPrintable(e));
        QCOMPARE(s.Dialogs.Log.size(), 2);
    }

    void otherCopysEntriesReachAFilteredList()
    {
        Session s;
        TDataForm *a = s.Create();
        // A second copy of the program's window, beside the global one.
        TDataForm *second = nullptr;
        std::unique_ptr<TDataForm> b(CreateFormLikeApplication(second));
        a->WordEdit->setText("alpha one");
        a->AddWordBtnClick();
        // b filters its list down to one entry, then adds.
        b->SearchBtnClick();
        b->DataColsCCBX->CheckAll();
        b->SearchEdit->setText("shipping");
        QCOMPARE(b->DataGrid->RowCount(), 2);
        b->WordEdit->setText("beta two");
        b->AddWordBtnClick();
        const QStringList expected = DefaultEntries() << "|beta two" << "|alpha one";
        QCOMPARE(FileEntries(s.DataFile()), expected);
        QCOMPARE(Entries(*b->DataGrid), expected);
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    void fileDamagedByAnotherProgramIsKeptBeforeTheWrite()
    {
        Session s;
        TDataForm *f = s.Create();
        WriteFileBytes(s.DataFile(), "x,3\n");
        f->WordEdit->setText("red shoes");
        f->AddWordBtnClick();
        const QStringList kept = KeptDataFiles(s);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadFileBytes(kept.first()), QByteArray("x,3\n"));
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QVERIFY(s.Dialogs.Log.first().Text.contains(kept.first()));
        QCOMPARE(FileEntries(s.DataFile()), DefaultEntries() << "|red shoes");
    }

    void dataFileReadAtStart()
    {
        Session s;
        TGrid g;
        g.SetColumnWidth(0, 203);
        g.SetColumnWidth(1, 290);
        g.SetRowCount(3);
        g.SetCells(0, 1, "garden");
        g.SetCells(1, 1, "rose seeds");
        g.SetCells(1, 2, "hats, blue");
        g.SaveToFile(s.DataFile());
        TDataForm *f = s.Create();
        QCOMPARE(Entries(*f->DataGrid), (QStringList{"garden|rose seeds", "|hats, blue"}));
        QCOMPARE(f->DataGrid->ColumnWidth(0), 203.0f);
        QCOMPARE(f->DataGrid->Cells(0, 0), QStringLiteral("Group"));
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    void add_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("warning");
        const QStringList two{"g|red shoes", "|blue hats"};
        QTest::newRow("empty grid") << QStringList() << "  garden " << " rose seeds\t" << QStringList{"garden|rose seeds"}
                                    << "";
        QTest::newRow("full grid") << two << "" << "green" << (two + QStringList{"|green"}) << "";
        QTest::newRow("blank phrase") << two << "g" << "  \t" << two << "Enter a search phrase";
        QTest::newRow("same phrase with blanks") << two << "" << " red shoes " << two
                                                 << "That search phrase has already been saved";
        QTest::newRow("other case") << two << "" << "Red Shoes" << (two + QStringList{"|Red Shoes"}) << "";
    }
    void add()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, group);
        QFETCH(QString, phrase);
        QFETCH(QStringList, after);
        QFETCH(QString, warning);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, before);
        f->SaveDataFile();
        s.Dialogs.Clear();
        f->GroupEdit->setText(group);
        f->WordEdit->setText(phrase);
        f->AddWordBtn->click();
        QCOMPARE(Entries(*f->DataGrid), after.isEmpty() ? QStringList{"|"} : after);
        QCOMPARE(FileEntries(s.DataFile()), after.isEmpty() ? QStringList{"|"} : after);
        QCOMPARE(s.Dialogs.Messages(), warning.isEmpty() ? QStringList() : QStringList{warning});
        // Both fields keep their texts.
        QCOMPARE(f->GroupEdit->text(), group);
        QCOMPARE(f->WordEdit->text(), phrase);
    }

    void returnKeyAdds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("adds");
        QTest::newRow("phrase field") << "WordEdit" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("group field") << "GroupEdit" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("group field, shift") << "GroupEdit" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
        QTest::newRow("keypad enter") << "WordEdit" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("other key") << "WordEdit" << int(Qt::Key_A) << int(Qt::NoModifier) << false;
        QTest::newRow("tab") << "GroupEdit" << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
    }
    void returnKeyAdds()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, adds);
        Session s;
        TDataForm *f = s.Create();
        f->SetDataGrid();
        f->GroupEdit->setText("g");
        f->WordEdit->setText("p");
        TypeKey(f->findChild<QLineEdit *>(field), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(Entries(*f->DataGrid), adds ? QStringList{"g|p"} : QStringList{"|"});
    }

    // Return in a field whose Add warns: the user closes the warning box
    // with Return, whose release then reaches the field. That release is not
    // a Return typed in the field: the box does not come back.
    void returnThatClosedTheWarningAddsNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("warning");
        QTest::newRow("saved phrase, phrase field")
            << "WordEdit" << "red shoes" << "That search phrase has already been saved";
        QTest::newRow("saved phrase, group field")
            << "GroupEdit" << "red shoes" << "That search phrase has already been saved";
        QTest::newRow("blank phrase") << "WordEdit" << " " << "Enter a search phrase";
    }
    void returnThatClosedTheWarningAddsNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, phrase);
        QFETCH(QString, warning);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, {"g|red shoes"});
        s.Dialogs.Clear();
        f->WordEdit->setText(phrase);
        QLineEdit *edit = f->findChild<QLineEdit *>(field);
        TypeKey(edit, Qt::Key_Return);
        QCOMPARE(s.Dialogs.Messages(), QStringList{warning});
        QTest::keyRelease(edit, Qt::Key_Return);   // the box's Return
        QCOMPARE(s.Dialogs.Messages(), QStringList{warning});
        // A Return typed in the field again warns again.
        TypeKey(edit, Qt::Key_Return);
        QCOMPARE(s.Dialogs.Messages(), (QStringList{warning, warning}));
        QCOMPARE(Entries(*f->DataGrid), QStringList{"g|red shoes"});
    }

    void okHandsBack_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("phrase field") << "SEARCH" << "SEARCH=red shoes";
        QTest::newRow("site field") << "SITE" << "SITE=red shoes";
        QTest::newRow("not set") << "" << "SITE=red shoes";
    }
    void okHandsBack()
    {
        QFETCH(QString, which);
        QFETCH(QString, expected);
        Session s;
        TDataForm *f = s.Create();
        QFile::remove(s.DataFile());
        whichButton = which;
        f->Show();
        f->WordEdit->setText("  red shoes ");
        f->OkBtn->click();
        QCOMPARE(s.HandedBack(), QStringList{expected});
        QVERIFY(!f->isVisible());
        // Written even though the list did not change; nothing was added.
        QCOMPARE(FileEntries(s.DataFile()), DefaultEntries());
        QCOMPARE(whichButton, which);
    }

    void okWithoutPhraseStaysOpen()
    {
        Session s;
        TDataForm *f = s.Create();
        QFile::remove(s.DataFile());
        f->Show();
        f->WordEdit->setText(" \t ");
        f->OkBtn->click();
        QCOMPARE(s.Dialogs.Messages(), QStringList{"Enter a search phrase, or double-click one in the list"});
        QVERIFY(f->isVisible());
        QVERIFY(s.HandedBack().isEmpty());
        QVERIFY(!QFile::exists(s.DataFile()));
    }

    void cancelWritesNothing()
    {
        Session s;
        TDataForm *f = s.Create();
        QFile::remove(s.DataFile());
        f->Show();
        f->WordEdit->setText("red");
        f->CloseBtn->click();
        QVERIFY(!f->isVisible());
        QVERIFY(s.HandedBack().isEmpty());
        QVERIFY(!QFile::exists(s.DataFile()));
    }

    void listButtonsOpenModally_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("phrase field") << "SEARCH" << "  red shoes " << "red shoes";
        QTest::newRow("site field, blank") << "SITE" << " \t" << "";
    }
    void listButtonsOpenModally()
    {
        QFETCH(QString, which);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        Session s;
        TDataForm *f = s.Create();
        MainForm->SetBounds(101, 40, MainForm->Width(), MainForm->Height());
        QVERIFY(MainForm->Width() % 2 == 1);
        f->GroupEdit->setText("kept");
        f->WordEdit->setText("old");
        QString seenPhrase;
        QString seenWhich;
        QPoint seenPos;
        bool modal = false;
        QTimer::singleShot(0, f, [&] {
            seenPhrase = f->WordEdit->text();
            seenWhich = whichButton;
            seenPos = QPoint(f->Left(), f->Top());
            modal = f->IsModal();
            f->CloseBtn->click();
        });
        ShowSavedSearchesFor(which, field);
        QVERIFY(modal);
        QCOMPARE(seenPhrase, shown);
        QCOMPARE(seenWhich, which);
        QCOMPARE(f->GroupEdit->text(), QStringLiteral("kept"));
        // Centred over the main window, halves by whole-number division.
        QCOMPARE(seenPos, QPoint(MainForm->Left() + MainForm->Width() / 2 - f->Width() / 2,
                                 MainForm->Top() + MainForm->Height() / 2 - f->Height() / 2));
        QVERIFY(!f->isVisible());
        QCOMPARE(whichButton, which);
    }

    void okEndsModalShowing()
    {
        Session s;
        TDataForm *f = s.Create();
        QTimer::singleShot(0, f, [&] {
            f->WordEdit->setText("free shipping");
            f->OkBtn->click();
        });
        ShowSavedSearchesFor("SITE", "x");
        QCOMPARE(s.HandedBack(), QStringList{"SITE=free shipping"});
        QVERIFY(!f->isVisible());
    }

    void doubleClick_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("where");   // "row1", "header", "below"
        QTest::addColumn<QStringList>("handedBack");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("open");
        const QStringList two{"g|red shoes", "|blue hats"};
        QTest::newRow("data row") << two << "row2" << QStringList{"SEARCH=blue hats"} << QStringList() << false;
        QTest::newRow("blank row") << QStringList() << "row1" << QStringList()
                                   << QStringList{"Enter a search phrase, or double-click one in the list"} << true;
        QTest::newRow("header row") << two << "header" << QStringList() << QStringList() << true;
        QTest::newRow("outside the cells") << two << "below" << QStringList() << QStringList() << true;
        // A phrase longer than a field holds came from a data file: handing
        // back its start would search for something else.
        const QString most(kMaxFieldLength, QLatin1Char('x'));
        QTest::newRow("phrase longer than a field") << QStringList{"|" + most + "y", "|blue hats"} << "row1" << QStringList()
                                                    << QStringList{kTooLongToHandBack} << true;
        QTest::newRow("as long as a field, blanks around") << QStringList{"| \t" + most + "  "} << "row1"
                                                          << QStringList{"SEARCH=" + most} << QStringList() << false;
    }
    void doubleClick()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, where);
        QFETCH(QStringList, handedBack);
        QFETCH(QStringList, messages);
        QFETCH(bool, open);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, entries);
        whichButton = "SEARCH";
        f->Show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->WordEdit->setText("typed");
        QTableView *view = f->DataGrid->View();
        if (where == QLatin1String("header")) {
            QHeaderView *hh = view->horizontalHeader();
            DoubleClickAt(hh, QPoint(hh->sectionPosition(1) + 10, hh->height() / 2));
        } else if (where == QLatin1String("below")) {
            DoubleClickAt(view->viewport(), QPoint(20, view->viewport()->height() - 3));
        } else {
            const int row = where.mid(3).toInt();
            const QRect r = view->visualRect(f->DataGrid->Model()->index(row - 1, 0));
            DoubleClickAt(view->viewport(), r.center());
        }
        QCOMPARE(s.HandedBack(), handedBack);
        QCOMPARE(s.Dialogs.Messages(), messages);
        QCOMPARE(f->isVisible(), open);
        if (where == QLatin1String("header") || where == QLatin1String("below"))
            QCOMPARE(f->WordEdit->text(), QStringLiteral("typed"));
    }

    // Ok after a click on a phrase longer than the phrase field holds: the
    // field has cut it, and that start is not handed back; a phrase typed
    // or picked afterwards is. The data file keeps the phrase whole.
    void okAfterPickingAPhraseTooLong_data()
    {
        QTest::addColumn<QString>("then");   // "", "type", "pick"
        QTest::addColumn<QStringList>("handedBack");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("at once") << "" << QStringList() << QStringList{kTooLongToHandBack};
        QTest::newRow("after typing") << "type" << QStringList{"SEARCH=xxy"} << QStringList();
        QTest::newRow("after picking another") << "pick" << QStringList{"SEARCH=blue hats"} << QStringList();
    }
    void okAfterPickingAPhraseTooLong()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, handedBack);
        QFETCH(QStringList, messages);
        Session s;
        TDataForm *f = s.Create();
        const QString tooLong = QString(kMaxFieldLength, QLatin1Char('x')) + QStringLiteral("yz");
        Fill(f, {"|" + tooLong, "|blue hats"});
        const QByteArray dataFile = ReadFileBytes(s.DataFile());
        whichButton = "SEARCH";
        f->Show();
        f->DataGridCellClick(1, 1);
        QCOMPARE(f->WordEdit->text(), tooLong.left(kMaxFieldLength));
        if (then == QLatin1String("type")) {
            f->WordEdit->setText("xx");
            QTest::keyClick(f->WordEdit, Qt::Key_Y);
        } else if (then == QLatin1String("pick")) {
            f->DataGridCellClick(1, 2);
        }
        f->OkBtn->click();
        QCOMPARE(s.HandedBack(), handedBack);
        QCOMPARE(s.Dialogs.Messages(), messages);
        QCOMPARE(f->isVisible(), handedBack.isEmpty());
        if (handedBack.isEmpty())
            QCOMPARE(ReadFileBytes(s.DataFile()), dataFile);
        else
            QCOMPARE(FileEntries(s.DataFile()), (QStringList{"|" + tooLong, "|blue hats"}));
    }

    // Add with the cut start of a picked phrase in the field adds nothing.
    void addAfterPickingAPhraseTooLongAddsNothing()
    {
        Session s;
        TDataForm *f = s.Create();
        const QString tooLong = QString(kMaxFieldLength, QLatin1Char('x')) + QStringLiteral("yz");
        Fill(f, {"|" + tooLong});
        f->DataGridCellClick(1, 1);
        f->AddWordBtnClick();
        QCOMPARE(Entries(*f->DataGrid), QStringList{"|" + tooLong});
        QCOMPARE(s.Dialogs.Messages(), QStringList{kTooLongToHandBack});
    }

    void pickingARow()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, {"garden| rose seeds ", "|blue hats"});
        f->GroupEdit->setText("earlier");
        f->DataGridCellClick(1, 2);
        QCOMPARE(f->GroupEdit->text(), QStringLiteral("earlier"));
        QCOMPARE(f->WordEdit->text(), QStringLiteral("blue hats"));
        f->WordEdit->setText("new phrase");
        f->AddWordBtnClick();
        QCOMPARE(Entries(*f->DataGrid).last(), QStringLiteral("earlier|new phrase"));
        f->DataGridCellClick(0, 1);
        QCOMPARE(f->GroupEdit->text(), QStringLiteral("garden"));
        QCOMPARE(f->WordEdit->text(), QStringLiteral("rose seeds"));
    }

    void fileButtonOpensMenuBelowIt()
    {
        Session s;
        TDataForm *f = s.Create();
        MainForm->SetBounds(300, 100, 801, 600);
        f->Show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTest::mouseRelease(f->FileBtn, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(f->FilePopup->isVisible());
        // The menu's corner is put at the button's bottom-left corner; the
        // small test screen may push it up to fit.
        const QPoint corner = f->FileBtn->mapToGlobal(QPoint(0, f->FileBtn->height()));
        QCOMPARE(f->FilePopup->x(), corner.x());
        QVERIFY(f->FilePopup->y() <= corner.y());
        f->FilePopup->hide();
    }

    void rightClickOpensGridMenu()
    {
        Session s;
        TDataForm *f = s.Create();
        MainForm->SetBounds(300, 100, MainForm->Width(), MainForm->Height());
        f->Show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QWidget *vp = f->DataGrid->View()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 10), vp->mapToGlobal(QPoint(30, 10)));
        QApplication::sendEvent(vp, &event);
        QVERIFY(f->DataGridPopup->isVisible());
        f->DataGridPopup->hide();
    }

    void loadDefaultsMerges()
    {
        Session s;
        TDataForm *f = s.Create();
        const QStringList all = Entries(*f->DataGrid);
        f->LoadDefaultsMIClick();
        QCOMPARE(Entries(*f->DataGrid), all);
        Fill(f, {"x|" + SplitDefaultEntry(defaultSaved->at(3)).Phrase, "|mine"});
        *defaultSaved << QStringLiteral("  no group here ");
        f->LoadDefaults();
        QStringList expected{"x|" + SplitDefaultEntry(defaultSaved->at(3)).Phrase, "|mine"};
        const QStringList defaults = DefaultEntries();
        for (int i = 0; i < defaults.size(); ++i)
            if (i != 3)
                expected << defaults.at(i);
        QCOMPARE(Entries(*f->DataGrid), expected);
        QCOMPARE(expected.last(), QStringLiteral("|no group here"));
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    // The list grows only as far as its data file can hold and read back:
    // past that, Add, "Load defaults" and "Load from data file" warn and
    // change nothing; up to it, the list is written and read back whole.
    void listGrowsOnlyToWhatItsFileHolds_data()
    {
        QTest::addColumn<QString>("dataFile");   // empty: none, the defaults are merged
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("loaded");     // the file "Load from data file" reads
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("refused");
        const int most = int(kMaxGridCells / 2) - 1;
        const QString full = QStringLiteral("2,%1\n1,1,first\n").arg(most + 1);
        const QString nearlyFull = QStringLiteral("2,%1\n1,1,first\n").arg(most);
        QTest::newRow("Add to a full list") << full << "add" << "" << most << true;
        QTest::newRow("Add the last entry that fits") << nearlyFull << "add" << "" << most << false;
        QTest::newRow("Load defaults into a full list") << full << "defaults" << "" << most << true;
        QTest::newRow("Load defaults up to the limit")
            << QStringLiteral("2,%1\n1,1,first\n").arg(most + 1 - 34) << "defaults" << "" << most << false;
        QTest::newRow("Load a file past the limit") << "" << "load" << QStringLiteral("2,%1\n1,1,x\n").arg(most) << 34
                                                    << true;
        QTest::newRow("Load a file up to the limit") << "2,3\n1,1,a\n1,2,b\n" << "load"
                                                     << QStringLiteral("2,%1\n1,%2,last\n").arg(most - 1).arg(most - 2)
                                                     << most << false;
    }
    void listGrowsOnlyToWhatItsFileHolds()
    {
        QFETCH(QString, dataFile);
        QFETCH(QString, action);
        QFETCH(QString, loaded);
        QFETCH(int, entries);
        QFETCH(bool, refused);
        Session s;
        if (!dataFile.isEmpty())
            WriteFileBytes(s.DataFile(), EncodeWithBom(dataFile, TTextEncoding::Utf16LE));
        TDataForm *f = s.Create();
        const QByteArray fileBefore = ReadFileBytes(s.DataFile());
        const int before = f->DataGrid->AllRowCount();
        const QString lastBefore = f->DataGrid->AllCells(1, before - 1);
        const QString dir = WorkingDir;
        s.Dialogs.Clear();
        if (action == QLatin1String("add")) {
            f->WordEdit->setText(QStringLiteral("new phrase"));
            f->AddWordBtn->click();
        } else if (action == QLatin1String("defaults")) {
            f->LoadDefaultsMI->trigger();
        } else {
            const QString path = s.Home.Path() + QStringLiteral("/list.qbrs");
            WriteFileBytes(path, EncodeWithBom(loaded, TTextEncoding::Utf16LE));
            s.Dialogs.NextFileName(path);
            f->LoadFromDataFileMI->trigger();
        }
        QVERIFY2(refused || s.Dialogs.Messages().isEmpty(), qPrintable(s.Dialogs.Messages().join('\n')));
        QCOMPARE(f->DataGrid->AllRowCount(), entries);
        if (refused) {
            QCOMPARE(s.Dialogs.Messages(),
                     QStringList{QStringLiteral("The list has no room for more saved searches: it holds at most %1")
                                     .arg(kMaxGridCells / 2 - 1)});
            QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtWarning);
            QCOMPARE(f->DataGrid->AllCells(1, entries - 1), lastBefore);
            QCOMPARE(ReadFileBytes(s.DataFile()), fileBefore);
            QCOMPARE(WorkingDir, dir);
            return;
        }
        QVERIFY(entries > before);
        // What the list holds, its data file holds and reads back.
        f->WordEdit->setText(QStringLiteral("first"));
        f->OkBtnClick();
        QVERIFY(s.Dialogs.Messages().isEmpty());
        TGrid back;
        back.LoadFromFile(s.DataFile());
        QCOMPARE(back.AllRowCount(), entries);
        QCOMPARE(back.AllCells(1, entries - 1), f->DataGrid->AllCells(1, entries - 1));
        QVERIFY(!back.AllCells(1, entries - 1).isEmpty());
    }

    void writeFailures()
    {
        Session s;
        TDataForm *f = s.Create();
        const QString realFile = s.DataFile();
        const QByteArray before = ReadFileBytes(realFile);
        SearchesDataFile = s.Home.Path() + QStringLiteral("/missing/searchesdata.qbrd");
        f->Show();
        f->WordEdit->setText("red shoes");
        f->AddWordBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
        QVERIFY(s.Dialogs.Log.first().Text.contains(SearchesDataFile));
        QCOMPARE(Entries(*f->DataGrid).last(), QStringLiteral("|red shoes"));

        f->OkBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 2);
        QVERIFY(s.HandedBack().isEmpty());
        QVERIFY(f->isVisible());
        QVERIFY(!QFile::exists(SearchesDataFile));
        QCOMPARE(ReadFileBytes(realFile), before);
    }

    // Something else than a file at the data file's name, in place or
    // behind a link, put there while the window runs: Add and Ok leave it as
    // it is and say where and why, and the list keeps its new entry.
    void saveOverWhatIsNoFileIsRefused_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("link");
        QTest::newRow("a named pipe") << false << false;
        QTest::newRow("a link to a named pipe") << false << true;
        QTest::newRow("a device") << true << false;
        QTest::newRow("a link to a device") << true << true;
    }
    void saveOverWhatIsNoFileIsRefused()
    {
        QFETCH(bool, device);
        QFETCH(bool, link);
        Session s;
        TDataForm *f = s.Create();
        const QString node = link ? s.Home.Path() + QStringLiteral("/node") : s.DataFile();
        QVERIFY(QFile::remove(s.DataFile()));
        const QByteArray name = QFile::encodeName(node);
        if (!device)
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)   // a copy of /dev/zero
            QSKIP("no device can be made here (mknod needs the superuser)");
        if (link)
            QVERIFY(QFile::link(node, s.DataFile()));

        f->Show();
        f->WordEdit->setText(QStringLiteral("red shoes"));
        f->AddWordBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
        const QString text = s.Dialogs.Log.first().Text;
        QVERIFY2(text.contains(s.DataFile()) && text.contains(QStringLiteral("not a regular file")), qPrintable(text));
        QCOMPARE(Entries(*f->DataGrid).last(), QStringLiteral("|red shoes"));
        f->OkBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 2);
        QVERIFY(f->isVisible());
        struct stat st {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        QVERIFY(device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
        QCOMPARE(QFileInfo(s.DataFile()).isSymLink(), link);
    }

    // A chain of links at the data file's name, there at start or put in
    // while the window runs, ending in a data file or in a device: one link
    // more than the system follows is refused at start and at each save
    // with the system's reason, the file at the end untouched and the list
    // kept (neither taken for missing nor written over with the default
    // list); as many as the system follows are followed to the end, which
    // is written, or, when it is a device, named in the box.
    void linkChainAtTheDataFile_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("41 links to the data file, at start") << 41 << false << true;
        QTest::newRow("41 links to a device, at start") << 41 << true << true;
        QTest::newRow("41 links to the data file, put in while running") << 41 << false << false;
        QTest::newRow("41 links to a device, put in while running") << 41 << true << false;
        QTest::newRow("40 links to the data file, put in while running") << 40 << false << false;
        QTest::newRow("40 links to a device: the box names the device") << 40 << true << false;
    }
    void linkChainAtTheDataFile()
    {
        QFETCH(int, links);
        QFETCH(bool, device);
        QFETCH(bool, atStart);
        Session s;
        const QString chain = s.Home.Path() + QStringLiteral("/chain");
        QVERIFY(QDir().mkpath(chain));
        const QString end = chain + QStringLiteral("/end");
        const QStringList theirs{"g|kept one", "g|kept two"};
        auto placeChain = [&] {
            if (!device)
                WriteFileBytes(end, GridFileOf(theirs));
            else if (::mknod(QFile::encodeName(end).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                return false;   // a copy of /dev/zero, made only by the superuser
            return MakeLinkChain(s.DataFile(), links, end, chain);
        };
        TDataForm *f = nullptr;
        if (atStart) {
            QVERIFY(QDir().mkpath(s.Home.DataDir()));
            if (!placeChain())
                QSKIP("no device can be made here (mknod needs the superuser)");
            f = s.Create();
        } else {
            f = s.Create();
            QVERIFY(QFile::remove(s.DataFile()));
            if (!placeChain())
                QSKIP("no device can be made here (mknod needs the superuser)");
        }
        const QByteArray endBefore = device ? QByteArray() : ReadFileBytes(end);
        const QString reason = SystemReason(ELOOP);
        if (atStart) {
            QCOMPARE(s.Dialogs.Log.size(), 1);
            QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
            const QString text = s.Dialogs.Log.first().Text;
            QVERIFY2(text.contains(s.DataFile()) && text.contains(reason), qPrintable(text));
            QCOMPARE(Entries(*f->DataGrid), QStringList{"|"});
        }
        const qsizetype boxes = s.Dialogs.Log.size();
        const QStringList listBefore = Entries(*f->DataGrid);

        f->Show();
        f->WordEdit->setText(QStringLiteral("red shoes"));
        f->AddWordBtn->click();
        if (links > 40 || device) {
            QCOMPARE(s.Dialogs.Log.size(), boxes + 1);
            QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtError);
            const QString text = s.Dialogs.Log.last().Text;
            const QString why = links > 40
                ? reason
                : QStringLiteral("It is a link to \"%1\", which is not a regular file").arg(end);
            QVERIFY2(text.contains(s.DataFile()) && text.contains(why), qPrintable(text));
            QCOMPARE(Entries(*f->DataGrid), listBefore.size() == 1 && listBefore.first() == QLatin1String("|")
                                                ? QStringList{"|red shoes"}
                                                : listBefore + QStringList{"|red shoes"});
        } else {
            QCOMPARE(s.Dialogs.Log.size(), boxes);
            const QStringList all = listBefore + QStringList{"|red shoes"} + theirs;
            QCOMPARE(Entries(*f->DataGrid), all);
            QCOMPARE(FileEntries(end), all);
        }
        if (device) {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(end).constData(), &st), 0);
            QVERIFY(S_ISCHR(st.st_mode));
        } else if (links > 40) {
            QCOMPARE(ReadFileBytes(end), endBefore);
            QCOMPARE(FileEntries(end), theirs);
        }
        QVERIFY(QFileInfo(s.DataFile()).isSymLink());
    }

    // A data file that cannot be opened (no permission to read it) is
    // neither taken for missing nor moved aside: the box at start and each
    // save's box give the system's reason, and the file stays as it was.
    void dataFileThatCannotBeOpenedStaysAsItIs()
    {
        Session s;
        const QByteArray bytes = GridFileOf({"g|kept one"});
        QVERIFY(QDir().mkpath(s.Home.DataDir()));
        WriteFileBytes(s.DataFile(), bytes);
        const QByteArray name = QFile::encodeName(s.DataFile());
        QCOMPARE(::chmod(name.constData(), 0), 0);
        TDataForm *f = nullptr;
        {
            TFileModesHold modes;
            if (!modes.Holding())
                QSKIP("the superuser's right to pass over file modes cannot be dropped here");
            f = s.Create();
            f->Show();
            f->WordEdit->setText(QStringLiteral("red shoes"));
            f->AddWordBtn->click();
        }
        QCOMPARE(::chmod(name.constData(), 0644), 0);
        QCOMPARE(s.Dialogs.Log.size(), 2);
        for (const auto &box : s.Dialogs.Log) {
            QCOMPARE(box.Type, TMsgDlgType::mtError);
            QVERIFY2(box.Text.contains(s.DataFile()) && box.Text.contains(SystemReason(EACCES)), qPrintable(box.Text));
        }
        QCOMPARE(Entries(*f->DataGrid), QStringList{"|red shoes"});
        QVERIFY(KeptDataFiles(s).isEmpty());
        QCOMPARE(ReadFileBytes(s.DataFile()), bytes);
    }

    // Neither lock to be had (a data folder that may be written but not
    // read, so it cannot be opened to lock it, and a folder at the lock
    // file's name): before the save goes on unlocked, a warning box says so
    // with the system's reasons, once in the run.
    void noLockAtAllIsToldOnceBeforeTheSave()
    {
        Session s;
        TDataForm *f = s.Create();
        QVERIFY(s.Dialogs.Log.isEmpty());
        const QString lockFile = s.Home.DataDir() + QStringLiteral("quellbrook.lock");
        QVERIFY(QFile::remove(lockFile));
        QVERIFY(QDir().mkdir(lockFile));
        TFileModesHold modes;
        if (!modes.Holding())
            QSKIP("the superuser's right to pass over file modes cannot be dropped here");
        const QByteArray folder = QFile::encodeName(s.Home.DataDir());
        QCOMPARE(::chmod(folder.constData(), 0300), 0);
        f->Show();
        f->WordEdit->setText(QStringLiteral("red shoes"));
        f->AddWordBtn->click();
        f->WordEdit->setText(QStringLiteral("blue hats"));
        f->AddWordBtn->click();
        ::chmod(folder.constData(), 0700);
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtWarning);
        const QString text = s.Dialogs.Log.first().Text;
        QVERIFY2(text.contains(SystemReason(EACCES)) && text.contains(SystemReason(EISDIR)) && text.contains(lockFile),
                 qPrintable(text));
        QCOMPARE(FileEntries(s.DataFile()), DefaultEntries() << "|red shoes" << "|blue hats");
    }

    void firstStartWriteFailureKeepsList()
    {
        TempHome home;
        ScriptedDialogs dialogs;
        const OwnedForm<TMainForm> main(MainForm);
        // A data file in a folder that does not exist: it cannot be written.
        SearchesDataFile = home.Path() + QStringLiteral("/missing/dir/searchesdata.qbrd");
        const OwnedForm<TDataForm> saved(DataForm);
        QCOMPARE(dialogs.Log.size(), 1);
        QCOMPARE(dialogs.Log.first().Type, TMsgDlgType::mtError);
        QCOMPARE(Entries(*DataForm->DataGrid), DefaultEntries());
    }

    void totalsShownWhenDrawn()
    {
        Session s;
        TDataForm *f = s.Create();
        QVERIFY(f->TotalSavedLabel->text().isEmpty());
        f->Show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->DataGrid->View()->viewport()->grab();
        QCOMPARE(f->TotalSavedLabel->text(), QStringLiteral("Total saved searches: 34"));
        QCOMPARE(f->TotalGroupsLabel->text(), QStringLiteral("Total groups: 4"));
        f->ClearAllMIClick();
        f->DataGrid->View()->viewport()->grab();
        QCOMPARE(f->TotalSavedLabel->text(), QStringLiteral("Total saved searches: 0"));
        QCOMPARE(f->TotalGroupsLabel->text(), QStringLiteral("Total groups: 0"));
    }
};

QTEST_MAIN(TestDataForm)
#include "tst_dataform.moc"
