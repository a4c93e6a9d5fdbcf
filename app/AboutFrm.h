#pragma once
// the about box
#include "platform/Forms.h"

class TAboutForm : public TForm {
    Q_OBJECT
public:
    TAboutForm() = default;
};

extern TAboutForm *AboutForm;
