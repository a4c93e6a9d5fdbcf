#pragma once
// A date picker: the date in the user's short numeric date format with a
// four-digit year, and a calendar that drops down from its button.
#include <QDateEdit>

class TDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    QDate Date() const { return date(); }
    void SetDate(const QDate &d) { setDate(d); }
};
