// The commands of the saved-searches window: copy, delete and clear; export
// and load of saved-searches files; text export and import; the two folder
// commands; the search-in-results filter and the status totals.
#include "app/header.h"
#include "platform/CheckGroup.h"
#include "platform/IniFile.h"
#include "savedsession.h"
#include "support/oldhashes.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QBuffer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// The shown rows, "group|phrase", in the order shown.
QStringList Shown(const TGrid &grid)
{
    QStringList out;
    // Row 0 holds the column titles, so only rows from 1 are read; each becomes its group cell and
    // its phrase cell joined by a bar, so a shown row with group "a" and phrase "red" reads
    // "a|red", the same form the tests use for their expected lists.
    for (int row = 1; row < grid.RowCount(); ++row)
        out << grid.Cells(0, row) + QLatin1Char('|') + grid.Cells(1, row);
    return out;
}

// Sets the two boxes of the search-in-results column choice: box 0 lets the filter look at the
// group column, box 1 at the phrase column.
void Tick(TDataForm *f, bool group, bool phrase)
{
    f->DataColsCCBX->SetChecked(0, group);
    f->DataColsCCBX->SetChecked(1, phrase);
}

// Which columns are tinted, header cell and first data cell alike.
QString Tint(TDataForm *f)
{
    // A column counts as tinted when its fill is exactly this colour; any other fill, including
    // none, counts as untinted.
    const QColor green = QColor::fromRgba(myLightGreen);
    QString out;
    // Gives one character per column, group first: "10" means only the group column is tinted,
    // "00" that neither is. Row 1 is the first data row, so the grid needs at least one.
    for (int col = 0; col < 2; ++col) {
        const bool header = f->DataGrid->CellLayout(col, 0).Fill == green;
        const bool cell = f->DataGrid->CellLayout(col, 1).Fill == green;
        // A header tinted while its cells are not, or the other way round, gives a text that can
        // never equal "0" or "1" pairs, so the test fails with a readable reason.
        if (header != cell)
            return QStringLiteral("header and cells differ");
        out += header ? QLatin1Char('1') : QLatin1Char('0');
    }
    return out;
}

// The import rules read plainly over the whole text: it is split at every
// comma and line break; each piece is trimmed and, unless empty or equal to
// a text of the list on folded copies, added with its double quotes removed.
// Gives that list, and in `fresh` the texts the saved list gains from it:
// not empty, not saved, not the same as one before.
QStringList PlainImportList(const QString &text, const QStringList &saved, QStringList &fresh)
{
    // Each of the three characters splits on its own, so CR LF yields an empty piece between CR
    // and LF. Trimming then drops that piece, which is why LF, CR LF and lone CR files all give
    // the same list.
    static const QRegularExpression separators(QStringLiteral("[,\r\n]"));
    // `folded` holds the case-folded phrases already listed, taken after their quotes are removed;
    // `exact` starts as the saved list and gains every listed phrase in its exact case.
    QSet<QString> folded;
    QSet<QString> exact(saved.cbegin(), saved.cend());
    QStringList list;
    for (const QString &piece : text.split(separators)) {
        const QString trimmed = Trim(piece);
        // The check is made on the trimmed piece while its quotes are still in it, against phrases
        // whose quotes are gone. For "\"red\", red, red, \"red\"": "\"red\"" is new and lists
        // "red"; both bare "red" pieces match it and are skipped; the last "\"red\"" does not
        // match "red" and lists "red" a second time.
        if (trimmed.isEmpty() || folded.contains(trimmed.toCaseFolded()))
            continue;
        // Every double quote goes, not only those at the ends: "b\"\"" becomes "b", and a piece
        // made only of quotes becomes the empty phrase, which is still listed.
        QString phrase = trimmed;
        phrase.remove(QLatin1Char('"'));
        folded.insert(phrase.toCaseFolded());
        list << phrase;
        // A phrase is fresh only when it is not empty and not already in `exact`, so a saved "B"
        // does not hide "b", and the second listing of "red" above is not fresh.
        if (!phrase.isEmpty() && !exact.contains(phrase))
            fresh << phrase;
        // Inserted whether or not it was fresh, so a later piece that gives the same exact text is
        // never fresh again.
        exact.insert(phrase);
    }
    return list;
}

// The text with the letters whose bit is set in `upper` in upper case.
QString CaseTwin(QString s, int upper)
{
    // The bit counter moves on only for characters that are not blanks, because the && skips the
    // shift for a blank. With "red shoes" and upper 5 (binary 101), bits 0 and 2 pick the first
    // and third letters: "ReD shoes".
    for (int k = 0, bit = 0; k < s.size(); ++k)
        if (s[k] != u' ' && (upper >> bit++) & 1)
            s[k] = s[k].toUpper();
    return s;
}

// "red shoes" has eight letters, so the values 0 to 255 give each of its 256 letter-case forms
// once.
QString RedShoes(int upper)
{
    return CaseTwin(QStringLiteral("red shoes"), upper);
}

// Five rows in "group|phrase" form. "Shoes" and " shoes " differ only in case and blanks and are
// counted as one group, "hats" is the second, and two rows have no group, so the whole list has 5
// saved searches in 2 groups.
const QStringList kFive{"Shoes|red shoes", " shoes |red boots", "|blue hats", "hats|blue caps", "|green"};

} // namespace

