#pragma once
// Small helpers shared by the about box and the new-version notice.
#include <QFont>

class TForm;

// Centres a window over another by their outer frames, with the window's own
// size at that moment: first left = owner's left + owner's width / 2 - own
// width / 2, then top likewise with the heights; each half a whole-number
// division, the result not kept within the screen.
void CentreOver(TForm &form, const TForm &owner);
// The same over the main window; does nothing while there is none.
void CentreOverMainForm(TForm &form);

// "Verdana" at the given size in pixels.
QFont VerdanaFont(int pixelSize);
