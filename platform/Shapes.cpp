#include "platform/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

TRectangle::TRectangle(QWidget *parent)
    : QWidget(parent)
{
}

TRectangle *TRectangle::CreateFilling(QWidget *host, const QString &name, const QColor &fill)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *rectangle = new TRectangle(host);
    rectangle->setObjectName(name);
    rectangle->SetFillColor(fill);
    layout->addWidget(rectangle);
    return rectangle;
}

void TRectangle::SetFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void TRectangle::SetStroke(const QColor &color, int thickness)
{
    m_stroke = color;
    m_thickness = qMax(0, thickness);
    update();
}

void TRectangle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    if (m_thickness <= 0)
        return;
    const int t = m_thickness;
    // Four bands along the edges, all inside the bounds.
    p.fillRect(QRect(0, 0, width(), t), m_stroke);
    p.fillRect(QRect(0, height() - t, width(), t), m_stroke);
    p.fillRect(QRect(0, t, t, height() - 2 * t), m_stroke);
    p.fillRect(QRect(width() - t, t, t, height() - 2 * t), m_stroke);
}
