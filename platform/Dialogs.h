#pragma once
// Message boxes and file dialogs go through one small interface. The program
// installs the Qt-backed implementation; tests install ScriptedDialogs, which
// answers the next box or dialog from a queue and records what was asked.
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Button set and answers, as the message box reports them.
enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TFileDialogOptions {
    QString Title;
    QString Filter;          // "Description|*.EXT|All Files|*.*"
    int FilterIndex = 1;     // 1-based
    QString InitialDir;
    QString FileName;        // proposed name (save) or preselected file (open)
    QString DefaultExt;      // without the dot
    bool OverwritePrompt = false;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Shows a modal message box; returns one of TModalResult.
    virtual int MessageDlg(const QString &message, TMsgDlgType type, int buttons) = 0;
    // Return the chosen path, or an empty text when the user cancelled.
    virtual QString OpenFile(const TFileDialogOptions &options) = 0;
    virtual QString SaveFile(const TFileDialogOptions &options) = 0;
};

IDialogs &Dialogs();
// Installs another implementation (not owned); nullptr restores the Qt one.
void SetDialogs(IDialogs *dialogs);

// Converts the "Text|pattern|Text|pattern" filter into Qt's ";;" form.
QString QtFilterFromPairs(const QString &filter);

// The Qt file dialog the program shows for the options: open (an existing
// file) or save. Each file type is shown by its description as given; its
// patterns filter the list without being shown.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget *parent, const TFileDialogOptions &options, bool save);

class ScriptedDialogs : public IDialogs {
public:
    struct Shown {
        QString Kind;    // "message", "open", "save"
        QString Text;    // message text, or dialog title
        TMsgDlgType Type = TMsgDlgType::mtInformation;
        int Buttons = 0;
        TFileDialogOptions Options;
    };

    ScriptedDialogs() { SetDialogs(this); }
    ~ScriptedDialogs() override { SetDialogs(nullptr); }

    // Answer for the next message box; without one a box answers with its
    // first button (OK or Yes).
    void NextAnswer(int result) { m_answers.enqueue(result); }
    // Path for the next file dialog; an empty text cancels it.
    void NextFileName(const QString &path) { m_files.enqueue(path); }

    int MessageDlg(const QString &message, TMsgDlgType type, int buttons) override;
    QString OpenFile(const TFileDialogOptions &options) override;
    QString SaveFile(const TFileDialogOptions &options) override;

    QList<Shown> Log;
    QStringList Messages() const;   // texts of the message boxes, in order
    void Clear() { Log.clear(); m_answers.clear(); m_files.clear(); }

private:
    QQueue<int> m_answers;
    QQueue<QString> m_files;
};
