// The main window's layout and its handlers: the tool bar, the two phrase
// fields, the result kinds with "select all", the period box and the search.
#include "main/MainFrm.h"
#include "app/AboutFrm.h"
#include "app/Pictures.h"
#include "app/FormHelpers.h"
#include "app/fOpen.h"
#include "app/header.h"
#include "main/SearchQuery.h"
#include "platform/CheckGroup.h"
#include "platform/Buttons.h"
#include "platform/DateEdit.h"
#include "platform/ImageList.h"
#include "platform/SearchEdit.h"
#include "platform/Shapes.h"
#include "saved/DataFrm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace {

// The client area is fixed at this size (see CreateComponents); every position below is in pixels
// within it, and the tool bar takes the top kToolBarHeight of it.
constexpr int kClientWidth = 319;
constexpr int kClientHeight = 551;
constexpr int kToolBarHeight = 50;
// The tool bar's stroke reuses this fill colour at width zero (CreateToolBar), so no separate edge
// shows.
constexpr QRgb kToolBarColour = 0xFFD0CEC8;
constexpr QRgb kPeriodBoxFill = 0xFFDFDED9;
constexpr QRgb kPeriodBoxBorder = 0xFF979797;

// The date both pickers show until the user picks another.
const QDate kPickerStartDate(2019, 9, 11);

// The site name shown in the maker button's hint: the host without "www.".
QString MakerSiteName()
{
    QString host = QLatin1String(MakerHost);
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

} // namespace

TMainForm::TMainForm() = default;
TMainForm::~TMainForm() = default;

// The image lists are filled first because CreateToolBar takes its button pictures from
// MainImageList; then come the tool bar, the body below it, and last the style book.
void TMainForm::CreateComponents()
{
    setObjectName(QStringLiteral("MainForm"));
    // A single fixed border: the user cannot resize the window.
    SetClientSize(kClientWidth, kClientHeight);
    // setFixedSize pins both the minimum and the maximum size to the client size, and the dialog
    // hint asks Windows for a border without resize handles.
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    MainImageList = new TImageList(this);
    MainImageList->setObjectName(QStringLiteral("MainImageList"));
    FillMainImageList(*MainImageList);
    SmallImageList = new TImageList(this);
    SmallImageList->setObjectName(QStringLiteral("SmallImageList"));
    FillSmallImageList(*SmallImageList);

    CreateToolBar();
    CreateBody();
    SetStyleBook(WinStyleBook);
}

void TMainForm::CreateToolBar()
{
    Layout1 = Place(new QWidget(this), "Layout1", 0, 0, kClientWidth, kToolBarHeight);
    Rectangle1 = Place(new TRectangle(Layout1), "Rectangle1", 0, 0, kClientWidth, kToolBarHeight);
    Rectangle1->SetFill(kToolBarColour);
    Rectangle1->SetStroke(kToolBarColour, 0);

    // Each entry holds a reference to the form's own pointer field, so the loop below stores each
    // new button straight into CloseBtn, AboutBtn and the rest.
    struct Tool {
        TSpeedButton *&button;
        const char *name;
        int picture;
        QString hint;
        void (TMainForm::*click)(QObject *);
    };
    const Tool tools[] = {
        {CloseBtn, "CloseBtn", mpPower, QStringLiteral("Close the software"), &TMainForm::CloseBtnClick},
        {AboutBtn, "AboutBtn", mpInfo, QStringLiteral("Software information"), &TMainForm::AboutBtnClick},
        {HelpBtn, "HelpBtn", mpHelp, QStringLiteral("Help videos && support"), &TMainForm::HelpBtnClick},
        {FacebookAuthBtn, "FacebookAuthBtn", mpMakerLogo, QStringLiteral("Go to ") + MakerSiteName(),
         &TMainForm::FacebookAuthBtnClick},
    };
    // Buttons go left to right at 50 pixels apiece (x = 0, 50, 100, 150), so the four fill 200 of
    // the 319-pixel strip.
    int x = 0;
    for (const Tool &t : tools) {
        TSpeedButton *b = Place(new TSpeedButton(Rectangle1), t.name, x, 0, 50, 50);
        b->SetPicture(MainImageList->Icon(t.picture), 32);
        b->SetHint(t.hint);
        // The lambda copies the handler's member pointer and the button, and passes the button as
        // the handler's sender.
        On(b, &QToolButton::clicked, this, [this, b, click = t.click] { (this->*click)(b); });
        t.button = b;
        x += 50;
    }
}

