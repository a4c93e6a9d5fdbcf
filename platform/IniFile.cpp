/*
 * Loads an INI file into an ordered list of sections and keys, answers reads and writes from that
 * copy in memory, and writes the whole file back. The constructor reads the bytes and hands them
 * to Parse. Parse picks the encoding from the byte-order mark, splits the text into lines and
 * passes them to parseLines. For UTF-8, each line that does not survive decoding and re-encoding
 * keeps its raw bytes, and ToBytes writes those bytes in place of re-encoded text. UpdateFile
 * writes only after a WriteString has set m_modified, and the flag m_keepAside set by Parse copies
 * the old file aside first.
 */
#include "platform/IniFile.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>

TIniFile::TIniFile(const QString &path)
    : m_path(path)
{
    // A missing file leaves no sections and the default UTF-8 encoding, so the first UpdateFile
    // creates the file.
    if (!QFileInfo::exists(path))
        return;
    Parse(ReadWholeFile(path));
}

namespace {

// The lines of a text: CR LF, LF and CR each end one; a line end at the very
// end starts one more, empty line.
template <class Text, class Unit, class Fn>
void ForEachLine(const Text &text, Unit cr, Unit lf, Fn &&onLine)
{
    // Because the loop runs while start equals n, an empty text gives one empty line, and "a\n"
    // gives "a" and then "".
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != lf && text.at(end) != cr)
            ++end;
        onLine(start, end - start);
        // CR followed by LF is one line end; a lone CR or LF ends a line by itself. For "a\r\nb",
        // the first line is (0,1), the end skips to index 2, and the next line starts at 3.
        if (end < n && text.at(end) == cr && end + 1 < n && text.at(end + 1) == lf)
            ++end;
        start = end + 1;
    }
}

QByteArray EncodeText(const QString &text, TTextEncoding encoding)
{
    if (encoding == TTextEncoding::Utf8)
        return text.toUtf8();
    // The text is encoded with its mark and its first two bytes are dropped, so pieces can follow
    // the single mark that ToBytes writes first.
    return EncodeWithBom(text, encoding).mid(2);
}

QByteArray Mark(TTextEncoding encoding)
{
    // Encoding an empty string with its mark gives the mark alone.
    return EncodeWithBom(QString(), encoding);
}

} // namespace

