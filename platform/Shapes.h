#pragma once
// A filled rectangle with a border drawn inside its bounds and optionally
// rounded corners, as a plain widget that other widgets sit on. Colours are
// ARGB. Its default look: white fill, solid black border 1 wide.
#include <QColor>
#include <QWidget>

class TRectangle : public QWidget {
    Q_OBJECT
public:
    explicit TRectangle(QWidget *parent = nullptr);
    // A rectangle that fills host and follows its size, below host's other
    // children made after it.
    static TRectangle *CreateFilling(QWidget *host, const QString &name, const QColor &fill);

    void SetFill(QRgb argb) { SetFillColor(QColor::fromRgba(argb)); }
    void SetFillColor(const QColor &color);
    // No border when the width is 0; widths below 1 are drawn faint.
    void SetStroke(QRgb argb, qreal width) { SetStroke(QColor::fromRgba(argb), width); }
    void SetStroke(const QColor &color, qreal width);
    void SetCornerRadius(qreal radius);

    QColor Fill() const { return m_fill; }
    qreal StrokeWidth() const { return m_strokeWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::black;
    qreal m_strokeWidth = 1;
    qreal m_radius = 0;
};
