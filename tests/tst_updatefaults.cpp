// Update servers that misbehave: a reply that drips, huge bodies, a gzip
// bomb, a redirect loop, a connection cut in the middle of the body, garbage
// in place of TLS. Each ends the check silently, the window keeps handling
// events while it waits, and memory stays bounded.
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Dialogs.h"
#include "platform/HttpClient.h"
#include "support/smallwindows.h"
#include "support/testsupport.h"
#include "support/updateserver.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sys/socket.h>
#include <zlib.h>

namespace {

// What the check may take beyond what it had: far below the 100 MB and the
// 512 MB that the servers below offer.
constexpr qint64 kMemoryBoundKiB = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks aside and adds its own bookkeeping, so
// there the peak tells little about what the check held; the plain build
// measures it.
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
constexpr qint64 kHugeBody = 100LL * 1024 * 1024;

qint64 StatusKiB(const QByteArray &field)
{
    return ProcessStatusKiB(QStringLiteral("/proc/self"), field);
}

// The growth of the process's peak memory over a piece of work. The peak is
// reset to the present first where the kernel allows; elsewhere the growth
// over the earlier peak is an upper bound all the same.
class TPeakMemory {
public:
    TPeakMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
            clear.close();
        }
        m_start = StatusKiB("VmHWM");
    }
    bool Known() const { return m_start >= 0; }
    qint64 GrowthKiB() const { return StatusKiB("VmHWM") - m_start; }

private:
    qint64 m_start = -1;
};

// Counts the ticks of a timer while the check waits: the loop kept running.
class TTicker {
public:
    TTicker()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++Ticks; });
        m_timer.start(20);
    }
    int Ticks = 0;

private:
    QTimer m_timer;
};

// Writes one byte of `bytes` every `intervalMs`.
void Drip(QSslSocket *socket, const QByteArray &bytes, int intervalMs)
{
    auto *timer = new QTimer(socket);
    auto next = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, next] {
        if (*next >= bytes.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(bytes.mid((*next)++, 1));
    });
    timer->start(intervalMs);
}

// Writes the head, then `total` bytes of body as fast as the connection
// takes them, keeping only a few chunks queued; counts what went out.
void Stream(QSslSocket *socket, const QByteArray &head, qint64 total, std::shared_ptr<qint64> sent)
{
    static const QByteArray chunk(64 * 1024, '2');
    auto pump = [socket, total, sent] {
        while (*sent < total && socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * chunk.size()) {
            const qint64 n = qMin<qint64>(chunk.size(), total - *sent);
            socket->write(chunk.constData(), n);
            *sent += n;
        }
    };
    socket->write(head);
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
    pump();
}

// Writes part of a reply, then cuts the connection: with a reset (RST) or
// by closing it without the TLS goodbye.
void CutOff(QSslSocket *socket, const QByteArray &partial, bool reset)
{
    socket->write(partial);
    socket->flush();
    QTimer::singleShot(300, socket, [socket, reset] {
        if (reset) {
            const linger hard{1, 0};
            setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        socket->abort();
    });
}

// A gzip member of `size` zero bytes, made a megabyte at a time.
QByteArray GzipOfZeros(qint64 size)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char buf[64 * 1024];
    for (qint64 left = size;;) {
        const qint64 n = qMin<qint64>(left, zeros.size());
        left -= n;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = uInt(n);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof buf;
            rc = deflate(&zs, flush);
            out.append(buf, qsizetype(sizeof buf - zs.avail_out));
        } while (zs.avail_out == 0);
        if (rc == Z_STREAM_END || left == 0)
            break;
    }
    deflateEnd(&zs);
    return out;
}

enum class TFault {
    HugeAnnounced,
    HugeUnannounced,
    GzipBomb,
    RedirectLoop,
    ResetMidBody,
    ClosedMidBody,
    ChunkedCutOff,
    GarbageForTls,
    PlainHttpForTls,
};

} // namespace

