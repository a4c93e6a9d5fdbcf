#pragma once
// the saved-searches window
#include "platform/Forms.h"

class TDataForm : public TForm {
    Q_OBJECT
public:
    TDataForm() = default;
};

extern TDataForm *DataForm;
