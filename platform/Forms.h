#pragma once
// The window base of the program. A TForm is a top-level QWidget that speaks
// the vocabulary the windows are written in: a creation handler run once
// after its components are built, a show handler, a close handler, a caption,
// outer-frame bounds in whole points, Show, ShowModal with a modal result,
// and a named style book.
#include "platform/Dialogs.h"
#include "platform/Guard.h"

#include <QWidget>

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    // Built by the application object, in this order, once.
    virtual void CreateComponents() {}
    virtual void FormCreate() {}
    // Runs each time the window is shown (Show or ShowModal), after it is on
    // screen.
    virtual void FormShow() {}
    // Runs when the window is asked to close; the main window's close ends
    // the program, any other window is only hidden.
    virtual void FormClose(TCloseAction & /*action*/) {}

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    // Outer frame position and size.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    // Every change of position or size the program makes passes through here.
    virtual void SetBounds(int left, int top, int width, int height);
    // Client area size (without the frame).
    void SetClientSize(int width, int height);

    void Show();
    int ShowModal();
    void Close();
    bool IsModal() const { return m_modalLoop != nullptr; }

    int ModalResult() const { return m_modalResult; }
    // A non-zero result ends a modal showing, as a button's ModalResult does.
    void SetModalResult(int result);

    QString StyleBook() const { return m_styleBook; }
    // Applies the named style sheet from the resources (":/resources/NAME.qss").
    void SetStyleBook(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Moves and resizes the real window to the given outer frame.
    void ApplyFrame(int left, int top, int width, int height);

private:
    void EndModal();

    class QEventLoop *m_modalLoop = nullptr;
    int m_modalResult = mrNone;
    QString m_styleBook;
};
