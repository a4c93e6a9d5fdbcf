#pragma once
// The about box: the product's title, the installed version, credits and
// links. Shown modally by the main window's about button.
#include "platform/Forms.h"

class QLabel;
class QPushButton;
class THTMLText;
class TRectangle;

class TAboutForm : public TForm {
    Q_OBJECT
public:
    TAboutForm();

    void CreateComponents() override;
    void FormShow() override;

    void Button1Click();
    void Button2Click();
    void OnAnchorClick(QObject *sender, const QString &anchor);

    QWidget *Layout1 = nullptr;
    TRectangle *Rectangle1 = nullptr;
    THTMLText *TMSFMXHTMLText1 = nullptr;
    THTMLText *TMSFMXHTMLText2 = nullptr;
    THTMLText *TMSFMXHTMLText3 = nullptr;
    THTMLText *TMSFMXHTMLText4 = nullptr;
    THTMLText *TMSFMXHTMLText5 = nullptr;
    THTMLText *TMSFMXHTMLText6 = nullptr;
    THTMLText *TMSFMXHTMLText7 = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};

extern TAboutForm *AboutForm;
