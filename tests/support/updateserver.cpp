/*
 * A local HTTPS server and certificate set for the update check, plus helpers that run one check
 * end to end. TestServer handles each connection by Mode. Plain TCP is kept silent or handed to
 * OnPlain; under TLS the request head up to the blank line is recorded in Requests and then
 * answered with Reply, with Respond, or not at all. TestPki runs openssl in its folder to make two
 * authorities and three server certificates, then loads them as server configurations.
 * PrepareCheck makes the windows and resets client and server, and RunCheck then drives one check,
 * closing the version notice if it appears.
 */
#include "support/updateserver.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/HttpClient.h"
#include "support/smallwindows.h"
#include "support/testsupport.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <zlib.h>

QString TestServer::Url(const QString &path) const
{
    // The numeric address is the one the good certificate names, so host matching succeeds for it
    // and fails for the other certificate.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}

void TestServer::incomingConnection(qintptr descriptor)
{
    // These modes skip TLS. The socket is parented to the server, and as the timer's context it
    // cancels a pending OnPlain if it goes first.
    if (Mode == TServe::SilentTcp || Mode == TServe::Plain) {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        if (Mode == TServe::Plain && OnPlain)
            QTimer::singleShot(AnswerDelayMs, socket, [this, socket] { OnPlain(socket); });
        return;
    }
    auto *socket = new QSslSocket(this);
    // A descriptor that cannot be adopted drops the connection.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(Tls);
    // The buffer is shared so it survives between readyRead calls for this one connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Only the end of the head is waited for, never a body. The buffer is cleared after each
        // request, so a second request on the socket is recorded on its own.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Requests << buffer->left(end);
        buffer->clear();
        // The request is recorded but never answered, so the client's time limit has to run out.
        if (Mode == TServe::SilentAfterHandshake)
            return;
        if (AnswerDelayMs > 0)
            QTimer::singleShot(AnswerDelayMs, socket, [this, socket] { answer(socket); });
        else
            answer(socket);
    });
    socket->startServerEncryption();
}

void TestServer::answer(QSslSocket *socket)
{
    if (Mode == TServe::Custom) {
        if (Respond)
            Respond(socket);
        return;
    }
    // disconnectFromHost closes only after pending data has been written, so the reply is sent
    // before the close.
    socket->write(Reply);
    socket->disconnectFromHost();
}

