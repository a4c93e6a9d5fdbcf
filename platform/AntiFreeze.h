#pragma once
// While one exists, a blocking request keeps the window events handled, so
// the program stays usable during the wait.
class TAntiFreeze {
public:
    TAntiFreeze();
    ~TAntiFreeze();
    TAntiFreeze(const TAntiFreeze &) = delete;
    TAntiFreeze &operator=(const TAntiFreeze &) = delete;

    // Handles the pending window events once.
    static void DoProcess();
    static bool Active();
};
