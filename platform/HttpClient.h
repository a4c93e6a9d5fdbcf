#pragma once
// A small blocking HTTPS client on top of libcurl. Get() waits on the calling
// (user-interface) thread; while a TAntiFreeze exists it keeps the window
// events handled during the wait, so the program stays usable.
//
// The transfer is driven from the Qt event loop (curl's multi interface, its
// sockets watched by socket notifiers and its time-outs by a timer), so the
// client starts no thread of its own; only curl's name lookup may run on one.
// TLS comes from the OpenSSL that libcurl is linked against by soname
// (libssl.so.3): Qt's TLS plugin, which loads OpenSSL by its unversioned
// development names, is never used.
//
// What it does on every request:
// - GET over HTTP/1.1, https only, no proxy, no credentials; the headers
//   are Host, the Accept and User-Agent of Request, Accept-Encoding ("deflate,
//   gzip, identity" with Compress on, else "identity") and Cookie when one is
//   kept, nothing else; gzip and deflate bodies are inflated with zlib here,
//   never by curl, so that what inflating produces stays capped;
// - cookies that a reply sets are kept for the client's life and sent back;
// - redirects are never followed; only a status in the 200s counts;
// - TLS 1.2 or later, the chain verified against the system's trusted roots
//   (plus ExtraCaCertificates) and the name against the host; never relaxed;
// - the body is decoded in the charset of the reply's Content-Type, and in
//   ISO-8859-1 when none is named.
// Every failure throws EHttpError.
#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class EHttpError : public Exception {
public:
    explicit EHttpError(const QString &message, int statusCode = 0)
        : Exception(message), m_statusCode(statusCode) {}
    // The reply's HTTP status, 0 when no reply arrived.
    int StatusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

struct THttpRequestSettings {
    QString Accept = QStringLiteral("text/html, */*");
    QString UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
};

class THttpClient : public QObject {
    Q_OBJECT
public:
    explicit THttpClient(QObject *parent = nullptr);
    ~THttpClient() override;

    THttpRequestSettings Request;
    // Announce and inflate gzip and deflate bodies.
    bool Compress = true;

    // Longest wait, in ms, from the start of a request until it has been
    // sent (name lookup, connection and TLS handshake). 0: no limit.
    int ConnectTimeout = 120000;
    // Longest wait, in ms, without any reply data once the request has been
    // sent. 0: no limit.
    int ReadTimeout = 120000;
    // Longest wait, in ms, for the whole request, from its start to the end
    // of the reply: a server that sends a byte now and then never lets the
    // read limit end the wait. 0: no limit.
    int TotalTimeout = 180000;
    // Cap on the body as received and on what inflating it may produce.
    qint64 MaxBodySize = 1024 * 1024;
    // Authorities trusted besides the system's roots, each a PEM certificate
    // (tests use their own).
    QList<QByteArray> ExtraCaCertificates;

    // The value sent as Accept-Encoding while Compress is on.
    static QString AcceptEncoding();

    // Sends a GET for url and returns the body as text. Throws EHttpError on
    // any failure: no connection, TLS failure, time limit, a status outside
    // the 200s, a body too large or that cannot be inflated or decoded, or the
    // program ending while the request waits.
    QString Get(const QString &url);

private:
    struct TTransfer;
    // curl's easy handle lives as long as the client: it holds the cookies.
    void *m_easy = nullptr;
    // The request under way while Get() waits, with its own multi handle
    // and the connection; nothing is kept from one request to the next.
    TTransfer *m_transfer = nullptr;
};

// Undoes the Content-Encoding of a body (a comma-separated list of
// "identity", "gzip", "x-gzip", "deflate", applied in order, so undone from
// the last). Throws EHttpError when a coding is unknown, the data is broken
// or the result would grow beyond maxSize bytes.
QByteArray DecodeContentEncoding(const QByteArray &body, const QString &contentEncoding, qint64 maxSize);

// Decodes a body in the charset named by a Content-Type value; a type that
// names none is read as ISO-8859-1. Throws EHttpError for an unknown charset
// or bytes that are not valid in it.
QString DecodeBodyText(const QByteArray &body, const QByteArray &contentType);
