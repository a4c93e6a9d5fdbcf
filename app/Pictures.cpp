/*
 * Draws every icon at run time. Render paints a design into transparent pixmaps at the requested
 * size and at twice that size, and gathers both into one QIcon, which picks whichever fits the
 * screen. Each picture is designed in its own units, 32 for tool-bar pictures and 16 for menu
 * ones, and Render's scale maps those units to pixels. The two Fill functions rebuild an image
 * list from empty. They put each drawn picture at its enum index and an empty icon at every other
 * index, so positions in the list match the enum.
 */
#include "app/Pictures.h"
#include "platform/ImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

const QColor kToolGrey(0x6A, 0x67, 0x62);
const QColor kViolet(0x7B, 0x52, 0xC4);
const QColor kDeepViolet(0x55, 0x33, 0x9A);

// Renders a picture designed on a box of `design` units at `size` points,
// once at 1x and once at 2x.
QIcon Render(int size, qreal design, const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Design units become pixels here: a 32-unit design at size 24 scales by 0.75 at 1x and by
        // 1.5 at 2x.
        p.scale(size * scale / design, size * scale / design);
        draw(p);
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPen RoundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Ring(QPainter &p, const QColor &color)
{
    p.setPen(RoundPen(color, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
}

} // namespace

QIcon PowerPicture(int size)
{
    return Render(size, 32, [](QPainter &p) {
        p.setPen(RoundPen(kToolGrey, 2.6));
        // An open ring with its gap at the top, and the bar through the gap.
        p.drawArc(QRectF(6, 7, 20, 20), 125 * 16, 290 * 16);
        p.drawLine(QPointF(16, 4.5), QPointF(16, 15));
    });
}

QIcon InfoPicture(int size)
{
    return Render(size, 32, [](QPainter &p) {
        Ring(p, kToolGrey);
        p.setPen(Qt::NoPen);
        p.setBrush(kToolGrey);
        p.drawEllipse(QPointF(16, 10.2), 1.8, 1.8);
        p.setPen(RoundPen(kToolGrey, 2.8));
        p.drawLine(QPointF(16, 14.5), QPointF(16, 22.5));
    });
}

QIcon HelpPicture(int size)
{
    return Render(size, 32, [](QPainter &p) {
        Ring(p, kToolGrey);
        QPainterPath hook;
        const QRectF bow(11.8, 7.8, 8.4, 8.4);
        hook.arcMoveTo(bow, 165);
        // A 245-degree clockwise sweep from 165 ends at -80, just below the bow's centre at about
        // (16.7, 16.1). The curve then drops to (16, 19), above the dot at 23.2.
        hook.arcTo(bow, 165, -245);
        hook.quadTo(QPointF(16, 16.8), QPointF(16, 19));
        p.setPen(RoundPen(kToolGrey, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(kToolGrey);
        p.drawEllipse(QPointF(16, 23.2), 1.8, 1.8);
    });
}

QIcon MakerLogoPicture(int size)
{
    return Render(size, 32, [](QPainter &p) {
        QLinearGradient tile(0, 2, 0, 30);
        tile.setColorAt(0, kViolet.lighter(115));
        tile.setColorAt(1, kDeepViolet);
        p.setPen(Qt::NoPen);
        p.setBrush(tile);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
        // The "H".
        p.setPen(RoundPen(Qt::white, 3));
        p.drawLine(QPointF(10.5, 7), QPointF(10.5, 19));
        p.drawLine(QPointF(21.5, 7), QPointF(21.5, 19));
        // The crossbar sits at 13, midway between the uprights' ends at 7 and 19.
        p.drawLine(QPointF(10.5, 13), QPointF(21.5, 13));
        // Ripples of water below it.
        p.setPen(RoundPen(QColor(255, 255, 255, 200), 1.5));
        p.setBrush(Qt::NoBrush);
        for (qreal y : {23.0, 26.5}) {
            QPainterPath wave;
            wave.moveTo(7, y);
            // Each row is three cubic segments from x 7 to x 25. Their control points alternate 2
            // above and 2 below the row, and flatten in the last segment.
            wave.cubicTo(9.5, y - 2, 11.5, y + 2, 14, y);
            wave.cubicTo(16.5, y - 2, 18.5, y + 2, 21, y);
            wave.cubicTo(22.5, y - 1.2, 24, y + 1, 25, y);
            p.drawPath(wave);
        }
    });
}

QIcon ListPicture(int size, const QColor &color)
{
    return Render(size, 16, [color](QPainter &p) {
        // Each row gets a dot at x 2.5 and a line from x 6 to x 14.5. Pen and brush are reset on
        // every pass because the dot and the line need opposite settings.
        for (qreal y : {3.5, 8.0, 12.5}) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(2.5, y), 1.4, 1.4);
            p.setPen(RoundPen(color, 1.6));
            p.drawLine(QPointF(6, y), QPointF(14.5, y));
        }
    });
}

QIcon SavePicture(int size)
{
    return Render(size, 16, [](QPainter &p) {
        const QColor body(0x4A, 0x55, 0x68);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        // The white plate is drawn over the body, then a body-coloured slot is painted into it,
        // and the pale lower panel comes last.
        p.drawRect(QRectF(4, 2.5, 8, 4.5));
        p.setBrush(body);
        p.drawRect(QRectF(9.5, 3, 1.5, 3));
        p.setBrush(QColor(0xE2, 0xE8, 0xF0));
        p.drawRect(QRectF(3.5, 9, 9, 4.5));
    });
}

QIcon FolderPicture(int size)
{
    return Render(size, 16, [](QPainter &p) {
        p.setPen(QPen(QColor(0xB7, 0x84, 0x1F), 0.8));
        p.setBrush(QColor(0xE8, 0xB0, 0x4B));
        QPainterPath back;
        back.moveTo(1.5, 3);
        back.lineTo(6, 3);
        back.lineTo(7.5, 4.5);
        back.lineTo(14.5, 4.5);
        back.lineTo(14.5, 13.5);
        back.lineTo(1.5, 13.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(0xF6, 0xCB, 0x6E));
        // The lighter front covers the back from y 6.5 down, leaving the tab and the upper strip
        // of the back in view.
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    });
}

QIcon DeletePicture(int size)
{
    return Render(size, 16, [](QPainter &p) {
        p.setPen(RoundPen(QColor(0xD6, 0x45, 0x45), 2.4));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

QIcon ClearPicture(int size)
{
    return Render(size, 16, [](QPainter &p) {
        const QColor grey(0x5F, 0x5B, 0x55);
        p.setPen(RoundPen(grey, 1.4));
        p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        p.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
        p.setBrush(QColor(0xC9, 0xC6, 0xC0));
        QPainterPath can;
        can.moveTo(4, 5.5);
        can.lineTo(12, 5.5);
        can.lineTo(11, 14.5);
        can.lineTo(5, 14.5);
        can.closeSubpath();
        p.drawPath(can);
        // The slats reuse the grey round pen set for the lid and are drawn over the filled can.
        p.drawLine(QPointF(7, 7.5), QPointF(7, 12.5));
        p.drawLine(QPointF(9, 7.5), QPointF(9, 12.5));
    });
}

QIcon DefaultsPicture(int size)
{
    return Render(size, 16, [](QPainter &p) {
        const QColor green(0x3C, 0x9A, 0x5F);
        p.setPen(RoundPen(green, 1.8));
        p.setBrush(Qt::NoBrush);
        // Starting at 60 degrees and sweeping 280 leaves an 80-degree gap from 340 to 60 at the
        // upper right. The arrowhead sits at the arc's start, near (10.5, 3.7).
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        QPolygonF head;
        head << QPointF(9.5, 0.8) << QPointF(13.5, 4.2) << QPointF(8.6, 5.6);
        p.drawPolygon(head);
    });
}

QIcon CopyPicture(int size)
{
    return Render(size, 16, [](QPainter &p) {
        const QColor edge(0x4A, 0x55, 0x68);
        p.setPen(QPen(edge, 1.1));
        p.setBrush(QColor(0xE2, 0xE8, 0xF0));
        p.drawRoundedRect(QRectF(1.5, 1.5, 8.5, 10), 1, 1);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(6, 4.5, 8.5, 10), 1, 1);
        p.setPen(QPen(edge, 0.9));
        for (qreal y : {7.5, 9.5, 11.5})
            p.drawLine(QPointF(8, y), QPointF(12.5, y));
    });
}

void FillMainImageList(TImageList &list)
{
    // The list is cleared first, so a second call rebuilds it rather than appending. It has 15
    // slots, and only 0, 5, 7 and 14 get drawn pictures.
    list.Clear();
    for (int i = 0; i < mpMainCount; ++i) {
        switch (i) {
        case mpInfo: list.Add(InfoPicture()); break;
        case mpHelp: list.Add(HelpPicture()); break;
        case mpPower: list.Add(PowerPicture()); break;
        case mpMakerLogo: list.Add(MakerLogoPicture()); break;
        default: list.Add(QIcon()); break;
        }
    }
}

void FillSmallImageList(TImageList &list)
{
    // This list has 35 slots, and only the six named indices get pictures.
    list.Clear();
    for (int i = 0; i < spSmallCount; ++i) {
        switch (i) {
        case spSave: list.Add(SavePicture()); break;
        case spDelete: list.Add(DeletePicture()); break;
        case spDefaults: list.Add(DefaultsPicture()); break;
        case spClear: list.Add(ClearPicture()); break;
        case spFolder: list.Add(FolderPicture()); break;
        case spCopy: list.Add(CopyPicture()); break;
        default: list.Add(QIcon()); break;
        }
    }
}
