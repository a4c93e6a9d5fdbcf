#include "platform/HTMLText.h"

#include <QMouseEvent>

THTMLText::THTMLText(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    connect(this, &QLabel::linkActivated, this, &THTMLText::AnchorClick);
    ApplyLook();
}

void THTMLText::SetFont(const QString &family, int pixelSize, bool bold)
{
    m_family = family;
    m_pixelSize = pixelSize;
    m_bold = bold;
    ApplyLook();
}

void THTMLText::SetFontColor(const QColor &color)
{
    m_color = color;
    ApplyLook();
}

void THTMLText::ApplyLook()
{
    // A style sheet of its own wins over whatever the window's sheet says
    // about labels, so the window's style does not reach this text.
    QString sheet = QStringLiteral("THTMLText { background: transparent; border: none; padding: 0px; margin: 0px; "
                                   "color: %1; font-size: %2px; font-weight: %3;")
                        .arg(m_color.name(QColor::HexArgb))
                        .arg(m_pixelSize)
                        .arg(m_bold ? QStringLiteral("bold") : QStringLiteral("normal"));
    if (!m_family.isEmpty())
        sheet += QStringLiteral(" font-family: \"%1\";").arg(m_family);
    sheet += QStringLiteral(" }");
    setStyleSheet(sheet);
}

void THTMLText::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // Take the press also where the label itself would let it pass, so that
    // the release comes back here.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void THTMLText::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    event->accept();
    if (click)
        Q_EMIT Click();
}