QByteArray Response(const QByteArray &status, const QByteArray &headers, const QByteArray &body)
{
    // Response("200 OK", "", "abc") gives "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection:
    // close\r\n\r\nabc"; extra headers must bring their own CRLF.
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray Deflate(const QByteArray &data, int windowBits)
{
    // In zlib, windowBits picks the format: 8 to 15 for a zlib wrapper, negative for raw deflate,
    // and 16 added for gzip.
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The deflateBound size lets a single Z_FINISH call finish the stream; the output is then cut
    // to total_out.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

bool TestPki::Run(const QStringList &args)
{
    QProcess openssl;
    // Relative names such as pki.cnf and ca.key resolve in the PKI folder.
    openssl.setWorkingDirectory(Dir.path());
    openssl.start(QStringLiteral("openssl"), args);
    // A timeout, a crash or a nonzero exit all count as failure, with openssl's error output in
    // the warning.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        qWarning() << "openssl" << args << "failed:" << openssl.readAllStandardError();
        return false;
    }
    return true;
}

bool TestPki::MakeAuthority(const QString &name, const QString &commonName)
{
    // The authority is a self-signed P-256 certificate valid three days, with ca_ext; -nodes
    // leaves its key unencrypted so no passphrase is needed.
    return Run({"req", "-x509", "-config", "pki.cnf", "-extensions", "ca_ext", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-days", "3", "-subj", "/CN=" + commonName, "-keyout",
                name + ".key", "-out", name + ".pem"});
}

bool TestPki::MakeServer(const QString &name, const QString &authority, const QString &commonName, const QString &ext)
{
    // This runs in two steps: a key and signing request, then signing by the authority with
    // section ext. The serial is qHash of the name kept to its low 24 bits.
    return Run({"req", "-new", "-config", "pki.cnf", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-subj", "/CN=" + commonName, "-keyout", name + ".key", "-out", name + ".csr"})
           && Run({"x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey", authority + ".key",
                   "-set_serial", QString::number(qHash(name) & 0xFFFFFF), "-days", "3", "-extfile", "pki.cnf",
                   "-extensions", ext, "-out", name + ".pem"});
}

QSslConfiguration TestPki::ServerConfig(const QString &name) const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QFile cert(Path(name + ".pem")), key(Path(name + ".key"));
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    conf.setLocalCertificate(QSslCertificate(cert.readAll()));
    conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    // The server asks for no client certificate and accepts TLS 1.2 or later.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    return conf;
}

bool TestPki::Make()
{
    // The good_ext certificate names IP 127.0.0.1. "other" is signed by the right authority but
    // names another host, and "stranger" names the right host but chains to stranger-ca.
    WriteFileBytes(Path("pki.cnf"),
                   "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = unused\n"
                   "[ca_ext]\nbasicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
                   "subjectKeyIdentifier = hash\n"
                   "[good_ext]\nbasicConstraints = CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                   "extendedKeyUsage = serverAuth\nsubjectAltName = IP:127.0.0.1\n"
                   "[other_ext]\nbasicConstraints = CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                   "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:other.example\n");
    if (!MakeAuthority("ca", "Quellbrook Test CA") || !MakeAuthority("stranger-ca", "Stranger CA")
        || !MakeServer("good", "ca", "127.0.0.1", "good_ext") || !MakeServer("other", "ca", "other.example", "other_ext")
        || !MakeServer("stranger", "stranger-ca", "127.0.0.1", "good_ext"))
        return false;
    // The authority file must hold exactly one certificate before its PEM is kept for the client.
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(CaPath());
    if (ca.size() != 1)
        return false;
    Ca = ca.first().toPem();
    Good = ServerConfig("good");
    OtherHost = ServerConfig("other");
    Stranger = ServerConfig("stranger");
    // Success is judged by the good configuration's certificate and key having loaded.
    return !Good.localCertificate().isNull() && !Good.privateKey().isNull();
}

THttpClient &Client()
{
    // The client is made on first use, owned by MainForm, and reused by later checks.
    if (!MainForm->IdHTTP1)
        MainForm->IdHTTP1 = new THttpClient(MainForm);
    return *MainForm->IdHTTP1;
}

void PrepareCheck(TestServer &server, const TestPki &pki)
{
    MakeMainAndSmallWindows();
    // Trusting only the test authority as an extra CA lets the good certificate pass and the
    // stranger one fail. The lines below reset every server field an earlier test may have
    // changed.
    Client().ExtraCaCertificates = {pki.Ca};
    VersionURL = server.Url();
    SOFTCHECKEDVERSION.clear();
    server.Mode = TServe::Answer;
    server.Tls = pki.Good;
    server.Requests.clear();
    server.AnswerDelayMs = 0;
    server.Respond = nullptr;
    server.OnPlain = nullptr;
}

TOutcome RunCheck()
{
    TOutcome outcome;
    QTimer watcher;
    // The timer fires from any event loop that runs during CheckVersion, including a modal
    // notice's. It records the notice text once and clicks Button1 to close it; NoticeShown stops
    // a second click.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!VersionForm->IsModal() || outcome.NoticeShown)
            return;
        outcome.NoticeShown = true;
        outcome.Available = VersionForm->AvailableLabel->text();
        QTest::mouseClick(VersionForm->Button1, Qt::LeftButton);
    });
    watcher.start(10);
    MainForm->CheckVersion();
    return outcome;
}

quint16 ClosedPort()
{
    // This gives a port that had a listener a moment ago and has none once probe is destroyed on
    // return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
