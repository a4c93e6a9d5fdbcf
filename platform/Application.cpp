#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Forms.h"
#include "platform/Guard.h"

#include <cstdio>

TApplication Application;

namespace {

// Qt must never see an exception unwind through its event loop: the last
// line of defence catches whatever a handler let escape and shows it.
class QbApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        bool handled = false;
        Guard([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace

void TApplication::Initialize(int &argc, char **argv)
{
    if (!QCoreApplication::instance())
        new QbApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

int TApplication::Run()
{
    int status = 0;
    try {
        for (const auto &create : m_registry)
            create([this](TForm *form) { m_forms.append(form); });
        if (!m_terminated && !m_forms.isEmpty())
            m_forms.constFirst()->Show();
        if (!m_terminated)
            status = QApplication::exec();
    } catch (...) {
        // The program ends here as well.
        RunEndWork();
        throw;
    }
    RunEndWork();
    DestroyForms();
    return status;
}

void TApplication::RunEndWork()
{
    for (const auto &work : std::as_const(m_atEnd))
        work();
}

void TApplication::Terminate()
{
    m_terminated = true;
    // Ends the loop and every nested loop (modal windows, a waiting request).
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::DestroyForms()
{
    // Windows go in reverse order of creation; none has a destruction handler.
    while (!m_forms.isEmpty())
        delete m_forms.takeLast();
}

void TApplication::Reset()
{
    DestroyForms();
    m_registry.clear();
    m_terminated = false;
}

int RunMain(const std::function<int()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", ExceptionMessage(e).toLocal8Bit().constData());
        return 1;
    }
}
