#pragma once
// the new-version notice
#include "platform/Forms.h"

class TVersionForm : public TForm {
    Q_OBJECT
public:
    TVersionForm() = default;
};

extern TVersionForm *VersionForm;
