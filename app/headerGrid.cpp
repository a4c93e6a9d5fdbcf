// Grid look-ups and check-mark persistence of the shared helper module.
#include "app/header.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/IniFile.h"

// Both sides are trimmed and ASCII-lowered. The first matching column wins, and -1 means none.
int GetColIndex(const TGrid &grid, const QString &title)
{
    const QString wanted = AsciiLower(Trim(title));
    for (int col = 0; col < grid.ColumnCount(); ++col)
        if (Trim(AsciiLower(grid.Cells(col, 0))) == wanted)
            return col;
    return -1;
}

bool CheckNoDuplicate(const TGrid &grid, const QString &value, const QString &title)
{
    return CheckNoDuplicateIndex(grid, value, GetColIndex(grid, title));
}

bool CheckNoDuplicateIndex(const TGrid &grid, const QString &value, int col)
{
    // Starts at row 1, so the title row never counts as a duplicate. The comparison is exact, case
    // included.
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.Cells(col, row) == value)
            return false;
    return true;
}

namespace {

// The ticks of a check control as "1,"/"0," per item; false for any other object.
template <class Control>
bool CheckmarkText(QObject *object, QString &key, QString &text)
{
    auto *control = qobject_cast<Control *>(object);
    if (!control)
        return false;
    // key is set even when there are no items, so an empty group stores an empty value.
    key = control->Name();
    for (int i = 0; i < control->ItemCount(); ++i)
        text += control->GetChecked(i) ? QStringLiteral("1,") : QStringLiteral("0,");
    return true;
}

int ItemCountOf(QObject *object)
{
    if (auto *g = qobject_cast<TCheckGroup *>(object))
        return g->ItemCount();
    if (auto *p = qobject_cast<TCheckGroupPicker *>(object))
        return p->ItemCount();
    return 0;
}

void SetItemChecked(QObject *object, int index, bool checked)
{
    if (auto *g = qobject_cast<TCheckGroup *>(object))
        g->SetChecked(index, checked);
    else if (auto *p = qobject_cast<TCheckGroupPicker *>(object))
        p->SetChecked(index, checked);
}

} // namespace

void SaveCheckmarksToINI(QObject *control, const QString &iniPath)
{
    QString key;
    QString text;
    if (!CheckmarkText<TCheckGroup>(control, key, text))
        CheckmarkText<TCheckGroupPicker>(control, key, text);
    // Only a TCheckGroup or TCheckGroupPicker with a name fills key. Anything else writes nothing.
    if (key.isEmpty())
        return;
    IniWriteString(iniPath, QStringLiteral("SETTINGS"), key, text);
}

void SetCheckmarksFromString(QObject *control, const QString &text)
{
    QString rest = Trim(text);
    const int count = ItemCountOf(control);
    int index = 0;
    qsizetype comma;
    // Each comma ends one token, and text after the last comma is ignored. A bad token still uses
    // up an index. With three items, "1,x,0,1," ticks item 0, leaves item 1 as it was, unticks
    // item 2 and skips the fourth token.
    while ((comma = rest.indexOf(QLatin1Char(','))) >= 0) {
        const QString token = rest.left(comma);
        if (index < count && (token == QLatin1String("1") || token == QLatin1String("0")))
            SetItemChecked(control, index, token == QLatin1String("1"));
        ++index;
        rest.remove(0, comma + 1);
    }
}
