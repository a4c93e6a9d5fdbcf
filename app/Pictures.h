#pragma once
// The program's pictures, drawn here with QPainter. Each icon holds the
// picture at its size and at twice that size for sharp high-density screens.
#include <QColor>
#include <QIcon>

class TImageList;

// Grey tool-bar pictures, up to 32 x 32.
QIcon PowerPicture(int size = 32);
QIcon InfoPicture(int size = 32);
QIcon HelpPicture(int size = 32);
// The maker's logo: a rounded violet tile with a white "H" over three
// ripples of a fen.
QIcon MakerLogoPicture(int size = 32);
// Three bulleted lines, white, for the saved-search buttons.
QIcon ListPicture(int size = 16, const QColor &color = Qt::white);

// Small menu pictures, 16 x 16.
QIcon SavePicture(int size = 16);
QIcon FolderPicture(int size = 16);
QIcon DeletePicture(int size = 16);
QIcon ClearPicture(int size = 16);
QIcon DefaultsPicture(int size = 16);
QIcon CopyPicture(int size = 16);

// Indices of the pictures that are shown.
enum TMainPicture { mpInfo = 0, mpHelp = 5, mpPower = 7, mpMakerLogo = 14, mpMainCount = 15 };
enum TSmallPicture {
    spSave = 1, spDelete = 8, spDefaults = 10, spClear = 12, spFolder = 17, spCopy = 22,
    spSmallCount = 35
};

// Fill the main window's two lists: 15 pictures of up to 32 x 32 and 35 of
// up to 16 x 16, by the indices above; the places that nothing shows hold
// empty pictures.
void FillMainImageList(TImageList &list);
void FillSmallImageList(TImageList &list);
