/*
 * Builds the about box once in CreateComponents: a white panel with a stroked border fills the
 * window, and the picture, title, version label, credit texts, links and two buttons sit on it at
 * fixed positions. FormShow then writes the running version into the label, centres the box over
 * the main window and sets its final size, so it needs CreateComponents to have made VersionLabel.
 * Clicks on the link texts reach OnAnchorClick with the clicked address, and the buttons open the
 * resources page or close the box.
 */
#include "app/AboutFrm.h"
#include "app/AboutPicture.h"
#include "app/FormHelpers.h"
#include "app/header.h"
#include "main/SharedState.h"
#include "platform/HTMLText.h"
#include "platform/Shapes.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Starts null, and nothing in this file assigns it.
TAboutForm *AboutForm = nullptr;

namespace {

QString Link(const QString &target, const QString &shown)
{
    // Both parts are HTML-escaped, so an ampersand or an angle bracket cannot break the markup:
    // Link("a&b", "x") gives <a href="a&amp;b">x</a>.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), shown.toHtmlEscaped());
}

} // namespace

TAboutForm::TAboutForm()
{
    // No border and no title bar.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void TAboutForm::CreateComponents()
{
    SetCaption(QStringLiteral("About"));
    SetClientSize(338, 524);

    // There are no margins, so Layout1 fills the client area. Everything inside Layout1 is placed
    // by explicit geometry, not by this layout.
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    Layout1 = Place(new QWidget(this), "Layout1");
    formLayout->addWidget(Layout1);
    // It is created before the other children of Layout1, so it stacks beneath them as the
    // background.
    Rectangle1 = TRectangle::CreateFilling(Layout1, QStringLiteral("Rectangle1"), Qt::white);
    Rectangle1->SetStroke(QColor::fromRgba(0xFF76418F), 5);

    struct Text {
        // A reference to the member pointer, so the loop below assigns the form's own fields.
        THTMLText *&text;
        const char *name;
        QRect place;
        QString html;
    };
    const QString site = QStringLiteral("https://") + QLatin1String(MakerHost);
    const Text texts[] = {
        {TMSFMXHTMLText1, "TMSFMXHTMLText1", {16, 369, 305, 20},
         QStringLiteral("Desgined and Developed by Harrowfen Software")},
        {TMSFMXHTMLText2, "TMSFMXHTMLText2", {16, 395, 137, 20},
         Link(site + QStringLiteral("/apps/wisp/"), QStringLiteral("harrowfen.com/wisp"))},
        {TMSFMXHTMLText3, "TMSFMXHTMLText3", {16, 412, 153, 20},
         Link(site + QStringLiteral("/apps/tarnly/"), QStringLiteral("harrowfen.com/tarnly"))},
        {TMSFMXHTMLText4, "TMSFMXHTMLText4", {16, 429, 153, 20},
         Link(site + QStringLiteral("/apps/brackle/"), QStringLiteral("harrowfen.com/brackle"))},
        {TMSFMXHTMLText5, "TMSFMXHTMLText5", {16, 447, 145, 20},
         Link(site + QStringLiteral("/"), QLatin1String(MakerHost))},
        {TMSFMXHTMLText6, "TMSFMXHTMLText6", {176, 392, 145, 41},
         QStringLiteral("Icons licensed for comercial-use free at:")},
        {TMSFMXHTMLText7, "TMSFMXHTMLText7", {176, 422, 145, 20},
         Link(site + QStringLiteral("/credits/icons.php"), QStringLiteral("harrowfen.com/icons"))},
    };
    for (const Text &t : texts) {
        t.text = Place(new THTMLText(Layout1), t.name, t.place);
        t.text->SetFont(QStringLiteral("Verdana"), 11);
        t.text->SetText(t.html);
    }

    VersionLabel = MakeLabel(Layout1, "VersionLabel", QStringLiteral("Version: 1.0.0.0"), 16, 329, 120, 17);

    Image1 = Place(new QLabel(Layout1), "Image1", 16, 16, 305, 281);
    Image1->setAlignment(Qt::AlignCenter);
    // The picture is scaled into the label's 305 x 281 with its aspect kept. The 400 x 354 picture
    // shrinks by 305/400 = 0.7625 to 305 x 270, and AlignCenter centres it vertically in the spare
    // rows.
    Image1->setPixmap(QPixmap::fromImage(AboutPicture()).scaled(Image1->size(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));

    Label1 = MakeLabel(Layout1, "Label1", QStringLiteral("Software Title: Quellbrook"), 16, 310, 305, 17);

    Button1 = MakeButton(Layout1, "Button1", QStringLiteral("Resources"), false, 16, 480, 84, 26);
    Button2 = MakeButton(Layout1, "Button2", QStringLiteral("Close"), false, 238, 480, 84, 26);

    On(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    On(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Texts 1 and 6 carry no link and are not connected. Each lambda passes its own text as the
    // sender.
    for (THTMLText *link : {TMSFMXHTMLText2, TMSFMXHTMLText3, TMSFMXHTMLText4, TMSFMXHTMLText5, TMSFMXHTMLText7})
        On(link, &THTMLText::AnchorClick, this, [this, link](const QString &anchor) { OnAnchorClick(link, anchor); });
}

void TAboutForm::FormShow()
{
    VersionLabel->setText(QStringLiteral("Version: ") + SOFTVERSION);
    // Centring uses the box's size at this moment, before SetWidth and SetHeight below change it.
    CentreOverMainForm(*this);
    SetWidth(340);
    SetHeight(521);
}

void TAboutForm::Button1Click()
{
    ShowWebpage(ResourcesURL);
}

void TAboutForm::Button2Click()
{
    Close();
}

void TAboutForm::OnAnchorClick(QObject *, const QString &anchor)
{
    ShowWebpage(anchor);
}
