/*
 * Draws a filled rectangle with an optional border and rounded corners. Each setter stores its
 * value and calls update(), so the next paintEvent draws with it. CreateFilling gives host a
 * zero-margin vertical layout that holds the rectangle, so the rectangle always fills host.
 */
#include "platform/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

TRectangle::TRectangle(QWidget *parent)
    : QWidget(parent)
{
}

TRectangle *TRectangle::CreateFilling(QWidget *host, const QString &name, const QColor &fill)
{
    // The layout becomes host's own, so it resizes the rectangle whenever host changes size; zero
    // margins let the rectangle reach host's edges.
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

void TRectangle::SetStroke(const QColor &color, qreal width)
{
    m_stroke = color;
    // Negative widths are stored as 0, which paintEvent takes to mean no border.
    m_strokeWidth = qMax<qreal>(0, width);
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
    // Square corners with no stroke, or a stroke at least 1 wide, use whole-pixel bands. A
    // fractional width truncates: 2.5 gives bands 2 pixels thick.
    if (m_radius <= 0 && (m_strokeWidth <= 0 || m_strokeWidth >= 1)) {
        // Square corners: solid bands along the edges, all inside the bounds.
        p.fillRect(rect(), m_fill);
        const int t = int(m_strokeWidth);
        if (t <= 0)
            return;
        p.fillRect(QRect(0, 0, width(), t), m_stroke);
        p.fillRect(QRect(0, height() - t, width(), t), m_stroke);
        // The side bands start at t and are 2t shorter, so the corners are not painted twice and a
        // translucent stroke is not blended there twice.
        p.fillRect(QRect(0, t, t, height() - 2 * t), m_stroke);
        p.fillRect(QRect(width() - t, t, t, height() - 2 * t), m_stroke);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Thin strokes are drawn one device pixel wide but faint, as thin lines
    // look on screen.
    const qreal w = m_strokeWidth > 0 ? qMax<qreal>(m_strokeWidth, 1.0) : 0;
    // Insetting by half the pen width keeps the pen's outer edge on the widget's bounds; for
    // example, w = 2 gives an inset of 1.
    const qreal inset = w / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (w > 0) {
        QColor stroke = m_stroke;
        // The alpha is scaled by twice the width but by no less than 0.35: width 0.25 gives 0.5
        // and width 0.1 gives 0.35.
        if (m_strokeWidth < 1)
            stroke.setAlphaF(float(stroke.alphaF() * qMax<qreal>(m_strokeWidth * 2, 0.35)));
        p.setPen(QPen(stroke, w));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(m_fill);
    p.drawRoundedRect(r, m_radius, m_radius);
}
