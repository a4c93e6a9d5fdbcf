// The grid text file: the writer byte by byte, the reader's encodings, line
// ends, lenient numbers, refusals, and the atomic replace. The file belongs
// to the grid's data, which needs no window system and no application object.
#include "platform/Exception.h"
#include "platform/GridData.h"
#include "platform/GridFile.h"
#include "platform/TextCodec.h"
#include "support/oldhashes.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The list of two saved searches used throughout.
void fillExample(TGridData &g)
{
    // Clear comes first so the fixture does not depend on what g held. Row 0 is the header row,
    // and SetCells takes the column first, so (1, 0) is the second column's header.
    g.Clear();
    g.SetColumnCount(2);
    g.SetRowCount(3);
    g.SetCells(0, 0, QStringLiteral("Group"));
    g.SetCells(1, 0, QStringLiteral("Saved Searches"));
    g.SetColumnWidth(0, 170);
    g.SetColumnWidth(1, 290);
    g.SetCells(0, 1, QStringLiteral("garden"));
    g.SetCells(1, 1, QStringLiteral("rose seeds"));
    // Row 2 leaves column 0 empty, and its phrase holds a comma, which must survive as part of the
    // text.
    g.SetCells(1, 2, QStringLiteral("hats, blue"));
}

// Every cell of the grid, header row included, one row per line.
QStringList dump(const TGridData &g)
{
    // An empty cell shows as nothing between the bars; for example, row 2 of the fixture gives
    // "|hats, blue". The header row is included so tests can see whether loading touched row 0.
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.ColumnCount(); ++c)
            cells << g.Cells(c, r);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Builds input files from text in the encoding the writer uses, so tests can state file contents
// as readable strings.
QByteArray utf16le(const QString &text) { return EncodeWithBom(text, TTextEncoding::Utf16LE); }

// The fixture as its file text: the count line "columns,rows", one "cw column,width" line per
// column, then "column,row,text" for each non-empty cell below the header. It holds no header
// cells, so loading it leaves row 0 as the grid had it.
const QString kExampleText = QStringLiteral("2,3\ncw 0,170\ncw 1,290\n0,1,garden\n1,1,rose seeds\n1,2,hats, blue\n");

} // namespace

class TestGridFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stored file fixes every byte the writer makes, and the hex prefix and suffix check the
    // start and the end of those bytes on their own, so a change in encoding or line end shows
    // even in the assertions that do not read the stored file.
    void writesTheExampleByteForByte()
    {
        TGridData g;
        fillExample(g);
        const QByteArray bytes = g.SaveToBytes();
        QCOMPARE(bytes, ReadFileBytes(TestData(QStringLiteral("grid/example.qbrd"))));
        QVERIFY(bytes.startsWith(QByteArray::fromHex("FFFE32002C0033000A0063007700200030002C003100370030000A00")));
        QVERIFY(bytes.endsWith(QByteArray::fromHex("65000A00")));

        // SaveToFile must give the same bytes as SaveToBytes, and the QTemporaryDir removes its
        // folder when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        g.SaveToFile(path);
        QCOMPARE(ReadFileBytes(path), bytes);
    }

    // The header cells are set before loading because the file carries none; the dump shows that
    // they survive the load. Widths come back as floats.
    void readsTheExampleBack()
    {
        TGridData g;
        g.SetCells(0, 0, QStringLiteral("Group"));
        g.SetCells(1, 0, QStringLiteral("Saved Searches"));
        g.LoadFromFile(TestData(QStringLiteral("grid/example.qbrd")));
        QCOMPARE(dump(g), QStringList({"Group|Saved Searches", "garden|rose seeds", "|hats, blue"}));
        QCOMPARE(g.ColumnWidth(0), 170.0f);
        QCOMPARE(g.ColumnWidth(1), 290.0f);
    }

    // With no cells set, the grid's shape is two by two, as the count line shows, and only the
    // count line and the width lines are written.
    void emptyListRoundTrip()
    {
        TGridData g;
        g.SetColumnWidth(0, 170);
        g.SetColumnWidth(1, 290);
        const QByteArray bytes = g.SaveToBytes();
        QCOMPARE(bytes, utf16le(QStringLiteral("2,2\ncw 0,170\ncw 1,290\n")));
        // Whatever rows back held after SetRowCount and Clear, RowCount after the load is the one
        // the count line gives.
        TGridData back;
        back.SetRowCount(5);
        back.Clear();
        QVERIFY(back.LoadFromBytes(bytes));
        QCOMPARE(back.RowCount(), 2);
        QCOMPARE(back.Cells(1, 1), QString());
    }

    // Each row gives a cell as set, the text that follows "1,1," in the saved file, and what
    // reading that file returns.
    void escapes_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("readBack");
        // When a cell holds a line break, CR LF is written as TAB BS and a lone LF as BS. A reader
        // that meets a BS turns TAB BS back into CR LF and any other TAB into CR, so a lone CR in
        // a cell without an LF comes back only as TAB.
        QTest::newRow("CR LF") << "a\r\nb" << "a\t\bb" << "a\r\nb";
        QTest::newRow("lone LF") << "a\nb" << "a\bb" << "a\nb";
        QTest::newRow("lone CR comes back as TAB") << "a\rb" << "a\tb" << "a\tb";
        // In a cell with a break, NUL is written as 0x01 and read back as NUL. The explicit length
        // of 4 keeps the NUL inside the string, where a plain literal would end.
        QTest::newRow("NUL beside a break") << QString::fromUtf16(u"x\0y\n", 4) << QString::fromUtf16(u"x\x01y\b", 4)
                                            << QString::fromUtf16(u"x\0y\n", 4);
        QTest::newRow("TAB beside a break becomes CR") << "a\tb\n" << "a\tb\b" << "a\rb\n";
        // Without any line break the cell is written raw, so NUL and TAB pass through untouched.
        QTest::newRow("NUL and TAB alone unchanged") << QString::fromUtf16(u"a\0\tb", 4) << QString::fromUtf16(u"a\0\tb", 4)
                                                     << QString::fromUtf16(u"a\0\tb", 4);
        // Commas are never escaped: only the column and the row are split off the front of a cell
        // line.
        QTest::newRow("commas stay") << "a,b,,c" << "a,b,,c" << "a,b,,c";
        // A character outside the Basic Multilingual Plane is a surrogate pair in UTF-16 and must
        // pass through as two units, not split or replaced.
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x8C\xB9 rose") << QString::fromUtf8("\xF0\x9F\x8C\xB9 rose")
                                        << QString::fromUtf8("\xF0\x9F\x8C\xB9 rose");
    }
    void escapes()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QFETCH(QString, readBack);
        TGridData g;
        g.SetCells(1, 1, cell);
        const QByteArray bytes = g.SaveToBytes();
        const QString text = DecodeByBom(bytes).Text;
        // Cell (1, 1) is the only cell, so its line is the last one written. The leading LF makes
        // the match cover the whole line, and QVERIFY2 prints the text when the check fails.
        QVERIFY2(text.endsWith(QStringLiteral("\n1,1,") + written + QLatin1Char('\n')), qPrintable(text));
        TGridData back;
        QVERIFY(back.LoadFromBytes(bytes));
        QCOMPARE(back.Cells(1, 1), readBack);
    }

    // Every row holds the same cells, so the reader must tell UTF-16 LE, UTF-16 BE and UTF-8 apart
    // by their BOM. It must also take UTF-8 with no BOM, and accept LF, CR LF or lone CR, with or
    // without a final line end.
    void encodingsAndLineEndsReadAlike_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QString crlf = kExampleText;
        // The replacements work on copies; kExampleText keeps its LF line ends for the other rows.
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QString cr = kExampleText;
        cr.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        QTest::newRow("UTF-16 LE, CR LF") << EncodeWithBom(crlf, TTextEncoding::Utf16LE);
        QTest::newRow("UTF-16 LE, lone CR") << EncodeWithBom(cr, TTextEncoding::Utf16LE);
        QTest::newRow("UTF-8 with BOM") << EncodeWithBom(kExampleText, TTextEncoding::Utf8);
        QTest::newRow("UTF-8 without BOM, CR LF") << crlf.toUtf8();
        QTest::newRow("UTF-16 BE") << EncodeWithBom(kExampleText, TTextEncoding::Utf16BE);
        QTest::newRow("no line end after the last line") << kExampleText.chopped(1).toUtf8();
    }
    void encodingsAndLineEndsReadAlike()
    {
        QFETCH(QByteArray, bytes);
        TGridData g;
        QVERIFY(g.LoadFromBytes(bytes));
        // The header is "|" because a fresh grid has empty headers and the file names none.
        QCOMPARE(dump(g), QStringList({"|", "garden|rose seeds", "|hats, blue"}));
        QCOMPARE(g.ColumnWidth(1), 290.0f);
    }

    // The file is read in blocks: a line end at each place around the end
    // of the first block (a CR LF split between two blocks is one line end),
    // and cells with escaped line breaks on either side, read as when the
    // whole file is taken at once.
    void longFilesReadInBlocks_data()
    {
        // Three line ends times five shifts, from −2 to +2, make fifteen rows.
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<int>("shift");
        for (const auto &[name, end] : {std::pair{"LF", "\n"}, std::pair{"CR LF", "\r\n"}, std::pair{"CR", "\r"}})
            for (int shift = -2; shift <= 2; ++shift)
                QTest::addRow("%s, line end at block end %+d", name, shift) << QString::fromLatin1(end) << shift;
    }
    void longFilesReadInBlocks()
    {
        QFETCH(QString, lineEnd);
        QFETCH(int, shift);
        // kGridReadBlock counts bytes; each UTF-16 unit takes two, so this is a block's size in
        // QChars.
        const qsizetype blockUnits = kGridReadBlock / 2;
        QStringList expected{"|"};
        QString body;
        int row = 0;
        // The row counter is shared with the loop below. A group line is written only for a
        // non-empty group, and each call adds the line the dump should show for that row.
        auto add = [&](const QString &group, const QString &stored, const QString &phrase) {
            ++row;
            if (!group.isEmpty())
                body += QStringLiteral("0,%1,%2").arg(row).arg(group) + lineEnd;
            body += QStringLiteral("1,%1,").arg(row) + stored + lineEnd;
            expected << group + QLatin1Char('|') + phrase;
        };
        // The first row carries escaped breaks well before the block boundary; its expected text
        // is the unescaped form.
        add(QString(), QStringLiteral("line\t\bone\bline two"), QStringLiteral("line\r\none\nline two"));
        const QString head = QStringLiteral("2,%1") + lineEnd;
        // The head is measured with a five-digit row count, and the count is later padded to five
        // digits with zeros, so the head's length is known before the count is. For example, the
        // head "2,00123" plus the line end.
        const qsizetype headSize = head.arg(99999).size();
        // The loop stops once the text is within 200 units of the block's size. Each added row is
        // far shorter than 200 units, so the margin stays positive for the long phrase.
        while (headSize + body.size() < blockUnits - 200)
            add(QStringLiteral("group %1").arg(row % 7), QStringLiteral("phrase %1").arg(row), QStringLiteral("phrase %1").arg(row));
        // One phrase sized so that its line end starts `shift` units from the
        // first block's last unit.
        const QString prefix = QStringLiteral("1,%1,").arg(row + 1);
        // The long phrase line starts at headSize + body.size() and ends after prefix.size() +
        // fill units, so its line end begins at unit blockUnits − 1 + shift. For example, with
        // shift −2 it sits three units before blockUnits.
        const qsizetype fill = blockUnits - 1 + shift - headSize - body.size() - prefix.size();
        const QString longPhrase(fill, QLatin1Char('x'));
        add(QString(), longPhrase, longPhrase);
        // Fifty rows follow, so the boundary is not at the file's end. A last row with escaped
        // breaks closes the file.
        for (int i = 0; i < 50; ++i)
            add(QStringLiteral("group %1").arg(row % 7), QStringLiteral("after %1").arg(row), QStringLiteral("after %1").arg(row));
        add(QStringLiteral("last"), QStringLiteral("a\t\bb\b"), QStringLiteral("a\r\nb\n"));
        const QString text = head.arg(row + 1, 5, 10, QLatin1Char('0')) + body;
        // Searching from one unit before the target, the first line end found must start exactly
        // at the target unit, which confirms the fill arithmetic.
        QCOMPARE(text.indexOf(lineEnd, blockUnits - 1 + shift - 1), blockUnits - 1 + shift);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.qbrd"));
        // LoadFromFile reads the file in blocks, while LoadFromBytes takes the bytes whole. Both
        // must give the same dump.
        WriteFileBytes(path, utf16le(text));
        TGridData fromFile;
        fromFile.LoadFromFile(path);
        QCOMPARE(dump(fromFile), expected);
        TGridData fromBytes;
        QVERIFY(fromBytes.LoadFromBytes(utf16le(text)));
        QCOMPARE(dump(fromBytes), expected);
    }

    // Each row lacks a usable count line or asks for a grid the reader refuses. For example, 1024
    // columns are taken in memoryFollowsTheLoadedFile, so 1025 is one over.
    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("UTF-16 BOM alone") << QByteArray("\xFF\xFE");
        QTest::newRow("UTF-8 BOM alone") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("column count 0") << utf16le(QStringLiteral("0,3\n1,1,x\n"));
        QTest::newRow("row count 0") << utf16le(QStringLiteral("2,0\n1,1,x\n"));
        QTest::newRow("negative count") << utf16le(QStringLiteral("-2,3\n"));
        QTest::newRow("no digits") << utf16le(QStringLiteral("abc,def\n"));
        QTest::newRow("no comma") << utf16le(QStringLiteral("23\n"));
        QTest::newRow("absurd size") << utf16le(QStringLiteral("2,999999999\n1,1,x\n"));
        // Found by fuzzing: a few bytes that asked for gigabytes of cells.
        QTest::newRow("ten million cells and one") << utf16le(QStringLiteral("2,5000001\n"));
        QTest::newRow("too many columns") << utf16le(QStringLiteral("1025,2\n"));
    }
    // A refusal must leave the cells and widths as they were, both when LoadFromBytes returns
    // false and when LoadFromFile throws an EFileError whose message names the path.
    void refusedFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        TGridData g;
        fillExample(g);
        const QStringList before = dump(g);
        QVERIFY(!g.LoadFromBytes(bytes));
        QCOMPARE(dump(g), before);
        QCOMPARE(g.ColumnWidth(0), 170.0f);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.qbrd"));
        WriteFileBytes(path, bytes);
        try {
            g.LoadFromFile(path);
            // QFAIL is reached only when LoadFromFile did not throw.
            QFAIL("the file was not refused");
        } catch (const EFileError &e) {
            QCOMPARE(e.Message(), QStringLiteral("File contains no data or corrupt file ") + path);
        }
        QCOMPARE(dump(g), before);
    }

    // A line much longer than the blocks the file is read in comes back
    // whole, escapes and line ends included, with the lines around it.
    void linesLongerThanManyBlocks_data()
    {
        // The line spans five whole blocks plus three units, so it crosses several block
        // boundaries and ends away from any of them.
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("phrase");
        const qsizetype units = 5 * kGridReadBlock / 2 + 3;
        const QString plain(units, QLatin1Char('p'));
        QString escaped = plain;
        // A BS at index 10 stands for an LF, and TAB BS near the end stands for CR LF; unescaped
        // holds what the reader must return.
        escaped[10] = QChar(u'\b');
        escaped[units - 10] = QChar(u'\t');
        escaped[units - 9] = QChar(u'\b');
        QString unescaped = plain;
        unescaped[10] = QLatin1Char('\n');
        unescaped[units - 10] = QLatin1Char('\r');
        unescaped[units - 9] = QLatin1Char('\n');
        for (const auto &[name, end] : {std::pair{"LF", "\n"}, std::pair{"CR LF", "\r\n"}, std::pair{"CR", "\r"}}) {
            QTest::addRow("plain, %s", name) << QString::fromLatin1(end) << plain << plain;
            QTest::addRow("escaped line breaks, %s", name) << QString::fromLatin1(end) << escaped << unescaped;
        }
    }
    void linesLongerThanManyBlocks()
    {
        QFETCH(QString, lineEnd);
        QFETCH(QString, stored);
        QFETCH(QString, phrase);
        // The cell after the long line reuses the first 20 units of stored, which include the BS
        // at index 10. A short line right after the long one must therefore be unescaped too.
        const QString text = QStringList{"2,4", "cw 0,170", "0,1,before", "1,1," + stored, "0,2,after " + stored.left(20),
                                         "1,3,last"}
                                 .join(lineEnd) +
                             lineEnd;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.qbrd"));
        WriteFileBytes(path, utf16le(text));
        TGridData g;
        g.LoadFromFile(path);
        QCOMPARE(g.RowCount(), 4);
        QCOMPARE(g.Cells(0, 1), QStringLiteral("before"));
        // QVERIFY reports no values, so a failure does not print strings several blocks long.
        QVERIFY(g.Cells(1, 1) == phrase);
        QCOMPARE(g.Cells(0, 2), "after " + phrase.left(20));
        QCOMPARE(g.Cells(1, 3), QStringLiteral("last"));
        QCOMPARE(g.ColumnWidth(0), 170.0f);
    }

    // A grid the reader takes is the grid the file describes, whatever the
    // grid held before: the rows held never meet the file's columns, and the
    // grid keeps memory for the file's cells only.
    void memoryFollowsTheLoadedFile_data()
    {
        // The files are loaded in order into one grid. keepRows says whether the row count is put
        // back after each Clear, and cols and rows give the final shape.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("keepRows");   // the scratch grid's way: emptied, its row count kept
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        // Had a million kept rows met 1024 columns, the grid would reserve about a billion cells.
        // The check on CellCapacity shows it reserves only for the last file.
        const QStringList wideAfterLong{"2,1000000\n1,1,x\n", "1024,2\n1,1,y\n"};
        QTest::newRow("many rows, then many columns") << wideAfterLong << false << 1024 << 2;
        QTest::newRow("many rows, then many columns, rows kept between") << wideAfterLong << true << 1024 << 2;
        QTest::newRow("many columns, then many rows") << QStringList{"1024,2\n1,1,y\n", "2,1000000\n1,1,x\n"} << true
                                                      << 2 << 1000000;
        QTest::newRow("many rows, then a few") << QStringList{"2,1000000\n1,1,x\n", "2,3\n1,1,y\n"} << false << 2 << 3;
        // An empty first line keeps the previous shape of two columns and a million rows, so the
        // cell y lands in that grid.
        QTest::newRow("first line empty keeps the counts") << QStringList{"2,1000000\n1,1,x\n", "\n1,1,y\n"} << true
                                                           << 2 << 1000000;
    }
    void memoryFollowsTheLoadedFile()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, keepRows);
        QFETCH(int, cols);
        QFETCH(int, rows);
        TGridData g;
        for (const QString &file : files) {
            // The row count is taken before Clear so that keepRows can restore it.
            const int held = g.RowCount();
            g.Clear();
            if (keepRows)
                g.SetRowCount(held);
            QVERIFY(g.LoadFromBytes(utf16le(file)));
        }
        QCOMPARE(g.ColumnCount(), cols);
        QCOMPARE(g.RowCount(), rows);
        // Capacity counts the cells below the header row, columns × (rows − 1). For example, 1024
        // columns and 2 rows give 1024.
        QCOMPARE(g.CellCapacity(), size_t(cols) * size_t(rows - 1));
        QCOMPARE(g.Cells(1, 1), files.last().endsWith("y\n") ? QStringLiteral("y") : QStringLiteral("x"));
    }

    // A group name over many entries is held once, whether its entries
    // follow each other or not; a text that only looks alike is its own.
    void repeatedTextsAreHeldOnce()
    {
        // "garden" appears at rows 1, 2 and 4 of column 0, with "hats" in between, so sharing must
        // also work for entries that do not follow each other. "Garden" differs only in case.
        TGridData g;
        QVERIFY(g.LoadFromBytes(utf16le(QStringLiteral("2,6\n"
                                                       "0,1,garden\n1,1,rose\n"
                                                       "0,2,garden\n1,2,garden\n"
                                                       "0,3,hats\n"
                                                       "0,4,garden\n"
                                                       "0,5,Garden\n"))));
        const QString first = g.Cells(0, 1);
        QCOMPARE(first, QStringLiteral("garden"));
        // Equal constData pointers mean the two QStrings share one buffer, not merely equal text.
        QCOMPARE(g.Cells(0, 2).constData(), first.constData());
        QCOMPARE(g.Cells(0, 4).constData(), first.constData());
        QVERIFY(g.Cells(0, 5).constData() != first.constData());
        // Columns keep their own texts.
        QCOMPARE(g.Cells(1, 2), QStringLiteral("garden"));
        // The same word in column 1 gets its own buffer, so texts are shared only within a column.
        QVERIFY(g.Cells(1, 2).constData() != first.constData());
    }

    // A file whose groups were made to share one value of the loader's hash
    // as it once stood (FNV-1a, which each step undoes), cycling from row to
    // row so that each is looked up anew: every group is still held once,
    // and no look among a column's texts walks further than among texts
    // that do not collide, read in blocks or decoded whole.
    void groupsSharingAnOldHash_data()
    {
        // Going by the row names, the UTF-16 LE file is read in blocks and the UTF-8 file is
        // decoded whole, so both reading paths meet the colliding texts.
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-16 LE, read in blocks") << true;
        QTest::newRow("UTF-8, decoded whole") << false;
    }
    void groupsSharingAnOldHash()
    {
        QFETCH(bool, utf16);
        // The list holds kMaxSharedTexts strings, and its first and last entries are checked to
        // give one FNV-1a value.
        const QStringList groups = OldHashes::SharingFnv1a(int(kMaxSharedTexts));
        QCOMPARE(OldHashes::Fnv1a(groups.first()), OldHashes::Fnv1a(groups.last()));
        // Each group appears twice, cycling through the list: row r uses groups[(r − 1) % n]. For
        // example, with n = 3, rows 1 to 6 use groups 0, 1, 2, 0, 1, 2, and row 4 must share row
        // 1's buffer.
        const int rows = 2 * int(kMaxSharedTexts);
        QString text = QStringLiteral("2,%1\n").arg(rows + 1);
        for (int row = 1; row <= rows; ++row)
            text += QStringLiteral("0,%1,%2\n1,%1,p%1\n").arg(row).arg(groups.at((row - 1) % groups.size()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.qbrd"));
        WriteFileBytes(path, EncodeWithBom(text, utf16 ? TTextEncoding::Utf16LE : TTextEncoding::Utf8));
        TGridData g;
        g.LoadFromFile(path);
        QCOMPARE(g.RowCount(), rows + 1);
        for (int row = 1; row <= rows; ++row) {
            // The first row that holds a group is (row − 1) % n + 1.
            const QString &first = g.Cells(0, (row - 1) % groups.size() + 1);
            QCOMPARE(first, groups.at((row - 1) % groups.size()));
            QCOMPARE(g.Cells(0, row).constData(), first.constData());
            QCOMPARE(g.Cells(1, row), QStringLiteral("p%1").arg(row));
        }
        // LoadLongestProbe is the longest walk any lookup made during the load; QVERIFY2 prints it
        // when it exceeds 100.
        QVERIFY2(g.LoadLongestProbe() <= 100, QByteArray::number(qulonglong(g.LoadLongestProbe())));
    }

    // The largest grid of each shape that the reader takes is saved and read
    // back whole; one more row is refused (see refusedFilesChangeNothing).
    void largestGridsReadBack_data()
    {
        // Each shape takes the most rows that GridFits accepts for that column count.
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::newRow("two columns") << 2 << int(kMaxGridCells / 2);
        QTest::newRow("one column") << 1 << int(kMaxGridCells);
        QTest::newRow("most columns") << kMaxGridColumns << int(kMaxGridCells / kMaxGridColumns);
    }
    void largestGridsReadBack()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        // The GridFits boundary is checked first: rows fits and rows + 1 does not.
        QVERIFY(GridFits(cols, rows));
        QVERIFY(!GridFits(cols, rows + 1));
        QByteArray bytes;
        {
            TGridData g;
            // The file names only the last row's cell, so a full-size grid is built from very
            // little text. Row rows − 1 is the last row because row 0 is the header.
            QVERIFY(g.LoadFromBytes(utf16le(QStringLiteral("%1,%2\n0,%3,last\n").arg(cols).arg(rows).arg(rows - 1))));
            QCOMPARE(g.RowCount(), rows);
            // The inner scope destroys the first grid before the second loads, so two full grids
            // are never held at once.
            bytes = g.SaveToBytes();
        }
        TGridData back;
        QVERIFY(back.LoadFromBytes(bytes));
        QCOMPARE(back.ColumnCount(), cols);
        QCOMPARE(back.RowCount(), rows);
        QCOMPARE(back.Cells(0, rows - 1), QStringLiteral("last"));
    }

    // Rows hidden by the filter stay beside the file's rows: a file whose
    // columns would make them pass the limit is refused, and nothing changes.
    void hiddenRowsCountTowardsTheLimit()
    {
        TGridData g;
        // hidden is one more than the row count the widest grid may have.
        const int hidden = int(kMaxGridCells / kMaxGridColumns) + 1;
        g.SetRowCount(hidden + 2);
        g.SetCells(1, hidden + 1, QStringLiteral("shown"));
        // The filter leaves the header and the one row whose column 1 matches, as RowCount shows
        // next.
        g.AddFilter({1, QStringLiteral("shown"), true, fcNormal, foNONE, {}, {}});
        g.ApplyFilter();
        QCOMPARE(g.RowCount(), 2);
        // A file of kMaxGridColumns columns and two rows is small on its own, but the hidden rows
        // beside it would push the grid past the limit, so the load is refused and the counts stay
        // as they were.
        QVERIFY(!g.LoadFromBytes(utf16le(QStringLiteral("%1,2\n").arg(kMaxGridColumns))));
        QCOMPARE(g.ColumnCount(), 2);
        QCOMPARE(g.AllRowCount(), hidden + 1);
        // A three-column file fits, and the hidden rows stay: the row shown keeps its text and
        // gains the new column's cell.
        QVERIFY(g.LoadFromBytes(utf16le(QStringLiteral("3,2\n2,1,third\n"))));
        QCOMPARE(g.AllRowCount(), hidden + 1);
        QCOMPARE(g.Cells(1, 1), QStringLiteral("shown"));
        QCOMPARE(g.Cells(2, 1), QStringLiteral("third"));
    }

    // A caller may read with a lower cell limit than the program's: a grid
    // over it is refused and changes nothing; the same file is taken under
    // the program's limit.
    void lowerCellLimitHonoured_data()
    {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<bool>("taken");
        // With a limit of 100, 2 × 50 = 100 cells is taken, while 2 × 51 = 102 and 3 × 34 = 102
        // are refused.
        QTest::newRow("at the limit") << "2,50" << true;
        QTest::newRow("one row over") << "2,51" << false;
        QTest::newRow("one column over") << "3,34" << false;
    }
    void lowerCellLimitHonoured()
    {
        QFETCH(QString, counts);
        QFETCH(bool, taken);
        const QByteArray bytes = utf16le(counts + QStringLiteral("\n1,1,phrase\n"));
        TGridData g;
        fillExample(g);
        const QStringList before = dump(g);
        // The middle argument is left at its default, and the third is the cell limit.
        QCOMPARE(g.LoadFromBytes(bytes, {}, 100), taken);
        if (!taken)
            QCOMPARE(dump(g), before);
        // A fresh grid under the program's limit takes the same bytes.
        TGridData whole;
        QVERIFY(whole.LoadFromBytes(bytes));
        QCOMPARE(whole.Cells(1, 1), QStringLiteral("phrase"));
    }

    void missingFileRaisesFileError()
    {
        TGridData g;
        QTemporaryDir dir;
        // A missing file and a path that names a folder both raise EFileError.
        QVERIFY_THROWS_EXCEPTION(EFileError, g.LoadFromFile(dir.filePath(QStringLiteral("none.qbrd"))));
        QVERIFY_THROWS_EXCEPTION(EFileError, g.LoadFromFile(dir.path()));
    }

    // With an empty first line, the three-by-four shape and its untouched cells stay, and the
    // other lines still apply, width lines included.
    void emptyFirstLineKeepsTheCounts()
    {
        TGridData g;
        g.SetColumnCount(3);
        g.SetRowCount(4);
        g.SetCells(2, 3, QStringLiteral("kept"));
        QVERIFY(g.LoadFromBytes(utf16le(QStringLiteral("\n0,1,new\ncw 2,99\n"))));
        QCOMPARE(g.ColumnCount(), 3);
        QCOMPARE(g.RowCount(), 4);
        QCOMPARE(g.Cells(0, 1), QStringLiteral("new"));
        QCOMPARE(g.Cells(2, 3), QStringLiteral("kept"));
        QCOMPARE(g.ColumnWidth(2), 99.0f);
    }

    void linesInAnyOrderOutOfRangeIgnored()
    {
        TGridData g;
        g.SetCells(0, 0, QStringLiteral("Group"));
        // The file's lines are read in the order given. A later line for the same cell wins, and
        // cells outside the counted shape are dropped: column 2 of a two-column file, row 5 of
        // three, and column −1. A line with one comma is skipped, and row 0 may be named.
        const QString text = QStringLiteral(
            "2,3\n"
            "1,2,second\n"
            "0,1,first\n"
            "1,2,later wins\n"
            "2,1,column 2 of a two-column file\n"
            "1,5,row 5 of three\n"
            "-1,1,negative column\n"
            "cw 7,500\n"
            "cw 0,203.5\n"
            "cw 1,203,5\n"
            "only,one comma\n"
            "\n"
            "1,0,New title\n");
        QVERIFY(g.LoadFromBytes(utf16le(text)));
        QCOMPARE(dump(g), QStringList({"Group|New title", "first|", "|later wins"}));
        // The width after "cw 0," is read leniently as 203, and for "cw 1,203,5" the value text
        // "203,5" also reads as 203. The line for column 7 is ignored.
        QCOMPARE(g.ColumnWidth(0), 203.0f);
        QCOMPARE(g.ColumnWidth(1), 203.0f);
    }

    // Only cells the file names are written; the old group in row 1 stays beside the new phrase.
    void loadKeepsCellsTheFileDoesNotName()
    {
        TGridData g;
        g.SetCells(0, 1, QStringLiteral("old group"));
        g.SetCells(1, 1, QStringLiteral("old phrase"));
        QVERIFY(g.LoadFromBytes(utf16le(QStringLiteral("2,2\n1,1,new phrase\n"))));
        QCOMPARE(dump(g), QStringList({"|", "old group|new phrase"}));
    }

    // Leading blanks and a sign are taken, and digits are read until the first non-digit, so
    // fractions are cut off. No digits give 0, and a value beyond int stops at INT_MAX.
    void lenientNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "170" << 170;
        QTest::newRow("point fraction") << "203.5" << 203;
        QTest::newRow("comma fraction") << "203,5" << 203;
        QTest::newRow("leading blanks") << "  42" << 42;
        QTest::newRow("sign") << "-7" << -7;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("trailing junk") << "12ab" << 12;
        QTest::newRow("no digits") << "x1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("beyond int") << "99999999999999999999" << INT_MAX;
    }
    void lenientNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(GridReadInt(text), value);
    }

    // The float is written with up to 15 significant digits, so 0.1f shows its single-precision
    // error as 0.100000001490116. point sets the decimal separator, and very small values take an
    // exponent with a capital E.
    void widthsInGeneralFormat_data()
    {
        QTest::addColumn<float>("width");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("written");
        QTest::newRow("whole") << 170.0f << "." << "170";
        QTest::newRow("fraction, point") << 203.5f << "." << "203.5";
        QTest::newRow("fraction, comma") << 203.5f << "," << "203,5";
        QTest::newRow("zero") << 0.0f << "." << "0";
        QTest::newRow("single precision shown") << 0.1f << "." << "0.100000001490116";
        QTest::newRow("tiny, as the general format writes it") << 1e-5f << "." << "9.99999974737875E-6";
    }
    void widthsInGeneralFormat()
    {
        QFETCH(float, width);
        QFETCH(QString, point);
        QFETCH(QString, written);
        QCOMPARE(GridFormatWidth(width, point), written);
    }

    void savesShownOrAllRows()
    {
        TGridData g;
        g.SetRowCount(4);
        g.SetCells(1, 1, QStringLiteral("red shoes"));
        g.SetCells(1, 2, QStringLiteral("blue hat"));
        g.SetCells(1, 3, QStringLiteral("red cap"));
        // Going by the counts below, this filter keeps rows 1 and 3, whose texts hold "red".
        g.AddFilter({1, QStringLiteral("red"), false, fcStripHTML, foNONE, {}, {}});
        g.ApplyFilter();
        QCOMPARE(g.RowCount(), 3);
        // A save of the shown rows writes the count 2,3 and numbers the rows afresh, so "red cap"
        // moves from row 3 to row 2. A save of all rows keeps the four rows.
        const QString shown = DecodeByBom(g.SaveToBytes(TGridRows::Shown)).Text;
        QVERIFY(shown.startsWith(QStringLiteral("2,3\n")));
        QVERIFY(shown.endsWith(QStringLiteral("1,1,red shoes\n1,2,red cap\n")));
        const QString all = DecodeByBom(g.SaveToBytes(TGridRows::All)).Text;
        QVERIFY(all.startsWith(QStringLiteral("2,4\n")));
        QVERIFY(all.endsWith(QStringLiteral("1,1,red shoes\n1,2,blue hat\n1,3,red cap\n")));
    }

    void failedSaveLeavesThePreviousFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("searchesdata.qbrd"));
        TGridData g;
        fillExample(g);
        g.SaveToFile(path);
        const QByteArray before = ReadFileBytes(path);

        // A vanished folder.
        QVERIFY_THROWS_EXCEPTION(EFileError, g.SaveToFile(dir.filePath(QStringLiteral("gone/x.qbrd"))));

        // A full disk: the process may write no more than a few bytes.
        g.SetRowCount(200);
        for (int r = 1; r < 200; ++r)
            g.SetCells(1, r, QStringLiteral("phrase number %1").arg(r));
        // SIGXFSZ is ignored so that exceeding RLIMIT_FSIZE makes the write fail with an error
        // instead of ending the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit tight = old;
        tight.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        bool threw = false;
        QString message;
        try {
            g.SaveToFile(path);
        } catch (const EFileError &e) {
            threw = true;
            message = e.Message();
        }
        // The limit and the handler are restored before any QVERIFY, which could return early and
        // leave them set.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(threw);
        QVERIFY2(message.contains(path), qPrintable(message));
        // After the failure the previous file is byte for byte the same, and no other file is left
        // in the folder.
        QCOMPARE(ReadFileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"searchesdata.qbrd"}));
    }
};

// The tests run without any application object.
QTEST_APPLESS_MAIN(TestGridFile)
#include "tst_gridfile.moc"
