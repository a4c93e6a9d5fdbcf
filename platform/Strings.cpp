#include "platform/Strings.h"

#include <QHashFunctions>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

QString Trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    if (b == 0 && e == s.size())
        return s;
    return s.mid(b, e - b);
}

QStringView TrimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

qsizetype Utf8SizeBound(QStringView s)
{
    // A surrogate pair takes four bytes, counted here as twice three.
    qsizetype n = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    return n;
}

char *AppendUtf8(char *out, QStringView s)
{
    // As QString::toUtf8: a surrogate without its partner becomes "?".
    auto *w = reinterpret_cast<uchar *>(out);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            *w++ = uchar(u);
        } else if (u < 0x800) {
            *w++ = uchar(0xC0 | (u >> 6));
            *w++ = uchar(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *w++ = uchar(0xE0 | (u >> 12));
            *w++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *w++ = uchar(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(u, s[i + 1].unicode());
            ++i;
            *w++ = uchar(0xF0 | (cp >> 18));
            *w++ = uchar(0x80 | ((cp >> 12) & 0x3F));
            *w++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *w++ = uchar(0x80 | (cp & 0x3F));
        } else {
            *w++ = '?';
        }
    }
    return reinterpret_cast<char *>(w);
}

QString AsciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return out;
}

namespace {

// The key of the text hashes: Qt's own seed, drawn at random once per run
// (unless QT_HASH_SEED asks for a fixed one). No file can be made whose
// texts share one hash without it.
size_t HashKey()
{
    static const size_t key = QHashSeed::globalSeed();
    return key;
}

// The code units of a text's case-folded form, one at a time.
class TFoldedUnits {
public:
    explicit TFoldedUnits(QStringView s) : m_p(s.data()), m_end(s.data() + s.size()) {}
    bool Next(char16_t &out)
    {
        if (m_pending) {
            out = m_pending;
            m_pending = 0;
            return true;
        }
        if (m_p == m_end)
            return false;
        const char16_t u = m_p->unicode();
        ++m_p;
        if (u < 0x80) {
            out = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
            return true;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && m_p != m_end && m_p->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(u, m_p->unicode());
            ++m_p;
        }
        const char32_t f = QChar::toCaseFolded(cp);
        if (QChar::requiresSurrogates(f)) {
            out = QChar::highSurrogate(f);
            m_pending = QChar::lowSurrogate(f);
        } else {
            out = char16_t(f);
        }
        return true;
    }

private:
    const QChar *m_p;
    const QChar *m_end;
    char16_t m_pending = 0;
};

} // namespace

int FoldedCompare(QStringView a, QStringView b)
{
    // Equal units fold alike: the folding starts where the texts first
    // differ (a step earlier when that splits a surrogate pair).
    const qsizetype common = qMin(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    qsizetype k = 0;
    while (k < common && pa[k] == pb[k])
        ++k;
    if (k == a.size() || k == b.size())
        return a.size() == b.size() ? 0 : k == a.size() ? -1 : 1;
    if (k > 0 && QChar::isHighSurrogate(pa[k - 1]))
        --k;
    TFoldedUnits fa(a.sliced(k)), fb(b.sliced(k));
    for (;;) {
        char16_t ua = 0, ub = 0;
        const bool ha = fa.Next(ua);
        const bool hb = fb.Next(ub);
        if (!ha || !hb)
            return int(ha) - int(hb);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
}

bool FoldedEqual(QStringView a, QStringView b)
{
    return FoldedCompare(a, b) == 0;
}

quint64 ExactHash(QStringView s, quint64 seed)
{
    return qHashBits(s.data(), size_t(s.size()) * sizeof(QChar), size_t(seed) ^ HashKey());
}

quint32 FoldedHash(QStringView s)
{
    // The folded code units, as QString::toCaseFolded gives them, are
    // gathered in a small buffer; each full buffer is hashed with the key
    // chained on, so a text of any length is hashed in the same room. The
    // buffers are cut by the count of folded units alone, so texts that
    // fold alike are cut alike. Four ASCII units are folded together.
    constexpr qsizetype kChunk = 128;
    char16_t buffer[kChunk + 4];
    qsizetype used = 0;
    size_t h = HashKey();
    const auto flushFull = [&] {
        if (used < kChunk)
            return;
        h = qHashBits(buffer, kChunk * sizeof(char16_t), h);
        used -= kChunk;
        for (qsizetype i = 0; i < used; ++i)
            buffer[i] = buffer[kChunk + i];
    };
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    while (p != end) {
        if (end - p >= 4) {
            quint64 w = qFromUnaligned<quint64>(p);
            if ((w & 0xFF80FF80FF80FF80ull) == 0) {
                // Bit 7 of a unit: at least 'A' and, in the second, past 'Z'.
                const quint64 fromA = w + 0x003F003F003F003Full;
                const quint64 pastZ = w + 0x0025002500250025ull;
                w |= ((fromA & ~pastZ) & 0x0080008000800080ull) >> 2;
                qToUnaligned(w, buffer + used);
                used += 4;
                p += 4;
                flushFull();
                continue;
            }
        }
        const char16_t u = *p++;
        if (u < 0x80) {
            buffer[used++] = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
        } else {
            char32_t cp = u;
            if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p))
                cp = QChar::surrogateToUcs4(u, *p++);
            const char32_t f = QChar::toCaseFolded(cp);
            if (QChar::requiresSurrogates(f)) {
                buffer[used++] = QChar::highSurrogate(f);
                buffer[used++] = QChar::lowSurrogate(f);
            } else {
                buffer[used++] = char16_t(f);
            }
        }
        flushFull();
    }
    h = qHashBits(buffer, size_t(used) * sizeof(char16_t), h);
    return quint32(h);
}

QString FormatGeneral(double value, const QString &decimalSeparator)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    const bool negative = value < 0;
    // 15 significant digits, correctly rounded: "d.dddddddddddddde-XX".
    const QString scientific = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(e + 1).toInt();
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString text;
    if (exponent < -4 || exponent >= 15) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += decimalSeparator + digits.mid(1);
        text += QStringLiteral("E") + (exponent < 0 ? QStringLiteral("-") : QString())
                + QString::number(std::abs(exponent));
    } else if (exponent < 0) {
        text = QStringLiteral("0") + decimalSeparator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        text = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        text = digits.left(exponent + 1) + decimalSeparator + digits.mid(exponent + 1);
    }
    return negative ? QStringLiteral("-") + text : text;
}
