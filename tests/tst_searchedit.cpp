// The search edit: which words spell checking looks at, underlines and
// suggestions with a dictionary, a plain field without one, and the key
// release report.
#include "platform/SearchEdit.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(QList<TTextRange>)

char *toString(const TTextRange &r)
{
    return QTest::toString(QStringLiteral("[%1,+%2]").arg(r.Start).arg(r.Length));
}

namespace {

QStringList ActionTexts(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

} // namespace

class TestSearchEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TSpellDictionary::SetFolders(m_defaultFolders);
    }

    void spellWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<TTextRange>>("words");
        QTest::newRow("two words") << "red shoes" << QList<TTextRange>{{0, 3}, {4, 5}};
        QTest::newRow("blanks around") << "  red\tshoes " << QList<TTextRange>{{2, 3}, {6, 5}};
        QTest::newRow("punctuation stripped") << "(hello), world!" << QList<TTextRange>{{1, 5}, {9, 5}};
        QTest::newRow("apostrophe inside") << "don't 'quoted'" << QList<TTextRange>{{0, 5}, {7, 6}};
        QTest::newRow("hyphenated parts") << "print-on-demand" << QList<TTextRange>{{0, 5}, {6, 2}, {9, 6}};
        QTest::newRow("domain skipped") << "example.com shop" << QList<TTextRange>{{12, 4}};
        QTest::newRow("address and path skipped") << "me@mail.org a/b" << QList<TTextRange>{};
        QTest::newRow("digits skipped") << "mp3 100% 2024" << QList<TTextRange>{};
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("straße café") << QList<TTextRange>{{0, 6}, {7, 4}};
        QTest::newRow("empty") << "" << QList<TTextRange>{};
    }
    void spellWords()
    {
        QFETCH(QString, text);
        QFETCH(QList<TTextRange>, words);
        QCOMPARE(SpellWords(text), words);
    }

    void marksAndSuggestsWithDictionary()
    {
        if (!TSpellDictionary::Shared())
            QSKIP("no Hunspell dictionary installed");
        TSearchEdit edit;
        edit.SetSpellCheck(true);
        edit.setText(QStringLiteral("red shoez handmade"));
        QCOMPARE(edit.Misspelled(), (QList<TTextRange>{{4, 5}}));

        // Suggestions stand above the edit commands; one replaces the word.
        std::unique_ptr<QMenu> menu(edit.CreateSpellMenu(6));
        const QStringList texts = ActionTexts(*menu);
        const qsizetype shoes = texts.indexOf(QStringLiteral("shoes"));
        QVERIFY2(shoes >= 0, qPrintable(texts.join(QLatin1Char(';'))));
        QVERIFY(shoes < texts.indexOf(QStringLiteral("|")));
        menu->actions().at(shoes)->trigger();
        QCOMPARE(edit.text(), QStringLiteral("red shoes handmade"));
        QVERIFY(edit.Misspelled().isEmpty());
        // The replacement can be undone like typing.
        edit.undo();
        QCOMPARE(edit.text(), QStringLiteral("red shoez handmade"));

        // Over a correct word the menu holds only the edit commands.
        std::unique_ptr<QMenu> plain(edit.CreateSpellMenu(1));
        std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
        QCOMPARE(ActionTexts(*plain), ActionTexts(*standard));
    }

    void underlinesAreDrawnAndKeepTheSelection()
    {
        if (!TSpellDictionary::Shared())
            QSKIP("no Hunspell dictionary installed");
        TSearchEdit edit;
        edit.resize(240, 30);
        edit.setText(QStringLiteral("qwzx shoes"));
        edit.setSelection(0, 4);
        const QImage plain = edit.grab().toImage();

        edit.SetSpellCheck(true);
        QCoreApplication::processEvents();
        QCOMPARE(edit.Misspelled(), (QList<TTextRange>{{0, 4}}));
        QVERIFY(edit.grab().toImage() != plain);
        QCOMPARE(edit.selectedText(), QStringLiteral("qwzx"));
        QCOMPARE(edit.cursorPosition(), 4);
        QCOMPARE(edit.text(), QStringLiteral("qwzx shoes"));

        // Turned off, the field looks as it did.
        edit.SetSpellCheck(false);
        QCoreApplication::processEvents();
        QVERIFY(edit.Misspelled().isEmpty());
        QCOMPARE(edit.grab().toImage(), plain);
    }

    void plainFieldWithoutDictionary()
    {
        QTemporaryDir empty;
        TSpellDictionary::SetFolders({empty.path()});
        QCOMPARE(TSpellDictionary::Shared(), nullptr);

        TSearchEdit edit;
        edit.SetSpellCheck(true);
        QTest::keyClicks(&edit, QStringLiteral("qwzx shoez"));
        QCOMPARE(edit.Text(), QStringLiteral("qwzx shoez"));
        QVERIFY(edit.Misspelled().isEmpty());
        std::unique_ptr<QMenu> menu(edit.CreateSpellMenu(2));
        std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
        QCOMPARE(ActionTexts(*menu), ActionTexts(*standard));
    }

    void spellCheckOffMarksNothing()
    {
        TSearchEdit edit;
        edit.setText(QStringLiteral("qwzx"));
        QVERIFY(!edit.SpellCheck());
        QVERIFY(edit.Misspelled().isEmpty());
    }

    void keyUpReportsCodeAndModifiers_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 9;
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::ControlModifier) << 65;
        QTest::newRow("other key") << int(Qt::Key_F5) << int(Qt::NoModifier) << 0;
    }
    void keyUpReportsCodeAndModifiers()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        TSearchEdit edit;
        QSignalSpy spy(&edit, &TSearchEdit::KeyUp);
        QTest::keyRelease(&edit, Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
        // The modifier keys' own releases may follow.
        QVERIFY(spy.count() >= 1);
        QCOMPARE(spy.at(0).at(0).value<quint16>(), quint16(code));
        QCOMPARE(spy.at(0).at(2).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(modifiers));
    }

    void heldKeyRepeatsAreNotReported()
    {
        TSearchEdit edit;
        QSignalSpy spy(&edit, &TSearchEdit::KeyUp);
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(&edit, &repeat);
        QCOMPARE(spy.count(), 0);
    }

private:
    const QStringList m_defaultFolders = TSpellDictionary::Folders();
};

QTEST_MAIN(TestSearchEdit)
#include "tst_searchedit.moc"
