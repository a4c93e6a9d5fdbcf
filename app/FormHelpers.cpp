#include "app/FormHelpers.h"
#include "main/MainFrm.h"

void CentreOver(TForm &form, const TForm &owner)
{
    form.SetLeft(owner.Left() + owner.Width() / 2 - form.Width() / 2);
    form.SetTop(owner.Top() + owner.Height() / 2 - form.Height() / 2);
}

void CentreOverMainForm(TForm &form)
{
    if (MainForm)
        CentreOver(form, *MainForm);
}

QFont VerdanaFont(int pixelSize)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixelSize);
    return font;
}
