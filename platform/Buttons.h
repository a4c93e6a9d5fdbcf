#pragma once
// Picture buttons: the tool-bar speed button, which shows only its picture
// and a hint on hover, and a push button that draws its picture at a fixed
// padding from its left edge.
#include <QPushButton>
#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    QString Hint() const { return toolTip(); }
    // Shown as it stands: "&&" stays two ampersands.
    void SetHint(const QString &hint) { setToolTip(hint); }
    void SetPicture(const QIcon &icon, int size);
};

class TPictureButton : public QPushButton {
    Q_OBJECT
public:
    explicit TPictureButton(QWidget *parent = nullptr);

    void SetPicture(const QIcon &icon, int size);
    int PicturePadding() const { return m_padding; }
    // Left padding of the picture; a negative value centres it.
    void SetPicturePadding(int left);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_picture;
    int m_size = 16;
    int m_padding = -1;
};
