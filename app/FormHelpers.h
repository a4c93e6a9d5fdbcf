#pragma once
// Small helpers shared by the program's windows: naming and placing their
// controls, making the labels and buttons they share, centring a window over
// another, and the Verdana face.
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class TForm;

// Names a control after its component.
template <class T>
T *Place(T *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

// Names a control after its component and puts it in place within its parent.
template <class T>
T *Place(T *control, const char *name, int x, int y, int width, int height)
{
    Place(control, name);
    control->setGeometry(x, y, width, height);
    return control;
}

template <class T>
T *Place(T *control, const char *name, const QRect &rect)
{
    return Place(control, name, rect.x(), rect.y(), rect.width(), rect.height());
}

// A label in Verdana at 11 pixels; without a place, the window places it later.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text);
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int width, int height);

// A push button that Return does not press; in Verdana at 11 pixels, or in
// the face the style book gives it. Without a place, the window places it
// later.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, bool verdana);
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, bool verdana, int x, int y,
                        int width, int height);

// Centres a window over another by their outer frames, with the window's own
// size at that moment: first left = owner's left + owner's width / 2 - own
// width / 2, then top likewise with the heights; each half a whole-number
// division, the result not kept within the screen.
void CentreOver(TForm &form, const TForm &owner);
// The same over the main window; does nothing while there is none.
void CentreOverMainForm(TForm &form);

// The main window as a plain window, null while there is none. The main
// window's start-up provides it (main/MainStartup.cpp), so that the helpers
// here need nothing of the main window's own header.
TForm *MainWindow();

// "Verdana" at the given size in pixels.
QFont VerdanaFont(int pixelSize);
