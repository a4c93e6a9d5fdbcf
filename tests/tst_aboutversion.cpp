// The about box and the new-version notice: centring over the main window,
// their texts, buttons and links, and the download link that ends the program.
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/HTMLText.h"
#include "support/smallwindows.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

QString HrefOf(const THTMLText *text)
{
    // The first href in the markup is taken; with none the result is empty, so the https check
    // below fails and prints the markup.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(text->Text());
    return m.hasMatch() ? m.captured(1) : QString();
}

// A click as the user makes it: through the window system, on a shown window.
void ClickAt(QWidget *widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::KeyboardModifiers(), pos);
}

} // namespace

class TestAboutVersion : public QObject {
    Q_OBJECT
    TempHome m_home;

private Q_SLOTS:
    void initTestCase()
    {
        InitSharedState(m_home.Path());
        QCOMPARE(SOFTVERSION, QStringLiteral("2.0.0.7"));
    }

    // Each test gets new windows, and cleanup resets the application object, so a terminate or a
    // moved window does not carry over into the next test.
    void init() { MakeMainAndSmallWindows(); }

    void cleanup()
    {
        FreeMainAndSmallWindows();
        Application.Reset();
    }

    void aboutBoxCentresThenTakesItsSize_data()
    {
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<int>("showings");
        QTest::addColumn<QPoint>("expected");
        // Later showings centre on 340 x 521: for 100,50,800,600 the left is 100+400-170 = 330 and
        // the top is 50+300-260 = 90; the first showing lands elsewhere because it uses the
        // laid-out size.
        QTest::newRow("first showing, laid-out size") << QRect(100, 50, 800, 600) << 1 << QPoint(331, 88);
        QTest::newRow("later showing, 340 x 521") << QRect(100, 50, 800, 600) << 2 << QPoint(330, 90);
        QTest::newRow("odd width: half of 801 is 400") << QRect(100, 50, 801, 600) << 2 << QPoint(330, 90);
        // A window with a negative left edge and one low on the screen is not pushed back:
        // -20+500-170 = 310 and 700+150-260 = 590.
        QTest::newRow("moved, no screen bounds") << QRect(-20, 700, 1000, 301) << 2 << QPoint(310, 590);
    }
    void aboutBoxCentresThenTakesItsSize()
    {
        QFETCH(QRect, mainWindow);
        QFETCH(int, showings);
        QFETCH(QPoint, expected);
        MainForm->SetBounds(100, 50, 800, 600);
        // Earlier showings happen at fixed bounds, so the measured showing is the requested one.
        for (int i = 1; i < showings; ++i) {
            AboutForm->Show();
            AboutForm->hide();
        }
        // The row's rectangle is set only after the earlier showings, and the next check proves
        // SetBounds kept it exactly, negative edge included.
        MainForm->SetBounds(mainWindow.x(), mainWindow.y(), mainWindow.width(), mainWindow.height());
        QCOMPARE(QRect(MainForm->Left(), MainForm->Top(), MainForm->Width(), MainForm->Height()), mainWindow);
        AboutForm->Show();
        QCOMPARE(QPoint(AboutForm->Left(), AboutForm->Top()), expected);
        QCOMPARE(QSize(AboutForm->Width(), AboutForm->Height()), QSize(340, 521));
        QCOMPARE(AboutForm->VersionLabel->text(), QStringLiteral("Version: 2.0.0.7"));
    }

