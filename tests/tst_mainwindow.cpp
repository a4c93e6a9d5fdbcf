// The main window through its real controls: the layout against the tables,
// the tool bar, "select all", the Return key in both fields, the period
// controls and searches that reach the opener.
#include "app/AboutFrm.h"
#include "app/fOpen.h"
#include "app/Pictures.h"
#include "main/MainFrm.h"
#include "main/SearchQuery.h"
#include "platform/CheckGroup.h"
#include "platform/Buttons.h"
#include "platform/DateEdit.h"
#include "platform/ImageList.h"
#include "platform/SearchEdit.h"
#include "platform/Shapes.h"
#include "support/ownedform.h"
#include "support/testsupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <memory>

namespace {

// Every expected address starts with this prefix, followed by the kind's value, a slash and the
// query.
const QString kSite = QStringLiteral("https://www.facebook.com/search/");

void Click(QAbstractButton *button)
{
    // Clicks 8 pixels from the left at half the height, a point inside each button this file
    // clicks.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A fresh temporary home, opener recorder and dialog script are set up for each test
        // before the form is created the way the application creates it.
        m_home = std::make_unique<TempHome>();
        m_opener = std::make_unique<RecordingOpener>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_form = CreateFormLikeApplication(MainForm);
        // The fixed clock makes the period results the same whatever day the tests run.
        m_form->Now = [] { return QDateTime(QDate(2024, 3, 14), QTime(10, 0)); };
        m_form->show();
        // Geometry, childAt and click checks need the window really on screen, not just flagged
        // visible.
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }
    void cleanup()
    {
        // The form goes first, then the helpers in the reverse order of init.
        delete m_form;
        // MainForm and m_form point to the same form, so both are cleared once it is deleted.
        MainForm = m_form = nullptr;
        m_dialogs.reset();
        m_opener.reset();
        m_home.reset();
    }