void TIniFile::Parse(const QByteArray &bytes)
{
    // The encoding, the sections and the keep-aside flag are all reset, so a second Parse replaces
    // the content and does not add to it. m_modified is left as it was.
    const TDecodedText decoded = DecodeByBom(bytes);
    m_encoding = decoded.Encoding;
    m_sections.clear();
    m_keepAside = false;
    QList<Line> lines;
    if (m_encoding == TTextEncoding::Utf8) {
        // Line by line, so that a line that does not decode keeps its bytes.
        // A line end is never part of a longer UTF-8 sequence, so the lines
        // are those of the decoded text.
        // As when the whole text is decoded, a mark is dropped only at the
        // very start; anywhere else it is the character U+FEFF.
        const QByteArray body = decoded.HadBom ? bytes.mid(3) : bytes;
        QStringDecoder keepMark(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The decoder is stateless, so each line decodes on its own, whatever bytes the line
        // before it ended with.
        ForEachLine(body, '\r', '\n', [&](qsizetype from, qsizetype length) {
            const QByteArray raw = body.mid(from, length);
            Line line{from == 0 ? QString::fromUtf8(raw) : QString(keepMark.decode(raw)), QByteArray()};
            // A line that does not survive the round trip keeps its bytes. For example, a Latin-1
            // byte 0xE9 decodes to U+FFFD and re-encodes as EF BF BD, so Raw keeps 0xE9 for the
            // rewrite.
            if (line.Text.toUtf8() != raw)
                line.Raw = raw;
            lines.append(line);
        });
    } else {
        // UTF-16 keeps every unit, paired or not; only an odd last byte is
        // lost.
        m_keepAside = bytes.size() % 2 != 0;
        // UTF-16 lines keep no raw bytes; only the odd trailing byte can be lost, and m_keepAside
        // guards against that.
        const QString &text = decoded.Text;
        ForEachLine(text, QLatin1Char('\r'), QLatin1Char('\n'),
                    [&](qsizetype from, qsizetype length) { lines.append({text.mid(from, length), QByteArray()}); });
    }
    parseLines(lines);
}

void TIniFile::parseLines(const QList<Line> &lines)
{
    Section *current = nullptr;
    for (const Line &l : lines) {
        const QString line = Trim(l.Text);
        // Empty lines and ";" comments are dropped here, so a rewrite leaves them out.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            // A repeated header, matched without regard to case, reopens the earlier section. Its
            // keys are added there, and the first header's name and bytes are kept.
            current = findSection(name);
            if (!current) {
                m_sections.append({name, {}, l.Raw});
                // current is always taken after the latest append, so it never points into storage
                // that an append has moved.
                current = &m_sections.last();
            }
            continue;
        }
        // Keys before the first section header are dropped.
        if (!current)
            continue;
        Key k;
        k.Raw = l.Raw;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" becomes a key without a value. ReadString and ValueExists skip it,
        // and a rewrite writes its name alone.
        if (eq < 0) {
            k.Name = line;
            k.HasValue = false;
        } else {
            // The split is at the first "=", so "a = b=c" gives the name "a" and the value "b=c".
            k.Name = Trim(line.left(eq));
            k.Value = Trim(line.mid(eq + 1));
        }
        current->Keys.append(k);
    }
}

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    for (Section &s : m_sections)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    // Reuses the non-const lookup, which only searches and changes nothing.
    return const_cast<TIniFile *>(this)->findSection(name);
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const Key &k : s->Keys)
            if (k.HasValue && k.Name.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    // With repeated keys, the first one that has a value wins.
    if (const Section *s = findSection(section))
        for (const Key &k : s->Keys)
            if (k.HasValue && k.Name.compare(key, Qt::CaseInsensitive) == 0)
                return k.Value;
    return def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Set even when the value is unchanged, so UpdateFile still rewrites the file.
    m_modified = true;
    Section *s = findSection(section);
    if (!s) {
        m_sections.append({section, {}, {}});
        s = &m_sections.last();
    }
    for (Key &k : s->Keys) {
        // The first key of that name is taken, even one without a value, which then gets a value.
        // Its raw bytes are cleared so the new text is written.
        if (k.Name.compare(key, Qt::CaseInsensitive) == 0) {
            k.Value = value;
            k.HasValue = true;
            k.Raw.clear();
            return;
        }
    }
    // A new key goes at the end of its section.
    s->Keys.append({key, value, true, {}});
}

QString TIniFile::ToText() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.Name + QStringLiteral("]\n");
        for (const Key &k : s.Keys) {
            // Lines with kept raw bytes appear here as their decoded text, with U+FFFD where they
            // could not be decoded.
            out += k.Name;
            if (k.HasValue)
                out += QLatin1Char('=') + k.Value;
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QByteArray TIniFile::ToBytes() const
{
    QByteArray out = Mark(m_encoding);
    const QByteArray lf = EncodeText(QStringLiteral("\n"), m_encoding);
    for (const Section &s : m_sections) {
        // A kept header or key line is written as its old bytes followed by an LF in the file's
        // encoding.
        if (!s.Raw.isEmpty())
            out += s.Raw + lf;
        else
            out += EncodeText(QLatin1Char('[') + s.Name + QStringLiteral("]\n"), m_encoding);
        for (const Key &k : s.Keys) {
            if (!k.Raw.isEmpty()) {
                out += k.Raw + lf;
                continue;
            }
            QString line = k.Name;
            if (k.HasValue)
                line += QLatin1Char('=') + k.Value;
            out += EncodeText(line + QLatin1Char('\n'), m_encoding);
        }
        out += lf;
    }
    return out;
}

void TIniFile::UpdateFile()
{
    if (!m_modified)
        return;
    // The copy is made at most once for each Parse, under a name ending in a timestamp.
    if (m_keepAside && QFileInfo::exists(m_path)) {
        KeepCopyAside(m_path, QStringLiteral(".unreadable-")
                                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        m_keepAside = false;
    }
    ::WriteFileAtomically(m_path, ToBytes());
    // Cleared only after the write returns; if the write raises, the file stays marked as
    // modified.
    m_modified = false;
}

QString IniReadString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    // Each call opens and parses the whole file again.
    const TIniFile ini(path);
    return ini.ReadString(section, key, def);
}

void IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    // Each call reads, changes and rewrites the whole file.
    TIniFile ini(path);
    ini.WriteString(section, key, value);
    ini.UpdateFile();
}
