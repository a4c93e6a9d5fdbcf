#pragma once
// The settings file: an INI text read whole into memory and rewritten whole.
// Sections and keys keep their order; names match without regard to case;
// comments (";") and empty lines are not kept; lines before the first
// section are ignored. A new file is UTF-8 with a byte-order mark, an existing
// one is rewritten in the encoding it was read in. Every line ends with LF,
// and each section is followed by one empty line.
#include "platform/TextCodec.h"

#include <QList>
#include <QString>

class TIniFile {
public:
    // Reads the file when it exists; a missing file reads as empty. A file
    // that exists but cannot be read raises EFileError.
    explicit TIniFile(const QString &path);

    // Replaces the content with the given file bytes (decoded by their mark).
    void Parse(const QByteArray &bytes);

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Writes the whole file back when a key was written (even with the same
    // value). The file is replaced atomically: a failed write leaves the old
    // file whole and raises EFileError.
    void UpdateFile();

    bool Modified() const { return m_modified; }
    QString FileName() const { return m_path; }
    TTextEncoding Encoding() const { return m_encoding; }
    // The file's text as it would be written.
    QString ToText() const;

    static void WriteFileAtomically(const QString &path, const QByteArray &bytes);

private:
    struct Key {
        QString Name;
        QString Value;
        bool HasValue = true;
    };
    struct Section {
        QString Name;
        QList<Key> Keys;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    void parseText(const QString &text);

    QString m_path;
    QList<Section> m_sections;
    TTextEncoding m_encoding = TTextEncoding::Utf8;
    bool m_modified = false;
};

// One access each: open, read or write one key, release.
QString IniReadString(const QString &path, const QString &section, const QString &key, const QString &def);
void IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value);
