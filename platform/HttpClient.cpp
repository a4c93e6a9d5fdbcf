#include "platform/HttpClient.h"
#include "platform/AntiFreeze.h"
#include "platform/Application.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <climits>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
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

namespace {

void InitCurl()
{
    // Once per process, before the first handle; curl keeps its global state
    // (OpenSSL's among it) until the process ends.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHeaderValueSafe(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// "Name: value", or "Name:" when the value is empty, which tells curl to
// send no such header at all.
QByteArray HeaderLine(const char *name, const QByteArray &value)
{
    QByteArray line = QByteArray(name) + ':';
    if (!value.isEmpty())
        line += ' ' + value;
    return line;
}

} // namespace

// One request under way: curl's multi handle driven from the Qt event loop
// that Get() waits in, the time limits, and what the reply brought so far.
struct THttpClient::TTransfer {
    enum class TStop { None, ConnectTimeout, ReadTimeout, TotalTimeout, TooLarge };

    TTransfer(CURL *easy, QEventLoop *loop, qint64 maxSize, int readTimeout)
        : Easy(easy), Multi(curl_multi_init()), Loop(loop), MaxSize(maxSize), ReadTimeout(readTimeout)
    {
        for (QTimer *t : {&CurlTimer, &ConnectTimer, &ReadTimer, &TotalTimer})
            t->setSingleShot(true);
        QObject::connect(&CurlTimer, &QTimer::timeout, [this] { Drive(CURL_SOCKET_TIMEOUT, 0); });
        QObject::connect(&ConnectTimer, &QTimer::timeout, [this] { Halt(TStop::ConnectTimeout); });
        QObject::connect(&ReadTimer, &QTimer::timeout, [this] { Halt(TStop::ReadTimeout); });
        QObject::connect(&TotalTimer, &QTimer::timeout, [this] { Halt(TStop::TotalTimeout); });
    }

    ~TTransfer()
    {
        if (Multi) {
            // Closes the connection when the reply did not end; curl tells
            // OnSocket to stop watching its socket.
            if (Added)
                curl_multi_remove_handle(Multi, Easy);
            curl_multi_cleanup(Multi);
        }
        // The easy handle outlives this transfer: leave it nothing of ours.
        curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(Easy, CURLOPT_CAINFO_BLOB, nullptr);
        for (CURLoption o : {CURLOPT_WRITEDATA, CURLOPT_HEADERDATA, CURLOPT_PREREQDATA})
            curl_easy_setopt(Easy, o, nullptr);
        curl_slist_free_all(RequestHeaders);
    }

    bool Start(int connectTimeout, int totalTimeout)
    {
        if (!Multi)
            return false;
        curl_multi_setopt(Multi, CURLMOPT_SOCKETFUNCTION, &TTransfer::OnSocket);
        curl_multi_setopt(Multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(Multi, CURLMOPT_TIMERFUNCTION, &TTransfer::OnTimer);
        curl_multi_setopt(Multi, CURLMOPT_TIMERDATA, this);
        if (curl_multi_add_handle(Multi, Easy) != CURLM_OK)
            return false;
        Added = true;
        if (connectTimeout > 0)
            ConnectTimer.start(connectTimeout);
        if (totalTimeout > 0)
            TotalTimer.start(totalTimeout);
        return true;
    }

    void Halt(TStop why)
    {
        if (Stop == TStop::None)
            Stop = why;
        // Leaving the loop is enough: the connection goes with the transfer.
        Quiet();
        Loop->quit();
    }

    // Nothing more to do until Get() goes on, which may be only once a
    // modal window opened during the wait has closed: stop watching, or a
    // socket that stays readable would keep that window's loop spinning.
    void Quiet()
    {
        for (QTimer *t : {&CurlTimer, &ConnectTimer, &ReadTimer, &TotalTimer})
            t->stop();
        for (auto &[socket, w] : Watches)
            for (QSocketNotifier *n : {w.Read.get(), w.Write.get()})
                if (n)
                    n->setEnabled(false);
    }

    // Sent, or reply data came: the connection stands, and the wait for
    // (more) reply data starts afresh.
    void DataCame()
    {
        ConnectTimer.stop();
        if (ReadTimeout > 0)
            ReadTimer.start(ReadTimeout);
    }

    void Drive(curl_socket_t socket, int events)
    {
        if (Done || Stop != TStop::None)
            return;
        int running = 0;
        curl_multi_socket_action(Multi, socket, events, &running);
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(Multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                Done = true;
                Result = msg->data.result;
                Quiet();
                Loop->quit();
            }
        }
    }

    // Starts or stops watching a socket as curl asks.
    void Watch(curl_socket_t socket, int what)
    {
        if (Done || Stop != TStop::None)
            what = 0;   // over: whatever curl still does, nothing is watched
        TWatch &w = Watches[socket];
        const bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        SetNotifier(w.Read, socket, QSocketNotifier::Read, read, CURL_CSELECT_IN);
        SetNotifier(w.Write, socket, QSocketNotifier::Write, write, CURL_CSELECT_OUT);
        if (!w.Read && !w.Write)
            Watches.erase(socket);
    }

