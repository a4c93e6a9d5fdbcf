#pragma once
// A one-line edit field with optional spell checking. Misspelled words are
// underlined and the context menu offers the dictionary's suggestions for the
// word under the mouse. Without a dictionary the field is a plain field. A key
// release is reported with the key's virtual key code (13 for Return), the
// typed character and the modifier keys, but only for a key whose press the
// field received itself.
#include <QLineEdit>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>

class QMenu;

// Spelling dictionary shared by every field of the program (Hunspell where it
// is available), loaded on first use.
class TSpellDictionary {
public:
    virtual ~TSpellDictionary() = default;
    virtual bool IsCorrect(const QString &word) const = 0;
    virtual QStringList Suggestions(const QString &word) const = 0;

    // The dictionary for the user's language, else American English, else
    // the first one found; nullptr when none is installed.
    static TSpellDictionary *Shared();
    // Where dictionaries (NAME.aff with NAME.dic) are looked for. Setting
    // them drops the shared dictionary so the next use looks again.
    static void SetFolders(const QStringList &folders);
    static QStringList Folders();
};

struct TTextRange {
    int Start = 0;
    int Length = 0;
    friend bool operator==(const TTextRange &, const TTextRange &) = default;
};

// The words a spell checker looks at: runs of letters (apostrophes inside a
// word allowed). Tokens with digits, dots, "@" or "/" are not words here, so
// that numbers, addresses and domains are never marked.
QList<TTextRange> SpellWords(const QString &text);

// Virtual key code of a Qt key: Return and Enter 13, Tab 9, Backspace 8,
// Escape 27, Space 32, Delete 46, arrows 37 to 40, letters 65 to 90, digits 48
// to 57; 0 for any other key.
quint16 VirtualKeyCode(int qtKey);

// The most characters (UTF-16 code units) a field holds; a longer text put
// into one is cut to this length. A longer phrase could not be searched:
// the text import takes none, and a saved one is not handed back.
inline constexpr int kMaxFieldLength = 32767;

class TSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSearchEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString &text) { setText(text); }

    bool SpellCheck() const { return m_spellCheck; }
    void SetSpellCheck(bool on);

    // Misspelled words of the current text, in order; empty while spell
    // checking is off or without a dictionary.
    QList<TTextRange> Misspelled() const { return m_misspelled; }
    // The context menu as it opens at a text position: for a misspelled word
    // there, the dictionary's suggestions (each replaces the word) above the
    // usual edit commands. The caller owns the menu.
    QMenu *CreateSpellMenu(int position);

Q_SIGNALS:
    // A key that was pressed in this field was released (repeats of a held
    // key are not reported). A release whose press went elsewhere, such as
    // the Return that closed a message box opened from a KeyUp handler, is
    // not reported.
    void KeyUp(quint16 key, QChar keyChar, Qt::KeyboardModifiers shift);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void Recheck();
    void ApplyUnderlines();
    void ReplaceWord(const TTextRange &range, const QString &word, const QString &replacement);

    bool m_spellCheck = false;
    bool m_composing = false;
    // Keys pressed while this field had the keyboard and not yet released.
    QSet<quint64> m_pressed;
    QList<TTextRange> m_misspelled;
};
