#pragma once
// Check controls: a check group (a panel of check boxes laid out in columns)
// and a check-group picker (a drop-down button whose list is a check group).
// Both have a Name (the object name), items with a text, a value and a tick,
// ticks read and set by item number without raising any event, and
// CheckAll/UnCheckAll, which raise the control's event once per item whose
// tick they change.
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QPushButton;
class QFrame;

struct TCheckGroupItem {
    QString Text;
    QVariant Value;
    bool Checked = false;
};

class TCheckGroup : public QWidget {
    Q_OBJECT
public:
    explicit TCheckGroup(QWidget *parent = nullptr);

    // The component name (the object name).
    QString Name() const { return objectName(); }
    // Sets the component name.
    void SetName(const QString &name) { setObjectName(name); }

    // Appends an item, unticked; returns its number.
    int AddItem(const QString &text, const QVariant &value = QVariant());
    // Removes every item.
    void ClearItems();
    // Number of items.
    int ItemCount() const { return int(m_items.size()); }
    // The items in order (text, value, tick).
    QList<TCheckGroupItem> GetItems() const;
    // Text of item `index` (empty outside).
    QString ItemText(int index) const;
    // Value of item `index` (invalid outside).
    QVariant ItemValue(int index) const;

    // Whether item `index` is ticked (false outside).
    bool GetChecked(int index) const;
    // Ticks or unticks item `index` without raising any event; ignored outside.
    void SetChecked(int index, bool checked);
    // Ticks every item; raises CheckBoxChange once per item it ticks.
    void CheckAll();
    // Unticks every item; raises CheckBoxChange once per item it unticks.
    void UnCheckAll();

    // Number of columns the boxes are laid out in (filled column by column).
    int Columns() const { return m_columns; }
    // Sets the number of columns (at least 1).
    void SetColumns(int columns);
    // The check box of item `index` (for tests and styling).
    QCheckBox *CheckBox(int index) const;

Q_SIGNALS:
    // The tick of item `index` changed by a user click, CheckAll or UnCheckAll.
    void CheckBoxChange(int index);

protected:
    // The group's font is its items' font, also under a style sheet.
    void changeEvent(QEvent *event) override;

private:
    struct Item {
        TCheckGroupItem Data;
        QCheckBox *Box = nullptr;
    };
    void relayout();
    void setAll(bool checked);
    void onBoxToggled(int index, bool checked);

    QList<Item> m_items;
    QGridLayout *m_layout = nullptr;
    int m_columns = 1;
    bool m_silent = false;
};

class TCheckGroupPicker : public QWidget {
    Q_OBJECT
public:
    explicit TCheckGroupPicker(QWidget *parent = nullptr);

    // The component name (the object name).
    QString Name() const { return objectName(); }
    // Sets the component name.
    void SetName(const QString &name) { setObjectName(name); }

    // Appends an item, unticked; returns its number.
    int AddItem(const QString &text, const QVariant &value = QVariant());
    // Removes every item.
    void ClearItems();
    // Number of items.
    int ItemCount() const;
    // The items in order (text, value, tick).
    QList<TCheckGroupItem> GetItems() const;
    // Text of item `index` (empty outside).
    QString ItemText(int index) const;
    // Value of item `index` (invalid outside).
    QVariant ItemValue(int index) const;

    // Whether item `index` is ticked (false outside).
    bool GetChecked(int index) const;
    // Ticks or unticks item `index`; OnCheckGroupSelected does not fire.
    void SetChecked(int index, bool checked);
    // Ticks every item; raises OnCheckGroupSelected once per item it ticks.
    void CheckAll();
    // Unticks every item; raises OnCheckGroupSelected once per item it unticks.
    void UnCheckAll();

    // Columns of the drop-down list.
    void SetColumns(int columns);
    // Size of the drop-down list.
    void SetDropDownSize(int width, int height);
    // Opens the drop-down list below the button.
    void DropDown();
    // Closes the drop-down list.
    void CloseDropDown();
    // The check group shown in the drop-down (for tests and styling).
    TCheckGroup *CheckGroup() const { return m_group; }
    // The button that opens the drop-down.
    QPushButton *Button() const { return m_button; }

Q_SIGNALS:
    // Item `index` of `sender` changed its tick by a user click, CheckAll or UnCheckAll.
    void OnCheckGroupSelected(TCheckGroupPicker *sender, int index);

private:
    void updateButtonText();

    QPushButton *m_button = nullptr;
    QFrame *m_popup = nullptr;
    TCheckGroup *m_group = nullptr;
    QSize m_dropDownSize{175, 60};
};
