// The grid: cells over shown rows, rows, the row filter, sorting, the
// selection, column widths, the cell events and the table-model adapter.
#include "platform/Exception.h"
#include "platform/Grid.h"
#include "platform/GridView.h"
#include "platform/Strings.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QProxyStyle>
#include <QRandomGenerator>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// A grid holding the given phrases (column 1) and groups (column 0).
void fill(TGrid &g, const QStringList &groups, const QStringList &phrases)
{
    // Clear runs first so cells and rows from an earlier fill do not linger. Row 0 holds the
    // column titles, so the row count is one more than the number of phrases. groups.value(i)
    // gives an empty string past the end of the list, which lets callers pass {} for the groups.
    g.Clear();
    g.SetCells(0, 0, QStringLiteral("Group"));
    g.SetCells(1, 0, QStringLiteral("Saved Searches"));
    g.SetRowCount(1 + int(phrases.size()));
    for (int i = 0; i < phrases.size(); ++i) {
        g.SetCells(0, i + 1, groups.value(i));
        g.SetCells(1, i + 1, phrases.at(i));
    }
}

// Reads a column from row 1 down, skipping the title row. With a filter applied, the tests show
// Cells and RowCount reaching only shown rows, so the list is what the user sees.
QStringList column(const TGrid &g, int col)
{
    QStringList out;
    for (int r = 1; r < g.RowCount(); ++r)
        out << g.Cells(col, r);
    return out;
}

