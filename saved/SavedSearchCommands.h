#pragma once
// The text rules of the saved-searches window, kept apart from the window so
// that they can be tested, measured and fuzzed on their own: the split of a
// default entry, the import's splitting of a text file, the lines of a text
// export, the clipboard text and the two status totals.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

struct TSavedEntry {
    QString Group;
    QString Phrase;
};

// A default-list text: trimmed, then split at its first "|" into group and
// phrase (no "|": no group, the whole text is the phrase). Neither part is
// trimmed again.
TSavedEntry SplitDefaultEntry(const QString &text);

// The import list of a text file's text: every comma and every line break
// (CR LF, lone CR, lone LF) separates two pieces; each piece is trimmed,
// skipped when empty or when it equals a text of the list with letter case
// ignored, and otherwise added with its double quotes removed.
QStringList ImportPhrasesFromText(const QString &text);

// The lines of a text export: each phrase trimmed, blank ones left out.
QStringList TextExportLines(const QStringList &phrases);
// The bytes of a text export: the UTF-8 byte-order mark, then each line
// followed by LF.
QByteArray TextExportBytes(const QStringList &lines);

// The clipboard text before CopyToClip trims it: each non-empty phrase
// followed by CR LF.
QString ClipboardText(const QStringList &phrases);

// The two totals of the status bar, counted over the shown rows.
struct TSavedTotals {
    int Saved = 0;
    int Groups = 0;
    bool operator==(const TSavedTotals &o) const { return Saved == o.Saved && Groups == o.Groups; }
};

// Key under which a group name is counted: trimmed, letter case ignored.
// Empty for a blank group.
QString GroupCountKey(const QString &group);

// rowCount is the grid's row count (header row included); cell(col, row)
// reads a shown cell, empty outside the grid. When row 1's phrase is empty
// both totals are 0; otherwise Saved is the number of shown data rows and
// Groups the number of distinct non-blank group names among them.
template <class CellFn>
TSavedTotals CountSavedTotals(int rowCount, CellFn &&cell)
{
    TSavedTotals t;
    if (cell(1, 1).isEmpty())
        return t;
    t.Saved = rowCount - 1;
    // Group cells repeat: each distinct text is trimmed and folded once.
    QSet<QString> texts;
    for (int row = 1; row < rowCount; ++row)
        texts.insert(cell(0, row));
    QSet<QString> groups;
    for (const QString &text : texts) {
        const QString key = GroupCountKey(text);
        if (!key.isEmpty())
            groups.insert(key);
    }
    t.Groups = int(groups.size());
    return t;
}

QString TotalSavedText(const TSavedTotals &t);
QString TotalGroupsText(const TSavedTotals &t);
