#pragma once
// A filled rectangle with a border drawn inside its bounds, as a plain
// widget that other widgets sit on.
#include <QColor>
#include <QWidget>

class TRectangle : public QWidget {
    Q_OBJECT
public:
    explicit TRectangle(QWidget *parent = nullptr);
    // A rectangle that fills host and follows its size, below host's other
    // children made after it.
    static TRectangle *CreateFilling(QWidget *host, const QString &name, const QColor &fill);

    void SetFillColor(const QColor &color);
    void SetStroke(const QColor &color, int thickness);
    QColor FillColor() const { return m_fill; }
    QColor StrokeColor() const { return m_stroke; }
    int StrokeThickness() const { return m_thickness; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The framework's default look: white fill, solid black border 1 wide.
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::black;
    int m_thickness = 1;
};