// Builds one case-insensitive entry on a column with fcStripHTML set; the filter tests show that
// the cell's markup is removed before the condition is searched as plain text. Tests that combine
// entries set Operation themselves.
TFilterData contains(int col, const QString &text)
{
    TFilterData f;
    f.Column = col;
    f.Condition = text;
    f.CaseSensitive = false;
    f.Data = fcStripHTML;
    return f;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies rows for the slot of
// the same name, which then runs once per row.
class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new grid has a title row and one empty data row, hence two rows.
    void freshGridIsTheEmptyGrid()
    {
        TGrid g;
        QCOMPARE(g.ColumnCount(), 2);
        QCOMPARE(g.RowCount(), 2);
        QCOMPARE(g.Cells(1, 1), QString());
    }

    // Each row is a coordinate just outside the grid: -1, or one past the end. After fill with two
    // phrases there are three rows, so row 3 is the first row outside.
    void cellReadsOutsideAreEmptyAndWritesIgnored_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("column -1") << -1 << 1;
        QTest::newRow("column = count") << 2 << 1;
        QTest::newRow("row -1") << 0 << -1;
        QTest::newRow("row = count") << 0 << 3;
    }
    // The write must be dropped without touching any real cell or changing the row count.
    void cellReadsOutsideAreEmptyAndWritesIgnored()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        TGrid g;
        fill(g, {"a", "b"}, {"x", "y"});
        g.SetCells(col, row, QStringLiteral("oops"));
        QCOMPARE(g.Cells(col, row), QString());
        QCOMPARE(column(g, 0), QStringList({"a", "b"}));
        QCOMPARE(column(g, 1), QStringList({"x", "y"}));
        QCOMPARE(g.RowCount(), 3);
    }

    // Growing pads with empty cells. SetRowCount(3) keeps the title row and two data rows.
    // SetRowCount(0) still leaves the title row, so the count stops at 1. AppendRow returns the
    // index of the new row, which is 1 here.
    void rowCountGrowsAndShrinks()
    {
        TGrid g;
        fill(g, {}, {"a", "b", "c"});
        g.SetRowCount(6);
        QCOMPARE(column(g, 1), QStringList({"a", "b", "c", "", ""}));
        g.SetRowCount(3);
        QCOMPARE(column(g, 1), QStringList({"a", "b"}));
        g.SetRowCount(0);
        QCOMPARE(g.RowCount(), 1);
        QCOMPARE(g.Cells(0, 0), QStringLiteral("Group"));
        QCOMPARE(g.AppendRow({"grp", "phrase"}), 1);
        QCOMPARE(column(g, 0), QStringList({"grp"}));
    }

    // Widening keeps cells and widths. Narrowing to one column drops column 1, and reading a
    // dropped column gives an empty string, as any read outside the grid does.
    void columnCountKeepsCells()
    {
        TGrid g;
        fill(g, {"g1"}, {"p1"});
        g.SetColumnWidth(1, 290);
        g.SetColumnCount(3);
        QCOMPARE(g.Cells(1, 1), QStringLiteral("p1"));
        QCOMPARE(g.ColumnWidth(1), 290.0f);
        g.SetColumnCount(1);
        QCOMPARE(g.Cells(0, 1), QStringLiteral("g1"));
        QCOMPARE(g.Cells(1, 1), QString());
    }

    // Each row gives a cell, the filter text and whether the row stays shown. The cell is stripped
    // of tags and trimmed, but the text is not trimmed: "shoes red " loses its trailing blank, so
    // "red " is not found. Wildcards, quotes, negation and comparison signs are all searched as
    // they are written.
    void filterMatchesLiterally_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("shown");
        QTest::newRow("contains, case ignored") << "Red Shoes" << "red" << true;
        QTest::newRow("no match") << "blue hat" << "red" << false;
        QTest::newRow("markup removed") << "<b>re</b>d cap" << "red" << true;
        QTest::newRow("markup not searched") << "<font color=red>x</font>" << "red" << false;
        QTest::newRow("cell trimmed, text not: inner blank") << "red shoes" << "red " << true;
        QTest::newRow("cell trimmed, text not: at the end") << "shoes red " << "red " << false;
        QTest::newRow("non-ASCII case") << QString::fromUtf8("ÉTÉ") << QString::fromUtf8("été") << true;
        QTest::newRow("asterisk is literal") << "abc" << "a*c" << false;
        QTest::newRow("asterisk found") << "a*c" << "a*c" << true;
        QTest::newRow("question mark is literal") << "abc" << "a?c" << false;
        QTest::newRow("quotes are literal") << "say \"hi\"" << "\"hi\"" << true;
        QTest::newRow("quoted text no wildcard") << "hi" << "\"*hi*\"" << false;
        QTest::newRow("negation sign is literal") << "abc" << "!x" << false;
        QTest::newRow("operators are literal") << "a<b>=c & d | e ^ f ; (g" << "=c & d | e ^ f ; (g" << true;
        QTest::newRow("comparison is literal") << "5" << ">3" << false;
        QTest::newRow("letters split by several tags") << "<b>r</b><i>E</i><u>d</u>" << "red" << true;
        QTest::newRow("stripped text trimmed: end blank in a tag") << "<i>shoes red </i>" << "red " << false;
        // Stripping " <b> </b>\tred" gives "  \tred", and trimming leaves "red", which does not
        // hold " red".
        QTest::newRow("stripped text trimmed: start blank before a tag") << " <b> </b>\tred" << " red" << false;
        QTest::newRow("blank between tags kept inside") << "red<b> </b>shoes" << "red shoes" << true;
        QTest::newRow("unclosed '<' kept") << "a < b" << "< b" << true;
        QTest::newRow("tag then unclosed '<'") << "x<y>z<w" << "z<w" << true;
        QTest::newRow("only markup") << "<b></b>" << "b" << false;
        QTest::newRow("only markup, empty text") << "<b></b>" << "" << true;
    }
    // One data row: a shown row gives RowCount 2, the title plus the row. AllRowCount counts data
    // rows whether hidden or not, with no title row, so it stays 1.
    void filterMatchesLiterally()
    {
        QFETCH(QString, cell);
        QFETCH(QString, condition);
        QFETCH(bool, shown);
        TGrid g;
        fill(g, {}, {cell});
        g.AddFilter(contains(1, condition));
        g.ApplyFilter();
        QCOMPARE(g.RowCount(), shown ? 2 : 1);
        QCOMPARE(g.AllRowCount(), 1);
    }

    // A tag runs from a '<' to the first '>' after it; a '<' with no later '>' is kept. In "<<a>>"
    // the tag is "<<a>", which leaves ">". In "a<b<c>d" the tag is "<b<c>", which leaves "ad". The
    // last row checks that a run of 20000 unclosed '<' comes back unchanged.
    void stripHTML_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("no markup") << "red shoes" << "red shoes";
        QTest::newRow("tags go") << "<b>red</b> shoes" << "red shoes";
        QTest::newRow("unclosed '<' stays") << "a < b" << "a < b";
        QTest::newRow("tag up to the first '>'") << "<<a>>" << ">";
        QTest::newRow("tag holding a '<'") << "a<b<c>d" << "ad";
        QTest::newRow("tag, then unclosed") << "x<y>z<w" << "xz<w";
        QTest::newRow("only markup") << "<b></b>" << "";
        QTest::newRow("many unclosed") << QString(20000, u'<') + "x" << QString(20000, u'<') + "x";
    }
    void stripHTML()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(TGrid::StripHTML(text), stripped);
    }

    // Long cells with markup are searched piece by piece; the result must be
    // that of searching the whole stripped and trimmed text, wherever the
    // pieces meet. The cells and texts are drawn from a fixed seed: half of
    // the texts are taken from the stripped cell, so that they match, and
    // half of those get one character changed.
    void longMarkedUpCellsMatchLikeTheirStrippedText_data()
    {
        // The columns give how many random cells to try, the longest cell and the longest text to
        // search for.
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("maxText");
        QTest::newRow("short cells, short texts") << 400 << 40 << 4;
        QTest::newRow("cells over several pieces, short texts") << 60 << 12000 << 6;
        QTest::newRow("cells over several pieces, texts of hundreds") << 60 << 12000 << 900;
        QTest::newRow("texts longer than a piece") << 20 << 30000 << 3000;
    }
    void longMarkedUpCellsMatchLikeTheirStrippedText()
    {
        QFETCH(int, cells);
        QFETCH(int, maxLength);
        QFETCH(int, maxText);
        // These letters lie beyond U+FFFF and take two UTF-16 units each; an upper-case and a
        // lower-case one are given so that matching must fold case on surrogate pairs.
        const QString deseret = QString::fromUcs4(U"\U00010400");
        const QString deseretSmall = QString::fromUcs4(U"\U00010428");
        const QStringList pieces{"a", "B", "b", "x", " ", "\t", "<b>", "</b>", "<", ">", u"\u00e9"_qs, u"\u00c9"_qs,
                                 deseret, deseretSmall, "ab", "AB"};
        // A fixed seed draws the same cells and texts on every run, so the cell number in a
        // failure message can be reproduced.
        QRandomGenerator random(20261214);
        int matched = 0;
        for (int n = 0; n < cells; ++n) {
            QString cell;
            // The length is drawn from 0 to maxLength. The cell may overshoot it by up to one
            // piece, since whole pieces are appended.
            const int length = int(random.bounded(maxLength + 1));
            while (cell.size() < length)
                cell += pieces.at(random.bounded(pieces.size()));
            // The reference is what the filter must behave as if it searched: the cell stripped
            // and then trimmed.
            const QString reference = Trim(TGrid::StripHTML(cell));
            QString text;
            // Half the time, when the reference is not empty, the text is a slice of it between 1
            // and maxText long. For example, a reference of 10 and a size of 4 give a start from
            // bounded(7), that is 0 to 6.
            if (random.bounded(2) && !reference.isEmpty()) {
                const qsizetype size = qMin<qsizetype>(reference.size(), 1 + random.bounded(maxText));
                text = reference.mid(random.bounded(reference.size() - size + 1), size);
                // No piece holds 'y' or 'Y', so a text with one letter changed to 'y' cannot be
                // found, even when case is ignored.
                if (random.bounded(2))
                    text[random.bounded(text.size())] = u'y';
            } else {
                // Otherwise the text is 1 to min(maxText, 8) random pieces, which may or may not
                // occur in the cell.
                for (int k = 0, size = 1 + int(random.bounded(qMin(maxText, 8))); k < size; ++k)
                    text += pieces.at(random.bounded(pieces.size()));
            }
            // The expected result comes from QString::contains on the reference, so it holds
            // whatever was drawn.
            const bool expected = reference.contains(text, Qt::CaseInsensitive);
            matched += expected;
            TGrid g;
            fill(g, {}, {cell});
            g.AddFilter(contains(1, text));
            // RowMatchesFilter counts data rows from 0, so 0 is the single phrase in row 1. It
            // tests the entries directly, without ApplyFilter.
            QVERIFY2(g.RowMatchesFilter(0) == expected, qPrintable(QStringLiteral("cell %1").arg(n)));
        }
        // Guards the draw itself: both matching and non-matching cells must have occurred.
        QVERIFY(matched > 0 && matched < cells);
    }

    // A text that a long cell holds once, split by tags, is found wherever
    // it stands, and a text it does not hold is found nowhere.
    void textFoundOnceAtEveryPlaceOfALongCell_data()
    {
        // Each row gives the text, the cell length around it and the step between the places where
        // the text is put.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("step");
        QTest::newRow("one letter") << "q" << 5000 << 1;
        QTest::newRow("four letters") << "Blue" << 9000 << 1;
        QTest::newRow("hundreds of letters") << "Q" + QString(700, u'w') + "z" << 9000 << 3;
        QTest::newRow("longer than a piece") << "Q" + QString(3000, u'w') + "z" << 20000 << 11;
    }
    void textFoundOnceAtEveryPlaceOfALongCell()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(int, step);
        // The filler holds only 'x', blanks and an italic tag, none of the letters of any text, so
        // it cannot supply a match itself.
        const QString filler = QStringLiteral("xx xx xx xx xx<i>x</i>");
        QString marked;
        // Each letter is upper-cased and preceded by "<b>", so a match needs both the stripping
        // and the case folding.
        for (const QChar c : text)
            marked += QStringLiteral("<b>") + c.toUpper();
        // For "Blue", index 2 gives "Blye". Neither the filler nor the marked text holds a 'y', so
        // this text is found nowhere.
        QString wrong = text;
        wrong[wrong.size() / 2] = u'y';
        TGrid g;
        fill(g, {}, {QString()});
        // The filler is cut at exactly `at` characters, which can leave a tag open just before the
        // marked text. That tag then ends at the '>' of the next "<b>", so the letter after it
        // still survives stripping.
        for (int at = 0; at <= length; at += step) {
            QString cell = filler.repeated(at / filler.size() + 1).left(at) + marked;
            cell += filler.repeated((length - at) / filler.size() + 1).left(qMax(0, length - at));
            // One grid is reused. ClearFilter empties the entry list each time so that entries do
            // not pile up.
            g.SetCells(1, 1, cell);
            g.ClearFilter();
            g.AddFilter(contains(1, text));
            QVERIFY2(g.RowMatchesFilter(0), qPrintable(QStringLiteral("at %1").arg(at)));
            g.ClearFilter();
            g.AddFilter(contains(1, wrong));
            QVERIFY2(!g.RowMatchesFilter(0), qPrintable(QStringLiteral("at %1").arg(at)));
        }
    }

    // The first entry matches "reddish" in column 0. The second, joined by OR, matches "Red Shoes"
    // in column 1. So "hat" and "Red Shoes" stay shown, and "cap" and "blue" are hidden. HasFilter
    // tells whether any entry targets the column. IsRowHidden counts all data rows from 0.
    void filterCombinesEntriesAndKeepsHiddenRows()
    {
        TGrid g;
        fill(g, {"reddish", "", "shoes", ""}, {"hat", "Red Shoes", "cap", "blue"});
        g.AddFilter(contains(0, QStringLiteral("red")));
        TFilterData second = contains(1, QStringLiteral("red"));
        second.Operation = foOR;
        g.AddFilter(second);
        QVERIFY(g.HasFilter(0) && g.HasFilter(1) && !g.HasFilter(2));
        g.ApplyFilter();
        QVERIFY(g.FilterActive());
        QCOMPARE(column(g, 1), QStringList({"hat", "Red Shoes"}));
        QCOMPARE(g.RowCount(), 3);
        // Only two data rows are shown, so row 3 is outside the shown rows and reads as empty.
        QCOMPARE(g.Cells(1, 3), QString());
        QCOMPARE(g.AllRowCount(), 4);
        QVERIFY(g.IsRowHidden(2) && g.IsRowHidden(3) && !g.IsRowHidden(0));

        // A row added while filtered comes after all rows and is shown.
        g.AppendRow({"", "green"});
        QCOMPARE(column(g, 1), QStringList({"hat", "Red Shoes", "green"}));
        // AllCells counts all data rows from 0, with no title row, so index 4 is the fifth row,
        // the one just appended.
        QCOMPARE(g.AllCells(1, 4), QStringLiteral("green"));

        // Removing shown rows never removes hidden ones.
        g.RemoveRows(1, 3);
        // The second argument is a count: the three shown rows from row 1 go. The two hidden rows
        // remain.
        QCOMPARE(g.RowCount(), 1);
        QCOMPARE(g.AllRowCount(), 2);

        // RemoveFilter shows every row again but keeps both entries, unlike ClearFilter, which
        // empties the list.
        g.RemoveFilter();
        QVERIFY(!g.FilterActive());
        QCOMPARE(g.FilterCount(), 2);
        QCOMPARE(column(g, 1), QStringList({"cap", "blue"}));
    }

    // UnHideRowsAll shows all rows without dropping the entry, and ApplyFilter hides them again.
    // With the list cleared, ApplyFilter shows every row.
    void emptyFilterListShowsEverything()
    {
        TGrid g;
        fill(g, {}, {"a", "b"});
        g.AddFilter(contains(1, QStringLiteral("zzz")));
        g.ApplyFilter();
        QCOMPARE(g.RowCount(), 1);
        g.UnHideRowsAll();
        QCOMPARE(g.RowCount(), 3);
        g.ApplyFilter();
        g.ClearFilter();
        g.ApplyFilter();
        QCOMPARE(g.RowCount(), 3);
    }

    // Clear drops every data row, hidden ones included, and the title text, but leaves the title
    // row itself and the filter entries.
    void clearRemovesHiddenRowsKeepsFilterList()
    {
        TGrid g;
        fill(g, {}, {"a", "b"});
        g.AddFilter(contains(1, QStringLiteral("a")));
        g.ApplyFilter();
        g.Clear();
        QCOMPARE(g.AllRowCount(), 0);
        QCOMPARE(g.RowCount(), 1);
        QCOMPARE(g.Cells(1, 0), QString());
        QVERIFY(g.HasFilter(1));
    }

    // The comparison ignores case and keeps equal rows in their earlier order: "Apple" (row 3)
    // stays before "apple" (row 5), in both directions. Empty cells go last even when sorting
    // descending. Each group moves with its phrase.
    void sortIgnoresCaseEmptyLast()
    {
        TGrid g;
        fill(g, {"1", "2", "3", "4", "5", "6"}, {"banana", "", "Apple", "cherry", "apple", ""});
        g.SortByColumn(1, true);
        QCOMPARE(column(g, 1), QStringList({"Apple", "apple", "banana", "cherry", "", ""}));
        QCOMPARE(column(g, 0), QStringList({"3", "5", "1", "4", "2", "6"}));
        g.SortByColumn(1, false);
        QCOMPARE(column(g, 1), QStringList({"cherry", "banana", "Apple", "apple", "", ""}));
    }

    // In the first row, Ä and ä fold to the same letter and keep their input order. In the last
    // row a string sorts before any longer string it starts, and the empty cell is last.
    void sortFoldsCaseBeyondAscii_data()
    {
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<QStringList>("ascending");
        // Letters are folded one by one and compared by their UTF-16 code
        // units: a letter beyond U+FFFF (two units from D800 on) comes before
        // a full-width one (FF21 folds to FF41), the reverse of code point order.
        const QString deseret = QString::fromUcs4(U"\U00010400");
        const QString deseretSmall = QString::fromUcs4(U"\U00010428");
        QTest::newRow("accents and widths") << QStringList{u"\u00e9"_qs, "E", "z", u"\u00c4"_qs, u"\u00e4"_qs, deseret, u"\uff21"_qs}
                                            << QStringList{"E", "z", u"\u00c4"_qs, u"\u00e4"_qs, u"\u00e9"_qs, deseret, u"\uff21"_qs};
        QTest::newRow("equal when folded keep their order") << QStringList{deseretSmall, deseret, "b", "B"}
                                                            << QStringList{"b", "B", deseretSmall, deseret};
        QTest::newRow("a start comes first") << QStringList{"Shoes red", "shoes", "", "SHOE"}
                                             << QStringList{"SHOE", "shoes", "Shoes red", ""};
    }
    // Sorts ascending and compares the shown phrase column with the expected order.
    void sortFoldsCaseBeyondAscii()
    {
        QFETCH(QStringList, phrases);
        QFETCH(QStringList, ascending);
        TGrid g;
        fill(g, {}, phrases);
        g.SortByColumn(1, true);
        QCOMPARE(column(g, 1), ascending);
    }

    // Rows appended while filtered are shown without being tested against the filter, so "blue
    // hat" appears. Only column 1 is filled, and the group cells stay empty. The model counts
    // shown data rows without the title, so model row 2 is grid row 3.
    void appendedRowsComeLastAndShown()
    {
        TGrid g;
        fill(g, {"x", "y"}, {"red", "blue"});
        g.AddFilter(contains(1, QStringLiteral("red")));
        g.ApplyFilter();
        g.AppendRowsWithColumn(1, {"green", "blue hat"});
        QCOMPARE(column(g, 1), (QStringList{"red", "green", "blue hat"}));
        QCOMPARE(column(g, 0), (QStringList{"x", "", ""}));
        QCOMPARE(g.AllRowCount(), 4);
        QCOMPARE(g.Model()->rowCount(), 3);
        QCOMPARE(g.Model()->index(2, 1).data().toString(), QStringLiteral("blue hat"));
    }

    // Each group equals its phrase, so column 0 must still match column 1 after the sort. The
    // three OR entries show "a", "c" and "f".
    void sortMovesWholeRows()
    {
        // Rows travel with their group and their hidden state, in cycles of
        // every length.
        TGrid g;
        const QStringList phrases{"f", "c", "a", "e", "b", "d", "g"};
        fill(g, phrases, phrases);
        for (const char *letter : {"a", "c", "f"}) {
            TFilterData f = contains(1, QString::fromLatin1(letter));
            f.Operation = foOR;
            g.AddFilter(f);
        }
        g.ApplyFilter();
        g.SortByColumn(1, false);
        QCOMPARE(column(g, 1), (QStringList{"f", "c", "a"}));
        g.RemoveFilter();
        // After RemoveFilter the hidden rows appear in descending order too, so the sort moved
        // them as well.
        QCOMPARE(column(g, 1), (QStringList{"g", "f", "e", "d", "c", "b", "a"}));
        QCOMPARE(column(g, 0), column(g, 1));
    }

    // The first click on a column sorts it ascending and the second descending; the empty cell
    // stays last both times. HeaderClick carries the column as its first argument.
    void headerClickSortsAndToggles()
    {
        TGrid g;
        fill(g, {}, {"b", "", "a", "c"});
        QSignalSpy clicks(&g, &TGrid::HeaderClick);
        Q_EMIT g.View()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(column(g, 1), QStringList({"a", "b", "c", ""}));
        Q_EMIT g.View()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(column(g, 1), QStringList({"c", "b", "a", ""}));
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    }

    // Sorting while filtered also places the hidden "blue", which appears in order once the filter
    // is removed.
    void sortingKeepsHiddenRowsHidden()
    {
        TGrid g;
        fill(g, {}, {"red b", "blue", "red a"});
        g.AddFilter(contains(1, QStringLiteral("red")));
        g.ApplyFilter();
        g.SortByColumn(1);
        QCOMPARE(column(g, 1), QStringList({"red a", "red b"}));
        g.RemoveFilter();
        QCOMPARE(column(g, 1), QStringList({"blue", "red a", "red b"}));
    }

    // TGridRect lists Left, Top, Right, Bottom. The default block is the single cell at column 0,
    // row 1.
    void selectionIsOneBlock()
    {
        TGrid g;
        fill(g, {}, {"a", "b", "c", "d"});
        QCOMPARE(g.Selection(), TGridRect({0, 1, 0, 1}));
        QSignalSpy changed(&g, &TGrid::SelectionChanged);

        // The user's block in the view.
        QItemSelectionModel *sm = g.View()->selectionModel();
        // Model rows lack the title row, so model rows 1 and 2 are grid rows 2 and 3.
        sm->select(QItemSelection(g.Model()->index(1, 1), g.Model()->index(2, 1)), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(g.Selection(), TGridRect({1, 2, 1, 3}));
        QVERIFY(changed.count() >= 1);

        // Rows past the end are asked for; the block stops at the last row, 4, and spans both
        // columns, so the view holds four selected cells.
        g.SelectRows(3, 9);
        QCOMPARE(g.Selection(), TGridRect({0, 3, 1, 4}));
        QCOMPARE(sm->selectedIndexes().size(), 4);

        // Deleting rows keeps the block inside the grid.
        g.RemoveRows(2, 3);
        QCOMPARE(g.RowCount(), 2);
        QCOMPARE(g.Selection(), TGridRect({0, 1, 1, 1}));
    }

    // Clicks and Ctrl+clicks in the view; the block stays while there are
    // data rows, wherever the click lands.
    void clickOutsideTheCellsKeepsTheBlock_data()
    {
        // "where" names the spot clicked: below the cells, right of them, or the centre of model
        // cell (0,0).
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<TGridRect>("expected");
        QTest::newRow("below the last row") << "below" << int(Qt::NoModifier) << TGridRect({1, 2, 1, 3});
        QTest::newRow("right of the last column") << "right" << int(Qt::NoModifier) << TGridRect({1, 2, 1, 3});
        QTest::newRow("Ctrl below the last row") << "below" << int(Qt::ControlModifier) << TGridRect({1, 2, 1, 3});
        // Model cell (0,0) is grid column 0, row 1, which becomes the whole block.
        QTest::newRow("on a cell") << "cell 0,1" << int(Qt::NoModifier) << TGridRect({0, 1, 0, 1});
    }
    void clickOutsideTheCellsKeepsTheBlock()
    {
        QFETCH(QString, where);
        QFETCH(int, modifiers);
        QFETCH(TGridRect, expected);
        TGrid g;
        fill(g, {}, {"a", "b", "c"});
        // Narrow columns in a 300 by 300 window leave empty viewport area to the right of and
        // below the cells for the click to land in.
        g.SetColumnWidth(0, 60);
        g.SetColumnWidth(1, 60);
        g.resize(300, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.SetSelection({1, 2, 1, 3});
        QTableView *view = g.View();
        const QRect lastCell = view->visualRect(g.Model()->index(2, 1));
        QPoint at;
        if (where == QLatin1String("below"))
            at = QPoint(lastCell.center().x(), lastCell.bottom() + 30);
        else if (where == QLatin1String("right"))
            at = QPoint(lastCell.right() + 30, lastCell.center().y());
        else
            at = view->visualRect(g.Model()->index(0, 0)).center();
        // The chosen point must miss every cell, except in the row that clicks a cell, or the test
        // would not test what its name says.
        QVERIFY(!view->indexAt(at).isValid() || where.startsWith(QLatin1String("cell")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), at);
        QCOMPARE(g.Selection(), expected);
        // The view shows the grid's block.
        QModelIndexList shown = view->selectionModel()->selectedIndexes();
        // selectedIndexes comes in no fixed order. Sorting by row and then column puts it in the
        // same order as the block built below.
        std::sort(shown.begin(), shown.end());
        QModelIndexList block;
        for (int r = expected.Top; r <= expected.Bottom; ++r)
            for (int c = expected.Left; c <= expected.Right; ++c)
                block << g.Model()->index(r - 1, c);
        QCOMPARE(shown, block);
    }

    // SetColumnWidth drives the header. Resizing a header section, as a drag does, updates
    // ColumnWidth and emits ColumnWidthChanged once.
    void columnWidthsFollowTheHeader()
    {
        TGrid g;
        g.SetColumnWidth(0, 170);
        QCOMPARE(g.View()->horizontalHeader()->sectionSize(0), 170);
        QSignalSpy changed(&g, &TGrid::ColumnWidthChanged);
        g.View()->horizontalHeader()->resizeSection(1, 222);   // as a drag does
        QCOMPARE(g.ColumnWidth(1), 222.0f);
        QCOMPARE(changed.count(), 1);
        // Widths survive a reset of the view.
        g.SortByColumn(0);
        QCOMPARE(g.View()->horizontalHeader()->sectionSize(0), 170);
        // A double-click on a column border does not size the column.
        g.SetCells(0, 1, QString(200, QLatin1Char('w')));
        // The 200-character cell would need a wider column, yet the width stays at 170.
        Q_EMIT g.View()->horizontalHeader()->sectionHandleDoubleClicked(0);
        QCOMPARE(g.ColumnWidth(0), 170.0f);
    }

    // An angle delta of -240 is two notches of 120, the Qt unit for one wheel step. The test
    // expects the scroll bar to move by 2, one row per notch, and the selection to stay at its
    // default cell.
    void wheelScrollsOneRowPerNotch()
    {
        TGrid g;
        g.SetRowCount(200);
        g.resize(300, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QWidget *vp = g.View()->viewport();
        const QPoint at(10, 10);
        QWheelEvent down(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &down);
        QCOMPARE(g.View()->verticalScrollBar()->value(), 2);
        QCOMPARE(g.Selection(), TGridRect({0, 1, 0, 1}));
    }

    // The entry is only added, never applied, yet HasFilter is true, so the layout callback fills
    // column 1. The data callback changes what the model shows but not the stored cell. Model
    // index (0,0) is grid cell (0,1). Column 0 gets no fill, so its background is an invalid
    // variant. The header of column 1 shows the same fill, and its text is the title cell in row
    // 0.
    void cellEventsReachTheView()
    {
        TGrid g;
        fill(g, {"g"}, {"phrase"});
        g.AddFilter(contains(1, QStringLiteral("p")));
        g.SetOnGetCellData([](TGrid *, int col, int row, QString &text) {
            if (col == 0 && row == 1)
                text = QStringLiteral("shown ") + text;
        });
        g.SetOnGetCellLayout([](TGrid *sender, int col, int, TCellLayout &layout) {
            if (sender->HasFilter(col))
                layout.Fill = QColor(0xFFC1EE75);
        });
        QAbstractItemModel *m = g.Model();
        QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("shown g"));
        QCOMPARE(g.Cells(0, 1), QStringLiteral("g"));
        QCOMPARE(m->data(m->index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xFFC1EE75));
        QVERIFY(!m->data(m->index(0, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(0xFFC1EE75));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Saved Searches"));
    }

    // BeginUpdate nests: only the outermost EndUpdate resets the model, once, and no row
    // insertions are reported during the batch. The fresh grid's one data row, plus 50 appended,
    // minus one deleted, gives 50 model rows.
    void batchesRefreshTheViewOnce()
    {
        TGrid g;
        QSignalSpy resets(g.Model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(g.Model(), &QAbstractItemModel::rowsInserted);
        g.BeginUpdate();
        g.BeginUpdate();
        for (int i = 0; i < 50; ++i)
            g.AppendRow({"g", QString::number(i)});
        g.DeleteRow(1);
        g.EndUpdate();
        QCOMPARE(resets.count(), 0);
        g.EndUpdate();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(g.Model()->rowCount(), 50);
        // Outside a batch an append is an insertion: the view keeps its place.
        g.AppendRow({"g", "last"});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 1);
        // The title row plus 51 data rows puts the new row at 51.
        QCOMPARE(g.Cells(1, 51), QStringLiteral("last"));
    }

    // QAbstractItemModelTester watches the model's signals and checks its invariants after each
    // change, reporting any breach as a QtTest failure. The steps run through appends, deletions,
    // filtering, sorting, resizing, a batch and a load.
    void modelStaysConsistent()
    {
        TGrid g;
        QAbstractItemModelTester tester(g.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(g, {"a", "b", ""}, {"one", "two", "three"});
        g.AddRow();
        g.AppendRow({"x", "four"});
        g.SetCells(1, 1, QStringLiteral("ONE"));
        g.SetCells(1, 0, QStringLiteral("Title"));
        g.DeleteRow(2);
        g.AddFilter(contains(1, QStringLiteral("o")));
        g.ApplyFilter();
        g.AppendRow({"y", "five"});
        g.RemoveRows(1, 2);
        g.SortByColumn(1);
        g.RemoveFilter();
        g.SetColumnCount(3);
        g.SetRowCount(2);
        g.BeginUpdate();
        g.SetRowCount(10);
        g.SetCells(2, 9, QStringLiteral("z"));
        g.EndUpdate();
        QVERIFY(g.LoadFromBytes(QByteArray("2,4\n1,3,x\n")));
        g.Clear();
        // The model lists data rows only, so a cleared grid gives 0 rows.
        QCOMPARE(g.Model()->rowCount(), 0);
    }

    // A load tells the view once, when it takes the file; a refused file,
    // from bytes or from disk, leaves the view alone.
    void loadResetsTheViewOnlyWhenTaken()
    {
        // The selection is set first so that it can be checked after a load the grid takes.
        TGrid g;
        fill(g, {"a"}, {"x"});
        g.SetSelection({1, 1, 1, 1});
        QSignalSpy aboutToReset(g.Model(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy resets(g.Model(), &QAbstractItemModel::modelReset);
        // A refused load returns false from bytes and throws EFileError from a file; neither emits
        // a reset or changes the cell.
        QVERIFY(!g.LoadFromBytes(QByteArray("0,3\n1,1,y\n")));
        // QTemporaryDir removes the directory and the file when it goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.qbrd"));
        WriteFileBytes(path, QByteArray("0,3\n1,1,y\n"));
        QVERIFY_THROWS_EXCEPTION(EFileError, g.LoadFromFile(path));
        QCOMPARE(aboutToReset.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(g.Cells(1, 1), QStringLiteral("x"));

        QVERIFY(g.LoadFromBytes(QByteArray("2,4\n1,3,y\n")));
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(g.Model()->rowCount(), 3);
        QCOMPARE(g.Model()->index(2, 1).data().toString(), QStringLiteral("y"));
        // The selection set before the load is still in place after it.
        QCOMPARE(g.Selection(), TGridRect({1, 1, 1, 1}));

        WriteFileBytes(path, QByteArray("2,2\n1,1,z\n"));
        g.LoadFromFile(path);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(g.Model()->rowCount(), 1);
        QCOMPARE(g.Model()->index(0, 1).data().toString(), QStringLiteral("z"));
    }

    // Text drawn in a cell is capped at kDrawnChars characters.
    void drawnTextIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");
        const qsizetype max = TGridDelegate::kDrawnChars;
        const QString longRun(max + 10, QLatin1Char('x'));
        QTest::newRow("short text whole") << "red shoes" << "red shoes";
        QTest::newRow("exactly the limit") << longRun.left(max) << longRun.left(max);
        QTest::newRow("long text cut") << longRun << longRun.left(max);
        // Where a line break falls before the limit, the cut falls at the last one, and the break
        // itself is dropped, leaving the 100 'a's.
        QTest::newRow("cut after the last line break")
            << QString(100, QLatin1Char('a')) + "\r\n" + longRun << QString(100, QLatin1Char('a'));
        // Breaks only at the start are not used as the cut; the text is cut at the limit instead.
        QTest::newRow("breaks only at the start") << "\n\n" + longRun << ("\n\n" + longRun).left(max);
        // The emoji fills positions max-1 and max, so a cut at the limit would split the pair; the
        // drawn text stops at max-1, before it.
        QString pair = QString(max - 1, QLatin1Char('y')) + QString::fromUcs4(U"\U0001F600") + "tail";
        QTest::newRow("surrogate pair not split") << pair << pair.left(max - 1);
    }
    void drawnTextIsBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QCOMPARE(TGridDelegate::DrawnText(text), drawn);
    }

    void hugeCellIsDrawnFromItsStart()
    {
        // A style that notes the longest text it is asked to draw or measure
        // in a cell.
        class TRecordingStyle : public QProxyStyle {
        public:
            // Longest holds the length of the longest text seen, and First its first 20
            // characters.
            qsizetype Longest = 0;
            QString First;
            void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const override
            {
                note(element, option);
                QProxyStyle::drawControl(element, option, painter, widget);
            }
            QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const override
            {
                // The size hint asks the style for the item size as well, so measuring is recorded
                // like drawing.
                if (type == CT_ItemViewItem)
                    note(CE_ItemViewItem, option);
                return QProxyStyle::sizeFromContents(type, option, size, widget);
            }

        private:
            void note(ControlElement element, const QStyleOption *option) const
            {
                if (element != CE_ItemViewItem)
                    return;
                // qstyleoption_cast returns null for options that are not item options.
                const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
                // The overridden style methods are const, so recording needs const_cast.
                auto *self = const_cast<TRecordingStyle *>(this);
                if (item && item->text.size() > self->Longest) {
                    self->Longest = item->text.size();
                    self->First = item->text.left(20);
                }
            }
        };
        TRecordingStyle style;
        TGrid g;
        g.View()->setStyle(&style);
        g.resize(400, 200);
        QString huge;
        // Phrases are appended until the cell reaches five million characters; reserving the space
        // first avoids growing the buffer again and again.
        huge.reserve(5'000'000);
        for (int i = 0; huge.size() < 5'000'000; ++i)
            huge += QStringLiteral("phrase %1 ").arg(i);
        fill(g, {"group"}, {huge});
        QImage image(g.size(), QImage::Format_ARGB32_Premultiplied);
        g.View()->render(&image);
        // A default option is enough to get the delegate's size hint for the huge cell.
        const QSize hint = g.View()->itemDelegate()->sizeHint(QStyleOptionViewItem(), g.Model()->index(0, 1));
        QVERIFY(style.Longest > 0);
        // Neither drawing nor measuring may receive more than the cap, yet the text drawn must
        // begin where the cell does.
        QVERIFY(style.Longest <= TGridDelegate::kDrawnChars);
        QCOMPARE(style.First, huge.left(20));
        QVERIFY2(hint.width() < 100'000, qPrintable(QString::number(hint.width())));
        // The stored cell keeps every character; only what is drawn is cut.
        QCOMPARE(g.Cells(1, 1), huge);
        // Restores the application style on the view.
        g.View()->setStyle(nullptr);
    }

    // Two 100-pixel columns put the header point x = 50 in column 0 and x = 150 in column 1.
    void mouseToCellNamesHeaderCellsAndOutside()
    {
        TGrid g;
        fill(g, {}, {"a", "b"});
        g.SetColumnWidth(0, 100);
        g.SetColumnWidth(1, 100);
        g.resize(300, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTableView *v = g.View();
        int col = 0, row = 0;
        const QRect second = v->visualRect(g.Model()->index(1, 1));
        // MouseToCell takes a global position and gives grid coordinates, so model cell (1,1) is
        // column 1, row 2.
        g.MouseToCell(v->viewport()->mapToGlobal(second.center()), col, row);
        QCOMPARE(QPoint(col, row), QPoint(1, 2));
        QHeaderView *hh = v->horizontalHeader();
        g.MouseToCell(hh->mapToGlobal(QPoint(50, hh->height() / 2)), col, row);
        // A point on the header gives row 0, the title row.
        QCOMPARE(QPoint(col, row), QPoint(0, 0));
        g.MouseToCell(v->viewport()->mapToGlobal(QPoint(50, v->viewport()->height() - 2)), col, row);
        // A point below every cell gives row -1.
        QCOMPARE(row, -1);

        QSignalSpy clicks(&g, &TGrid::CellClick);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(clicks.count(), 1);
        // CellClick carries the column and then the row.
        QCOMPARE(clicks.at(0), QList<QVariant>({1, 2}));
        QSignalSpy dbl(&g, &TGrid::DblClick);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(dbl.count(), 1);

        // A click on a column title sorts and leaves the selection alone.
        QCOMPARE(g.Selection(), TGridRect({1, 2, 1, 2}));
        QSignalSpy headerClicks(&g, &TGrid::HeaderClick);
        // The click at x = 150 hits column 1's title, sorts it and emits HeaderClick, while the
        // block and the single selected cell in the view stay as they were.
        QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, QPoint(150, hh->height() / 2));
        QCOMPARE(headerClicks.count(), 1);
        QCOMPARE(g.Selection(), TGridRect({1, 2, 1, 2}));
        QCOMPARE(v->selectionModel()->selectedIndexes().size(), 1);
    }
};

// QTEST_MAIN creates the application and runs TestGrid. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
