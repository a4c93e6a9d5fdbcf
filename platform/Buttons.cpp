/*
 * TSpeedButton configures a flat, unfocusable tool button that shows only its icon. TPictureButton
 * keeps its picture, size and padding to itself and paints them in paintEvent, so QPushButton
 * never draws the icon. Each setter calls update to repaint with the new values.
 */
#include "platform/Buttons.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

TSpeedButton::TSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::SetPicture(const QIcon &icon, int size)
{
    setIcon(icon);
    setIconSize(QSize(size, size));
}

TPictureButton::TPictureButton(QWidget *parent)
    : QPushButton(parent)
{
}

void TPictureButton::SetPicture(const QIcon &icon, int size)
{
    m_picture = icon;
    m_size = size;
    update();
}

void TPictureButton::SetPicturePadding(int left)
{
    m_padding = left;
    update();
}

void TPictureButton::paintEvent(QPaintEvent *)
{
    // The button face as the style draws it, without picture or text; then
    // the picture at its padding, vertically centred.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the copy in option is cleared, so the style draws just the face and the stored picture
    // is painted by hand after it.
    option.icon = QIcon();
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    if (m_picture.isNull())
        return;
    // With the default padding of -1, a button 100 wide and a picture of 16 give x = 42.
    const int x = m_padding >= 0 ? m_padding : (width() - m_size) / 2;
    const int y = (height() - m_size) / 2;
    // Passing the Disabled mode lets the icon draw its greyed look.
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    m_picture.paint(&p, QRect(x, y, m_size, m_size), Qt::AlignCenter, mode);
}
