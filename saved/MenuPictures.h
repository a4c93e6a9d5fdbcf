#pragma once
// The small pictures of the saved-searches window's menus, drawn here with
// QPainter. They are numbered as in the main window's small picture list:
// 1 save, 8 delete, 10 defaults, 12 clear, 17 open, 22 copy.
#include <QIcon>

enum TSmallPicture {
    spSave = 1,
    spDelete = 8,
    spDefaults = 10,
    spClear = 12,
    spOpen = 17,
    spCopy = 22,
};

// The picture with that number; an empty icon for a number without one.
QIcon SmallPicture(int index);
