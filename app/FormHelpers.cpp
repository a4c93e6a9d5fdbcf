/*
 * Implements the shared control helpers. Each maker names its control through Place, and gives
 * labels, and buttons when asked, the 11-pixel Verdana face. The placed overloads call the
 * unplaced ones first and then set the geometry.
 */
#include "app/FormHelpers.h"
#include "platform/Forms.h"

#include <QLabel>
#include <QPushButton>

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = Place(new QLabel(text, parent), name);
    label->setFont(VerdanaFont(11));
    return label;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int width, int height)
{
    QLabel *label = MakeLabel(parent, name, text);
    label->setGeometry(x, y, width, height);
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, bool verdana)
{
    auto *button = Place(new QPushButton(text, parent), name);
    if (verdana)
        button->setFont(VerdanaFont(11));
    button->setAutoDefault(false);
    return button;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, bool verdana, int x, int y,
                        int width, int height)
{
    QPushButton *button = MakeButton(parent, name, text, verdana);
    button->setGeometry(x, y, width, height);
    return button;
}

void CentreOver(TForm &form, const TForm &owner)
{
    // For example, with the owner's left at 100 and width 801, and this window's width 341: 100 +
    // 400 - 170 = 330.
    form.SetLeft(owner.Left() + owner.Width() / 2 - form.Width() / 2);
    form.SetTop(owner.Top() + owner.Height() / 2 - form.Height() / 2);
}

void CentreOverMainForm(TForm &form)
{
    // Without a main window, the form keeps its current position.
    if (const TForm *owner = MainWindow())
        CentreOver(form, *owner);
}

QFont VerdanaFont(int pixelSize)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixelSize);
    return font;
}
