#include "platform/Shapes.h"

#include <QPainter>

TRectangle::TRectangle(QWidget *parent)
    : QWidget(parent)
{
}

void TRectangle::SetFill(QRgb argb)
{
    m_fill = QColor::fromRgba(argb);
    update();
}

void TRectangle::SetStroke(QRgb argb, qreal width)
{
    m_stroke = QColor::fromRgba(argb);
    m_strokeWidth = width;
    update();
}

void TRectangle::SetCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void TRectangle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Thin strokes are drawn one device pixel wide but faint, as thin lines
    // look on screen.
    const qreal w = m_strokeWidth > 0 ? qMax<qreal>(m_strokeWidth, 1.0) : 0;
    const qreal inset = w / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (w > 0) {
        QColor stroke = m_stroke;
        if (m_strokeWidth < 1)
            stroke.setAlphaF(stroke.alphaF() * qMax<qreal>(m_strokeWidth * 2, 0.35));
        p.setPen(QPen(stroke, w));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(m_fill);
    p.drawRoundedRect(r, m_radius, m_radius);
}
