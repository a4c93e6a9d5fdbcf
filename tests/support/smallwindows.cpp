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
    Make(VersionForm);
    Make(AboutForm);
}

void FreeMainAndSmallWindows()
{
    Free(AboutForm);
    Free(VersionForm);
    Free(MainForm);
}
