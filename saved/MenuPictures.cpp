/*
 * SmallPicture turns a picture number into a QIcon by choosing one of the Draw functions and
 * running it on a 32 x 32 transparent pixmap that Canvas opens. Canvas doubles the scale, so every
 * Draw function works in 16-unit coordinates. Each Draw function sets its own pen and brush before
 * it paints.
 */
#include "saved/MenuPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(0x4a, 0x4a, 0x52);
const QColor kViolet(0x7b, 0x5c, 0xc4);
const QColor kRed(0xd0, 0x3c, 0x3c);
const QColor kPaper(0xfb, 0xfb, 0xfb);
const QColor kFolder(0xe8, 0xb8, 0x4a);

// Pictures are drawn on a 16 x 16 grid at twice the resolution.
void Canvas(QPainter &p, QPixmap &pm)
{
    // The pixmap is replaced before begin(), so the painter targets the new one; the transparent
    // fill leaves only the drawn shapes visible.
    pm = QPixmap(32, 32);
    pm.fill(Qt::transparent);
    p.begin(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With a 1-unit pen, coordinates ending in .5 fall on whole pixels: a line at 2.5 covers 2 to
    // 3 units, which is pixels 4 to 6.
    p.scale(2, 2);
}

void DrawSave(QPainter &p)
{
    // A floppy disk.
    p.setPen(QPen(kInk, 1));
    p.setBrush(kViolet);
    QPainterPath body;
    body.moveTo(2.5, 2.5);
    body.lineTo(11.5, 2.5);
    body.lineTo(13.5, 4.5);
    body.lineTo(13.5, 13.5);
    body.lineTo(2.5, 13.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 2.5, 6, 4));
    p.drawRect(QRectF(4.5, 8.5, 7, 5));
    p.fillRect(QRectF(8.5, 3.2, 1.4, 2.6), kInk);
}

void DrawDelete(QPainter &p)
{
    // A red cross.
    p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void DrawDefaults(QPainter &p)
{
    // A circular arrow: the list as it came.
    p.setPen(QPen(kViolet, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the arc runs from 60° through 280° to 340°, leaving an
    // 80° gap at the upper right, where the arrowhead sits.
    p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kViolet);
    QPolygonF head;
    head << QPointF(9.2, 1.2) << QPointF(12.8, 4.2) << QPointF(8.4, 5.6);
    p.drawPolygon(head);
}

void DrawClear(QPainter &p)
{
    // An eraser.
    p.setPen(QPen(kInk, 1));
    // The eraser is built around the origin and then turned 40° about the grid's centre (8, 8).
    p.translate(8, 8);
    p.rotate(-40);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(-6.5, -3, 6, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(-0.5, -3, 6, 6), 1, 1);
    // resetTransform also drops Canvas's doubling, so the scale is set again; without it the
    // baseline would be drawn at half size.
    p.resetTransform();
    p.scale(2, 2);
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(7, 14.5), QPointF(14.5, 14.5));
}

void DrawOpen(QPainter &p)
{
    // An open folder.
    p.setPen(QPen(kInk, 1));
    p.setBrush(kFolder.darker(115));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolder);
    QPolygonF front;
    front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    p.drawPolygon(front);
}

void DrawCopy(QPainter &p)
{
    // Two sheets, one over the other.
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 2.5, 8, 9));
    p.setBrush(QColor(0xe4, 0xdc, 0xf6));
    p.drawRect(QRectF(5.5, 5.5, 8, 9));
    p.setPen(QPen(kViolet, 1));
    for (double y = 8; y <= 12; y += 2)
        p.drawLine(QPointF(7, y), QPointF(12, y));
}

} // namespace

QIcon SmallPicture(int index)
{
    void (*draw)(QPainter &) = nullptr;
    switch (index) {
    case spSave: draw = DrawSave; break;
    case spDelete: draw = DrawDelete; break;
    case spDefaults: draw = DrawDefaults; break;
    case spClear: draw = DrawClear; break;
    case spOpen: draw = DrawOpen; break;
    case spCopy: draw = DrawCopy; break;
    // An unknown number returns before any painting starts.
    default: return QIcon();
    }
    QPixmap pm;
    QPainter p;
    Canvas(p, pm);
    draw(p);
    p.end();
    // A ratio of 2 makes the 32-pixel pixmap count as 16 x 16 logical pixels.
    pm.setDevicePixelRatio(2);
    return QIcon(pm);
}
