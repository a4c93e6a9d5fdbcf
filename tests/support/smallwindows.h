#pragma once
// The main window, the new-version notice and the about box, made by hand as
// the application object makes them (components, then creation handler, in
// that order), and released again with their globals cleared.
void MakeMainAndSmallWindows();
void FreeMainAndSmallWindows();
