#pragma once
// The program's text hashes as they once stood, with fixed seeds, and texts
// made to share one value of each. Every step of them could be undone, so
// the last units of a text can be picked to reach any value at all: the
// tests hand such texts to each table that once used these hashes, and the
// table's longest walk shows whether the hash it uses now keeps them apart.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <initializer_list>
#include <vector>

namespace OldHashes {

constexpr quint64 kSeed = 0x243F6A8885A308D3ull;
constexpr quint64 kMixFactor = 0x9E3779B97F4A7C15ull;

inline quint64 Mix(quint64 h, quint64 word)
{
    h ^= word;
    h *= kMixFactor;
    return h ^ (h >> 29);
}

// The inverse of an odd number modulo 2^64 (and so modulo 2^32).
inline quint64 Inverse(quint64 odd)
{
    quint64 x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

// The word that Mix takes from state `from` to state `to`.
inline quint64 WordBetween(quint64 from, quint64 to)
{
    const quint64 t = to ^ (to >> 29) ^ (to >> 58);
    return (t * Inverse(kMixFactor)) ^ from;
}

// A unit every reader keeps as it is and letter case leaves alone: past
// Latin-1's control characters, no surrogate, no noncharacter.
inline bool PlainUnit(char16_t u)
{
    return u >= 0xA0 && !QChar::isSurrogate(u) && !(u >= 0xFDD0 && u <= 0xFDEF) && u < 0xFFFE
        && QChar::toCaseFolded(char32_t(u)) == u;
}

// Four small letters that name n (below 26^4), as a word of four units.
inline quint64 NameWord(int n)
{
    quint64 w = 0;
    for (int k = 0; k < 4; ++k, n /= 26)
        w |= quint64(u'a' + n % 26) << (16 * k);
    return w;
}

inline QString WordsText(std::initializer_list<quint64> words)
{
    QString out;
    for (const quint64 w : words)
        for (int k = 0; k < 4; ++k)
            out += QChar(char16_t(w >> (16 * k)));
    return out;
}

// ExactHash of the program as it stood: four units a word, from `seed`.
inline quint64 ExactHash(QStringView s, quint64 seed = kSeed)
{
    quint64 h = seed;
    qsizetype i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        quint64 w = 0;
        for (int k = 0; k < 4; ++k)
            w |= quint64(s[i + k].unicode()) << (16 * k);
        h = Mix(h, w);
    }
    quint64 tail = quint64(s.size()) << 48;
    for (int k = 0; i < s.size(); ++i, ++k)
        tail ^= quint64(s[i].unicode()) << (16 * k);
    return Mix(h, tail);
}

// TEntrySet::HashOf as it stood.
inline quint32 EntryHash(QStringView group, QStringView phrase)
{
    const quint64 h = OldHashes::ExactHash(phrase, OldHashes::ExactHash(group));
    return quint32(h ^ (h >> 32));
}

// FoldedHash as it stood, for a text that letter case folding leaves as
// it is (as every text made here).
inline quint32 FoldedHash(QStringView s)
{
    quint64 h = kSeed;
    quint64 word = 0;
    int inWord = 0;
    for (const QChar c : s) {
        word |= quint64(c.unicode()) << (16 * inWord);
        if (++inWord == 4) {
            h = Mix(h, word);
            word = 0;
            inWord = 0;
        }
    }
    h = Mix(h, word ^ (quint64(s.size()) << 56));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return quint32(h);
}

// `count` texts of eight units, four small letters and four units picked
// so that Mix, started at `start`, reaches one state after them: they share
// one FoldedHash (start kSeed) or one ExactHash chained on `start`.
inline QStringList SharingMixedState(int count, quint64 start)
{
    constexpr quint64 kTarget = 0x0123456789ABCDEFull;
    QStringList out;
    for (int n = 0; out.size() < count; ++n) {
        const quint64 name = NameWord(n);
        const quint64 last = WordBetween(Mix(start, name), kTarget);
        bool plain = true;
        for (int k = 0; k < 4; ++k)
            plain = plain && PlainUnit(char16_t(last >> (16 * k)));
        if (plain)
            out << WordsText({name, last});
    }
    return out;
}

inline QStringList SharingFoldedHash(int count)
{
    return SharingMixedState(count, kSeed);
}

// Phrases that share one EntryHash with `group`.
inline QStringList SharingEntryHash(const QString &group, int count)
{
    return SharingMixedState(count, OldHashes::ExactHash(group));
}

// The grid loader's hash of a column's texts as it stood: FNV-1a.
constexpr quint32 kFnvBasis = 2166136261u;
constexpr quint32 kFnvPrime = 16777619u;

inline quint32 Fnv1a(QStringView s)
{
    quint32 h = kFnvBasis;
    for (const QChar c : s)
        h = (h ^ c.unicode()) * kFnvPrime;
    return h;
}

// `count` texts of six units, four small letters and two plain units, that
// share one FNV-1a value. Run back from that value, the last unit u2 asks
// for the state ((value / prime) ^ u2) / prime before the unit u1, which
// u1 reaches from the letters' state when the two agree in their high half.
inline QStringList SharingFnv1a(int count)
{
    constexpr quint32 kTarget = 0x9E3779B9u;
    const quint32 inverse = quint32(Inverse(kFnvPrime));
    std::vector<std::vector<char16_t>> lastByHigh(65536);
    for (quint32 u = 0; u < 65536; ++u)
        if (PlainUnit(char16_t(u)))
            lastByHigh[(((kTarget * inverse) ^ u) * inverse) >> 16].push_back(char16_t(u));
    QStringList out;
    for (int n = 0; out.size() < count; ++n) {
        QString text = WordsText({NameWord(n)});
        const quint32 h = Fnv1a(text);
        for (const char16_t last : lastByHigh[h >> 16]) {
            const quint32 before = ((kTarget * inverse) ^ last) * inverse;
            const char16_t next = char16_t(h ^ before);
            if (PlainUnit(next)) {
                out << text + QChar(next) + QChar(last);
                break;
            }
        }
    }
    return out;
}

} // namespace OldHashes
