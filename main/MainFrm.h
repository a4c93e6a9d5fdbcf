#pragma once
// The main window: start-up state, the search form, the toolbar and the
// update check.
#include "main/SharedState.h"
#include "platform/Forms.h"

#include <QDateTime>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class TImageList;
class TRectangle;
class TSpeedButton;
class TPictureButton;
class TSearchEdit;
class TCheckGroup;
class TDateEdit;

class TMainForm : public TForm {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    void CreateComponents() override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

    void OpenWorkingDir();
    void SaveWorkingDir();
    // Ticks the first result kind ("Top") without raising the group's event.
    void TickFirstKind();

    // --- update check (main/UpdateCheck.cpp) ---
    void CheckVersion();
    class THttpClient *IdHTTP1 = nullptr;

    // --- components and handlers of the window's layout (main/MainFrm.cpp) ---
    // Components, in their order of declaration; each one's objectName is
    // its name here.
    TImageList *MainImageList = nullptr;    // 15 pictures up to 32 x 32
    TImageList *SmallImageList = nullptr;   // 35 pictures up to 16 x 16 (saved-searches menus)
    QWidget *Layout1 = nullptr;             // the tool bar strip
    TRectangle *Rectangle1 = nullptr;
    TSpeedButton *AboutBtn = nullptr;
    TSpeedButton *CloseBtn = nullptr;
    TSpeedButton *HelpBtn = nullptr;
    QWidget *Layout2 = nullptr;             // the body below the tool bar
    TSearchEdit *Search1Edit = nullptr;     // the phrase field
    TSearchEdit *Search2Edit = nullptr;     // the site field
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *SelectAllCB = nullptr;
    const QString WinStyleBook = QStringLiteral("WinStyleBook");   // as laid out
    const QString MacStyleBook = QStringLiteral("MacStyleBook");   // chosen at start-up
    QLabel *Label1 = nullptr;
    TPictureButton *WordsBtn1 = nullptr;
    TPictureButton *TMSFMXButton1 = nullptr;
    TSpeedButton *FacebookAuthBtn = nullptr;
    TRectangle *Rectangle2 = nullptr;       // the period box
    QRadioButton *AnytimeRB = nullptr;
    QRadioButton *ThisMonthRB = nullptr;
    QRadioButton *LastMonthRB = nullptr;
    QRadioButton *ThisYearRB = nullptr;
    QRadioButton *LastYearRB = nullptr;
    QRadioButton *CustomRB = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *SearchBtn = nullptr;
    TCheckGroup *SearchTypeGP = nullptr;
    TDateEdit *EndDateEdit = nullptr;
    TDateEdit *StartDateEdit = nullptr;
    QLabel *Label10 = nullptr;
    QButtonGroup *PeriodGroup = nullptr;    // the radio group "period"

    // Handlers. None looks at its sender.
    void CloseBtnClick(QObject *Sender);
    void AboutBtnClick(QObject *Sender);
    void HelpBtnClick(QObject *Sender);
    void FacebookAuthBtnClick(QObject *Sender);
    void SelectAllCBChange(QObject *Sender);
    void Search1EditKeyUp(QObject *Sender, quint16 &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);
    void Search2EditKeyUp(QObject *Sender, quint16 &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);
    void WordsBtn1Click(QObject *Sender);
    void TMSFMXButton1Click(QObject *Sender);
    void SearchBtnClick(QObject *Sender);
    void AnytimeRBChange(QObject *Sender);
    void RBChange(QObject *Sender);
    void CustomRBChange(QObject *Sender);

    // The moment a search runs at: the local date and time, unless a test
    // sets another clock.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateToolBar();
    void CreateBody();
    void CreatePeriodBox();
    void ApplyPeriodState();
    bool m_centred = false;
};

extern TMainForm *MainForm;