void TMainForm::CreateBody()
{
    // The body starts under the tool bar and takes the rest of the height: 551 - 50 = 501 pixels.
    Layout2 = Place(new QWidget(this), "Layout2", 0, kToolBarHeight, kClientWidth,
                    kClientHeight - kToolBarHeight);

    Label4 = MakeLabel(Layout2, "Label4", QStringLiteral("Search phrase:"), 18, 8, 169, 17);
    Search1Edit = Place(new TSearchEdit(Layout2), "Search1Edit", 18, 26, 247, 30);
    // Spelling is checked in the phrase field only.
    Search1Edit->SetSpellCheck(true);
    // Each list button sits to the right of its field: 18 + 247 = 265 leaves a 4-pixel gap before
    // x = 269.
    WordsBtn1 = Place(new TPictureButton(Layout2), "WordsBtn1", 269, 26, 30, 30);

    Label3 = MakeLabel(Layout2, "Label3", QStringLiteral("Website or another search phrase: (optional)"),
                       18, 64, 263, 17);
    Search2Edit = Place(new TSearchEdit(Layout2), "Search2Edit", 18, 83, 247, 30);
    Search2Edit->SetSpellCheck(false);
    TMSFMXButton1 = Place(new TPictureButton(Layout2), "TMSFMXButton1", 269, 83, 30, 30);

    for (TPictureButton *b : {WordsBtn1, TMSFMXButton1}) {
        b->SetPicture(ListPicture(16, Qt::white), 16);
        b->SetPicturePadding(5);
    }
    // The handler takes the key and character by reference, but it gets the lambda's own copies,
    // so a handler that changes them changes only those copies, not the edit's.
    On(Search1Edit, &TSearchEdit::KeyUp, this, [this](quint16 key, QChar keyChar, Qt::KeyboardModifiers shift) {
        Search1EditKeyUp(Search1Edit, key, keyChar, shift);
    });
    On(Search2Edit, &TSearchEdit::KeyUp, this, [this](quint16 key, QChar keyChar, Qt::KeyboardModifiers shift) {
        Search2EditKeyUp(Search2Edit, key, keyChar, shift);
    });
    On(WordsBtn1, &QPushButton::clicked, this, [this] { WordsBtn1Click(WordsBtn1); });
    On(TMSFMXButton1, &QPushButton::clicked, this, [this] { TMSFMXButton1Click(TMSFMXButton1); });

    Label1 = MakeLabel(Layout2, "Label1", QStringLiteral("Post type:"), 18, 128, 81, 17);
    SelectAllCB = Place(new QCheckBox(QStringLiteral("select all"), Layout2), "SelectAllCB", 82, 127, 97, 19);
    // Each toggle ticks or clears every kind at once, through SelectAllCBChange, using the box's
    // new state.
    On(SelectAllCB, &QCheckBox::toggled, this, [this] { SelectAllCBChange(SelectAllCB); });

    SearchTypeGP = Place(new TCheckGroup(Layout2), "SearchTypeGP", 26, 139, 263, 124);
    SearchTypeGP->setFont(VerdanaFont(11));
    // Room above the first row, where a group's caption would stand.
    SearchTypeGP->layout()->setContentsMargins(0, 16, 0, 0);
    // Eight kinds in two columns make four rows.
    SearchTypeGP->SetColumns(2);
    // Each kind's value is its caption in lower case, so "Photos" gives "photos"; SearchBtnClick
    // reads these values into the request, where each becomes the path segment of its search
    // address.
    for (const char *kind : {"Top", "Posts", "People", "Photos", "Pages", "Places", "Videos", "Events"})
        SearchTypeGP->AddItem(QLatin1String(kind), QString::fromLatin1(kind).toLower());
    // The group's top edge runs under the "select all" box: keep the box
    // on top so that all of it takes clicks.
    Label1->raise();
    SelectAllCB->raise();

    Label2 = MakeLabel(Layout2, "Label2", QStringLiteral("Period:"), 18, 275, 81, 17);
    CreatePeriodBox();

    SearchBtn = MakeButton(Layout2, "SearchBtn", QStringLiteral("Search"), false, 16, 438, 284, 41);
    On(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(SearchBtn); });
}

