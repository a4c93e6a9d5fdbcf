// Program entry: create the four windows in order and run the event loop.
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "saved/DataFrm.h"

int main(int argc, char **argv)
{
    // The program reads no arguments, and Qt gets none either: options of
    // its own such as "-platform", "-reverse" or "-style" would change the
    // window. Only the program's name is passed on. Qt keeps the list for
    // the application object's life, so it outlives main's frame.
    static char fallbackName[] = "quellbrook";
    static char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    static int qtArgc = 1;
    return RunMain([&] {
        Application.Initialize(qtArgc, qtArgv);
        Application.CreateForm(MainForm);
        Application.CreateForm(VersionForm);
        Application.CreateForm(AboutForm);
        Application.CreateForm(DataForm);
        return Application.Run();
    });
}
