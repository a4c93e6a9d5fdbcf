/*
 * Builds the new-version notice once in CreateComponents. A message area stretches above a button
 * bar 50 pixels high; each has a filling coloured rectangle, and the message texts and labels sit
 * on a grey inner rectangle. FormCreate borrows the main window's style book. FormShow centres the
 * window and fills the two version labels, which CreateComponents must already have made. Clicking
 * the link opens the download page and terminates the program, while Close only closes the window.
 */
#include "app/VersionFrm.h"
#include "app/FormHelpers.h"
#include "app/header.h"
#include "main/SharedState.h"
#include "platform/Application.h"
#include "platform/HTMLText.h"
#include "platform/Shapes.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVersionForm *VersionForm = nullptr;

TVersionForm::TVersionForm()
{
    // A single fixed border with a title bar.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                   | Qt::MSWindowsFixedSizeDialogHint);
}

void TVersionForm::CreateComponents()
{
    SetCaption(QStringLiteral("Software Version"));
    // The size is fixed, so the message area always gets 290 - 50 = 240 pixels above the button
    // bar.
    setFixedSize(443, 290);

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    // The message area, filling what the button bar leaves.
    Layout1 = Place(new QWidget(this), "Layout1");
    formLayout->addWidget(Layout1, 1);
    Rectangle1 = TRectangle::CreateFilling(Layout1, QStringLiteral("Rectangle1"), QColor::fromRgba(0xFF3DBB55));

    TMSFMXHTMLText1 = Place(new THTMLText(Layout1), "TMSFMXHTMLText1", 16, 8, 409, 33);
    TMSFMXHTMLText1->SetFont(QString(), 20, true);
    TMSFMXHTMLText1->SetFontColor(Qt::white);
    TMSFMXHTMLText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    TMSFMXHTMLText1->SetText(QStringLiteral("New Software Version Available"));

    Rectangle3 = Place(new TRectangle(Layout1), "Rectangle3", 16, 47, 409, 160);
    Rectangle3->SetFillColor(QColor::fromRgba(0xFFE0E0E0));

    // Children of Rectangle3 are placed relative to it: (16, 16) here lands at (32, 63) within
    // Layout1.
    TMSFMXHTMLText2 = Place(new THTMLText(Rectangle3), "TMSFMXHTMLText2", 16, 16, 377, 50);
    TMSFMXHTMLText2->SetFont(QStringLiteral("Verdana"), 11);
    TMSFMXHTMLText2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TMSFMXHTMLText2->SetText(QStringLiteral(
        "There is a new version update available for download. Click the link below to learn how to download and "
        "install the latest version."));

    InstalledLabel = MakeLabel(Rectangle3, "InstalledLabel", QString(), 16, 77, 361, 17);
    AvailableLabel = MakeLabel(Rectangle3, "AvailableLabel", QString(), 16, 98, 353, 17);

    LinkLabel = Place(new THTMLText(Rectangle3), "LinkLabel", 16, 111, 377, 50);
    LinkLabel->SetFont(QStringLiteral("Verdana"), 11);
    LinkLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The href is never used. Click, not AnchorClick, is connected, and the address comes from
    // DownloadAddress.
    LinkLabel->SetText(QStringLiteral("<a href=\"#\">Click Here to Close Software and go to the Download Page</a>"));

    // The button bar, docked to the bottom.
    Layout2 = Place(new QWidget(this), "Layout2");
    Layout2->setFixedHeight(50);
    formLayout->addWidget(Layout2);
    Rectangle2 = TRectangle::CreateFilling(Layout2, QStringLiteral("Rectangle2"), QColor::fromRgba(0xFF30A346));
    // The button is centred in the bar: x = (443 - 96) / 2 = 173 by integer division, and y = (50
    // - 30) / 2 = 10.
    Button1 = MakeButton(Layout2, "Button1", QStringLiteral("Close"), true, (443 - 96) / 2, (50 - 30) / 2, 96, 30);

    On(LinkLabel, &THTMLText::Click, this, [this] { LinkLabelClick(); });
    On(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TVersionForm::FormCreate()
{
    // Share the main window's look.
    if (const TForm *main = MainWindow())
        SetStyleBook(main->StyleBook());
}

void TVersionForm::FormShow()
{
    CentreOverMainForm(*this);
    InstalledLabel->setText(QStringLiteral("Installed Version: ") + SOFTVERSION);
    AvailableLabel->setText(QStringLiteral("Available Version: ") + SOFTCHECKEDVERSION);
}

QString TVersionForm::DownloadAddress()
{
    // The version is appended as it stands, so a version of 2.1 ends the address with ver=2.1.
    return DownloadURL + QStringLiteral("?s=vellmark&ver=") + SOFTVERSION;
}

void TVersionForm::LinkLabelClick()
{
    ShowWebpage(DownloadAddress());
    // The page is requested before the application is told to end.
    Application.Terminate();
}

void TVersionForm::Button1Click()
{
    Close();
}