void TMainForm::CreatePeriodBox()
{
    Rectangle2 = Place(new TRectangle(Layout2), "Rectangle2", 16, 294, 284, 131);
    Rectangle2->SetFill(kPeriodBoxFill);
    Rectangle2->SetStroke(kPeriodBoxBorder, 0.2);
    Rectangle2->SetCornerRadius(5);

    // As in CreateToolBar, the reference member lets the loop fill the form's own radio-button
    // fields.
    struct Period {
        QRadioButton *&button;
        const char *name;
        QString text;
        QRect place;
    };
    const Period periods[] = {
        {AnytimeRB, "AnytimeRB", QStringLiteral("Anytime"), {13, 14, 81, 19}},
        {ThisMonthRB, "ThisMonthRB", QStringLiteral("This month"), {85, 14, 97, 19}},
        {ThisYearRB, "ThisYearRB", QStringLiteral("This year"), {191, 14, 97, 19}},
        {LastMonthRB, "LastMonthRB", QStringLiteral("Last month"), {86, 40, 97, 19}},
        {LastYearRB, "LastYearRB", QStringLiteral("Last year"), {191, 40, 97, 19}},
        {CustomRB, "CustomRB", QStringLiteral("Custom time frame:"), {13, 70, 241, 19}},
    };
    for (const Period &p : periods)
        p.button = Place(new QRadioButton(p.text, Rectangle2), p.name, p.place);

    StartDateEdit = Place(new TDateEdit(Rectangle2), "StartDateEdit", 35, 93, 95, 22);
    Label10 = MakeLabel(Rectangle2, "Label10", QStringLiteral("to"), 142, 95, 25, 17);
    EndDateEdit = Place(new TDateEdit(Rectangle2), "EndDateEdit", 167, 93, 95, 22);
    // Both pickers start disabled because Anytime is the starting choice; ApplyPeriodState enables
    // them only while Custom is chosen.
    for (TDateEdit *d : {StartDateEdit, EndDateEdit}) {
        d->SetDate(kPickerStartDate);
        d->setEnabled(false);
    }

    PeriodGroup = new QButtonGroup(this);
    PeriodGroup->setObjectName(QStringLiteral("period"));
    // Exclusive grouping means that checking one period unchecks the one before it, which fires
    // toggled on both buttons.
    PeriodGroup->setExclusive(true);
    for (QRadioButton *rb : {AnytimeRB, ThisMonthRB, LastMonthRB, ThisYearRB, LastYearRB, CustomRB})
        PeriodGroup->addButton(rb);
    // This is checked before the toggled handlers are connected below, so this first choice runs
    // no handler; the pickers were already disabled above to match it.
    AnytimeRB->setChecked(true);

    On(AnytimeRB, &QRadioButton::toggled, this, [this] { AnytimeRBChange(AnytimeRB); });
    // The four fixed periods share one handler; each lambda passes its own button as the sender.
    for (QRadioButton *rb : {ThisMonthRB, LastMonthRB, ThisYearRB, LastYearRB})
        On(rb, &QRadioButton::toggled, this, [this, rb] { RBChange(rb); });
    On(CustomRB, &QRadioButton::toggled, this, [this] { CustomRBChange(CustomRB); });
}

void TMainForm::showEvent(QShowEvent *event)
{
    // Centred on the screen at the first showing; afterwards the window
    // stays where the user put it.
    if (!m_centred && !event->spontaneous()) {
        // The flag is set before moving, so centring happens once; spontaneous shows, which come
        // from the window system rather than from the program, neither centre the window nor set
        // the flag.
        m_centred = true;
        // With no screen the window keeps its place; otherwise its current size is centred in the
        // screen's available area.
        if (const QScreen *s = screen())
            setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
    }
    // The base class's handling runs on every show, whether or not the window was centred.
    TForm::showEvent(event);
}

void TMainForm::CloseBtnClick(QObject *)
{
    Close();
}

void TMainForm::AboutBtnClick(QObject *)
{
    // Does nothing while AboutForm is null.
    if (AboutForm)
        AboutForm->ShowModal();
}