    // Positions within the parent and sizes, as the layout tables give them.
    void layoutGeometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        // Each row gives a widget's object name, the object name of its expected parent, and its
        // rectangle in that parent's coordinates.
        const struct { const char *name, *parent; int x, y, w, h; } rows[] = {
            {"Layout1", "MainForm", 0, 0, 319, 50},
            {"Rectangle1", "Layout1", 0, 0, 319, 50},
            {"CloseBtn", "Rectangle1", 0, 0, 50, 50},
            {"AboutBtn", "Rectangle1", 50, 0, 50, 50},
            {"HelpBtn", "Rectangle1", 100, 0, 50, 50},
            {"FacebookAuthBtn", "Rectangle1", 150, 0, 50, 50},
            {"Layout2", "MainForm", 0, 50, 319, 501},
            {"Label4", "Layout2", 18, 8, 169, 17},
            {"Search1Edit", "Layout2", 18, 26, 247, 30},
            {"WordsBtn1", "Layout2", 269, 26, 30, 30},
            {"Label3", "Layout2", 18, 64, 263, 17},
            {"Search2Edit", "Layout2", 18, 83, 247, 30},
            {"TMSFMXButton1", "Layout2", 269, 83, 30, 30},
            {"Label1", "Layout2", 18, 128, 81, 17},
            {"SelectAllCB", "Layout2", 82, 127, 97, 19},
            {"SearchTypeGP", "Layout2", 26, 139, 263, 124},
            {"Label2", "Layout2", 18, 275, 81, 17},
            {"Rectangle2", "Layout2", 16, 294, 284, 131},
            {"SearchBtn", "Layout2", 16, 438, 284, 41},
            {"AnytimeRB", "Rectangle2", 13, 14, 81, 19},
            {"ThisMonthRB", "Rectangle2", 85, 14, 97, 19},
            {"ThisYearRB", "Rectangle2", 191, 14, 97, 19},
            {"LastMonthRB", "Rectangle2", 86, 40, 97, 19},
            {"LastYearRB", "Rectangle2", 191, 40, 97, 19},
            {"CustomRB", "Rectangle2", 13, 70, 241, 19},
            {"StartDateEdit", "Rectangle2", 35, 93, 95, 22},
            {"Label10", "Rectangle2", 142, 95, 25, 17},
            {"EndDateEdit", "Rectangle2", 167, 93, 95, 22},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.parent)
                                  << QRect(r.x, r.y, r.w, r.h);
    }
    void layoutGeometry()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        auto *w = m_form->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Each listed widget must be shown, not merely present in the tree.
        QVERIFY(w->isVisible());
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
    }

    void windowIsFixedAndCentred()
    {
        // Minimum and maximum equal to the size keep the window at one fixed size.
        QCOMPARE(m_form->size(), QSize(319, 551));
        QCOMPARE(m_form->minimumSize(), QSize(319, 551));
        QCOMPARE(m_form->maximumSize(), QSize(319, 551));
        const QRect screen = m_form->screen()->availableGeometry();
        // One pixel of slack allows for rounding when the free screen area and the window differ
        // by an odd amount.
        QVERIFY(qAbs(m_form->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(m_form->geometry().center().y() - screen.center().y()) <= 1);
        // Only the first showing centres it.
        m_form->hide();
        // The position set after hiding must survive the next show.
        m_form->move(screen.topLeft() + QPoint(5, 7));
        m_form->show();
        QCOMPARE(m_form->pos(), screen.topLeft() + QPoint(5, 7));
    }

    void laidOutTextsAndStates()
    {
        const auto text = [this](const char *name) {
            auto *w = m_form->findChild<QWidget *>(QLatin1String(name));
            if (auto *l = qobject_cast<QLabel *>(w))
                return l->text();
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                return b->text();
            // Anything other than a label or button, including a missing widget, yields "?" so the
            // comparison fails instead of crashing.
            return QStringLiteral("?");
        };
        QCOMPARE(text("Label4"), QStringLiteral("Search phrase:"));
        QCOMPARE(text("Label3"), QStringLiteral("Website or another search phrase: (optional)"));
        QCOMPARE(text("Label1"), QStringLiteral("Post type:"));
        QCOMPARE(text("SelectAllCB"), QStringLiteral("select all"));
        QCOMPARE(text("Label2"), QStringLiteral("Period:"));
        QCOMPARE(text("SearchBtn"), QStringLiteral("Search"));
        QCOMPARE(text("AnytimeRB"), QStringLiteral("Anytime"));
        QCOMPARE(text("ThisMonthRB"), QStringLiteral("This month"));
        QCOMPARE(text("LastMonthRB"), QStringLiteral("Last month"));
        QCOMPARE(text("ThisYearRB"), QStringLiteral("This year"));
        QCOMPARE(text("LastYearRB"), QStringLiteral("Last year"));
        QCOMPARE(text("CustomRB"), QStringLiteral("Custom time frame:"));
        QCOMPARE(text("Label10"), QStringLiteral("to"));
        // Every label in the window, named or not, must use 11-pixel Verdana.
        for (QLabel *l : m_form->findChildren<QLabel *>()) {
            QCOMPARE(l->font().family(), QStringLiteral("Verdana"));
            QCOMPARE(l->font().pixelSize(), 11);
        }

        QVERIFY(m_form->Search1Edit->Text().isEmpty());
        QVERIFY(m_form->Search2Edit->Text().isEmpty());
        QVERIFY(m_form->Search1Edit->SpellCheck());
        QVERIFY(!m_form->Search2Edit->SpellCheck());
        QVERIFY(!m_form->SelectAllCB->isChecked());
        QVERIFY(m_form->AnytimeRB->isChecked());
        // Both date pickers start on the same date and are disabled, because Anytime is the
        // selected period.
        for (TDateEdit *d : {m_form->StartDateEdit, m_form->EndDateEdit}) {
            QCOMPARE(d->Date(), QDate(2019, 9, 11));
            QVERIFY(!d->isEnabled());
        }
        // PeriodGroup ties the six period buttons together and keeps only one of them checked.
        QCOMPARE(m_form->PeriodGroup->objectName(), QStringLiteral("period"));
        QCOMPARE(m_form->PeriodGroup->buttons().size(), 6);
        QVERIFY(m_form->PeriodGroup->exclusive());

        // Colours are compared as ARGB, with the top byte for full opacity.
        QCOMPARE(m_form->Rectangle1->Fill().rgba(), 0xFFD0CEC8u);
        QCOMPARE(m_form->Rectangle2->Fill().rgba(), 0xFFDFDED9u);
        QCOMPARE(m_form->Rectangle2->StrokeWidth(), 0.2);
    }

    // Two columns of four, the first filled before the second.
    void resultKindsInTwoColumns()
    {
        const QStringList texts{"Top", "Posts", "People", "Photos", "Pages", "Places", "Videos", "Events"};
        TCheckGroup *gp = m_form->SearchTypeGP;
        QCOMPARE(gp->ItemCount(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(gp->ItemText(i), texts[i]);
            // Each value is the item's text in lower case; the searches below put it into the
            // address.
            QCOMPARE(gp->ItemValue(i).toString(), texts[i].toLower());
            QVERIFY(!gp->GetChecked(i));
            QCOMPARE(gp->CheckBox(i)->text(), texts[i]);
            QCOMPARE(gp->CheckBox(i)->font().family(), QStringLiteral("Verdana"));
            const QRect r = gp->CheckBox(i)->geometry();
            // Items 0-3 share item 0's x and items 4-7 share item 4's; item i sits in the row of
            // item i % 4, so item 5 lines up with item 1.
            const QRect first = gp->CheckBox(i < 4 ? 0 : 4)->geometry();
            QCOMPARE(r.x(), first.x());
            QCOMPARE(r.y(), gp->CheckBox(i % 4)->geometry().y());
            if (i % 4)
                QVERIFY(r.y() > gp->CheckBox(i - 1)->geometry().bottom());
            // No box may be clipped by the group's own rectangle.
            QVERIFY(gp->rect().contains(r));
        }
        // The second column starts at or past the right edge of the first.
        QVERIFY(gp->CheckBox(4)->x() >= gp->CheckBox(0)->geometry().right());
        // All of the "select all" box takes clicks, also where the group's
        // top edge runs under it.
        const QPoint lowEdge = m_form->SelectAllCB->mapTo(m_form, QPoint(5, m_form->SelectAllCB->height() - 2));
        // The point two pixels above the box's bottom must hit the box itself, not the group
        // beneath it.
        QCOMPARE(m_form->childAt(lowEdge), m_form->SelectAllCB);
    }

    void toolBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("hint");
        QTest::newRow("close") << "CloseBtn" << 7 << "Close the software";
        QTest::newRow("about") << "AboutBtn" << 0 << "Software information";
        QTest::newRow("help") << "HelpBtn" << 5 << "Help videos && support";
        // The picture value is an index into MainImageList.
        QTest::newRow("maker") << "FacebookAuthBtn" << 14 << "Go to harrowfen.com";
    }
    void toolBar()
    {
        QFETCH(QString, name);
        QFETCH(int, picture);
        QFETCH(QString, hint);
        auto *b = m_form->findChild<TSpeedButton *>(name);
        QVERIFY(b);
        QCOMPARE(b->Hint(), hint);
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Equal cache keys tie the button's icon to the image list entry at that index.
        QCOMPARE(b->icon().cacheKey(), m_form->MainImageList->Icon(picture).cacheKey());
        // The icon must also render a real pixmap at 32 pixels.
        QVERIFY(!b->icon().pixmap(32).isNull());
    }

    void imageLists()
    {
        // The main list holds 15 pictures and the small list 35.
        QCOMPARE(m_form->MainImageList->Count(), 15);
        QCOMPARE(m_form->SmallImageList->Count(), 35);
        // Each named small picture must produce a non-null image at 16 pixels.
        for (int i : {spSave, spDelete, spDefaults, spClear, spFolder, spCopy}) {
            const QImage img = m_form->SmallImageList->Icon(i).pixmap(16).toImage();
            QVERIFY(!img.isNull());
            QVERIFY2(img != QImage(img.size(), img.format()), "picture drawn");
        }
    }

    void styleBooks()
    {
        // A form made only through CreateComponents reports WinStyleBook, while the one created in
        // init reports MacStyleBook; both stylesheets carry the same accent colour.
        TMainForm fresh;
        fresh.CreateComponents();
        QCOMPARE(fresh.StyleBook(), QStringLiteral("WinStyleBook"));
        QVERIFY(fresh.styleSheet().contains(QLatin1String("#7B52C4")));
        QCOMPARE(m_form->StyleBook(), QStringLiteral("MacStyleBook"));
        QVERIFY(m_form->styleSheet().contains(QLatin1String("#7B52C4")));
    }

    void toolBarButtonsOpenPages()
    {
        Click(m_form->HelpBtn);
        Click(m_form->FacebookAuthBtn);
        // Each tool bar button hands its page to the opener, in click order.
        QCOMPARE(m_opener->Arguments(), (QStringList{QStringLiteral("https://www.harrowfen.com/apps/quellbrook/help.php"),
                                                      QStringLiteral("https://www.harrowfen.com/")}));
    }

    void aboutShowsTheAboutBoxModally()
    {
        // OwnedForm creates the about form into the AboutForm global for this test and releases it
        // when the scope ends.
        const OwnedForm<TAboutForm> about(AboutForm);
        bool wasModal = false;
        // The click returns only after the modal loop ends, so the modality check and the close
        // are queued to run inside that loop.
        QTimer::singleShot(0, [&] {
            wasModal = AboutForm->isVisible() && AboutForm->IsModal();
            AboutForm->SetModalResult(mrOk);
        });
        Click(m_form->AboutBtn);
        QVERIFY(wasModal);
        QVERIFY(!AboutForm->isVisible());
    }

    void ownedWindowGoesWhenTheTestLeavesEarly()
    {
        // A failed comparison returns from the test at once: the window it
        // owned is released and its global cleared all the same.
        QPointer<TAboutForm> made;
        // The early return inside the lambda takes the place of a failed comparison leaving the
        // test.
        [&] {
            const OwnedForm<TAboutForm> about(AboutForm);
            made = AboutForm;
            if (AboutForm)
                return;
            QFAIL("not made");
        }();
        // A null QPointer shows the form was actually deleted, not just hidden.
        QVERIFY(made.isNull());
        QVERIFY(!AboutForm);
    }

    void closeButtonClosesTheWindow()
    {
        // The close button must hide the main window.
        Click(m_form->CloseBtn);
        QVERIFY(!m_form->isVisible());
    }

    void selectAllBothWays()
    {
        TCheckGroup *gp = m_form->SearchTypeGP;
        const auto ticked = [gp] {
            QList<bool> t;
            for (int i = 0; i < gp->ItemCount(); ++i)
                t << gp->GetChecked(i);
            return t;
        };
        // Two kinds are ticked by hand first, so "select all" has to tick the rest rather than
        // toggle every kind.
        Click(gp->CheckBox(0));
        Click(gp->CheckBox(5));
        Click(m_form->SelectAllCB);
        QCOMPARE(ticked(), QList<bool>(8, true));
        // Unticking single kinds leaves the box ticked...
        Click(gp->CheckBox(2));
        Click(gp->CheckBox(7));
        QVERIFY(m_form->SelectAllCB->isChecked());
        // ...and one click on it then unticks every kind, "Top" included.
        Click(m_form->SelectAllCB);
        QCOMPARE(ticked(), QList<bool>(8, false));
        // Ticking every kind by hand does not tick the box.
        for (int i = 0; i < 8; ++i)
            Click(gp->CheckBox(i));
        QVERIFY(!m_form->SelectAllCB->isChecked());
    }

    void returnKey_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("searches");
        // Return, or keypad Enter, starts the search in either field whatever the modifiers; Tab,
        // Backtab and letters do not.
        QTest::newRow("Return in phrase field") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Return in phrase field") << 1 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Return in site field") << 2 << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Alt+Return in site field") << 2 << int(Qt::Key_Return)
                                                       << int(Qt::ControlModifier | Qt::AltModifier) << true;
        QTest::newRow("keypad Enter in site field") << 2 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Tab in phrase field") << 1 << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+Tab in site field") << 2 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
        QTest::newRow("letter in phrase field") << 1 << int(Qt::Key_M) << int(Qt::NoModifier) << false;
    }
    void returnKey()
    {
        QFETCH(int, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, searches);
        // A phrase and one kind are set directly, so any search that starts has valid input and
        // goes straight to the opener.
        m_form->Search1Edit->SetText(QStringLiteral("red shoes"));
        m_form->SearchTypeGP->SetChecked(0, true);
        TSearchEdit *edit = field == 1 ? m_form->Search1Edit : m_form->Search2Edit;
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The blank in the phrase becomes '+' in the query.
        const QStringList expected = searches ? QStringList{kSite + QStringLiteral("top/?q=red+shoes")} : QStringList{};
        QCOMPARE(m_opener->Arguments(), expected);
        QVERIFY(m_dialogs->Messages().isEmpty());
    }

    void returnWithBothFieldsBlankWarns_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("phrase field") << 1;
        QTest::newRow("site field") << 2;
    }
    void returnWithBothFieldsBlankWarns()
    {
        QFETCH(int, field);
        TSearchEdit *edit = field == 1 ? m_form->Search1Edit : m_form->Search2Edit;
        // The phrase holds only blanks and the site field stays empty, so both count as blank.
        m_form->Search1Edit->SetText(QStringLiteral(" \t "));
        QTest::keyClick(edit, Qt::Key_Return);
        const QStringList once{QStringLiteral("Enter a search phrase")};
        QCOMPARE(m_dialogs->Messages(), once);
        // The Return that closes the warning box is released over the
        // field; the box does not come back.
        QTest::keyRelease(edit, Qt::Key_Return);
        QCOMPARE(m_dialogs->Messages(), once);
        // The warning stops the search before any page is handed to the opener.
        QVERIFY(m_opener->Calls().isEmpty());
    }

    void noKindTickedWarns()
    {
        // A site term and a period are set but no kind is ticked: the warning shows and nothing
        // opens.
        m_form->Search2Edit->SetText(QStringLiteral("handmade"));
        Click(m_form->ThisYearRB);
        Click(m_form->SearchBtn);
        QCOMPARE(m_dialogs->Messages(), QStringList{QStringLiteral("Select a post type to search")});
        QVERIFY(m_opener->Calls().isEmpty());
    }

    // Typed into the real fields, every kind ticked, "This month" on the
    // window's clock: eight addresses in item order, each handed whole.
    void allKindsInItemOrder()
    {
        // The outer blanks of the phrase are dropped, the two fields are joined with '+', and '&',
        // '#' and '%' are percent-encoded, as the tail shows.
        QTest::keyClicks(m_form->Search1Edit, QStringLiteral(" red shoes "));
        QTest::keyClicks(m_form->Search2Edit, QStringLiteral("a&b #1 100%"));
        Click(m_form->SelectAllCB);
        Click(m_form->ThisMonthRB);
        Click(m_form->SearchBtn);
        // TPeriodValues lists start year, month and day, then end year, month and day; this month
        // runs from day 1 to day 31 of the clock's month.
        const QString tail = QStringLiteral("/?q=red+shoes+a%26b+%231+100%25")
            + FilterParameter(TPeriodValues{2024, 3, 1, 2024, 3, 31});
        QStringList expected;
        for (const char *v : {"top", "posts", "people", "photos", "pages", "places", "videos", "events"})
            expected << kSite + QLatin1String(v) + tail;
        QCOMPARE(m_opener->Arguments(), expected);
        QVERIFY(m_dialogs->Messages().isEmpty());
    }

    // An opener that stays in the foreground (xdg-open turned browser) does
    // not freeze the window: the search returns at once, the loop runs, and
    // the pages go to the opener one after another, in item order.
    void searchDoesNotWaitForTheOpener()
    {
        // The wait limit is raised so holding back the opener cannot run into it; the old value is
        // put back at the end.
        const int oldLimit = TMisc::WaitLimitMs;
        TMisc::WaitLimitMs = 60000;
        GatedOpener gated;
        m_form->Search1Edit->SetText(QStringLiteral("x"));
        // Items 0, 1 and 3 are the top, posts and photos kinds.
        for (int i : {0, 1, 3})
            m_form->SearchTypeGP->SetChecked(i, true);
        // A 10 ms timer counts event loop turns while the first page is held open.
        QTimer tick;
        QSignalSpy ticks(&tick, &QTimer::timeout);
        tick.start(10);
        Click(m_form->SearchBtn);
        QTRY_COMPARE(gated.Log(), QStringList{"start " + kSite + "top/?q=x"});
        QTRY_VERIFY(ticks.size() >= 3);
        // At least three ticks have passed and still only the first page has started, so the later
        // pages are waiting behind it.
        QCOMPARE(gated.Log().size(), 1);

        // Once released, each page ends before the next one starts.
        gated.Release();
        QStringList expected;
        for (const char *v : {"top", "posts", "photos"})
            expected << "start " + kSite + v + "/?q=x" << "end " + kSite + v + "/?q=x";
        QTRY_COMPARE(gated.Log(), expected);
        QVERIFY(m_dialogs->Messages().isEmpty());
        TMisc::WaitLimitMs = oldLimit;
    }

    // When the opener cannot be started the user hears of it once per
    // search, however many kinds are ticked. Two fields of 30 000 CJK
    // characters make an address over the system's limit for one argument;
    // one such field still fits.
    void openerFailureIsReportedOncePerSearch_data()
    {
        QTest::addColumn<int>("phraseLength");
        QTest::addColumn<int>("siteLength");
        QTest::addColumn<bool>("openerOnPath");
        QTest::addColumn<int>("error");     // 0: the pages open
        QTest::newRow("one long field opens") << 30000 << 0 << true << 0;
        QTest::newRow("two long fields") << 30000 << 30000 << true << E2BIG;
        QTest::newRow("no opener") << 1 << 0 << false << ENOENT;
    }
    void openerFailureIsReportedOncePerSearch()
    {
        QFETCH(int, phraseLength);
        QFETCH(int, siteLength);
        QFETCH(bool, openerOnPath);
        QFETCH(int, error);
        // An empty temporary directory used as PATH hides the opener program for the no-opener
        // row.
        QTemporaryDir emptyDir;
        const QByteArray oldPath = qgetenv("PATH");
        if (!openerOnPath)
            qputenv("PATH", emptyDir.path().toLocal8Bit());
        m_form->Search1Edit->SetText(QString(phraseLength, QChar(0x6F22)));
        m_form->Search2Edit->SetText(QString(siteLength, QChar(0x5B57)));
        Click(m_form->SelectAllCB);
        // Two searches in a row show the number of boxes growing by exactly one per search, though
        // eight kinds are ticked.
        for (int search = 1; search <= 2; ++search) {
            Click(m_form->SearchBtn);
            // Queued openings must finish before the dialogs are counted.
            QVERIFY(WaitForOpenerQueue());
            // QStringList(n, s) repeats the message n times: once after the first search, twice
            // after the second.
            const QStringList boxes = error ? QStringList(search, OpenerFailureMessage(error)) : QStringList{};
            QCOMPARE(m_dialogs->Messages(), boxes);
            for (const ScriptedDialogs::Shown &shown : m_dialogs->Log)
                QCOMPARE(shown.Type, TMsgDlgType::mtError);
        }
        qputenv("PATH", oldPath);
        // On success, eight kinds over two searches make 16 calls; on failure none are recorded.
        QCOMPARE(m_opener->Calls().size(), error ? 0 : 16);
    }

    void customWithUntouchedPickersIsThatOneDay()
    {
        m_form->Search1Edit->SetText(QStringLiteral("x"));
        m_form->SearchTypeGP->SetChecked(1, true);
        // The pickers keep their initial date, so the custom period starts and ends on that same
        // day.
        Click(m_form->CustomRB);
        Click(m_form->SearchBtn);
        QCOMPARE(m_opener->Arguments(),
                 QStringList{kSite + QStringLiteral("posts/?q=x") + FilterParameter(TPeriodValues{2019, 9, 11, 2019, 9, 11})});
    }

    // Each period button, clicked in the window, reaches the search as its
    // own period (the window's clock says 14 March 2024; the pickers hold
    // other dates, which only the custom period takes).
    void eachPeriodButtonGivesItsPeriod_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("filter");
        QTest::newRow("anytime") << "AnytimeRB" << QString();
        QTest::newRow("this month") << "ThisMonthRB" << FilterParameter(TPeriodValues{2024, 3, 1, 2024, 3, 31});
        // Last month ends on day 29 because the clock's year is a leap year.
        QTest::newRow("last month") << "LastMonthRB" << FilterParameter(TPeriodValues{2024, 2, 1, 2024, 2, 29});
        // This year ends on the clock's own day, not on the last day of the year.
        QTest::newRow("this year") << "ThisYearRB" << FilterParameter(TPeriodValues{2024, 1, 1, 2024, 3, 14});
        QTest::newRow("last year") << "LastYearRB" << FilterParameter(TPeriodValues{2023, 1, 1, 2023, 12, 31});
        // Custom takes the pickers' dates as they stand, even with the start after the end.
        QTest::newRow("custom") << "CustomRB" << FilterParameter(TPeriodValues{2024, 12, 25, 2024, 10, 5});
    }
    void eachPeriodButtonGivesItsPeriod()
    {
        QFETCH(QString, button);
        QFETCH(QString, filter);
        m_form->Search1Edit->SetText(QStringLiteral("x"));
        m_form->SearchTypeGP->SetChecked(0, true);
        m_form->StartDateEdit->SetDate(QDate(2024, 12, 25));
        m_form->EndDateEdit->SetDate(QDate(2024, 10, 5));
        Click(m_form->findChild<QRadioButton *>(button));
        Click(m_form->SearchBtn);
        QCOMPARE(m_opener->Arguments(), QStringList{kSite + QStringLiteral("top/?q=x") + filter});
        QVERIFY(m_dialogs->Messages().isEmpty());
    }

    // After each click the states of the period box follow the selection.
    void periodControlSequences_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::newRow("this month, custom, anytime") << QStringList{"ThisMonthRB", "CustomRB", "AnytimeRB"};
        QTest::newRow("anytime, last year") << QStringList{"AnytimeRB", "LastYearRB"};
        QTest::newRow("presets in turn, then custom") << QStringList{"LastMonthRB", "ThisYearRB", "LastYearRB", "CustomRB"};
        // ThisMonthRB is disabled while Custom is selected, so that click must leave the selection
        // alone.
        QTest::newRow("custom, disabled preset, anytime") << QStringList{"CustomRB", "ThisMonthRB", "AnytimeRB", "ThisMonthRB"};
    }
    void periodControlSequences()
    {
        QFETCH(QStringList, clicks);
        QString selected = QStringLiteral("AnytimeRB");
        for (const QString &name : clicks) {
            auto *rb = m_form->findChild<QRadioButton *>(name);
            // A disabled button ignores the click, so the expected selection moves only when the
            // button was enabled beforehand.
            const bool clickable = rb->isEnabled();
            Click(rb);
            if (clickable)
                selected = name;
            QVERIFY2(m_form->findChild<QRadioButton *>(selected)->isChecked(), qPrintable(name));
            VerifyPeriodState();
        }
    }

    // The states hold whichever of the two change events comes first.
    void periodStateInEitherEventOrder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("gainerFirst");
        for (bool gainerFirst : {false, true}) {
            const char *order = gainerFirst ? "gainer first" : "loser first";
            QTest::addRow("anytime to custom, %s", order) << "AnytimeRB" << "CustomRB" << gainerFirst;
            QTest::addRow("custom to anytime, %s", order) << "CustomRB" << "AnytimeRB" << gainerFirst;
            QTest::addRow("this month to custom, %s", order) << "ThisMonthRB" << "CustomRB" << gainerFirst;
            QTest::addRow("custom to last year, %s", order) << "CustomRB" << "LastYearRB" << gainerFirst;
            QTest::addRow("last month to anytime, %s", order) << "LastMonthRB" << "AnytimeRB" << gainerFirst;
            QTest::addRow("anytime to this month, %s", order) << "AnytimeRB" << "ThisMonthRB" << gainerFirst;
        }
    }
    void periodStateInEitherEventOrder()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, gainerFirst);
        auto *a = m_form->findChild<QRadioButton *>(from);
        auto *b = m_form->findChild<QRadioButton *>(to);
        // With exclusivity off, the two buttons change one at a time, so each toggle event fires
        // on its own in the chosen order.
        m_form->PeriodGroup->setExclusive(false);
        for (QAbstractButton *rb : m_form->PeriodGroup->buttons())
            rb->setChecked(rb == a);
        if (gainerFirst) {
            b->setChecked(true);
            a->setChecked(false);
        } else {
            a->setChecked(false);
            b->setChecked(true);
        }
        // Exclusivity is restored before the check, so the group behaves as normal afterwards.
        m_form->PeriodGroup->setExclusive(true);
        VerifyPeriodState();
    }

private:
    // The rule after any period change: both date pickers are enabled exactly when Custom is
    // checked, the four presets exactly when it is not, and Anytime always.
    void VerifyPeriodState()
    {
        const bool custom = m_form->CustomRB->isChecked();
        QCOMPARE(m_form->StartDateEdit->isEnabled(), custom);
        QCOMPARE(m_form->EndDateEdit->isEnabled(), custom);
        for (QRadioButton *rb : {m_form->ThisMonthRB, m_form->LastMonthRB, m_form->ThisYearRB, m_form->LastYearRB})
            QCOMPARE(rb->isEnabled(), !custom);
        QVERIFY(m_form->AnytimeRB->isEnabled());
    }

    // The helpers are created in init and released in cleanup, so each test gets new ones.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<RecordingOpener> m_opener;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // The form is deleted by hand in cleanup, together with clearing the MainForm global that
    // points to it.
    TMainForm *m_form = nullptr;
};

// Provides main() and runs each private slot as a test, fed by the rows of its _data slot when it
// has one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
