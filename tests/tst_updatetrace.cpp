// Which files the update check opens: the check runs in a program of its own
// (this one, started again with --check-only) under strace, against a local
// HTTPS server in this process, and every file it opens is looked at. OpenSSL
// must only ever be reached by its versioned names (libssl.so.3), never by
// the development links libssl.so and libcrypto.so, which a plain run of the
// program on a user's machine does not have.
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/HttpClient.h"
#include "support/smallwindows.h"
#include "support/testsupport.h"
#include "support/updateserver.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <curl/curl.h>

namespace {

const char kCheckOnly[] = "--check-only";

// The other side: the main window's check against `url`, trusting the
// authority in `caFile`; prints what the check kept.
int CheckOnly(int argc, char **argv)
{
    const QString url = QString::fromLocal8Bit(argv[2]);
    const QByteArray ca = ReadFileBytes(QString::fromLocal8Bit(argv[3]));
    Application.Initialize(argc, argv);
    TempHome home;
    MakeMainAndSmallWindows();
    VersionURL = url;
    Client().ExtraCaCertificates = {ca};
    RunCheck();
    std::printf("kept: %s\n", qPrintable(SOFTCHECKEDVERSION));
    FreeMainAndSmallWindows();
    return 0;
}

// One file the traced program tried to open, and whether it could.
struct TOpen {
    QString Path;
    bool Opened = false;
};

QList<TOpen> OpensIn(const QByteArray &trace)
{
    // 4711  openat(AT_FDCWD, "/lib/x86_64-linux-gnu/libssl.so.3", O_RDONLY|O_CLOEXEC) = 3
    // (a call that another thread interrupts ends in "<unfinished ...>").
    static const QRegularExpression call(QStringLiteral(R"re(\bopen(?:at)?\((?:[^,"]*, )?"([^"]*)"(.*)$)re"));
    static const QRegularExpression result(QStringLiteral(R"(\)\s+=\s+(-?\d+))"));
    QList<TOpen> opens;
    for (const QByteArray &line : trace.split('\n')) {
        const QRegularExpressionMatch m = call.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        const QRegularExpressionMatch r = result.match(m.captured(2));
        opens.append({m.captured(1), r.hasMatch() && r.captured(1).toInt() >= 0});
    }
    return opens;
}

// The bundle of trusted roots that curl reads when left to itself.
QString SystemBundle()
{
    CURL *easy = curl_easy_init();
    char *path = nullptr;
    QString bundle;
    if (easy && curl_easy_getinfo(easy, CURLINFO_CAINFO, &path) == CURLE_OK && path)
        bundle = QString::fromLocal8Bit(path);
    curl_easy_cleanup(easy);
    return bundle;
}

} // namespace

class TestUpdateTrace : public QObject {
    Q_OBJECT
    TestPki m_pki;
    TestServer m_server;
    QTemporaryDir m_dir;
    QList<TOpen> m_opens;

private Q_SLOTS:
    void initTestCase()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed (scripts/setup.sh installs it)");
        QVERIFY2(m_pki.Make(), "the openssl command could not make the test certificates");
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_server.Tls = m_pki.Good;
        m_server.Reply = Response("200 OK", "Content-Type: text/plain\r\n", "2.0.0.7");

        const QString log = m_dir.filePath(QStringLiteral("trace.log"));
        QProcess traced;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LeakSanitizer cannot work in a traced process; the other update
        // tests look for leaks.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        traced.setProcessEnvironment(env);
        traced.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                              QStringLiteral("trace=open,openat"), QStringLiteral("-o"), log,
                              QCoreApplication::applicationFilePath(), QString::fromLatin1(kCheckOnly),
                              m_server.Url(), m_pki.CaPath()});
        QVERIFY2(traced.waitForStarted(), qPrintable(traced.errorString()));
        // The server answers from this process's loop while the check waits.
        QTRY_VERIFY_WITH_TIMEOUT(traced.state() == QProcess::NotRunning, kNoHangMs);
        const QByteArray output = traced.readAllStandardOutput();
        QVERIFY2(traced.exitStatus() == QProcess::NormalExit && traced.exitCode() == 0,
                 (output + traced.readAllStandardError()).constData());
        // The trace is of a check that went through: TLS was spoken.
        QVERIFY2(output.contains("kept: 2.0.0.7"), output.constData());
        QCOMPARE(m_server.Requests.size(), 1);
        m_opens = OpensIn(ReadFileBytes(log));
        QVERIFY(!m_opens.isEmpty());
    }

    void tlsLibrariesAreOpenedOnlyByVersionedNames()
    {
        static const QRegularExpression unversioned(QStringLiteral(R"(^lib(ssl|crypto)\.so$)"));
        static const QRegularExpression versioned(QStringLiteral(R"(^libssl\.so\.3$)"));
        bool versionedOpened = false;
        for (const TOpen &open : std::as_const(m_opens)) {
            const QString name = QFileInfo(open.Path).fileName();
            // Even a failed attempt means something looks for the development links.
            QVERIFY2(!unversioned.match(name).hasMatch(), qPrintable(open.Path));
            versionedOpened = versionedOpened || (open.Opened && versioned.match(name).hasMatch());
        }
        QVERIFY2(versionedOpened, "libssl.so.3 was never opened");
    }

    void systemRootsStayTrustedBesideTheTestAuthority()
    {
        const QString bundle = SystemBundle();
        if (bundle.isEmpty() || !QFileInfo::exists(bundle))
            QSKIP("this curl names no bundle of trusted roots");
        const bool read = std::any_of(m_opens.cbegin(), m_opens.cend(),
                                      [&](const TOpen &open) { return open.Opened && open.Path == bundle; });
        QVERIFY2(read, qPrintable(bundle + QStringLiteral(" was not read")));
    }

    void programLinksNoQtNetworkAndGetsTlsThroughCurl()
    {
        const QString program = QStringLiteral(QB_BINARY_DIR "/quellbrook");
        QVERIFY(QFileInfo::exists(program));
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
        QVERIFY(readelf.waitForFinished(60000));
        const QByteArray needed = readelf.readAllStandardOutput();
        QVERIFY2(needed.contains("[libcurl.so.4]"), needed.constData());
        QVERIFY2(!needed.contains("libQt6Network"), needed.constData());
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {program});
        QVERIFY(ldd.waitForFinished(60000));
        const QByteArray libraries = ldd.readAllStandardOutput();
        QVERIFY2(libraries.contains("libssl.so.3 =>"), libraries.constData());
        QVERIFY2(!libraries.contains("libQt6Network"), libraries.constData());
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], kCheckOnly) == 0)
        return CheckOnly(argc, argv);
    QApplication app(argc, argv);
    TestUpdateTrace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatetrace.moc"
