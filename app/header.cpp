/*
 * Carries out the shared helpers: opening a web address or path is handed to TMisc::Open, message
 * boxes go through Dialogs, and the clipboard is used only under a GUI application object. Several
 * string helpers ignore case and count positions from 1. EncodeBase64 turns each three bytes into
 * four characters and pads a short tail with "=".
 */
#include "app/header.h"
#include "app/fOpen.h"
#include "platform/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>

// Returns at once: the opener queue starts the call later, in call order, so a failure shows only
// as the queue's error box.
void ShowWebpage(const QString &url)
{
    TMisc::Open(url);
}

void ShellOpen(const QString &path)
{
    TMisc::Open(path);
}

void ShowWarningMessage(const QString &message)
{
    Dialogs().MessageDlg(message, TMsgDlgType::mtWarning, mbOK);
}

bool ConfirmMessage(const QString &question)
{
    return Dialogs().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

void CopyToClip(const QString &text)
{
    // Without a QGuiApplication, whether a console-only QCoreApplication or none at all, there is
    // no clipboard and the text is dropped without a word.
    QClipboard *clipboard = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (!clipboard)
        return;
    clipboard->setText(Trim(text));
}

QString myReplace(const QString &s, const QString &oldText, const QString &newText)
{
    // An empty pattern would match at every position, so the text comes back unchanged. Matching
    // ignores case: myReplace("aXa", "x", "-") gives "a-a".
    if (s.isEmpty() || oldText.isEmpty())
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype pos = 0;
    while (pos < s.size()) {
        const qsizetype hit = s.indexOf(oldText, pos, Qt::CaseInsensitive);
        if (hit < 0)
            break;
        out.append(QStringView(s).mid(pos, hit - pos));
        out.append(newText);
        // The search goes on after the match, so text brought in by newText is never matched
        // again: replacing "a" by "aa" in "a" gives "aa", not an endless loop.
        pos = hit + oldText.size();
    }
    out.append(QStringView(s).mid(pos));
    return out;
}

// Tries start positions from the end, and mid clips at the end of s, so only a whole match counts.
// The comparison keeps case: LastPos(".", "a.b.c") is 4.
int LastPos(const QString &sub, const QString &s)
{
    for (qsizetype start = s.size(); start >= 1; --start) {
        if (QStringView(s).mid(start - 1, sub.size()) == sub)
            return int(start);
    }
    return 0;
}

QString deletesub(const QString &sub, const QString &s)
{
    if (sub.isEmpty())
        return s;
    // Removing the first match again and again until none is left is the
    // same as one pass that drops a match as soon as the text kept so far
    // ends in one (all matches are as long): linear, where searching the
    // whole text anew after each removal was quadratic.
    const QString foldedSub = AsciiLower(sub);
    const QString folded = AsciiLower(s);
    const qsizetype n = foldedSub.size();
    QString kept;
    QString keptFolded;
    kept.reserve(s.size());
    keptFolded.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        kept.append(s.at(i));
        keptFolded.append(folded.at(i));
        // The folded copy decides the matches while kept holds the original letters:
        // deletesub("ab", "aABb") drops "AB" at the third letter, then the "ab" that closes up,
        // giving "".
        if (keptFolded.size() >= n && QStringView(keptFolded).right(n) == foldedSub) {
            kept.chop(n);
            keptFolded.chop(n);
        }
    }
    return kept;
}

QString ForceExtension(const QString &path, const QString &ext)
{
    // With no slash, lastIndexOf gives -1, so folder is empty. Only the first dot of the name
    // counts: ForceExtension("a/b.tar.gz", "zip") gives "a/b.zip".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot + 1) + ext;
    else
        name += QLatin1Char('.') + ext;
    return folder + name;
}

bool CheckFileExtention(const QString &fileName, const QString &ext)
{
    // LastPos is 1-based, so mid(dot) starts just after the last dot: "Data.CSV" leaves "CSV". ext
    // therefore matches only when given without its dot.
    QString rest = Trim(fileName);
    const int dot = LastPos(QStringLiteral("."), rest);
    if (dot > 0)
        rest = rest.mid(dot);
    if (AsciiLower(rest) == AsciiLower(ext))
        return true;
    // A mismatch shows the warning here, so callers need only stop on false.
    ShowWarningMessage(QStringLiteral("Unrecognized file. You must load a file with the following extention: ") + ext);
    return false;
}

namespace {

const char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Splits the 24 bits of a, b and c into four 6-bit indexes, high bits first.
void Encode3Bytes(uchar a, uchar b, uchar c, QString &out)
{
    out += QLatin1Char(kBase64Alphabet[a >> 2]);
    out += QLatin1Char(kBase64Alphabet[((a & 0x03) << 4) | (b >> 4)]);
    out += QLatin1Char(kBase64Alphabet[((b & 0x0F) << 2) | (c >> 6)]);
    out += QLatin1Char(kBase64Alphabet[c & 0x3F]);
}

void EncodeLast2Bytes(uchar a, uchar b, QString &out)
{
    out += QLatin1Char(kBase64Alphabet[a >> 2]);
    out += QLatin1Char(kBase64Alphabet[((a & 0x03) << 4) | (b >> 4)]);
    out += QLatin1Char(kBase64Alphabet[(b & 0x0F) << 2]);
    out += QLatin1Char('=');
}

void EncodeLast1Byte(uchar a, QString &out)
{
    out += QLatin1Char(kBase64Alphabet[a >> 2]);
    out += QLatin1Char(kBase64Alphabet[(a & 0x03) << 4]);
    out += QStringLiteral("==");
}

} // namespace

QString EncodeBase64(const QByteArray &bytes)
{
    QString out;
    // Rounds up to whole groups of four characters: 4 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3)
        Encode3Bytes(p[i], p[i + 1], p[i + 2], out);
    // One or two bytes left over take the padded forms, which fill the missing low bits with
    // zeros.
    if (n - i == 2)
        EncodeLast2Bytes(p[i], p[i + 1], out);
    else if (n - i == 1)
        EncodeLast1Byte(p[i], out);
    return out;
}
