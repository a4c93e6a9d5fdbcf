// The saved-searches window: start-up with and without its files, Add, the
// Return key, picking and choosing rows, Ok and Cancel, the opening from the
// main window's list buttons, and failures of the data file.
#include "app/header.h"
#include "main/MainFrm.h"
#include "platform/CheckGroup.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/GridFile.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "saved/DataFrm.h"
#include "savedsession.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

void ReleaseKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyRelease(w, key, mods);
}

// Double-clicks the grid with the pointer at a point of the view's viewport
// or header.
void DoubleClickAt(QWidget *part, const QPoint &pos)
{
    QCursor::setPos(part->mapToGlobal(pos));
    QTest::mouseDClick(part, Qt::LeftButton, Qt::NoModifier, pos);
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
        QCOMPARE(s.Dialogs.Messages(), QStringList{"File contains no data or corrupt file " + path + "."});
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
        QCOMPARE(f->DataGrid->RowCount(), 2);
        QCOMPARE(Entries(*f->DataGrid), QStringList{"|"});
        QCOMPARE(f->DataGrid->Cells(1, 0), QStringLiteral("Saved Searches"));
        QCOMPARE(ReadFileBytes(s.DataFile()), bytes);

        // The next Add writes the list over it.
        f->WordEdit->setText("red shoes");
        f->AddWordBtnClick();
        QCOMPARE(FileEntries(s.DataFile()), QStringList{"|red shoes"});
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
        ReleaseKey(f->findChild<QLineEdit *>(field), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(Entries(*f->DataGrid), adds ? QStringList{"g|p"} : QStringList{"|"});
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

    void firstStartWriteFailureKeepsList()
    {
        TempHome home;
        ScriptedDialogs dialogs;
        MainForm = new TMainForm;
        MainForm->CreateComponents();
        MainForm->FormCreate();
        // A data file in a folder that does not exist: it cannot be written.
        SearchesDataFile = home.Path() + QStringLiteral("/missing/dir/searchesdata.qbrd");
        DataForm = new TDataForm;
        DataForm->CreateComponents();
        DataForm->FormCreate();
        QCOMPARE(dialogs.Log.size(), 1);
        QCOMPARE(dialogs.Log.first().Type, TMsgDlgType::mtError);
        QCOMPARE(Entries(*DataForm->DataGrid), DefaultEntries());
        delete DataForm;
        DataForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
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
