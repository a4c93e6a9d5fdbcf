// The saved list's data file beside other copies of the program, without a
// window: which entries on disk a list takes in, the lock around the merge
// and the replace, with a second process writing at the same moment.
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/GridData.h"
#include "platform/GridFile.h"
#include "platform/TextCodec.h"
#include "saved/SavedListFile.h"
#include "support/oldhashes.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The columns of "group|phrase|..." rows: at least a group and a phrase.
int ColumnsOf(const QStringList &entries)
{
    qsizetype cols = 2;
    for (const QString &e : entries)
        cols = qMax(cols, e.count(QLatin1Char('|')) + 1);
    return int(cols);
}

// "group|phrase|..." rows as data file lines, from row 1 on.
QString CellLines(const QStringList &entries)
{
    QString out;
    for (int i = 0; i < entries.size(); ++i) {
        const QStringList parts = entries.at(i).split(QLatin1Char('|'));
        for (int col = 0; col < parts.size(); ++col)
            if (!parts.value(col).isEmpty())
                out += QStringLiteral("%1,%2,%3\n").arg(col).arg(i + 1).arg(parts.value(col));
    }
    return out;
}

QString FileText(const QStringList &entries)
{
    return QStringLiteral("%1,%2\n").arg(ColumnsOf(entries)).arg(entries.size() + 1) + CellLines(entries);
}

void Fill(TGridData &list, const QStringList &entries)
{
    list.Clear();
    list.SetColumnCount(ColumnsOf(entries));
    list.SetRowCount(1);
    for (const QString &e : entries)
        list.AppendRow(e.split(QLatin1Char('|')));
}

TEntrySet SetOf(const QStringList &entries)
{
    TEntrySet set;
    for (const QString &e : entries)
        set.Insert(e.split(QLatin1Char('|')));
    return set;
}

