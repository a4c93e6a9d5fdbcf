#pragma once
// A label in a small HTML subset (text, <b>, <i>, <u>, <font>, <br>, <a>).
// A click on a link reports the link's target through AnchorClick and opens
// nothing by itself; a click anywhere in the box raises Click. Its font and
// colour are its own: the window's style sheet does not reach them.
#include <QColor>
#include <QLabel>

class THTMLText : public QLabel {
    Q_OBJECT
public:
    explicit THTMLText(QWidget *parent = nullptr);

    void SetText(const QString &html) { setText(html); }
    QString Text() const { return text(); }

    // Font family (empty: the framework's default), size in pixels, bold.
    void SetFont(const QString &family, int pixelSize, bool bold = false);
    void SetFontColor(const QColor &color);
    QColor FontColor() const { return m_color; }

Q_SIGNALS:
    // A link was clicked; anchor is its target exactly as written.
    void AnchorClick(const QString &anchor);
    // The box was clicked, on a link or beside it.
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ApplyLook();

    QString m_family;
    int m_pixelSize = 11;
    bool m_bold = false;
    QColor m_color = Qt::black;
    bool m_pressed = false;
};
