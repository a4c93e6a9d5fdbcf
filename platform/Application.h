#pragma once
// The application object: registers the windows, creates them in order when
// it runs (each global set before the window's creation handler), shows the
// main window, runs its show handler before the loop, then runs the loop.
// A terminate that comes before the loop has started is remembered: the loop
// then never starts. Work registered for the end of the run is done however
// the run ends.
#include <QApplication>
#include <QList>
#include <functional>

class TForm;

// Makes a window as the application object makes a registered one: the
// global set first, then the components, then the creation handler. `made`,
// when given, learns of the window before its components are built.
template <class T>
T *CreateFormLikeApplication(T *&global, const std::function<void(TForm *)> &made = {})
{
    T *form = new T();
    global = form;
    if (made)
        made(form);
    form->CreateComponents();
    form->FormCreate();
    return form;
}

class TApplication {
public:
    // Creates the Qt application object. argc/argv must outlive it.
    void Initialize(int &argc, char **argv);
    // Registers a window class with the global that receives its instance.
    template <class T>
    void CreateForm(T *&global)
    {
        m_registry.append(
            [&global](const std::function<void(TForm *)> &made) { CreateFormLikeApplication(global, made); });
    }
    // Creates the registered windows, shows the main window and runs the
    // loop; returns the exit status. Errors escaping a creation handler or
    // the first show reach the caller.
    int Run();
    void Terminate();
    // Registers work for the end of the run, done in order of registration:
    // when the loop has ended, at once when the loop never starts (a
    // terminate before it, an error escaping start-up), before the windows
    // are released. The work must not throw. Kept by Reset.
    void AtEnd(const std::function<void()> &work) { m_atEnd.append(work); }
    bool Terminated() const { return m_terminated; }
    // Handles the pending window events once.
    void ProcessMessages();
    TForm *MainForm() const { return m_forms.isEmpty() ? nullptr : m_forms.constFirst(); }
    // Releases the windows (at the end of Run, or by a test).
    void DestroyForms();
    // Forgets the terminate request and the registrations (tests run the
    // object more than once).
    void Reset();

private:
    QList<std::function<void(const std::function<void(TForm *)> &)>> m_registry;
    QList<TForm *> m_forms;
    QList<std::function<void()>> m_atEnd;
    bool m_terminated = false;

    void RunEndWork();
};

extern TApplication Application;

// The program's outermost frame: runs the body and returns its status; an
// error escaping it (a creation handler or the first show failing) goes to
// standard error and the status is 1.
int RunMain(const std::function<int()> &body);
