#pragma once
// The table model and the view that draw a TGrid. Internal to the grid;
// tests reach them through TGrid::Model() and TGrid::View().
#include "platform/GridData.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

class TGrid;

// Owns the grid's data and reads it directly. Rows are the shown data rows
// (model row r = grid row r + 1); the horizontal header shows row 0, the
// column titles. The texts and colours drawn pass through the grid's cell
// events.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGridModel(TGrid *grid);

    TGridData &Data() { return m_data; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsert(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemove() { endRemoveRows(); }

private:
    TGrid *m_grid;
    TGridData m_data;
};

// Draws a cell from the start of its text only: a cell may hold millions of
// characters, of which a column shows a few dozen, and laying out all of
// them on every repaint would freeze the window. The text stays whole in
// the grid.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The most characters of a cell that are drawn or measured.
    static constexpr qsizetype kDrawnChars = 4096;
    // The part of a text that is drawn: all of a short text; of a longer
    // one its first kDrawnChars characters, cut after the last line break
    // among them when there is one, never inside a surrogate pair.
    static QString DrawnText(const QString &text);

    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

class TGridView : public QTableView {
    Q_OBJECT
public:
    explicit TGridView(TGrid *grid);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TGrid *m_grid;
    int m_wheelRemainder = 0;
};
