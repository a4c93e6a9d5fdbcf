#include "platform/IniFile.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/Strings.h"

#include <QFileInfo>
#include <QSaveFile>

TIniFile::TIniFile(const QString &path)
    : m_path(path)
{
    if (!QFileInfo::exists(path))
        return;
    Parse(ReadWholeFile(path));
}

void TIniFile::Parse(const QByteArray &bytes)
{
    const TDecodedText decoded = DecodeByBom(bytes);
    m_encoding = decoded.Encoding;
    m_sections.clear();
    parseText(decoded.Text);
}

void TIniFile::parseText(const QString &text)
{
    Section *current = nullptr;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = Trim(text.mid(start, end - start));
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            current = findSection(name);
            if (!current) {
                m_sections.append({name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        if (!current)
            continue;
        Key k;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            k.Name = line;
            k.HasValue = false;
        } else {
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
    if (const Section *s = findSection(section))
        for (const Key &k : s->Keys)
            if (k.HasValue && k.Name.compare(key, Qt::CaseInsensitive) == 0)
                return k.Value;
    return def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_modified = true;
    Section *s = findSection(section);
    if (!s) {
        m_sections.append({section, {}});
        s = &m_sections.last();
    }
    for (Key &k : s->Keys) {
        if (k.Name.compare(key, Qt::CaseInsensitive) == 0) {
            k.Value = value;
            k.HasValue = true;
            return;
        }
    }
    s->Keys.append({key, value, true});
}

QString TIniFile::ToText() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.Name + QStringLiteral("]\n");
        for (const Key &k : s.Keys) {
            out += k.Name;
            if (k.HasValue)
                out += QLatin1Char('=') + k.Value;
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

void TIniFile::UpdateFile()
{
    if (!m_modified)
        return;
    WriteFileAtomically(m_path, EncodeWithBom(ToText(), m_encoding));
    m_modified = false;
}

void TIniFile::WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    // The new content goes beside the file and is renamed over it only when
    // every byte has reached the disk, so a full disk or a vanished folder
    // never leaves a truncated file behind.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, why));
    }
    if (!f.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
}

QString IniReadString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    const TIniFile ini(path);
    return ini.ReadString(section, key, def);
}

void IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    TIniFile ini(path);
    ini.WriteString(section, key, value);
    ini.UpdateFile();
}
