#include "support/smallwindows.h"
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"

namespace {

template <class T>
void Make(T *&global)
{
    global = new T;
    global->CreateComponents();
    global->FormCreate();
}

template <class T>
void Free(T *&global)
{
    delete global;
    global = nullptr;
}

} // namespace

void MakeMainAndSmallWindows()
{
    Make(MainForm);
    // The centring examples put the small windows over main windows of
    // other sizes than the real one's fixed size.
    MainForm->setMinimumSize(0, 0);
    MainForm->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Make(VersionForm);
    Make(AboutForm);
}

void FreeMainAndSmallWindows()
{
    Free(AboutForm);
    Free(VersionForm);
    Free(MainForm);
}
