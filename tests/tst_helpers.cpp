// The shared helpers: string functions, Base64, message boxes and the opener.
#include "app/fOpen.h"
#include "app/header.h"
#include "platform/Dialogs.h"
#include "support/testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <cerrno>

class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Matching ignores case, also beyond ASCII (Ä and ä), and replaces left to right without
    // overlap. An empty old text leaves s as it is.
    void myReplace_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank to plus") << "free shipping" << " " << "+" << "free+shipping";
        QTest::newRow("ignores case") << "Aa-aA" << "a" << "x" << "xx-xx";
        // "aa" matches the first two characters, and the search goes on after them, giving "ba".
        QTest::newRow("no overlap") << "aaa" << "aa" << "b" << "ba";
        QTest::newRow("empty old") << "abc" << "" << "x" << "abc";
        QTest::newRow("empty s") << "" << "a" << "x" << "";
        QTest::newRow("non-ascii case") << QString::fromUtf8("ÄBä") << QString::fromUtf8("ä") << "-" << "-B-";
        QTest::newRow("line breaks") << "a\r\nb\nc" << "\r\n" << "," << "a,b\nc";
    }
    void myReplace()
    {
        QFETCH(QString, s);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, expected);
        QCOMPARE(::myReplace(s, oldText, newText), expected);
    }

    // The position is 1-based and 0 means not found. For example, the last dot of "my.list.txt" is
    // at zero-based index 7, so the result is 8. Case counts, and an empty sub gives the length of
    // s.
    void LastPos_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("expected");
        QTest::newRow("last dot") << "." << "my.list.txt" << 8;
        QTest::newRow("last of two") << "ab" << "abxab" << 4;
        QTest::newRow("none") << "." << "notes" << 0;
        QTest::newRow("case counts") << "A" << "abc" << 0;
        QTest::newRow("empty sub") << "" << "abc" << 3;
        QTest::newRow("empty s") << "a" << "" << 0;
    }
    void LastPos()
    {
        QFETCH(QString, sub);
        QFETCH(QString, s);
        QFETCH(int, expected);
        QCOMPARE(::LastPos(sub, s), expected);
    }

    // Removal repeats on the matches it forms. For example, "aabb" loses its middle "ab" to become
    // "ab", then "". Only A to Z are folded, so É stays.
    void deletesub_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii case") << "ab" << "xAbyaBz" << "xyz";
        QTest::newRow("formed by deletion") << "ab" << "aabb" << "";
        QTest::newRow("formed by deletion, first match first") << "aba" << "abababa" << "b";
        QTest::newRow("overlapping matches") << "aa" << "aaaaa" << "a";
        QTest::newRow("only A-Z folded") << QString::fromUtf8("é") << QString::fromUtf8("Éé") << QString::fromUtf8("É");
        QTest::newRow("empty sub") << "" << "abc" << "abc";
        QTest::newRow("quotes") << "\"" << "\"free \"shipping\"" << "free shipping";
    }
    void deletesub()
    {
        QFETCH(QString, sub);
        QFETCH(QString, s);
        QFETCH(QString, expected);
        QCOMPARE(::deletesub(sub, s), expected);
    }

    // Only a dot after the last slash counts. Everything after the last such dot is replaced, and
    // a name starting with a dot is replaced whole, giving ".txt".
    void ForceExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no ext") << "/Users/me/list" << "txt" << "/Users/me/list.txt";
        QTest::newRow("several dots") << "/Users/me/list.old.txt" << "qbrs" << "/Users/me/list.qbrs";
        QTest::newRow("dot in folder") << "/Users/me/my.files/list" << "txt" << "/Users/me/my.files/list.txt";
        QTest::newRow("trailing dot") << "/Users/me/list." << "txt" << "/Users/me/list.txt";
        QTest::newRow("leading dot") << "/Users/me/.list" << "txt" << "/Users/me/.txt";
        QTest::newRow("no name") << "/Users/me/" << "txt" << "/Users/me/.txt";
        QTest::newRow("bare name") << "backup" << "qbrs" << "backup.qbrs";
    }
    void ForceExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, ext);
        QFETCH(QString, expected);
        QCOMPARE(::ForceExtension(path, ext), expected);
    }

    // Blanks and line breaks around the name are trimmed, and only the last extension is compared,
    // ignoring ASCII case only.
    void CheckFileExtention_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "/Users/me/list.txt" << "txt" << true;
        QTest::newRow("upper case file") << "/Users/me/LIST.TXT" << "txt" << true;
        QTest::newRow("upper case ext") << "/Users/me/list.qbrs" << "QBRS" << true;
        QTest::newRow("blanks and line break around") << "  /Users/me/list.txt\n" << "txt" << true;
        QTest::newRow("last extension differs") << "/Users/me/list.txt.bak" << "txt" << false;
        QTest::newRow("dot only in folder") << "/Users/me/my.files/list" << "txt" << false;
        QTest::newRow("no dot") << "/Users/me/list" << "txt" << false;
        QTest::newRow("accented not folded") << QString::fromUtf8("/a/b.TXÉ") << QString::fromUtf8("txé") << false;
    }
    void CheckFileExtention()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, ext);
        QFETCH(bool, accepted);
        // The scripted dialogs record each message box in Log instead of showing it.
        ScriptedDialogs dialogs;
        QCOMPARE(::CheckFileExtention(fileName, ext), accepted);
        if (accepted) {
            QVERIFY(dialogs.Log.isEmpty());
        } else {
            // A refusal shows exactly one warning, with an OK button and the message naming ext.
            QCOMPARE(dialogs.Messages(),
                     QStringList{QStringLiteral("Unrecognized file. You must load a file with the following extention: ") + ext});
            QCOMPARE(dialogs.Log.first().Type, TMsgDlgType::mtWarning);
            QCOMPARE(dialogs.Log.first().Buttons, int(mbOK));
        }
    }

    void EncodeBase64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // RFC 4648, section 10.
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("f") << QByteArray("f") << "Zg==";
        QTest::newRow("fo") << QByteArray("fo") << "Zm8=";
        QTest::newRow("foo") << QByteArray("foo") << "Zm9v";
        QTest::newRow("foob") << QByteArray("foob") << "Zm9vYg==";
        QTest::newRow("fooba") << QByteArray("fooba") << "Zm9vYmE=";
        QTest::newRow("foobar") << QByteArray("foobar") << "Zm9vYmFy";
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\xfd\x00\x80", 5) << "//79AIA=";
    }
    void EncodeBase64()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(::EncodeBase64(bytes), expected);
    }

    // Lengths 0 to 299 are each checked before one byte is appended. 37 is odd, so (i × 37 + 11) &
    // 0xff takes each of the 256 byte values once as i runs from 0 to 255.
    void EncodeBase64AgreesWithQtOnEveryByteAndLength()
    {
        QByteArray bytes;
        for (int i = 0; i < 300; ++i) {
            QCOMPARE(::EncodeBase64(bytes), QString::fromLatin1(bytes.toBase64()));
            bytes.append(char((i * 37 + 11) & 0xff));
        }
    }

    void ConfirmMessageIsTrueOnlyForYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("expected");
        // Only mrYes gives true; mrNone, a box closed without an answer, counts as no.
        QTest::newRow("yes") << int(mrYes) << true;
        QTest::newRow("no") << int(mrNo) << false;
        QTest::newRow("closed") << int(mrNone) << false;
    }
    void ConfirmMessageIsTrueOnlyForYes()
    {
        QFETCH(int, answer);
        QFETCH(bool, expected);
        ScriptedDialogs dialogs;
        // NextAnswer sets the answer the next message box returns.
        dialogs.NextAnswer(answer);
        QCOMPARE(::ConfirmMessage(QStringLiteral("Sure?")), expected);
        QCOMPARE(dialogs.Log.size(), 1);
        QCOMPARE(dialogs.Log.first().Type, TMsgDlgType::mtConfirmation);
        QCOMPARE(dialogs.Log.first().Buttons, int(mbYes | mbNo));
    }

    // Whitespace is trimmed at both ends only, so the inner CR LF stays; a text of blanks alone
    // becomes an empty clipboard.
    void CopyToClipTrimsTheEnds()
    {
        ::CopyToClip(QStringLiteral("  \tone\r\ntwo\r\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\r\ntwo"));
        ::CopyToClip(QStringLiteral(" \n "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // Quotes, backslashes, ampersands, hashes, non-ASCII text and shell metacharacters must reach
    // the opener unchanged as exactly one argument.
    void OpenerReceivesTheTextAsItsOneArgument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("search address") << "https://www.facebook.com/search/top/?q=a+b&epa=FILTERS&filters=eyJ9";
        QTest::newRow("download address") << "https://www.harrowfen.com/apps/quellbrook/download.php?s=vellmark&ver=2.0.0.7";
        QTest::newRow("folder with specials") << "/tmp/my \"odd\" folder\\with & and #hash/";
        QTest::newRow("non-ascii") << QString::fromUtf8("https://x/?q=Привет+café");
        QTest::newRow("shell metacharacters") << "$(touch /tmp/qb-pwned); `id` | ; > x";
    }
    void OpenerReceivesTheTextAsItsOneArgument()
    {
        QFETCH(QString, text);
        RecordingOpener opener;
        ::ShowWebpage(text);
        QCOMPARE(opener.Calls(), QList<QStringList>{QStringList{text}});
        // The marker file's absence shows that the command substitution in the text was not run.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/qb-pwned")));
    }

    // ShowWebpage and ShellOpen feed one queue, so their arguments arrive in the order of the
    // calls.
    void OpenerCallsArriveInCallOrder()
    {
        RecordingOpener opener;
        ::ShowWebpage(QStringLiteral("one"));
        ::ShellOpen(QStringLiteral("/two/"));
        ::ShowWebpage(QStringLiteral("three"));
        QCOMPARE(opener.Arguments(), (QStringList{"one", "/two/", "three"}));
    }

    void FailingOpenerIsIgnored()
    {
        // The opener here fails; both calls still reach it, and no message box follows.
        RecordingOpener opener(3);
        ScriptedDialogs dialogs;
        ::ShowWebpage(QStringLiteral("a"));
        ::ShowWebpage(QStringLiteral("b"));
        QCOMPARE(opener.Arguments(), (QStringList{"a", "b"}));
        QVERIFY(dialogs.Log.isEmpty());
    }

    // The caller returns while the opener is held open, and the queue stops
    // waiting for it once its limit is up, while it is still held: neither
    // waits for an opener that never ends.
    void OpenerThatNeverEndsDoesNotHangTheCaller()
    {
        // Waiting for the queue to empty first keeps openers from earlier tests out of this one's
        // log.
        QVERIFY(WaitForOpenerQueue());
        GatedOpener opener;
        const int oldLimit = TMisc::WaitLimitMs;
        // The wait limit drops to 200 ms and is restored at the end.
        TMisc::WaitLimitMs = 200;
        ::ShowWebpage(QStringLiteral("x"));
        // The log holds "start x" and never an end entry, so the opener is still held while the
        // queue drains and the caller has returned.
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), QStringList{QStringLiteral("start x")}, 30000);
        QVERIFY(WaitForOpenerQueue(30000));
        QCOMPARE(opener.Log(), QStringList{QStringLiteral("start x")});
        TMisc::WaitLimitMs = oldLimit;
    }

    // Nothing can open without an opener, and the user is told so.
    void MissingOpenerIsReported()
    {
        // With PATH pointing at a folder that does not exist, no opener can be found. The expected
        // message is the one built for ENOENT, shown as an error.
        QVERIFY(WaitForOpenerQueue());
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        ScriptedDialogs dialogs;
        ::ShowWebpage(QStringLiteral("x"));
        QVERIFY(WaitForOpenerQueue());
        QCOMPARE(dialogs.Messages(), QStringList{OpenerFailureMessage(ENOENT)});
        QCOMPARE(dialogs.Log.constFirst().Type, TMsgDlgType::mtError);
        // PATH is restored for the tests that follow.
        qputenv("PATH", oldPath);
    }
};

// QTEST_MAIN creates an application object, which the clipboard test needs.
QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
