#include "platform/HttpClient.h"
#include "platform/AntiFreeze.h"
#include "platform/Application.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <zlib.h>

namespace {

enum class TInflateFormat { Gzip, Zlib, Raw };

QByteArray Inflate(const QByteArray &data, TInflateFormat format, qint64 maxSize)
{
    const int windowBits = format == TInflateFormat::Gzip ? 16 + MAX_WBITS
                           : format == TInflateFormat::Zlib ? MAX_WBITS
                                                            : -MAX_WBITS;
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK)
        throw EHttpError(QStringLiteral("Cannot start decompressing the reply"));
    std::unique_ptr<z_stream, int (*)(z_stream *)> release(&zs, inflateEnd);

    QByteArray out;
    char chunk[16384];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw EHttpError(QStringLiteral("The reply cannot be decompressed"));
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        if (out.size() + produced > maxSize)
            throw EHttpError(QStringLiteral("The reply is too large"));
        out.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            // A gzip body may hold several members one after another.
            if (format == TInflateFormat::Gzip && zs.avail_in > 0) {
                if (inflateReset(&zs) != Z_OK)
                    throw EHttpError(QStringLiteral("The reply cannot be decompressed"));
                continue;
            }
            return out;
        }
        if (rc == Z_BUF_ERROR || (zs.avail_in == 0 && zs.avail_out != 0))
            throw EHttpError(QStringLiteral("The reply is cut short"));
    }
}

// A deflate body should be a zlib stream, but some servers send the bare
// deflate data: tell them apart by the zlib header.
bool HasZlibHeader(const QByteArray &data)
{
    if (data.size() < 2)
        return false;
    const unsigned b0 = static_cast<unsigned char>(data.at(0));
    const unsigned b1 = static_cast<unsigned char>(data.at(1));
    return (b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && (b0 * 256 + b1) % 31 == 0;
}

QByteArray Lower(QByteArray s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The value of a parameter of a header such as Content-Type, unquoted.
QByteArray HeaderParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> parts = header.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || Lower(part.left(eq).trimmed()) != name)
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return QByteArray();
}

} // namespace

QByteArray DecodeContentEncoding(const QByteArray &body, const QString &contentEncoding, qint64 maxSize)
{
    QStringList codings = contentEncoding.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QByteArray data = body;
    while (!codings.isEmpty()) {
        const QString coding = codings.takeLast().trimmed().toLower();
        if (coding.isEmpty() || coding == QLatin1String("identity"))
            continue;
        if (coding == QLatin1String("gzip") || coding == QLatin1String("x-gzip"))
            data = Inflate(data, TInflateFormat::Gzip, maxSize);
        else if (coding == QLatin1String("deflate"))
            data = Inflate(data, HasZlibHeader(data) ? TInflateFormat::Zlib : TInflateFormat::Raw, maxSize);
        else
            throw EHttpError(QStringLiteral("The reply uses an unknown content encoding \"%1\"").arg(coding));
    }
    if (data.size() > maxSize)
        throw EHttpError(QStringLiteral("The reply is too large"));
    return data;
}

QString DecodeBodyText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = Lower(HeaderParameter(contentType, "charset"));
    if (charset.isEmpty() || charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii"
        || charset == "ascii")
        return QString::fromLatin1(body);
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw EHttpError(QStringLiteral("The reply's character set \"%1\" is not known")
                             .arg(QString::fromLatin1(charset)));
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw EHttpError(QStringLiteral("The reply is not valid %1").arg(QString::fromLatin1(charset)));
    return text;
}

THttpClient::THttpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_cookies(new QNetworkCookieJar(this))
{
    // The jar has a parent, so the manager does not take it over.
    m_manager->setCookieJar(m_cookies);
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

THttpClient::~THttpClient() = default;

QString THttpClient::AcceptEncoding()
{
    return QStringLiteral("deflate") + QStringLiteral(", gzip") + QStringLiteral(", identity");
}

QSslConfiguration THttpClient::SslConfiguration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    roots += ExtraCaCertificates;
    conf.setCaCertificates(roots);
    return conf;
}

