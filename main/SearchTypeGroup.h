#pragma once
// The result kinds of the main window: items with a shown text, a value and a
// tick, laid out in columns that fill top to bottom before the next one.
// Ticks are read and set by item number; setting them runs no handler.
#include <QList>
#include <QWidget>

class QCheckBox;

class TSearchTypeGroup : public QWidget {
    Q_OBJECT
public:
    struct TItem {
        QString Text;
        QString Value;
    };

    explicit TSearchTypeGroup(QWidget *parent = nullptr);

    // Replaces the items, shown in the group's font; all start unticked.
    void SetItems(const QList<TItem> &items, int columns, int rowsPerColumn);

    int ItemCount() const { return int(m_items.size()); }
    QString ItemText(int index) const { return m_items.value(index).Text; }
    QString ItemValue(int index) const { return m_items.value(index).Value; }
    // Out-of-range numbers read as unticked and are ignored when set.
    bool GetChecked(int index) const;
    void SetChecked(int index, bool checked);
    void CheckAll();
    void UnCheckAll();
    // The check box that shows an item (for its look and for tests).
    QCheckBox *ItemBox(int index) const { return m_boxes.value(index); }

private:
    QList<TItem> m_items;
    QList<QCheckBox *> m_boxes;
};