class TestUpdateFaults : public QObject {
    Q_OBJECT
    TempHome m_home;
    TestPki m_pki;
    TestServer m_server;
    QByteArray m_bomb;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend");
        QVERIFY2(m_pki.Make(), "the openssl command could not make the test certificates");
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // About half a megabyte on the wire, under the client's cap on what
        // it receives: only the cap on inflating can stop it.
        m_bomb = GzipOfZeros(512LL * 1024 * 1024);
        QVERIFY(m_bomb.size() < 1024 * 1024);
    }

    void init()
    {
        PrepareCheck(m_server, m_pki);
        m_server.Mode = TServe::Custom;
    }

    void cleanup()
    {
        FreeMainAndSmallWindows();
    }

    // A server that drips its reply a byte at a time: while the head drips
    // nothing counts as reply data, so the read limit ends the wait; once the
    // body drips, every byte restarts the read limit and the overall limit
    // ends it.
    void dripEndsByItsLimit_data()
    {
        QTest::addColumn<bool>("headFirst");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the head drips: read limit") << false << "Read timed out";
        QTest::newRow("the body drips: overall limit") << true << "The reply took too long";
    }
    void dripEndsByItsLimit()
    {
        QFETCH(bool, headFirst);
        QFETCH(QString, reason);
        ScriptedDialogs dialogs;
        // Only the limit a row is about can end it, however slowly the
        // machine runs: while the head drips there is no overall limit;
        // while the body drips, a byte comes fifteen times within the read
        // limit.
        Client().ReadTimeout = 1500;
        Client().TotalTimeout = headFirst ? 3500 : 0;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n";
        const QByteArray body(100, '2');
        m_server.Respond = [&](QSslSocket *socket) {
            if (headFirst) {
                socket->write(head);
                Drip(socket, body, 100);
            } else {
                Drip(socket, head + body, 1000);
            }
        };

        TTicker ticker;
        const TOutcome outcome = RunCheck();
        QVERIFY(ticker.Ticks > 0);
        QVERIFY(!outcome.NoticeShown);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        QCOMPARE(dialogs.Log.size(), 0);

        // The same request made directly tells which limit ended it.
        try {
            Client().Get(m_server.Url());
            QFAIL("the dripping reply was taken");
        } catch (const EHttpError &e) {
            QCOMPARE(e.Message(), reason);
        }
        QCOMPARE(m_server.Requests.size(), 2);
    }

    void misbehavingServersEndTheCheckSilently_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason");   // what ended it, where it is ours to say
        const QString tooLarge = QStringLiteral("The reply is too large");
        QTest::newRow("100 MB body, length announced") << int(TFault::HugeAnnounced) << tooLarge;
        QTest::newRow("100 MB body, length not announced") << int(TFault::HugeUnannounced) << tooLarge;
        QTest::newRow("gzip bomb: 512 MB inflated") << int(TFault::GzipBomb) << tooLarge;
        QTest::newRow("redirect loop: 302 to itself") << int(TFault::RedirectLoop) << "HTTP/1.1 302 Found";
        QTest::newRow("reset in the middle of the body") << int(TFault::ResetMidBody) << QString();
        QTest::newRow("closed in the middle of the body") << int(TFault::ClosedMidBody) << QString();
        QTest::newRow("chunked body cut off") << int(TFault::ChunkedCutOff) << QString();
        QTest::newRow("random bytes in place of TLS") << int(TFault::GarbageForTls) << QString();
        QTest::newRow("plain HTTP in place of TLS") << int(TFault::PlainHttpForTls) << QString();
    }
    void misbehavingServersEndTheCheckSilently()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        ScriptedDialogs dialogs;
        const QByteArray text = "Content-Type: text/plain\r\n";
        auto sent = std::make_shared<qint64>(0);
        // Every fault comes after a pause, so that the wait is long enough
        // to see the timer fire.
        m_server.AnswerDelayMs = 300;
        int requests = 1;
        switch (TFault(fault)) {
        case TFault::HugeAnnounced:
        case TFault::HugeUnannounced: {
            const QByteArray length = TFault(fault) == TFault::HugeAnnounced
                                          ? "Content-Length: " + QByteArray::number(kHugeBody) + "\r\n"
                                          : QByteArray();
            const QByteArray head = "HTTP/1.1 200 OK\r\n" + text + length + "Connection: close\r\n\r\n";
            m_server.Respond = [=](QSslSocket *socket) { Stream(socket, head, kHugeBody, sent); };
            break;
        }
        case TFault::GzipBomb:
            m_server.Mode = TServe::Answer;
            m_server.Reply = Response("200 OK", text + "Content-Encoding: gzip\r\n", m_bomb);
            break;
        case TFault::RedirectLoop:
            m_server.Mode = TServe::Answer;
            m_server.Reply = Response("302 Found", text + "Location: " + m_server.Url().toLatin1() + "\r\n", "");
            break;
        case TFault::ResetMidBody:
        case TFault::ClosedMidBody: {
            const QByteArray partial = "HTTP/1.1 200 OK\r\n" + text + "Content-Length: 1000\r\n\r\n2.0.0.8";
            const bool reset = TFault(fault) == TFault::ResetMidBody;
            m_server.Respond = [=](QSslSocket *socket) { CutOff(socket, partial, reset); };
            break;
        }
        case TFault::ChunkedCutOff: {
            const QByteArray partial = "HTTP/1.1 200 OK\r\n" + text + "Transfer-Encoding: chunked\r\n\r\n400\r\n2.0.0.8";
            m_server.Respond = [=](QSslSocket *socket) { CutOff(socket, partial, false); };
            break;
        }
        case TFault::GarbageForTls:
            requests = 0;
            m_server.Mode = TServe::Plain;
            m_server.OnPlain = [](QTcpSocket *socket) {
                QByteArray junk(4096, '\0');
                QRandomGenerator random(7);
                random.fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
                socket->write(junk);
            };
            break;
        case TFault::PlainHttpForTls:
            requests = 0;
            m_server.Mode = TServe::Plain;
            m_server.OnPlain = [](QTcpSocket *socket) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n2.0.0.8");
                socket->disconnectFromHost();
            };
            break;
        }

        // No time limit is left to end the check: the fault alone ends it.
        Client().ConnectTimeout = 0;
        Client().ReadTimeout = 0;
        Client().TotalTimeout = 0;
        const TPeakMemory memory;
        TTicker ticker;
        const TOutcome outcome = RunCheck();
        QVERIFY(ticker.Ticks > 0);
        QVERIFY(!outcome.NoticeShown);
        QCOMPARE(SOFTCHECKEDVERSION, QString());
        QCOMPARE(dialogs.Log.size(), 0);
        QCOMPARE(m_server.Requests.size(), requests);
        QVERIFY(*sent < kHugeBody);
        if (kMemoryMeasured && memory.Known())
            QVERIFY2(memory.GrowthKiB() < kMemoryBoundKiB, qPrintable(QString::number(memory.GrowthKiB())));

        // The same request made directly fails, and tells why.
        try {
            Client().Get(m_server.Url());
            QFAIL("the reply was taken");
        } catch (const EHttpError &e) {
            if (!reason.isEmpty())
                QCOMPARE(e.Message(), reason);
        }
    }
};

QTEST_MAIN(TestUpdateFaults)
#include "tst_updatefaults.moc"