QString THttpClient::Get(const QString &url)
{
    if (m_busy)
        throw EHttpError(QStringLiteral("The connection is busy with another request"));
    if (Application.Terminated())
        throw EHttpError(QStringLiteral("The program is ending"));
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw EHttpError(QStringLiteral("Invalid address \"%1\"").arg(url));

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", Request.Accept.toLatin1());
    request.setRawHeader("User-Agent", Request.UserAgent.toLatin1());
    // An Accept-Encoding of our own also keeps Qt from inflating the body
    // itself; we inflate it below, with a cap on the size.
    request.setRawHeader("Accept-Encoding", Compress ? AcceptEncoding().toLatin1() : QByteArray("identity"));
    if (scheme == QLatin1String("https"))
        request.setSslConfiguration(SslConfiguration());

    m_responseCode = 0;
    QPointer<THttpClient> self(this);
    QPointer<QNetworkReply> reply(m_manager->get(request));
    // The reply goes with this scope, also when the wait is cut short.
    struct ReplyRelease {
        QPointer<QNetworkReply> &r;
        ~ReplyRelease()
        {
            if (!r)
                return;
            r->disconnect();
            if (!r->isFinished())
                r->abort();
            delete r.data();
        }
    } release{reply};

    enum class TStop { None, ConnectTimeout, ReadTimeout, TotalTimeout, TooLarge };
    TStop stop = TStop::None;
    QByteArray body;
    const qint64 maxSize = MaxBodySize;
    QEventLoop loop;
    QTimer connectTimer, readTimer, totalTimer;
    for (QTimer *t : {&connectTimer, &readTimer, &totalTimer})
        t->setSingleShot(true);
    auto halt = [&](TStop why) {
        if (stop == TStop::None)
            stop = why;
        if (reply)
            reply->abort();
        loop.quit();
    };
    // Sent, or data came: the connection stands, and the wait for (more)
    // reply data starts afresh.
    auto dataCame = [&] {
        connectTimer.stop();
        if (ReadTimeout > 0)
            readTimer.start(ReadTimeout);
    };
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] { halt(TStop::ConnectTimeout); });
    QObject::connect(&readTimer, &QTimer::timeout, &loop, [&] { halt(TStop::ReadTimeout); });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] { halt(TStop::TotalTimeout); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, dataCame);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        dataCame();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxSize)
            halt(TStop::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        dataCame();
        body += reply->readAll();
        if (body.size() > maxSize)
            halt(TStop::TooLarge);
    });
    if (ConnectTimeout > 0)
        connectTimer.start(ConnectTimeout);
    if (TotalTimeout > 0)
        totalTimer.start(TotalTimeout);

    if (!reply->isFinished()) {
        m_busy = true;
        // Window events are handled during the wait only while an
        // anti-freeze exists; otherwise only the network and timers run.
        loop.exec(TAntiFreeze::Active() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (self)
            m_busy = false;
    }
    if (!self)
        throw EHttpError(QStringLiteral("The request was abandoned"));
    if (!reply)
        throw EHttpError(QStringLiteral("The request was abandoned"));
    if (!reply->isFinished() || Application.Terminated()) {
        // The wait was ended from outside (the program is closing).
        throw EHttpError(QStringLiteral("The request was cancelled"));
    }
    switch (stop) {
    case TStop::ConnectTimeout:
        throw EHttpError(QStringLiteral("Connection timed out"));
    case TStop::ReadTimeout:
        throw EHttpError(QStringLiteral("Read timed out"));
    case TStop::TotalTimeout:
        throw EHttpError(QStringLiteral("The reply took too long"));
    case TStop::TooLarge:
        throw EHttpError(QStringLiteral("The reply is too large"));
    case TStop::None:
        break;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw EHttpError(reply->errorString());
    m_responseCode = status;
    if (status < 200 || status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw EHttpError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason).trimmed(), status);
    }
    if (reply->error() != QNetworkReply::NoError)
        throw EHttpError(reply->errorString(), status);
    body += reply->readAll();
    if (body.size() > maxSize)
        throw EHttpError(QStringLiteral("The reply is too large"), status);

    const QByteArray coding = reply->rawHeader("Content-Encoding");
    if (!Compress && !coding.trimmed().isEmpty() && Lower(coding.trimmed()) != "identity")
        throw EHttpError(QStringLiteral("The reply is compressed though no compression was asked for"), status);
    body = DecodeContentEncoding(body, QString::fromLatin1(coding), maxSize);
    return DecodeBodyText(body, reply->rawHeader("Content-Type"));
}
