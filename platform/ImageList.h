#pragma once
// A numbered list of pictures that buttons and menu items show by index.
#include <QIcon>
#include <QList>
#include <QObject>

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject *parent = nullptr) : QObject(parent) {}

    int Count() const { return int(m_icons.size()); }
    void Add(const QIcon &icon) { m_icons.append(icon); }
    void Clear() { m_icons.clear(); }
    // The picture at an index; an empty icon outside the list.
    QIcon Icon(int index) const { return m_icons.value(index); }

private:
    QList<QIcon> m_icons;
};
