#include "saved/SavedSearchCommands.h"
#include "app/header.h"

TSavedEntry SplitDefaultEntry(const QString &text)
{
    const QString s = Trim(text);
    const qsizetype bar = s.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {QString(), s};
    return {s.left(bar), s.mid(bar + 1)};
}

QStringList ImportPhrasesFromText(const QString &text)
{
    const QString comma = QStringLiteral(",");
    QString joined = myReplace(text, QStringLiteral("\r\n"), comma);
    joined = myReplace(joined, QStringLiteral("\r"), comma);
    joined = myReplace(joined, QStringLiteral("\n"), comma);

    QStringList list;
    // The list's texts by their case-folded form, so that the test stays one
    // look-up per piece however long the file is. The piece is compared as
    // trimmed, before its quotes go; the list holds the texts without them.
    QSet<QString> held;
    for (const QStringView piece : QStringView(joined).split(QLatin1Char(','))) {
        const QString trimmed = Trim(piece.toString());
        if (trimmed.isEmpty() || held.contains(trimmed.toCaseFolded()))
            continue;
        const QString phrase = deletesub(QStringLiteral("\""), trimmed);
        held.insert(phrase.toCaseFolded());
        list << phrase;
    }
    return list;
}

QStringList TextExportLines(const QStringList &phrases)
{
    QStringList lines;
    for (const QString &p : phrases) {
        const QString t = Trim(p);
        if (!t.isEmpty())
            lines << t;
    }
    return lines;
}

QByteArray TextExportBytes(const QStringList &lines)
{
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

QString ClipboardText(const QStringList &phrases)
{
    QString out;
    for (const QString &p : phrases) {
        if (p.isEmpty())
            continue;
        out += p;
        out += QStringLiteral("\r\n");
    }
    return out;
}

QString GroupCountKey(const QString &group)
{
    return Trim(group).toCaseFolded();
}

QString TotalSavedText(const TSavedTotals &t)
{
    return QStringLiteral("Total saved searches: ") + QString::number(t.Saved);
}

QString TotalGroupsText(const TSavedTotals &t)
{
    return QStringLiteral("Total groups: ") + QString::number(t.Groups);
}