void TMainForm::HelpBtnClick(QObject *)
{
    ShowWebpage(HelpURL);
}

void TMainForm::FacebookAuthBtnClick(QObject *)
{
    ShowWebpage(HarrowfenURL);
}

void TMainForm::SelectAllCBChange(QObject *)
{
    if (SelectAllCB->isChecked())
        SearchTypeGP->CheckAll();
    else
        SearchTypeGP->UnCheckAll();
}

void TMainForm::Search1EditKeyUp(QObject *Sender, quint16 &Key, QChar &, Qt::KeyboardModifiers)
{
    // Return searches whatever modifier keys are held with it.
    if (Key == 13)
        SearchBtnClick(Sender);
}

void TMainForm::Search2EditKeyUp(QObject *Sender, quint16 &Key, QChar &, Qt::KeyboardModifiers)
{
    // Same rule as the phrase field: Return in either field runs the search with the contents of
    // both fields.
    if (Key == 13)
        SearchBtnClick(Sender);
}

void TMainForm::WordsBtn1Click(QObject *)
{
    // Opens the saved list kept under "SEARCH" for the phrase as it now stands; the site button
    // below uses "SITE" with the site field.
    ShowSavedSearchesFor(QStringLiteral("SEARCH"), Search1Edit->Text());
}

void TMainForm::TMSFMXButton1Click(QObject *)
{
    ShowSavedSearchesFor(QStringLiteral("SITE"), Search2Edit->Text());
}

void TMainForm::SearchBtnClick(QObject *)
{
    // The request is built from the widgets so that ComposeSearch works without them; the time
    // comes from the form's replaceable Now clock.
    TSearchRequest request;
    request.Phrase = Search1Edit->Text();
    request.Site = Search2Edit->Text();
    request.Period = SelectedPeriod({.Anytime = AnytimeRB->isChecked(),
                                     .ThisMonth = ThisMonthRB->isChecked(),
                                     .LastMonth = LastMonthRB->isChecked(),
                                     .ThisYear = ThisYearRB->isChecked(),
                                     .LastYear = LastYearRB->isChecked(),
                                     .Custom = CustomRB->isChecked()});
    // Both picker dates are read whatever period is chosen; PeriodValues uses them only for
    // Custom.
    request.CustomStart = StartDateEdit->Date();
    request.CustomEnd = EndDateEdit->Date();
    // Every kind goes in with its tick state, in the group's order, so the addresses come out in
    // that same order.
    const int count = SearchTypeGP->ItemCount();
    for (int i = 0; i < count; ++i)
        request.Kinds.append({SearchTypeGP->ItemValue(i).toString(), SearchTypeGP->GetChecked(i)});

    const TSearchPlan plan = ComposeSearch(request, Now());
    {
        // One search, one error box when its pages cannot be opened.
        const TOpenerBatch search;
        for (const QString &address : plan.Addresses)
            ShowWebpage(address);
    }
    // The batch has already ended with the inner block before this warning box can appear; a plan
    // with an empty phrase and site has no addresses, only the warning.
    if (!plan.Warning.isEmpty())
        ShowWarningMessage(plan.Warning);
}

// The three change handlers of the period box. Each sets the states of the
// whole box from the selection as it stands, so the states hold whichever
// button's change arrives first.
void TMainForm::AnytimeRBChange(QObject *)
{
    ApplyPeriodState();
}

void TMainForm::RBChange(QObject *)
{
    ApplyPeriodState();
}

void TMainForm::CustomRBChange(QObject *)
{
    ApplyPeriodState();
}

// Every control is set from CustomRB alone: with Custom chosen the pickers are on and the four
// fixed periods are off, which leaves Anytime as the only other choice, and choosing Anytime turns
// them back.
void TMainForm::ApplyPeriodState()
{
    const bool custom = CustomRB->isChecked();
    StartDateEdit->setEnabled(custom);
    EndDateEdit->setEnabled(custom);
    for (QRadioButton *rb : {ThisMonthRB, LastMonthRB, ThisYearRB, LastYearRB})
        rb->setEnabled(!custom);
    // Anytime stays enabled in both states, so the user can always leave Custom.
    AnytimeRB->setEnabled(true);
}