// Data-driven tests pair a function ending in _data with the test of the same name, and Qt Test
// runs the test once for each row the _data function adds; the window tests each build their own
// Session and form.
class TestSavedCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- Plain rules --------------------------------------------------------

    void importSplitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("phrases");
        const QStringList three{"red shoes", "blue hats", "green"};
        QTest::newRow("one per line, LF") << "red shoes\nblue hats\ngreen\n" << three;
        QTest::newRow("one per line, CR LF, no final break") << "red shoes\r\nblue hats\r\ngreen" << three;
        QTest::newRow("one per line, CR") << "red shoes\rblue hats\rgreen\r" << three;
        QTest::newRow("one line, commas") << "red shoes, blue hats,green" << three;
        QTest::newRow("mixed") << "red shoes,\r\n blue hats\n\n,,green\r" << three;
        // LF then CR is not one break: the two characters split separately, and the empty piece
        // between them is trimmed away, so the list is still three phrases.
        QTest::newRow("LF CR is two breaks") << "red shoes\n\rblue hats\n\rgreen" << three;
        QTest::newRow("blanks and breaks only") << " \n\t,, \r\n" << QStringList();
        // Trimming happens before the quotes are removed, so blanks inside the quotes survive: "\"
        // blue hats \"" gives " blue hats ".
        QTest::newRow("quotes dropped, inner blanks kept") << "\"red shoes\", \" blue hats \"" << QStringList{"red shoes", " blue hats "};
        // Of several spellings that fold to the same text, the first in the file is the one kept.
        QTest::newRow("case duplicates") << "Red Shoes\nred shoes\nRED SHOES" << QStringList{"Red Shoes"};
        QTest::newRow("non-ASCII case duplicates") << QString::fromUtf8("Äpfel,äpfel") << QStringList{QString::fromUtf8("Äpfel")};
        // Traced in the plain reading of the rules above: the check before quote removal lets a
        // quoted piece list "red" again after a bare one.
        QTest::newRow("compared before quotes go") << "\"red\", red, red, \"red\"" << QStringList{"red", "red"};
    }
    // The real splitter, given the whole text at once, must give exactly the list in the row,
    // order included.
    void importSplitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, phrases);
        QCOMPARE(ImportPhrasesFromText(text), phrases);
    }

    // Texts equal with letter case ignored share the import's hash, however
    // their ASCII and other characters fall into its groups of four.
    void importHashOfCaseTwins_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("ASCII, whole groups") << "Red Shoes. Blue" << "red shoes. blue";
        QTest::newRow("ASCII, every length") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{" << "abcdefghijklmnopqrstuvwxyz@[`{";
        // The Kelvin sign folds to a plain k, so a text starting with it must hash like one
        // starting with "k", although one unit is outside ASCII and the other inside, and the
        // ASCII letters after it are shifted by one place in the groups of four.
        QTest::newRow("Kelvin sign against k, groups shifted") << u"\u212aABCDEFGH"_qs << "kabcdefgh";
        QTest::newRow("k against Kelvin sign inside") << "abcK1234" << u"ABC\u212a1234"_qs;
        QTest::newRow("beyond ASCII in the middle") << u"xy\u00c4PFELzz"_qs << u"XY\u00e4pfelZZ"_qs;
        // Each of these letters lies beyond U+FFFF and is stored as a surrogate pair, its upper
        // and lower case being two different pairs; the fold must treat each pair as one
        // character.
        QTest::newRow("letters beyond U+FFFF") << QString::fromUcs4(U"ab\U00010400cdefg") << QString::fromUcs4(U"AB\U00010428CDEFG");
        // The hash takes the folded units in pieces of 128: twins alike
        // across a piece's edge, however their units come to it.
        QTest::newRow("Kelvin sign at a piece's edge")
            << QString(125, QLatin1Char('A')) + u"\u212aBCDEFGH"_qs << QString(125, QLatin1Char('a')) + QStringLiteral("kbcdefgh");
        // After 127 units the surrogate pair starts at the last unit of the first piece, so its
        // high half ends one piece and its low half begins the next; the fold must still join them
        // into one character.
        QTest::newRow("a folded pair across a piece's edge")
            << QString(127, QLatin1Char('X')) + QString::fromUcs4(U"\U00010400ABC")
            << QString(127, QLatin1Char('x')) + QString::fromUcs4(U"\U00010428abc");
        // 1001 units run over eight pieces of 128, the last one partly full, with the non-ASCII
        // letter at the very end.
        QTest::newRow("many pieces") << QString(1000, QLatin1Char('Q')) + u"\u00c4"_qs << QString(1000, QLatin1Char('q')) + u"\u00e4"_qs;
        // A high surrogate with no low one after it is not a full character; the two texts differ
        // only in the case of the ASCII letters around it, so the fold must leave that unit alone
        // on both sides.
        const QChar lone(char16_t(0xD800));
        QTest::newRow("lone surrogate") << QStringLiteral("A") + lone + QStringLiteral("bcde")
                                        << QStringLiteral("a") + lone + QStringLiteral("BCDE");
    }
    // Three views of one rule: the two texts compare equal when folded, they hash alike, and an
    // import of both, comma-separated, keeps only the first, so the import's duplicate check sees
    // them as one phrase.
    void importHashOfCaseTwins()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(FoldedEqual(a, b));
        QCOMPARE(FoldedHash(a), FoldedHash(b));
        QCOMPARE(ImportPhrasesFromText(a + QLatin1Char(',') + b), QStringList{a});
    }

    // The import of file bytes, read in blocks of several sizes: a piece, a
    // character or a byte-order mark split over two blocks must not matter.
    void importFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<bool>("windows1252");
        // Zero wherever no piece is too long; otherwise the number of the line the too-long piece
        // starts on.
        QTest::addColumn<int>("line");   // of a piece too long
        const int done = int(TTextImport::TOutcome::Done);
        const int notText = int(TTextImport::TOutcome::NotText);
        const QString e9 = QString(QChar(0xE9));
        // No byte-order mark but valid UTF-8 throughout, including a four-byte sequence for a
        // character beyond U+FFFF, so the file is read as UTF-8 and not as Windows-1252.
        QTest::newRow("UTF-8 without mark") << QByteArray("\xC3\x84pfel,caf\xC3\xA9\n\xF0\x9F\x98\x80") << done
                                            << QStringList{u"\u00c4pfel"_qs, "caf" + e9, QString::fromUcs4(U"\U0001F600")} << false << 0;
        // Bytes such as E9 and EF cannot start valid UTF-8 here, so the file is read as
        // Windows-1252, where 80 is the euro sign and 93 and 94 are curly double quotes.
        QTest::newRow("Windows-1252 without mark") << QByteArray("caf\xE9,na\xEFve\r\n\x80 \x93quoted\x94") << done
                                                   << QStringList{"caf" + e9, u"na\u00efve"_qs, u"\u20ac \u201cquoted\u201d"_qs} << true << 0;
        {
            // A stray byte, even after the first block, is the only byte
            // read as Windows-1252: the UTF-8 before and after it stays.
            QByteArray bytes;
            QStringList phrases;
            // Lines are added until the bytes pass one block, so the stray byte written after the
            // loop falls outside the first block read.
            for (int i = 0; bytes.size() <= TTextImport::kBlock; ++i) {
                bytes += "caf\xC3\xA9 cr\xC3\xA8me " + QByteArray::number(i) + "\r\n";
                phrases << u"caf\u00e9 cr\u00e8me "_qs + QString::number(i);
            }
            // The string is split before "5" because a hex escape in C++ would otherwise go on
            // into that digit. Only E9 is stray; the UTF-8 euro sign after it must still decode as
            // one character.
            bytes += "caf\xE9 au lait\n\xE2\x82\xAC" "5";
            phrases << "caf" + e9 + " au lait" << u"\u20ac5"_qs;
            QTest::newRow("one stray byte after the first block") << bytes << done << phrases << true << 0;
        }
        // E2 82 is a three-byte sequence cut short by the end of the file; those two bytes become
        // Windows-1252 characters, the file is marked as read that way, and the valid é before
        // them stays é.
        QTest::newRow("cut sequence at the end") << QByteArray("caf\xC3\xA9,\xE2\x82") << done
                                                 << QStringList{"caf" + e9, u"\u00e2\u201a"_qs} << true << 0;
        // The same cut sequence, this time followed by a blank instead of the end of the file.
        QTest::newRow("cut sequence inside") << QByteArray("\xE2\x82 x,\xC3\xA9") << done
                                             << QStringList{u"\u00e2\u201a x"_qs, e9} << true << 0;
        // C0 AF is an overlong form and ED A0 80 encodes a surrogate; neither is allowed in UTF-8,
        // so each of their bytes is read through Windows-1252, while C3 A9 in the same piece still
        // decodes as é.
        QTest::newRow("overlong form and surrogate are stray bytes") << QByteArray("\xC0\xAF\xC3\xA9,\xED\xA0\x80") << done
                                                                    << QStringList{u"\u00c0\u00af\u00e9"_qs, u"\u00ed\u00a0\u20ac"_qs} << true << 0;
        // Once a stray byte is seen, a valid UTF-8 sequence for U+FEFF later on is kept as a
        // character; only a mark at the start of the file is taken as one.
        QTest::newRow("U+FEFF after a stray byte kept") << QByteArray("a\xFF\xEF\xBB\xBF" "b") << done
                                                        << QStringList{u"a\u00ff\ufeffb"_qs} << true << 0;
        // With a leading UTF-8 mark the whole file is UTF-8: a bad byte becomes the replacement
        // character and no Windows-1252 reading is tried.
        QTest::newRow("UTF-8 with mark keeps bad bytes as replacements") << QByteArray("\xEF\xBB\xBF" "a\xFF" "b,c") << done
                                                                          << QStringList{u"a\ufffdb"_qs, "c"} << false << 0;
        // Two marks at the very start: the first tells the encoding, the second is dropped too; a
        // mark after the comma belongs to the phrase "b" and stays.
        QTest::newRow("a second mark after the first is dropped, a later one kept")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a,\xEF\xBB\xBF" "b") << done << QStringList{"a", u"\ufeffb"_qs} << false << 0;
        // The length is given because the bytes hold NULs: a two-byte mark and seven two-byte
        // characters make 16.
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0r\0e\0d\0,\0b\0\n\0\xE9", 16) << done
                                   << QStringList{"red", "b", e9} << false << 0;
        // Nine bytes: the mark, three two-byte units, and one single byte for "z" that cannot form
        // a unit and is dropped.
        QTest::newRow("UTF-16 LE, odd last byte dropped") << QByteArray("\xFF\xFEx\0\r\0y\0z", 9) << done
                                                          << QStringList{"x", "y"} << false << 0;
        // A tab inside a phrase stays; tabs and blanks at its ends are trimmed.
        QTest::newRow("tab kept inside") << QByteArray("a\tb,\t c \t") << done << QStringList{"a\tb", "c"} << false << 0;
        QTest::newRow("empty file") << QByteArray() << done << QStringList() << false << 0;
        // A NUL byte anywhere makes the file not text; no phrase is handed back, not even "red"
        // that came before it.
        QTest::newRow("NUL byte") << QByteArray("red,\0blue", 9) << notText << QStringList() << false << 0;
        // In UTF-16 the check is on characters: after "a" comes the unit 0000, a NUL character.
        QTest::newRow("UTF-16 NUL character") << QByteArray("\xFF\xFE" "a\0\0\0", 6) << notText << QStringList() << false << 0;
        // Control characters at a phrase's ends are trimmed (codes up to 32:
        // not DEL, not C1), inside it they stay.
        QTest::newRow("escape") << QByteArray("red\x1B[0m") << done << QStringList{"red\x1B[0m"} << false << 0;
        QTest::newRow("form feed") << QByteArray("red\fblue") << done << QStringList{"red\fblue"} << false << 0;
        // ESC and form feed at the start, 01 at the end of "red", and Ctrl-Z after the last break
        // are all codes up to 32, so they are trimmed away, leaving two plain phrases.
        QTest::newRow("Ctrl-Z at the end, controls around") << QByteArray("\x1B\fred\x01,blue\r\n\x1A") << done
                                                            << QStringList{"red", "blue"} << false << 0;
        // DEL is code 127, above 32, so it is not trimmed.
        QTest::newRow("delete") << QByteArray("red\x7F") << done << QStringList{"red\x7F"} << false << 0;
        // U+0085 is a C1 control; only codes up to 32 are trimmed, so it stays as a phrase of its
        // own.
        QTest::newRow("C1 control in UTF-8") << QByteArray("a,\xC2\x85") << done << QStringList{"a", u"\u0085"_qs} << false << 0;
        // The stray FF makes the file Windows-1252, yet the valid UTF-8 C2 85 before it still
        // decodes as U+0085, while FF becomes ÿ.
        QTest::newRow("C1 control in UTF-8 beside a stray byte") << QByteArray("\xC2\x85,\xFF") << done
                                                                 << QStringList{u"\u0085"_qs, u"\u00ff"_qs} << true << 0;
        // 81 is one of the few bytes Windows-1252 assigns no character, and it comes through as
        // U+0081.
        QTest::newRow("byte Windows-1252 leaves free") << QByteArray("a\x81\xFF") << done
                                                       << QStringList{u"a\u0081\u00ff"_qs} << true << 0;
        // A piece longer than a field holds, once trimmed, refuses the file
        // at its line (CR LF, a lone CR and a lone LF each end one), whether
        // it lies in one block or runs over many.
        const int tooLong = int(TTextImport::TOutcome::TooLong);
        // Exactly as long as a field holds, and a run of blanks long enough to overrun the limit
        // if they were counted.
        const QByteArray most(kMaxFieldLength, 'x');
        const QByteArray blanks(40000, ' ');
        // Blanks and a tab around the long piece are trimmed first, leaving exactly the limit, so
        // it is accepted.
        QTest::newRow("as long as a field holds") << "a,\r\n \t" + most + " \r\nb" << done
                                                  << QStringList{"a", QString::fromLatin1(most), "b"} << false << 0;
        QTest::newRow("one more, on line 3") << "a\r\nb,c\n " + most + "y \nd" << tooLong << QStringList() << false << 3;
        QTest::newRow("lines of every break") << "a\r\nb\rc\nd\n\re," + most + "y" << tooLong << QStringList() << false << 6;
        // The piece around "x" is more than 80000 characters raw but trims to one, so nothing is
        // too long.
        QTest::newRow("blanks around do not count") << "a\n" + blanks + "x" + blanks + "\n" + blanks << done
                                                    << QStringList{"a", "x"} << false << 0;
        QTest::newRow("blanks then a character beyond the bound") << "a\n\nx" + blanks + "y" << tooLong << QStringList() << false << 3;
        // Quotes are counted before they are removed: the limit plus two quote characters is over.
        QTest::newRow("double quotes count") << "\"" + most + "\"" << tooLong << QStringList() << false << 1;
        QTest::newRow("before a NUL") << most + "y\n" + QByteArray(1, '\0') << tooLong << QStringList() << false << 1;
        // Here the NUL comes first, so the file is refused as not text before the long piece is
        // reached.
        QTest::newRow("after a NUL") << "a\n" + QByteArray(1, '\0') + most + "y" << notText
                                     << QStringList() << false << 0;
        // The limit counts characters, not bytes: twice as many bytes as the limit, read as
        // UTF-16, is exactly the limit.
        QTest::newRow("UTF-16, characters counted") << QByteArray("\xFF\xFE") + QByteArray("x\0", 2).repeated(kMaxFieldLength)
                                                    << done << QStringList{QString::fromLatin1(most)} << false << 0;
        // The fixed seed gives the same 64 KiB every run; the Windows-1252 column is not checked
        // here, as the outcome is not Done.
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise << notText << QStringList() << true << 0;
    }
    void importFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, outcome);
        QFETCH(QStringList, phrases);
        QFETCH(bool, windows1252);
        QFETCH(int, line);
        // Blocks of 1, 2 and 3 bytes cut every multi-byte character, every mark and every line
        // break apart; each size must give the same outcome, phrases and line.
        for (qint64 block : {qint64(1), qint64(2), qint64(3), qint64(5), qint64(64), TTextImport::kBlock}) {
            QBuffer file(&bytes);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The reader is built fresh for each block size, on a new buffer over the same bytes.
            TTextImport import(&file, block);
            QCOMPARE(int(import.Run()), outcome);
            QCOMPARE(import.TakeNewPhrases(), phrases);
            if (outcome == int(TTextImport::TOutcome::Done))
                QCOMPARE(import.ReadAsWindows1252(), windows1252);
            QCOMPARE(import.TooLongLine(), qint64(line));
        }
    }

    void importNewPhrasesOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("maxNew");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("phrases");
        const int done = int(TTextImport::TOutcome::Done);
        const int tooMany = int(TTextImport::TOutcome::TooMany);
        // "b" is saved and skipped; "B" folds like the "b" already listed, so it is a duplicate;
        // "a" and "c" are new.
        QTest::newRow("saved ones skipped") << QByteArray("a,b,B,c") << QStringList{"b"} << -1 << done << QStringList{"a", "c"};
        // The saved "b" is not new, yet it is still listed, so its case twin "B" after it is
        // hidden.
        QTest::newRow("a saved one still hides its case twin") << QByteArray("b,B") << QStringList{"b"} << -1 << done << QStringList();
        // "\"red\"" lists red; bare "red" is a duplicate; "\"\"red" is checked with its quotes,
        // lists "red" again, but it is not new the second time.
        QTest::newRow("same after quotes go") << QByteArray("\"red\",red,\"\"red") << QStringList() << -1 << done << QStringList{"red"};
        // A piece of two quotes becomes the empty phrase, which is never counted as new.
        QTest::newRow("only quotes") << QByteArray("\"\",a") << QStringList() << -1 << done << QStringList{"a"};
        // a and b are new, the second a and A are duplicates, c is saved: two new phrases, exactly
        // the limit.
        QTest::newRow("as many as allowed") << QByteArray("a,b,a,A,c") << QStringList{"c"} << 2 << done << QStringList{"a", "b"};
        // A third new phrase passes the limit of two; the refusal hands back no phrase at all.
        QTest::newRow("one more refused") << QByteArray("a,b,c") << QStringList() << 2 << tooMany << QStringList();
        const QByteArray tooLongPiece(kMaxFieldLength + 1, 'x');
        // "b" is the second new phrase and passes the limit of one before the long piece is read,
        // so the limit decides.
        QTest::newRow("one more before a piece too long") << "a,b," + tooLongPiece << QStringList() << 1 << tooMany
                                                         << QStringList();
        // The long piece comes before "b", so the length decides.
        QTest::newRow("a piece too long before one more") << "a," + tooLongPiece + ",b" << QStringList() << 1
                                                         << int(TTextImport::TOutcome::TooLong) << QStringList();
    }
    void importNewPhrasesOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, saved);
        QFETCH(int, maxNew);
        QFETCH(int, outcome);
        QFETCH(QStringList, phrases);
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Here the saved test is a callback, asked for each phrase; `saved.contains` is a plain
        // search of the list.
        TTextImport import(&file);
        import.IsSaved = [&](const QString &p) { return saved.contains(p); };
        import.MaxNew = maxNew;
        QCOMPARE(int(import.Run()), outcome);
        QCOMPARE(import.TakeNewPhrases(), phrases);
    }

    // The same through the list's phrases handed over whole, as the window
    // does, read in blocks of several sizes; and the cases an index of them
    // by letter-case-blind hash could get wrong.
    void importAgainstSavedList_data()
    {
        // All rows of the callback test are reused, so the list form must agree with the callback
        // form on each of them.
        importNewPhrasesOnly_data();
        const int done = int(TTextImport::TOutcome::Done);
        const int tooMany = int(TTextImport::TOutcome::TooMany);
        // Saved phrases are matched in their exact case: a saved "B" does not make "b" old.
        QTest::newRow("a case twin of a saved one is new") << QByteArray("b,c") << QStringList{"B"} << -1 << done << QStringList{"b", "c"};
        // "Red" is listed but saved; bare "red" folds like it and is skipped; "\"rED\"" passes the
        // check with its quotes and is saved; "\"REd\"" passes too and is the only one not saved.
        QTest::newRow("twins saved, only the same one skipped") << QByteArray("Red\nred\n\"rED\"\n\"REd\"")
                                                               << QStringList{"RED", "red", "Red", "rED"} << -1 << done
                                                               << QStringList{"REd"};
        // Once quotes go, "\"a\"" is "a" and "\"b\"\"\"" is "b", both saved, leaving "c".
        QTest::newRow("saved once quotes go") << QByteArray("\"a\",\"b\"\"\",c") << QStringList{"a", "b"} << -1 << done << QStringList{"c"};
        // The blank piece is trimmed away and "\"\"" gives the empty phrase; saved repeats of "y"
        // must not matter.
        QTest::newRow("blank row and saved repeats") << QByteArray("x, ,\"\",y") << QStringList{"", "y", "y"} << -1 << done << QStringList{"x"};
        QStringList many;
        QByteArray bytes;
        QStringList fresh;
        // Each line holds a capitalised phrase and then its lower-case twin: the saved list holds
        // the lower-case ones, so each capitalised one is new and each twin after it is a
        // duplicate.
        for (int i = 0; i < 3000; ++i) {
            many << QStringLiteral("phrase %1").arg(i);
            bytes += QStringLiteral("Phrase %1,phrase %1\n").arg(i).toUtf8();
            fresh << QStringLiteral("Phrase %1").arg(i);
        }
        QTest::newRow("thousands saved, their case twins new") << bytes << many << -1 << done << fresh;
        // 3000 new phrases against a limit of 2999 are refused; against 3000, below, they all
        // pass.
        QTest::newRow("thousands, one more than allowed") << bytes << many << 2999 << tooMany << QStringList();
        QTest::newRow("thousands, as many as allowed") << bytes << many << 3000 << done << fresh;
    }
    void importAgainstSavedList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, saved);
        QFETCH(int, maxNew);
        QFETCH(int, outcome);
        QFETCH(QStringList, phrases);
        // The list is handed over whole with SetSaved, then read in blocks of several sizes.
        for (qint64 block : {qint64(1), qint64(3), qint64(64), TTextImport::kBlock}) {
            QBuffer file(&bytes);
            QVERIFY(file.open(QIODevice::ReadOnly));
            TTextImport import(&file, block);
            import.SetSaved(saved);
            import.MaxNew = maxNew;
            QCOMPARE(int(import.Run()), outcome);
            QCOMPARE(import.TakeNewPhrases(), phrases);
        }
    }

    // Files whose pieces come again and again, told apart only by their
    // double quotes or their letter case: what they give is what the plain
    // reading of the rules gives, for the import list and for the phrases
    // new to a saved list, read whole and in blocks that cut pieces apart.
    void importQuotedRepeats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("saved");
        constexpr int kLines = 40000;
        // A spreadsheet's CSV export: every field quoted, the group on most
        // lines the same, in two spellings, one row in four without one.
        QString csv;
        for (int i = 0; i < kLines; ++i) {
            // A quarter of the rows have no group, written as "\"\""; of the rest, one in ten
            // spells it "News", the others "news".
            const QString group = i % 4 == 0 ? QString() : i % 10 == 1 ? QStringLiteral("News") : QStringLiteral("news");
            csv += QStringLiteral("\"%1\",\"red shoes %2\"\r\n").arg(group).arg(i);
        }
        // Under the plain rules, every "\"news\"" and "\"\"" piece passes the duplicate check
        // again, its quotes still in place, so the list holds these texts many thousands of times
        // over.
        QTest::newRow("CSV export, one group repeated") << csv << QStringList{"news", "red shoes 7"};
        // One phrase with its quotes placed anew on each line, now and then
        // in upper case, beside its unquoted case twin and other phrases.
        QString placed;
        for (int i = 0; i < kLines; ++i) {
            // One line in eleven uses "RED shoes", the others "red shoes"; both fold alike.
            QString phrase = i % 11 == 3 ? QStringLiteral("RED shoes") : QStringLiteral("red shoes");
            // Two quotes go in at places that change from line to line: at i = 1 they land after
            // "r" and then after "re", giving "r\"e\"d shoes".
            phrase.insert(i % 10, QLatin1Char('"'));
            phrase.insert(i * 3 % 11, QLatin1Char('"'));
            // Every seventh line adds an unquoted "RED SHOES" and every fifth a "lace" phrase no
            // other line has.
            placed += phrase + (i % 7 == 0 ? QStringLiteral(",RED SHOES") : QString())
                      + (i % 5 == 0 ? QStringLiteral(",lace %1\n").arg(i) : QStringLiteral("\n"));
        }
        QTest::newRow("one phrase, quotes placed differently") << placed << QStringList{"RED shoes"};
        // All 256 case twins of one phrase, quoted on even lines and not on
        // odd ones, each many times over.
        QString twins;
        // Line i uses the letter mask i * 37 modulo 256; 37 is odd, so any 256 lines in a row use
        // each mask once.
        for (int i = 0; i < kLines; ++i)
            twins += (i % 2 ? RedShoes(i * 37 % 256) : QLatin1Char('"') + RedShoes(i * 37 % 256) + QLatin1Char('"'))
                     + QLatin1Char('\n');
        QTest::newRow("case twins, quoted and not") << twins << QStringList{"red shoes", "RED SHOES"};
        // A saved list of 16 384 case twins of one phrase, half of them,
        // each twice; the file holds twins saved and not, quoted and not.
        const QString onSale = QStringLiteral("red shoes on sale");
        QStringList savedTwins;
        // "red shoes on sale" has 14 letters, so masks 0 to 16383 give every twin; the even masks,
        // half of all, are each saved twice.
        for (int i = 0; i < 16384; i += 2)
            savedTwins << CaseTwin(onSale, i) << CaseTwin(onSale, i);
        QString fileTwins;
        // 10000 lines, each a twin by the mask i * 37 modulo 16384, quoted on every third line,
        // followed by one of 100 "lace" phrases that come again every 100 lines.
        for (int i = 0; i < kLines / 4; ++i)
            fileTwins += (i % 3 ? CaseTwin(onSale, i * 37 % 16384)
                                : QLatin1Char('"') + CaseTwin(onSale, i * 37 % 16384) + QLatin1Char('"'))
                         + QStringLiteral(",lace %1\n").arg(i % 100);
        QTest::newRow("a saved list of case twins") << fileTwins << savedTwins;
    }
    void importQuotedRepeats()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, saved);
        QStringList fresh;
        // The plain reading gives the list the splitter must match, and in `fresh` the new phrases
        // the import must match.
        const QStringList list = PlainImportList(text, saved, fresh);
        TPhraseSplitter splitter;
        splitter.Feed(text);
        splitter.Finish();
        QCOMPARE(splitter.List(), list);
        // However often a piece comes again, no look into the index walks
        // further than in an index of different texts.
        QVERIFY2(splitter.LongestProbe() <= 100, qPrintable(QString::number(splitter.LongestProbe())));
        // The same text read as UTF-8 bytes, in blocks of 64 that cut pieces apart and in whole
        // blocks.
        QByteArray bytes = text.toUtf8();
        for (qint64 block : {qint64(64), TTextImport::kBlock}) {
            QBuffer file(&bytes);
            QVERIFY(file.open(QIODevice::ReadOnly));
            TTextImport import(&file, block);
            import.SetSaved(saved);
            QCOMPARE(import.Run(), TTextImport::TOutcome::Done);
            QCOMPARE(import.TakeNewPhrases(), fresh);
        }
    }

    // Phrases made to share one value of the import's hash as it once stood
    // (fixed seed, each step undone), in the file, in the saved list or in
    // both: the import tells the new ones as ever, and no look into the
    // import list's index or the saved phrases' index walks further than
    // among phrases that do not collide.
    void importOfPhrasesSharingAnOldHash_data()
    {
        QTest::addColumn<QStringList>("inFile");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("fresh");
        constexpr int kSharing = 10000;
        // 20000 texts that all share one value of the old hash; the first half and the second half
        // make the rows' lists.
        const QStringList sharing = OldHashes::SharingFoldedHash(2 * kSharing);
        const QStringList first = sharing.mid(0, kSharing);
        const QStringList second = sharing.mid(kSharing);
        const QStringList other{"red shoes"};
        // Every colliding text is in the file, none saved, so all of them are new.
        QTest::newRow("in the file") << first << QStringList() << first;
        // The colliding texts are all saved and the file holds one unrelated phrase, which is new.
        QTest::newRow("in the saved list") << other << first << other;
        // The file holds all 20000 texts and the first half is saved, so only the second half is
        // new.
        QTest::newRow("in both, half of the file's new") << sharing << first << second;
    }
    void importOfPhrasesSharingAnOldHash()
    {
        QFETCH(QStringList, inFile);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, fresh);
        // The larger list is the one holding the colliding texts; its first and last share the old
        // hash, which shows the rows really collide.
        const QStringList &sharing = inFile.size() > saved.size() ? inFile : saved;
        QCOMPARE(OldHashes::FoldedHash(sharing.first()), OldHashes::FoldedHash(sharing.last()));
        // One text per line, as UTF-8.
        QByteArray bytes = inFile.join(QLatin1Char('\n')).toUtf8();
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TTextImport import(&file);
        import.SetSaved(saved);
        QCOMPARE(import.Run(), TTextImport::TOutcome::Done);
        QVERIFY2(import.LongestProbe() <= 100, QByteArray::number(qulonglong(import.LongestProbe())));
        QCOMPARE(import.TakeNewPhrases(), fresh);
    }

    // Group names made to share one value of that hash, each once or again
    // with its letters in capitals: each counted once, with short walks.
    void groupNamesSharingAnOldHash_data()
    {
        QTest::addColumn<bool>("capitals");
        QTest::newRow("each once") << false;
        QTest::newRow("each again in capitals") << true;
    }
    void groupNamesSharingAnOldHash()
    {
        QFETCH(bool, capitals);
        // Each name must have at least four characters, as the capitals form takes its first four.
        const QStringList names = OldHashes::SharingFoldedHash(10000);
        TGroupNames groups;
        for (const QString &name : names)
            groups.Add(name);
        // The second pass adds the same names with their first four characters in upper case; the
        // count staying at the number of names shows each is still counted once.
        if (capitals)
            for (const QString &name : names)
                groups.Add(name.first(4).toUpper() + name.sliced(4));
        QCOMPARE(groups.Count(), int(names.size()));
        QVERIFY2(groups.LongestProbe() <= 100, QByteArray::number(qulonglong(groups.LongestProbe())));
    }

    void importStopsAtAPieceTooLong()
    {
        // One line of 16 blocks: the reading ends within the first two.
        QByteArray bytes(16 * TTextImport::kBlock, 'x');
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TTextImport import(&file);
        QCOMPARE(import.Run(), TTextImport::TOutcome::TooLong);
        QCOMPARE(import.TooLongLine(), qint64(1));
        // The read position shows the import stopped within two blocks once the piece passed the
        // limit, instead of reading all sixteen.
        QVERIFY2(import.Position() <= 2 * TTextImport::kBlock, QByteArray::number(import.Position()));
    }

    void totalsRule_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("groups");
        // One row whose group and phrase are both empty counts as nothing.
        QTest::newRow("empty grid") << QStringList{"|"} << 0 << 0;
        QTest::newRow("no row") << QStringList() << 0 << 0;
        QTest::newRow("case and blanks") << QStringList{"Shoes|a", " shoes |b", "|c"} << 3 << 1;
        // A later row with a blank phrase still counts as saved; groups "x" and "X" are one, "y"
        // another.
        QTest::newRow("blank phrase counted") << QStringList{"x|a", "y|", "X|c"} << 3 << 2;
        // When the first data row's phrase is blank, nothing is counted, not even the second row.
        QTest::newRow("first phrase blank") << QStringList{"x|", "y|b"} << 0 << 0;
        // Tab, CR LF and the 01 byte are trimmed: "Shoes" and "shoes" are one group, and "\x01"
        // trims to no group at all.
        QTest::newRow("control characters trimmed") << QStringList{"\tShoes\r\n|a", "shoes|b", "\x01|c"} << 3 << 1;
        // Blanks inside a name count: "red shoes", "redshoes" and "Red  shoes" with two blanks are
        // three groups.
        QTest::newRow("blanks inside kept") << QStringList{"red shoes|a", "redshoes|b", "Red  shoes|c"} << 3 << 3;
        // "Été" and "éTÉ" fold alike; "étè" has a grave accent and differs, so two groups.
        QTest::newRow("case beyond ASCII") << QStringList{u"\u00c9t\u00e9|a"_qs, u"\u00e9T\u00c9|b"_qs, u"\u00e9t\u00e8|c"_qs} << 3 << 2;
        QTest::newRow("letters beyond U+FFFF")
            << QStringList{QString::fromUcs4(U"\U00010400|a"), QString::fromUcs4(U"\U00010428|b"), QString::fromUcs4(U"\U00010401|c")}
            << 3 << 2;
        // 3000 rows cycle through "Group 0" to "Group 999", odd rows with a leading blank; 1000
        // more in capitals: 4000 saved, 1000 groups.
        QStringList many;
        for (int i = 0; i < 3000; ++i)
            many << QStringLiteral("%1Group %2|p").arg(i % 2 ? " " : "").arg(i % 1000);
        for (int i = 0; i < 1000; ++i)
            many << QStringLiteral("GROUP %1|p").arg(i);
        QTest::newRow("a thousand names, repeated") << many << 4000 << 1000;
    }
    void totalsRule()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, saved);
        QFETCH(int, groups);
        // The row count includes the header row; the cell getter gives the group (section 0) or
        // the phrase (section 1) of a row, and empty text for row 0 and rows past the end.
        const TSavedTotals t = CountSavedTotals(int(rows.size()) + 1, [&](int col, int row) {
            return row >= 1 && row <= rows.size() ? rows.at(row - 1).section(QLatin1Char('|'), col, col) : QString();
        });
        QCOMPARE(t.Saved, saved);
        QCOMPARE(t.Groups, groups);
    }

    // ---- Copy, delete, clear -------------------------------------------------

    void copy_data()
    {
        QTest::addColumn<QStringList>("entries");
        // Any other value selects rows `first` to `last` in the group column and uses Copy
        // selected.
        QTest::addColumn<int>("first");   // 0: Copy all
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("clipboard");
        const QStringList three{"a|red shoes", "b|", "|blue hats"};
        // The blank phrase of the middle row is skipped; phrases are joined with CR LF and no
        // break follows the last.
        QTest::newRow("all, middle blank") << three << 0 << 0 << "red shoes\r\nblue hats";
        // A selection in the group column still copies the phrases of its rows; of rows 1 and 2
        // only row 1's phrase is not blank.
        QTest::newRow("selected, group column") << three << 1 << 2 << "red shoes";
        QTest::newRow("selected rows 2-3") << three << 2 << 3 << "blue hats";
        // The joined text is trimmed once, not each phrase: the blank before "red" and after
        // "shoes" go, the one between stays.
        QTest::newRow("ends trimmed as a whole") << QStringList{"| red ", "|shoes "} << 0 << 0 << "red \r\nshoes";
        // No phrase at all: the clipboard keeps what it held before.
        QTest::newRow("nothing to copy") << QStringList{"a|", "b|"} << 0 << 0 << "kept";
        // A phrase of blanks is copied, and trimming the whole leaves an empty clipboard, unlike
        // the row above.
        QTest::newRow("blanks only empty the clipboard") << QStringList{"a|  ", "b|"} << 0 << 0 << "";
        // Breaks inside a phrase stay; the tab at the start and the LF at the end are trimmed from
        // the whole.
        QTest::newRow("breaks inside kept") << QStringList{"|\tred\r\nshoes", "|hats\n"} << 0 << 0 << "red\r\nshoes\r\nhats";
        QTest::newRow("empty grid, selected") << QStringList() << 1 << 1 << "kept";
    }
    void copy()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, clipboard);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, entries);
        // The clipboard starts with a known text, so rows that copy nothing can be told from rows
        // that copy an empty text.
        QGuiApplication::clipboard()->setText("kept");
        if (first == 0) {
            f->CopyAllMI->trigger();
        } else {
            f->DataGrid->SetSelection({0, first, 0, last});
            f->CopySelectedMI->trigger();
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // No copy shows any dialog, even when there is nothing to copy.
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    void copyAllWhileFiltered()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, kFive);
        Tick(f, false, true);
        f->SearchEdit->setText("blue");
        f->CopyAllMIClick();
        // Only the rows the filter shows are copied.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("blue hats\r\nblue caps"));
    }

    void deleteSelected_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("first");   // 0: no selection
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("all");
        // Includes the header row, and counts only rows the filter shows.
        QTest::addColumn<int>("rowCount");
        const QStringList three{"a|red shoes", "|blue hats", "c|green"};
        // With no selection the single row is still deleted, and the grid keeps one blank row.
        QTest::newRow("single row") << QStringList{"a|red"} << "" << 0 << 0 << QStringList{"|"} << 2;
        QTest::newRow("every row") << three << "" << 1 << 3 << QStringList{"|"} << 2;
        QTest::newRow("middle row") << three << "" << 2 << 2 << QStringList{"a|red shoes", "c|green"} << 3;
        QTest::newRow("empty grid") << QStringList() << "" << 1 << 1 << QStringList{"|"} << 2;
        // The filter shows only "blue hats", as row 1; it goes, and the hidden rows stay, leaving
        // the header alone on show.
        QTest::newRow("one shown, others hidden") << three << "blue" << 1 << 1
                                                  << QStringList{"a|red shoes", "c|green"} << 1;
        // "red" shows three rows; deleting shown rows 1 and 2 removes "red shoes" and "red hat",
        // and leaves "blue" hidden and "red cap" on show.
        QTest::newRow("shown rows only") << QStringList{"|red shoes", "|blue", "|red hat", "|red cap"} << "red" << 1 << 2
                                         << QStringList{"|blue", "|red cap"} << 2;
    }
    void deleteSelected()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, filter);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, all);
        QFETCH(int, rowCount);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, entries);
        // The data file is read before and compared after: deleting leaves the file as it was.
        const QByteArray file = ReadFileBytes(s.DataFile());
        Tick(f, true, true);
        f->SearchEdit->setText(filter);
        if (first > 0)
            f->DataGrid->SetSelection({1, first, 1, last});
        f->WordDeleteSelectedMI->trigger();
        QCOMPARE(Entries(*f->DataGrid), all);
        QCOMPARE(f->DataGrid->RowCount(), rowCount);
        QCOMPARE(ReadFileBytes(s.DataFile()), file);
        QVERIFY(s.Dialogs.Log.isEmpty());
    }

    void clearAll_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("cleared");
        const QStringList three{"a|red shoes", "|blue hats", "c|green"};
        QTest::newRow("yes") << three << "" << int(mrYes) << true << true;
        QTest::newRow("no") << three << "" << int(mrNo) << true << false;
        // With no entries there is nothing to clear, and no question is asked.
        QTest::newRow("empty grid") << QStringList() << "" << int(mrYes) << false << false;
        // Clearing takes every row, also those the filter hides.
        QTest::newRow("yes, hidden rows go too") << three << "blue" << int(mrYes) << true << true;
    }
    void clearAll()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, filter);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, cleared);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, entries);
        Tick(f, true, true);
        f->SearchEdit->setText(filter);
        const QStringList before = Entries(*f->DataGrid);
        // The scripted dialogs give this answer to the next question they are asked.
        s.Dialogs.NextAnswer(answer);
        f->ClearAll2MI->trigger();
        QCOMPARE(s.Dialogs.Messages(),
                 asked ? QStringList{"Clear and delete all saved searches, this cannot be undone?"} : QStringList());
        if (asked)
            QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtConfirmation);
        QCOMPARE(Entries(*f->DataGrid), cleared ? QStringList{"|"} : before);
    }

    // ---- Saved-searches files ------------------------------------------------

    void exportSavedSearches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The name gets ".qbrs" when it has no extension, and any other extension, whatever its
        // case, is replaced by it.
        QTest::newRow("no extension") << "backup" << "backup.qbrs";
        QTest::newRow("other extension") << "list.old" << "list.qbrs";
        QTest::newRow("upper case") << "mine.QBRS" << "mine.qbrs";
    }
    void exportSavedSearches()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Session s;
        TDataForm *f = s.Create();
        // The file dialog opens on the working folder as it stood; after the export the working
        // folder is the export's folder, also stored in the settings file.
        const QString before = WorkingDir;
        const QString dir = s.Home.Path() + QStringLiteral("/exports/");
        QDir().mkpath(dir);
        s.Dialogs.NextFileName(dir + typed);
        f->SaveToDataFileMI->trigger();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        const TFileDialogOptions &o = s.Dialogs.Log.first().Options;
        QCOMPARE(s.Dialogs.Log.first().Kind, QStringLiteral("save"));
        QCOMPARE(o.Filter, QStringLiteral("Quellbrook Saved Searches File (*.QBRS)|*.QBRS|All Files|*.*"));
        QCOMPARE(o.FileName, QStringLiteral("saved-searches.qbrs"));
        QCOMPARE(o.InitialDir, before);
        QVERIFY(o.OverwritePrompt);
        QCOMPARE(FileEntries(dir + written), DefaultEntries());
        // The name as typed must not have been written beside the corrected one.
        QVERIFY(!QFile::exists(dir + typed) || typed == written);
        QCOMPARE(WorkingDir, dir);
        QCOMPARE(IniReadString(SoftIniFile, "SETTINGS", "WorkingDir", "?"), dir);
    }

    void exportWhileFilteredHoldsShownRows()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, kFive);
        Tick(f, false, true);
        const QString path = s.Home.Path() + QStringLiteral("/shown.qbrs");
        f->SearchEdit->setText("blue");
        s.Dialogs.NextFileName(path);
        f->SaveToDataFileMIClick();
        // Only the rows the filter shows are exported.
        QCOMPARE(FileEntries(path), (QStringList{"|blue hats", "hats|blue caps"}));
        // No row shown: no cell line, row count 1.
        f->SearchEdit->setText("nothing like it");
        s.Dialogs.NextFileName(path);
        f->SaveToDataFileMIClick();
        // The file starts with a UTF-16 mark and the counts "2,1": two columns and one row, the
        // header, with no cell line after it.
        QVERIFY(ReadFileBytes(path).startsWith(QByteArray("\xFF\xFE" "2\0,\0" "1\0\n\0", 10)));
        QVERIFY(FileEntries(path).isEmpty());
    }

    void exportRefusals()
    {
        Session s;
        TDataForm *f = s.Create();
        const QString before = WorkingDir;
        // A changed name that hits another file is asked about; No keeps it.
        const QString dir = s.Home.Path() + QLatin1Char('/');
        // The name "list.old" is turned into "list.qbrs", which already exists and is asked about.
        WriteFileBytes(dir + "list.qbrs", "keep");
        s.Dialogs.NextFileName(dir + "list.old");
        s.Dialogs.NextAnswer(mrNo);
        f->SaveToDataFileMIClick();
        QCOMPARE(s.Dialogs.Messages().size(), 1);
        QVERIFY(s.Dialogs.Messages().first().contains("list.qbrs"));
        // Answering No leaves the other file and the working folder as they were.
        QCOMPARE(ReadFileBytes(dir + "list.qbrs"), QByteArray("keep"));
        QCOMPARE(WorkingDir, before);

        // Cancelled dialog.
        s.Dialogs.Clear();
        f->SaveToDataFileMIClick();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QCOMPARE(WorkingDir, before);

        // Empty list: a warning and no dialog, for both exports.
        s.Dialogs.Clear();
        f->SetDataGrid();
        f->SaveToDataFileMIClick();
        f->SaveToTextFileMIClick();
        QCOMPARE(s.Dialogs.Messages(), (QStringList{"The data table is empty", "The data table is empty"}));
        // Two entries for two warnings shows no file dialog was opened after either.
        QCOMPARE(s.Dialogs.Log.size(), 2);
    }

    void loadSavedSearches()
    {
        Session s;
        TDataForm *f = s.Create();
        const QString path = s.Home.Path() + QStringLiteral("/in/export.qbrs");
        QDir().mkpath(QFileInfo(path).path());
        // The export includes a row whose group and phrase are both empty.
        Fill(f, {"g|red shoes", "|blue hats", "|"});
        s.Dialogs.NextFileName(path);
        f->SaveToDataFileMIClick();

        // The grid is emptied, and a column width set, before loading.
        f->SetDataGrid();
        f->DataGrid->SetColumnWidth(0, 100);
        WorkingDir = QStringLiteral("/elsewhere/");
        s.Dialogs.Clear();
        // Two names are queued, one for each load.
        s.Dialogs.NextFileName(path);
        s.Dialogs.NextFileName(path);
        f->LoadFromDataFileMI->trigger();
        f->LoadFromDataFileMI->trigger();
        // Each load appends the file's rows, the blank one too, so the three rows come twice; the
        // column width set before stays.
        QCOMPARE(Entries(*f->DataGrid), (QStringList{"g|red shoes", "|blue hats", "|", "g|red shoes", "|blue hats", "|"}));
        QCOMPARE(f->DataGrid->ColumnWidth(0), 100.0f);
        const TFileDialogOptions &o = s.Dialogs.Log.first().Options;
        QCOMPARE(s.Dialogs.Log.first().Kind, QStringLiteral("open"));
        QCOMPARE(o.InitialDir, QStringLiteral("/elsewhere/"));
        QVERIFY(o.FileName.isEmpty());
        QCOMPARE(WorkingDir, QFileInfo(path).path() + QLatin1Char('/'));
        QVERIFY(s.Dialogs.Messages().isEmpty());
    }

    void loadFileWithoutCounts()
    {
        // A first line that is empty keeps the scratch grid's sizes (two
        // columns, two rows at first), so its first row is read and appended.
        Session s;
        TDataForm *f = s.Create();
        // The grid is emptied first, so the loaded row follows no other.
        f->SetDataGrid();
        const QString path = s.Home.Path() + QStringLiteral("/headless.qbrs");
        WriteFileBytes(path, QByteArray("\n0,1,garden\n1,1,rose seeds\n"));
        s.Dialogs.NextFileName(path);
        f->LoadFromDataFileMIClick();
        QVERIFY(s.Dialogs.Messages().isEmpty());
        QCOMPARE(Entries(*f->DataGrid), QStringList{"garden|rose seeds"});
    }

    void loadRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");   // %1: the path
        // A UTF-16 file whose first line holds no counts is refused as damaged.
        QTest::newRow("damaged") << "bad.qbrs" << QByteArray("\xFF\xFE" "x\0y\0\n\0", 8)
                                 << "File contains no data or corrupt file %1.";
        // A file of zero bytes gets the same message.
        QTest::newRow("zero bytes") << "empty.qbrs" << QByteArray() << "File contains no data or corrupt file %1.";
        QTest::newRow("other extension") << "list.txt" << QByteArray("2,2\n")
                                         << "Unrecognized file. You must load a file with the following extention: qbrs";
    }
    void loadRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Session s;
        TDataForm *f = s.Create();
        const QString path = s.Home.Path() + QLatin1Char('/') + name;
        WriteFileBytes(path, bytes);
        // A refused load leaves the grid and the working folder as they were.
        const QStringList before = Entries(*f->DataGrid);
        const QString dir = WorkingDir;
        s.Dialogs.NextFileName(path);
        f->LoadFromDataFileMI->trigger();
        QCOMPARE(s.Dialogs.Messages(), QStringList{message.arg(path)});
        QCOMPARE(Entries(*f->DataGrid), before);
        QCOMPARE(WorkingDir, dir);
    }

    // ---- Text files ----------------------------------------------------------

    void textExport_data()
    {
        QTest::addColumn<QStringList>("entries");
        // Each expected file is UTF-8 with a mark, one trimmed phrase per line, LF after each.
        QTest::addColumn<QByteArray>("bytes");   // empty: no file written
        QTest::newRow("trimmed, blank skipped") << QStringList{"g| red shoes ", "|  ", "x|blue hats\t"}
                                                << QByteArray("\xEF\xBB\xBFred shoes\nblue hats\n");
        QTest::newRow("letters beyond ASCII") << QStringList{QString::fromUtf8("|Äpfel")}
                                              << QByteArray("\xEF\xBB\xBF\xC3\x84pfel\n");
        // When every phrase is blank no file is written.
        QTest::newRow("every phrase blank") << QStringList{"a| ", "b|"} << QByteArray();
        // The expected bytes for the lone surrogates are whatever QString::toUtf8 gives for them.
        QTest::newRow("beyond U+FFFF and a lone surrogate") << QStringList{QString::fromUcs4(U"|\U0001F600"), u"|x\xd800y\xdc00"_qs, u"|z\xd800"_qs}
                                                            << QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\n")
                                                                   + QString(u"x\xd800y\xdc00"_qs).toUtf8() + "\n"
                                                                   + QString(u"z\xd800"_qs).toUtf8() + "\n";
    }
    void textExport()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, bytes);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, entries);
        const QString dir = s.Home.Path() + QStringLiteral("/text/");
        QDir().mkpath(dir);
        WriteFileBytes(dir + "out.txt", "old");
        // Typed without an extension, the name gets ".txt" and then hits the existing file.
        s.Dialogs.NextFileName(dir + "out");
        f->SaveToTextFileMI->trigger();
        const TFileDialogOptions &o = s.Dialogs.Log.first().Options;
        QCOMPARE(o.Filter, QStringLiteral("Text Files (*.txt)|*.TXT|All Files|*.*"));
        QCOMPARE(o.FileName, QStringLiteral("saved-searches.txt"));
        // The forced name hits an existing file: asked, answered Yes.
        QCOMPARE(s.Dialogs.Messages().size(), 1);
        // With nothing to write, the old file keeps its content.
        QCOMPARE(ReadFileBytes(dir + "out.txt"), bytes.isEmpty() ? QByteArray("old") : bytes);
        QCOMPARE(WorkingDir, dir);
    }

    void textExportWhileFiltered()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, kFive);
        Tick(f, false, true);
        // The filter ignores letter case: "BLUE" shows both blue rows.
        f->SearchEdit->setText("BLUE");
        const QString path = s.Home.Path() + QStringLiteral("/f.txt");
        s.Dialogs.NextFileName(path);
        f->SaveToTextFileMIClick();
        QCOMPARE(ReadFileBytes(path), QByteArray("\xEF\xBB\xBF" "blue hats\nblue caps\n"));
    }

    void textImport_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("into the empty list") << QStringList() << QByteArray("red shoes\r\nblue hats\r\n")
                                             << QStringList{"|red shoes", "|blue hats"};
        // "green" and "Red Shoes" are new; "red shoes" is saved in this exact case, and "\"x\""
        // loses its quotes and is "x", also saved.
        QTest::newRow("after existing entries") << QStringList{"g|red shoes", "h|x"}
                                                << QByteArray("\xEF\xBB\xBF" "green,Red Shoes,red shoes,\"x\"")
                                                << QStringList{"g|red shoes", "h|x", "|green", "|Red Shoes"};
        // A UTF-16 LE file with its mark; the lone CR splits "b" from "c".
        QTest::newRow("UTF-16 with mark") << QStringList{"|a"} << QByteArray("\xFF\xFE" "b\0\r\0c\0", 8)
                                          << QStringList{"|a", "|b", "|c"};
        // " a " trims to "a", already saved, and the rest are empty pieces.
        QTest::newRow("nothing new") << QStringList{"|a"} << QByteArray(" a ,\n\n") << QStringList{"|a"};
    }
    void textImport()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, after);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, entries);
        // A text import changes the grid but not the data file.
        const QByteArray dataFile = ReadFileBytes(s.DataFile());
        const QString dir = s.Home.Path() + QStringLiteral("/import/");
        QDir().mkpath(dir);
        WriteFileBytes(dir + "list.TXT", file);
        s.Dialogs.NextFileName(dir + "list.TXT");
        f->LoadFromTextFileMI->trigger();
        // An import into the empty list that adds nothing leaves its one blank row.
        QCOMPARE(Entries(*f->DataGrid), after.isEmpty() ? QStringList{"|"} : after);
        QCOMPARE(WorkingDir, dir);
        QVERIFY(s.Dialogs.Messages().isEmpty());
        QCOMPARE(ReadFileBytes(s.DataFile()), dataFile);
        // The same file again adds nothing.
        s.Dialogs.NextFileName(dir + "list.TXT");
        f->LoadFromTextFileMIClick();
        QCOMPARE(Entries(*f->DataGrid), after.isEmpty() ? QStringList{"|"} : after);
    }

    void textImportOfFilesThatAreNotUtf8OrNotText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("refusal");   // empty: imported
        // Without a mark and with bytes that cannot be UTF-8, the file is read as Windows-1252.
        QTest::newRow("Windows-1252") << QByteArray("caf\xE9\r\nna\xEFve")
                                      << QStringList{"|a", u"|caf\u00e9"_qs, u"|na\u00efve"_qs} << QString();
        QTest::newRow("UTF-8 beside a stray byte") << QByteArray("caf\xC3\xA9 cr\xC3\xA8me\r\nna\xEFve")
                                                   << QStringList{"|a", u"|caf\u00e9 cr\u00e8me"_qs, u"|na\u00efve"_qs} << QString();
        QTest::newRow("control characters") << QByteArray("red\x01\x02" "blue\r\n\x1A") << QStringList{"|a", "|red\x01\x02" "blue"}
                                            << QString();
        // Ten bytes so the NULs are in; the refusal is a warning and nothing is added.
        QTest::newRow("NUL bytes") << QByteArray("red\0\0\0blue", 10) << QStringList{"|a"}
                                   << "This file does not look like a text file: it holds NUL bytes. Nothing was imported.";
        // The limit in the message is written with the locale's digit grouping.
        QTest::newRow("a phrase longer than a field holds")
            << "red\nblue\n" + QByteArray(kMaxFieldLength + 1, 'x') << QStringList{"|a"}
            << "Line 3 of this file holds a phrase longer than a search field can hold (" + QLocale().toString(kMaxFieldLength)
                   + " characters). Nothing was imported.";
    }
    void textImportOfFilesThatAreNotUtf8OrNotText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, after);
        QFETCH(QString, refusal);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, {"|a"});
        // The working folder changes only when the file is imported.
        const QString dir = WorkingDir;
        const QString path = s.Home.Path() + QStringLiteral("/in/list.txt");
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, file);
        s.Dialogs.NextFileName(path);
        f->LoadFromTextFileMI->trigger();
        QCOMPARE(Entries(*f->DataGrid), after);
        if (!refusal.isEmpty()) {
            QCOMPARE(s.Dialogs.Messages(), QStringList{refusal});
            QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtWarning);
            QCOMPARE(WorkingDir, dir);
        } else {
            QVERIFY(s.Dialogs.Messages().isEmpty());
            QCOMPARE(WorkingDir, QFileInfo(path).path() + QLatin1Char('/'));
        }
    }

    void textImportCancelledChangesNothing()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, {"g|red shoes"});
        const QString dir = WorkingDir;
        const QString path = s.Home.Path() + QStringLiteral("/long.txt");
        // 100000 lines, far more than one block, so the import pauses between blocks and shows its
        // progress dialog.
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += "phrase " + QByteArray::number(i) + "\n";
        WriteFileBytes(path, bytes);
        s.Dialogs.NextFileName(path);
        // The first pause between blocks lets the user press Cancel.
        bool pressed = false;
        // This runs at the first pass of the event loop during the import, when the progress
        // dialog exists, and presses its Cancel.
        QTimer::singleShot(0, f, [&] {
            if (auto *progress = f->findChild<QProgressDialog *>()) {
                progress->cancel();
                pressed = true;
            }
        });
        f->LoadFromTextFileMI->trigger();
        QVERIFY(pressed);
        QCOMPARE(Entries(*f->DataGrid), QStringList{"g|red shoes"});
        QCOMPARE(WorkingDir, dir);
        QVERIFY(s.Dialogs.Messages().isEmpty());
        // After Cancel nothing is added, no message is shown, and the progress dialog is gone.
        QVERIFY(!f->findChild<QProgressDialog *>());

        // Not cancelled, the same file adds every phrase.
        s.Dialogs.NextFileName(path);
        f->LoadFromTextFileMI->trigger();
        // The header, the existing row and 100000 new rows; the last phrase is on row 100001.
        QCOMPARE(f->DataGrid->RowCount(), 1 + 1 + 100000);
        QCOMPARE(f->DataGrid->Cells(1, 100001), QStringLiteral("phrase 99999"));
    }

    void textImportRefusals()
    {
        Session s;
        TDataForm *f = s.Create();
        const QStringList before = Entries(*f->DataGrid);
        const QString dir = WorkingDir;
        // ".bak" is not ".txt", so the file is refused by its extension.
        s.Dialogs.NextFileName(s.Home.Path() + "/list.txt.bak");
        f->LoadFromTextFileMI->trigger();
        s.Dialogs.NextFileName(s.Home.Path() + "/missing.txt");
        f->LoadFromTextFileMI->trigger();
        const QStringList m = s.Dialogs.Messages();
        QCOMPARE(m.size(), 2);
        QCOMPARE(m.at(0), QStringLiteral("Unrecognized file. You must load a file with the following extention: txt"));
        QVERIFY(m.at(1).contains("missing.txt"));
        // Each trigger logs its file dialog and then its message, so the fourth entry is the
        // message about the missing file, an error.
        QCOMPARE(s.Dialogs.Log.at(3).Type, TMsgDlgType::mtError);
        QCOMPARE(Entries(*f->DataGrid), before);
        QCOMPARE(WorkingDir, dir);
    }

    // ---- Folder commands -----------------------------------------------------

    void folderCommands()
    {
        Session s;
        TDataForm *f = s.Create();
        // The opener records its arguments instead of opening anything.
        RecordingOpener opener;
        WorkingDir = s.Home.Path() + QStringLiteral("/work/");
        f->OpenWorkingMI->trigger();
        f->OpenInstallMI->trigger();
        // The two commands open the working folder and the program's folder, in that order.
        QCOMPARE(opener.Arguments(), (QStringList{WorkingDir, CurDir}));
        QCOMPARE(CurDir, s.Home.DataDir());
    }

    // ---- Search in results and totals ----------------------------------------

    void filterMatching_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("phrase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("tint");
        const QStringList all{"reddish|hats", "|Red Shoes", "g|blue", "|big red", "|<b>r</b>ed"};
        // The text is matched in any case within the ticked columns. The row whose phrase holds
        // markup tags is expected to match "red" though "red" is not a run of its raw characters.
        QTest::newRow("both columns") << true << true << "red" << QStringList{"reddish|hats", "|Red Shoes", "|big red", "|<b>r</b>ed"} << "11";
        QTest::newRow("phrase only") << false << true << "red" << QStringList{"|Red Shoes", "|big red", "|<b>r</b>ed"} << "01";
        QTest::newRow("group only") << true << false << "RED" << QStringList{"reddish|hats"} << "10";
        // The trailing blank is not trimmed: "red " is found only in "Red Shoes".
        QTest::newRow("trailing blank") << false << true << "red " << QStringList{"|Red Shoes"} << "01";
        // With no column ticked the filter is off: every row shown, no tint.
        QTest::newRow("no column ticked") << false << false << "red" << all << "00";
        // "*" is an ordinary character here, so nothing matches, yet both ticked columns are
        // tinted.
        QTest::newRow("wildcard taken literally") << true << true << "r*d" << QStringList() << "11";
    }
    void filterMatching()
    {
        QFETCH(bool, group);
        QFETCH(bool, phrase);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QFETCH(QString, tint);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, {"reddish|hats", "|Red Shoes", "g|blue", "|big red", "|<b>r</b>ed"});
        Tick(f, group, phrase);
        f->SearchEdit->setText(text);
        QCOMPARE(Shown(*f->DataGrid), shown);
        QCOMPARE(Tint(f), tint);
        // The filter hides rows and removes none: all five are still in the grid.
        QCOMPARE(f->DataGrid->AllRowCount(), 5);
    }

    void filterFollowsColumnChoice()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, {"reddish|hats", "|Red Shoes", "g|blue"});
        Tick(f, false, true);
        f->SearchEdit->setText("red");
        QCOMPARE(Shown(*f->DataGrid).size(), 1);
        // Ticking a column filters at once and stores the choice.
        f->DataColsCCBX->CheckGroup()->CheckBox(0)->click();
        QCOMPARE(Shown(*f->DataGrid).size(), 2);
        // The choice is stored with a comma after each box's 0 or 1.
        QCOMPARE(IniReadString(SoftIniFile, "SETTINGS", "DataColsCCBX", "?"), QStringLiteral("1,1,"));
        QCOMPARE(Tint(f), QStringLiteral("11"));
        // Unticking the last ticked column shows every row, untinted.
        f->DataColsCCBX->CheckGroup()->CheckBox(0)->click();
        f->DataColsCCBX->CheckGroup()->CheckBox(1)->click();
        QCOMPARE(Shown(*f->DataGrid).size(), 3);
        QCOMPARE(Tint(f), QStringLiteral("00"));
        QCOMPARE(IniReadString(SoftIniFile, "SETTINGS", "DataColsCCBX", "?"), QStringLiteral("0,0,"));
        // With a blank text a change is only stored.
        f->SearchEdit->setText(" ");
        f->DataColsCCBX->CheckGroup()->CheckBox(1)->click();
        QCOMPARE(IniReadString(SoftIniFile, "SETTINGS", "DataColsCCBX", "?"), QStringLiteral("0,1,"));
        QCOMPARE(f->DataGrid->FilterCount(), 0);
    }

    void blankTextClearsFilter()
    {
        Session s;
        TDataForm *f = s.Create();
        // Two rows have blank phrases, one of blanks only and one empty.
        Fill(f, {"a|red", "b|  ", "c|blue", "d|"});
        // The file is written while the blank rows are still in the grid.
        f->SaveDataFile();
        Tick(f, true, true);
        f->SearchEdit->setText("blue");
        QCOMPARE(Shown(*f->DataGrid), QStringList{"c|blue"});
        f->SearchEdit->setText("  ");
        QCOMPARE(f->SearchEdit->text(), QString());
        // Clearing the text also drops the rows with blank phrases from the grid.
        QCOMPARE(Entries(*f->DataGrid), (QStringList{"a|red", "c|blue"}));
        QCOMPARE(Tint(f), QStringLiteral("00"));
        QVERIFY(!f->DataGrid->FilterActive());
        // The data file keeps the blank rows until its next write.
        QCOMPARE(FileEntries(s.DataFile()).size(), 4);

        // On the empty grid the blank row goes and the reset restores it.
        f->SetDataGrid();
        // On the empty grid the blank row is dropped the same way, and the grid's reset puts one
        // blank row and its column titles back.
        f->SearchEdit->setText("x");
        f->SearchEdit->setText("");
        QCOMPARE(Entries(*f->DataGrid), QStringList{"|"});
        QCOMPARE(f->DataGrid->Cells(1, 0), QStringLiteral("Saved Searches"));
    }

    void searchButtonTogglesBarOnly()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, kFive);
        Tick(f, true, true);
        QVERIFY(f->SearchLayout->isHidden());
        f->SearchBtn->click();
        QVERIFY(!f->SearchLayout->isHidden());
        f->SearchEdit->setText("blue");
        f->SearchBtn->click();
        QVERIFY(f->SearchLayout->isHidden());
        // Hiding the bar keeps its text, the filter and the tint.
        QCOMPARE(Shown(*f->DataGrid).size(), 2);
        QCOMPARE(Tint(f), QStringLiteral("11"));
        QCOMPARE(f->SearchEdit->text(), QStringLiteral("blue"));
    }

    void totalsOverShownRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("groups");
        QTest::newRow("no filter") << "" << "Total saved searches: 5" << "Total groups: 2";
        QTest::newRow("two shown") << "blue" << "Total saved searches: 2" << "Total groups: 1";
        // "red" shows "red shoes" and "red boots", whose groups "Shoes" and " shoes " are one
        // group.
        QTest::newRow("case and blanks") << "red" << "Total saved searches: 2" << "Total groups: 1";
        // No row shown gives zero for both totals.
        QTest::newRow("none shown") << "purple" << "Total saved searches: 0" << "Total groups: 0";
    }
    void totalsOverShownRows()
    {
        QFETCH(QString, text);
        QFETCH(QString, saved);
        QFETCH(QString, groups);
        Session s;
        TDataForm *f = s.Create();
        Fill(f, kFive);
        Tick(f, false, true);
        f->SearchEdit->setText(text);
        f->DataGrid->DisplayText(0, 0);
        QCOMPARE(f->TotalSavedLabel->text(), saved);
        QCOMPARE(f->TotalGroupsLabel->text(), groups);
    }

    void addWhileFilteredWritesEverySearch()
    {
        Session s;
        TDataForm *f = s.Create();
        Fill(f, kFive);
        Tick(f, false, true);
        f->SearchEdit->setText("blue");
        f->WordEdit->setText("purple");
        f->AddWordBtnClick();
        // A phrase added while filtered is shown after the shown rows, though it does not match
        // the filter.
        QCOMPARE(Shown(*f->DataGrid), (QStringList{"|blue hats", "hats|blue caps", "|purple"}));
        // The data file holds every search, hidden ones included, with the new one last.
        QCOMPARE(FileEntries(s.DataFile()), kFive + QStringList{"|purple"});
    }
};

QTEST_MAIN(TestSavedCommands)
#include "tst_savedcommands.moc"
