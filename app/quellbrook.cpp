// Program entry: create the four windows in order and run the event loop.
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "saved/DataFrm.h"

int main(int argc, char **argv)
{
    return RunMain([&] {
        Application.Initialize(argc, argv);
        Application.CreateForm(MainForm);
        Application.CreateForm(VersionForm);
        Application.CreateForm(AboutForm);
        Application.CreateForm(DataForm);
        return Application.Run();
    });
}
