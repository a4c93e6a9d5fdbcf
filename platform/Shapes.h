#pragma once
// A filled rectangle with a thin border and rounded corners, drawn by itself
// (the period box of the main window and the like). Colours are ARGB.
#include <QColor>
#include <QWidget>

class TRectangle : public QWidget {
    Q_OBJECT
public:
    explicit TRectangle(QWidget *parent = nullptr);

    QColor Fill() const { return m_fill; }
    void SetFill(QRgb argb);
    // No stroke when the width is 0.
    void SetStroke(QRgb argb, qreal width);
    qreal StrokeWidth() const { return m_strokeWidth; }
    void SetCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::black;
    qreal m_strokeWidth = 0;
    qreal m_radius = 0;
};
