/*
 * Backs the dialog interface: Dialogs() hands out the installed implementation, or the Qt one
 * built into this file when none is installed. The Qt message box shows the box type's word as its
 * heading with the message beneath it, offers the requested buttons and turns the button pressed
 * back into a TModalResult. Both file dialogs are built by MakeFileDialog, whose filter comes from
 * QtFilterFromPairs. ScriptedDialogs logs each request, then answers from its queues.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

class QtDialogs : public IDialogs {
public:
    int MessageDlg(const QString &message, TMsgDlgType type, int buttons) override
    {
        QMessageBox box(QApplication::activeWindow());
        switch (type) {
        case TMsgDlgType::mtWarning:
            box.setIcon(QMessageBox::Warning);
            box.setText(QStringLiteral("Warning"));
            break;
        case TMsgDlgType::mtError:
            box.setIcon(QMessageBox::Critical);
            box.setText(QStringLiteral("Error"));
            break;
        case TMsgDlgType::mtConfirmation:
            box.setIcon(QMessageBox::Question);
            box.setText(QStringLiteral("Confirm"));
            break;
        case TMsgDlgType::mtInformation:
            box.setIcon(QMessageBox::Information);
            box.setText(QStringLiteral("Information"));
            break;
        }
        box.setInformativeText(message);
        QPushButton *first = nullptr;
        // Buttons are added in the order Yes, No, OK, Cancel, and the first one added becomes the
        // default: mbYes|mbNo defaults to Yes, and mbOK|mbCancel defaults to OK.
        auto add = [&](int flag, QMessageBox::StandardButton b) {
            if (buttons & flag) {
                QPushButton *p = box.addButton(b);
                if (!first)
                    first = p;
            }
        };
        add(mbYes, QMessageBox::Yes);
        add(mbNo, QMessageBox::No);
        add(mbOK, QMessageBox::Ok);
        add(mbCancel, QMessageBox::Cancel);
        if (first)
            box.setDefaultButton(first);
        switch (box.exec()) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        // Any result other than the four mapped buttons becomes mrNone.
        default: return mrNone;
        }
    }

    QString OpenFile(const TFileDialogOptions &o) override
    {
        // The temporary unique_ptr lives until the end of the full expression, so the dialog still
        // exists while Run executes it.
        return Run(*MakeFileDialog(QApplication::activeWindow(), o, false));
    }

    QString SaveFile(const TFileDialogOptions &o) override
    {
        return Run(*MakeFileDialog(QApplication::activeWindow(), o, true));
    }

private:
    static QString Run(QFileDialog &dlg)
    {
        // A cancelled dialog, or one that reports no selection, yields an empty text, the
        // interface's sign for a cancel.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().constFirst();
    }
};

// This is the fallback used while g_dialogs is null; g_dialogs only points at an implementation
// and never owns it.
QtDialogs g_qtDialogs;
IDialogs *g_dialogs = nullptr;

} // namespace

IDialogs &Dialogs()
{
    return g_dialogs ? *g_dialogs : g_qtDialogs;
}

void SetDialogs(IDialogs *dialogs)
{
    g_dialogs = dialogs;
}

QString QtFilterFromPairs(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // The input alternates description and patterns, and a trailing description with no patterns
    // is dropped. For example, "Lists|*.QBRS;*.TXT|All Files|*.*" becomes "Lists (*.QBRS *.qbrs
    // *.TXT *.txt);;All Files (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt matches the patterns case-sensitively on Linux; offer both cases
        // so that "*.QBRS" also lists "list.qbrs".
        QStringList pats = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList both;
        for (const QString &p : pats) {
            // "*.*" is every file where these filters come from; Qt on Linux
            // would leave out the names that hold no dot.
            if (p == QLatin1String("*.*")) {
                both << QStringLiteral("*");
                continue;
            }
            both << p;
            // The lower-case form is added only when it differs, so "*.txt" is not listed twice.
            if (p.toLower() != p)
                both << p.toLower();
        }
        out << parts.at(i) + QStringLiteral(" (") + both.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget *parent, const TFileDialogOptions &o, bool save)
{
    auto dlg = std::make_unique<QFileDialog>(parent, o.Title, o.InitialDir, QtFilterFromPairs(o.Filter));
    if (save) {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        // The overwrite confirmation appears only when OverwritePrompt is set.
        dlg->setOption(QFileDialog::DontConfirmOverwrite, !o.OverwritePrompt);
        if (!o.DefaultExt.isEmpty())
            dlg->setDefaultSuffix(o.DefaultExt);
    } else {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        dlg->setFileMode(QFileDialog::ExistingFile);
    }
    // The description may name a pattern itself ("... (*.QBRS)"); Qt would
    // add the patterns it filters by once more.
    dlg->setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = dlg->nameFilters();
    // FilterIndex is 1-based; a value outside the list leaves Qt's own choice, the first filter.
    if (o.FilterIndex >= 1 && o.FilterIndex <= filters.size())
        dlg->selectNameFilter(filters.at(o.FilterIndex - 1));
    if (!o.FileName.isEmpty())
        dlg->selectFile(o.FileName);
    return dlg;
}

int ScriptedDialogs::MessageDlg(const QString &message, TMsgDlgType type, int buttons)
{
    // The box is logged before it is answered, so Log holds every box, including those answered by
    // default.
    Log.append({QStringLiteral("message"), message, type, buttons, {}});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // Without a queued answer the box gets mrYes when Yes is offered, and mrOk otherwise, even
    // when the buttons contain no mbOK.
    if (buttons & mbYes)
        return mrYes;
    return mrOk;
}

QString ScriptedDialogs::OpenFile(const TFileDialogOptions &options)
{
    Log.append({QStringLiteral("open"), options.Title, TMsgDlgType::mtInformation, 0, options});
    // An empty queue answers with an empty text, which counts as a cancel.
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedDialogs::SaveFile(const TFileDialogOptions &options)
{
    Log.append({QStringLiteral("save"), options.Title, TMsgDlgType::mtInformation, 0, options});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QStringList ScriptedDialogs::Messages() const
{
    QStringList out;
    // Only the entries of kind "message" are collected; open and save entries are skipped.
    for (const Shown &s : Log)
        if (s.Kind == QLatin1String("message"))
            out << s.Text;
    return out;
}
