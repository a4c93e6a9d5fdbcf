/*
 * Implements the window base: bounds are read and set as the outer frame, ShowModal runs a nested
 * event loop that SetModalResult or a close ends, and closeEvent turns the close handler's action
 * into hiding the window, ending the program or refusing the close. m_modalLoop is set only while
 * that loop runs, and EndModal, SetModalResult and closeEvent each check it.
 */
#include "platform/Forms.h"
#include "platform/Application.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>

TForm::TForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
}

int TForm::Left() const { return frameGeometry().left(); }
int TForm::Top() const { return frameGeometry().top(); }
int TForm::Width() const { return frameGeometry().width(); }
int TForm::Height() const { return frameGeometry().height(); }

void TForm::SetBounds(int left, int top, int width, int height)
{
    ApplyFrame(left, top, width, height);
}

// resize() sets the client area, so the frame's extra size is measured and taken off: a 1000x700
// frame around 990x670 gives extras 10 and 30, and a requested 800x600 becomes resize(790, 570); a
// request smaller than the frame clamps to 0.
void TForm::ApplyFrame(int left, int top, int width, int height)
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    // move() places the outer frame of a top-level window.
    move(left, top);
    resize(qMax(0, width - extraW), qMax(0, height - extraH));
}

void TForm::SetClientSize(int width, int height)
{
    resize(width, height);
}

void TForm::Show()
{
    show();
    FormShow();
}

int TForm::ShowModal()
{
    // A ShowModal call while the loop already runs returns the current result instead of nesting a
    // second loop.
    if (m_modalLoop)
        return m_modalResult;
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    FormShow();
    // FormShow may already have hidden the window, set a result or ended the program; then no loop
    // is entered.
    if (isVisible() && m_modalResult == mrNone && !Application.Terminated()) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_modalLoop = nullptr;
    }
    hide();
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    // mrNone is stored but leaves a modal window up.
    if (result != mrNone && m_modalLoop)
        EndModal();
}

void TForm::EndModal()
{
    hide();
    if (m_modalLoop)
        m_modalLoop->exit(0);
}

void TForm::Close()
{
    close();
}

void TForm::closeEvent(QCloseEvent *event)
{
    const bool isMain = Application.MainForm() == this;
    // The main window defaults to caFree and any other to caHide; a handler that throws (Guard
    // reports it) or sets caNone keeps the window open.
    TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
    const bool failed = Guard([&] { FormClose(action); });
    if (failed || action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (isMain) {
        Application.Terminate();
        return;
    }
    if (m_modalLoop) {
        // A modal window closed without a result reports mrCancel.
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        EndModal();
    }
}

void TForm::SetStyleBook(const QString &name)
{
    m_styleBook = name;
    QFile f(QStringLiteral(":/resources/%1.qss").arg(name));
    if (f.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(f.readAll()));
}
