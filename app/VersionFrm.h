#pragma once
// The new-version notice: the installed and the available version, and a
// link that opens the download page and ends the program. Shown modally by
// the update check when the maker's server offers a higher version.
#include "platform/Forms.h"

class QLabel;
class QPushButton;
class THTMLText;
class TRectangle;

class TVersionForm : public TForm {
    Q_OBJECT
public:
    TVersionForm();

    void CreateComponents() override;
    void FormCreate() override;
    void FormShow() override;

    void LinkLabelClick();
    void Button1Click();

    // The download page with the installed version appended.
    static QString DownloadAddress();

    QWidget *Layout1 = nullptr;
    TRectangle *Rectangle1 = nullptr;
    TRectangle *Rectangle3 = nullptr;
    QLabel *AvailableLabel = nullptr;
    QLabel *InstalledLabel = nullptr;
    THTMLText *LinkLabel = nullptr;
    THTMLText *TMSFMXHTMLText2 = nullptr;
    THTMLText *TMSFMXHTMLText1 = nullptr;
    QWidget *Layout2 = nullptr;
    TRectangle *Rectangle2 = nullptr;
    QPushButton *Button1 = nullptr;
};

extern TVersionForm *VersionForm;
