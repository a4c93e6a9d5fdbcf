#include "support/smallwindows.h"
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"

namespace {

template <class T>
void Free(T *&global)
{
    delete global;
    global = nullptr;
}

} // namespace

void MakeMainAndSmallWindows()
{
    CreateFormLikeApplication(MainForm);
    // The centring examples put the small windows over main windows of
    // other sizes than the real one's fixed size.
    MainForm->setMinimumSize(0, 0);
    MainForm->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    CreateFormLikeApplication(VersionForm);
    CreateFormLikeApplication(AboutForm);
}

void FreeMainAndSmallWindows()
{
    Free(AboutForm);
    Free(VersionForm);
    Free(MainForm);
}
