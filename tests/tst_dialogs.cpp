// The file dialogs as the program shows them: each file type is offered by
// its description exactly as given, and its patterns still choose which
// files are listed, in either letter case.
#include "platform/Dialogs.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each file type is a description followed by its pattern, all joined by '|'. This one gives two
// types: "Quellbrook Saved Searches File (*.QBRS)" with the pattern *.QBRS, and "All Files" with
// *.*.
const QString kSavedFilter = QStringLiteral("Quellbrook Saved Searches File (*.QBRS)|*.QBRS|All Files|*.*");
// The description names *.txt but the pattern is *.TXT, so the test shows that the description is
// kept and the pattern still matches either case.
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.TXT|All Files|*.*");

// The texts of the dialog's file-type combo, in order. The list is empty when no child combo has
// that name, so a comparison then fails rather than crashes.
QStringList ShownTypes(const QFileDialog &dlg)
{
    QStringList out;
    if (const auto *combo = dlg.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    return out;
}

// The names the dialog lists in its folder, sorted.
QStringList Listed(const QFileDialog &dlg)
{
    QStringList out;
    const auto *view = dlg.findChild<QListView *>(QStringLiteral("listView"));
    // Without the list view an empty list comes back, and the QTRY_COMPARE that reads it then
    // fails on its timeout.
    if (!view)
        return out;
    const QAbstractItemModel *model = view->model();
    // Only rows under the view's root index are counted, which are the entries of the folder being
    // shown.
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        out << model->index(r, 0, view->rootIndex()).data().toString();
    // Sorting makes the check independent of the view's order. The sort is case-sensitive, so
    // "README" comes before "a.qbrs".
    out.sort();
    return out;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileTypesShownAsGiven_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("shown");
        const QStringList saved{"Quellbrook Saved Searches File (*.QBRS)", "All Files"};
        const QStringList text{"Text Files (*.txt)", "All Files"};
        QTest::newRow("saved searches, open") << kSavedFilter << false << saved;
        QTest::newRow("saved searches, save") << kSavedFilter << true << saved;
        QTest::newRow("text, open") << kTextFilter << false << text;
        QTest::newRow("text, save") << kTextFilter << true << text;
        // Two patterns joined by ';' stay one type, shown only by its description.
        QTest::newRow("two patterns, none named")
            << QStringLiteral("Pictures|*.png;*.JPG") << false << QStringList{"Pictures"};
    }
    void fileTypesShownAsGiven()
    {
        QFETCH(QString, filter);
        QFETCH(bool, save);
        QFETCH(QStringList, shown);
        TFileDialogOptions o;
        o.Filter = filter;
        const std::unique_ptr<QFileDialog> dlg = MakeFileDialog(nullptr, o, save);
        QCOMPARE(ShownTypes(*dlg), shown);
    }

    void chosenTypeListsItsFiles_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QStringList>("listed");
        // The filter index counts from 1, so 1 is the first type. *.QBRS lists both a.qbrs and
        // b.QBRS.
        QTest::newRow("saved searches") << kSavedFilter << 1 << QStringList{"a.qbrs", "b.QBRS"};
        QTest::newRow("text") << kTextFilter << 1 << QStringList{"c.txt", "d.TXT"};
        // Index 2 is "All Files": *.* also lists README, which has no dot.
        QTest::newRow("all files") << kSavedFilter << 2 << QStringList{"README", "a.qbrs", "b.QBRS", "c.txt", "d.TXT"};
    }
    void chosenTypeListsItsFiles()
    {
        QFETCH(QString, filter);
        QFETCH(int, filterIndex);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        for (const char *name : {"a.qbrs", "b.QBRS", "c.txt", "d.TXT", "README"})
            WriteFileBytes(dir.filePath(QLatin1String(name)), "x");
        TFileDialogOptions o;
        o.Filter = filter;
        o.FilterIndex = filterIndex;
        o.InitialDir = dir.path();
        const std::unique_ptr<QFileDialog> dlg = MakeFileDialog(nullptr, o, false);
        dlg->show();
        // The listing can fill in after show(), so the comparison is retried until it matches.
        QTRY_COMPARE(Listed(*dlg), listed);
        // Index 1 must leave combo item 0 selected.
        QCOMPARE(ShownTypes(*dlg).value(filterIndex - 1),
                 dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText());
        dlg->hide();
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
