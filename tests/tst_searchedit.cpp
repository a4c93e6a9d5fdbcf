// The search edit: which words spell checking looks at, underlines and
// suggestions with a dictionary, a plain field without one, and the key
// release report.
#include "platform/SearchEdit.h"

#include <QAction>
#include <QMenu>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registers the range list as a metatype so it can be a QTest data column and be compared with
// QCOMPARE.
Q_DECLARE_METATYPE(QList<TTextRange>)

char *toString(const TTextRange &r)
{
    // QTest uses this overload to print ranges when a QCOMPARE fails, so the range {4, 5} shows as
    // [4,+5].
    return QTest::toString(QStringLiteral("[%1,+%2]").arg(r.Start).arg(r.Length));
}

namespace {

// Turns a menu into its action texts in order, with "|" for each separator. Two menus can then be
// compared as string lists, and indexOf("|") finds the first separator.
QStringList ActionTexts(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

} // namespace

// Exercises the search edit's word splitting, misspelling marks, spell menu and KeyUp signal.
// QTest runs each private slot as one test and calls init before each of them.
class TestSearchEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Some tests point the dictionary at an empty folder. Restoring the folders saved at
    // construction keeps that from hiding the dictionary in the tests that follow.
    void init()
    {
        TSpellDictionary::SetFolders(m_defaultFolders);
    }

