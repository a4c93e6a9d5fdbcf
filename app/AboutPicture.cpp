/*
 * Paints the about-box picture into a 400 x 354 image in layers: a sky with a sun, two hills, the
 * brook and its spring, a magnifying glass whose lens redraws the brook enlarged, the title, and a
 * border. Each layer paints over the ones before it, so the call order in AboutPicture decides
 * what hides what. The helpers share one QPainter and set their own pen and brush before drawing.
 * DrawMagnifier saves and restores the painter around its clipped, scaled redraw.
 */
#include "app/AboutPicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kPurple(0x76, 0x41, 0x8F);

void DrawSky(QPainter &p, const QRectF &r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0.0, QColor(0xE9, 0xDD, 0xF2));
    sky.setColorAt(0.6, QColor(0xF8, 0xF4, 0xFB));
    sky.setColorAt(1.0, Qt::white);
    p.fillRect(r, sky);
    // A low sun behind the hills.
    QRadialGradient sun(QPointF(300, 150), 70);
    // Alpha falls from 230 to 0 at the radius of 70, so the sun's edge fades into the sky. The sun
    // is drawn before the hills, which cover whatever part of it lies below their outline.
    sun.setColorAt(0.0, QColor(255, 236, 170, 230));
    sun.setColorAt(0.5, QColor(255, 220, 150, 120));
    sun.setColorAt(1.0, QColor(255, 220, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(300, 150), 70, 70);
}

void DrawHill(QPainter &p, const QColor &top, const QColor &bottom, qreal y, qreal amp, qreal phase)
{
    QPainterPath hill;
    hill.moveTo(0, 354);
    hill.lineTo(0, y);
    // The phase moves the two control points in opposite directions. For the back hill (y 170, amp
    // 40, phase 30) they are (130, 130) and (190, 210), and the curve ends at (400, 150).
    hill.cubicTo(100 + phase, y - amp, 220 - phase, y + amp, 400, y - amp / 2);
    hill.lineTo(400, 354);
    hill.closeSubpath();
    QLinearGradient g(0, y - amp, 0, 354);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(hill);
}

QPainterPath BrookPath()
{
    // From the spring on the left slope down to the bottom edge.
    QPainterPath brook;
    brook.moveTo(70, 168);
    brook.cubicTo(110, 190, 60, 215, 130, 230);
    brook.cubicTo(210, 248, 150, 280, 230, 300);
    brook.cubicTo(290, 315, 260, 340, 320, 354);
    return brook;
}

void DrawBrook(QPainter &p)
{
    const QPainterPath brook = BrookPath();
    // The same path is stroked three times, widest first. The 16-pixel bank shows 3 pixels on each
    // side of the 10-pixel water, and a 2-pixel dashed glint runs along the middle.
    QPen bank(QColor(0x2E, 0x6E, 0xA8), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    p.setPen(bank);
    p.drawPath(brook);
    QPen water(QColor(0x6F, 0xB8, 0xE8), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(water);
    p.drawPath(brook);
    QPen glint(QColor(255, 255, 255, 170), 2, Qt::DashLine, Qt::RoundCap);
    p.setPen(glint);
    p.drawPath(brook);
    // The spring: a pool with rings.
    p.setPen(QPen(QColor(0x2E, 0x6E, 0xA8), 3));
    p.setBrush(QColor(0x8F, 0xCB, 0xF0));
    p.drawEllipse(QPointF(66, 166), 20, 9);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(66, 166), 11, 4.5);
}

void DrawMagnifier(QPainter &p)
{
    const QPointF centre(205, 262);
    const qreal radius = 46;
    // Handle first, under the rim.
    p.setPen(QPen(kPurple.darker(130), 16, Qt::SolidLine, Qt::RoundCap));
    // A darker 16-pixel stroke under a 10-pixel one outlines the handle. The lens rim drawn later
    // covers the handle's inner end.
    p.drawLine(centre + QPointF(34, 34), centre + QPointF(78, 78));
    p.setPen(QPen(kPurple, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(36, 36), centre + QPointF(76, 76));
    // Lens: the brook seen larger and lighter.
    QPainterPath lens;
    lens.addEllipse(centre, radius, radius);
    p.save();
    p.setClipPath(lens);
    p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), QColor(0xDD, 0xF1, 0xD0));
    p.translate(centre);
    p.scale(1.5, 1.5);
    // This scales by 1.5 about the centre, which stays fixed: a point 20 pixels right of the
    // centre lands 30 pixels right. The clip discards everything outside the lens.
    p.translate(-centre);
    DrawBrook(p);
    p.restore();
    QRadialGradient shine(centre - QPointF(16, 16), radius);
    shine.setColorAt(0, QColor(255, 255, 255, 140));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(QPen(kPurple, 8));
    p.setBrush(shine);
    p.drawEllipse(centre, radius, radius);
}

void DrawTitle(QPainter &p)
{
    QFont title(QStringLiteral("Verdana"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    const QRectF box(0, 18, 400, 60);
    p.setPen(QColor(255, 255, 255, 200));
    // The white copy, offset 2 pixels down and right, shows as a light edge beside the purple
    // title drawn over it.
    p.drawText(box.translated(2, 2), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Quellbrook"));
    p.setPen(kPurple);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Quellbrook"));
    QFont sub(QStringLiteral("Verdana"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(kPurple.darker(120));
    p.drawText(QRectF(0, 76, 400, 24), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("search pages, filtered"));
}

} // namespace

QImage AboutPicture()
{
    QImage image(400, 354, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSky(p, QRectF(0, 0, 400, 354));
    DrawHill(p, QColor(0xB8, 0xD9, 0x8C), QColor(0x8C, 0xC0, 0x5A), 170, 40, 30);
    DrawHill(p, QColor(0x9C, 0xCB, 0x6E), QColor(0x5F, 0x9E, 0x3C), 235, 50, -20);
    DrawBrook(p);
    DrawMagnifier(p);
    DrawTitle(p);
    p.setPen(QPen(kPurple, 4));
    p.setBrush(Qt::NoBrush);
    // The 4-pixel pen is centred on a rectangle inset by 2, so the border covers pixels 0 to 4 and
    // stays inside the image.
    p.drawRect(QRectF(2, 2, 396, 350));
    return image;
}
