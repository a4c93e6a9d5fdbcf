#pragma once
// The settings file: an INI text read whole into memory and rewritten whole.
// Sections and keys keep their order; names match without regard to case;
// comments (";") and empty lines are not kept; lines before the first
// section are ignored. A new file is UTF-8 with a byte-order mark, an existing
// one is rewritten in the encoding it was read in. Every line ends with LF,
// and each section is followed by one empty line.
//
// A line that is not valid in the file's encoding (a folder name in Latin-1
// in a file read as UTF-8, say) reads with U+FFFD in place of what it cannot
// decode, but a rewrite puts its bytes back exactly as they were, unless its
// key is the one written. A file whose bytes cannot all be kept that way (a
// UTF-16 file with an odd byte at its end) is kept aside before it is
// rewritten.
#include "platform/FileIO.h"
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

    TTextEncoding Encoding() const { return m_encoding; }
    // The file's text as it would be written.
    QString ToText() const;
    // The file's bytes as UpdateFile writes them: ToText in the file's
    // encoding with its mark, each undecodable line with its own bytes.
    QByteArray ToBytes() const;

private:
    // Raw holds a line's bytes when its text does not (the line could not be
    // decoded); such a line is written back as those bytes.
    struct Key {
        QString Name;
        QString Value;
        bool HasValue = true;
        QByteArray Raw;
    };
    struct Section {
        QString Name;
        QList<Key> Keys;
        QByteArray Raw;
    };
    struct Line {
        QString Text;
        QByteArray Raw;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    void parseLines(const QList<Line> &lines);

    QString m_path;
    QList<Section> m_sections;
    TTextEncoding m_encoding = TTextEncoding::Utf8;
    bool m_modified = false;
    bool m_keepAside = false;
};

// One access each: open, read or write one key, release.
QString IniReadString(const QString &path, const QString &section, const QString &key, const QString &def);
void IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value);