    void aboutBoxButtonsAndLinks()
    {
        RecordingOpener opener;
        MainForm->SetBounds(100, 50, 800, 600);
        AboutForm->Show();
        QCOMPARE(AboutForm->Image1->pixmap().size(), QSize(305, 269));   // 400 x 354 fitted

        // Button1 opens ResourcesURL first; each link click then appends its own href, so the
        // recorded list must match in order.
        ClickAt(AboutForm->Button1, QPoint(10, 10));
        QStringList expected{ResourcesURL};
        const QList<THTMLText *> links{AboutForm->TMSFMXHTMLText2, AboutForm->TMSFMXHTMLText3,
                                       AboutForm->TMSFMXHTMLText4, AboutForm->TMSFMXHTMLText5,
                                       AboutForm->TMSFMXHTMLText7};
        for (THTMLText *link : links) {
            QVERIFY2(HrefOf(link).startsWith(QStringLiteral("https://")), qPrintable(link->Text()));
            ClickAt(link, QPoint(4, 6));          // on the anchor's first letters
            expected << HrefOf(link);
        }
        // Beside the anchor, below its one line: nothing.
        ClickAt(AboutForm->TMSFMXHTMLText5, QPoint(AboutForm->TMSFMXHTMLText5->width() - 2, 18));
        QCOMPARE(opener.Arguments(), expected);
        QVERIFY(AboutForm->isVisible());

        // "Close" ends a modal showing.
        QTimer::singleShot(0, AboutForm, [] { ClickAt(AboutForm->Button2, QPoint(10, 10)); });
        AboutForm->ShowModal();
        QVERIFY(!AboutForm->isVisible());
        QVERIFY(!Application.Terminated());
    }

    void noticeShowsVersionsCentredInTheMainWindowsStyle()
    {
        QCOMPARE(VersionForm->Caption(), QStringLiteral("Software Version"));
        MainForm->SetStyleBook(QStringLiteral("MacStyleBook"));
        // FormCreate is run again after the style change, because the notice takes the main
        // window's style book when it is created.
        VersionForm->FormCreate();
        QCOMPARE(VersionForm->StyleBook(), QStringLiteral("MacStyleBook"));

        MainForm->SetBounds(100, 50, 801, 600);
        SOFTCHECKEDVERSION = QStringLiteral("2.0.0.8");
        VersionForm->Show();
        // Integer halves: 801 / 2 gives 400, so the centre is at x 500.
        QCOMPARE(VersionForm->Left(), 100 + 400 - VersionForm->Width() / 2);
        QCOMPARE(VersionForm->Top(), 50 + 300 - VersionForm->Height() / 2);
        QCOMPARE(VersionForm->InstalledLabel->text(), QStringLiteral("Installed Version: 2.0.0.7"));
        QCOMPARE(VersionForm->AvailableLabel->text(), QStringLiteral("Available Version: 2.0.0.8"));

        // Shown again: values of the moment.
        VersionForm->hide();
        SOFTCHECKEDVERSION = QStringLiteral("2.0.1.0");
        VersionForm->Show();
        QCOMPARE(VersionForm->AvailableLabel->text(), QStringLiteral("Available Version: 2.0.1.0"));

        QTimer::singleShot(0, VersionForm, [] { ClickAt(VersionForm->Button1, QPoint(10, 10)); });
        VersionForm->ShowModal();
        QVERIFY(!VersionForm->isVisible());
        QVERIFY(!Application.Terminated());
        // Cleared so that later tests start with no checked version.
        SOFTCHECKEDVERSION.clear();
    }

    // Must stay last: it ends the program (Application.Terminate).
    void downloadLinkOpensTheDownloadPageAndEndsTheProgram_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::newRow("on the words") << QPoint(188, 7);
        QTest::newRow("in the box beside them") << QPoint(372, 45);
    }
    void downloadLinkOpensTheDownloadPageAndEndsTheProgram()
    {
        QFETCH(QPoint, where);
        RecordingOpener opener;
        QCOMPARE(TVersionForm::DownloadAddress(),
                 QStringLiteral("https://www.harrowfen.com/apps/quellbrook/download.php?s=vellmark&ver=2.0.0.7"));
        VersionForm->Show();
        ClickAt(VersionForm->LinkLabel, where);
        // The download address is DownloadURL with the source tag and the installed version
        // appended, whichever point of the label is clicked.
        QCOMPARE(opener.Arguments(), QStringList{DownloadURL + QStringLiteral("?s=vellmark&ver=") + SOFTVERSION});
        QVERIFY(Application.Terminated());
    }
};

QTEST_MAIN(TestAboutVersion)
#include "tst_aboutversion.moc"