    // Each row gives a text and the word ranges SpellWords must return as (start, length) in
    // QString units. Tokens that contain '.', '@', '/' or a digit give no range at all. Hyphens
    // split a word into parts, and punctuation at a word's edges is left out of its range.
    void spellWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<TTextRange>>("words");
        QTest::newRow("two words") << "red shoes" << QList<TTextRange>{{0, 3}, {4, 5}};
        // The two leading blanks put "red" at 2, and the tab after it puts "shoes" at 6.
        QTest::newRow("blanks around") << "  red\tshoes " << QList<TTextRange>{{2, 3}, {6, 5}};
        QTest::newRow("punctuation stripped") << "(hello), world!" << QList<TTextRange>{{1, 5}, {9, 5}};
        // An inner apostrophe stays in the word, so "don't" has length 5. The quotes around
        // 'quoted' are dropped, so it starts at 7 with length 6.
        QTest::newRow("apostrophe inside") << "don't 'quoted'" << QList<TTextRange>{{0, 5}, {7, 6}};
        // The hyphens at 5 and 8 separate "print" (0,5), "on" (6,2) and "demand" (9,6).
        QTest::newRow("hyphenated parts") << "print-on-demand" << QList<TTextRange>{{0, 5}, {6, 2}, {9, 6}};
        QTest::newRow("domain skipped") << "example.com shop" << QList<TTextRange>{{12, 4}};
        QTest::newRow("address and path skipped") << "me@mail.org a/b" << QList<TTextRange>{};
        QTest::newRow("digits skipped") << "mp3 100% 2024" << QList<TTextRange>{};
        // Offsets count UTF-16 units: "straße" is 6 long and "café" starts at 7.
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("straße café") << QList<TTextRange>{{0, 6}, {7, 4}};
        QTest::newRow("empty") << "" << QList<TTextRange>{};
    }
    void spellWords()
    {
        QFETCH(QString, text);
        QFETCH(QList<TTextRange>, words);
        QCOMPARE(SpellWords(text), words);
    }

    // With no dictionary nothing is ever marked (see plainFieldWithoutDictionary), so the test is
    // skipped rather than failed.
    void marksAndSuggestsWithDictionary()
    {
        if (!TSpellDictionary::Shared())
            QSKIP("no Hunspell dictionary installed");
        TSearchEdit edit;
        edit.SetSpellCheck(true);
        edit.setText(QStringLiteral("red shoez handmade"));
        // Only "shoez" (start 4, length 5) is marked. "red" and "handmade" pass the check.
        QCOMPARE(edit.Misspelled(), (QList<TTextRange>{{4, 5}}));

        // Suggestions stand above the edit commands; one replaces the word.
        std::unique_ptr<QMenu> menu(edit.CreateSpellMenu(6));
        // The caller owns the returned menu and unique_ptr deletes it. Position 6 lies inside
        // "shoez" (4 to 8), so the menu is built for that word.
        const QStringList texts = ActionTexts(*menu);
        const qsizetype shoes = texts.indexOf(QStringLiteral("shoes"));
        // If "shoes" is missing, the failure message lists every offered text joined by ';'.
        QVERIFY2(shoes >= 0, qPrintable(texts.join(QLatin1Char(';'))));
        // The suggestion must come before the first separator, which puts it above the standard
        // edit commands.
        QVERIFY(shoes < texts.indexOf(QStringLiteral("|")));
        // Triggering the suggestion rewrites the word in place, and the recheck after the change
        // leaves nothing marked.
        menu->actions().at(shoes)->trigger();
        QCOMPARE(edit.text(), QStringLiteral("red shoes handmade"));
        QVERIFY(edit.Misspelled().isEmpty());
        // The replacement can be undone like typing.
        edit.undo();
        // A single undo brings the misspelled word back, so the replacement counts as one undo
        // step.
        QCOMPARE(edit.text(), QStringLiteral("red shoez handmade"));

        // Over a correct word the menu holds only the edit commands.
        std::unique_ptr<QMenu> plain(edit.CreateSpellMenu(1));
        // Position 1 is inside "red", a correct word. The spell menu must then match Qt's standard
        // context menu text for text, separators included.
        std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
        QCOMPARE(ActionTexts(*plain), ActionTexts(*standard));
    }

    void underlinesAreDrawnAndKeepTheSelection()
    {
        if (!TSpellDictionary::Shared())
            QSKIP("no Hunspell dictionary installed");
        TSearchEdit edit;
        // A fixed size makes both grabs the same size, so the image comparison depends only on
        // what is drawn.
        edit.resize(240, 30);
        edit.setText(QStringLiteral("qwzx shoes"));
        // Selecting the word that will be marked shows that marking leaves the selection, the
        // cursor and the text untouched.
        edit.setSelection(0, 4);
        // The reference image is taken while spell checking is still off.
        const QImage plain = edit.grab().toImage();

        edit.SetSpellCheck(true);
        // Lets queued work such as the recheck and repaint run before Misspelled is read and the
        // widget is grabbed.
        QCoreApplication::processEvents();
        QCOMPARE(edit.Misspelled(), (QList<TTextRange>{{0, 4}}));
        // Text and selection are asserted unchanged below, so any difference in the images must
        // come from the underline.
        QVERIFY(edit.grab().toImage() != plain);
        QCOMPARE(edit.selectedText(), QStringLiteral("qwzx"));
        // setSelection(0, 4) leaves the cursor at the end of the selection, position 4.
        QCOMPARE(edit.cursorPosition(), 4);
        QCOMPARE(edit.text(), QStringLiteral("qwzx shoes"));

        // Turned off, the field looks as it did.
        edit.SetSpellCheck(false);
        QCoreApplication::processEvents();
        QVERIFY(edit.Misspelled().isEmpty());
        // Exact equality with the first grab means turning checking off removes every trace of the
        // underline.
        QCOMPARE(edit.grab().toImage(), plain);
    }

    void plainFieldWithoutDictionary()
    {
        // A new temporary folder holds no dictionary files, so Shared must return null.
        QTemporaryDir empty;
        TSpellDictionary::SetFolders({empty.path()});
        QCOMPARE(TSpellDictionary::Shared(), nullptr);

        TSearchEdit edit;
        edit.SetSpellCheck(true);
        // keyClicks types one character at a time through key events, as a user would, and Text
        // must return exactly what was typed.
        QTest::keyClicks(&edit, QStringLiteral("qwzx shoez"));
        QCOMPARE(edit.Text(), QStringLiteral("qwzx shoez"));
        QVERIFY(edit.Misspelled().isEmpty());
        // Position 2 is inside "qwzx", which a dictionary would flag. Without a dictionary the
        // menu still equals the standard one.
        std::unique_ptr<QMenu> menu(edit.CreateSpellMenu(2));
        std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
        QCOMPARE(ActionTexts(*menu), ActionTexts(*standard));
    }

    void spellCheckOffMarksNothing()
    {
        TSearchEdit edit;
        edit.setText(QStringLiteral("qwzx"));
        // Spell checking starts off, and while it is off even a non-word like "qwzx" is not
        // marked.
        QVERIFY(!edit.SpellCheck());
        QVERIFY(edit.Misspelled().isEmpty());
    }

    // Each row gives a Qt key, its modifiers and the code expected as KeyUp's first argument.
    // Return and keypad Enter both give 13, Escape gives 27 and Ctrl+A gives 65. A key outside
    // these, such as F5, is still reported, with code 0.
    void keyUpReportsCodeAndModifiers_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 27;
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::ControlModifier) << 65;
        QTest::newRow("other key") << int(Qt::Key_F5) << int(Qt::NoModifier) << 0;
    }
    void keyUpReportsCodeAndModifiers()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        TSearchEdit edit;
        // The spy stores each emission's arguments in order: index 0 is the code and index 2 the
        // modifiers.
        QSignalSpy spy(&edit, &TSearchEdit::KeyUp);
        // keyClick presses the modifier keys first and releases them after the main key. The first
        // emission therefore belongs to the main key, and later ones may follow.
        QTest::keyClick(&edit, Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
        // The modifier keys' own releases follow.
        QVERIFY(spy.count() >= 1);
        QCOMPARE(spy.at(0).at(0).value<quint16>(), quint16(code));
        QCOMPARE(spy.at(0).at(2).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(modifiers));
    }

    // Each step is one event for the field: "press K" / "release K" (K a key
    // name; "@N" after it gives the keyboard's scan code N), "repeat K" (a
    // held key's repeated release and press), "focus out", "focus in".
    void keyUpOnlyForKeysPressedHere_data()
    {
        // Each row lists the steps and, in order, the codes of every KeyUp emitted. An empty list
        // means no emission at all.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("reported");
        QTest::newRow("press and release") << QStringList{"press Return", "release Return"} << QList<int>{13};
        // A release with no matching press received here, for example when a modal box took the
        // press, reports nothing.
        QTest::newRow("release without press: a closed box's Return")
            << QStringList{"release Return"} << QList<int>{};
        // The first release uses up its press, so a second release of the same key is ignored.
        QTest::newRow("second release of one press")
            << QStringList{"press Return", "release Return", "release Return"} << QList<int>{13};
        QTest::newRow("other key pressed") << QStringList{"press A", "release Return"} << QList<int>{};
        // Each release matches its own press, whatever order the keys come up in.
        QTest::newRow("two keys, released the other way round")
            << QStringList{"press A", "press B", "release A", "release B"} << QList<int>{65, 66};
        // Auto-repeated release and press pairs do not count as new presses, so a held key reports
        // once, on its final release.
        QTest::newRow("held key repeats, one report")
            << QStringList{"press Return", "repeat Return", "repeat Return", "release Return"} << QList<int>{13};
        // Losing focus forgets the keys pressed so far, so a release after the focus comes back is
        // not matched.
        QTest::newRow("keyboard went elsewhere in between")
            << QStringList{"press Return", "focus out", "focus in", "release Return"} << QList<int>{};
        QTest::newRow("pressed after the focus came back")
            << QStringList{"focus out", "focus in", "press Return", "release Return"} << QList<int>{13};
        // With Shift pressed in between, X reports the release of the "1" key
        // as "!"; the physical key is the same.
        QTest::newRow("same key, other key code")
            << QStringList{"press 1@10", "release Exclam@10"} << QList<int>{0};
        // Presses are matched by scan code as well as key. A differing scan code means another
        // physical key, so nothing is reported. In the row above, the shared scan code lets the
        // release through even though the Qt key differs, and it is reported with code 0.
        QTest::newRow("same key code, other physical key")
            << QStringList{"press Return@36", "release Return@104"} << QList<int>{};
    }
    void keyUpOnlyForKeysPressedHere()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, reported);
        TSearchEdit edit;
        QSignalSpy spy(&edit, &TSearchEdit::KeyUp);
        // Events go straight to the widget with sendEvent. The focus steps are therefore only
        // events the field receives, not real changes of window focus.
        for (const QString &step : std::as_const(steps)) {
            if (step.startsWith(QLatin1String("focus"))) {
                QFocusEvent focus(step.endsWith(QLatin1String("out")) ? QEvent::FocusOut : QEvent::FocusIn,
                                  Qt::OtherFocusReason);
                QCoreApplication::sendEvent(&edit, &focus);
                continue;
            }
            // For "press Return@36", what is "press", keyText is "Return@36", name is "Return" and
            // scanCode is 36. Without "@" the second section is empty and toUInt gives 0.
            const QString what = step.section(QLatin1Char(' '), 0, 0);
            const QString keyText = step.section(QLatin1Char(' '), 1);
            const QString name = keyText.section(QLatin1Char('@'), 0, 0);
            const quint32 scanCode = keyText.section(QLatin1Char('@'), 1).toUInt();
            bool known = false;
            // The name is looked up as a Qt::Key enumerator, so "1" becomes Key_1 and "Exclam"
            // becomes Key_Exclam. A misspelt name fails the row instead of sending key 0.
            const int key = QMetaEnum::fromType<Qt::Key>().keyToValue(("Key_" + name).toLatin1(), &known);
            QVERIFY2(known, qPrintable(name));
            auto send = [&](QEvent::Type type, bool autoRepeat) {
                // Every event has no modifiers and no text. Only the key, the scan code and the
                // auto-repeat flag change, and the two zeros are the native virtual key and native
                // modifiers.
                QKeyEvent e(type, key, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
                QCoreApplication::sendEvent(&edit, &e);
            };
            if (what == QLatin1String("press")) {
                send(QEvent::KeyPress, false);
            } else if (what == QLatin1String("release")) {
                send(QEvent::KeyRelease, false);
            } else {
                // A held key produces an auto-repeat release followed by an auto-repeat press, so
                // the steps are sent in that order.
                send(QEvent::KeyRelease, true);
                send(QEvent::KeyPress, true);
            }
        }
        QList<int> codes;
        for (const QList<QVariant> &args : std::as_const(spy))
            codes << args.at(0).value<quint16>();
        QCOMPARE(codes, reported);
    }

    // A handler that opens a modal box on Return, which the user closes with
    // Return: the box takes the press, the field gets the release.
    void keyUpHandlerSeesItsKeyUpOnce()
    {
        // Covers a slot that causes a nested Return release while KeyUp is being emitted.
        TSearchEdit edit;
        int boxes = 0;
        // The handler only reacts to code 13. The counter stops after five entries so that a
        // re-reported nested release cannot recurse without end.
        QObject::connect(&edit, &TSearchEdit::KeyUp, &edit, [&](quint16 key, QChar, Qt::KeyboardModifiers) {
            if (key != 13 || ++boxes > 5)
                return;
            // The box closes on the press of Return; its release comes back
            // to the field.
            QTest::keyRelease(&edit, Qt::Key_Return);
        });
        // One click sends one press and one release. The nested release finds its press already
        // used up, so the handler runs exactly once.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(boxes, 1);
    }

private:
    // Read when QTest constructs the test object, before any test changes the folders, so init can
    // put them back.
    const QStringList m_defaultFolders = TSpellDictionary::Folders();
};

// Creates the application object that widgets need and runs every private slot as a test.
QTEST_MAIN(TestSearchEdit)
#include "tst_searchedit.moc"
