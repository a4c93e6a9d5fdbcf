// The update check: the version rule and the query value as plain functions,
// then the whole check against a local HTTPS server started here, with a
// certificate authority made for the run and handed to the client.
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "main/UpdateCheck.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/HTMLText.h"
#include "platform/HttpClient.h"
#include "support/smallwindows.h"
#include "support/testsupport.h"
#include "support/updateserver.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

namespace {

// Gives the charset rows a body whose bytes differ from its ASCII form, two bytes per character.
QByteArray Utf16Le(const QString &s)
{
    return QStringEncoder(QStringConverter::Utf16LE)(s);
}

// Lets the next QEventLoop run again after a terminate that came while no
// main loop ran (Qt remembers it until its main loop has run once).
void ForgetTerminate()
{
    // A zero-delay timer ends the loop that the next line starts, so a main loop has run once and
    // the remembered terminate is used up before the application object is reset.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    Application.Reset();
}

// Points at the fixture's certificates from initTestCase on.
TestPki *g_pki = nullptr;
// Run by HookForm's creation handler when set; each whole-program test sets it before
// Application.Run() and clears it afterwards.
std::function<void()> g_hookCreate;

// Registered after the program's windows: its creation handler runs after
// theirs and before the main window is shown, so it can point the check at
// the test server.
struct HookForm : TForm {
    void FormCreate() override
    {
        if (g_hookCreate)
            g_hookCreate();
    }
};
HookForm *Hook = nullptr;

} // namespace

// Each test sets the local server's Reply, Mode or Tls, runs the check through RunCheck, and then
// reads the requests the server recorded, SOFTCHECKEDVERSION and whether the notice showed.
class TestUpdateCheck : public QObject {
    Q_OBJECT
    TempHome m_home;
    TestPki m_pki;
    TestServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // The C locale gives a decimal point; the locale test changes the default, and cleanup
        // sets it back.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend");
        QVERIFY2(m_pki.Make(), "the openssl command could not make the test certificates");
        g_pki = &m_pki;
        // The server listens on the loopback address only.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    void init()
    {
        PrepareCheck(m_server, m_pki);
        QCOMPARE(SOFTVERSION, QStringLiteral("2.0.0.7"));
    }

    void cleanup()
    {
        FreeMainAndSmallWindows();
        QLocale::setDefault(QLocale::c());
    }

