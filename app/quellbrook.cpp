// Program entry: create the four windows in order and run the event loop.
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "saved/DataFrm.h"

#include <cstdio>

int main(int argc, char **argv)
{
    try {
        Application.Initialize(argc, argv);
        Application.CreateForm(MainForm);
        Application.CreateForm(VersionForm);
        Application.CreateForm(AboutForm);
        Application.CreateForm(DataForm);
        return Application.Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", ExceptionMessage(e).toLocal8Bit().constData());
        return 1;
    }
}