    void SetNotifier(std::unique_ptr<QSocketNotifier> &n, curl_socket_t socket, QSocketNotifier::Type type, bool on,
                     int events)
    {
        if (on && !n) {
            n = std::make_unique<QSocketNotifier>(qintptr(socket), type);
            QObject::connect(n.get(), &QSocketNotifier::activated, [this, socket, events] { Drive(socket, events); });
        } else if (!on && n) {
            // This may be the notifier whose signal is being handled: set it
            // aside, it goes with the transfer.
            n->setEnabled(false);
            Retired.push_back(std::move(n));
        }
    }

    static int OnSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<TTransfer *>(self)->Watch(socket, what == CURL_POLL_REMOVE ? 0 : what);
        return 0;
    }

    static int OnTimer(CURLM *, long ms, void *self)
    {
        auto *t = static_cast<TTransfer *>(self);
        // curl's clock is driven from the loop, never from inside curl.
        if (ms < 0)
            t->CurlTimer.stop();
        else
            t->CurlTimer.start(int(qMin<long>(ms, INT_MAX)));
        return 0;
    }

    static int OnPrereq(void *self, char *, char *, int, int)
    {
        // Connected, the TLS handshake done; the request goes out now.
        auto *t = static_cast<TTransfer *>(self);
        t->Sent = true;
        t->DataCame();
        return CURL_PREREQFUNC_OK;
    }

    static size_t OnHeader(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<TTransfer *>(self);
        const size_t length = size * count;
        QByteArray line(data, qsizetype(length));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // A new head: an interim reply's is forgotten.
            t->StatusLine = line;
            t->Headers.clear();
            return length;
        }
        if (line.isEmpty()) {
            // The head is complete.
            t->DataCame();
            bool ok = false;
            const qint64 announced = t->Header("content-length").trimmed().toLongLong(&ok);
            if (ok && announced > t->MaxSize) {
                t->Halt(TStop::TooLarge);
                return 0;
            }
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            t->Headers.append({Lower(line.left(colon).trimmed()), line.mid(colon + 1).trimmed()});
        return length;
    }

    static size_t OnBody(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<TTransfer *>(self);
        const size_t length = size * count;
        t->DataCame();
        if (t->Body.size() + qint64(length) > t->MaxSize) {
            t->Halt(TStop::TooLarge);
            return 0;
        }
        t->Body.append(data, qsizetype(length));
        return length;
    }

    // A header of the reply, several of one name joined by ", ".
    QByteArray Header(const QByteArray &lowerName) const
    {
        QByteArray value;
        for (const auto &[name, v] : Headers)
            if (name == lowerName)
                value += (value.isEmpty() ? QByteArray() : QByteArray(", ")) + v;
        return value;
    }

    QString Reason() const
    {
        // "HTTP/1.1 404 Not Found": what follows the code.
        const QList<QByteArray> parts = StatusLine.split(' ');
        return QString::fromLatin1(parts.mid(2).join(' ').trimmed());
    }

    QString ErrorText() const
    {
        const QString text = QString::fromUtf8(Error).trimmed();
        return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(Result)) : text;
    }

    struct TWatch {
        std::unique_ptr<QSocketNotifier> Read, Write;
    };

    CURL *Easy;
    CURLM *Multi;
    QEventLoop *Loop;
    const qint64 MaxSize;
    const int ReadTimeout;
    bool Added = false;
    bool Sent = false;
    bool Done = false;
    CURLcode Result = CURLE_OK;
    TStop Stop = TStop::None;
    QTimer CurlTimer, ConnectTimer, ReadTimer, TotalTimer;
    std::map<curl_socket_t, TWatch> Watches;
    std::vector<std::unique_ptr<QSocketNotifier>> Retired;
    curl_slist *RequestHeaders = nullptr;
    char Error[CURL_ERROR_SIZE] = {};
    QByteArray StatusLine;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
};

THttpClient::THttpClient(QObject *parent)
    : QObject(parent)
{
    InitCurl();
    CURL *easy = curl_easy_init();
    m_easy = easy;
    if (!easy)
        return;
    // What never changes: https only, no proxy (also none from the
    // environment), no redirects, HTTP/1.1, TLS 1.2 or later verified in
    // full, no signals, the body left as it came, cookies kept in memory.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    // A request given up while curl's lookup thread still waits for the
    // name server must not hold the window until the lookup ends.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TTransfer::OnPrereq);
}

THttpClient::~THttpClient()
{
    if (m_transfer) {
        // Destroyed while Get() waits: its loop ends and Get() reports the
        // request abandoned without touching this client again.
        m_transfer->Loop->quit();
        delete m_transfer;
        m_transfer = nullptr;
    }
    if (m_easy)
        curl_easy_cleanup(static_cast<CURL *>(m_easy));
}

QString THttpClient::AcceptEncoding()
{
    return QStringLiteral("deflate") + QStringLiteral(", gzip") + QStringLiteral(", identity");
}