    void versionRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("newer");
        QTest::newRow("2.0.0.8") << "2.0.0.8" << "2.0.0.7" << "2.0.0.8" << true;
        QTest::newRow("blanks around") << " 2.0.0.8 " << "2.0.0.7" << "2.0.0.8" << true;
        QTest::newRow("line break after") << "2.0.0.8\r\n" << "2.0.0.7" << "2.0.0.8" << true;
        QTest::newRow("tab and NUL trimmed") << QString::fromLatin1("\t2.0.0.8\0", 9) << "2.0.0.7" << "2.0.0.8" << true;
        QTest::newRow("same") << "2.0.0.7" << "2.0.0.7" << "2.0.0.7" << false;
        QTest::newRow("2.0.0.10 read as 2.0.0.1") << "2.0.0.10" << "2.0.0.7" << "2.0.0.1" << false;
        QTest::newRow("2.0.1.0 is 2010") << "2.0.1.0" << "2.0.0.7" << "2.0.1.0" << true;
        QTest::newRow("2.1 is 21") << "2.1" << "2.0.0.7" << "2.1" << false;
        QTest::newRow("10.0.0.0 cut to 1000") << "10.0.0.0" << "2.0.0.7" << "10.0.0." << false;
        QTest::newRow("empty") << "" << "2.0.0.7" << "" << false;
        QTest::newRow("html page") << "<!DOCTYPE html>\n<html>" << "2.0.0.7" << "<!DOCTY" << false;
        // A leading plus sign is kept, and +3.0.08 reads as 3008, so it is newer.
        QTest::newRow("plus sign") << "+3.0.08" << "2.0.0.7" << "+3.0.08" << true;
        QTest::newRow("minus sign") << "-9.9.9.9" << "2.0.0.7" << "-9.9.9." << false;
        QTest::newRow("sign alone") << "+" << "2.0.0.7" << "+" << false;
        // An inner blank, digits outside ASCII, or an installed version that is no number all give
        // not newer.
        QTest::newRow("inner blank") << "2.0 0.8" << "2.0.0.7" << "2.0 0.8" << false;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٢٠٠٨") << "2.0.0.7" << QString::fromUtf8("٢٠٠٨") << false;
        QTest::newRow("installed not a number") << "2.0.0.8" << "2.0.0.7b" << "2.0.0.8" << false;
    }
    void versionRule()
    {
        QFETCH(QString, reply);
        QFETCH(QString, installed);
        QFETCH(QString, kept);
        QFETCH(bool, newer);
        QCOMPARE(CutVersionReply(reply), kept);
        QCOMPARE(IsNewerVersion(CutVersionReply(reply), installed), newer);
    }

    void queryValue_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        // The expected value is the time as a fraction of the day, formatted with the given
        // separator, with a decimal point then removed while a comma stays: noon is 0.5, so 05
        // with a point and 0,5 with a comma.
        QTest::newRow("midnight") << QTime(0, 0) << "." << "0";
        QTest::newRow("noon, point") << QTime(12, 0) << "." << "05";
        QTest::newRow("noon, comma") << QTime(12, 0) << "," << "0,5";
        // 8:00 is a third of the day, 0.333333333333333 at 15 digits, sent as 0333333333333333.
        QTest::newRow("a third, 15 digits") << QTime(8, 0) << "." << "0333333333333333";
        QTest::newRow("last millisecond") << QTime(23, 59, 59, 999) << "." << "0999999988425926";
        // 8.640 s is 8640 / 86400000 = 0.0001 exactly and stays in plain form; one millisecond
        // less is 0.0000999884259259259, written 9.99884259259259E-5, which then loses its point.
        QTest::newRow("exactly 0.0001") << QTime(0, 0, 8, 640) << "." << "00001";
        QTest::newRow("below 0.0001") << QTime(0, 0, 8, 639) << "." << "999884259259259E-5";
        QTest::newRow("one millisecond, point") << QTime(0, 0, 0, 1) << "." << "115740740740741E-8";
        QTest::newRow("one millisecond, comma") << QTime(0, 0, 0, 1) << "," << "1,15740740740741E-8";
        // 4.320 s is 0.00005 of a day, 5E-5, with no separator to keep or drop.
        QTest::newRow("single digit exponent form") << QTime(0, 0, 4, 320) << "," << "5E-5";
    }
    void queryValue()
    {
        QFETCH(QTime, time);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(VersionQueryValue(time, separator), expected);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("notice");
        // Each row sends a raw HTTP response; kept is what SOFTCHECKEDVERSION must hold
        // afterwards, and notice is whether the newer-version notice showed.
        const QByteArray text = "Content-Type: text/plain\r\n";
        QTest::newRow("newer") << Response("200 OK", text, "2.0.0.8") << "2.0.0.8" << true;
        QTest::newRow("newer, blanks and line break") << Response("200 OK", text, " 2.0.0.8 \r\n") << "2.0.0.8" << true;
        QTest::newRow("same") << Response("200 OK", text, "2.0.0.7") << "2.0.0.7" << false;
        QTest::newRow("older") << Response("200 OK", text, "2.0.0.6") << "2.0.0.6" << false;
        QTest::newRow("cut to seven") << Response("200 OK", text, "2.0.0.10") << "2.0.0.1" << false;
        // An HTML body is still cut to seven characters and kept, but it is no version, so no
        // notice shows.
        QTest::newRow("html page") << Response("200 OK", "Content-Type: text/html\r\n", "<html><body>x</body></html>")
                                   << "<html><" << false;
        QTest::newRow("any status in the 200s") << Response("203 Non-Authoritative Information", text, "2.0.0.8")
                                                << "2.0.0.8" << true;
        // Deflate's second argument follows zlib's window-bits convention: 31 makes a gzip stream,
        // 15 a zlib stream and -15 raw deflate, and each must decode under its Content-Encoding.
        QTest::newRow("gzip") << Response("200 OK", text + "Content-Encoding: gzip\r\n", Deflate("2.0.0.9\n", 31))
                              << "2.0.0.9" << true;
        QTest::newRow("deflate") << Response("200 OK", text + "Content-Encoding: deflate\r\n", Deflate("2.0.0.9", 15))
                                 << "2.0.0.9" << true;
        QTest::newRow("bare deflate") << Response("200 OK", text + "Content-Encoding: deflate\r\n", Deflate("2.0.1.0", -15))
                                      << "2.0.1.0" << true;
        // The charset in Content-Type decides the decoding, whether it is quoted or not and in
        // either case.
        QTest::newRow("charset utf-16le")
            << Response("200 OK", "Content-Type: text/plain; charset=\"UTF-16LE\"\r\n", Utf16Le("2.0.0.8"))
            << "2.0.0.8" << true;
        QTest::newRow("gzip of utf-16le")
            << Response("200 OK", "Content-Type: text/plain;charset=utf-16le\r\nContent-Encoding: gzip\r\n",
                        Deflate(Utf16Le(" 2.0.0.8"), 31))
            << "2.0.0.8" << true;
        QTest::newRow("utf-8 with byte-order mark")
            << Response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "\xEF\xBB\xBF" "2.0.0.8")
            << "2.0.0.8" << true;
        // Without a charset the byte 0xE9 decodes as é, which takes the first of the seven kept
        // characters.
        QTest::newRow("text without charset is ISO-8859-1")
            << Response("200 OK", text, "\xE9" "2.0.0.8") << QString::fromUtf8("é2.0.0.") << false;
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, kept);
        QFETCH(bool, notice);
        m_server.Reply = reply;
        const TOutcome outcome = RunCheck();
        QCOMPARE(m_server.Requests.size(), 1);
        QCOMPARE(SOFTCHECKEDVERSION, kept);
        QCOMPARE(outcome.NoticeShown, notice);
        if (notice)
            QCOMPARE(outcome.Available, QStringLiteral("Available Version: ") + kept);
    }

    void failingRepliesLeaveNoTrace_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const QByteArray text = "Content-Type: text/plain\r\n";
        // Each row must leave SOFTCHECKEDVERSION empty, show no notice and open no dialog: error
        // statuses, redirects that are not followed, bodies that fail to decode, and bodies over
        // the size cap.
        QTest::newRow("404") << Response("404 Not Found", text, "2.0.0.8");
        QTest::newRow("500") << Response("500 Internal Server Error", text, "2.0.0.8");
        QTest::newRow("302, not followed") << Response("302 Found", text + "Location: /apps/quellbrook/version.php\r\n", "2.0.0.8");
        QTest::newRow("301, not followed") << Response("301 Moved Permanently", text + "Location: /elsewhere\r\n", "2.0.0.8");
        QTest::newRow("broken gzip") << Response("200 OK", text + "Content-Encoding: gzip\r\n", "2.0.0.8");
        QTest::newRow("truncated gzip")
            << Response("200 OK", text + "Content-Encoding: gzip\r\n", Deflate("2.0.0.8", 31).chopped(6));
        QTest::newRow("unknown encoding") << Response("200 OK", text + "Content-Encoding: br\r\n", "2.0.0.8");
        QTest::newRow("unknown charset") << Response("200 OK", "Content-Type: text/plain; charset=x-nothing\r\n", "2.0.0.8");
        QTest::newRow("invalid utf-8") << Response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "2.0.0.8\xFF");
        // Small on the wire, 8 MiB once inflated: the cap stops zlib.
        QTest::newRow("gzip bomb")
            << Response("200 OK", text + "Content-Encoding: gzip\r\n", Deflate(QByteArray(8 << 20, '2'), 31));
        // 2 MiB of plain body, over the cap with no compression involved.
        QTest::newRow("body too large") << Response("200 OK", text, QByteArray(2 << 20, '2'));
    }
    void failingRepliesLeaveNoTrace()
    {
        QFETCH(QByteArray, reply);
        ScriptedDialogs dialogs;
        m_server.Reply = reply;
        const TOutcome outcome = RunCheck();
        QCOMPARE(m_server.Requests.size(), 1);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        QVERIFY(!outcome.NoticeShown);
        QCOMPARE(dialogs.Log.size(), 0);
    }

    void requestAsTheServerSeesIt_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("decimal point") << QLocale::c();
        QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany);
    }
    void requestAsTheServerSeesIt()
    {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        // The first reply sets a cookie, so the second request must carry it while the first
        // carries none.
        m_server.Reply = Response("200 OK", "Content-Type: text/plain\r\nSet-Cookie: qbsession=4711; Path=/\r\n", "2.0.0.7");
        // The clock is read on both sides of the first check, so the time sent in its query can be
        // checked to lie between the two readings.
        const int before = QTime::currentTime().msecsSinceStartOfDay();
        RunCheck();
        const int after = QTime::currentTime().msecsSinceStartOfDay();
        RunCheck();
        QCOMPARE(m_server.Requests.size(), 2);

        const QList<QByteArray> lines = m_server.Requests.first().split('\n');
        QMap<QByteArray, QByteArray> headers;
        // After the request line, each line is split at its first colon into a lower-case name and
        // a trimmed value.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
        }
        QCOMPARE(headers.value("accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(headers.value("user-agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(headers.value("accept-encoding"), QByteArray("deflate, gzip, identity"));
        QVERIFY(!headers.contains("cookie"));
        QVERIFY(!headers.contains("authorization"));
        QVERIFY(m_server.Requests.at(1).contains("\r\nCookie: qbsession=4711"));
        // Nothing else goes out: no language of the user, no cache wishes.
        const QSet<QByteArray> allowed{"host", "accept", "user-agent", "accept-encoding", "connection", "cookie"};
        for (const QByteArray &request : m_server.Requests) {
            const QList<QByteArray> requestLines = request.split('\n');
            for (qsizetype i = 1; i < requestLines.size(); ++i) {
                const QByteArray name = requestLines.at(i).left(requestLines.at(i).indexOf(':')).trimmed().toLower();
                QVERIFY2(allowed.contains(name), requestLines.at(i).constData());
            }
        }

        const QByteArray requestLine = lines.first().trimmed();
        QVERIFY2(requestLine.startsWith("GET /apps/quellbrook/version.php?v=") && requestLine.endsWith(" HTTP/1.1"),
                 requestLine.constData());
        // The value runs from after ?v= up to the trailing space and HTTP/1.1, nine characters in
        // all.
        const QString v = QString::fromLatin1(requestLine.mid(requestLine.indexOf("?v=") + 3).chopped(9));
        QVERIFY2(!v.contains(QLatin1Char('.')), qPrintable(v));
        const QString separator = locale.decimalPoint();
        // Exponent form appears only in the first 8.64 s of the day, and after < before means the
        // clock passed midnight; neither case can be read back below.
        if (v.contains(QLatin1Char('E')) || after < before)
            return;   // the first seconds after midnight, or across it
        // "0" + separator + digits, the point removed: read it back as a time.
        QString fraction = v;
        if (separator == QLatin1String(",")) {
            QVERIFY2(v == QLatin1String("0") || v.startsWith(QLatin1String("0,")), qPrintable(v));
            fraction.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            QVERIFY2(!v.contains(QLatin1Char(',')), qPrintable(v));
            // With a point, the point was removed, so it is put back after the leading 0: 05
            // becomes 0.5.
            fraction.insert(1, QLatin1Char('.'));
        }
        const double ms = fraction.toDouble() * 86400000.0;
        // 0.5 of a day gives 43200000 ms; one millisecond either side allows for the rounding to
        // 15 digits.
        QVERIFY2(ms >= before - 1 && ms <= after + 1, qPrintable(v));
    }

    void certificatesThatDoNotVerifyFailSilently_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("caHandedOver");
        QTest::newRow("certificate for another host name") << "other" << true;
        QTest::newRow("unknown authority") << "stranger" << true;
        QTest::newRow("test authority not handed to the client") << "good" << false;
    }
    void certificatesThatDoNotVerifyFailSilently()
    {
        QFETCH(QString, server);
        QFETCH(bool, caHandedOver);
        m_server.Tls = server == QLatin1String("other") ? m_pki.OtherHost
                       : server == QLatin1String("stranger") ? m_pki.Stranger
                                                             : m_pki.Good;
        if (!caHandedOver)
            Client().ExtraCaCertificates.clear();
        m_server.Reply = Response("200 OK", "Content-Type: text/plain\r\n", "2.0.0.8");
        const TOutcome outcome = RunCheck();
        QVERIFY(!outcome.NoticeShown);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        // The handshake fails before any request is sent, so the server records none.
        QCOMPARE(m_server.Requests.size(), 0);   // nothing was sent over it

        // The client itself reports why.
        try {
            Client().Get(m_server.Url());
            QFAIL("the request went through");
        } catch (const EHttpError &e) {
            // A status code of 0 marks a failure that carries no HTTP status.
            QCOMPARE(e.StatusCode(), 0);
        }
    }

    // With no time limit left to end it, only the refusal itself can end
    // the check.
    void refusedConnectionEndsAtOnce()
    {
        // The port refuses the connection, and timeouts of 0 leave no limit, so an end can come
        // only from the refusal.
        VersionURL = QStringLiteral("https://127.0.0.1:%1/apps/quellbrook/version.php").arg(ClosedPort());
        Client().ConnectTimeout = 0;
        Client().TotalTimeout = 0;
        const TOutcome outcome = RunCheck();
        QVERIFY(!outcome.NoticeShown);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        try {
            Client().Get(VersionURL);
            QFAIL("the request went through");
        } catch (const EHttpError &e) {
            QCOMPARE(e.StatusCode(), 0);
            QVERIFY2(!e.Message().contains(QLatin1String("timed out"), Qt::CaseInsensitive)
                         && !e.Message().contains(QLatin1String("too long"), Qt::CaseInsensitive),
                     qPrintable(e.Message()));
        }
    }

    void formShowSwallowsEveryFailure()
    {
        ScriptedDialogs dialogs;
        // A refused connection, a string that is no address, and a scheme other than https must
        // all end without a message.
        for (const QString &url : {QStringLiteral("https://127.0.0.1:%1/").arg(ClosedPort()),
                                   QStringLiteral("not an address"), QStringLiteral("ftp://127.0.0.1/")}) {
            VersionURL = url;
            MainForm->FormShow();
        }
        QCOMPARE(dialogs.Log.size(), 0);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
    }

    void silentServerKeepsEventsHandledUntilTheLimit_data()
    {
        QTest::addColumn<int>("mode");
        // SilentTcp accepts but never completes TLS, so the connect limit ends the check;
        // SilentAfterHandshake completes TLS and never answers, so the read limit ends it.
        QTest::newRow("accepts, never shakes hands") << int(TServe::SilentTcp);
        QTest::newRow("shakes hands, never answers") << int(TServe::SilentAfterHandshake);
    }
    void silentServerKeepsEventsHandledUntilTheLimit()
    {
        QFETCH(int, mode);
        m_server.Mode = TServe(mode);
        if (m_server.Mode == TServe::SilentTcp)
            Client().ConnectTimeout = 1500;
        else
            Client().ReadTimeout = 1500;

        bool waiting = true;
        int ticks = 0;
        QStringList events;
        QTimer ticker;
        // The ticker counts only while the check waits, so a count above zero shows that timers
        // ran during the wait.
        connect(&ticker, &QTimer::timeout, this, [&] { ticks += waiting ? 1 : 0; });
        ticker.start(20);
        // A handler that opens a modal window runs nested inside the check,
        // and the check goes on only after it has returned.
        QTimer::singleShot(100, this, [&] {
            // The About window opens modally 100 ms into the wait, and its Button2 is clicked 200
            // ms later; the event list must show it returned before the check ended.
            events << QStringLiteral("about opens");
            QTimer::singleShot(200, AboutForm, [&] {
                events << QStringLiteral("about closes");
                QTest::mouseClick(AboutForm->Button2, Qt::LeftButton);
            });
            AboutForm->ShowModal();
            events << (waiting ? QStringLiteral("about returned during the wait") : QStringLiteral("too late"));
        });
        const TOutcome outcome = RunCheck();
        waiting = false;
        events << QStringLiteral("check ended");
        QVERIFY(ticks > 0);
        QCOMPARE(events, (QStringList{"about opens", "about closes", "about returned during the wait", "check ended"}));
        QVERIFY(!outcome.NoticeShown);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        // Only after a handshake can the request reach the server.
        if (m_server.Mode == TServe::SilentAfterHandshake)
            QCOMPARE(m_server.Requests.size(), 1);
    }

    // The whole program from here on: the windows made by the application
    // object, the check run by the main window's first showing.

    void closingTheMainWindowDuringTheWaitEndsTheProgram()
    {
        // Frees the windows that init prepared, because here the application object makes them.
        cleanup();
        // The server never shakes hands, and the client has no time limit
        // left: only the close can end the wait.
        m_server.Mode = TServe::SilentTcp;
        // Runs from HookForm's creation handler, after the other windows' handlers: it points the
        // check at the silent server with no limits and closes the main window 300 ms later.
        g_hookCreate = [this] {
            VersionURL = m_server.Url();
            Client().ExtraCaCertificates = {m_pki.Ca};
            Client().ConnectTimeout = 0;
            Client().TotalTimeout = 0;
            QTimer::singleShot(300, MainForm, [] { MainForm->Close(); });
        };
        Application.Reset();
        Application.CreateForm(MainForm);
        Application.CreateForm(VersionForm);
        Application.CreateForm(AboutForm);
        // Hook is created last, so its handler runs after those of the program's windows.
        Application.CreateForm(Hook);
        QCOMPARE(Application.Run(), 0);
        QVERIFY(Application.Terminated());
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        // The application object made these windows; the globals are cleared and the remembered
        // terminate is dropped so that later tests start afresh.
        MainForm = nullptr;
        VersionForm = nullptr;
        AboutForm = nullptr;
        g_hookCreate = nullptr;
        ForgetTerminate();
    }

    void downloadLinkInTheNoticeAtStartEndsTheProgram()
    {
        cleanup();
        RecordingOpener opener;
        m_server.Reply = Response("200 OK", "Content-Type: text/plain\r\n", "2.0.0.8");
        bool loopRan = false;
        QTimer watcher;
        // Every 20 ms, once the notice is modal, the watcher clicks its link label at a point
        // inside the link.
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (VersionForm && VersionForm->IsModal())
                QTest::mouseClick(VersionForm->LinkLabel, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(372, 45));
        });
        g_hookCreate = [&] {
            VersionURL = m_server.Url();
            Client().ExtraCaCertificates = {m_pki.Ca};
            watcher.start(20);
            // Fires only when the program hangs, in its own loop or a nested one.
            QTimer::singleShot(kNoHangMs / 2, MainForm, [&] {
                // Set only when the program hangs; ending the loop then lets the test fail instead
                // of waiting forever.
                loopRan = true;
                QCoreApplication::exit(0);
            });
        };
        Application.Reset();
        Application.CreateForm(MainForm);
        Application.CreateForm(VersionForm);
        Application.CreateForm(AboutForm);
        Application.CreateForm(Hook);
        QCOMPARE(Application.Run(), 0);
        watcher.stop();
        QVERIFY(Application.Terminated());
        QVERIFY(!loopRan);
        QCOMPARE(SOFTCHECKEDVERSION, QStringLiteral("2.0.0.8"));
        QCOMPARE(opener.Arguments(),
                 QStringList{QStringLiteral("https://www.harrowfen.com/apps/quellbrook/download.php?s=vellmark&ver=2.0.0.7")});
        MainForm = nullptr;
        VersionForm = nullptr;
        AboutForm = nullptr;
        g_hookCreate = nullptr;
        ForgetTerminate();
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
