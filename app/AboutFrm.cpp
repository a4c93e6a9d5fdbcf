#include "app/AboutFrm.h"

TAboutForm *AboutForm = nullptr;
