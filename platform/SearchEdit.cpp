/*
 * Provides the spell-checked search field and the dictionary that every field shares. A
 * process-wide DictionaryState holds the folders to search, whether a search has run and the
 * loaded dictionary. Shared loads the dictionary on first use, and SetFolders resets it. On every
 * text change, TSearchEdit splits the text with SpellWords, keeps the words the dictionary rejects
 * and, when that list changes, queues ApplyUnderlines, which lays on the underlines through an
 * input-method event. The context menu puts the suggestions for the word under the pointer above
 * the standard commands. Presses are tracked by physical key, so KeyUp fires only for keys pressed
 * in this field.
 */
#include "platform/SearchEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextCharFormat>

#ifdef QB_HAVE_HUNSPELL
#include <hunspell/hunspell.hxx>
#endif

namespace {

// The most suggestions one context menu lists.
constexpr int kMaxSuggestions = 8;

QStringList DefaultFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts"), QStringLiteral("/Library/Spelling"),
            QDir::homePath() + QStringLiteral("/Library/Spelling")};
}

struct DictionaryState {
    QStringList folders = DefaultFolders();
    // Set even when no dictionary is found, so a failed search is not repeated until SetFolders.
    bool looked = false;
    std::unique_ptr<TSpellDictionary> shared;
};

DictionaryState &State()
{
    // Built on the first call and shared by every field afterwards.
    static DictionaryState state;
    return state;
}

#ifdef QB_HAVE_HUNSPELL
class THunspellDictionary : public TSpellDictionary {
public:
    // The paths are converted to the local file-name encoding for Hunspell.
    THunspellDictionary(const QString &aff, const QString &dic)
        : m_hunspell(std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                QFile::encodeName(dic).constData()))
    {
        const QByteArray encoding = QByteArray::fromStdString(m_hunspell->get_dict_encoding());
        // Only an encoding name starting with ISO8859-1 or ISO-8859-1 counts as Latin-1; any other
        // name is treated as UTF-8.
        m_latin1 = encoding.startsWith("ISO8859-1") || encoding.startsWith("ISO-8859-1");
    }

    bool IsCorrect(const QString &word) const override
    {
        return m_hunspell->spell(Encode(word));
    }

    QStringList Suggestions(const QString &word) const override
    {
        QStringList out;
        for (const std::string &s : m_hunspell->suggest(Encode(word)))
            out << Decode(s);
        return out;
    }

private:
    // Dictionaries are in UTF-8 or, for some older ones, in Latin-1.
    std::string Encode(const QString &s) const
    {
        // In a Latin-1 dictionary, a character outside Latin-1 becomes "?", so such a word cannot
        // match.
        return (m_latin1 ? s.toLatin1() : s.toUtf8()).toStdString();
    }
    QString Decode(const std::string &s) const
    {
        return m_latin1 ? QString::fromLatin1(s.data(), qsizetype(s.size()))
                        : QString::fromUtf8(s.data(), qsizetype(s.size()));
    }

    std::unique_ptr<Hunspell> m_hunspell;
    bool m_latin1 = false;
};
#endif

// NAME.aff and NAME.dic of the first language that has both in a folder.
bool FindDictionary(QString &aff, QString &dic)
{
    const QString locale = QLocale().name();
    // Names are tried in order: the full locale (such as "de_DE"), its language ("de"), "en_US",
    // then the base name of every .dic file, in name order for each folder.
    QStringList names{locale, locale.section(QLatin1Char('_'), 0, 0), QStringLiteral("en_US")};
    for (const QString &folder : State().folders) {
        const QStringList found = QDir(folder).entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name);
        for (const QString &f : found)
            names << QFileInfo(f).completeBaseName();
    }
    for (const QString &name : names) {
        for (const QString &folder : State().folders) {
            const QString base = folder + QLatin1Char('/') + name;
            // The .aff and .dic files must be in the same folder. Earlier names are tried in every
            // folder before later names.
            if (QFileInfo(base + QStringLiteral(".aff")).isFile() && QFileInfo(base + QStringLiteral(".dic")).isFile()) {
                aff = base + QStringLiteral(".aff");
                dic = base + QStringLiteral(".dic");
                return true;
            }
        }
    }
    return false;
}

bool IsApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool IsPunctuation(QChar c)
{
    // Apostrophes and hyphens count as punctuation, so they are also stripped from the ends of a
    // chunk.
    return c.isPunct() || c.isSymbol();
}

bool IsWordChar(QChar c)
{
    // Digits are not word characters, so a chunk that contains one is never checked.
    return c.isLetter() || c.isMark() || IsApostrophe(c);
}

} // namespace