QString THttpClient::Get(const QString &url)
{
    if (m_transfer)
        throw EHttpError(QStringLiteral("The connection is busy with another request"));
    if (Application.Terminated())
        throw EHttpError(QStringLiteral("The program is ending"));
    QUrl address(url);
    if (!address.isValid() || address.host().isEmpty() || address.scheme().toLower() != QLatin1String("https"))
        throw EHttpError(QStringLiteral("Invalid address \"%1\"").arg(url));
    // Never any credentials.
    address.setUserInfo(QString());
    const QByteArray accept = Request.Accept.toLatin1();
    const QByteArray userAgent = Request.UserAgent.toLatin1();
    if (!IsHeaderValueSafe(accept) || !IsHeaderValueSafe(userAgent))
        throw EHttpError(QStringLiteral("A request header holds a line break"));
    CURL *easy = static_cast<CURL *>(m_easy);
    if (!easy)
        throw EHttpError(QStringLiteral("The HTTP client could not be started"));

    QEventLoop loop;
    m_transfer = new TTransfer(easy, &loop, MaxBodySize, ReadTimeout);
    QPointer<THttpClient> self(this);
    // The transfer goes with this scope, also when the wait is cut short;
    // when the client itself went during the wait, it took the transfer along.
    const auto release = qScopeGuard([&] {
        if (self) {
            delete m_transfer;
            m_transfer = nullptr;
        }
    });
    TTransfer &t = *m_transfer;

    // curl adds Host, and Cookie when one is kept; "Accept: */*" and any
    // other header of its own are replaced or left out.
    for (const QByteArray &line :
         {HeaderLine("Accept", accept), HeaderLine("User-Agent", userAgent),
          HeaderLine("Accept-Encoding", Compress ? AcceptEncoding().toLatin1() : QByteArray("identity"))})
        t.RequestHeaders = curl_slist_append(t.RequestHeaders, line.constData());
    // The system's trusted roots, plus those handed over: curl reads its own
    // bundle unless given authorities in memory, so then the bundle goes too.
    QByteArray authorities;
    if (!ExtraCaCertificates.isEmpty()) {
        char *bundle = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle) {
            QFile file(QString::fromLocal8Bit(bundle));
            if (file.open(QIODevice::ReadOnly))
                authorities = file.readAll() + '\n';
        }
        for (const QByteArray &pem : ExtraCaCertificates)
            authorities += pem + '\n';
    }
    curl_blob blob{authorities.data(), size_t(authorities.size()), CURL_BLOB_COPY};
    const bool configured =
        t.RequestHeaders && curl_easy_setopt(easy, CURLOPT_URL, address.toEncoded().constData()) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.RequestHeaders) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, authorities.isEmpty() ? nullptr : &blob) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.Error) == CURLE_OK
        // A back-stop only: the timers below keep the limits.
        && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeout > 0 ? ConnectTimeout : INT_MAX))
               == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t) == CURLE_OK;
    if (!configured || !t.Start(ConnectTimeout, TotalTimeout))
        throw EHttpError(QStringLiteral("The request could not be started"));

    if (!t.Done) {
        // Window events are handled during the wait only while an
        // anti-freeze exists; otherwise only the network and timers run.
        loop.exec(TAntiFreeze::Active() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    if (!self)
        throw EHttpError(QStringLiteral("The request was abandoned"));
    if ((!t.Done && t.Stop == TTransfer::TStop::None) || Application.Terminated()) {
        // The wait was ended from outside (the program is closing).
        throw EHttpError(QStringLiteral("The request was cancelled"));
    }
    switch (t.Stop) {
    case TTransfer::TStop::ConnectTimeout:
        throw EHttpError(QStringLiteral("Connection timed out"));
    case TTransfer::TStop::ReadTimeout:
        throw EHttpError(QStringLiteral("Read timed out"));
    case TTransfer::TStop::TotalTimeout:
        throw EHttpError(QStringLiteral("The reply took too long"));
    case TTransfer::TStop::TooLarge:
        throw EHttpError(QStringLiteral("The reply is too large"));
    case TTransfer::TStop::None:
        break;
    }

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0) {
        if (t.Result == CURLE_OPERATION_TIMEDOUT && !t.Sent)
            throw EHttpError(QStringLiteral("Connection timed out"));
        throw EHttpError(t.ErrorText());
    }
    if (status < 200 || status > 299)
        throw EHttpError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(t.Reason()).trimmed(), int(status));
    if (t.Result != CURLE_OK)
        throw EHttpError(t.ErrorText(), int(status));
    if (t.Body.size() > MaxBodySize)
        throw EHttpError(QStringLiteral("The reply is too large"), int(status));

    const QByteArray coding = t.Header("content-encoding");
    if (!Compress && !coding.trimmed().isEmpty() && Lower(coding.trimmed()) != "identity")
        throw EHttpError(QStringLiteral("The reply is compressed though no compression was asked for"), int(status));
    const QByteArray body = DecodeContentEncoding(t.Body, QString::fromLatin1(coding), MaxBodySize);
    return DecodeBodyText(body, t.Header("content-type"));
}
