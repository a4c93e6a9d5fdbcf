#pragma once
// A local HTTPS server for the update check's tests, certificates made for
// the run, and a run of the check as the main window makes it.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>

class QSslSocket;
class QTcpSocket;
class THttpClient;

// Far above any wait the client should make in these tests, far below its
// own 120-second connection limit: ending under it proves nothing hung.
constexpr qint64 kNoHangMs = 60000;

enum class TServe {
    Answer,                 // the canned Reply, then the connection closes
    SilentTcp,              // accepts, never shakes hands
    SilentAfterHandshake,   // shakes hands, reads the request, never answers
    Custom,                 // Respond is called once the request head is in
    Plain,                  // no TLS at all: OnPlain gets the bare connection
};

// A one-thread server: every connection is answered from the loop that the
// client waits in, and the request heads are recorded as the server saw them.
class TestServer : public QTcpServer {
public:
    TServe Mode = TServe::Answer;
    QSslConfiguration Tls;
    QByteArray Reply;
    QList<QByteArray> Requests;
    // Waited before answering (or, with Plain, before OnPlain is called).
    int AnswerDelayMs = 0;
    std::function<void(QSslSocket *)> Respond;
    std::function<void(QTcpSocket *)> OnPlain;

    QString Url(const QString &path = QStringLiteral("/apps/quellbrook/version.php")) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void answer(QSslSocket *socket);
};

// "HTTP/1.1 status", the headers, Content-Length and Connection: close, the body.
QByteArray Response(const QByteArray &status, const QByteArray &headers, const QByteArray &body);
// zlib's deflate with the given window bits: 31 gzip, 15 zlib, -15 bare.
QByteArray Deflate(const QByteArray &data, int windowBits);

// Certificates made with the openssl command for this run only: a test
// authority, a server certificate for 127.0.0.1 (Good), one for another host
// name and one from an authority the client does not know.
struct TestPki {
    QTemporaryDir Dir;
    // The test authority's certificate, PEM, as the client takes it.
    QByteArray Ca;
    QSslConfiguration Good, OtherHost, Stranger;

    bool Make();

private:
    QString Path(const QString &name) const { return Dir.filePath(name); }
    bool Run(const QStringList &args);
    bool MakeAuthority(const QString &name, const QString &commonName);
    bool MakeServer(const QString &name, const QString &authority, const QString &commonName, const QString &ext);
    QSslConfiguration ServerConfig(const QString &name) const;

public:
    // Where the test authority's certificate lies, for a program run apart.
    QString CaPath() const { return Path(QStringLiteral("ca.pem")); }
};

// The main window's HTTP client, made when missing.
THttpClient &Client();

// Makes the main window and the small windows, points the check at the
// server with the test authority trusted, and sets the server back to
// answering the canned reply at once with the Good certificate.
void PrepareCheck(TestServer &server, const TestPki &pki);

// What one run of the check left behind.
struct TOutcome {
    bool NoticeShown = false;
    QString Available;   // the notice's available-version line
};
// Runs the main window's CheckVersion; a notice that opens is read and closed.
TOutcome RunCheck();

// A port that nothing listens on.
quint16 ClosedPort();