// The rows taken in, each as "group|phrase|...", every cell of the file's
// columns.
QStringList Taken(const TIncomingRows &in)
{
    QStringList out;
    for (const QStringList &row : in.Rows) {
        if (row.size() != in.Columns)
            return {QStringLiteral("a row of %1 cells in a file of %2 columns").arg(row.size()).arg(in.Columns)};
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

QStringList EntriesOf(const TGridData &list)
{
    QStringList out;
    for (int i = 0; i < list.AllRowCount(); ++i)
        out << list.AllCells(0, i) + QLatin1Char('|') + list.AllCells(1, i);
    return out;
}

// Every row of a list, each as "group|phrase|...", every cell.
QStringList RowsOf(const TGridData &list)
{
    QStringList out;
    for (int i = 0; i < list.AllRowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list.ColumnCount(); ++c)
            cells << list.AllCells(c, i);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList FileRows(const QString &path)
{
    TGridData g;
    g.Clear();
    g.LoadFromFile(path);
    return RowsOf(g);
}

QStringList FileEntries(const QString &path)
{
    TGridData g;
    g.Clear();
    g.LoadFromFile(path);
    return EntriesOf(g);
}

// One copy's Add: the entry appended to the list, then the list saved.
void AddAndSave(TSavedListFile &file, TGridData &list, const QString &phrase)
{
    list.AppendRow({QString(), phrase});
    std::vector<TSaveNote> notes;
    file.Save(
        list,
        [&](const TIncomingRows &in) {
            if (in.Columns > list.ColumnCount())
                list.SetColumnCount(in.Columns);
            for (const QStringList &row : in.Rows)
                list.AppendRow(row);
        },
        [&] { list.SaveToFile(file.Path(), TGridRows::All); }, notes);
}

// The second copy of the program, as a process of its own: reads the data
// file, says "read", then adds the phrase and saves.
int RunAnotherCopy(const QString &path, const QString &phrase)
{
    TSavedListFile file(path);
    file.Held();
    TGridData list;
    list.Clear();
    list.LoadFromFile(path);
    std::fputs("read\n", stdout);
    std::fflush(stdout);
    try {
        AddAndSave(file, list, phrase);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", ExceptionMessage(e).toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

// The program started again in its one-copy mode, as `program` runs it (the
// program itself, or setpriv running it as another user).
struct TCopyRun {
    QString Program;
    QStringList ArgsBefore;
};

// Several copies saving one data file at once, each copy a run of one-save
// processes one after another: the phrases whose save was reported done.
// Fails the test when a process does not end within the guard.
QStringList RunCopiesInLoops(const TCopyRun &run, const QString &path, int copies, int saves)
{
    std::vector<QStringList> done(static_cast<size_t>(copies));
    std::atomic<bool> hung{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < copies; ++c)
        threads.emplace_back([&, c] {
            for (int i = 0; i < saves && !hung; ++i) {
                const QString phrase = QStringLiteral("copy %1 save %2").arg(c).arg(i);
                QProcess p;
                p.setProcessChannelMode(QProcess::MergedChannels);
                p.start(run.Program, run.ArgsBefore + QStringList{QStringLiteral("--another-copy"), path, phrase});
                if (!p.waitForFinished(30000)) {   // a guard against a hang only
                    p.kill();
                    p.waitForFinished();
                    hung = true;
                    return;
                }
                if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                    done[size_t(c)] << QStringLiteral("|") + phrase;
            }
        });
    for (std::thread &t : threads)
        t.join();
    if (hung)
        return {QStringLiteral("hung")};
    QStringList out;
    for (const QStringList &d : done)
        out += d;
    return out;
}

} // namespace

class TestSavedList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The list, this window's removals and kept entries, and the file on
    // disk (its text after the byte-order mark): the rows taken in.
    void entriesToTakeIn_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QStringList>("taken");
        const QStringList none;
        QTest::newRow("another copy's additions, in file order")
            << QStringList{"g|one"} << none << none << FileText({"g|one", "|b1", "x|b2"})
            << QStringList{"|b1", "x|b2"};
        QTest::newRow("this window's removals stay out")
            << QStringList{"g|one"} << QStringList{"g|two"} << none << FileText({"g|one", "g|two", "|new"})
            << QStringList{"|new"};
        QTest::newRow("entries kept aside before stay out")
            << QStringList{"g|one"} << none << QStringList{"|k"} << FileText({"|k", "g|one", "|new"})
            << QStringList{"|new"};
        QTest::newRow("the same phrase in another group is another entry")
            << QStringList{"g|one"} << none << none << FileText({"h|one", "g|one"}) << QStringList{"h|one"};
        QTest::newRow("a removed phrase in another group is another entry")
            << none << QStringList{"g|one"} << none << FileText({"h|one", "g|one"}) << QStringList{"h|one"};
        QTest::newRow("each entry once, wholly blank rows never")
            << none << none << none << FileText({"|new", "|new", "g|", "g|  ", "|new", "|  ", " | "})
            << QStringList{"|new", "g|", "g|  "};
        QTest::newRow("a group with a blank phrase, last")
            << QStringList{"g|one"} << none << none << FileText({"g|one", "h|"}) << QStringList{"h|"};
        // The list's phrase with U+0008 and no line break is written as it
        // is and read back with a line feed in its place; a lone CR comes
        // back as U+0009.
        QTest::newRow("a phrase the file gives back changed, in order")
            << QStringList{"|back\bspace", "|lone\rcr", "|a"} << none << none
            << FileText({"|back\bspace", "|lone\tcr", "|a", "|b"}) << QStringList{"|b"};
        QTest::newRow("a phrase the file gives back changed, out of order")
            << QStringList{"|back\bspace", "|lone\rcr", "|a"} << none << none
            << FileText({"|b", "|a", "|lone\tcr", "|back\bspace"}) << QStringList{"|b"};
        QTest::newRow("an entry the list holds twice")
            << QStringList{"|a", "|a", "|b"} << none << none << FileText({"|b", "|a", "|c"}) << QStringList{"|c"};
        QTest::newRow("cells out of the written order")
            << QStringList{"|held"} << none << none
            << QStringLiteral("2,4\n1,3,held\n1,2,second\n1,1,first\n0,1,grp\n") << QStringList{"grp|first", "|second"};
        QTest::newRow("a cell written twice counts as last written")
            << none << none << none << QStringLiteral("2,2\n1,1,first\n1,1,again\n") << QStringList{"|again"};
        QTest::newRow("rows and columns past the count line are not read")
            << none << none << none << QStringLiteral("2,2\n1,1,a\n1,2,b\n2,1,c\n") << QStringList{"|a"};
        QTest::newRow("a phrase with a line break")
            << QStringList{"|two\nlines"} << none << none
            << QStringLiteral("2,3\n1,1,two\blines\n1,2,three\blines\n") << QStringList{"|three\nlines"};
        // Rows are compared whole: rows that share their group and phrase
        // but differ in a later cell are as many entries.
        const QStringList pairs{"g|p|x1", "g|p|x2", "||y1", "||y2", "h||z1", "h||z2"};
        QTest::newRow("rows that differ only in the third cell")
            << QStringList{"g|one|x0"} << none << none << FileText(QStringList{"g|one|x0", " |  | "} + pairs)
            << pairs;
        QTest::newRow("rows that differ only in the third cell, the list holding the first of each, in order")
            << QStringList{"g|p|x1", "||y1", "h||z1"} << none << none << FileText(pairs)
            << QStringList{"g|p|x2", "||y2", "h||z2"};
        QTest::newRow("rows that differ only in the third cell, the list holding the first of each, out of order")
            << QStringList{"g|p|x1", "||y1", "h||z1"} << none << none
            << FileText(QStringList(pairs.crbegin(), pairs.crend())) << QStringList{"h||z2", "||y2", "g|p|x2"};
        QTest::newRow("a list row padded with blank cells to the file's width")
            << QStringList{"g|p", "|q"} << none << none << FileText({"g|p|", "g|p|x", "|q"}) << QStringList{"g|p|x"};
        QTest::newRow("a file row padded with blank cells to the list's width")
            << QStringList{"g|p|x", "|q|"} << none << none << FileText({"g|p", "|q"}) << QStringList{"g|p"};
        QTest::newRow("a removed row's twin in the third cell comes in")
            << none << QStringList{"g|p|x1"} << none << FileText({"g|p|x1", "g|p|x2"}) << QStringList{"g|p|x2"};
        QTest::newRow("a row kept aside before: its twin in the third cell comes in")
            << none << none << QStringList{"g|p|x1"} << FileText({"g|p|x1", "g|p|x2"}) << QStringList{"g|p|x2"};
        QTest::newRow("a third cell the file gives back changed")
            << QStringList{"g|p|back\bspace", "g|p|lone\rcr"} << none << none
            << FileText({"g|p|lone\tcr", "g|p|back\bspace", "g|p|back"}) << QStringList{"g|p|back"};
    }
    void entriesToTakeIn()
    {
        QFETCH(QStringList, list);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, kept);
        QFETCH(QString, disk);
        QFETCH(QStringList, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        WriteFileBytes(path, EncodeWithBom(disk, TTextEncoding::Utf16LE));
        TGridData grid;
        Fill(grid, list);
        const TEntrySet removedSet = SetOf(removed);
        const TEntrySet keptSet = SetOf(kept);
        const TIncomingRows in = EntriesToTakeIn(path, grid, &removedSet, &keptSet);
        // Every row with the file's columns, as its count line gives them.
        QCOMPARE(in.Columns, qMax(2, GridReadInt(disk)));
        QCOMPARE(Taken(in), taken);
    }

    // The file holds the list in another order (another copy sorted it),
    // with a few entries of its own among them: more rows out of order than
    // are judged at the end, so the list is looked up by hash. In three
    // columns, the file's own entries are twins of the list's rows that
    // differ only in the third cell.
    void listInAnotherOrder_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("third");
        QTest::newRow("a few rows") << 10 << false;
        QTest::newRow("more rows than are judged at the end") << 70000 << false;
        QTest::newRow("a few rows, twins in the third cell") << 10 << true;
        QTest::newRow("more rows than are judged at the end, twins in the third cell") << 70000 << true;
    }
    void listInAnotherOrder()
    {
        QFETCH(int, entries);
        QFETCH(bool, third);
        const QString cell = third ? QStringLiteral("|x") : QString();
        QStringList list;
        for (int i = 0; i < entries; ++i)
            list << QStringLiteral("g%1|phrase %2").arg(i % 7).arg(i) + cell;
        // One that the file gives back with a line feed for its U+0008.
        list[entries / 3] = QStringLiteral("g|back\bspace") + cell;
        QStringList disk(list.crbegin(), list.crend());
        const QStringList added = third ? QStringList{"g1|phrase 1|y", "g|back\bspace|y", "g2|phrase 2|"}
                                        : QStringList{"|new one", "x|new two", "|new three"};
        disk.insert(1, added.at(0));
        disk.insert(entries / 2, added.at(1));
        disk << added.at(2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        WriteFileBytes(path, EncodeWithBom(FileText(disk), TTextEncoding::Utf16LE));
        TGridData grid;
        Fill(grid, list);
        QStringList read = added;
        read.replaceInStrings(QStringLiteral("\b"), QStringLiteral("\n"));
        QCOMPARE(Taken(EntriesToTakeIn(path, grid, nullptr, nullptr)), read);
    }

    // A list with thousands of entries made to share one value of the entry
    // hash as it once stood (fixed seed, each step undone), beside many
    // others, and another copy's file holding them in another order, with
    // more such entries of its own: the rows the list lacks come in, and no
    // look into the index of the list's rows walks further than among
    // entries that do not collide.
    void listSharingAnOldHashInAnotherOrder_data()
    {
        QTest::addColumn<int>("theirs");
        QTest::newRow("the list's own") << 0;
        QTest::newRow("and a thousand more of the other copy") << 1000;
    }
    void listSharingAnOldHashInAnotherOrder()
    {
        QFETCH(int, theirs);
        constexpr int kSharing = 5000;
        constexpr int kEntries = 70000;
        const QString group = QStringLiteral("g");
        const QStringList phrases = OldHashes::SharingEntryHash(group, kSharing + theirs);
        QCOMPARE(OldHashes::EntryHash(group, phrases.first()), OldHashes::EntryHash(group, phrases.last()));
        QStringList list;
        for (int i = 0; i < kSharing; ++i)
            list << group + QLatin1Char('|') + phrases.at(i);
        for (int i = kSharing; i < kEntries; ++i)
            list << QStringLiteral("h%1|phrase %2").arg(i % 7).arg(i);
        QStringList disk(list.crbegin(), list.crend());
        QStringList added;
        for (int i = kSharing; i < phrases.size(); ++i)
            added << group + QLatin1Char('|') + phrases.at(i);
        disk += added;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        WriteFileBytes(path, EncodeWithBom(FileText(disk), TTextEncoding::Utf16LE));
        TGridData grid;
        Fill(grid, list);
        const TIncomingRows in = EntriesToTakeIn(path, grid, nullptr, nullptr);
        QStringList got;
        for (const QStringList &row : in.Rows)
            got << row.at(0) + QLatin1Char('|') + row.at(1);
        QCOMPARE(got, added);
        QVERIFY(in.LongestProbe > 0);
        QVERIFY2(in.LongestProbe <= 100, QByteArray::number(qulonglong(in.LongestProbe)));
    }

    // Another writer's rows in a file of three columns come in with every
    // cell, the last row too, also a row with a group and a blank phrase,
    // and each of rows that differ only in the third cell: into the list
    // when it has room, into the kept file when it has not.
    void rowsComeInWhole_data()
    {
        QTest::addColumn<bool>("room");
        QTest::addColumn<QStringList>("theirs");
        const QStringList own{"a|new1|c1", "|new2|c2", "h||c3"};
        const QStringList pairs{"g|p|x1", "g|p|x2", "||y1", "||y2", "h||z1", "h||z2"};
        QTest::newRow("into the list") << true << own;
        QTest::newRow("into the kept file, past the limit") << false << own;
        QTest::newRow("rows that differ only in the third cell, into the list") << true << pairs;
        QTest::newRow("rows that differ only in the third cell, into the kept file") << false << pairs;
    }
    void rowsComeInWhole()
    {
        QFETCH(bool, room);
        QFETCH(QStringList, theirs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        TGridData list;
        list.Clear();
        list.SetColumnCount(room ? 2 : 3);
        // Past the limit: three columns, every row the data file can hold.
        list.SetRowCount(room ? 1 : int(kMaxGridCells / 3));
        const QString own = room ? QStringLiteral("g|one") : QStringLiteral("g|one|x1");
        list.AppendRow(own.split(QLatin1Char('|')));
        // The other writer's file: the list's own row as the list holds it,
        // then the rows it added, in three columns.
        WriteFileBytes(path, EncodeWithBom(FileText(QStringList{own} + theirs), TTextEncoding::Utf16LE));

        TSavedListFile file(path);
        TIncomingRows appended;
        std::vector<TSaveNote> notes;
        file.Save(list, [&](const TIncomingRows &in) { appended = in; }, [] {}, notes);
        if (room) {
            QVERIFY(notes.empty());
            QCOMPARE(appended.Columns, 3);
            QCOMPARE(Taken(appended), theirs);
            return;
        }
        QVERIFY(appended.Rows.empty());
        QCOMPARE(notes.size(), size_t(1));
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("searchesdata.qbrd.other-copy-*")});
        QCOMPARE(kept.size(), 1);
        TGridData aside;
        aside.Clear();
        aside.LoadFromFile(dir.filePath(kept.first()));
        QCOMPARE(aside.ColumnCount(), 3);
        QCOMPARE(RowsOf(aside), theirs);
    }

    // This window removed one of two rows that differ only in the third
    // cell, a text the file gives back changed or not, while another copy
    // added the other: the next write takes the other in, and the removed
    // one stays out.
    void removedRowsTwinComesIn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a plain text") << QStringLiteral("plain");
        QTest::newRow("U+0008 without a line break") << QStringLiteral("back\bspace");
        QTest::newRow("a lone CR") << QStringLiteral("lone\rcr");
    }
    void removedRowsTwinComesIn()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        TSavedListFile file(path);
        TGridData list;
        Fill(list, {QStringLiteral("g|p|") + text, QStringLiteral("|one|")});
        AddAndSave(file, list, QStringLiteral("first"));

        file.NoteRemoved({QStringLiteral("g"), QStringLiteral("p"), text});
        list.RemoveRows(1, 1);
        TGridData other;
        other.LoadFromFile(path);
        other.AppendRow({QStringLiteral("g"), QStringLiteral("p"), QStringLiteral("twin")});
        other.SaveToFile(path, TGridRows::All);
        AddAndSave(file, list, QStringLiteral("second"));
        const QStringList rows{"|one|", "|first|", "|second|", "g|p|twin"};
        QCOMPARE(RowsOf(list), rows);
        QCOMPARE(FileRows(path), rows);
    }

    // A list holding texts that the file gives back changed, written, then
    // the file's status changed (chmod) so that the next write reads it
    // again: nothing comes in twice, and a row this window removed stays
    // removed.
    void textsGivenBackChangedAreHeld_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("U+0008 without a line break") << QStringLiteral("back\bspace");
        QTest::newRow("a lone CR") << QStringLiteral("lone\rcr");
        QTest::newRow("a tab and a line feed") << QStringLiteral("tab\tand\nline feed");
    }
    void textsGivenBackChangedAreHeld()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        TSavedListFile file(path);
        TGridData list;
        Fill(list, {QStringLiteral("g|") + text, QStringLiteral("|plain")});
        auto touch = [&] {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        };
        AddAndSave(file, list, QStringLiteral("first"));
        touch();
        AddAndSave(file, list, QStringLiteral("second"));
        QCOMPARE(EntriesOf(list), (QStringList{"g|" + text, "|plain", "|first", "|second"}));
        QCOMPARE(FileEntries(path).size(), 4);

        file.NoteRemoved({QStringLiteral("g"), text});
        list.RemoveRows(1, 1);
        touch();
        AddAndSave(file, list, QStringLiteral("third"));
        QCOMPARE(EntriesOf(list), (QStringList{"|plain", "|first", "|second", "|third"}));
        QCOMPARE(FileEntries(path), EntriesOf(list));
    }

    void refusedFileOnDiskIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        WriteFileBytes(path, "x,3\n1,1,a\n");
        TGridData grid;
        QVERIFY_THROWS_EXCEPTION(EFileError, EntriesToTakeIn(path, grid, nullptr, nullptr));
    }

    // Another copy writes while this copy is between its merge and its
    // replace: it waits for this copy's write, then takes it in, and the
    // file holds both additions. Also in a data folder that can be written
    // but not read, where the folder itself cannot be opened to lock it (for
    // the superuser, the other copy runs without its right to read any
    // folder).
    // And with the lock file removed meanwhile, so that the other copy
    // finds no lock file to wait for.
    void writeDuringMergeAndReplaceIsNotLost_data()
    {
        QTest::addColumn<bool>("unreadableFolder");
        QTest::addColumn<bool>("lockFileRemoved");
        QTest::newRow("readable folder") << false << false;
        QTest::newRow("folder without read permission") << true << false;
        QTest::newRow("lock file removed meanwhile") << false << true;
    }
    void writeDuringMergeAndReplaceIsNotLost()
    {
        QFETCH(bool, unreadableFolder);
        QFETCH(bool, lockFileRemoved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        WriteFileBytes(path, EncodeWithBom(FileText({"g|one"}), TTextEncoding::Utf16LE));
        TSavedListFile file(path);
        file.Held();
        TGridData list;
        list.Clear();
        list.LoadFromFile(path);

        QString program = QCoreApplication::applicationFilePath();
        QStringList args{QStringLiteral("--another-copy"), path, QStringLiteral("B second")};
        if (unreadableFolder) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::WriteOwner | QFile::ExeOwner));
            if (::geteuid() == 0) {
                const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
                if (setpriv.isEmpty())
                    QSKIP("setpriv is not installed (util-linux)");
                args = QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), program} + args;
                program = setpriv;
            }
        }
        auto readable = qScopeGuard([&] {
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bool otherDoneWhilePaused = false;
        bool started = false;
        file.BeforeReplace = [&] {
            // Once: a write that starts over from the merge passes here again.
            if (std::exchange(started, true))
                return;
            if (lockFileRemoved)
                QVERIFY(QFile::remove(FolderLockFile(dir.path())));
            other.start(program, args);
            QVERIFY(other.waitForStarted());
            QVERIFY(other.waitForReadyRead(10000));
            // Long enough for the other copy's whole write of this small
            // list, had it not waited.
            otherDoneWhilePaused = other.waitForFinished(1000);
        };
        AddAndSave(file, list, QStringLiteral("A first"));
        QVERIFY(!otherDoneWhilePaused);
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        // The other copy wrote last: its list, then this copy's addition taken in.
        QCOMPARE(FileEntries(path), (QStringList{"g|one", "|B second", "|A first"}));
    }

    // Three copies save one data file at once, over and over, while the
    // lock file is removed again and again, or is something no copy can
    // lock (a link elsewhere, a folder, a named pipe, a file the copies may
    // not open, as another user than its owner): every save reported done
    // is in the file at the end, and what stood at the lock file's name is
    // left as it was.
    void copiesLoseNothingWhateverIsDoneToTheLockFile_data()
    {
        QTest::addColumn<QString>("lockFile");
        QTest::addColumn<bool>("anotherUser");
        QTest::newRow("untouched") << "untouched" << false;
        QTest::newRow("removed again and again") << "removed" << false;
        QTest::newRow("a link to a file elsewhere") << "link" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a named pipe") << "pipe" << false;
        QTest::newRow("mode 000, copies as another user") << "mode 000" << true;
        QTest::newRow("the superuser's, mode 644, copies as another user") << "mode 644" << true;
    }
    void copiesLoseNothingWhateverIsDoneToTheLockFile()
    {
        QFETCH(QString, lockFile);
        QFETCH(bool, anotherUser);
        TCopyRun run{QCoreApplication::applicationFilePath(), {}};
        if (anotherUser) {
            if (::geteuid() != 0)
                QSKIP("running the copies as another user needs the superuser");
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("setpriv is not installed (util-linux)");
            run = {setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups"}};
        }
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        // Everyone may write the folder and the data file.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        // The other user runs a copy of this program from a folder that
        // everyone may enter, wherever the build lies.
        QTemporaryDir bin;
        if (anotherUser) {
            const QString copy = bin.filePath(QStringLiteral("copy"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
            QCOMPARE(::chmod(QFile::encodeName(bin.path()).constData(), 0755), 0);
            QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
            if (QProcess::execute(run.Program, run.ArgsBefore + QStringList{"/bin/sh", "-c", "test -x \"$1\" && test -w \"$2\"",
                                                                           "sh", copy, dir.path()})
                != 0)
                QSKIP("another user cannot reach the temporary folders here");
            run.ArgsBefore << copy;
        }
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        WriteFileBytes(path, EncodeWithBom(FileText({"g|one"}), TTextEncoding::Utf16LE));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        const QString lock = FolderLockFile(dir.path());
        const QByteArray lockName = QFile::encodeName(lock);
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        if (lockFile == QLatin1String("link")) {
            WriteFileBytes(target, "elsewhere");
            QVERIFY(QFile::link(target, lock));
        } else if (lockFile == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("quellbrook.lock")));
        } else if (lockFile == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(lockName.constData(), 0666), 0);
        } else if (lockFile.startsWith(QLatin1String("mode"))) {
            WriteFileBytes(lock, QByteArray());
            QCOMPARE(::chmod(lockName.constData(), lockFile.endsWith(QLatin1String("000")) ? 0 : 0644), 0);
        }

        std::atomic<bool> copiesDone{false};
        std::thread remover;
        if (lockFile == QLatin1String("removed"))
            remover = std::thread([&] {
                while (!copiesDone) {
                    ::unlink(lockName.constData());
                    ::usleep(1000);
                }
            });
        const QStringList saved = RunCopiesInLoops(run, path, 3, 10);
        copiesDone = true;
        if (remover.joinable())
            remover.join();
        QVERIFY2(!saved.contains(QStringLiteral("hung")), "a copy did not end");
        // Saves were done (a copy that waits 5 s for the others gives up, as
        // it may on a busy machine, and reports nothing saved).
        QVERIFY(!saved.isEmpty());
        const QStringList onDisk = FileEntries(path);
        QStringList lost;
        for (const QString &e : saved)
            if (!onDisk.contains(e))
                lost << e;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 saves lost: %3")
                                                .arg(lost.size())
                                                .arg(saved.size())
                                                .arg(lost.join(QLatin1Char(',')))));
        QCOMPARE(onDisk.first(), QStringLiteral("g|one"));

        struct stat st {};
        if (lockFile == QLatin1String("link")) {
            QCOMPARE(::lstat(lockName.constData(), &st), 0);
            QVERIFY(S_ISLNK(st.st_mode));
            QCOMPARE(ReadFileBytes(target), QByteArray("elsewhere"));
        } else if (lockFile == QLatin1String("folder")) {
            QVERIFY(QFileInfo(lock).isDir());
        } else if (lockFile == QLatin1String("pipe")) {
            QCOMPARE(::lstat(lockName.constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        }
    }

    // A copy that does not get the lock in time writes nothing and says so.
    void lockNotHadWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        const QByteArray bytes = EncodeWithBom(FileText({"g|one"}), TTextEncoding::Utf16LE);
        WriteFileBytes(path, bytes);
        TSavedListFile file(path);
        file.Held();
        file.LockTimeoutMs = 200;
        TGridData list;
        Fill(list, {"g|one"});
        const TFolderLock held(dir.path(), 0);
        QVERIFY(held.Held());
        try {
            AddAndSave(file, list, QStringLiteral("A first"));
            QFAIL("saved without the lock");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("Another copy of Quellbrook")), qPrintable(e.Message()));
        }
        QCOMPARE(ReadFileBytes(path), bytes);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--another-copy") == 0)
        return RunAnotherCopy(QFile::decodeName(argv[2]), QString::fromUtf8(argv[3]));
    TestSavedList test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savedlist.moc"
