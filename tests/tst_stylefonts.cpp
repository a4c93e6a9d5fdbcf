// Fonts as the windows draw them: a control whose layout names "Verdana" 11
// keeps that font once the window's style book is applied, in both style
// books; the buttons that name no font keep the style's own.
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/CheckGroup.h"
#include "saved/DataFrm.h"
#include "savedsession.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QTest>

namespace {

// Every window of the program, made in the program's order after the main
// window has taken the given style book; the other windows copy it from
// there as they do at start-up.
class AllWindows {
public:
    explicit AllWindows(const QString &styleBook)
    {
        MainForm->SetStyleBook(styleBook);
        Saved.Create();
        CreateFormLikeApplication(VersionForm);
        CreateFormLikeApplication(AboutForm);
    }
    ~AllWindows()
    {
        delete AboutForm;
        AboutForm = nullptr;
        delete VersionForm;
        VersionForm = nullptr;
    }
    TForm *Window(const QString &name) const
    {
        if (name == QLatin1String("main"))
            return MainForm;
        if (name == QLatin1String("saved"))
            return DataForm;
        if (name == QLatin1String("notice"))
            return VersionForm;
        return AboutForm;
    }

    Session Saved;
};

// The font a control is drawn with once its window's style sheet has
// polished it.
QFont EffectiveFont(QWidget *w)
{
    w->window()->ensurePolished();
    w->ensurePolished();
    return w->font();
}

} // namespace

class TestStyleFonts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namedFontSurvivesTheStyleBook_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        const struct {
            const char *window;
            QStringList controls;
        } named[] = {
            {"main", {"Label1", "Label2", "Label3", "Label4", "Label10", "SearchTypeGP item 0", "SearchTypeGP item 7"}},
            {"saved", {"Label1", "Label2", "Label3", "Label30", "AddWordBtn", "FileBtn", "SearchBtn",
                       "TotalGroupsLabel", "TotalSavedLabel"}},
            {"notice", {"InstalledLabel", "AvailableLabel", "Button1"}},
            {"about", {"VersionLabel", "Label1"}},
        };
        for (const char *book : {"MacStyleBook", "WinStyleBook"})
            for (const auto &w : named)
                for (const QString &c : w.controls)
                    QTest::addRow("%s %s %s", book, w.window, qPrintable(c)) << QString::fromLatin1(book) << QString::fromLatin1(w.window) << c;
    }
    void namedFontSurvivesTheStyleBook()
    {
        QFETCH(QString, book);
        QFETCH(QString, window);
        QFETCH(QString, control);
        AllWindows all(book);
        TForm *form = all.Window(window);
        QWidget *w = nullptr;
        if (control.startsWith(QLatin1String("SearchTypeGP item ")))
            w = MainForm->SearchTypeGP->CheckBox(control.section(QLatin1Char(' '), 2).toInt());
        else
            w = form->findChild<QWidget *>(control);
        QVERIFY2(w, qPrintable(control));

        const QFont f = EffectiveFont(w);
        QCOMPARE(f.family(), QStringLiteral("Verdana"));
        QCOMPARE(f.pixelSize(), 11);
        QCOMPARE(QFontInfo(f).pixelSize(), 11);
        QCOMPARE(f.bold(), false);
        QCOMPARE(f.italic(), false);
    }

    // Buttons whose layout names no font look like the style's buttons,
    // also where another window has a button of the same name.
    void otherButtonsKeepTheStyleFont_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        for (const char *b : {"MacStyleBook", "WinStyleBook"}) {
            const QString book = QString::fromLatin1(b);
            QTest::addRow("%s main SearchBtn", b) << book << "main" << "SearchBtn";
            QTest::addRow("%s saved OkBtn", b) << book << "saved" << "OkBtn";
            QTest::addRow("%s saved CloseBtn", b) << book << "saved" << "CloseBtn";
        }
    }
    void otherButtonsKeepTheStyleFont()
    {
        QFETCH(QString, book);
        QFETCH(QString, window);
        QFETCH(QString, control);
        AllWindows all(book);
        TForm *form = all.Window(window);
        QWidget *w = form->findChild<QWidget *>(control);
        QVERIFY2(w, qPrintable(control));
        const QFont f = EffectiveFont(w);
        QVERIFY2(f.bold(), qPrintable(f.toString()));
        QVERIFY2(QFontInfo(f).pixelSize() != 11, qPrintable(f.toString()));
    }
};

QTEST_MAIN(TestStyleFonts)
#include "tst_stylefonts.moc"
