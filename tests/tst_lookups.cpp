// Grid look-ups (column by title, duplicates over the shown rows) and the
// check marks of check controls kept in the settings file.
#include "app/header.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/IniFile.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The saved-searches grid with the given phrases (groups empty).
void fillSaved(TGrid &g, const QStringList &phrases)
{
    // SetCells takes the column before the row: row 0 holds the two column titles and each phrase
    // goes into column 1 from row 1 on, with column 0 left empty.
    g.Clear();
    g.SetCells(0, 0, QStringLiteral("Group"));
    g.SetCells(1, 0, QStringLiteral("Saved Searches"));
    // One title row plus one row per phrase, so two phrases give three rows and an empty list
    // leaves only the title row.
    g.SetRowCount(1 + int(phrases.size()));
    for (int i = 0; i < phrases.size(); ++i)
        g.SetCells(1, i + 1, phrases.at(i));
}

// Renders the picker's check marks as '1' and '0' in item order, so three items with only the
// middle one checked give "010".
QString ticks(const TCheckGroupPicker &p)
{
    QString out;
    for (int i = 0; i < p.ItemCount(); ++i)
        out += p.GetChecked(i) ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

} // namespace

class TestLookups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // GetColIndex trims blanks around both the header and the title, folds letter case, matches
    // the whole title, takes the leftmost of equal titles, and gives -1 when nothing matches or
    // there are no columns.
    void getColIndex_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("expected");
        const QStringList saved{"Group", "Saved Searches"};
        QTest::newRow("small letters, blanks around") << saved << " saved searches " << 1;
        QTest::newRow("capitals") << saved << "GROUP" << 0;
        QTest::newRow("first word only") << saved << "Saved" << -1;
        QTest::newRow("header with blanks") << QStringList{" Group\t", "x"} << "group" << 0;
        QTest::newRow("same title twice: the left") << QStringList{"a", "Dup", "dup"} << "DUP" << 1;
        // Both sides trim to nothing, so a lone blank finds a header made only of blanks.
        QTest::newRow("blank title finds the blank header") << QStringList{"a", "  ", "c"} << " " << 1;
        QTest::newRow("blank title, no blank header") << saved << "" << -1;
        // Accented letters must match case exactly: the capital form does not find the small one.
        QTest::newRow("only A to Z folded") << QStringList{QString::fromUtf8("été")} << QString::fromUtf8("Été") << -1;
        QTest::newRow("no columns") << QStringList{} << "Group" << -1;
    }
    void getColIndex()
    {
        QFETCH(QStringList, headers);
        QFETCH(QString, title);
        QFETCH(int, expected);
        TGrid g;
        // One column per header and only row 0 filled, so the lookup sees titles alone; with no
        // headers the column count is zero.
        g.SetColumnCount(int(headers.size()));
        for (int c = 0; c < headers.size(); ++c)
            g.SetCells(c, 0, headers.at(c));
        QCOMPARE(::GetColIndex(g, title), expected);
    }

    void checkNoDuplicate_data()
    {
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("expected");
        // CheckNoDuplicate gives false when the value already sits in a shown data row of the
        // titled column and true otherwise; unlike the title lookup it neither trims nor folds
        // case.
        const QString col = QStringLiteral("Saved Searches");
        QTest::newRow("found") << QStringList{"a", "rose seeds"} << "rose seeds" << col << false;
        QTest::newRow("letter case differs") << QStringList{"Rose Seeds"} << "rose seeds" << col << true;
        QTest::newRow("blank in the stored cell") << QStringList{"rose seeds "} << "rose seeds" << col << true;
        // The title row is not searched, so the column's own title never counts as a duplicate.
        QTest::newRow("header title is no data") << QStringList{"x"} << "Saved Searches" << col << true;
        // One empty phrase makes one empty data cell, so the empty value is found there and
        // refused.
        QTest::newRow("empty grid, empty value") << QStringList{""} << "" << col << false;
        QTest::newRow("empty grid, any value") << QStringList{""} << "x" << col << true;
        // With no data rows even the empty value counts as new.
        QTest::newRow("header row only") << QStringList{} << "" << col << true;
        // With a title that is not in the grid, only the value matters in these rows: "x" passes,
        // the empty value is refused.
        QTest::newRow("unknown title, value") << QStringList{"x"} << "x" << "Phrase" << true;
        QTest::newRow("unknown title, empty value") << QStringList{"x"} << "" << "Phrase" << false;
    }
    void checkNoDuplicate()
    {
        QFETCH(QStringList, phrases);
        QFETCH(QString, value);
        QFETCH(QString, title);
        QFETCH(bool, expected);
        TGrid g;
        fillSaved(g, phrases);
        QCOMPARE(::CheckNoDuplicate(g, value, title), expected);
    }

    void checkNoDuplicateIndex()
    {
        TGrid g;
        fillSaved(g, {"one", "two"});
        // Column 1 holds the phrases, so "two" is found there; column 0 holds only empty group
        // cells, and indexes past the last column or below zero give true.
        QVERIFY(!::CheckNoDuplicateIndex(g, QStringLiteral("two"), 1));
        QVERIFY(::CheckNoDuplicateIndex(g, QStringLiteral("two"), 0));
        QVERIFY(::CheckNoDuplicateIndex(g, QStringLiteral("two"), 5));
        QVERIFY(::CheckNoDuplicateIndex(g, QStringLiteral("two"), -1));
    }

    void duplicatesAreLookedForInShownRowsOnly()
    {
        TGrid g;
        fillSaved(g, {"red shoes", "blue hat"});
        // A case-insensitive filter for "red" on the phrase column hides the "blue hat" row.
        TFilterData f;
        f.Column = 1;
        f.Condition = QStringLiteral("red");
        f.CaseSensitive = false;
        g.AddFilter(f);
        g.ApplyFilter();
        // The hidden row is not searched, so "blue hat" counts as new, while the shown "red shoes"
        // is still refused.
        QVERIFY(::CheckNoDuplicate(g, QStringLiteral("blue hat"), QStringLiteral("Saved Searches")));
        QVERIFY(::CheckNoDuplicateIndex(g, QStringLiteral("blue hat"), 1));
        QVERIFY(!::CheckNoDuplicateIndex(g, QStringLiteral("red shoes"), 1));
        // With the filter gone the "blue hat" row is searched again and refused.
        g.RemoveFilter();
        QVERIFY(!::CheckNoDuplicate(g, QStringLiteral("blue hat"), QStringLiteral("Saved Searches")));
    }

    void setCheckmarksFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        // Only a token that is exactly "0" or "1" and is followed by a comma sets the mark at its
        // position; both items start checked, so a '1' in the result can mean the token was not
        // used.
        QTest::newRow("1,0,") << "1,0," << "10";
        QTest::newRow("no token for the second") << "0," << "01";
        QTest::newRow("third token changes nothing") << "0,0,1," << "00";
        QTest::newRow("after the last comma ignored") << "1,0" << "11";
        // Blanks around the whole text are dropped, but a blank inside a token makes it
        // unrecognised, as the next row shows.
        QTest::newRow("blanks around") << " 0,1, " << "01";
        QTest::newRow("blank inside a token") << "0, 0," << "01";
        QTest::newRow("x token") << "x,0," << "10";
        QTest::newRow("empty token") << ",0," << "10";
        // Tokens other than a lone digit leave the mark as it was.
        QTest::newRow("several digits") << "11,00," << "11";
        QTest::newRow("empty") << "" << "11";
        QTest::newRow("no comma") << "00" << "11";
    }
    void setCheckmarksFromString()
    {
        QFETCH(QString, text);
        QFETCH(QString, after);
        TCheckGroupPicker p;
        p.AddItem(QStringLiteral("Group"));
        p.AddItem(QStringLiteral("Saved Searches"));
        p.SetChecked(0, true);
        p.SetChecked(1, true);
        // Setting marks from text must not raise the picker's selection signal, nor the group's
        // change signal below.
        QSignalSpy selected(&p, &TCheckGroupPicker::OnCheckGroupSelected);
        ::SetCheckmarksFromString(&p, text);
        QCOMPARE(ticks(p), after);
        QCOMPARE(selected.count(), 0);

        // The same text applied to a bare TCheckGroup must leave the same marks as on the picker.
        TCheckGroup group;
        group.AddItem(QStringLiteral("a"));
        group.AddItem(QStringLiteral("b"));
        group.SetChecked(0, true);
        group.SetChecked(1, true);
        QSignalSpy changed(&group, &TCheckGroup::CheckBoxChange);
        ::SetCheckmarksFromString(&group, text);
        QCOMPARE(QString(QChar(group.GetChecked(0) ? '1' : '0')) + QChar(group.GetChecked(1) ? '1' : '0'), after);
        QCOMPARE(changed.count(), 0);
    }

    void otherObjectsAreLeftAlone()
    {
        TempHome home;
        const QString ini = home.Path() + QStringLiteral("/quellbrook.ini");
        QObject plain;
        plain.setObjectName(QStringLiteral("Plain"));
        ::SetCheckmarksFromString(&plain, QStringLiteral("1,1,"));
        ::SaveCheckmarksToINI(&plain, ini);
        ::SaveCheckmarksToINI(nullptr, ini);
        TCheckGroupPicker unnamed;
        unnamed.AddItem(QStringLiteral("a"));
        ::SaveCheckmarksToINI(&unnamed, ini);
        // None of the calls above may create the settings file.
        QVERIFY(!QFileInfo::exists(ini));
    }

    void saveCheckmarksWritesOneKey()
    {
        TempHome home;
        const QString ini = home.Path() + QStringLiteral("/quellbrook.ini");
        // A key written beforehand shows that saving adds its own key without wiping the rest of
        // the section.
        IniWriteString(ini, QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QStringLiteral("/x"));
        TCheckGroupPicker p;
        p.SetName(QStringLiteral("DataColsCCBX"));
        p.AddItem(QStringLiteral("Group"));
        p.AddItem(QStringLiteral("Saved Searches"));
        p.SetChecked(1, true);
        ::SaveCheckmarksToINI(&p, ini);
        // The value is one digit per item, each followed by a comma, under the control's name in
        // the SETTINGS section.
        QCOMPARE(IniReadString(ini, "SETTINGS", "DataColsCCBX", "?"), QStringLiteral("0,1,"));
        QCOMPARE(IniReadString(ini, "SETTINGS", "WorkingDir", "?"), QStringLiteral("/x"));

        TCheckGroup empty;
        empty.SetName(QStringLiteral("Empty"));
        ::SaveCheckmarksToINI(&empty, ini);
        // A group with no items still writes its key; the "?" default would show if the key were
        // missing, so the empty result means an empty value.
        QVERIFY(TIniFile(ini).ValueExists("SETTINGS", "Empty"));
        QCOMPARE(IniReadString(ini, "SETTINGS", "Empty", "?"), QString());
    }

    void savedTicksComeBack_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("none") << "000";
        QTest::newRow("first") << "100";
        QTest::newRow("mixed") << "101";
        QTest::newRow("all") << "111";
    }
    void savedTicksComeBack()
    {
        QFETCH(QString, pattern);
        TempHome home;
        const QString ini = home.Path() + QStringLiteral("/quellbrook.ini");
        TCheckGroupPicker p;
        p.SetName(QStringLiteral("Cols"));
        for (int i = 0; i < pattern.size(); ++i) {
            p.AddItem(QString::number(i));
            p.SetChecked(i, pattern.at(i) == QLatin1Char('1'));
        }
        ::SaveCheckmarksToINI(&p, ini);
        // Every mark is inverted before loading, so each item's final state must come from the
        // saved text.
        for (int i = 0; i < pattern.size(); ++i)
            p.SetChecked(i, pattern.at(i) != QLatin1Char('1'));
        ::SetCheckmarksFromString(&p, IniReadString(ini, "SETTINGS", "Cols", ""));
        QCOMPARE(ticks(p), pattern);
    }

    // OnCheckGroupSelected is raised only for items whose mark actually changes, and only once the
    // whole group is updated.
    void checkAllRaisesOncePerNewTick()
    {
        TCheckGroupPicker p;
        p.AddItem(QStringLiteral("Group"), 10);
        p.AddItem(QStringLiteral("Saved Searches"), 20);
        p.AddItem(QStringLiteral("Third"));
        p.SetChecked(1, true);
        QList<int> seen;
        QList<QString> stateSeen;
        connect(&p, &TCheckGroupPicker::OnCheckGroupSelected, this, [&](TCheckGroupPicker *sender, int index) {
            QCOMPARE(sender, &p);
            seen << index;
            stateSeen << ticks(*sender);
        });
        // Item 1 was checked already, so only items 0 and 2 raise the signal; both calls already
        // see "111".
        p.CheckAll();
        QCOMPARE(seen, QList<int>({0, 2}));
        QCOMPARE(stateSeen, QList<QString>({"111", "111"}));
        // Nothing changes on a second CheckAll, so no signal is raised.
        p.CheckAll();
        QCOMPARE(seen.size(), 2);
        // UnCheckAll clears all three marks, so every index is raised in order.
        p.UnCheckAll();
        QCOMPARE(seen, QList<int>({0, 2, 0, 1, 2}));
        // The second argument of AddItem is kept as the item's value; the third item was added
        // without one.
        QCOMPARE(p.ItemValue(1).toInt(), 20);
        QCOMPARE(p.GetItems().at(0).Text, QStringLiteral("Group"));
    }

    void userClickRaisesTheEvents()
    {
        TCheckGroupPicker p;
        p.AddItem(QStringLiteral("Group"));
        p.AddItem(QStringLiteral("Saved Searches"));
        QSignalSpy selected(&p, &TCheckGroupPicker::OnCheckGroupSelected);
        // A real click on the inner check box raises the signal once, with the item index as its
        // second argument.
        p.CheckGroup()->CheckBox(1)->click();
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(1).toInt(), 1);
        QVERIFY(p.GetChecked(1));
        // The picker's button then shows the text of the one checked item.
        QCOMPARE(p.Button()->text(), QStringLiteral("Saved Searches"));
    }

    void checkGroupFillsTheFirstColumnFirst()
    {
        TCheckGroup g;
        g.SetColumns(2);
        for (int i = 0; i < 5; ++i)
            g.AddItem(QString::number(i));
        // Positions only exist once the group is shown at a size, so the test waits until it is
        // exposed before comparing.
        g.resize(300, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Three rows: items 0-2 in the first column, 3-4 in the second.
        QCOMPARE(g.CheckBox(1)->x(), g.CheckBox(0)->x());
        QCOMPARE(g.CheckBox(2)->x(), g.CheckBox(0)->x());
        QVERIFY(g.CheckBox(3)->x() > g.CheckBox(0)->x());
        QCOMPARE(g.CheckBox(3)->y(), g.CheckBox(0)->y());
    }
};

// Provides main() and runs each private slot as a test, feeding each one the rows of its _data
// slot in turn.
QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
