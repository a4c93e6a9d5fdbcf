#pragma once
#include <QImage>

// The about box's picture, 400 x 354 pixels, drawn here: a spring in the
// hills whose brook runs under a magnifying glass, with the product's name.
QImage AboutPicture();
