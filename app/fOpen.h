#pragma once
#include <QString>

// Hands a web address, file or folder to the desktop's opener (xdg-open, or
// open on macOS) as its one argument, without a shell, and waits for it.
class TMisc {
public:
    TMisc() = delete;
    static void Open(const QString &sCommand);

    // The opener program; "xdg-open" on Linux, "open" on macOS.
    static QString OpenerProgram();
    // How long Open waits for the opener before it lets it run on by itself:
    // xdg-open without a desktop may become the browser and never return.
    static int WaitLimitMs;
};