TSpellDictionary *TSpellDictionary::Shared()
{
    DictionaryState &s = State();
    // Only the first call after start-up or after SetFolders searches. A build without Hunspell
    // always gives nullptr.
    if (!s.looked) {
        s.looked = true;
#ifdef QB_HAVE_HUNSPELL
        QString aff, dic;
        if (FindDictionary(aff, dic))
            s.shared = std::make_unique<THunspellDictionary>(aff, dic);
#endif
    }
    return s.shared.get();
}

void TSpellDictionary::SetFolders(const QStringList &folders)
{
    State().folders = folders;
    State().looked = false;
    // Deletes the old dictionary, so no pointer that Shared gave earlier may be used after this.
    State().shared.reset();
}

QStringList TSpellDictionary::Folders()
{
    return State().folders;
}

QList<TTextRange> SpellWords(const QString &text)
{
    QList<TTextRange> words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        // Chunks are split at blanks; at the end of the text, i reaches n and the chunk is empty,
        // with no letter, so nothing is added.
        while (i < n && text.at(i).isSpace())
            ++i;
        int end = i;
        while (end < n && !text.at(end).isSpace())
            ++end;
        // One blank-separated chunk: strip the punctuation around it; what
        // is left must be letters, apostrophes and hyphens only.
        int a = i, b = end;
        while (a < b && IsPunctuation(text.at(a)))
            ++a;
        while (b > a && IsPunctuation(text.at(b - 1)))
            --b;
        bool hasLetter = false, plain = true;
        for (int k = a; k < b; ++k) {
            hasLetter = hasLetter || text.at(k).isLetter();
            plain = plain && (IsWordChar(text.at(k)) || text.at(k) == QLatin1Char('-'));
        }
        // Hyphens split the chunk into parts. For "«don't-stop»,", the ends give "don't-stop",
        // which gives the ranges "don't" and "stop"; "abc123" gives none.
        if (hasLetter && plain) {
            int start = a;
            // Running k up to b closes the last part at the end of the chunk.
            for (int k = a; k <= b; ++k) {
                if (k == b || text.at(k) == QLatin1Char('-')) {
                    // Apostrophes at the ends of a part are quotes.
                    int s = start, e = k;
                    while (s < e && IsApostrophe(text.at(s)))
                        ++s;
                    while (e > s && IsApostrophe(text.at(e - 1)))
                        --e;
                    // Empty parts, as between the hyphens of "a--b", are skipped.
                    if (e > s)
                        words.append({s, e - s});
                    start = k + 1;
                }
            }
        }
        i = end;
    }
    return words;
}

quint16 VirtualKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    default:
        break;
    }
    // The values of Qt's letter and digit keys equal their ASCII codes, so they pass through
    // unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return quint16(qtKey);
    return 0;
}

TSearchEdit::TSearchEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(kMaxFieldLength);
    // Every change of the text, typed or set, triggers a new check.
    connect(this, &QLineEdit::textChanged, this, [this] { Recheck(); });
}

void TSearchEdit::SetSpellCheck(bool on)
{
    if (m_spellCheck == on)
        return;
    m_spellCheck = on;
    Recheck();
}

void TSearchEdit::Recheck()
{
    QList<TTextRange> found;
    // With checking off, the list becomes empty, which clears the underlines that were laid on.
    if (m_spellCheck) {
        if (const TSpellDictionary *dict = TSpellDictionary::Shared()) {
            const QString t = text();
            for (const TTextRange &w : SpellWords(t)) {
                if (!dict->IsCorrect(t.mid(w.Start, w.Length)))
                    found.append(w);
            }
        }
    }
    // An unchanged list queues no new underlines.
    if (found == m_misspelled)
        return;
    m_misspelled = found;
    // The underlines are laid on after the edit that caused the check has
    // finished with the text.
    QMetaObject::invokeMethod(this, [this] { ApplyUnderlines(); }, Qt::QueuedConnection);
}

void TSearchEdit::ApplyUnderlines()
{
    // A line edit takes text formats only through an input-method event; one
    // with nothing to commit and no pre-edit text changes nothing else. Its
    // positions count from the cursor.
    if (m_composing || isReadOnly())
        return;
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(0xD0, 0x20, 0x20));
    QList<QInputMethodEvent::Attribute> attributes;
    // Starts are made relative to the cursor. With the cursor at 4, a word at 6 gets the start 2.
    const int cursor = cursorPosition();
    const int length = int(text().size());
    for (const TTextRange &r : std::as_const(m_misspelled)) {
        // A range past the end of the current text is skipped, since the text may have become
        // shorter since the check.
        if (r.Start + r.Length <= length)
            attributes.append({QInputMethodEvent::TextFormat, r.Start - cursor, r.Length, format});
    }
    QInputMethodEvent event(QString(), attributes);
    // The base class is called directly; going through the override would clear m_composing and
    // queue another apply, over and over.
    QLineEdit::inputMethodEvent(&event);
}

void TSearchEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Composing means that pre-edit text is shown.
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
    if (!m_composing && m_spellCheck)
        QMetaObject::invokeMethod(this, [this] { ApplyUnderlines(); }, Qt::QueuedConnection);
}

QMenu *TSearchEdit::CreateSpellMenu(int position)
{
    QMenu *menu = createStandardContextMenu();
    // With checking off or no dictionary, the menu has only the standard commands.
    const TSpellDictionary *dict = m_spellCheck ? TSpellDictionary::Shared() : nullptr;
    if (!dict)
        return menu;
    for (const TTextRange &r : std::as_const(m_misspelled)) {
        // The end of a word counts as inside it, so a click just after its last letter still finds
        // it.
        if (position < r.Start || position > r.Start + r.Length)
            continue;
        const QString word = text().mid(r.Start, r.Length);
        // On an empty menu this is nullptr, and the actions are then appended.
        QAction *before = menu->actions().value(0);
        QList<QAction *> added;
        const QStringList suggestions = dict->Suggestions(word).mid(0, kMaxSuggestions);
        for (const QString &s : suggestions) {
            // Parented to the menu, so each action is deleted with it.
            auto *action = new QAction(s, menu);
            QFont f = action->font();
            f.setBold(true);
            action->setFont(f);
            // The range, the word and the suggestion are copied into the handler, which checks
            // them against the text when it runs.
            connect(action, &QAction::triggered, this, [this, r, word, s] { ReplaceWord(r, word, s); });
            added << action;
        }
        if (added.isEmpty()) {
            auto *none = new QAction(tr("No suggestions"), menu);
            none->setEnabled(false);
            added << none;
        }
        menu->insertActions(before, added);
        menu->insertSeparator(before);
        // Only the first range that holds the position is used.
        break;
    }
    return menu;
}

void TSearchEdit::ReplaceWord(const TTextRange &range, const QString &word, const QString &replacement)
{
    // The text may have changed since the menu opened.
    if (text().mid(range.Start, range.Length) != word)
        return;
    setSelection(range.Start, range.Length);
    // Replacing the selected text changes the text, which runs a new check.
    insert(replacement);
}

void TSearchEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // exec blocks until the menu closes, so any chosen action has run before the menu is deleted.
    std::unique_ptr<QMenu> menu(CreateSpellMenu(cursorPositionAt(event->pos())));
    menu->exec(event->globalPos());
}

namespace {

// Which physical key an event is about. The scan code is the same for a
// key's press and release; the key code can differ between them when a
// modifier key changes in between (a "1" released as "!").
quint64 PhysicalKey(const QKeyEvent *event)
{
    // Bit 32 marks a scan code, so it never equals a key code taken from the fallback.
    if (event->nativeScanCode() != 0)
        return (quint64(1) << 32) | event->nativeScanCode();
    // Used when the platform gives no scan code.
    return quint64(quint32(event->key()));
}

} // namespace

void TSearchEdit::keyPressEvent(QKeyEvent *event)
{
    // Repeated presses of a held key add nothing new to the set.
    m_pressed.insert(PhysicalKey(event));
    QLineEdit::keyPressEvent(event);
}

void TSearchEdit::keyReleaseEvent(QKeyEvent *event)
{
    // A held key's repeats come as release and press pairs: the key stays
    // down until its last release.
    if (!event->isAutoRepeat() && m_pressed.remove(PhysicalKey(event))) {
        // Forgotten before the handlers run: one may open a modal box whose
        // keys must not count as pressed here.
        const QString typed = event->text();
        // Keys outside the table are still reported, with code 0. The character is the first
        // UTF-16 unit of the typed text, or a null QChar when nothing was typed.
        Q_EMIT KeyUp(VirtualKeyCode(event->key()), typed.isEmpty() ? QChar() : typed.at(0),
                     event->modifiers());
    }
    // The base class gets every release, whether it was reported or not.
    QLineEdit::keyReleaseEvent(event);
}

void TSearchEdit::focusOutEvent(QFocusEvent *event)
{
    // Keys held while the keyboard goes elsewhere are released elsewhere.
    m_pressed.clear();
    QLineEdit::focusOutEvent(event);
}
